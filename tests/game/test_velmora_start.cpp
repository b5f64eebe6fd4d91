// The session object on the device: start-up and its modes, the preferences file, the local save
// with its backup, the job check, local actions and the mode switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <unistd.h>
#include <cstdlib>

#include "test_velmora_fakes.hpp"
#include "support/session_probe.hpp"

namespace velmora::testing {
namespace {

bool has_journal_title(const json& state, const std::string& title) {
    for (const auto& e : state.value("journal", json::array()))
        if (e.value("title", "") == title) return true;
    return false;
}

// ---------------------------------------------------------------- start-up and the mode table

struct StartCase {
    const char* name;
    std::string platform;
    std::vector<std::string> args;
    bool dev;
    json stored_prefs;  // null: no preferences file
    bool gate, has_state, resume;
    std::string session_file;  // relative to the per-user directory; "" for none
};

TEST(VelmoraStart, ModeTableAtStart) {
    const json with_token = {{"motion", false}, {"sound", false}, {"token", "t-1"}};
    const StartCase cases[] = {
        {"desktop, nothing stored", "Linux", {}, true, nullptr, false, true, false, "field-v2.json"},
        {"Android, nothing stored", "Android", {}, true, nullptr, true, false, false, "field-v2.json"},
        {"desktop, token stored", "Linux", {}, true, with_token, true, false, true, "field-v2.json"},
        {"Android, token stored", "Android", {}, true, with_token, true, false, true, "field-v2.json"},
        {"windows, no token", "Windows", {}, false, json{{"token", ""}}, false, true, false, "field-v2.json"},
        {"silent ignores the stored token", "Linux", {"--test"}, true, with_token, false, true, false,
         "qa/4242/field.json"},
        {"silent on Android", "Android", {"--test"}, true, nullptr, true, false, false, "qa/4242/field.json"},
        {"--test outside a development build", "Linux", {"--test"}, false, nullptr, false, true, false,
         "field-v2.json"},
        {"worker", "Linux", {"--worker", "--test"}, true, with_token, false, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.platform->platform_name = c.platform;
        rig.platform->user_args = c.args;
        rig.platform->dev = c.dev;
        if (!c.stored_prefs.is_null()) rig.store_prefs(c.stored_prefs);
        auto v = rig.start();
        EXPECT_EQ(v->mode() == Velmora::Mode::Gate, c.gate);
        EXPECT_NE(v->mode(), Velmora::Mode::Online);
        EXPECT_EQ(v->has_state(), c.has_state);
        EXPECT_EQ(v->session_file, c.session_file.empty() ? "" : (rig.dir.path() / c.session_file).string());
        if (c.has_state) {
            EXPECT_TRUE(fs::exists(v->session_file));
        }
        if (c.gate && !c.session_file.empty()) {
            EXPECT_FALSE(fs::exists(v->session_file));
        }
        // The resume waits for the end of the first frame, and then asks "/me" with the stored token.
        EXPECT_TRUE(rig.net->sent.empty());
        v->update(0.016);
        ASSERT_EQ(rig.net->sent.size(), c.resume ? 1u : 0u);
        if (c.resume) {
            EXPECT_EQ(rig.net->last().method, "GET");
            EXPECT_EQ(rig.net->last().url, std::string(TEST_ENDPOINT) + "/me");
            EXPECT_TRUE(rig.net->has_header(0, "Authorization: Bearer t-1"));
            EXPECT_TRUE(v->busy);
            EXPECT_EQ(v->auth_message, "正在核对上次登录…");
        }
    }
}

TEST(VelmoraStart, WorkerModeTouchesNothing) {
    Rig rig;
    rig.platform->user_args = {"--worker"};
    const json stored = {{"motion", true}, {"sound", true}, {"token", "keep-me"}, {"pending", json::object()}};
    rig.store_prefs(stored);
    const std::string before = slurp(rig.prefs_file());
    auto v = rig.start();
    EXPECT_TRUE(v->worker());
    EXPECT_EQ(rig.audio->made, 0);
    EXPECT_EQ(v->session_file, "");
    // Even a later preference change must not overwrite the real player's file with defaults.
    v->set_audio(false);
    v->on_pause();
    for (int i = 0; i < 3; ++i) v->update(1.5);
    EXPECT_EQ(slurp(rig.prefs_file()), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(rig.dir.path()), fs::directory_iterator{}), 1);
    EXPECT_TRUE(v->rules.catalog.is_object()) << "the rules still read the packaged data";
}

TEST(VelmoraStart, SilentModeNeverWritesPreferencesAndStartsFresh) {
    Rig rig;
    rig.platform->user_args = {"--test"};
    // A save beside the normal file is not the silent run's.
    json other = fixture_rules().fresh(rig.clock->system - 500);
    other["tc"] = 9999;
    spill(rig.save_file(), other.dump());
    auto v = rig.start();
    EXPECT_TRUE(v->silent);
    v->set_audio(true);
    v->action("adopt", {{"id", "N01"}});
    EXPECT_FALSE(fs::exists(rig.prefs_file()));
    EXPECT_TRUE(fs::exists(rig.dir.path() / "qa/4242/field.json"));
    EXPECT_EQ(v->photos_dir(), (rig.dir.path() / "qa/4242/photos").string());
    EXPECT_EQ(test_state(*v)["created"], rig.clock->system);
    EXPECT_NE(test_state(*v)["tc"], 9999);
}

// ---------------------------------------------------------------- preferences

TEST(VelmoraPrefs, StoredValuesAreTakenAndUnknownKeysDropped) {
    Rig rig;
    const json pending = {{"x|y", {{"route", "/action"}, {"body", {{"op", "feed"}, {"key", "k"}}}}}};
    rig.store_prefs({{"motion", false}, {"sound", true}, {"token", ""}, {"pending", pending}, {"color", "red"}});
    auto v = rig.start();
    EXPECT_EQ(test_prefs(*v)["motion"], false);
    EXPECT_EQ(test_prefs(*v)["sound"], true);
    EXPECT_EQ(test_prefs(*v)["pending"], pending);
    json disk = rig.prefs_on_disk();
    EXPECT_FALSE(disk.contains("color"));
    EXPECT_EQ(disk["pending"], pending);
    EXPECT_EQ(disk["url"], TEST_ENDPOINT);
}

TEST(VelmoraPrefs, FileThatIsNoRecordLeavesDefaults) {
    for (const std::string text : {"", "[1,2]", "{\"motion\": fal", "\"text\"", "null", "{\"motion\": 3, \"token\": 7}"}) {
        SCOPED_TRACE(text);
        Rig rig;
        spill(rig.prefs_file(), text);
        auto v = rig.start();
        EXPECT_EQ(test_prefs(*v)["motion"], true);
        EXPECT_EQ(test_prefs(*v)["sound"], false);
        EXPECT_EQ(test_prefs(*v)["token"], "");
        EXPECT_NE(v->mode(), Velmora::Mode::Gate);
        EXPECT_EQ(rig.prefs_on_disk()["motion"], true);
    }
}

TEST(VelmoraPrefs, TokenOfAnotherServerIsDroppedButPendingKept) {
    const json pending = {{"https://old.test|a", {{"route", "/action"}, {"body", {{"key", "k"}}}}}};
    for (auto [url, keeps] : {std::pair<json, bool>{"https://old.test", false},
                              {TEST_ENDPOINT, true},
                              {nullptr, true},
                              {42, false}}) {
        SCOPED_TRACE(url.dump());
        Rig rig;
        json stored = {{"token", "secret-token"}, {"pending", pending}};
        if (!url.is_null()) stored["url"] = url;
        rig.store_prefs(stored);
        auto v = rig.start();
        EXPECT_EQ(test_prefs(*v)["token"], keeps ? "secret-token" : "");
        EXPECT_EQ(v->mode() == Velmora::Mode::Gate, keeps);
        EXPECT_EQ(test_prefs(*v)["pending"], pending);
        EXPECT_EQ(rig.prefs_on_disk()["pending"], pending);
    }
}

TEST(VelmoraPrefs, FileIsOwnerOnlyAndStaysSoWhenRewritten) {
    Rig rig;
    spill(rig.prefs_file(), R"({"token": ""})");
    fs::permissions(rig.prefs_file(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                          fs::perms::others_read);
    ASSERT_EQ(file_mode(rig.prefs_file()), 0644u);
    auto v = rig.start();
    EXPECT_EQ(file_mode(rig.prefs_file()), 0600u);
    test_prefs(*v)["motion"] = false;
    v->save_prefs();
    EXPECT_EQ(file_mode(rig.prefs_file()), 0600u);
    EXPECT_FALSE(fs::exists(rig.dir.path() / "preferences.cfg.tmp"));

    Rig fresh;
    fresh.start();
    EXPECT_EQ(file_mode(fresh.prefs_file()), 0600u);
}

TEST(VelmoraPrefs, EveryStartRewritesExactlyThePreferenceKeys) {
    Rig rig;
    rig.start();
    json disk = rig.prefs_on_disk();
    std::vector<std::string> keys;
    for (auto it = disk.begin(); it != disk.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"motion", "sound", "token", "url"}));
}

// ---------------------------------------------------------------- the local save

// The files kept aside in the per-user directory, by name, with their content.
std::vector<std::pair<std::string, std::string>> kept_files(const fs::path& dir) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.find(".damaged-") != std::string::npos || name.find(".newer-") != std::string::npos ||
            name.find(".oversized-") != std::string::npos)
            out.emplace_back(name, slurp(e.path()));
    }
    std::sort(out.begin(), out.end());
    return out;
}

