// The commits of the browser's save folder: never two at once, a burst of saves folded into one
// more commit, and the player told of a failure once and of the recovery once.
#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "platform/commit_queue.hpp"

namespace velmora {
namespace {

const std::error_code FULL = std::make_error_code(std::errc::no_space_on_device);

struct Rig {
    int started = 0;
    CommitQueue queue{[this] { ++started; }};
};

TEST(CommitQueue, RequestsWhileOneRunsBecomeOneMoreCommitAfterIt) {
    Rig r;
    r.queue.request();
    r.queue.request();
    r.queue.request();
    EXPECT_EQ(r.started, 1);
    EXPECT_TRUE(r.queue.busy());
    r.queue.finished({});
    EXPECT_EQ(r.started, 2);  // the later saves are in the folder and still have to be stored
    r.queue.finished({});
    EXPECT_EQ(r.started, 2);
    EXPECT_FALSE(r.queue.busy());
    EXPECT_EQ(r.queue.stored(), 2u);
    EXPECT_FALSE(r.queue.take_news());
}

TEST(CommitQueue, TheFirstFailureAndTheRecoveryAreNewsAndNothingBetween) {
    // Each row: the outcome of one commit, whether the player hears of it, what last() says.
    struct Step {
        std::error_code outcome;
        bool news;
    };
    const std::vector<Step> steps = {
        {{}, false},    // stored: nothing to say
        {FULL, true},   // the quota is full: say so
        {FULL, false},  // still full on the retry: said already
        {{}, true},     // stored again: say that it works again
        {{}, false},
    };
    Rig r;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        r.queue.request();
        r.queue.finished(steps[i].outcome);
        EXPECT_EQ(r.queue.take_news(), steps[i].news) << "commit " << i;
        EXPECT_EQ(r.queue.last(), steps[i].outcome) << "commit " << i;
        EXPECT_FALSE(r.queue.take_news()) << "news is taken once, commit " << i;
    }
    EXPECT_EQ(r.queue.stored(), 3u);
}

}  // namespace
}  // namespace velmora
