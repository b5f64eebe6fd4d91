#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "fixture.hpp"

using velmora::json;
using velmora::Rules;

namespace {

constexpr std::int64_t DAY = Rules::DAY;
constexpr std::int64_t T0 = 1'700'000'000;

// A turtle record as adoption leaves it, without going through the ops.
void add_turtle(json& s, const std::string& id, std::int64_t now, bool active = true) {
    s["turtles"][id] = {{"uuid", std::to_string(now) + "-7"},
                        {"species", id},
                        {"name", id},
                        {"seed", 7},
                        {"birth", now - 2 * DAY},
                        {"adopted", now},
                        {"sex", "暂未确定"},
                        {"satiety", 64},
                        {"habitat", s["habitat"]},
                        {"slot", s["slot"]},
                        {"history", json::array()},
                        {"last_feed", 0},
                        {"length", 1.0},
                        {"weight", 1.0}};
    if (active) s["active"] = id;
}

// Makes the current tank one of `kind` (its first tank), as the "tank" op would.
void use_tank(Rules&, json& s, const std::string& kind) {
    s["tanks"][kind] = json::array();
    s["habitat"] = kind;
    s["slot"] = kind;
}

json winter_state(Rules& rules) {
    json s = rules.fresh(T0 - 21 * DAY);  // 21 days old with 7-day seasons: winter
    s["last"] = T0;
    return s;
}

}  // namespace

TEST(Season, TurnsEverySeasonDaysFromCreationAndWraps) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    for (auto [offset, season] : {std::pair<std::int64_t, int>{0, 0},
                                  {7 * DAY - 1, 0},
                                  {7 * DAY, 1},
                                  {14 * DAY, 2},
                                  {21 * DAY, 3},
                                  {28 * DAY - 1, 3},
                                  {28 * DAY, 0},
                                  {35 * DAY, 1},
                                  {-5 * DAY, 0}})
        EXPECT_EQ(rules.season(s, T0 + offset), season) << offset;

    rules.set_economy({{"season_days", 1}});
    EXPECT_EQ(rules.season(s, T0 + 2 * DAY), 2);
    rules.set_economy({{"season_days", 0}});  // a broken server value must not divide by zero
    EXPECT_EQ(rules.season(s, T0 + 2 * DAY), 2);
}

TEST(CraftSeconds, PlantRecipesFollowTheSeasonOthersDoNot) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    const std::int64_t plant[4] = {90, 85, 105, 112};
    for (int season = 0; season < 4; ++season) {
        std::int64_t now = T0 + season * 7 * DAY;
        EXPECT_EQ(rules.craft_seconds(s, "plant3", now), plant[season]) << season;
        EXPECT_EQ(rules.craft_seconds(s, "wood3", now), 300) << season;
        EXPECT_EQ(rules.craft_seconds(s, "stone2", now), 1) << "0.2 s rounds to 0 but a job lasts 1 s";
    }
    EXPECT_EQ(rules.craft_seconds(s, "nothing", T0), 1);
    rules.set_economy({{"craft_time_percent", 50.5}});
    EXPECT_EQ(rules.craft_seconds(s, "wood3", T0), 152) << "151.5 rounds half away from zero";
}

TEST(WinterPlan, StableTemperatureUnlessTheActiveSpeciesMayBrumate) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    EXPECT_EQ(rules.winter_plan(s), "稳定水温") << "empty tank";
    add_turtle(s, "N04", T0);
    EXPECT_EQ(rules.winter_plan(s), "稳定水温") << "N04 may not brumate";
    s["turtles"].erase("N04");
    add_turtle(s, "N01", T0);
    EXPECT_EQ(rules.winter_plan(s), "自然光照");
    Rules::environment(s)["winter"] = "平稳越冬";
    EXPECT_EQ(rules.winter_plan(s), "平稳越冬");
}

