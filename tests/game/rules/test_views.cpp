// The typed views over the bag and the tank's water: what they read from records that lack a key or
// hold the wrong kind, and that what they write is the state's own JSON, keys in their old places.
#include <gtest/gtest.h>

#include <limits>

#include "game/rules/views.hpp"
#include "ops_game.hpp"

namespace velmora::testing {
namespace {

TEST(BagView, CountsAndAddsInTheStatesOwnRecord) {
    json s = json::parse(R"({"tc": 5, "bag": {"food": 3, "stone3": 1}})");
    Bag bag(s);
    EXPECT_EQ(bag.count("food"), 3);
    EXPECT_EQ(bag.count("wood3"), 0) << "an item that is not there counts 0";
    bag.add("food", -1);
    bag.add("wood3", 2);
    EXPECT_EQ(s.dump(), R"({"tc":5,"bag":{"food":2,"stone3":1,"wood3":2}})") << "an item keeps its place";

    bag.add("stone3", std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(bag.count("stone3"), std::numeric_limits<std::int64_t>::max()) << "saturates, never wraps";

    for (const char* damaged : {R"({"bag": 4})", R"({"bag": ["food"]})", R"({})"}) {
        json d = json::parse(damaged);
        EXPECT_EQ(Bag(d).count("food"), 0) << damaged;
        Bag(d).add("food", 1);
        EXPECT_EQ(d["bag"], json::parse(R"({"food": 1})")) << damaged;
    }
}

TEST(TankEnvView, AMissingValueIsTheHabitatKindsOwnWater) {
    struct Case {
        const char* habitat;
        double level, salinity, flow;
    };
    const Case cases[] = {
        {"pond", 0.63, 0.02, 0.32}, {"deep", 0.82, 0.02, 0.65},  {"estuary", 0.63, 0.48, 0.32},
        {"mud", 0.42, 0.02, 0.32},  {"stream", 0.63, 0.02, 0.65}, {"unknown", 0.63, 0.02, 0.32},
    };
    for (const auto& c : cases) {
        json record = json::parse(R"({"level": "high", "waste": 0.3})");
        const TankEnv env(record, c.habitat);
        EXPECT_EQ(env.level(), c.level) << c.habitat << ": a level that is no number";
        EXPECT_EQ(env.salinity(), c.salinity) << c.habitat;
        EXPECT_EQ(env.flow(), c.flow) << c.habitat;
        EXPECT_EQ(env.waste(), 0.3);
        EXPECT_FALSE(env.heater());
        EXPECT_TRUE(env.light()) << "a lamp never switched is on";
        EXPECT_EQ(env.winter("自然光照"), "自然光照");
    }
}

TEST(TankEnvView, TheTemperatureFollowsSeasonLampLevelAndHeater) {
    json record = json::parse(R"({"level": 0.62, "light": true})");
    TankEnv env(record, "pond");
    const double by_season[4] = {0.51, 0.6, 0.5, 0.41};
    for (int season = 0; season < 4; ++season) EXPECT_DOUBLE_EQ(env.temperature(season), by_season[season]);
    env.set_light(false);
    EXPECT_DOUBLE_EQ(env.temperature(1), 0.6 - 0.06) << "a lamp switched off cools";
    env.set_level(0.46);
    EXPECT_DOUBLE_EQ(env.temperature(1), 0.6 - 0.06 + 0.16 * 0.16) << "low water warms";
    env.set_heater(true);
    EXPECT_DOUBLE_EQ(env.temperature(3), 0.51) << "the heater keeps winter water at its floor";
    EXPECT_EQ(record.dump(), R"({"level":0.46,"light":false,"heater":true})");

    json deep = json::object();
    for (int season = 0; season < 4; ++season)
        EXPECT_DOUBLE_EQ(TankEnv(deep, "deep").temperature(season), 0.55 + (0.62 - 0.82) * 0.16)
            << "a deep tank is sheltered from the seasons";
}

// A water record from an older or damaged save can lack a value; the care sheet shows the habitat
// kind's own water for it, and the device steps from what it shows.
TEST(TankEnvView, ADeviceStepsFromTheWaterShownForAMissingValue) {
    struct Case {
        const char* habitat;
        const char* id;
        const char* key;
        double shown, next;
    };
    const Case cases[] = {
        {"pond", "level", "level", 0.63, 0.86},
        {"stream", "flow", "flow", 0.65, 0.25},
        {"estuary", "salt", "salinity", 0.48, 0.74},
    };
    for (const auto& c : cases) {
        Game g;
        g.op("tank", {{"id", c.habitat}});
        g.env().erase(c.key);
        EXPECT_EQ(g.rules.conditions(g.s, g.now)[c.key], c.shown) << c.habitat;
        EXPECT_EQ(g.op("water", {{"id", c.id}})["ok"], true) << c.habitat;
        EXPECT_EQ(g.env()[c.key], c.next) << c.habitat;
    }
}

}  // namespace
}  // namespace velmora::testing
