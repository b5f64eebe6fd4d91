#include <gtest/gtest.h>

#include <limits>

#include "fixture.hpp"

using velmora::json;
using velmora::Rules;

namespace {

constexpr std::int64_t T0 = 1'700'000'000;  // a Tuesday, 22:13 UTC

// The state as it comes back from JSON text written by a client that stores every number as a real.
json with_reals(const json& v) {
    if (v.is_number_integer() || v.is_number_unsigned()) return json(v.get<double>());
    json out = v;
    if (v.is_object())
        for (auto it = out.begin(); it != out.end(); ++it) it.value() = with_reals(it.value());
    if (v.is_array())
        for (auto& e : out) e = with_reals(e);
    return out;
}

// Numbers compared by value, so that 2 and 2.0 count as equal.
json as_values(const json& v) {
    if (v.is_number()) return json(v.get<double>());
    json out = v;
    if (v.is_structured())
        for (auto it = out.begin(); it != out.end(); ++it) it.value() = as_values(it.value());
    return out;
}

}  // namespace

TEST(FreshState, HasExactlyTheKeysOfANewStateInOrder) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    std::vector<std::string> keys;
    for (auto it = s.begin(); it != s.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{
                  "v",      "created",      "last",      "tc",     "rp",          "active",    "turtles",
                  "tanks",  "habitat",      "slot",      "region", "bag",         "journal",   "seen",
                  "counts", "claimed",      "resources", "orders", "jobs",        "study",     "projects",
                  "env",    "environments", "market",    "photos", "season_plan", "room_level"}));
    for (const char* later : {"intro", "voucher", "voucher_used", "harvest", "study_day"})
        EXPECT_FALSE(s.contains(later)) << later;
}

TEST(FreshState, StartsWithThePackagedValues) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    EXPECT_EQ(s["v"], 2);
    EXPECT_EQ(s["created"], T0);
    EXPECT_EQ(s["last"], T0);
    EXPECT_EQ(s["tc"], 120);
    EXPECT_EQ(s["rp"], 0);
    EXPECT_EQ(s["active"], "");
    EXPECT_EQ(s["tanks"], json::parse(R"({"pond": []})"));
    EXPECT_EQ(s["habitat"], "pond");
    EXPECT_EQ(s["slot"], "pond");
    EXPECT_EQ(s["region"], 0);
    EXPECT_EQ(s["bag"].dump(),
              R"({"food":8,"plant3":2,"wood3":1,"stone3":2,"stone4":1,"plant0":2,"wood0":2,"stone0":2})");
    EXPECT_EQ(s["env"], (json{{"waste", 0.15}, {"maintained", T0}, {"light", true}}));
    EXPECT_EQ(s["season_plan"], "自然光照");
    EXPECT_EQ(s["room_level"], 1);
    for (const char* empty_record : {"turtles", "seen", "counts", "claimed", "resources", "orders", "study",
                                     "projects", "environments", "market"})
        EXPECT_EQ(s[empty_record], json::object()) << empty_record;
    for (const char* empty_list : {"journal", "jobs", "photos"})
        EXPECT_EQ(s[empty_list], json::array()) << empty_list;
}

TEST(FreshState, FollowsTheServersEconomyForItsCurrency) {
    Rules rules = make_rules();
    rules.set_economy({{"initial_tc", 300.0}});
    EXPECT_EQ(rules.fresh(T0)["tc"], 300);
}

TEST(Constants, StartersAndBasicDecorInTheirShownOrder) {
    EXPECT_EQ(Rules::STARTERS, (std::vector<std::string>{"N01", "N03", "N04"}));
    EXPECT_EQ(Rules::BASIC_DECOR.dump(),
              R"({"rock":"stone3","wood":"wood3","plant":"plant3","hide":"stone4"})");
    EXPECT_EQ(Rules::DAY, 86400);
    EXPECT_EQ(Rules::MIN_DECOR_PCT, 40);
    EXPECT_EQ(Rules::MAX_DECOR_PCT, 200);
}

TEST(Journal, KeepsTheNewest160EntriesNewestFirst) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    for (int i = 1; i <= 161; ++i) Rules::note(s, T0 + i, "title" + std::to_string(i), "body", "leaf");
    ASSERT_EQ(s["journal"].size(), 160u);
    EXPECT_EQ(s["journal"][0],
              (json{{"at", T0 + 161}, {"title", "title161"}, {"body", "body"}, {"icon", "leaf"}}));
    EXPECT_EQ(s["journal"][159]["title"], "title2");  // the first entry was pushed out
}

