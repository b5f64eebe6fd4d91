// The commits of a folder that is written in memory and stored elsewhere later (the browser's
// IndexedDB): at most one under way, a request meanwhile folded into one more after it, and what
// the player should hear of their outcomes. Plain C++, so it is tested on the desktop too.
#pragma once

#include <cstddef>
#include <functional>
#include <system_error>
#include <utility>

namespace velmora {

// What is known of the commits: the one under way, one asked for meanwhile, the last outcome.
class CommitQueue {
public:
    explicit CommitQueue(std::function<void()> start) : start_(std::move(start)) {}
    // Asks for a commit of everything written so far: started now, or after the one under way.
    void request();
    // The commit under way ended; `why` empty when it was stored.
    void finished(std::error_code why);
    bool busy() const { return running_; }
    // The outcome of the last commit that ended (empty: stored, or none yet).
    std::error_code last() const { return last_; }
    // Whether the player has news: a commit failed, or one worked after failures. Taken once.
    bool take_news();
    std::size_t stored() const { return stored_; }

private:
    std::function<void()> start_;
    bool running_ = false, again_ = false, news_ = false, failing_ = false;
    std::error_code last_;
    std::size_t stored_ = 0;
};

}  // namespace velmora
