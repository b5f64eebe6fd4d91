// The local save written on its own thread, as the game does it: the frame thread hands over the
// text and goes on, the newest save replaces one still waiting, pause, close and exit wait for the
// disk, and what came of a write is told on the frame thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "test_velmora_fakes.hpp"
#include "support/session_probe.hpp"

namespace velmora::testing {
namespace {

bool has_journal_title(const json& state, const std::string& title) {
    for (const auto& e : state.value("journal", json::array()))
        if (e.value("title", "") == title) return true;
    return false;
}

// Holds the writer inside its rename of the save until the test lets it go.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int held = 0;
    void hold() {
        std::unique_lock<std::mutex> lock(m);
        ++held;
        cv.notify_all();
        cv.wait(lock, [this] { return open; });
    }
    void wait_held() {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return held > 0; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

TEST(VelmoraWriter, TheFrameGoesOnWhileTheDiskIsBusyAndTheNewestSaveWins) {
    Rig rig;
    rig.background_save = true;
    auto v = rig.start();
    v->flush_save();
    Gate gate;
    int renames = 0;
    rig.files->on_rename = [&](const fs::path& from, const fs::path&) {
        if (from.filename() != "field-v2.json.4242.tmp") return;
        ++renames;
        if (renames == 1) gate.hold();
    };
    v->action("adopt", {{"id", "N01"}});
    gate.wait_held();
    // The first save is stuck on the disk; the actions go on and their saves queue behind it.
    const int writes_before = rig.files->writes;
    for (int i = 0; i < 5; ++i) {
        rig.clock->advance_ms(60'000);
        test_state(*v)["turtles"]["N01"]["satiety"] = 50.0;
        v->action("feed");
    }
    EXPECT_EQ(rig.files->writes, writes_before) << "nothing more is written while the first save is held";
    EXPECT_FALSE(has_journal_title(json::parse(slurp(rig.save_file())), "初次相遇"));
    gate.release();
    v->flush_save();
    // One more write carries all five feedings: the waiting saves were replaced, not queued.
    EXPECT_EQ(renames, 2);
    const json saved = json::parse(slurp(rig.save_file()));
    EXPECT_EQ(saved, test_state(*v));
    EXPECT_EQ(json::parse(slurp(rig.dir.path() / "field-v2.json.bak"))["turtles"].size(), 1u)
        << "the backup is the adoption's save";
}

TEST(VelmoraWriter, PauseAndExitWaitForTheDisk) {
    Rig rig;
    rig.background_save = true;
    {
        auto v = rig.start();
        test_state(*v)["tc"] = 4321;
        v->on_pause();
        EXPECT_EQ(json::parse(slurp(rig.save_file()))["tc"], 4321) << "on disk when the pause returns";
        v->action("adopt", {{"id", "N01"}});
    }
    // The session is gone: its last save went to disk on the way out.
    EXPECT_TRUE(json::parse(slurp(rig.save_file()))["turtles"].contains("N01"));
    auto again = rig.start();
    EXPECT_TRUE(test_state(*again)["turtles"].contains("N01"));
}

TEST(VelmoraWriter, AFailedWriteIsToldOnTheFrameThreadAndSoIsTheRecovery) {
    Rig rig;
    rig.background_save = true;
    auto v = rig.start();
    v->action("adopt", {{"id", "N01"}});
    v->flush_save();
    const std::string main = slurp(rig.save_file());
    rig.files->fail_write = [](const fs::path& p) { return p.filename() == "field-v2.json.4242.tmp"; };
    rig.events.clear();
    rig.clock->advance_ms(60'000);
    v->action("feed");
    v->flush_save();
    const std::string failed = "feedback:进度未能保存：磁盘已满，下次操作时再试";
    // The feeding's own message first, then the news of its save, both on this thread.
    EXPECT_EQ(rig.events, (std::vector<std::string>{"feedback:已投下龟粮", "changed", failed}));
    EXPECT_EQ(slurp(rig.save_file()), main);
    // While saves fail, an action says so at once instead of its own message.
    rig.events.clear();
    v->action("care");
    v->flush_save();
    EXPECT_EQ(rig.events, (std::vector<std::string>{failed, "changed"}));

    rig.files->fail_write = nullptr;
    rig.events.clear();
    v->action("sync", json::object(), false);
    EXPECT_EQ(rig.events, (std::vector<std::string>{"changed"}));
    // Told at the next frame once the write is done.
    v->flush_save();
    v->update(0);
    EXPECT_EQ(rig.events, (std::vector<std::string>{"changed", "feedback:存档恢复正常，进度已保存"}));
    EXPECT_TRUE(has_journal_title(json::parse(slurp(rig.save_file())), "日常养护"));
}

TEST(VelmoraWriter, DamagedSavesAreKeptAsideBeforeTheWriterTouchesAnything) {
    Rig rig;
    rig.background_save = true;
    auto rules = fixture_rules();
    json good = rules.fresh(rig.clock->system - 100);
    good["tc"] = 222;
    spill(rig.save_file(), "{\"v\": 2, \"tan");
    spill(rig.dir.path() / "field-v2.json.bak", good.dump());
    auto v = rig.start();
    v->flush_save();
    EXPECT_EQ(test_state(*v)["tc"], 222);
    EXPECT_EQ(slurp(rig.dir.path() / "field-v2.json.bak"), good.dump())
        << "the good backup is never replaced by the damaged file";
}

}  // namespace
}  // namespace velmora::testing