TEST(Growth, FollowsTheCurveAndSnapsToItsDecimals) {
    Rules rules = make_rules();  // N01: target 12, days 80
    struct Case {
        double age_days;
        double length, weight;
    };
    // Expected values worked out by hand from target × (0.18 + 0.82 × (1 − e^(−age/days))).
    for (const auto& c : {Case{0, 2.16, 3.0}, Case{-3, 2.16, 3.0}, Case{2, 2.40, 4.1}, Case{80, 8.38, 176.5},
                          Case{10000, 12.0, 518.4}}) {
        std::int64_t birth = T0;
        json g = rules.growth_at("N01", birth, T0 + static_cast<std::int64_t>(c.age_days * DAY));
        EXPECT_DOUBLE_EQ(g["length"].get<double>(), c.length) << c.age_days;
        EXPECT_DOUBLE_EQ(g["weight"].get<double>(), c.weight) << c.age_days;
    }
    // The stored reals are the plain decimals, not a hair off them.
    EXPECT_EQ(rules.growth_at("N01", T0, T0 + 80 * DAY).dump(), R"({"length":8.38,"weight":176.5})");
}

TEST(Conditions, WinterWithTheLightOffAndHighWaterIsColdUntilTheHeaterRuns) {
    Rules rules = make_rules();
    json s = winter_state(rules);
    json& e = Rules::environment(s);
    e["light"] = false;
    e["level"] = 0.86;
    json c = rules.conditions(s, T0);  // 0.41 − 0.06 + (0.62 − 0.86) × 0.16 = 0.3116
    EXPECT_EQ(c["temperature"], "偏冷");
    EXPECT_EQ(c["comfort"], "需要调整");
    Rules::environment(s)["heater"] = true;
    c = rules.conditions(s, T0);
    EXPECT_EQ(c["temperature"], "舒适");
    EXPECT_EQ(c["comfort"], "舒适");
    EXPECT_EQ(c["quality"], "优良");
    EXPECT_DOUBLE_EQ(c["level"].get<double>(), 0.86);
}

TEST(Conditions, TemperatureBySeasonAndKind) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    use_tank(rules, s, "mud");                                            // level 0.42 adds 0.032
    EXPECT_EQ(rules.conditions(s, T0 + 7 * DAY)["temperature"], "舒适");  // summer: 0.632
    Rules::environment(s)["level"] = 0.2;                                 // 0.6 + 0.0672
    EXPECT_EQ(rules.conditions(s, T0 + 7 * DAY)["temperature"], "偏热");
    EXPECT_EQ(rules.conditions(s, T0)["temperature"], "舒适");  // spring: 0.5772

    json w = winter_state(rules);
    use_tank(rules, w, "tropical");
    Rules::environment(w)["level"] = 0.95;  // 0.55 in every season: 0.55 − 0.0528
    EXPECT_EQ(rules.conditions(w, T0)["temperature"], "舒适");
    use_tank(rules, w, "pond");
    Rules::environment(w)["level"] = 0.95;  // winter pond: 0.41 − 0.0528
    EXPECT_EQ(rules.conditions(w, T0)["temperature"], "偏冷");
}

TEST(Conditions, DirtIndexWithItsGearAndSpeciesFactors) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    Rules::environment(s)["waste"] = 0.9;
    // a = 0.9 × (1.05 − 0.28 × 0.32) = 0.86436, n = (a − 0.23) × 0.45, w = a + 0.18 n = 0.91574
    json c = rules.conditions(s, T0);
    EXPECT_NEAR(c["ammonia_index"].get<double>(), 0.86436, 1e-12);
    EXPECT_NEAR(c["nitrite_index"].get<double>(), 0.285462, 1e-12);
    EXPECT_EQ(c["quality"], "需要改善");

    for (int i = 0; i < 3; ++i)
        s["tanks"]["pond"].push_back({{"item", "gear4"}, {"x", 0.2 + 0.2 * i}, {"y", 0.5}});
    c = rules.conditions(s, T0);  // 0.91574 − 0.24 = 0.67574
    EXPECT_EQ(c["quality"], "正常");
    EXPECT_NEAR(c["ammonia_index"].get<double>(), 0.86436, 1e-12) << "indices come before the decor";
    s["tanks"]["pond"].erase(0);
    EXPECT_EQ(rules.conditions(s, T0)["quality"], "需要改善");  // only two: 0.75574

    json t = rules.fresh(T0);
    Rules::environment(t)["waste"] = 0.35;
    EXPECT_EQ(rules.conditions(t, T0)["quality"], "优良");
    add_turtle(t, "N03", T0);  // sensitivity 1.1: 0.385
    EXPECT_EQ(rules.conditions(t, T0)["quality"], "正常");
}