TEST(Journal, StartsAJournalOnAStateWithout) {
    json s = json::object();
    Rules::note(s, 5, "工坊完工", "x", "craft");
    EXPECT_EQ(s["journal"].size(), 1u);
}

TEST(Counters, CountEventAndAddItemTreatMissingAsZeroAndReadReals) {
    json s = {{"counts", {{"photo", 2.0}}}, {"bag", {{"food", 3.0}}}};
    Rules::count_event(s, "photo");
    Rules::count_event(s, "gather");
    Rules::add_item(s, "food", -3);
    Rules::add_item(s, "wood0", 2);
    Rules::add_item(s, "plant0", -1);  // the ops never do this, but the entry must show the debt
    EXPECT_EQ(s["counts"].dump(), R"({"photo":3,"gather":1})");
    EXPECT_EQ(s["bag"].dump(), R"({"food":0,"wood0":2,"plant0":-1})");
}

TEST(Slot, UsesTheHabitatWhenTheStateHasNoSlot) {
    EXPECT_EQ(Rules::slot(json{{"slot", "pond~2"}, {"habitat", "pond"}}), "pond~2");
    EXPECT_EQ(Rules::slot(json{{"habitat", "mud"}}), "mud");
}

TEST(Environment, FirstUseCopiesTheTemplateWithDefaultsOfTheKind) {
    struct Case {
        const char* kind;
        double level, salinity, flow;
    };
    for (const auto& c : {Case{"pond", 0.63, 0.02, 0.32}, Case{"deep", 0.82, 0.02, 0.65},
                          Case{"mud", 0.42, 0.02, 0.32}, Case{"estuary", 0.63, 0.48, 0.32},
                          Case{"stream", 0.63, 0.02, 0.65}, Case{"ravine", 0.63, 0.02, 0.65},
                          Case{"wetland", 0.63, 0.02, 0.32}, Case{"tropical", 0.63, 0.02, 0.32}}) {
        Rules rules = make_rules();
        json s = rules.fresh(T0);
        s["env"]["waste"] = 0.4;  // whatever the stored template holds is what a new tank gets
        s["tanks"][c.kind] = json::array();
        s["habitat"] = c.kind;
        s["slot"] = c.kind;
        json& e = Rules::environment(s);
        EXPECT_EQ(e, (json{{"waste", 0.4},
                           {"maintained", T0},
                           {"light", true},
                           {"level", c.level},
                           {"salinity", c.salinity},
                           {"flow", c.flow}}))
            << c.kind;
        EXPECT_EQ(&e, &s["environments"][c.kind]) << "the stored record itself";
        EXPECT_EQ(s["env"]["waste"], 0.4) << "the template stays as it was";
    }
}

TEST(Environment, AStateWithoutEnvironmentsGainsOneAndKeepsExistingRecords) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    s.erase("environments");
    s.erase("slot");
    Rules::environment(s)["waste"] = 0.9;
    ASSERT_TRUE(s.contains("environments"));
    EXPECT_EQ(Rules::environment(s)["waste"], 0.9) << "a second use returns the same record";
    EXPECT_EQ(s["environments"].size(), 1u);
}

TEST(Economy, SetEconomyOverlaysThePackagedValuesAndForgetsEarlierCalls) {
    Rules rules = make_rules();
    const json packaged = rules.catalog["economy"];
    EXPECT_EQ(rules.packaged_economy(), packaged);

    rules.set_economy({{"tank_cost", 50}, {"server_only", 7}});
    for (auto it = packaged.begin(); it != packaged.end(); ++it) {
        if (it.key() == "tank_cost") continue;
        EXPECT_EQ(rules.catalog["economy"][it.key()], it.value()) << it.key();
    }
    EXPECT_EQ(rules.economy_int("tank_cost"), 50);
    EXPECT_EQ(rules.economy_int("server_only"), 7);

    rules.set_economy({{"study_fee", 9}});
    EXPECT_EQ(rules.economy_int("tank_cost"), 8);
    EXPECT_TRUE(rules.economy("server_only").is_null());

    rules.set_economy(json::object());
    EXPECT_EQ(rules.catalog["economy"], packaged);
    EXPECT_EQ(rules.packaged_economy(), packaged);
}

