// "/action" and the mutation frame: authoritative rules on the server's clock, refusals of bad
// bodies that change nothing, idempotent keys, and per-account serialisation under concurrency.
#include <malloc.h>

#include <memory>
#include <thread>
#include <tuple>

#include "game/rules_host/rules_host.hpp"
#include "server/state_cache.hpp"
#include "server/texts.hpp"
#include "server_fixture.hpp"

namespace velmora::server::testing {
namespace {

class Mutations : public ServerTest {};

json photo_args() {
    json a = json::object();
    a["id"] = "N01";
    a["place"] = "龟房";
    return a;
}

std::int64_t photos_of(TestServer& s, const std::string& handle) {
    return as_int(get(get(s.stored_state(handle), "counts"), "photo"));
}

std::int64_t version_of(TestServer& s, const std::string& handle) {
    return s.sql("SELECT version FROM accounts WHERE handle_key = $1", {handle_key(handle)}).int64(0, 0);
}

TEST_P(Mutations, ActionsRunTheRulesOnTheServersClockAndReplyWithTheWholeState) {
    std::string token = s().join("keeper");
    s().clock().advance(3600);
    json adopt = json::object();
    adopt["id"] = "N01";
    Answer a = s().action(token, "adopt", adopt);
    ASSERT_EQ(a.status, 200) << a.raw;
    EXPECT_TRUE(is_true(a.body["ok"])) << a.raw;
    EXPECT_TRUE(a.body["message"].is_string());
    EXPECT_EQ(a.body["now"], TestServer::START + 3600);
    EXPECT_EQ(a.body["economy"], json::object());
    EXPECT_EQ(a.body["state"]["active"], "N01");
    EXPECT_EQ(a.body["state"]["last"], TestServer::START + 3600);
    EXPECT_EQ(a.body["state"]["intro"], 1);
    // What the reply says is what is stored.
    EXPECT_EQ(s().stored_state("keeper"), a.body["state"]);

    // A refusal by the rules is an ordinary reply: status 200, ok false, and still the state.
    Answer again = s().action(token, "adopt", adopt);
    EXPECT_EQ(again.status, 200);
    EXPECT_FALSE(is_true(again.body["ok"]));
    EXPECT_FALSE(as_text(again.body["message"]).empty());
    EXPECT_TRUE(again.body["state"].is_object());
}

TEST_P(Mutations, TurtleNamesAreCheckedByTheServersRules) {
    std::string token = s().join("namer");
    json adopt = json::object();
    adopt["id"] = "N01";
    adopt["name"] = "abcdefghijklm";
    Answer refused = s().action(token, "adopt", adopt);
    ASSERT_EQ(refused.status, 200) << refused.raw;
    EXPECT_FALSE(is_true(refused.body["ok"]));
    EXPECT_EQ(refused.body["message"], "名字最多 12 个字");
    EXPECT_FALSE(has(get(s().stored_state("namer"), "turtles"), "N01"));

    adopt["name"] = " 小绿 ";
    Answer adopted = s().action(token, "adopt", adopt);
    ASSERT_TRUE(is_true(adopted.body["ok"])) << adopted.raw;
    EXPECT_EQ(adopted.body["state"]["turtles"]["N01"]["name"], "小绿");

    json rename = json::object();
    rename["id"] = "N01";
    rename["name"] = "阿\u202e绿";
    rename["name"] = std::string("阿\xE2\x80\xAE绿");
    Answer bad = s().action(token, "rename", rename);
    ASSERT_EQ(bad.status, 200) << bad.raw;
    EXPECT_EQ(bad.body["message"], "名字里不能有换行或控制字符");
    rename["name"] = "阿绿";
    Answer renamed = s().action(token, "rename", rename);
    ASSERT_EQ(renamed.status, 200) << renamed.raw;
    EXPECT_EQ(renamed.body["message"], "它现在叫阿绿了");
    EXPECT_EQ(s().stored_state("namer")["turtles"]["N01"]["name"], "阿绿");
}

TEST_P(Mutations, TheClientsStateIsNeverTaken) {
    std::string token = s().join("cheater");
    json body = json::object();
    body["op"] = "sync";
    body["args"] = json::object();
    body["state"] = json::parse(R"({"tc": 999999})");
    body["tc"] = 999999;
    Answer a = s().mutate("/action", body, token);
    ASSERT_EQ(a.status, 200) << a.raw;
    EXPECT_EQ(a.body["state"]["tc"], 120);
}

TEST_P(Mutations, BadBodiesAreRefusedWithAMessageAndChangeNothing) {
    std::string token = s().join("sloppy");
    std::int64_t before = version_of(s(), "sloppy");
    const std::string key = new_key();
    struct Case {
        std::string body, message;
    };
    for (const Case& c : std::vector<Case>{
             {"not json at all", text::BAD_BODY},
             {"[\"op\", \"feed\"]", text::BAD_BODY},
             {R"({"op": "feed", "args": {}})", text::BAD_KEY},
             {R"({"op": "feed", "args": {}, "key": "0123456789ABCDEF0123456789ABCDEF"})", text::BAD_KEY},
             {R"({"op": "feed", "args": {}, "key": "0123456789abcdef0123456789abcde"})", text::BAD_KEY},
             {R"({"op": "feed", "args": {}, "key": 12})", text::BAD_KEY},
             {R"({"op": 7, "args": {}, "key": ")" + key + "\"}", text::BAD_BODY},
             {R"({"op": "feed", "args": [1], "key": ")" + key + "\"}", text::BAD_BODY},
             {R"({"op": "no_such_op", "args": {}, "key": ")" + key + "\"}", text::UNKNOWN_OP},
         }) {
        Answer a = s().post_text("/action", c.body, token);
        EXPECT_EQ(a.status, 400) << c.body;
        EXPECT_FALSE(is_true(a.body["ok"])) << c.body;
        EXPECT_EQ(a.body["message"], c.message) << c.body;
    }
    EXPECT_EQ(version_of(s(), "sloppy"), before);
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM mutations").int64(0, 0), 0);
    // A key whose body was refused was never used: it still works for a good body.
    json body = json::object();
    body["op"] = "sync";
    body["args"] = json::object();
    body["key"] = key;
    EXPECT_EQ(s().post("/action", body, token).status, 200);
}

