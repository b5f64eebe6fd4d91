// The screens' typed views: made from a state that is only looked at, they change nothing, and they
// read what the ops would see once the records they lack are made.
#include <gtest/gtest.h>

#include "game/rules/screen_views.hpp"
#include "ops_game.hpp"

namespace velmora::testing {
namespace {

// A played state the views have to work for: a turtle in a second tank whose water record was
// never made, yesterday's quote of a good with strong demand, a job in the workshop.
Game looked_at_game() {
    Game g;
    g.adopt("N01");
    g.s["environments"].erase(Rules::slot(g.s));
    g.s["market"] = json{{"gear4", {{"price", 40}, {"day", Rules::day_of(T0) - 1}, {"demand", 9}, {"supply", 0}, {"ema", 1.0}}}};
    g.s["jobs"] = json::array({{{"item", "plant3"}, {"ready", T0 + 60}}});
    return g;
}

TEST(ScreenViews, ReadingAStateChangesNothing) {
    Game g = looked_at_game();
    const std::string before = g.s.dump();
    const json& s = g.s;
    tank_view(g.rules, s, g.now);
    turtle_view(g.rules, s, g.now);
    BagView(s).held();
    jobs_view(s);
    g.rules.reading(s, g.now);
    g.rules.winter_plan(s);
    g.rules.shop_price_of(s, "gear4", g.now);
    EXPECT_EQ(g.s.dump(), before);
}

TEST(ScreenViews, ReadWhatTheOpsSeeOnceTheRecordsAreMade) {
    Game g = looked_at_game();
    const TankView tank = tank_view(g.rules, g.s, g.now);
    const std::int64_t shown = g.rules.shop_price_of(g.s, "gear4", g.now);

    json made = g.s;
    const json reading = g.rules.conditions(made, g.now);  // makes the water record
    const json& env = made["environments"][Rules::slot(made)];
    EXPECT_EQ(tank.level, as_real(env["level"]));
    EXPECT_EQ(tank.flow, as_real(env["flow"]));
    EXPECT_EQ(tank.salinity, as_real(env["salinity"]));
    EXPECT_EQ(tank.quality, reading["quality"]);
    EXPECT_EQ(tank.temperature, reading["temperature"]);
    EXPECT_EQ(tank.comfort, reading["comfort"]);
    EXPECT_EQ(tank.winter_plan, g.rules.winter_plan(made));
    EXPECT_EQ(shown, g.rules.shop_price(made, "gear4", g.now)) << "the price shown is the price charged";
    EXPECT_GT(shown, 40) << "yesterday's demand moved it";
}

TEST(ScreenViews, TheCareSheetsCategoriesTurnAtTheirThresholds) {
    struct Case {
        double level, flow, salinity;
        const char *depth, *current, *salt;
    };
    const Case cases[] = {{0.71, 0.49, 0.69, "深", "缓", "适宜"},
                          {0.7, 0.5, 0.7, "中", "急", "偏高"},
                          {0.5, 0.9, 0.1, "中", "急", "适宜"},
                          {0.49, 0.1, 0.9, "浅", "缓", "偏高"}};
    for (const Case& c : cases) {
        TankView t;
        t.level = c.level;
        t.flow = c.flow;
        t.salinity = c.salinity;
        EXPECT_EQ(t.depth_text(), c.depth) << c.level;
        EXPECT_EQ(t.flow_text(), c.current) << c.flow;
        EXPECT_EQ(t.salinity_text(), c.salt) << c.salinity;
    }
}

TEST(ScreenViews, TheTurtleViewFollowsTheActiveTurtle) {
    Game g = looked_at_game();
    g.turtle("N01")["satiety"] = 79;
    g.turtle("N01")["recovery_until"] = g.now + 10;
    const TurtleView t = turtle_view(g.rules, g.s, g.now);
    ASSERT_TRUE(t.present);
    EXPECT_EQ(t.id, "N01");
    EXPECT_EQ(t.satiety_text, "已吃饱");
    EXPECT_EQ(t.condition, tank_view(g.rules, g.s, g.now).comfort == "需要调整" ? "需要观察" : "恢复中");

    g.s["active"] = "";
    EXPECT_FALSE(turtle_view(g.rules, g.s, g.now).present) << "an empty tank";
}

TEST(ScreenViews, TheBagListsWhatIsHeldInItsOrder) {
    const json s = json::parse(R"({"bag": {"food": 2, "stone3": 0, "wood3": 1, "gear2": -1}})");
    EXPECT_EQ(BagView(s).held(), (std::vector<std::string>{"food", "wood3"}));
    EXPECT_EQ(BagView(s).count("wood3"), 1);
    EXPECT_EQ(BagView(json::parse(R"({"bag": 4})")).held(), std::vector<std::string>{}) << "a damaged bag";
}

}  // namespace
}  // namespace velmora::testing