json marked_state(Rules& rules, std::int64_t now, int tc) {
    json s = rules.fresh(now);
    s["tc"] = tc;
    return s;
}

TEST(VelmoraSave, LoadFallsBackToBackupThenToAFreshState) {
    Rig probe;
    auto rules = fixture_rules();
    const std::int64_t t = probe.clock->system - 100;
    const std::string good_main = marked_state(rules, t, 111).dump();
    const std::string good_bak = marked_state(rules, t, 222).dump();
    json v1 = marked_state(rules, t, 333);
    v1["v"] = 1;
    json no_tanks = marked_state(rules, t, 444);
    no_tanks.erase("tanks");
    json v_real = marked_state(rules, t, 555);
    v_real["v"] = 2.0;
    json no_v = marked_state(rules, t, 666);
    no_v.erase("v");

    json v3 = marked_state(rules, t, 777);
    v3["v"] = 3;
    v3["pond_of_the_future"] = true;

    struct Case {
        const char* name;
        std::optional<std::string> main, bak;
        int expect_tc;               // 0: fresh
        const char* main_kept;       // the name the main file is kept under, "" when it is not
        const char* bak_kept;
        const char* told;            // what the player is told, "" for nothing
    };
    const std::string truncated = good_main.substr(0, good_main.size() / 2);
    const std::string oversized = "{\"v\": 2, \"tanks\": {}, \"pad\": \"" + std::string(Rules::MAX_SAVE_BYTES, 'x') + "\"}";
    const char* backup_in_use = "存档无法读取，已改用备份继续\n原档另存为同目录下的 ";
    const Case cases[] = {
        {"main wins", good_main, good_bak, 111, "", "", ""},
        {"v 2.0 counts as 2", v_real.dump(), good_bak, 555, "", "", ""},
        {"v 1 falls back", v1.dump(), good_bak, 222, "field-v2.damaged-", "", backup_in_use},
        {"no tanks falls back", no_tanks.dump(), good_bak, 222, "field-v2.damaged-", "", backup_in_use},
        {"no v falls back", no_v.dump(), good_bak, 222, "field-v2.damaged-", "", backup_in_use},
        {"truncated falls back", truncated, good_bak, 222, "field-v2.damaged-", "", backup_in_use},
        {"empty falls back", std::string(), good_bak, 222, "field-v2.damaged-", "", backup_in_use},
        {"list falls back", "[1]", good_bak, 222, "field-v2.damaged-", "", backup_in_use},
        {"oversized falls back", oversized, good_bak, 222, "field-v2.oversized-", "",
         "存档大得异常，已改用备份继续\n原档另存为同目录下的 "},
        {"newer falls back", v3.dump(), good_bak, 222, "field-v2.newer-", "",
         "存档来自更新版本的游戏，已改用备份继续\n原档另存为同目录下的 "},
        {"newer without backup", v3.dump(), std::nullopt, 0, "field-v2.newer-", "",
         "存档来自更新版本的游戏，已重新开始\n原档另存为同目录下的 "},
        {"missing main", std::nullopt, good_bak, 222, "", "", ""},
        {"both bad", truncated, v1.dump(), 0, "field-v2.damaged-", "field-v2.bak.damaged-",
         "存档无法读取，已重新开始\n原档另存为同目录下的 "},
        {"bad backup alone", std::nullopt, truncated, 0, "", "field-v2.bak.damaged-",
         "备份存档无法读取，已重新开始\n原档另存为同目录下的 "},
        {"nothing", std::nullopt, std::nullopt, 0, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.main) spill(rig.save_file(), *c.main);
        if (c.bak) spill(rig.dir.path() / "field-v2.json.bak", *c.bak);
        auto v = rig.start();
        ASSERT_TRUE(v->has_state());
        if (c.expect_tc) {
            EXPECT_EQ(test_state(*v)["tc"], c.expect_tc);
        } else {
            EXPECT_EQ(test_state(*v)["created"], rig.clock->system);
        }
        // Settled to now and saved at once.
        EXPECT_EQ(test_state(*v)["last"], rig.clock->system);
        EXPECT_EQ(json::parse(slurp(rig.save_file())), test_state(*v));

        // Nothing that was on disk is lost: a file passed over is kept byte for byte under a name that
        // says why, and it never becomes the backup.
        const auto kept = kept_files(rig.dir.path());
        std::size_t expect_kept = (*c.main_kept ? 1 : 0) + (*c.bak_kept ? 1 : 0);
        EXPECT_EQ(kept.size(), expect_kept);
        std::string main_name;
        for (const auto& [name, text] : kept) {
            if (*c.main_kept && name.rfind(c.main_kept, 0) == 0) {
                EXPECT_EQ(text, *c.main);
                main_name = name;
            } else if (*c.bak_kept && name.rfind(c.bak_kept, 0) == 0) {
                EXPECT_EQ(text, *c.bak);
                if (main_name.empty() && !*c.main_kept) main_name = name;
            } else {
                ADD_FAILURE() << "unexpected kept file " << name;
            }
            EXPECT_EQ(name.substr(name.size() - 5), ".json");
        }
        if (c.bak && !*c.bak_kept && (!c.main || *c.main_kept)) {
            EXPECT_EQ(slurp(rig.dir.path() / "field-v2.json.bak"), *c.bak) << "a good backup is not replaced";
        }
        // Told once, when the screens listen: at the end of the first frame.
        EXPECT_TRUE(std::none_of(rig.events.begin(), rig.events.end(),
                                 [](const std::string& e) { return e.rfind("feedback:", 0) == 0; }));
        v->update(0);
        v->update(0);
        std::vector<std::string> told;
        for (const auto& e : rig.events)
            if (e.rfind("feedback:", 0) == 0) told.push_back(e.substr(9));
        if (*c.told) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0], c.told + main_name);
        } else {
            EXPECT_TRUE(told.empty()) << told.front();
        }
    }
}