TEST_P(Mutations, ARepeatedKeyGetsTheStoredReplyAndAppliesOnce) {
    std::string token = s().join("repeater");
    json body = json::object();
    body["op"] = "photo";
    body["args"] = photo_args();
    body["key"] = new_key();
    Answer first = s().post("/action", body, token);
    ASSERT_EQ(first.status, 200) << first.raw;
    s().clock().advance(600);
    Answer second = s().post("/action", body, token);
    EXPECT_EQ(second.status, first.status);
    EXPECT_EQ(second.raw, first.raw) << "a repeat is answered byte for byte as the first time";
    EXPECT_EQ(photos_of(s(), "repeater"), 1);

    // Read back from JSON text, a pending body may have 2.0 where 2 was sent: still the same body.
    json numbers = json::object();
    numbers["op"] = "water";
    numbers["args"] = json::parse(R"({"id": "level", "n": 2})");
    numbers["key"] = new_key();
    Answer a = s().post("/action", numbers, token);
    numbers["args"]["n"] = 2.0;
    EXPECT_EQ(s().post("/action", numbers, token).raw, a.raw);

    // The same key with another body, or on another path, is refused and changes nothing.
    body["args"]["id"] = "N03";
    Answer other = s().post("/action", body, token);
    EXPECT_EQ(other.status, 409);
    EXPECT_EQ(other.body["message"], text::KEY_REUSED);
    Answer elsewhere = s().post("/community/publish", json::parse(R"({"key": ")" + as_text(body["key"]) + "\"}"), token);
    EXPECT_EQ(elsewhere.status, 409);
    EXPECT_EQ(photos_of(s(), "repeater"), 1);
}

