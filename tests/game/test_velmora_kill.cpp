// The local save under kill -9 at random moments: a process that saves in a loop on a real
// temporary directory is killed a few dozen times, and after each kill the save and its backup
// parse and the save holds at least every action the process had confirmed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "test_velmora_fakes.hpp"
#include "support/session_probe.hpp"

namespace velmora::testing {
namespace {

// The progress marker: a key no rule reads or changes, counted up by one per action.
std::int64_t progress(const json& state) {
    return as_int(get(state, "room_level"));
}

// Runs in the child until killed: one action per round, confirmed on the pipe once it is known to
// be on disk: when the action returns, or with the writer thread at every third action's pause.
[[noreturn]] void save_in_a_loop(Rig& rig, int confirm) {
    auto v = rig.start();
    std::int64_t n = progress(test_state(*v));
    for (;;) {
        test_state(*v)["room_level"] = ++n;
        v->action("sync", json::object(), false);
        if (rig.background_save) {
            if (n % 3 != 0) continue;
            v->on_pause();
        }
        if (::write(confirm, &n, sizeof n) != sizeof n) std::_Exit(3);
    }
}

TEST(VelmoraSaveKill, KilledAtRandomMomentsTheSaveAndBackupAlwaysParseAndNothingConfirmedIsLost) {
    for (bool background : {false, true}) {
        SCOPED_TRACE(background ? "on the writer thread" : "within the action");
        Rig rig;
        rig.background_save = background;
        std::mt19937 random(20261230);
        std::int64_t confirmed = 0;
        for (int round = 0; round < 24; ++round) {
            SCOPED_TRACE("kill " + std::to_string(round));
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(fds[0]);
                save_in_a_loop(rig, fds[1]);
            }
            ::close(fds[1]);
            // The kill lands while the loop runs: after its first confirmed action, at a random moment.
            std::int64_t n = 0;
            ASSERT_EQ(::read(fds[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
            confirmed = std::max(confirmed, n);
            ::usleep(std::uniform_int_distribution<useconds_t>(0, 20'000)(random));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own: " << status;
            while (::read(fds[0], &n, sizeof n) == sizeof n) confirmed = std::max(confirmed, n);
            ::close(fds[0]);

            json main, bak;
            ASSERT_NO_THROW(main = json::parse(slurp(rig.save_file())));
            EXPECT_GE(progress(main), confirmed) << "a confirmed action is missing from the save";
            if (fs::exists(rig.dir.path() / "field-v2.json.bak")) {
                ASSERT_NO_THROW(bak = json::parse(slurp(rig.dir.path() / "field-v2.json.bak")));
                EXPECT_LE(progress(bak), progress(main)) << "the backup is an earlier save";
            }
            confirmed = progress(main);
        }
        // Nothing was ever damaged, so nothing was kept aside.
        for (const auto& e : fs::directory_iterator(rig.dir.path()))
            EXPECT_EQ(e.path().filename().string().find(".damaged-"), std::string::npos) << e.path();
    }
}

}  // namespace
}  // namespace velmora::testing
