// The local save under faults of the world outside the game: a save the system will not let the game
// open, a second copy of the game on the same save, and a save that is a symbolic link.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>

#include "test_velmora_fakes.hpp"
#include "support/session_probe.hpp"

namespace velmora::testing {
namespace {

json marked(Rules& rules, std::int64_t now, int tc) {
    json s = rules.fresh(now);
    s["tc"] = tc;
    return s;
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

bool told(const Rig& rig, const std::string& prefix) {
    return std::any_of(rig.events.begin(), rig.events.end(),
                       [&](const std::string& e) { return e.rfind("feedback:" + prefix, 0) == 0; });
}

bool parses_as_save(const fs::path& p) {
    try {
        return json::parse(slurp(p)).contains("tanks");
    } catch (const json::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------- a save that cannot be opened

TEST(VelmoraOpenFailure, TheSaveStaysInPlaceNothingIsSavedAndThePlayerIsToldWhy) {
    const struct {
        int error;
        const char* reason;
    } cases[] = {
        {EACCES, "没有读取权限"}, {EIO, "磁盘读取出错"}, {EROFS, "存档所在的磁盘只读"},
        {ENOSPC, "磁盘已满"},     {EDQUOT, "磁盘已满"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        Rig rig;
        auto rules = fixture_rules();
        const std::string main = marked(rules, rig.clock->system - 100, 321).dump();
        const std::string bak = marked(rules, rig.clock->system - 900, 123).dump();
        spill(rig.save_file(), main);
        spill(rig.dir.path() / "field-v2.json.bak", bak);
        const fs::path save = rig.save_file();
        rig.files->fail_read = [&](const fs::path& p) -> std::optional<std::error_code> {
            if (p == save) return std::error_code(c.error, std::generic_category());
            return std::nullopt;
        };
        {
            auto v = rig.start();
            // The older backup can be read: it is played, and nothing is written over either file.
            EXPECT_EQ(test_state(*v)["tc"], 123);
            v->action("adopt", {{"id", "N01"}});
            v->on_pause();
            v->update(0);
            EXPECT_TRUE(told(rig, std::string("存档无法打开：") + c.reason +
                                      "，能读取后重启游戏即可继续\n本局不会保存，原档仍在 " + save.string()));
        }
        EXPECT_EQ(slurp(save), main);
        EXPECT_EQ(slurp(rig.dir.path() / "field-v2.json.bak"), bak);
        EXPECT_EQ(names_in(rig.dir.path()),
                  (std::vector<std::string>{"field-v2.json", "field-v2.json.bak", "preferences.cfg", "velmora.lock"}));

        // Once it can be read again the game goes on from it.
        rig.files->fail_read = nullptr;
        auto v = rig.start();
        EXPECT_EQ(test_state(*v)["tc"], 321);
    }
}

TEST(VelmoraOpenFailure, RealFileWithoutReadPermission) {
    Rig rig;
    auto rules = fixture_rules();
    const std::string main = marked(rules, rig.clock->system - 100, 321).dump();
    spill(rig.save_file(), main);
    fs::permissions(rig.save_file(), fs::perms::none);
    if (::access(rig.save_file().c_str(), R_OK) == 0) {
        fs::permissions(rig.save_file(), fs::perms::owner_read | fs::perms::owner_write);
        GTEST_SKIP() << "running as a user the file mode does not stop";
    }
    {
        auto v = rig.start();
        EXPECT_NE(test_state(*v)["tc"], 321);
        v->action("adopt", {{"id", "N01"}});
    }
    fs::permissions(rig.save_file(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(slurp(rig.save_file()), main);
    EXPECT_FALSE(fs::exists(rig.dir.path() / "field-v2.json.bak"));
}

// A save broken at the end (a cut-short write) is still the player's game: starts that each find a
// new damaged file never prune it while the game in play holds less.
TEST(VelmoraOpenFailure, AKeptFileWithMoreProgressThanTheGameInPlayIsNeverPruned) {
    Rig rig;
    auto rules = fixture_rules();
    json rich = marked(rules, rig.clock->system, 9999);
    for (int i = 0; i < 40; ++i) rules.note(rich, rig.clock->system, "日常养护", "清理了残饵。", "drop");
    const std::string cut = rich.dump().substr(0, rich.dump().size() - 10);
    spill(rig.save_file(), cut);
    { auto v = rig.start(); }
    for (int i = 0; i < 8; ++i) {
        rig.clock->advance_ms(1000);
        spill(rig.save_file(), "not a save " + std::to_string(i));
        auto v = rig.start();
    }
    std::vector<std::string> kept;
    for (const auto& name : names_in(rig.dir.path()))
        if (name.find(".damaged-") != std::string::npos) kept.push_back(slurp(rig.dir.path() / name));
    ASSERT_EQ(kept.size(), 6u) << "the five newest and the one with the real progress";
    EXPECT_NE(std::find(kept.begin(), kept.end(), cut), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), "not a save 7"), kept.end());
    EXPECT_EQ(std::find(kept.begin(), kept.end(), "not a save 2"), kept.end());
}

// ---------------------------------------------------------------- one copy of the game per save

TEST(VelmoraSecondCopy, IsToldAndChangesNothingOnDisk) {
    Rig rig;
    rig.store_prefs({{"motion", true}, {"sound", false}, {"token", ""}});
    auto first = rig.start();
    first->action("adopt", {{"id", "N01"}});
    EXPECT_FALSE(first->second_copy());
    const std::string save = slurp(rig.save_file());
    const std::string prefs = slurp(rig.prefs_file());

    auto second = rig.start();
    EXPECT_TRUE(second->second_copy());
    EXPECT_TRUE(test_state(*second)["turtles"].contains("N01")) << "it plays what the first saved";
    rig.clock->advance_ms(60'000);
    second->action("feed");
    second->set_audio(true);
    second->on_pause();
    EXPECT_EQ(slurp(rig.save_file()), save);
    EXPECT_EQ(slurp(rig.prefs_file()), prefs);

    // The first goes on saving as before.
    rig.clock->advance_ms(60'000);
    first->action("feed");
    EXPECT_NE(slurp(rig.save_file()), save);

    // Once the first is gone the save is free again.
    first.reset();
    second.reset();
    EXPECT_FALSE(rig.start()->second_copy());
}

TEST(VelmoraSecondCopy, TwoCopiesActingAtOnceNeverLeaveAFileThatDoesNotParse) {
    Rig rig;
    rig.background_save = true;
    auto first = rig.start();
    first->action("adopt", {{"id", "N01"}});
    first->flush_save();
    auto second = rig.start();
    ASSERT_TRUE(second->second_copy());
    // A slow disk: every rename waits, while the other copy acts.
    int checked = 0;
    rig.files->on_rename = [&](const fs::path&, const fs::path&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(parses_as_save(rig.save_file()));
        if (fs::exists(rig.dir.path() / "field-v2.json.bak")) {
            EXPECT_TRUE(parses_as_save(rig.dir.path() / "field-v2.json.bak"));
        }
        ++checked;
    };
    for (int i = 0; i < 20; ++i) {
        rig.clock->advance_ms(20'000);
        first->action("feed");
        second->action("feed");
        first->action("care");
        second->action("care");
    }
    first->flush_save();
    second->flush_save();
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(parses_as_save(rig.save_file()));
    EXPECT_TRUE(parses_as_save(rig.dir.path() / "field-v2.json.bak"));
}

// The lock belongs to the process: held while it lives, let go by the system when it is killed.
TEST(VelmoraSecondCopy, TheLockOfAKilledGameIsFreeAtOnce) {
    Rig rig;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto v = rig.start();
        char one = v->second_copy() ? 'n' : 'y';
        if (::write(ready[1], &one, 1) != 1) ::_exit(3);
        for (;;) ::pause();
    }
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    EXPECT_EQ(got, 'y');
    EXPECT_TRUE(rig.start()->second_copy());
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_FALSE(rig.start()->second_copy());
}

// A temporary file left by a copy that was stopped mid-save is cleared by the next start; it never
// becomes the save.
TEST(VelmoraSecondCopy, LeftoverTemporaryFilesAreCleared) {
    Rig rig;
    spill(rig.dir.path() / "field-v2.json.tmp", "old");
    spill(rig.dir.path() / "field-v2.json.777.tmp", "old");
    spill(rig.dir.path() / "field-v2.json.bak.777.tmp", "old");
    auto v = rig.start();
    EXPECT_EQ(names_in(rig.dir.path()),
              (std::vector<std::string>{"field-v2.json", "preferences.cfg", "velmora.lock"}));
}

// ---------------------------------------------------------------- a save that is a symbolic link

TEST(VelmoraSymlinkedSave, IsWrittenThroughTheLinkWhichStaysALink) {
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative link" : "absolute link");
        Rig rig;
        TempDir synced;
        auto rules = fixture_rules();
        const fs::path target = synced.path() / "turtles" / "field-v2.json";
        const std::string before = marked(rules, rig.clock->system - 100, 321).dump();
        spill(target, before);
        fs::create_symlink(relative ? fs::relative(target, rig.dir.path()) : target, rig.save_file());

        auto v = rig.start();
        EXPECT_EQ(test_state(*v)["tc"], 321);
        v->action("adopt", {{"id", "N01"}});

        EXPECT_TRUE(fs::is_symlink(rig.save_file()));
        EXPECT_TRUE(json::parse(slurp(target))["turtles"].contains("N01"));
        // The backup is a copy of its own beside the link, never a second link to the same file.
        const fs::path bak = rig.dir.path() / "field-v2.json.bak";
        EXPECT_FALSE(fs::is_symlink(bak));
        EXPECT_FALSE(json::parse(slurp(bak))["turtles"].contains("N01"));
        EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"field-v2.json"});
    }
}

// ---------------------------------------------------------------- a device clock that went wrong

const char* const CLOCK_MOVED = "设备时钟似乎被调整过，游戏已按当前时间继续";
constexpr std::int64_t YEAR = 365 * Rules::DAY;

// What a player could take away: currency, research points and every item in the bag.
std::int64_t wealth(const json& s) {
    std::int64_t sum = s.value("tc", 0) + s.value("rp", 0);
    for (const auto& [id, n] : s["bag"].items()) sum += n.get<std::int64_t>();
    return sum;
}

// Everything the game gives once a day or once a spot has refilled.
void do_the_daily_round(Velmora& v) {
    v.action("field_study", {{"id", "plant0"}});
    for (int i = 0; i < 5; ++i) v.action("gather", {});
    for (int i = 0; i < 5; ++i) v.action("restore", {});
}

TEST(VelmoraClock, SwingingTheClockToAndFroGivesNothingAfterTheFirstSwingForward) {
    Rig rig;
    const std::int64_t T = rig.clock->system;
    {
        auto v = rig.start();
        test_state(*v)["tc"] = 500;
        test_state(*v)["bag"]["plant0"] = 40;
        v->action("adopt", {{"id", "N01"}});
        do_the_daily_round(*v);
    }
    // Ten years ahead: as if the player had waited that long.
    rig.clock->system = T + 10 * YEAR;
    std::int64_t held = 0;  // what the player has once the first swing forward paid out
    {
        auto v = rig.start();
        do_the_daily_round(*v);
        held = wealth(test_state(*v));
    }
    // Minutes apart, less than a gathering spot takes to refill: what time really passed gives nothing.
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        rig.clock->system = T + 300 * (2 * cycle + 1);
        rig.events.clear();
        {
            auto v = rig.start();
            v->update(0);
            EXPECT_TRUE(told(rig, CLOCK_MOVED));
            EXPECT_EQ(test_state(*v)["last"], rig.clock->system);
            do_the_daily_round(*v);
            EXPECT_EQ(wealth(test_state(*v)), held);
            // Play goes on: the turtle can be fed at once, not years from now (one portion eaten).
            test_state(*v)["turtles"]["N01"]["satiety"] = 50;
            rig.events.clear();
            v->action("feed");
            EXPECT_TRUE(told(rig, "已投下龟粮"));
            held -= 1;
        }
        rig.clock->system = T + 10 * YEAR + 300 * (2 * cycle + 2);
        {
            auto v = rig.start();
            do_the_daily_round(*v);
            EXPECT_EQ(wealth(test_state(*v)), held);
        }
    }
}

TEST(VelmoraClock, AClockSetBackWhileTheGameRunsIsFollowedAtTheNextCheck) {
    Rig rig;
    const std::int64_t T = rig.clock->system;
    rig.clock->system = T + 10 * YEAR;
    auto v = rig.start();
    v->action("adopt", {{"id", "N01"}});
    rig.clock->system = T;
    rig.events.clear();
    v->update(3.0);
    EXPECT_TRUE(told(rig, CLOCK_MOVED));
    EXPECT_EQ(test_state(*v)["last"], T);
    EXPECT_EQ(json::parse(slurp(rig.save_file()))["last"], T) << "saved at once";
    const std::int64_t created = test_state(*v)["created"];
    EXPECT_LE(T - created, 60);
}

TEST(VelmoraClock, AFirstStartWithTheClockAt1970IsMovedToNowOnceTheClockIsRight) {
    Rig rig;
    const std::int64_t T = rig.clock->system;
    rig.clock->system = 2 * Rules::DAY;
    {
        auto v = rig.start();
        v->action("adopt", {{"id", "N01"}});
    }
    rig.clock->system = T;
    auto v = rig.start();
    v->update(0);
    EXPECT_TRUE(told(rig, CLOCK_MOVED));
    EXPECT_EQ(test_state(*v)["created"], T);
    EXPECT_EQ(test_state(*v)["turtles"]["N01"]["adopted"], T);
    EXPECT_EQ(test_state(*v)["turtles"]["N01"]["birth"], T - 2 * Rules::DAY);
}

TEST(VelmoraClock, OnlineTheServersClockRulesAndNothingIsMoved) {
    Rig rig;
    rig.store_prefs({{"token", "tok"}, {"url", TEST_ENDPOINT}});
    auto v = rig.start();
    v->update(0);
    const std::int64_t server_now = rig.clock->system + 10 * YEAR;
    json server_state = fixture_rules().fresh(server_now);
    rig.net->answer(200, server_state_reply(server_state, server_now));
    v->update(0);
    ASSERT_EQ(v->mode(), Velmora::Mode::Online);
    rig.events.clear();
    v->update(3.0);
    EXPECT_FALSE(told(rig, CLOCK_MOVED));
    EXPECT_EQ(test_state(*v)["last"], server_now);
}

// ---------------------------------------------------------------- preferences that cannot be written

TEST(VelmoraPrefsFailure, NoTemporaryFileWithTheTokenStaysAndThePlayerIsToldOnceOfEach) {
    Rig rig;
    fs::create_directories(rig.prefs_file());  // a directory where the file should be
    auto v = rig.start();
    v->update(0);
    EXPECT_TRUE(told(rig, "设置未能保存：写入出错"));
    EXPECT_FALSE(fs::exists(rig.dir.path() / "preferences.cfg.tmp"));

    rig.events.clear();
    v->set_audio(true);
    v->update(0);
    EXPECT_FALSE(told(rig, "设置未能保存")) << "said once";

    // An online action waiting for the server's word is lost with the file: that is said too, once.
    test_prefs(*v)["token"] = "secret-token";
    test_prefs(*v)["pending"] = {{rig.channel("river_keeper"), {{"route", "/action"}, {"body", {{"op", "feed"}}}}}};
    v->save_prefs();
    v->save_prefs();
    v->update(0);
    EXPECT_EQ(std::count(rig.events.begin(), rig.events.end(),
                         "feedback:设置未能保存：写入出错\n未确认的线上操作重启后无法保留"),
              1);
    for (const auto& name : names_in(rig.dir.path()))
        EXPECT_EQ(slurp(rig.dir.path() / name).find("secret-token"), std::string::npos) << name;

    // Writable again: saved, and a later failure is told afresh.
    fs::remove_all(rig.prefs_file());
    v->save_prefs();
    EXPECT_EQ(rig.prefs_on_disk()["token"], "secret-token");
    fs::remove(rig.prefs_file());
    fs::create_directories(rig.prefs_file());
    rig.events.clear();
    v->save_prefs();
    v->update(0);
    EXPECT_TRUE(told(rig, "设置未能保存"));
}

}  // namespace
}  // namespace velmora::testing