TEST_P(Mutations, KeysAreKeptThirtyDaysSoALongAbsenceCanStillReplay) {
    std::string token = s().join("traveller");
    json body = json::object();
    body["op"] = "photo";
    body["args"] = photo_args();
    body["key"] = new_key();
    Answer first = s().post("/action", body, token);
    s().clock().advance(29 * Rules::DAY);
    s().app().service().maintain();
    EXPECT_EQ(s().post("/action", body, token).raw, first.raw);
    EXPECT_EQ(photos_of(s(), "traveller"), 1);

    s().clock().advance(2 * Rules::DAY);
    s().app().service().maintain();
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM mutations").int64(0, 0), 0);
}

TEST_P(Mutations, KeysBelongToOneAccount) {
    std::string a = s().join("first_one");
    std::string b = s().join("second_one");
    json body = json::object();
    body["op"] = "photo";
    body["args"] = photo_args();
    body["key"] = new_key();
    EXPECT_EQ(s().post("/action", body, a).status, 200);
    Answer other = s().post("/action", body, b);
    EXPECT_EQ(other.status, 200);
    EXPECT_EQ(other.body["state"]["counts"]["photo"], 1);
    EXPECT_EQ(photos_of(s(), "first_one"), 1);
    EXPECT_EQ(photos_of(s(), "second_one"), 1);
}

TEST_P(Mutations, ConcurrentMutationsOfOneAccountLoseNothing) {
    std::string token = s().join("busy_bee");
    constexpr int THREADS = 12, EACH = 15;
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&] {
            auto c = s().client();
            for (int i = 0; i < EACH; ++i) {
                json body = json::object();
                body["op"] = "photo";
                body["args"] = photo_args();
                body["key"] = new_key();
                auto r = c.Post("/action", {{"Authorization", "Bearer " + token}}, body.dump(), "application/json");
                if (r && r->status == 200) ++ok;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok, THREADS * EACH);
    EXPECT_EQ(photos_of(s(), "busy_bee"), THREADS * EACH);
}

TEST_P(Mutations, OneKeySentFromManyThreadsAtOnceAppliesOnce) {
    std::string token = s().join("echo");
    json body = json::object();
    body["op"] = "photo";
    body["args"] = photo_args();
    body["key"] = new_key();
    constexpr int THREADS = 10;
    std::vector<std::string> replies(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            auto c = s().client();
            auto r = c.Post("/action", {{"Authorization", "Bearer " + token}}, body.dump(), "application/json");
            if (r) replies[static_cast<std::size_t>(t)] = r->body;
        });
    for (auto& t : threads) t.join();
    for (const auto& r : replies) EXPECT_EQ(r, replies[0]);
    EXPECT_EQ(photos_of(s(), "echo"), 1);
}

TEST_P(Mutations, TwoServersSharingOneDatabaseSerialiseOneAccount) {
    TestServer second(s(), 0);
    std::string token = s().join("two_devices");
    constexpr int EACH = 40;
    std::vector<std::thread> threads;
    for (TestServer* srv : {&s(), &second})
        for (int k = 0; k < 3; ++k)
            threads.emplace_back([srv, &token] {
                for (int i = 0; i < EACH; ++i) EXPECT_EQ(srv->action(token, "photo", photo_args()).status, 200);
            });
    for (auto& t : threads) t.join();
    EXPECT_EQ(photos_of(s(), "two_devices"), 6 * EACH);
}

TEST_P(Mutations, AServerNeverActsOnAStateItKeptWhileAnotherServerChangedIt) {
    TestServer second(s(), 0);
    std::string token = s().join("roamer");
    // Alternating servers: each one's kept copy of the state is out of date at every turn.
    for (int i = 1; i <= 6; ++i) {
        TestServer& srv = i % 2 ? s() : second;
        Answer a = srv.action(token, "photo", photo_args());
        ASSERT_EQ(a.status, 200) << a.raw;
        EXPECT_EQ(a.body["state"]["counts"]["photo"], i);
    }
    // A change made behind the servers' backs (its version raised, as every write does) is seen too.
    s().edit_state("roamer", [](json& st) { st["tc"] = 7; });
    EXPECT_EQ(s().action(token, "sync").body["state"]["tc"], 7);
}

VELMORA_BACKENDS(Mutations);

