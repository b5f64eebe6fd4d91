// The protocol module: the tables of routes and ops, the mutation routes, when two bodies are one mutation, the canonical text the
// server hashes, and the trimming and length of typed text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "game/protocol/patch.hpp"
#include "game/protocol/protocol.hpp"
#include "game/protocol/text.hpp"
#include "game/rules/rules.hpp"

using namespace velmora;

TEST(MutationRoutes, AreTheElevenThatChangeAnAccount) {
    EXPECT_EQ(protocol::mutation_routes().size(), 11u);
    for (const std::string& r : protocol::mutation_routes()) EXPECT_TRUE(protocol::is_mutation_route(r)) << r;
    for (const char* other : {"/community", "/community/visit/x", "/action/", "/account/login", "", "/ACTION"})
        EXPECT_FALSE(protocol::is_mutation_route(other)) << other;
}

TEST(RouteTable, GivesEveryRouteOnePathAndFindsItBack) {
    std::set<std::string> paths;
    for (const protocol::RouteEntry& e : protocol::routes()) {
        EXPECT_TRUE(paths.insert(e.path).second) << e.path << " twice";
        EXPECT_EQ(protocol::route_of(e.path), e.route) << e.path;
        EXPECT_EQ(&protocol::entry(e.route), &e);
        if (e.mutation) {
            EXPECT_EQ(e.verb, protocol::Verb::Post) << e.path << ": a mutation is a POST";
        }
    }
    EXPECT_EQ(protocol::path(protocol::Route::Action), std::string("/action"));
    EXPECT_EQ(protocol::visit_path("a%2Fb"), "/community/visit/a%2Fb");
    for (const char* unknown : {"", "/", "/me/", "/ME", "/community/visit/x", "/rankings/weight?page=1"})
        EXPECT_FALSE(protocol::route_of(unknown)) << unknown;
}

TEST(OpTable, IsExactlyTheOpsTheRulesKnow) {
    std::vector<std::string> table(protocol::OP_NAMES.begin(), protocol::OP_NAMES.end());
    std::vector<std::string> rules = Rules::op_names();
    std::sort(table.begin(), table.end());
    std::sort(rules.begin(), rules.end());
    EXPECT_EQ(table, rules);
    for (std::string_view name : protocol::OP_NAMES) EXPECT_EQ(protocol::name(*protocol::op_of(name)), name);
    EXPECT_FALSE(protocol::op_of("Feed")) << "names are the wire's, case and all";
}