TEST(Lookups, MissingIdsGiveNullAndDaysCutTowardZero) {
    Rules rules = make_rules();
    EXPECT_EQ(rules.item("food")["name"], "龟粮");
    EXPECT_TRUE(rules.item("nothing").is_null());
    EXPECT_EQ(rules.species_record("N04")["chinese_name"], "麝香龟");
    EXPECT_TRUE(rules.species_record("X99").is_null());
    EXPECT_TRUE(rules.economy("nothing").is_null());
    EXPECT_EQ(rules.economy_int("nothing"), 0);
    for (auto [t, day] : {std::pair<std::int64_t, std::int64_t>{0, 0},
                          {86399, 0},
                          {86400, 1},
                          {T0, 19675},
                          {-1, 0},
                          {-86400, -1},
                          {-86401, -1}})
        EXPECT_EQ(Rules::day_of(t), day) << t;
}

TEST(Result, IsOkAndMessage) {
    EXPECT_EQ(velmora::result(false, "龟币不足").dump(), R"({"ok":false,"message":"龟币不足"})");
}

// Every rule of this module and of time and prices, run once on a state with integers and once on the
// same state read back with reals, must give the same values.
TEST(StoredReals, AStateWithRealsBehavesExactlyAsWithIntegers) {
    Rules rules = make_rules();
    json base = rules.fresh(T0);
    base["turtles"]["N01"] = {{"species", "N01"},  {"birth", T0 - 2 * Rules::DAY},
                              {"satiety", 64},     {"slot", "pond"},
                              {"habitat", "pond"}, {"history", json::array()}};
    base["active"] = "N01";
    base["voucher"] = 3;
    base["harvest"] = {{"wood0", 2}};
    base["jobs"] = json::array({{{"item", "plant3"}, {"ready", T0 + 50}}});
    base["market"]["gear5"] = {
        {"price", 100}, {"day", T0 / Rules::DAY}, {"demand", 6}, {"supply", 0}, {"ema", 1}};

    auto run = [&](json s) {
        json out = json::object();
        Rules::count_event(s, "photo");
        Rules::add_item(s, "food", 1);
        rules.settle(s, T0 + Rules::DAY + 100);
        out["state"] = s;
        out["season"] = rules.season(s, T0 + 15 * Rules::DAY);
        out["craft"] = rules.craft_seconds(s, "plant3", T0 + 8 * Rules::DAY);
        out["tank"] = rules.tank_price(s);
        out["order"] = rules.order_price(s, "wood2");
        out["shop"] = rules.shop_price(s, "gear5", T0 + Rules::DAY + 200);
        out["conditions"] = rules.conditions(s, T0 + Rules::DAY + 100);
        return as_values(out);
    };
    EXPECT_EQ(run(with_reals(base)), run(base));
}