class MutationLimits : public ServerTest {
    void tweak(Config& c) override {
        c.mutation_rate = 2;
        c.mutation_burst = 20;
        c.keys_per_account = 100;
    }
};

TEST_P(MutationLimits, AScriptPastTheAccountsPaceIsRefusedAndAReplayStillAnswered) {
    std::string token = s().join("scripted");
    json first;
    std::string first_key;
    for (int i = 0; i < 20; ++i) {
        json b = {{"op", "photo"}, {"args", photo_args()}, {"key", new_key()}};
        Answer a = s().post("/action", b, token);
        ASSERT_EQ(a.status, 200) << i << a.raw;
        if (i == 0) first = b;
    }
    const std::int64_t stored = version_of(s(), "scripted");
    Answer over = s().action(token, "photo", photo_args());
    EXPECT_EQ(over.status, 429);
    EXPECT_EQ(over.body["message"], text::TOO_FAST);
    EXPECT_EQ(version_of(s(), "scripted"), stored);
    // A key already stored is answered as before, limit or not.
    Answer replay = s().post("/action", first, token);
    EXPECT_EQ(replay.status, 200) << replay.raw;
    EXPECT_EQ(photos_of(s(), "scripted"), 20);
    // The bucket refills at the account's pace, and another account has a bucket of its own.
    EXPECT_EQ(s().action(s().join("patient"), "sync").status, 200);
    s().clock().advance(1);
    EXPECT_EQ(s().action(token, "sync").status, 200);
    EXPECT_EQ(s().action(token, "sync").status, 200);
    EXPECT_EQ(s().action(token, "sync").status, 429);
}

TEST_P(MutationLimits, StoredKeysPerAccountStayNearTheCapTheNewestKept) {
    std::string token = s().join("prolific");
    std::string other = s().join("quiet");
    s().action(other, "sync");
    std::vector<json> bodies;
    for (int i = 0; i < 260; ++i) {
        if (i % 10 == 0) s().clock().advance(5);
        json b = {{"op", "photo"}, {"args", photo_args()}, {"key", new_key()}};
        ASSERT_EQ(s().post("/action", b, token).status, 200) << i;
        bodies.push_back(b);
    }
    const std::int64_t kept = s().sql("SELECT COUNT(*) FROM mutations WHERE account_id = "
                                      "(SELECT id FROM accounts WHERE handle = 'prolific')").int64(0, 0);
    EXPECT_GE(kept, 100);
    EXPECT_LE(kept, 100 + 100 / 8);
    // The newest key still replays without applying twice; the other account kept its key.
    EXPECT_EQ(s().post("/action", bodies.back(), token).status, 200);
    EXPECT_EQ(photos_of(s(), "prolific"), 260);
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM mutations WHERE account_id = (SELECT id FROM accounts WHERE handle = 'quiet')").int64(0, 0), 1);
}

VELMORA_BACKENDS(MutationLimits);

TEST(ServerStateCache, GivesAnEntryOnlyAtItsVersionAndOnlyOnce) {
    StateCache cache(1000);
    cache.put(1, StateCache::Entry{5, json::parse(R"({"tc": 1})"), "", 10, json::object(), true});
    EXPECT_FALSE(cache.take(1, 4)) << "another version";
    EXPECT_FALSE(cache.take(1, 5)) << "a stale entry is dropped when met";
    cache.put(1, StateCache::Entry{6, json::parse(R"({"tc": 2})"), "", 10, json::object(), true});
    auto hit = cache.take(1, 6);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->state["tc"], 2);
    EXPECT_FALSE(cache.take(1, 6)) << "taken entries are gone until put back";
    EXPECT_EQ(cache.bytes(), 0u);
}

