// Registration, login, sessions and their expiry, logout, and login throttling, over loopback.
#include "server_fixture.hpp"
#include "server/credentials.hpp"
#include "server/texts.hpp"

namespace velmora::server::testing {
namespace {

json credentials(const std::string& handle, const std::string& password) {
    json b = json::object();
    b["handle"] = handle;
    b["password"] = password;
    return b;
}

class Accounts : public ServerTest {};

TEST_P(Accounts, RegisterGivesATokenAndAFreshServerStateWithTheIntroduction) {
    Answer a = s().post("/account/register", credentials("  Alice_1 ", "correct-horse"));
    ASSERT_EQ(a.status, 200) << a.raw;
    EXPECT_TRUE(is_true(a.body["ok"]));
    EXPECT_TRUE(valid_token(as_text(a.body["token"])));
    EXPECT_EQ(a.body["handle"], "Alice_1");  // surrounding white space is not part of the name
    EXPECT_EQ(a.body["now"], TestServer::START);
    EXPECT_EQ(a.body["economy"], json::object());
    const json& state = a.body["state"];
    EXPECT_EQ(state["v"], 2);
    EXPECT_EQ(state["created"], TestServer::START);
    EXPECT_EQ(state["intro"], 0);
    EXPECT_EQ(state["bag"]["food"], 8);
}

TEST_P(Accounts, HandlesAreUniqueWhateverTheirCase) {
    s().join("Turtle_Fan");
    for (const char* other : {"turtle_fan", "TURTLE_FAN"}) {
        Answer a = s().post("/account/register", credentials(other, "another-pass"));
        EXPECT_EQ(a.status, 409) << other;
        EXPECT_EQ(a.body["message"], text::HANDLE_TAKEN) << other;
    }
}

TEST_P(Accounts, RegistrationRefusesMalformedNamesAndPasswords) {
    struct Case {
        std::string handle, password, message;
    };
    const std::string pw = "long-enough";
    for (const Case& c : std::vector<Case>{{"ab", pw, text::BAD_HANDLE},
                                           {std::string(25, 'a'), pw, text::BAD_HANDLE},
                                           {"with-hyphen", pw, text::BAD_HANDLE},
                                           {"龟友", pw, text::BAD_HANDLE},
                                           {"in side", pw, text::BAD_HANDLE},
                                           {"okname", "short77", text::BAD_PASSWORD},
                                           {"okname", std::string(129, 'x'), text::BAD_PASSWORD}}) {
        Answer a = s().post("/account/register", credentials(c.handle, c.password));
        EXPECT_EQ(a.status, 400) << c.handle << " / " << c.password.size();
        EXPECT_EQ(a.body["message"], c.message) << c.handle;
        EXPECT_FALSE(is_true(a.body["ok"]));
    }
    // Characters, not bytes: eight Chinese characters are a valid password, 24 letters a valid name.
    EXPECT_EQ(s().post("/account/register", credentials(std::string(24, 'b'), "八个汉字的密码呀")).status, 200);
    for (const char* body : {"not json", "[1,2]", R"({"handle": 5, "password": "long-enough"})"})
        EXPECT_EQ(s().post_text("/account/register", body).status, 400) << body;
}

TEST_P(Accounts, PasswordsAndTokensAreStoredOnlyAsHashes) {
    std::string token = s().join("hasher", "correct-horse");
    Result acc = s().sql("SELECT password_hash FROM accounts WHERE handle_key = $1", {std::string("hasher")});
    std::string stored = acc.text(0, 0);
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << stored;
    EXPECT_NE(stored.find("m=19456,t=2"), std::string::npos) << stored;
    Result sessions = s().sql("SELECT token_hash FROM sessions");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_NE(sessions.text(0, 0), token);
    EXPECT_EQ(sessions.text(0, 0), token_hash(token));
}

// The game trims the ideographic and no-break spaces a Chinese keyboard or a paste brings; a client
// that sends them anyway gets the same account rather than a refusal.
TEST_P(Accounts, WideAndNoBreakSpacesAroundAHandleAreNotPartOfIt) {
    Answer a = s().post("/account/register", credentials("\u3000Wide_1\u00a0", "correct-horse"));
    ASSERT_EQ(a.status, 200) << a.raw;
    EXPECT_EQ(a.body["handle"], "Wide_1");
    for (const char* typed : {"Wide_1", "\u00a0wide_1", "WIDE_1\u3000\u3000", " \u3000Wide_1 "}) {
        Answer in = s().post("/account/login", credentials(typed, "correct-horse"));
        EXPECT_EQ(in.status, 200) << typed;
        EXPECT_EQ(in.body["handle"], "Wide_1") << typed;
    }
    Answer inside = s().post("/account/register", credentials("Wide\u3000two", "correct-horse"));
    EXPECT_EQ(inside.status, 400) << "a space inside the name stays and is refused";
}

TEST_P(Accounts, LoginIgnoresCaseAndAnswersUnknownNamesLikeWrongPasswords) {
    s().join("Mossy", "correct-horse");
    Answer ok = s().post("/account/login", credentials("mOSSY", "correct-horse"));
    ASSERT_EQ(ok.status, 200) << ok.raw;
    EXPECT_EQ(ok.body["handle"], "Mossy");
    EXPECT_TRUE(valid_token(as_text(ok.body["token"])));
    EXPECT_EQ(ok.body["state"]["intro"], 0);

    Answer wrong = s().post("/account/login", credentials("Mossy", "wrong-horse"));
    Answer unknown = s().post("/account/login", credentials("Nobody", "correct-horse"));
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.raw, unknown.raw);
    EXPECT_EQ(wrong.body["message"], text::LOGIN_FAILED);
}

// A resume writes the state only when settlement changed more than its clock; the reply is the
// settled state in either case.
TEST_P(Accounts, MeStoresTheStateOnlyWhenSettlementChangedIt) {
    std::string token = s().join("settler");
    ASSERT_EQ(s().get("/me", token).status, 200);  // the first settlement sets up the tank's water
    s().edit_state("settler", [](json& st) {
        st["env"]["waste"] = 0.1;
        for (auto it = st["environments"].begin(); it != st["environments"].end(); ++it) it.value()["waste"] = 0.1;
    });
    auto version = [&] { return s().sql("SELECT version FROM accounts WHERE handle_key = $1", {handle_key("settler")}).int64(0, 0); };
    const std::int64_t v0 = version();
    json stored = s().stored_state("settler");

    for (std::int64_t later : {0, 3600, 7200}) {
        s().clock().advance(later ? 3600 : 0);
        Answer me = s().get("/me", token);
        ASSERT_EQ(me.status, 200) << me.raw;
        json expected = stored;
        expected["last"] = TestServer::START + later;
        EXPECT_EQ(me.body["state"], expected) << later;
        EXPECT_EQ(version(), v0) << later;
        EXPECT_EQ(s().stored_state("settler"), stored) << later;
    }

    // A workshop job falls due: settlement changes the bag and the journal, and that is stored.
    s().edit_state("settler", [](json& st) {
        st["jobs"] = json::array({json{{"item", "plant3"}, {"ready", TestServer::START + 9000}}});
    });
    const std::int64_t v1 = version();
    s().clock().advance(3600);
    Answer due = s().get("/me", token);
    ASSERT_EQ(due.status, 200) << due.raw;
    EXPECT_EQ(due.body["state"]["jobs"], json::array());
    EXPECT_EQ(version(), v1 + 1);
    EXPECT_EQ(s().stored_state("settler"), due.body["state"]);
}

TEST_P(Accounts, MeResumesTheAccountAndLogoutEndsOnlyThatSession) {
    std::string first = s().join("resumer");
    Answer second_login = s().post("/account/login", credentials("resumer", "correct-horse"));
    std::string second = as_text(second_login.body["token"]);

    Answer me = s().get("/me", first);
    ASSERT_EQ(me.status, 200) << me.raw;
    EXPECT_EQ(me.body["handle"], "resumer");
    EXPECT_FALSE(has(me.body, "token"));
    EXPECT_TRUE(me.body["state"].is_object());
    EXPECT_EQ(me.body["now"], TestServer::START);

    Answer out = s().post("/account/logout", json::object(), first);
    EXPECT_EQ(out.status, 200);
    EXPECT_TRUE(is_true(out.body["ok"]));
    EXPECT_EQ(s().get("/me", first).status, 401);
    EXPECT_EQ(s().get("/me", second).status, 200);
}

TEST_P(Accounts, SignOutEverywhereEndsEverySessionOfTheAccountOnly) {
    std::string here = s().join("traveller");
    std::string there = as_text(s().post("/account/login", credentials("traveller", "correct-horse")).body["token"]);
    std::string other = s().join("neighbour");
    Answer out = s().post("/account/logout_all", json::object(), here);
    EXPECT_EQ(out.status, 200) << out.raw;
    EXPECT_EQ(out.body["message"], text::LOGGED_OUT_EVERYWHERE);
    EXPECT_EQ(s().get("/me", here).status, 401);
    EXPECT_EQ(s().get("/me", there).status, 401);
    EXPECT_EQ(s().get("/me", other).status, 200);
    EXPECT_EQ(s().post("/account/logout_all", json::object(), here).status, 401);
}

TEST_P(Accounts, APasswordChangeEndsEveryOtherSessionAndDevice) {
    std::string here = s().join("mover", "old-password");
    Answer there = s().post("/account/login", credentials("mover", "old-password"));
    const std::string there_token = as_text(there.body["token"]), there_device = as_text(there.body["device"]);
    auto change = [&](const std::string& old_password, const std::string& new_password) {
        json b = json::object();
        b["password"] = old_password;
        b["new_password"] = new_password;
        return s().post("/account/password", b, here);
    };
    // A wrong current password is not a lost session (the game signs out on 401).
    Answer wrong = change("not-the-password", "new-password");
    EXPECT_EQ(wrong.status, 403);
    EXPECT_EQ(wrong.body["message"], text::PASSWORD_WRONG);
    EXPECT_EQ(change("old-password", "short").body["message"], text::BAD_PASSWORD);
    Answer changed = change("old-password", "new-password");
    ASSERT_EQ(changed.status, 200) << changed.raw;
    EXPECT_EQ(changed.body["message"], text::PASSWORD_CHANGED);
    EXPECT_EQ(as_text(changed.body["device"]).size(), 64u);
    EXPECT_EQ(s().get("/me", here).status, 200);
    EXPECT_EQ(s().get("/me", there_token).status, 401);
    EXPECT_EQ(s().post("/account/login", credentials("mover", "old-password")).status, 401);
    EXPECT_EQ(s().post("/account/login", credentials("mover", "new-password")).status, 200);
    // The other device's proof is gone with its session: its next attempt counts as unknown.
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM device_proofs WHERE proof_hash = $1", {token_hash(there_device)}).int64(0, 0), 0);
}

TEST_P(Accounts, GuessingThePasswordThroughAStolenSessionIsThrottled) {
    std::string token = s().join("stolen", "correct-horse");
    json b = json::object();
    b["new_password"] = "attacker-choice";
    for (int i = 0; i < 4; ++i) {
        b["password"] = "guess-" + std::to_string(i);
        EXPECT_EQ(s().post("/account/password", b, token).status, 403) << i;
    }
    b["password"] = "guess-4";
    EXPECT_EQ(s().post("/account/password", b, token).status, 429);
    b["password"] = "correct-horse";
    EXPECT_EQ(s().post("/account/password", b, token).status, 429);
    EXPECT_EQ(s().get("/me", token).status, 200);
}

TEST_P(Accounts, AnAccountHoldsTwentySessionsAtMostTheOldestEndingFirst) {
    std::string first = s().join("collector");
    std::vector<std::string> tokens;
    for (int i = 0; i < Service::MAX_SESSIONS; ++i) {
        s().clock().advance(1);
        tokens.push_back(as_text(s().post("/account/login", credentials("collector", "correct-horse")).body["token"]));
    }
    EXPECT_EQ(s().get("/me", first).status, 401);
    for (const std::string& t : tokens) EXPECT_EQ(s().get("/me", t).status, 200);
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM sessions").int64(0, 0), Service::MAX_SESSIONS);
}

TEST_P(Accounts, EveryPathButTheTwoAccountPathsWantsAValidToken) {
    std::string token = s().join("gatekeeper");
    const std::string forged = std::string(64, 'a');
    for (const std::string& bearer : {std::string(), forged, token.substr(0, 63), token + "0"}) {
        for (const char* path : {"/me", "/market", "/community", "/community/visit/gatekeeper", "/rankings/weight?page=1&mine=0"}) {
            Answer a = s().get(path, bearer);
            EXPECT_EQ(a.status, 401) << path << " with '" << bearer << "'";
            EXPECT_EQ(a.body["message"], text::EXPIRED) << path;
        }
        for (const std::string& path : MUTATION_ROUTES) {
            Answer a = s().mutate(path, json::object(), bearer);
            EXPECT_EQ(a.status, 401) << path;
        }
        EXPECT_EQ(s().post("/account/logout", json::object(), bearer).status, 401);
    }
    // The account paths never look at a bearer header.
    EXPECT_EQ(s().post("/account/login", credentials("gatekeeper", "correct-horse"), forged).status, 200);
}

TEST_P(Accounts, SessionsSlideForThirtyDaysUpToAnAbsoluteLimit) {
    std::string token = s().join("sleeper");
    // Used every 29 days, the session lives on...
    for (int i = 0; i < 3; ++i) {
        s().clock().advance(29 * Rules::DAY);
        EXPECT_EQ(s().get("/me", token).status, 200) << "use " << i;
    }
    // ...until 90 days from sign-in, however often it is used.
    s().clock().advance(4 * Rules::DAY);
    EXPECT_EQ(s().get("/me", token).status, 401);

    std::string idle = as_text(s().post("/account/login", credentials("sleeper", "correct-horse")).body["token"]);
    s().clock().advance(30 * Rules::DAY);
    EXPECT_EQ(s().get("/me", idle).status, 401);
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM sessions").int64(0, 0), 0) << "expired sessions are deleted when met";
}

TEST_P(Accounts, FiveFailuresForOneHandleLockItForTenMinutes) {
    s().join("target", "correct-horse");
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(s().post("/account/login", credentials("target", "guess" + std::to_string(i) + "xxxx")).status, 401);
    Answer fifth = s().post("/account/login", credentials("TARGET", "guess5xxxx"));
    EXPECT_EQ(fifth.status, 429);
    EXPECT_EQ(fifth.body["message"], text::THROTTLED);
    // Locked: even the right password is refused, without being checked.
    EXPECT_EQ(s().post("/account/login", credentials("target", "correct-horse")).status, 429);
    s().clock().advance(9 * 60);
    EXPECT_EQ(s().post("/account/login", credentials("target", "correct-horse")).status, 429);
    s().clock().advance(61);
    EXPECT_EQ(s().post("/account/login", credentials("target", "correct-horse")).status, 200);
}

TEST_P(Accounts, ARightPasswordGivesBackItsOwnPlaceOnly) {
    s().join("forgetful", "correct-horse");
    // The player's own right logins, however many, never use up the budget...
    for (int i = 0; i < 2 * Service::HANDLE_FAILURES; ++i)
        EXPECT_EQ(s().post("/account/login", credentials("forgetful", "correct-horse")).status, 200) << i;
    // ...but they do not wipe out the failures of others either: a guesser gains nothing from them.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s().post("/account/login", credentials("forgetful", "not-it-" + std::to_string(i))).status, 401);
    EXPECT_EQ(s().post("/account/login", credentials("forgetful", "correct-horse")).status, 200);
    EXPECT_EQ(s().post("/account/login", credentials("forgetful", "not-it-4")).status, 429);
}

TEST_P(Accounts, TwentyFailuresFromOneAddressLockThatAddress) {
    // Different names each time, so no handle reaches its own limit.
    for (int i = 0; i < 19; ++i) EXPECT_EQ(s().post("/account/login", credentials("ghost" + std::to_string(i), "whatever-1")).status, 401);
    EXPECT_EQ(s().post("/account/login", credentials("ghost19", "whatever-1")).status, 429);
    EXPECT_EQ(s().post("/account/login", credentials("ghost20", "whatever-1")).body["message"], text::THROTTLED);
    s().clock().advance(601);
    EXPECT_EQ(s().post("/account/login", credentials("ghost21", "whatever-1")).status, 401);
}

TEST_P(Accounts, UpkeepClearsMoreThanOneBatchOfOldRows) {
    // Three batches' worth of old failures and locks, as a guessing script leaves behind.
    const std::int64_t old = TestServer::START - 3600, n = 3 * Service::UPKEEP_BATCH + 17;
    s().sql("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < $1) "
            "INSERT INTO throttle_events (kind, subject, happened) SELECT 'handle', 'h' || i, $2 FROM k",
            {n, old});
    s().sql("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < $1) "
            "INSERT INTO login_locks (kind, subject, locked_until) SELECT 'handle', 'h' || i, $2 FROM k",
            {n, old});
    s().join("stays");
    s().app().service().maintain();
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM throttle_events WHERE happened = $1", {old}).int64(0, 0), 0);
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM login_locks").int64(0, 0), 0);
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM throttle_events WHERE kind = 'register'").int64(0, 0), 1);
}

VELMORA_BACKENDS(Accounts);

class RegisterLimit : public ServerTest {
    void tweak(Config& c) override { c.register_limit = 3; }
};

TEST_P(RegisterLimit, OneAddressMakesOnlySoManyAccountsInTenMinutes) {
    for (int i = 0; i < 3; ++i) s().join("maker" + std::to_string(i));
    Answer fourth = s().post("/account/register", credentials("maker3", "correct-horse"));
    EXPECT_EQ(fourth.status, 429);
    EXPECT_EQ(fourth.body["message"], text::REGISTER_THROTTLED);
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM accounts").int64(0, 0), 3);
    s().clock().advance(601);
    EXPECT_EQ(s().post("/account/register", credentials("maker3", "correct-horse")).status, 200);
}

TEST_P(RegisterLimit, TakenNamesCountAndAreAnsweredLikeAnyOtherOnceLimited) {
    s().join("taken_name");
    // The join above was one attempt; probing taken names costs attempts too.
    EXPECT_EQ(s().post("/account/register", credentials("taken_name", "correct-horse")).status, 409);
    EXPECT_EQ(s().post("/account/register", credentials("TAKEN_NAME", "correct-horse")).status, 409);
    Answer taken = s().post("/account/register", credentials("taken_name", "correct-horse"));
    Answer free = s().post("/account/register", credentials("free_name", "correct-horse"));
    EXPECT_EQ(taken.status, 429);
    EXPECT_EQ(free.status, 429);
    EXPECT_EQ(taken.raw, free.raw);
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM throttle_events WHERE kind = 'register'").int64(0, 0), 3);
}

VELMORA_BACKENDS(RegisterLimit);

}  // namespace
}  // namespace velmora::server::testing