TEST(Conditions, ComfortNeedsACompatibleTankAndSalinityAndDepth) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    add_turtle(s, "N01", T0);
    EXPECT_EQ(rules.conditions(s, T0)["comfort"], "舒适");
    Rules::environment(s)["waste"] = 0.8;
    EXPECT_EQ(rules.conditions(s, T0)["comfort"], "需要调整") << "dirty water";

    json r = rules.fresh(T0);
    add_turtle(r, "R02", T0);  // estuary only
    EXPECT_EQ(rules.conditions(r, T0)["comfort"], "需要调整") << "pond is not compatible";
    use_tank(rules, r, "estuary");
    EXPECT_EQ(rules.conditions(r, T0)["comfort"], "舒适") << "salinity 0.48 within 0.3..0.8";
    Rules::environment(r)["salinity"] = 0.3;
    EXPECT_EQ(rules.conditions(r, T0)["comfort"], "舒适") << "bounds included";
    Rules::environment(r)["salinity"] = 0.02;
    EXPECT_EQ(rules.conditions(r, T0)["comfort"], "需要调整");

    json d = rules.fresh(T0);
    use_tank(rules, d, "deep");
    add_turtle(d, "R04", T0);
    EXPECT_EQ(rules.conditions(d, T0)["comfort"], "舒适") << "level 0.82";
    Rules::environment(d)["level"] = 0.63;
    Rules::environment(d)["waste"] = 0.1;
    EXPECT_EQ(rules.conditions(d, T0)["comfort"], "需要调整") << "a deep species in shallow water";
}

TEST(Settle, AtTheSameTimeOnlyMovesTheGentleWinterPlan) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    add_turtle(s, "N01", T0);
    s["jobs"].push_back({{"item", "plant3"}, {"ready", T0}});
    rules.settle(s, T0);  // creates the current tank's environment record, nothing else
    json before = s;
    rules.settle(s, T0);
    rules.settle(s, T0 - 500);
    EXPECT_EQ(s, before);

    s["season_plan"] = "平稳越冬";
    rules.settle(s, T0 - 500);
    EXPECT_EQ(s["season_plan"], "自然光照");
    EXPECT_EQ(s["environments"]["pond"]["winter"], "平稳越冬");
    EXPECT_EQ(s["last"], T0);
    EXPECT_EQ(s["jobs"].size(), 1u) << "no time passed, so no job was settled";

    s["season_plan"] = "平稳越冬";  // a tank that already has a plan keeps it, and so does season_plan
    Rules::environment(s)["winter"] = "自然光照";
    rules.settle(s, T0);
    EXPECT_EQ(s["season_plan"], "平稳越冬");
    EXPECT_EQ(s["environments"]["pond"]["winter"], "自然光照");
}

TEST(Settle, TenDaysAwayCapsHungerAndWaterAtAWeekAndADay) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    add_turtle(s, "R02", T0);  // uncomfortable in a pond, but the absence is a week or longer
    s["turtles"]["R02"]["satiety"] = 100;
    add_turtle(s, "N01", T0, false);
    s["turtles"]["N01"]["satiety"] = 60;
    Rules::environment(s)["waste"] = 0.5;
    rules.settle(s, T0 + 10 * DAY);
    EXPECT_DOUBLE_EQ(s["turtles"]["R02"]["satiety"].get<double>(), 44.0);
    EXPECT_DOUBLE_EQ(s["turtles"]["N01"]["satiety"].get<double>(), 42.0);
    EXPECT_FALSE(s["turtles"]["R02"].contains("recovery_until"));
    EXPECT_NEAR(s["environments"]["pond"]["waste"].get<double>(), 0.5 - 86400 * 0.0000008, 1e-12);
    EXPECT_EQ(s["last"], T0 + 10 * DAY);
}

TEST(Settle, HungerAndWaterFollowShortAbsences) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    add_turtle(s, "N01", T0);
    s["turtles"]["N01"]["satiety"] = 64.0;
    Rules::environment(s)["waste"] = 0.11;
    rules.settle(s, T0 + 9 * 3600);  // three points, and 0.02592 of dirt, floored at 0.1
    EXPECT_DOUBLE_EQ(s["turtles"]["N01"]["satiety"].get<double>(), 61.0);
    EXPECT_DOUBLE_EQ(s["environments"]["pond"]["waste"].get<double>(), 0.1);
}

