// The state stored in parts and the compact replies: after every action, whole or compact, the
// game's copy is the stored state text for text; a database of an older server (whole states, whole
// stored replies) is migrated at the start and read as it is.
#include "game/protocol/patch.hpp"
#include "game/rules/json_parse.hpp"
#include "game/rules/rules.hpp"
#include "game/rules_host/rules_host.hpp"
#include "server/compression.hpp"
#include "server/credentials.hpp"
#include "server/schema.hpp"
#include "server/service.hpp"
#include "server_fixture.hpp"

namespace velmora::server::testing {
namespace {

class StateStore : public ServerTest {};

struct Step {
    std::int64_t wait;  // seconds the clock moves first
    const char* op;
    json args;
};

// A few days of play that touch every kind of part: the root's numbers, the turtles and their growth
// records (a new entry each day), tanks and their pieces, the journal, the bag, new and removed keys.
std::vector<Step> days_of_play() {
    std::vector<Step> steps = {
        {1, "welcome", json::object()},
        {1, "voucher", json::object()},
        {5, "adopt", {{"id", "N01"}}},
        {60, "feed", json::object()},
        {5, "decor", {{"mode", "add"}, {"item", "stone3"}, {"x", 0.3}, {"y", 0.5}}},
        {5, "decor", {{"mode", "add"}, {"item", "plant0"}, {"x", 0.6}, {"y", 0.6}}},
        {5, "decor", {{"mode", "move"}, {"index", 0}, {"x", 0.4}, {"y", 0.45}}},
        {5, "decor", {{"mode", "rotate"}, {"index", 1}, {"turn", 1}}},
        {5, "water", {{"id", "heater"}}},
        {3600, "sync", json::object()},
        {86400, "feed", json::object()},
        {5, "tank", {{"id", "stream"}, {"extra", true}}},
        {5, "decor", {{"mode", "remove"}, {"index", 0}}},
        {86400 * 2, "sync", json::object()},
        {5, "craft", {{"id", "plant1"}}},
        {5, "shop", {{"id", "food"}}},
        {5, "observe", {{"id", "N01"}}},
        {86400, "sync", json::object()},
        {1, "sync", json::object()},
    };
    return steps;
}

TEST_P(StateStore, EveryReplyWholeOrCompactIsTheStoredStateTextForText) {
    const std::string whole = s().join("whole_keeper");
    const std::string compact = s().join("compact_keeper");
    json held;
    std::int64_t revision = -1;
    int patches = 0;
    int n = 0;
    for (const Step& step : days_of_play()) {
        SCOPED_TRACE(std::to_string(n++) + " " + step.op + " " + step.args.dump());
        s().clock().advance(step.wait);

        Answer a = s().action(whole, step.op, step.args);
        ASSERT_EQ(a.status, 200) << a.raw;
        EXPECT_FALSE(has(a.body, "revision")) << "a game that did not ask gets the reply of before";
        EXPECT_EQ(dump(a.body["state"]), dump(s().stored_state("whole_keeper")));

        json body = {{"op", step.op}, {"args", step.args}, {"have", revision < 0 ? json() : json(revision)}};
        Answer c = s().mutate("/action", body, compact);
        ASSERT_EQ(c.status, 200) << c.raw;
        if (has(c.body, "patch")) {
            ASSERT_EQ(c.body["base"], revision);
            // The game reads the patch from its text, as it reads everything the server sends.
            protocol::apply_patch(held, parse_json(c.raw)["patch"]);
            ++patches;
        } else {
            held = parse_json(c.raw)["state"];
        }
        revision = c.body["revision"].get<std::int64_t>();
        EXPECT_EQ(dump(held), dump(s().stored_state("compact_keeper")));
        EXPECT_EQ(revision, s().sql("SELECT version FROM accounts WHERE handle_key = $1", {handle_key("compact_keeper")}).int64(0, 0));
    }
    EXPECT_GE(patches, static_cast<int>(days_of_play().size()) - 2) << "only the first reply needs the whole state";
}

TEST_P(StateStore, ACompactReplyFallsBackToTheWholeStateWhenTheGameHoldsAnotherRevision) {
    const std::string token = s().join("drifter");
    json first = {{"op", "sync"}, {"args", json::object()}, {"have", nullptr}};
    Answer a = s().mutate("/action", first, token);
    ASSERT_TRUE(has(a.body, "state"));
    const std::int64_t held = a.body["revision"];
    s().action(token, "sync");  // another device moves the account on
    json next = {{"op", "sync"}, {"args", json::object()}, {"have", held}};
    Answer b = s().mutate("/action", next, token);
    EXPECT_TRUE(has(b.body, "state")) << b.raw;
    EXPECT_FALSE(has(b.body, "patch"));
    EXPECT_EQ(b.body["revision"], held + 2);

    for (const json& bad : {json("7"), json(-1), json(1.5), json::array()}) {
        json body = {{"op", "sync"}, {"args", json::object()}, {"have", bad}};
        EXPECT_EQ(s().mutate("/action", body, token).status, 400) << bad.dump();
    }
}

TEST_P(StateStore, TheRevisionHeldIsNoPartOfTheMutationSoAReplayNamesAnother) {
    const std::string token = s().join("replayer");
    json body = {{"op", "feed"}, {"args", json::object()}, {"key", new_key()}, {"have", nullptr}};
    Answer first = s().post("/action", body, token);
    ASSERT_EQ(first.status, 200);
    const std::int64_t revision = first.body["revision"];
    // The same key again, naming the revision the first reply gave: the same outcome, nothing applied
    // twice, and nothing to send.
    body["have"] = revision;
    Answer again = s().post("/action", body, token);
    ASSERT_EQ(again.status, 200) << again.raw;
    EXPECT_EQ(again.body["message"], first.body["message"]);
    EXPECT_EQ(again.body["patch"], json::object());
    EXPECT_EQ(again.body["revision"], revision);
    // Without "have" the reply is the first one, text for text.
    body.erase("have");
    Answer whole = s().post("/action", body, token);
    json expected = first.body;
    expected.erase("revision");
    EXPECT_EQ(whole.body, expected);
}

TEST_P(StateStore, AnActionWritesOnlyThePartsItChanged) {
    const std::string token = s().join("thrifty");
    ASSERT_EQ(s().action(token, "adopt", {{"id", "N01"}}).status, 200);
    s().clock().advance(60);
    s().action(token, "sync");
    auto parts = [&] {
        std::map<std::string, std::string> out;
        Result r = s().sql("SELECT p.path, p.body FROM state_parts p JOIN accounts a ON a.id = p.account_id WHERE a.handle_key = $1",
                           {handle_key("thrifty")});
        for (std::size_t i = 0; i < r.size(); ++i) out[r.text(i, 0)] = r.text(i, 1);
        return out;
    };
    const auto before = parts();
    ASSERT_TRUE(before.count("/turtles/N01/history")) << "the growth record is a row of its own";
    s().clock().advance(60);
    s().action(token, "sync");
    const auto after = parts();
    std::vector<std::string> changed;
    for (const auto& [path, text] : after)
        if (!before.count(path) || before.at(path) != text) changed.push_back(path);
    // A minute later only the turtles' hunger and the water moved.
    EXPECT_EQ(changed, (std::vector<std::string>{"/environments", "/turtles"}));
    EXPECT_EQ(after.size(), before.size());
}

// An older server's database: version 2, the state whole in accounts.state, and a stored reply
// kept whole and gzipped. The server migrates it at its start and serves it as it was.
class OlderDatabase : public ServerTest {
protected:
    std::string token, key, old_reply;
    json old_state;
    void tweak(Config& c) override {
        auto db = Database::open(c.database);
        migrate(*db, TestServer::START - 10, 2);
        Rules rules(velmora::DataDir(VELMORA_SOURCE_DIR "/data"), velmora::seeded_uniform(3), velmora::seeded_crypto(3));
        old_state = rules.fresh(TestServer::START - 7200);
        old_state["intro"] = 3;
        token = new_token();
        key = new_key();
        json body = {{"op", "sync"}, {"args", json::object()}, {"key", key}};
        old_reply = dump(json{{"ok", true}, {"message", ""}, {"state", old_state}, {"now", TestServer::START - 7200}});
        db->transact(TxKind::write, [&](Connection& conn) {
            std::int64_t id = conn.query("INSERT INTO accounts (handle, handle_key, password_hash, created, state, version) "
                                         "VALUES ('elder', 'elder', 'x', 0, $1, 4) RETURNING id",
                                         {dump(old_state)})
                                  .int64(0, 0);
            conn.query("INSERT INTO sessions (token_hash, account_id, created, last_seen) VALUES ($1, $2, $3, $3)",
                       {token_hash(token), id, TestServer::START - 60});
            conn.query("INSERT INTO mutations (account_id, mkey, body_hash, status, reply, created) VALUES ($1, $2, $3, 200, $4, $5)",
                       {id, key, sha256_hex(std::string("/action\n") + canonical_body(body)), Blob{pack(old_reply)}, TestServer::START - 7200});
        });
    }
};

TEST_P(OlderDatabase, IsMigratedAtTheStartAndItsStatesAndKeysServeAsTheyWere) {
    EXPECT_EQ(s().sql("SELECT MAX(version) FROM schema_migrations").int64(0, 0), schema_version());
    EXPECT_EQ(dump(s().stored_state("elder")), dump(old_state)) << "a whole state is read as it is";
    Answer again = s().post("/action", {{"op", "sync"}, {"args", json::object()}, {"key", key}}, token);
    EXPECT_EQ(again.raw, old_reply) << "a key kept by the older server answers with its whole reply";

    Answer a = s().action(token, "feed");
    ASSERT_EQ(a.status, 200) << a.raw;
    EXPECT_EQ(dump(a.body["state"]), dump(s().stored_state("elder")));
    EXPECT_GT(s().sql("SELECT COUNT(*) FROM state_parts").int64(0, 0), 0) << "its first write splits the state";
}

VELMORA_BACKENDS(StateStore);
VELMORA_BACKENDS(OlderDatabase);

}  // namespace
}  // namespace velmora::server::testing
