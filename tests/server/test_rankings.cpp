// The weight rankings: every turtle ranked by weight, equal weights sharing a rank, pages of five
// clamped into range, the player's own view, the index following every state write, and the board's
// snapshot answering exactly as the live index did.
#include <random>
#include <thread>

#include "server_fixture.hpp"

namespace velmora::server::testing {
namespace {

class Rankings : public ServerTest {
protected:
    // Gives an account turtles of the given weights (species ids from the registry, in order).
    void turtles(const std::string& handle, const std::vector<double>& weights) {
        s().edit_state(handle, [&](json& st) {
            static const char* ids[] = {"N01", "N02", "N03", "N04", "N05", "N06", "N07", "N08"};
            st["turtles"] = json::object();
            for (std::size_t i = 0; i < weights.size(); ++i) {
                json t = json::object();
                t["species"] = ids[i];
                t["name"] = std::string("龟") + std::to_string(i);
                t["weight"] = weights[i];
                st["turtles"][ids[i]] = t;
            }
        });
    }
    json board(const std::string& token, const std::string& query) { return s().get("/rankings/weight?" + query, token).body; }
    // The board shows the snapshot; a set-up written straight into the database is taken into it.
    void rebuild() { ASSERT_TRUE(s().app().service().refresh_rankings(true)); }
    static std::vector<std::int64_t> ranks(const json& b) {
        std::vector<std::int64_t> out;
        for (const json& r : b["rows"]) out.push_back(as_int(r["rank"]));
        return out;
    }
};

TEST_P(Rankings, EqualWeightsShareARankAndPagesHoldFive) {
    std::string a = s().join("Heavy");
    std::string b = s().join("light");
    std::string c = s().join("empty_hands");
    turtles("Heavy", {300.5, 120.0, 120.0, 50.0});
    turtles("light", {120.0, 80.0, 50.0});
    rebuild();

    json first = board(c, "page=1&mine=0");
    ASSERT_TRUE(is_true(first["ok"])) << first;
    EXPECT_EQ(ranks(first), (std::vector<std::int64_t>{1, 2, 2, 2, 5}));
    EXPECT_EQ(first["total"], 7);
    EXPECT_EQ(first["pages"], 2);
    EXPECT_EQ(first["page"], 1);
    EXPECT_TRUE(first["best"].is_null());
    EXPECT_EQ(first["rows"][0]["player"], "Heavy");
    EXPECT_EQ(first["rows"][0]["weight"], 300.5);
    EXPECT_EQ(first["rows"][0]["species"], "N01");
    EXPECT_EQ(first["rows"][0]["name"], "龟0");
    EXPECT_EQ(first["rows"][0]["mine"], false);

    // The second page continues the ranks, and a tie across the page boundary keeps its shared rank.
    json second = board(c, "page=2&mine=0");
    EXPECT_EQ(ranks(second), (std::vector<std::int64_t>{6, 6}));
    EXPECT_EQ(second["rows"][0]["weight"], 50.0);

    json mine = board(b, "page=1&mine=0");
    EXPECT_EQ(mine["best"], 2);
    std::size_t own = 0;
    for (const json& r : mine["rows"]) own += is_true(r["mine"]);
    EXPECT_EQ(own, 2u);
}

TEST_P(Rankings, PagesAreClampedIntoRange) {
    std::string a = s().join("pager");
    turtles("pager", {9, 8, 7, 6, 5, 4, 3});
    rebuild();
    for (auto [query, page] : std::vector<std::pair<std::string, int>>{
             {"page=0&mine=0", 1}, {"page=-4&mine=0", 1}, {"page=99&mine=0", 2}, {"page=abc&mine=0", 1}, {"mine=0", 1}, {"page=2", 2}}) {
        json b = board(a, query);
        EXPECT_EQ(b["page"], page) << query;
        EXPECT_EQ(b["pages"], 2) << query;
    }
    json none = board(s().join("nobody_yet"), "page=3&mine=1");
    EXPECT_EQ(none["page"], 1);
    EXPECT_EQ(none["pages"], 1);
    EXPECT_EQ(none["rows"], json::array());
    EXPECT_TRUE(none["best"].is_null());
}

TEST_P(Rankings, MineListsOnlyThePlayersTurtlesWithServerWideRanks) {
    std::string a = s().join("champion");
    std::string b = s().join("runner_up");
    turtles("champion", {500, 400, 100});
    turtles("runner_up", {450, 100, 90});
    rebuild();
    json mine = board(b, "page=1&mine=1");
    EXPECT_EQ(ranks(mine), (std::vector<std::int64_t>{2, 4, 6}));
    EXPECT_EQ(mine["total"], 6);
    EXPECT_EQ(mine["pages"], 1);
    EXPECT_EQ(mine["best"], 2);
    for (const json& r : mine["rows"]) {
        EXPECT_EQ(r["player"], "runner_up");
        EXPECT_EQ(r["mine"], true);
    }
}

TEST_P(Rankings, TheIndexFollowsEveryStateWrite) {
    std::string token = s().join("grower");
    EXPECT_EQ(board(token, "page=1&mine=0")["total"], 0);
    json adopt = json::object();
    adopt["id"] = "N01";
    Answer a = s().action(token, "adopt", adopt);
    ASSERT_TRUE(is_true(a.body["ok"])) << a.raw;
    json b = board(token, "page=1&mine=1");
    ASSERT_EQ(b["rows"].size(), 1u);
    EXPECT_EQ(b["rows"][0]["species"], "N01");
    EXPECT_EQ(b["rows"][0]["name"], a.body["state"]["turtles"]["N01"]["name"]);
    EXPECT_EQ(b["rows"][0]["weight"], a.body["state"]["turtles"]["N01"]["weight"]);
    EXPECT_EQ(b["best"], 1);

    // Growth over time reaches the board with the next write of the state.
    s().clock().advance(25 * Rules::DAY);
    Answer later = s().action(token, "sync");
    ASSERT_EQ(later.status, 200) << later.raw;
    double grown = as_real(later.body["state"]["turtles"]["N01"]["weight"]);
    EXPECT_GT(grown, as_real(a.body["state"]["turtles"]["N01"]["weight"]));
    EXPECT_EQ(as_real(board(token, "page=1&mine=1")["rows"][0]["weight"]), grown);
}

TEST_P(Rankings, ARenamedTurtleIsShownByItsNewName) {
    std::string token = s().join("renamer");
    json adopt = json::object();
    adopt["id"] = "N01";
    ASSERT_TRUE(is_true(s().action(token, "adopt", adopt).body["ok"]));
    json rename = json::object();
    rename["id"] = "N01";
    rename["name"] = "阿绿";
    Answer a = s().action(token, "rename", rename);
    ASSERT_TRUE(is_true(a.body["ok"])) << a.raw;
    EXPECT_EQ(board(token, "page=1&mine=1")["rows"][0]["name"], "阿绿");
}

// A state write replaces the account's rows: changed weights are updated and a turtle the state no
// longer holds leaves the index (rows written on their own here, as an older server might have left).
TEST_P(Rankings, AWriteLeavesExactlyTheStatesTurtlesInTheIndex) {
    std::string token = s().join("keeper");
    json adopt = json::object();
    adopt["id"] = "N01";
    ASSERT_TRUE(is_true(s().action(token, "adopt", adopt).body["ok"]));
    std::int64_t id = s().sql("SELECT id FROM accounts WHERE handle_key = $1", {handle_key("keeper")}).int64(0, 0);
    s().sql("INSERT INTO rankings (account_id, species, name, weight) VALUES ($1, 'N02', 'gone', 5000)", {id});
    s().clock().advance(3 * Rules::DAY);
    Answer later = s().action(token, "sync");
    ASSERT_EQ(later.status, 200) << later.raw;
    Result rows = s().sql("SELECT species, name, weight FROM rankings WHERE account_id = $1", {id});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.text(0, 0), "N01");
    EXPECT_EQ(rows.text(0, 1), as_text(later.body["state"]["turtles"]["N01"]["name"]));
    EXPECT_EQ(rows.real(0, 2), as_real(later.body["state"]["turtles"]["N01"]["weight"]));
}

// The board of all turtles catches up with the live index at the next rebuild, while the player's
// own turtles are read live and ranked against the board as it stands.
TEST_P(Rankings, TheBoardFollowsTheIndexAtTheNextRebuild) {
    std::string a = s().join("early");
    std::string b = s().join("late");
    turtles("early", {200});
    rebuild();
    turtles("late", {300, 100});

    json stale = board(a, "page=1&mine=0");
    EXPECT_EQ(stale["total"], 1);
    EXPECT_EQ(ranks(stale), (std::vector<std::int64_t>{1}));
    json own = board(b, "page=1&mine=1");
    EXPECT_EQ(ranks(own), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(own["best"], 1);

    rebuild();
    json fresh = board(a, "page=1&mine=0");
    EXPECT_EQ(fresh["total"], 3);
    EXPECT_EQ(ranks(fresh), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(fresh["rows"][0]["player"], "late");
    EXPECT_EQ(fresh["best"], 2);
}

class RankingsRefresh : public Rankings {
protected:
    void tweak(Config& c) override { c.rankings_refresh_seconds = 1; }
};

// The server rebuilds by itself once the setting's period has passed, and not before.
TEST_P(RankingsRefresh, TheServerRebuildsWhenTheSnapshotIsDue) {
    std::string a = s().join("waiting");
    turtles("waiting", {42});
    EXPECT_FALSE(s().app().service().refresh_rankings());  // built at start, not yet due
    s().clock().advance(2);
    json b;
    for (int i = 0; i < 100; ++i) {
        b = board(a, "page=1&mine=0");
        if (b["total"] == 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(b["total"], 1);
    EXPECT_EQ(b["rows"][0]["weight"], 42.0);
}

// What the board answered before it had a snapshot: every figure counted in the live index with
// COUNT and OFFSET. Kept here as the reference the snapshot must match reply for reply.
json live_board(Connection& c, std::int64_t account, const std::string& handle, std::int64_t asked, bool mine_only) {
    constexpr std::int64_t PAGE = Service::RANK_PAGE;
    auto rank_of = [&](double weight) { return 1 + c.query("SELECT COUNT(*) FROM rankings WHERE weight > $1", {weight}).int64(0, 0); };
    std::int64_t total = c.query("SELECT COUNT(*) FROM rankings").int64(0, 0);
    Result best_r = c.query("SELECT MAX(weight), COUNT(*) FROM rankings WHERE account_id = $1", {account});
    std::int64_t own = best_r.int64(0, 1);
    std::int64_t pages = std::max<std::int64_t>(1, ((mine_only ? own : total) + PAGE - 1) / PAGE);
    std::int64_t page = std::clamp<std::int64_t>(asked, 1, pages);
    std::int64_t offset = (page - 1) * PAGE;
    json rows = json::array();
    if (mine_only) {
        Result r = c.query("SELECT species, name, weight FROM rankings WHERE account_id = $1 ORDER BY weight DESC, species LIMIT $2 OFFSET $3",
                           {account, PAGE, offset});
        for (std::size_t i = 0; i < r.size(); ++i)
            rows.push_back({{"rank", rank_of(r.real(i, 2))}, {"species", r.text(i, 0)}, {"name", r.text(i, 1)},
                            {"player", handle}, {"weight", r.real(i, 2)}, {"mine", true}});
    } else {
        Result r = c.query(
            "SELECT r.species, r.name, r.weight, a.handle, r.account_id FROM rankings r JOIN accounts a ON a.id = r.account_id "
            "ORDER BY r.weight DESC, r.account_id, r.species LIMIT $1 OFFSET $2",
            {PAGE, offset});
        std::int64_t rank = 0;
        for (std::size_t i = 0; i < r.size(); ++i) {
            double weight = r.real(i, 2);
            if (i == 0) rank = rank_of(weight);
            else if (weight != r.real(i - 1, 2)) rank = offset + static_cast<std::int64_t>(i) + 1;
            rows.push_back({{"rank", rank}, {"species", r.text(i, 0)}, {"name", r.text(i, 1)}, {"player", r.text(i, 3)},
                            {"weight", weight}, {"mine", r.int64(i, 4) == account}});
        }
    }
    json j = json::object();
    j["ok"] = true;
    j["message"] = "";
    j["rows"] = rows;
    j["page"] = page;
    j["pages"] = pages;
    j["total"] = total;
    j["best"] = own > 0 ? json(rank_of(best_r.real(0, 0))) : json(nullptr);
    return j;
}

// Four hundred turtles of two hundred players on a dozen weights (long runs of ties, ties across
// page boundaries, players with several turtles of one weight): every page of the whole board and
// of three players' own boards, and pages out of range, read the same from the snapshot as live.
TEST_P(Rankings, TheSnapshotAnswersEveryPageAsTheLiveIndexDid) {
    std::vector<std::string> viewers = {s().join("viewer_a"), s().join("viewer_b"), s().join("viewer_c")};
    turtles("viewer_a", {120.0, 120.0, 7.5});
    turtles("viewer_b", {});
    turtles("viewer_c", {3000.25, 0.0, 120.0, 55.5, 55.5, 55.5, 1.0});
    static const double WEIGHTS[] = {0.0, 1.0, 7.5, 7.5, 55.5, 120.0, 120.0, 120.0, 300.0, 999.9, 1000.0, 3000.25};
    static const char* SPECIES[] = {"N01", "N02", "N03", "N04"};
    std::mt19937 rng(7);
    s().app().database().transact(TxKind::write, [&](Connection& c) {
        for (int p = 0; p < 200; ++p) {
            std::string handle = "seeded_" + std::to_string(p);
            std::int64_t id = c.query("INSERT INTO accounts (handle, handle_key, password_hash, created, state, version) "
                                      "VALUES ($1, $2, 'x', 0, '{}', 1) RETURNING id",
                                      {handle, handle_key(handle)})
                                  .int64(0, 0);
            for (int t = 0; t < 1 + p % 3; ++t)
                c.query("INSERT INTO rankings (account_id, species, name, weight) VALUES ($1, $2, $3, $4)",
                        {id, std::string(SPECIES[t]), "龟" + std::to_string(p), WEIGHTS[rng() % std::size(WEIGHTS)]});
        }
    });
    rebuild();

    std::vector<std::pair<std::int64_t, std::string>> who;
    for (const char* h : {"viewer_a", "viewer_b", "viewer_c"})
        who.emplace_back(s().sql("SELECT id FROM accounts WHERE handle_key = $1", {handle_key(h)}).int64(0, 0), h);
    auto live = [&](std::size_t v, std::int64_t page, bool mine) {
        return s().app().database().transact(TxKind::read, [&](Connection& c) { return live_board(c, who[v].first, who[v].second, page, mine); });
    };
    std::int64_t pages = as_int(live(0, 1, false)["pages"]);
    ASSERT_GT(pages, 80);
    for (std::size_t v = 0; v < viewers.size(); ++v) {
        for (std::int64_t page = 0; page <= pages + 1; ++page) {
            std::string q = "page=" + std::to_string(page) + "&mine=0";
            ASSERT_EQ(board(viewers[v], q), live(v, page, false)) << who[v].second << " " << q;
        }
        for (std::int64_t page : {-1, 0, 1, 2, 3}) {
            std::string q = "page=" + std::to_string(page) + "&mine=1";
            ASSERT_EQ(board(viewers[v], q), live(v, page, true)) << who[v].second << " " << q;
        }
    }
}

VELMORA_BACKENDS(Rankings);
VELMORA_BACKENDS(RankingsRefresh);

}  // namespace
}  // namespace velmora::server::testing