TEST(Settle, MarksOnlyTheActiveTurtleRecoveringWhenTheTankNeedsAdjustment) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    add_turtle(s, "R02", T0);  // a pond is no estuary
    s["tanks"]["estuary"] = json::array();
    s["turtles"]["N01"] = s["turtles"]["R02"];
    s["turtles"]["N01"]["slot"] = "estuary";
    rules.settle(s, T0 + 600);
    EXPECT_EQ(s["turtles"]["R02"]["recovery_until"], T0 + 720);
    EXPECT_FALSE(s["turtles"]["N01"].contains("recovery_until"));

    json ok = rules.fresh(T0);
    add_turtle(ok, "N01", T0);
    rules.settle(ok, T0 + 600);
    EXPECT_FALSE(ok["turtles"]["N01"].contains("recovery_until"));
}

TEST(Settle, WritesGrowthAndOneMeasurementPerDay) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    add_turtle(s, "N01", T0);
    const std::int64_t later = T0 + 3600;  // still the same UTC day
    rules.settle(s, later);
    json& t = s["turtles"]["N01"];
    json g = rules.growth_at("N01", T0 - 2 * DAY, later);
    EXPECT_EQ(t["length"], g["length"]);
    EXPECT_EQ(t["weight"], g["weight"]);
    ASSERT_EQ(t["history"].size(), 1u);
    EXPECT_EQ(t["history"][0],
              (json{{"day", Rules::day_of(later)}, {"length", g["length"]}, {"weight", g["weight"]}}));

    rules.settle(s, later + 60);
    EXPECT_EQ(s["turtles"]["N01"]["history"].size(), 1u);
    rules.settle(s, later + DAY);
    EXPECT_EQ(s["turtles"]["N01"]["history"].size(), 2u);
    EXPECT_EQ(s["turtles"]["N01"]["history"][1]["day"], Rules::day_of(later + DAY));
}

TEST(Settle, HistoryKeepsTheNewest365Days) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    add_turtle(s, "N01", T0);
    std::int64_t today = Rules::day_of(T0 + 60);
    for (std::int64_t d = today - 365; d < today; ++d)
        s["turtles"]["N01"]["history"].push_back(
            {{"day", static_cast<double>(d)}, {"length", 2.0}, {"weight", 3.0}});
    s.erase("jobs");  // an old save without the key still settles
    rules.settle(s, T0 + 60);
    const json& h = s["turtles"]["N01"]["history"];
    ASSERT_EQ(h.size(), 365u);
    EXPECT_EQ(h.front()["day"], today - 364);
    EXPECT_EQ(h.back()["day"], today);

    s.erase("turtles");
    s["turtles"]["N03"] = {{"birth", T0}, {"satiety", 50}};  // no history yet
    rules.settle(s, T0 + DAY);
    EXPECT_EQ(s["turtles"]["N03"]["history"].size(), 1u);
}

TEST(Settle, ThirtyDaysAwayWithATurtleWritesTheCareFreeNote) {
    Rules rules = make_rules();
    struct Case {
        std::int64_t away;
        bool turtle;
        bool note;
    };
    for (const auto& c : {Case{30 * DAY, true, true}, Case{30 * DAY - 1, true, false},
                          Case{90 * DAY, true, true}, Case{30 * DAY, false, false}}) {
        json s = rules.fresh(T0);
        if (c.turtle) add_turtle(s, "N01", T0);
        rules.settle(s, T0 + c.away);
        bool found = !s["journal"].empty() && s["journal"][0]["title"] == "安心托管归来";
        EXPECT_EQ(found, c.note) << c.away << " " << c.turtle;
        if (found) {
            EXPECT_EQ(s["journal"][0], (json{{"at", T0 + c.away},
                                             {"title", "安心托管归来"},
                                             {"body", "离开期间，基础过滤和养护持续运作。"},
                                             {"icon", "leaf"}}));
        }
    }
}