TEST(VelmoraSave, BackupIsNeverMadeFromAFileThatIsNoSave) {
    Rig rig;
    auto rules = fixture_rules();
    const std::string good_bak = marked_state(rules, rig.clock->system - 100, 222).dump();
    spill(rig.save_file(), "{\"v\": 2, \"tan");
    spill(rig.dir.path() / "field-v2.json.bak", good_bak);
    auto v = rig.start();
    EXPECT_EQ(test_state(*v)["tc"], 222);
    // The first saves write the main file only: the good backup is the one copy of the old progress.
    EXPECT_EQ(slurp(rig.dir.path() / "field-v2.json.bak"), good_bak);
    const std::string first = slurp(rig.save_file());
    v->action("adopt", {{"id", "N01"}});
    // From here on the main file is a save of this game, and it becomes the backup as usual.
    EXPECT_EQ(slurp(rig.dir.path() / "field-v2.json.bak"), first);
    EXPECT_TRUE(json::parse(slurp(rig.save_file()))["turtles"].contains("N01"));
}

TEST(VelmoraSave, BackupIsReplacedAtomicallyByLinkOrByCopy) {
    for (bool links : {true, false}) {
        SCOPED_TRACE(links ? "hard links" : "no hard links: a durable copy");
        Rig rig;
        rig.files->no_links = !links;
        auto v = rig.start();
        v->action("adopt", {{"id", "N01"}});
        // At the moment the new save is renamed into place the backup is already a complete save, and
        // no half-made backup lies about.
        int checked = 0;
        rig.files->on_rename = [&](const fs::path& from, const fs::path&) {
            if (from.filename() != "field-v2.json.4242.tmp") return;
            ++checked;
            EXPECT_NO_THROW(json::parse(slurp(rig.dir.path() / "field-v2.json.bak")));
            EXPECT_FALSE(fs::exists(rig.dir.path() / "field-v2.json.bak.4242.tmp"));
        };
        const std::string before = slurp(rig.save_file());
        const int copies = rig.files->copies;
        rig.clock->advance_ms(60'000);
        v->action("feed");
        EXPECT_EQ(checked, 1);
        EXPECT_EQ(slurp(rig.dir.path() / "field-v2.json.bak"), before);
        EXPECT_EQ(rig.files->copies - copies, links ? 0 : 1);
    }
}

TEST(VelmoraSave, AFailedBackupStepKeepsTheOlderBackupAndSavesAllTheSame) {
    Rig rig;
    rig.files->no_links = true;
    auto v = rig.start();
    v->action("adopt", {{"id", "N01"}});
    const std::string old_bak = slurp(rig.dir.path() / "field-v2.json.bak");
    rig.files->fail_write = [](const fs::path& p) { return p.filename() == "field-v2.json.bak.4242.tmp"; };
    rig.clock->advance_ms(60'000);
    v->action("feed");
    EXPECT_EQ(slurp(rig.dir.path() / "field-v2.json.bak"), old_bak);
    EXPECT_FALSE(fs::exists(rig.dir.path() / "field-v2.json.bak.4242.tmp"));
    EXPECT_TRUE(has_journal_title(json::parse(slurp(rig.save_file())), "水边投喂"));
}

TEST(VelmoraSave, AtMostAFewDamagedSavesAreKept) {
    Rig rig;
    for (int i = 0; i < 8; ++i) {
        spill(rig.save_file(), "not a save " + std::to_string(i));
        auto v = rig.start();
        rig.clock->advance_ms(1000);
    }
    auto kept = kept_files(rig.dir.path());
    ASSERT_EQ(kept.size(), 5u);
    // The newest are kept.
    EXPECT_EQ(kept.back().second, "not a save 7");
    EXPECT_EQ(kept.front().second, "not a save 3");
}

TEST(VelmoraSave, AnUnreadableSaveThatCannotBeMovedIsNeverWrittenOver) {
    Rig rig;
    auto rules = fixture_rules();
    const std::string good_bak = marked_state(rules, rig.clock->system - 100, 222).dump();
    spill(rig.save_file(), "damaged");
    spill(rig.dir.path() / "field-v2.json.bak", good_bak);
    // A directory where nothing can be renamed: the damaged file stays where it is.
    rig.files->fail_rename = [](const fs::path&) { return true; };
    auto vp = rig.start();
    Velmora& v = *vp;
    EXPECT_EQ(test_state(v)["tc"], 222);
    v.action("adopt", {{"id", "N01"}});
    v.on_pause();
    EXPECT_EQ(slurp(rig.save_file()), "damaged");
    EXPECT_EQ(slurp(rig.dir.path() / "field-v2.json.bak"), good_bak);
    EXPECT_FALSE(fs::exists(rig.dir.path() / "field-v2.json.4242.tmp"));
    v.update(0);
    EXPECT_NE(std::find(rig.events.begin(), rig.events.end(),
                        "feedback:存档无法读取，已改用备份继续\n原档无法移开，本局进度不会保存"),
              rig.events.end());
}

TEST(VelmoraSave, LoadUsesThePackagedEconomy) {
    Rig rig;
    auto v = rig.start();
    v->rules.set_economy({{"tank_cost", 1}});
    v->trial();  // already local: still reloads
    v->open_gate();
    v->trial();
    EXPECT_EQ(v->rules.catalog["economy"], v->rules.packaged_economy());
}

TEST(VelmoraSave, EachSaveKeepsThePreviousAsBackup) {
    Rig rig;
    auto v = rig.start();
    const std::string first = slurp(rig.save_file());
    v->action("adopt", {{"id", "N01"}});
    const std::string second = slurp(rig.save_file());
    EXPECT_NE(first, second);
    EXPECT_EQ(slurp(rig.dir.path() / "field-v2.json.bak"), first);
    EXPECT_TRUE(json::parse(second)["turtles"].contains("N01"));
    EXPECT_FALSE(fs::exists(rig.dir.path() / "field-v2.json.4242.tmp"));
}

TEST(VelmoraSave, FailedSaveLeavesPreviousFilesAndTheGameRunning) {
    struct Case {
        const char* name;
        bool cannot_open;
        std::errc error;
        const char* told;
    };
    const Case cases[] = {
        {"tmp cannot be opened", true, std::errc::is_a_directory, "进度未能保存：写入出错，下次操作时再试"},
        {"disk full part-way", false, std::errc::no_space_on_device, "进度未能保存：磁盘已满，下次操作时再试"},
        {"read-only directory", false, std::errc::read_only_file_system,
         "进度未能保存：存档目录不可写，下次操作时再试"},
        {"no permission", false, std::errc::permission_denied, "进度未能保存：存档目录不可写，下次操作时再试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        auto v = rig.start();
        v->action("adopt", {{"id", "N01"}});
        const std::string main = slurp(rig.save_file());
        const std::string bak = slurp(rig.dir.path() / "field-v2.json.bak");
        if (c.cannot_open) {
            // A directory cannot be opened as a file, and one that is not empty is not removed either.
            spill(rig.dir.path() / "field-v2.json.4242.tmp" / "in the way", "");
        } else {
            rig.files->fail_write = [](const fs::path& p) { return p.filename() == "field-v2.json.4242.tmp"; };
            rig.files->write_error = c.error;
        }
        rig.clock->advance_ms(60'000);
        rig.events.clear();
        json reply;
        v->action("feed", json::object(), true, [&](const json& r) { reply = r; });
        EXPECT_TRUE(is_true(reply["ok"])) << reply.dump();
        EXPECT_TRUE(has_journal_title(test_state(*v), "水边投喂"));
        // The player is told that the feeding is not on disk, and why; not "已投下龟粮".
        EXPECT_EQ(rig.events, (std::vector<std::string>{std::string("feedback:") + c.told, "changed"}));
        EXPECT_EQ(slurp(rig.save_file()), main);
        EXPECT_EQ(slurp(rig.dir.path() / "field-v2.json.bak"), bak);
        if (!c.cannot_open) {
            EXPECT_FALSE(fs::exists(rig.dir.path() / "field-v2.json.4242.tmp"));
        }
        // Retried at the next action and on pause; a silent action (the job check) does not repeat it.
        rig.events.clear();
        v->action("sync", json::object(), false);
        v->on_pause();
        EXPECT_EQ(rig.events, (std::vector<std::string>{"changed"}));
        EXPECT_EQ(slurp(rig.save_file()), main);

        // The game goes on, and the next save that can be written carries everything and says so once.
        rig.files->fail_write = nullptr;
        fs::remove_all(rig.dir.path() / "field-v2.json.4242.tmp");
        rig.events.clear();
        v->action("sync", json::object(), false);
        EXPECT_TRUE(has_journal_title(json::parse(slurp(rig.save_file())), "水边投喂"));
        EXPECT_EQ(rig.events, (std::vector<std::string>{"feedback:存档恢复正常，进度已保存", "changed"}));
        EXPECT_EQ(slurp(rig.dir.path() / "field-v2.json.bak"), main);
        rig.events.clear();
        v->action("sync", json::object(), false);
        EXPECT_EQ(rig.events, (std::vector<std::string>{"changed"}));
    }
}

TEST(VelmoraSave, FailedSaveOnPauseIsToldAndRetried) {
    Rig rig;
    auto v = rig.start();
    test_state(*v)["tc"] = 4321;
    rig.files->fail_write = [](const fs::path& p) { return p.filename() == "field-v2.json.4242.tmp"; };
    rig.events.clear();
    v->on_pause();
    EXPECT_EQ(rig.events, (std::vector<std::string>{"feedback:进度未能保存：磁盘已满，下次操作时再试"}));
    rig.files->fail_write = nullptr;
    v->on_pause();
    EXPECT_EQ(json::parse(slurp(rig.save_file()))["tc"], 4321);
}

TEST(VelmoraSave, RealReadOnlyDirectory) {
    Rig rig;
    auto v = rig.start();
    v->action("adopt", {{"id", "N01"}});
    const std::string main = slurp(rig.save_file());
    fs::permissions(rig.dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    // The superuser writes through the mode bits: nothing to test then.
    const bool enforced = !fs::exists(rig.dir.path()) || ::access(rig.dir.path().c_str(), W_OK) != 0;
    if (enforced) {
        rig.events.clear();
        rig.clock->advance_ms(60'000);
        v->action("feed");
        EXPECT_EQ(rig.events.front(), "feedback:进度未能保存：存档目录不可写，下次操作时再试");
        EXPECT_EQ(slurp(rig.save_file()), main);
    }
    fs::permissions(rig.dir.path(), fs::perms::owner_all);
    if (!enforced) GTEST_SKIP() << "running as a user the directory mode does not stop";
}

TEST(VelmoraSave, WithoutAPerUserDirectoryNothingIsWrittenAndThePlayerIsToldOnce) {
    Rig rig;
    TempDir cwd;
    const fs::path before = fs::current_path();
    fs::current_path(cwd.path());
    rig.files = std::make_shared<FaultyFiles>(fs::path());
    auto v = rig.start();
    ASSERT_TRUE(v->has_state()) << "the game is played all the same";
    EXPECT_NE(v->mode(), Velmora::Mode::Gate);
    EXPECT_EQ(v->session_file, "");
    EXPECT_EQ(v->photos_dir(), "");
    v->action("adopt", {{"id", "N01"}});
    v->set_audio(true);
    v->on_pause();
    v->update(0);
    v->update(0);
    v->action("feed");
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(cwd.path())) << "nothing lands in the working directory";
    EXPECT_TRUE(fs::is_empty(rig.dir.path()));
    EXPECT_EQ(std::count(rig.events.begin(), rig.events.end(), "feedback:找不到存档目录，本局进度不会保存"), 1);
}

TEST(VelmoraSaveDeathTest, KilledBetweenTmpAndRenameLosesOnlyTheLastAction) {
    // The default "fast" style forks right here, so the child writes into this test's directory.
    Rig rig;
    EXPECT_EXIT(
        {
            auto v = rig.start();
            v->action("adopt", {{"id", "N01"}});
            rig.clock->advance_ms(60'000);
            rig.files->on_rename = [](const fs::path& from, const fs::path&) {
                if (from.filename() == "field-v2.json.4242.tmp") raise(SIGKILL);
            };
            v->action("feed");
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    // The save still holds the adoption; only the feeding, caught in the ".tmp", is lost.
    json saved = json::parse(slurp(rig.save_file()));
    EXPECT_TRUE(saved["turtles"].contains("N01"));
    EXPECT_FALSE(has_journal_title(saved, "水边投喂"));
    EXPECT_TRUE(has_journal_title(json::parse(slurp(rig.dir.path() / "field-v2.json.4242.tmp")), "水边投喂"));
    auto v = rig.start();
    EXPECT_TRUE(test_state(*v)["turtles"].contains("N01"));
    EXPECT_FALSE(has_journal_title(test_state(*v), "水边投喂"));
}

// ---------------------------------------------------------------- actions in local trial mode

TEST(VelmoraLocal, ActionSavesThenSendsFeedbackAndChanged) {
    Rig rig;
    auto v = rig.start();
    rig.events.clear();
    json reply;
    v->action("adopt", {{"id", "N01"}}, true, [&](const json& r) { reply = r; });
    EXPECT_TRUE(is_true(reply["ok"]));
    ASSERT_EQ(rig.events.size(), 2u);
    EXPECT_EQ(rig.events[0], "feedback:" + reply["message"].get<std::string>());
    EXPECT_EQ(rig.events[1], "changed");
    EXPECT_EQ(json::parse(slurp(rig.save_file())), test_state(*v));
    EXPECT_FALSE(v->busy);

    struct Case {
        const char* op;
        bool notify;
        std::vector<std::string> events;
    };
    rig.clock->advance_ms(60'000);
    const Case cases[] = {
        {"feed", false, {"changed"}},                                     // a message, but no toast wanted
        {"feed", true, {"feedback:它已经吃饱了，稍后再来", "changed"}},  // a refusal is reported too
        {"sync", true, {"changed"}},                                      // empty message: no toast
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        rig.events.clear();
        v->action(c.op, json::object(), c.notify);
        EXPECT_EQ(rig.events, c.events);
    }
}

TEST(VelmoraLocal, RefusalsInGateModeAndWhileBusy) {
    Rig rig;
    rig.platform->platform_name = "Android";
    auto v = rig.start();
    json reply;
    v->action("feed", json::object(), true, [&](const json& r) { reply = r; });
    EXPECT_EQ(reply, json({{"ok", false}, {"message", "请先登录"}}));
    EXPECT_TRUE(rig.events.empty());

    Rig desk;
    auto d = desk.start();
    d->busy = true;
    for (bool notify : {true, false}) {
        desk.events.clear();
        d->action("feed", json::object(), notify, [&](const json& r) { reply = r; });
        EXPECT_EQ(reply, json({{"ok", false}}));
        EXPECT_EQ(desk.events, notify ? std::vector<std::string>{"feedback:上一步操作正在保存"}
                                      : std::vector<std::string>{});
    }
}

TEST(VelmoraLocal, AndroidNeverPlaysLocally) {
    Rig rig;
    rig.platform->platform_name = "Android";
    auto v = rig.start();
    v->trial();
    EXPECT_EQ(v->mode(), Velmora::Mode::Gate);
    EXPECT_FALSE(v->has_state());
    EXPECT_FALSE(fs::exists(rig.save_file()));
}

// ---------------------------------------------------------------- the job check

TEST(VelmoraJobs, AtMostOneSyncPerThreeSecondWindowAndOnlyWhenDue) {
    Rig rig;
    auto v = rig.start();
    auto count_changes = [&] { return std::count(rig.events.begin(), rig.events.end(), "changed"); };
    test_state(*v)["jobs"] = json::array({{{"item", "plant3"}, {"ready", rig.clock->system + 30}}});
    rig.events.clear();
    for (int i = 0; i < 9; ++i) v->update(1.0);
    EXPECT_EQ(count_changes(), 0) << "a job not yet due sends nothing";

    test_state(*v)["jobs"] = json::array({{{"item", "plant3"}, {"ready", rig.clock->system - 1.0}}});
    rig.events.clear();
    v->update(1.0);
    v->update(1.0);
    EXPECT_EQ(count_changes(), 0);
    v->update(1.0);
    EXPECT_EQ(count_changes(), 1);
    // The excess of a long frame is dropped rather than carried into the next window.
    test_state(*v)["jobs"] = json::array({{{"item", "plant3"}, {"ready", rig.clock->system}}});
    rig.events.clear();
    v->update(10.0);
    EXPECT_EQ(count_changes(), 1);
    // The sync delivered that job; another one is due now.
    test_state(*v)["jobs"] = json::array({{{"item", "plant3"}, {"ready", rig.clock->system}}});
    v->update(2.9);
    EXPECT_EQ(count_changes(), 1);
    v->update(0.1);
    EXPECT_EQ(count_changes(), 2);
    EXPECT_EQ(std::count_if(rig.events.begin(), rig.events.end(),
                            [](const std::string& e) { return e.rfind("feedback", 0) == 0; }),
              0)
        << "the job check's sync is silent";

    v->busy = true;
    rig.events.clear();
    test_state(*v)["jobs"] = json::array({{{"item", "plant3"}, {"ready", 0}}});
    for (int i = 0; i < 10; ++i) v->update(1.0);
    EXPECT_EQ(count_changes(), 0) << "nothing while busy";
}

TEST(VelmoraJobs, DueJobIsDeliveredByTheSync) {
    Rig rig;
    auto v = rig.start();
    v->action("craft", {{"id", "stone2"}});
    ASSERT_EQ(test_state(*v)["jobs"].size(), 1u);
    const auto before = test_state(*v)["bag"].value("stone2", 0);
    rig.clock->advance_ms(2000);
    for (int i = 0; i < 3; ++i) v->update(1.0);
    EXPECT_TRUE(test_state(*v)["jobs"].empty());
    EXPECT_EQ(test_state(*v)["bag"]["stone2"], before + 1);
    EXPECT_EQ(json::parse(slurp(rig.save_file()))["bag"]["stone2"], before + 1);
}

// ---------------------------------------------------------------- mode switches

TEST(VelmoraModes, OpenGateSavesAndTrialReloads) {
    Rig rig;
    auto v = rig.start();
    v->action("adopt", {{"id", "N01"}});
    test_state(*v)["tc"] = 7;  // changed without an action: only the gate's own save can keep it
    rig.events.clear();
    v->open_gate();
    EXPECT_EQ(v->mode(), Velmora::Mode::Gate);
    EXPECT_FALSE(v->has_state());
    EXPECT_EQ(rig.events, std::vector<std::string>{"changed"});
    EXPECT_EQ(json::parse(slurp(rig.save_file()))["tc"], 7);
    json reply;
    v->action("feed", json::object(), true, [&](const json& r) { reply = r; });
    EXPECT_EQ(reply["message"], "请先登录");

    test_prefs(*v)["token"] = "stale";
    v->trial();
    EXPECT_NE(v->mode(), Velmora::Mode::Gate);
    EXPECT_EQ(test_state(*v)["tc"], 7);
    EXPECT_EQ(rig.prefs_on_disk()["token"], "");
    EXPECT_EQ(rig.events.back(), "changed");
}

TEST(VelmoraModes, GuardsOfTheSwitches) {
    Rig rig;
    auto v = rig.start();
    v->busy = true;
    v->open_gate();
    EXPECT_NE(v->mode(), Velmora::Mode::Gate) << "open_gate does nothing while busy";
    v->busy = false;
    v->open_gate();
    v->busy = true;
    v->trial();
    EXPECT_EQ(v->mode(), Velmora::Mode::Gate) << "trial does nothing while busy";
    v->busy = false;
    v->login("river_keeper", "password-1", false);
    const json account = fixture_rules().fresh(rig.clock->system);
    rig.net->answer(200, server_state_reply(account, rig.clock->system));
    v->update(0.016);
    ASSERT_EQ(v->mode(), Velmora::Mode::Online);
    v->trial();
    EXPECT_EQ(v->mode(), Velmora::Mode::Online) << "trial does nothing online";
}

TEST(VelmoraModes, LockAccountDropsTheAccountButKeepsPending) {
    Rig rig;
    const json pending = {{"c", {{"route", "/action"}, {"body", {{"key", "k"}}}}}};
    rig.store_prefs({{"token", "t"}, {"pending", pending}});
    auto v = rig.start();
    v->account = "someone";
    rig.events.clear();
    v->lock_account("原因");
    EXPECT_EQ(v->mode(), Velmora::Mode::Gate);
    EXPECT_NE(v->mode(), Velmora::Mode::Online);
    EXPECT_EQ(v->account, "");
    EXPECT_EQ(v->auth_message, "原因");
    EXPECT_FALSE(v->has_state());
    json disk = rig.prefs_on_disk();
    EXPECT_EQ(disk["token"], "");
    EXPECT_EQ(disk["pending"], pending);
    EXPECT_EQ(rig.events, std::vector<std::string>{"changed"});
}

// ---------------------------------------------------------------- sound, pause, paths

TEST(VelmoraAudio, AmbientSoundFollowsThePreference) {
    Rig rig;
    rig.store_prefs({{"sound", true}});
    auto v = rig.start();
    EXPECT_EQ(rig.audio->made, 1);
    EXPECT_EQ(rig.audio->calls, (std::vector<std::string>{"volume -20", "load assets/stream.wav", "play"}));
    v->set_audio(false);
    EXPECT_EQ(rig.audio->calls.back(), "stop");
    EXPECT_EQ(rig.prefs_on_disk()["sound"], false);

    Rig silent_clip;
    silent_clip.audio->clip_present = false;
    auto s = silent_clip.start();
    s->set_audio(true);
    EXPECT_EQ(silent_clip.audio->calls.back(), "stop") << "a missing clip never plays";
    EXPECT_EQ(silent_clip.prefs_on_disk()["sound"], true) << "but the choice is stored";
}

TEST(VelmoraPaths, PauseSavesLocallyAndPathsFollowTheSaveFile) {
    Rig rig;
    auto v = rig.start();
    test_state(*v)["tc"] = 4321;
    v->on_pause();
    EXPECT_EQ(json::parse(slurp(rig.save_file()))["tc"], 4321);
    EXPECT_EQ(v->photos_dir(), (rig.dir.path() / "photos").string());

    EXPECT_EQ(v->watched(), "N01");
    v->preview = "N04";
    EXPECT_EQ(v->watched(), "N04");
    v->action("adopt", {{"id", "N03"}});
    EXPECT_EQ(v->watched(), "N03");
}

}  // namespace
}  // namespace velmora::testing