TEST(SameMutation, ComparesInDepthWithoutTheKey) {
    struct Case {
        json previous, payload;
        bool same;
    };
    const Case cases[] = {
        {{{"op", "feed"}, {"args", json::object()}, {"key", "k"}}, {{"op", "feed"}, {"args", json::object()}}, true},
        {{{"args", {{"b", 1}, {"a", 2}}}, {"op", "x"}, {"key", "k"}}, {{"op", "x"}, {"args", {{"a", 2}, {"b", 1}}}}, true},
        {{{"n", 2.0}, {"key", "k"}}, {{"n", 2}}, true},
        {{{"n", 2.5}, {"key", "k"}}, {{"n", 2}}, false},
        {{{"n", -0.0}, {"key", "k"}}, {{"n", 0}}, true},
        {{{"n", 9007199254740993.0}, {"key", "k"}}, {{"n", 9007199254740993}}, false},
        {{{"n", 1}, {"key", "k"}}, {{"n", true}}, false},
        {{{"n", "1"}, {"key", "k"}}, {{"n", 1}}, false},
        {{{"list", {1.0, 2.0}}, {"key", "k"}}, {{"list", {1, 2}}}, true},
        {{{"list", {2.0, 1.0}}, {"key", "k"}}, {{"list", {1, 2}}}, false},
        {{{"op", "feed"}, {"key", "k"}}, {{"op", "feed"}, {"args", json::object()}}, false},
        {{{"op", "feed"}, {"args", nullptr}}, {{"op", "feed"}, {"args", json::object()}}, false},
        {{{"id", 5u}, {"key", "k"}}, {{"id", 5}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(protocol::same_mutation(c.previous, c.payload), c.same) << c.previous.dump() << " vs " << c.payload.dump();
}

TEST(SameMutation, IsTheServersCanonicalTextSoAReplayIsNeverTakenForAnotherAction) {
    // A real beyond 9e18 stays a real in the text the server hashes: it is another body than the
    // integer, and the game must not reuse the key for it.
    EXPECT_FALSE(protocol::same_mutation(json{{"n", 1e19}, {"key", "k"}}, json{{"n", 10000000000000000000u}}));
    // The text is the one stored beside every idempotency key: it may never change.
    json body = json::parse(R"({"op": "shop", "key": "k", "args": {"quote": 12.0, "id": "food", "n": [1, 2.5, -0.0]}})");
    EXPECT_EQ(protocol::canonical_body(body), R"({"args":{"id":"food","n":[1,2.5,0],"quote":12},"key":"k","op":"shop"})");
}

TEST(TypedText, TrimsAsciiIdeographicAndNoBreakSpacesAtBothEndsOnly) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    for (auto [typed, kept] : {Case{"  alice\t\n", "alice"}, {"\u3000alice\u00a0", "alice"}, {"\u00a0 \u3000", ""},
                               {"a\u3000b", "a\u3000b"}, {"苔湾\u3000", "苔湾"}, {"\u3000\u3000名字 ", "名字"},
                               {"é", "é"}, {"\xC2", "\xC2"}, {"x\xE3\x80", "x\xE3\x80"}, {"", ""}})
        EXPECT_EQ(protocol::trim_text(typed), kept) << typed;
    EXPECT_EQ(protocol::text_length("苔湾 turtle"), 9u);
    EXPECT_EQ(protocol::text_length("\u3000"), 1u);
}

TEST(StatePatch, GivesBackTheNewStatesTextOrNothingWhenAMergePatchCannot) {
    const double nan = std::nan("");
    struct Case {
        json before, after;
        bool possible;
    };
    const Case cases[] = {
        {{{"a", 1}, {"b", 2}}, {{"a", 1}, {"b", 3}}, true},
        {{{"a", 1}, {"b", 2}}, {{"a", 1}}, true},                             // a key goes
        {{{"a", 1}}, {{"a", 1}, {"c", {{"d", 1}}}}, true},                   // keys come last
        {{{"a", 1}, {"b", 2}}, {{"b", 2}, {"a", 1}}, false},                  // a key moved
        {{{"a", 1}, {"b", 2}}, {{"c", 0}, {"a", 1}, {"b", 2}}, false},        // a new key before old ones
        {{{"a", 1}}, {{"a", 1.0}}, true},                                     // 1 and 1.0 are written apart
        {{{"a", 0.0}}, {{"a", -0.0}}, true},
        {{{"a", 1}}, {{"a", nullptr}}, false},                                // null would remove it
        {{{"a", 1}}, {{"a", nan}}, false},                                    // and NaN is written as null
        {{{"a", 1}}, {{"a", {{"x", nullptr}}}}, false},                       // a record arriving drops its nulls
        {{{"a", 1}}, {{"a", json::array({nullptr, 1})}}, true},               // a list arrives whole
        {{{"a", {{"x", 1}, {"y", 2}}}}, {{"a", {{"y", 2}, {"x", 1}}}}, false},
        {{{"a", {{"x", 1}, {"y", 2}}}}, {{"a", {{"x", 1}, {"z", 3}}}}, true}, // y goes, z comes last
        {{{"a", json::array({1, 2})}}, {{"a", json::array({2, 1})}}, true},
        {{{"a", "x"}}, {{"a", {{"b", 1}}}}, true},
        {{{"a", {{"b", 1}}}}, {{"a", "x"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.dump() + " -> " + c.after.dump());
        auto patch = protocol::state_patch(c.before, c.after);
        ASSERT_EQ(patch.has_value(), c.possible);
        if (!patch) continue;
        // Sent and read as text, as the game gets it.
        json held = json::parse(c.before.dump());
        protocol::apply_patch(held, json::parse(patch->dump()));
        EXPECT_EQ(held.dump(), c.after.dump());
    }
    EXPECT_EQ(protocol::state_patch(json{{"a", 1}}, json{{"a", 1u}}), json::object()) << "written alike: nothing to send";
}