TEST(Settle, SavedTimesAtTheEndsOfTheRangeSaturate) {
    constexpr auto MIN = std::numeric_limits<std::int64_t>::min();
    constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
    using Times = std::tuple<std::int64_t, std::int64_t, std::int64_t>;
    for (auto [from, to, seconds] : {Times{T0, T0 + 10, 10}, {T0 + 10, T0, 0}, {MIN, MAX, MAX}, {MIN, 0, MAX},
                                     {MIN + 1, 0, MAX}, {-1, MAX, MAX}, {MAX, MIN, 0}})
        EXPECT_EQ(Rules::span(from, to), seconds) << from << " to " << to;
    for (auto [t, seconds, at] : {Times{T0, 120, T0 + 120}, {T0, -2 * DAY, T0 - 2 * DAY}, {MAX, 120, MAX},
                                  {MAX - 1, 1, MAX}, {MIN, -DAY, MIN}, {MIN + 1, -2, MIN}})
        EXPECT_EQ(Rules::later(t, seconds), at) << t << " + " << seconds;

    // A damaged save that dates everything to the start of the range settles as one long absence.
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    add_turtle(s, "N01", T0);
    s["created"] = MIN;
    s["last"] = MIN;
    s["turtles"]["N01"]["birth"] = MIN;
    rules.settle(s, T0);
    EXPECT_EQ(s["last"], T0);
    EXPECT_EQ(s["journal"][0]["title"], "安心托管归来");
    EXPECT_DOUBLE_EQ(velmora::as_real(s["turtles"]["N01"]["satiety"]), 42.0);
    EXPECT_EQ(s["turtles"]["N01"]["length"], rules.growth_at("N01", T0 - 100 * 365 * DAY, T0)["length"])
        << "fully grown";

    // A clock at the end of the range: an uncomfortable turtle's recovery mark stays there too.
    s = rules.fresh(MAX - 60);
    add_turtle(s, "R02", MAX - 60);
    rules.settle(s, MAX);
    EXPECT_EQ(s["turtles"]["R02"]["recovery_until"], MAX);
    EXPECT_EQ(s["last"], MAX);
}

TEST(Settle, FinishedJobsReachTheBagLastToFirstSoTheEarliestNoteIsNewest) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    s["jobs"] = json::array({{{"item", "plant3"}, {"ready", T0 + 10.0}},
                             {{"item", "wood3"}, {"ready", T0 + 50}},
                             {{"item", "gear4"}, {"ready", T0 + 51}}});
    rules.settle(s, T0 + 50);  // exactly at the second job's ready time
    EXPECT_EQ(s["jobs"], json::array({{{"item", "gear4"}, {"ready", T0 + 51}}}));
    EXPECT_EQ(s["bag"]["plant3"], 3);
    EXPECT_EQ(s["bag"]["wood3"], 2);
    EXPECT_FALSE(s["bag"].contains("gear4"));
    EXPECT_EQ(s["counts"]["craft"], 2);
    ASSERT_EQ(s["journal"].size(), 2u);
    EXPECT_EQ(
        s["journal"][0],
        (json{{"at", T0 + 50}, {"title", "工坊完工"}, {"body", "苦草丛已放入背包。"}, {"icon", "craft"}}));
    EXPECT_EQ(s["journal"][1]["body"], "沉木已放入背包。");
    EXPECT_EQ(s["market"]["plant3"]["supply"], 1);
    EXPECT_EQ(s["market"]["wood3"]["supply"], 1);

    rules.settle(s, T0 + 51);
    EXPECT_TRUE(s["jobs"].empty());
    EXPECT_EQ(s["bag"]["gear4"], 1);
}

TEST(Settle, OnlyTheCurrentTanksWaterClears) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    s["tanks"]["mud"] = json::array();
    s["environments"]["mud"] = {
        {"waste", 0.6}, {"light", true}, {"level", 0.42}, {"salinity", 0.02}, {"flow", 0.32}};
    Rules::environment(s)["waste"] = 0.6;
    rules.settle(s, T0 + DAY);
    EXPECT_EQ(s["environments"]["mud"]["waste"], 0.6);
    EXPECT_LT(s["environments"]["pond"]["waste"].get<double>(), 0.6);
}

// ---------------------------------------------------------------- a device clock that went wrong