TEST(ServerStateCache, StaysWithinItsMemoryBudget) {
    StateCache cache(1000);
    for (std::int64_t id = 10; id < 15; ++id) cache.put(id, StateCache::Entry{1, json::object(), "", 400, json::object(), true});
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.bytes(), 800u);
    EXPECT_TRUE(cache.take(14, 1));
    EXPECT_FALSE(cache.take(10, 1)) << "the oldest entries make room";
    cache.put(20, StateCache::Entry{1, json::object(), "", 1001, json::object(), true});
    EXPECT_FALSE(cache.take(20, 1)) << "an entry larger than the budget is not kept";
    EXPECT_TRUE(cache.take(13, 1)) << "and pushes nothing out";
    // A replaced entry gives its bytes back.
    cache.put(30, StateCache::Entry{1, json::object(), "", 600, json::object(), true});
    cache.put(30, StateCache::Entry{2, json::object(), "", 300, json::object(), true});
    EXPECT_EQ(cache.bytes(), 300u);
    EXPECT_EQ(StateCache(0).bytes(), 0u);
}

TEST(ServerStateCache, CountsAStateByTheMemoryItsTreeTakes) {
    // A state shaped like a long-played one: many small records of numbers and texts.
    json state = json::object();
    for (int t = 0; t < 40; ++t) {
        json history = json::array();
        for (int d = 0; d < 200; ++d) history.push_back({{"day", 20000 + d}, {"length", 12.5 + d}, {"weight", 300.25 + d}});
        json journal = json::array();
        for (int n = 0; n < 20; ++n) journal.push_back({{"title", "记录了一次喂食与换水"}, {"at", 1800000000 + n}, {"icon", "leaf"}});
        state["turtle" + std::to_string(t)] = {{"history", std::move(history)}, {"journal", std::move(journal)}, {"name", "小龟"}};
    }
    const std::size_t before = mallinfo2().uordblks;
    auto copy = std::make_unique<json>(state);
    const std::size_t taken = mallinfo2().uordblks - before;
    const std::size_t counted = StateCache::heap_bytes(*copy);
    EXPECT_GT(counted, taken * 9 / 10) << "taken " << taken << ", counted " << counted;
    EXPECT_LT(counted, taken * 11 / 10) << "taken " << taken << ", counted " << counted;
    // The text is far smaller than the tree: a cache counting text would hold several times its budget.
    EXPECT_GT(counted, 3 * dump(state).size());
}

// The server runs the rules the game runs on the device. Given the same random seeds, an account played
// on the server and the same actions applied on the device at the same moments stay the same state,
// draws of the generators (a turtle's seed, a photograph's uid) included.
TEST(ServerAndDevice, TheSameActionsAndSeedsGiveTheSameState) {
    TestServer server("sqlite", {}, [] { return velmora::seeded_sources(11); });
    const std::string token = server.join("twin");
    Answer me = server.get("/me", token);
    ASSERT_EQ(me.status, 200) << me.raw;
    json device = me.body["state"];
    Rules rules(velmora::DataDir(VELMORA_SOURCE_DIR "/data"), velmora::seeded_uniform(11),
                velmora::seeded_crypto(11));

    const std::tuple<std::int64_t, const char*, json> steps[] = {
        {60, "adopt", {{"id", "N01"}}},
        {30, "water", {{"id", "level"}}},
        {30, "water", {{"id", "flow"}}},
        {600, "feed", json::object()},
        {30, "light", json::object()},
        {30, "photo", {{"id", "N01"}, {"place", "龟房"}}},
        {30, "decor", {{"mode", "add"}, {"item", "stone3"}, {"x", 0.3}, {"y", 0.5}}},
        {30, "observe", {{"id", "N01"}}},
        {86400, "sync", json::object()},
        {30, "care", json::object()},
        {30, "photo", {{"id", "N01"}, {"place", "龟房"}}},
    };
    for (const auto& [wait, op, args] : steps) {
        SCOPED_TRACE(op);
        server.clock().advance(wait);
        Answer a = server.action(token, op, args);
        ASSERT_EQ(a.status, 200) << a.raw;
        json reply = rules.apply(device, op, args, server.clock().now());
        EXPECT_EQ(a.body["ok"], reply["ok"]);
        EXPECT_EQ(a.body["message"], reply["message"]);
        ASSERT_EQ(a.body["state"].dump(), device.dump());
    }
    EXPECT_EQ(device["photos"].size(), 2u) << "both photographs were taken, so both uids were drawn";
}

}  // namespace
}  // namespace velmora::server::testing