// A state from outside is brought into range: numbers within ±2^53, the stored caps applied, and past
// days' study and order keys dropped; everything already in range keeps its bytes.
TEST(StateRange, LoadedStatesAreBroughtIntoRangeAndKeepWhatIsInRange) {
    Rules rules = make_rules();
    json s = with_reals(rules.fresh(T0));
    const std::string before = s.dump();
    ASSERT_TRUE(Rules::bring_into_range(s));
    EXPECT_EQ(s.dump(), before) << "a state in range is left byte for byte";

    const std::int64_t today = Rules::day_of(T0);
    s["tc"] = 18446744073709551615ull;
    s["rp"] = -1e300;
    s["bag"]["food"] = 9.5e18;
    s["turtles"]["N01"] = {{"satiety", 1e300}, {"history", json::array()}};
    for (int i = 0; i < 400; ++i) s["turtles"]["N01"]["history"].push_back({{"day", i}});
    for (int i = 0; i < 170; ++i) s["journal"].push_back({{"at", i}});
    for (int i = 0; i < 45; ++i) s["photos"].push_back({{"at", i}});
    for (int i = 0; i < 5; ++i) s["jobs"].push_back({{"item", "plant3"}, {"ready", i}});
    for (int i = 0; i < 20; ++i) s["tanks"]["pond"].push_back({{"item", "stone3"}, {"x", i}});
    s["harvest"] = {{"plant0", 40}, {"wood0", -3}, {"stone0", 7}};
    s["study"] = {
        {"N01-" + std::to_string(today - 1), true}, {"N01-" + std::to_string(today), true}, {"odd", true}};
    s["orders"] = {{std::to_string(today - 9) + "-wood2", true}, {std::to_string(today) + "-wood2", true}};
    ASSERT_TRUE(Rules::bring_into_range(s));
    EXPECT_EQ(s["tc"], Rules::STORED_MAX);
    EXPECT_EQ(s["rp"], -static_cast<double>(Rules::STORED_MAX));
    EXPECT_EQ(velmora::as_int(s["bag"]["food"]), Rules::STORED_MAX);
    EXPECT_EQ(s["turtles"]["N01"]["satiety"], static_cast<double>(Rules::STORED_MAX));
    EXPECT_EQ(s["turtles"]["N01"]["history"].size(), 365u);
    EXPECT_EQ(s["turtles"]["N01"]["history"][0]["day"], 35) << "the oldest measurements go";
    EXPECT_EQ(s["journal"].size(), 160u);
    EXPECT_EQ(s["journal"][0]["at"], 0) << "the newest entries stay";
    EXPECT_EQ(s["photos"].size(), 40u);
    EXPECT_EQ(s["jobs"].size(), 3u);
    EXPECT_EQ(s["tanks"]["pond"].size(), 16u);
    EXPECT_EQ(s["harvest"], (json{{"plant0", 12}, {"wood0", 0}, {"stone0", 7}}));
    EXPECT_EQ(s["study"], (json{{"N01-" + std::to_string(today), true}, {"odd", true}}));
    EXPECT_EQ(s["orders"], (json{{std::to_string(today) + "-wood2", true}}));

    json no_tanks = {{"v", 2}, {"tc", 1e300}};
    EXPECT_FALSE(Rules::bring_into_range(no_tanks));
    EXPECT_EQ(no_tanks["tc"], static_cast<double>(Rules::STORED_MAX)) << "brought into range all the same";
}

TEST(StateRange, SumsAndProductsSaturate) {
    constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
    constexpr auto MIN = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t got, want;
    };
    const Case cases[] = {
        {velmora::sat_add(MAX, 1), MAX},
        {velmora::sat_add(MIN, -1), MIN},
        {velmora::sat_add(2, 3), 5},
        {velmora::sat_sub(MIN, 1), MIN},
        {velmora::sat_sub(0, MIN), MAX},
        {velmora::sat_sub(5, 7), -2},
        {velmora::sat_mul(MAX, 95), MAX},
        {velmora::sat_mul(MIN, 2), MIN},
        {velmora::sat_mul(MAX, -2), MIN},
        {velmora::sat_mul(-4, 5), -20},
        {velmora::round_half_away(1e300), MAX},
        {velmora::round_half_away(-1e300), MIN},
        {velmora::round_half_away(2.5), 3},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// The stored-day sets keep only today's keys as play goes on, so a save stops growing by the day.
TEST(StateRange, StudyAndOrderKeysOfPastDaysAreDroppedAsPlayGoesOn) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    for (int day = 0; day < 30; ++day) {
        const std::int64_t now = T0 + day * Rules::DAY;
        rules.apply(s, "observe", {{"id", "N01"}}, now);
    }
    EXPECT_EQ(s["study"].size(), 1u);
    EXPECT_TRUE(s["study"].contains("N01-" + std::to_string(Rules::day_of(T0 + 29 * Rules::DAY))));
    EXPECT_EQ(velmora::as_int(s["counts"]["observe"]), 30);
}

TEST(StateRange, AdoptWritesSatietyAsARealAndAMissingLightIsReadAsOnEverywhere) {
    Rules rules = make_rules();
    json s = rules.fresh(T0);
    rules.apply(s, "adopt", {{"id", "N01"}}, T0);
    EXPECT_TRUE(s["turtles"]["N01"]["satiety"].is_number_float());
    EXPECT_EQ(s["turtles"]["N01"]["satiety"].dump(), "64.0");

    // A lamp without its key is on for the water reading, so the switch turns it off.
    json& env = Rules::environment(s);
    env.erase("light");
    const json lit = rules.conditions(s, T0);
    rules.apply(s, "light", json::object(), T0);
    EXPECT_EQ(Rules::environment(s)["light"], false);
    json on = s;
    Rules::environment(on)["light"] = true;
    EXPECT_EQ(rules.conditions(on, T0), lit);
}