namespace {

// A state with something in every time and day it holds, settled up to `at`.
json lived_in(Rules& rules, std::int64_t at) {
    json s = rules.fresh(at - 3 * DAY);
    add_turtle(s, "N01", at - 2 * DAY);
    s["turtles"]["N01"]["last_feed"] = at - 600;
    s["turtles"]["N01"]["recovery_until"] = at + 60;
    s["turtles"]["N01"]["history"] = json::array({{{"day", Rules::day_of(at)}, {"length", 1.0}, {"weight", 1.0}}});
    s["environments"]["pond"] = {{"waste", 0.2}, {"maintained", at - 100}, {"light", true}};
    s["journal"] = json::array({{{"at", at - 5}, {"title", "t"}, {"body", "b"}, {"icon", "leaf"}}});
    s["photos"] = json::array({{{"species", "N01"}, {"at", at - 7}, {"uid", "0123456789abcdef"}, {"region", "龟房"}}});
    s["jobs"] = json::array({{{"item", "plant3"}, {"ready", at + 500}}});
    s["resources"]["gather0"] = {{"left", 1}, {"time", at - 900}};
    s["market"]["plant0"] = {{"price", 9}, {"day", Rules::day_of(at)}, {"demand", 1}, {"supply", 0}, {"ema", 1.0}};
    s["study_day"] = Rules::day_of(at);
    s["orders"] = {{std::to_string(Rules::day_of(at)) + "-plant0", true}};
    s["study"] = {{"N01-" + std::to_string(Rules::day_of(at)), true}};
    s["last"] = at;
    return s;
}

}  // namespace

TEST(Rebase, AClockThatRanAheadMovesEveryTimeAndDayOfTheStateBackToNow) {
    auto rules = make_rules();
    const std::int64_t ahead = T0 + 3650 * DAY + 4321;
    const json before = lived_in(rules, ahead);
    json s = before;
    ASSERT_TRUE(Rules::rebase(s, T0));
    const std::int64_t by = T0 - ahead;
    const std::int64_t days = Rules::day_of(T0) - Rules::day_of(ahead);
    EXPECT_EQ(s["last"], T0);
    EXPECT_EQ(s["created"], before["created"].get<std::int64_t>() + by);
    const json& t = s["turtles"]["N01"];
    const json& t0 = before["turtles"]["N01"];
    for (const char* key : {"birth", "adopted", "last_feed", "recovery_until"})
        EXPECT_EQ(t[key], t0[key].get<std::int64_t>() + by) << key;
    EXPECT_EQ(t["history"][0]["day"], Rules::day_of(T0));
    EXPECT_EQ(s["environments"]["pond"]["maintained"], ahead - 100 + by);
    EXPECT_EQ(s["env"]["maintained"], before["env"]["maintained"].get<std::int64_t>() + by);
    EXPECT_EQ(s["journal"][0]["at"], T0 - 5);
    EXPECT_EQ(s["photos"][0]["at"], T0 - 7);
    EXPECT_EQ(s["jobs"][0]["ready"], T0 + 500) << "a job keeps the time it had left";
    EXPECT_EQ(s["resources"]["gather0"]["time"], T0 - 900);
    EXPECT_EQ(s["market"]["plant0"]["day"], Rules::day_of(ahead) + days);
    EXPECT_EQ(s["study_day"], Rules::day_of(T0));
    EXPECT_TRUE(s["orders"].contains(std::to_string(Rules::day_of(T0)) + "-plant0"));
    EXPECT_TRUE(s["study"].contains("N01-" + std::to_string(Rules::day_of(T0))));
    EXPECT_EQ(s["turtles"]["N01"]["uuid"], t0["uuid"]) << "identities stay";

    // Within a day of the clock is no wrong clock; neither is a state simply settled earlier.
    for (std::int64_t at : {T0 + DAY, T0 - 400 * DAY}) {
        json ok = lived_in(rules, at);
        EXPECT_FALSE(Rules::rebase(ok, T0)) << at - T0;
        EXPECT_EQ(ok, lived_in(rules, at));
    }
}

TEST(Rebase, AStateMadeWithTheClockAt1970MovesToNowOnceTheClockIsRight) {
    auto rules = make_rules();
    json s = lived_in(rules, 5 * DAY);
    ASSERT_TRUE(Rules::rebase(s, T0));
    EXPECT_EQ(s["last"], T0);
    EXPECT_EQ(s["created"], T0 - 3 * DAY);
    EXPECT_EQ(s["turtles"]["N01"]["birth"], T0 - 4 * DAY);
    // Still at 1970: nothing to mend yet.
    json early = lived_in(rules, 5 * DAY);
    EXPECT_FALSE(Rules::rebase(early, 6 * DAY));
}
