/*
 * Checks how a simulated turtle picks where to swim, plans a queue of legs and moves along them
 * frame by frame. A tank is reset, a plan is made by roaming, by visiting a piece or by a direct
 * call, and advance then runs the current leg until the next one is taken from the route. Chance
 * comes from an injected generator, either scripted with fixed draws or seeded, so expected
 * points, rates and waits can be worked out by hand. Most tests read the motion's public state
 * directly, and several overwrite position, heading, clock or generator after the reset, because
 * the reset itself plans a first leg. Long seeded runs at the end check bounds that must hold on
 * each frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>

#include "game/turtle_motion.hpp"

using velmora::json;
using velmora::Leg;
using velmora::Motion;
using velmora::MotionRandom;
using velmora::Vec2;

namespace {

// Draws the listed values first, then `rest` for ever: lets a test decide every coin the turtle tosses.
class ScriptedRandom final : public MotionRandom {
public:
    // The deque is taken by value and moved in, so a test can go on using its own list. With no
    // list, the first draw already gives `rest`.
    explicit ScriptedRandom(double rest, std::deque<double> first = {})
        : rest_(rest), first_(std::move(first)) {}
    // Does nothing, so a reset neither rewinds nor refills the script; draws already taken stay
    // taken.
    void reseed() override {}
    // Takes one scripted value per call, so a test's list must follow the exact order in which the
    // motion draws. A single extra draw shifts all later ones.
    double unit() override {
        if (first_.empty()) return rest_;
        double v = first_.front();
        first_.pop_front();
        return v;
    }

private:
    double rest_;
    std::deque<double> first_;
};

// The defaults describe a species that may bask, swims in open water and has a speed factor of 1,
// so a test names only the trait it is about.
json profile(const std::string& animation = "pond", const std::string& basking = "常晒背",
             bool bottom = false, double speed = 1.0) {
    return json{{"movement_profile", {{"bottom", bottom}, {"speed", speed}}},
                {"animation_profile", animation},
                {"basking_behavior", basking}};
}

// The default waste of 0.2 lies well under the 0.72 at which basking is refused, and the light is
// on, so the default water restricts nothing.
json environment(bool light = true, double waste = 0.2, double flow = 0.3) {
    return json{{"light", light}, {"waste", waste}, {"flow", flow}};
}

// The art is the same for each item, which leaves the item name to decide the role. A size of 100
// percent means a scale of 1.0.
json piece(const std::string& item, double x, double y, double angle = 0, double size = 100) {
    return json{{"item", item}, {"art", "rock"}, {"x", x}, {"y", y}, {"angle", angle}, {"size_pct", size}};
}

// Interest noise, chances and waits all see the same number, so a result can be written as a
// formula in that one value.
std::unique_ptr<MotionRandom> fixed(double v) {
    return std::make_unique<ScriptedRandom>(v);
}

// A motion reset for a tank of the given background, its generator pinned to `seed`.
Motion tank(const json& species = profile(), const std::string& background = "tank", std::uint64_t seed = 7) {
    // The reset already starts a roaming leg and may queue a rest behind it. Tests that count legs
    // therefore clear the route first or call a method that replaces it.
    Motion m(velmora::seeded_random(seed));
    m.reset(species, json{{"bold", 0.5}, {"explore", 0.52}}, false, background);
    return m;
}

// Advances at 60 frames a second until the phase is `wanted`; false when it never comes within `limit`
// seconds.
bool run_until(Motion& m, const std::string& wanted, const json& pieces, const json& env,
               double limit = 120.0) {
    // The phase is tested before time moves, so a phase that is already running returns at once
    // and the motion stays on the frame where it was found.
    for (double t = 0.0; t < limit; t += 1.0 / 60.0) {
        if (m.phase == wanted) return true;
        m.advance(1.0 / 60.0, pieces, env);
    }
    // The last advance of the loop may have been the one that reached the phase, so it needs one
    // more look.
    return m.phase == wanted;
}

// The running leg has already left the route, so its phase is put in front of those still waiting.
std::vector<std::string> phases(const Motion& m) {
    std::vector<std::string> out{m.phase};
    for (const Leg& leg : m.route) out.push_back(leg.phase);
    return out;
}

void expect_near(Vec2 a, Vec2 b, double eps = 1e-9) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

}  // namespace

TEST(MotionTables, StaticsForwardToTheSharedRoleAndArtworkRules) {
    for (auto [item, role] : {std::pair{"wood4", "cave"},
                              {"stone4", "cave"},
                              {"plant6", "bed"},
                              {"stone1", "bed"},
                              {"wood0", "root"},
                              {"plant0", "grass"},
                              {"gear4", "flow"},
                              {"gear7", "cave"},
                              {"lantern", "inspect"},
                              {"stone3", "bask"},
                              {"wood3", "bask"}})
        EXPECT_EQ(Motion::role(item), role) << item;
    EXPECT_EQ(Motion::artwork("wood4", "wood"), "hide");
    EXPECT_EQ(Motion::artwork("wood0", "wood"), "wood");
    EXPECT_EQ(Motion::artwork("wood10", "wood"), "timber");
    // Both depths lie outside the range 0.24 to 0.87, so they give the end values 0.69 and 1.14.
    // Halfway through the range the result is their mean, (0.69 + 1.14) / 2 = 0.915.
    EXPECT_DOUBLE_EQ(Motion::perspective(0.1), 0.69);
    EXPECT_DOUBLE_EQ(Motion::perspective(0.95), 1.14);
    EXPECT_NEAR(Motion::perspective((0.24 + 0.87) / 2), 0.915, 1e-12);
    // A piece without a size counts as full size, so the missing key must not be read as zero.
    EXPECT_DOUBLE_EQ(Motion::prop_size(json{{"item", "x"}}), 1.0);
    EXPECT_DOUBLE_EQ(Motion::prop_size(json{{"size_pct", 150.0}}), 1.5);
    EXPECT_EQ(Motion::STAGES.size(), 5u);
}

TEST(MotionGeometry, DistanceCountsDepthAtAboutHalfOfWidth) {
    Motion m(fixed(0.5));
    EXPECT_DOUBLE_EQ(m.distance({0.2, 0.5}, {0.5, 0.5}), 0.3);
    // Depth is scaled by 0.52: a step of 0.5 in y counts as 0.5 × 0.52 = 0.26. The scaling comes
    // before the two axes are joined, as the next check shows.
    EXPECT_DOUBLE_EQ(m.distance({0.5, 0.2}, {0.5, 0.7}), 0.26);
    EXPECT_NEAR(m.distance({0.0, 0.0}, {0.3, 0.5}), std::hypot(0.3, 0.26), 1e-12);
}

TEST(MotionGeometry, SafeWaterKeepsEachBackgroundsSwimmableArea) {
    struct Case {
        std::string background;
        Vec2 in, out;
    };
    // In the room the upper limit of y depends on x. At the left edge x is first moved from 0.1 to
    // 0.15, and y is then pushed from 0.5 to 0.74, while in the middle a y of 0.35 is left alone.
    // An empty background name must also be accepted.
    for (const auto& c : {Case{"room", {0.1, 0.5}, {0.15, 0.74}}, Case{"room", {0.5, 0.35}, {0.5, 0.35}},
                          Case{"room", {0.9, 0.4}, {0.85, 0.57}}, Case{"deep", {0.5, 0.1}, {0.5, 0.32}},
                          Case{"deep", {0.95, 0.95}, {0.85, 0.82}}, Case{"wild", {0.5, 0.35}, {0.5, 0.41}},
                          Case{"wild", {0.5, 0.8}, {0.5, 0.76}}, Case{"pond", {0.5, 0.35}, {0.5, 0.43}},
                          Case{"", {0.5, 0.6}, {0.5, 0.6}}}) {
        Motion m(fixed(0.5));
        m.background = c.background;
        Vec2 got = m.safe_water(c.in);
        EXPECT_NEAR(got.x, c.out.x, 1e-12) << c.background << " " << c.in.x << "," << c.in.y;
        EXPECT_NEAR(got.y, c.out.y, 1e-12) << c.background << " " << c.in.x << "," << c.in.y;
    }
}

// The swimmable area and the bank are the shapes the art pipeline paints the backgrounds from: read
// the file here and follow its numbers, so neither side can quietly go its own way.
TEST(MotionGeometry, SwimmableAreaAndBankAreTheSceneShapesTheBackgroundsArePaintedFrom) {
    // The macro has to be a string literal, because it is joined to the path by placing the two
    // side by side.
    std::ifstream in(VELMORA_SOURCE_DIR "/assets/scene_shapes.json");
    std::stringstream text;
    text << in.rdbuf();
    const json shapes = json::parse(text.str());
    // Eases from 0 at a to 1 at b: a quarter of the way gives 0.0625 × 2.5 = 0.156, and half way
    // gives 0.5. It also works when b is smaller than a, so a rise may run in either direction,
    // but a and b must differ.
    auto smooth = [](double a, double b, double x) {
        double s = std::clamp((x - a) / (b - a), 0.0, 1.0);
        return s * s * (3.0 - 2.0 * s);
    };
    // These two names are tested against the default shape; the scenes with a shape of their own
    // are added from the file below.
    std::vector<std::pair<std::string, json>> cases{{"pond", shapes["default"]},
                                                    {"lotus", shapes["default"]}};
    for (const auto& [name, shape] : shapes["scenes"].items()) cases.emplace_back(name, shape);
    for (const auto& [name, shape] : cases) {
        Motion m(fixed(0.5));
        m.background = name;
        const json& w = shape["water"];
        for (int i = 0; i <= 20; ++i) {
            const double x = i / 20.0;
            // The rise is evaluated at the clamped x, not the requested one. Using the raw x would
            // give a different upper limit in columns outside the water.
            const double inside = std::clamp(x, w["x"][0].get<double>(), w["x"][1].get<double>());
            double top = w["y"][0].get<double>();
            for (const json& r : w.value("rises", json::array()))
                top = std::max(top,
                               r["from"][1].get<double>() +
                                   (r["to"][1].get<double>() - r["from"][1].get<double>()) *
                                       smooth(r["from"][0].get<double>(), r["to"][0].get<double>(), inside));
            // Asking for y 0 and y 1 presses against both edges of the column, so each answer is
            // the limit itself.
            Vec2 high = m.safe_water({x, 0.0}), low = m.safe_water({x, 1.0});
            EXPECT_NEAR(high.x, inside, 1e-12) << name << " x " << x;
            EXPECT_NEAR(high.y, top, 1e-12) << name << " x " << x;
            // Where a rise reaches past the lower limit the rise wins, and the column shrinks to a
            // single depth instead of turning upside down.
            EXPECT_NEAR(low.y, std::max(top, w["y"][1].get<double>()), 1e-12) << name << " x " << x;
        }
        const json bank = m.bank();
        // A scene has a bank in the code exactly when the file gives it one. This has to be an
        // ASSERT, since the lines below read both sides.
        ASSERT_EQ(bank.is_null(), !shape.contains("bank")) << name;
        if (bank.is_null()) continue;
        EXPECT_EQ(bank["x"], shape["bank"]["at"][0]) << name;
        EXPECT_EQ(bank["y"], shape["bank"]["at"][1]) << name;
        // The visit needs a reset motion, and the reset must be given the same background name,
        // because the exit of the bank belongs to the scene.
        m.reset(profile(), json::object(), false, name);
        m.visit(bank);
        // The last leg of a bank visit ends at the exit point drawn in the scene, not at an offset
        // computed from the size of the piece.
        EXPECT_EQ(m.route.back().phase, "dip") << name;
        EXPECT_NEAR(m.route.back().point.x, shape["bank"]["exit"][0].get<double>(), 1e-12) << name;
        EXPECT_NEAR(m.route.back().point.y, shape["bank"]["exit"][1].get<double>(), 1e-12) << name;
    }
}

TEST(MotionReset, StartsANewLifeRoamingFromTheWorldsStartingPoint) {
    Motion m(fixed(0.5));
    // These values are left over on purpose, so the checks below can tell what a reset clears from
    // what it keeps.
    m.effort = 0.9;
    m.scan_in = 3.0;
    m.resting_winter = true;
    m.cooldown["x"] = 99;
    m.reset(profile(), json::object(), true, "wild");
    EXPECT_TRUE(m.outdoor);
    EXPECT_EQ(m.background, "wild");
    // An empty personality falls back to 0.5 for boldness and 0.52 for curiosity; the second reset
    // shows that given values replace both.
    EXPECT_DOUBLE_EQ(m.bold, 0.5);
    EXPECT_DOUBLE_EQ(m.curiosity, 0.52);
    // The first point of the path is where the turtle starts, because the reset has already begun
    // a leg. Outdoors and indoors have different starting points.
    EXPECT_EQ(m.path.front(), (Vec2{0.57, 0.59}));
    EXPECT_EQ(m.phase, "roam");
    EXPECT_TRUE(m.cooldown.empty());
    EXPECT_DOUBLE_EQ(m.clock, 0.0);
    // Choosing a roaming target stores its cell number, which is never negative, so anything but
    // -1 shows that a target was picked during the reset.
    EXPECT_NE(m.last_area, -1);
    // The view owns these three; a new life leaves them alone.
    EXPECT_DOUBLE_EQ(m.effort, 0.9);
    EXPECT_DOUBLE_EQ(m.scan_in, 3.0);
    EXPECT_TRUE(m.resting_winter);

    m.reset(profile(), json{{"bold", 0.9}, {"explore", 0.1}}, false, "room");
    EXPECT_EQ(m.path.front(), (Vec2{0.51, 0.61}));
    EXPECT_DOUBLE_EQ(m.bold, 0.9);
    EXPECT_DOUBLE_EQ(m.curiosity, 0.1);
}

TEST(MotionReset, ASeededGeneratorRepeatsTheSameLifeAfterEveryReset) {
    Motion a(velmora::seeded_random(42)), b(velmora::seeded_random(42));
    a.reset(profile(), json::object(), false, "pond");
    b.reset(profile(), json::object(), false, "pond");
    // The second reset is the point of the test: if the generator were not started again, this
    // life would use later draws and end at another point than the first motion's.
    b.reset(profile(), json::object(), false, "pond");
    EXPECT_EQ(a.route.size(), b.route.size());
    EXPECT_EQ(a.path.back(), b.path.back());
}

TEST(MotionRoam, LabelFollowsHowTheSpeciesMoves) {
    struct Case {
        json species;
        std::string label;
    };
    // Living on the bottom is looked at before the flipper style, so a flipper that keeps to the
    // bottom still gets the bottom label.
    for (const auto& c : {Case{profile("pond", "常晒背", true), "底栖探索"},
                          Case{profile("flipper", "常晒背", true), "底栖探索"},
                          Case{profile("flipper"), "鳍肢巡游"}, Case{profile("slider"), "水域探索"}}) {
        Motion m = tank(c.species);
        EXPECT_EQ(m.activity, c.label) << c.species.dump();
    }
}

TEST(MotionRoam, RestsInTheWaterAfterwardsThirtyEightPercentOfTheTime) {
    // With every draw at u the rest follows when u < 0.38 and lasts 1.4 + 2.9 u seconds.
    for (double u : {0.1, 0.37, 0.38, 0.9}) {
        Motion m(fixed(u));
        m.reset(profile(), json::object(), false, "pond");
        ASSERT_EQ(m.phase, "roam");
        // The swimming rate comes from the same draw: u = 0.37 gives 0.032 + 0.023 × 0.37 =
        // 0.0405. The `legs` field holds the rate of the leg now running.
        EXPECT_NEAR(m.legs, 0.032 + 0.023 * u, 1e-12);
        // The limit is exclusive: 0.37 rests for 1.4 + 2.9 × 0.37 = 2.473 seconds, while exactly
        // 0.38 plans no rest at all.
        if (u < 0.38) {
            ASSERT_EQ(m.route.size(), 1u) << u;
            EXPECT_EQ(m.route[0].phase, "idle");
            EXPECT_EQ(m.route[0].label, "水中静息");
            EXPECT_EQ(m.route[0].point, m.path.back());
            EXPECT_DOUBLE_EQ(m.route[0].rate, 0.0);
            EXPECT_NEAR(m.route[0].wait, 1.4 + 2.9 * u, 1e-12);
        } else {
            EXPECT_TRUE(m.route.empty()) << u;
        }
    }
}

TEST(MotionRoam, PrefersATripOfTheTurtlesOwnRangeIntoANewCell) {
    // Draws per candidate: x, y, noise. The first candidate sits at exactly the preferred distance but in
    // the last cell; the second is a little off the preferred distance in a fresh cell and wins; the third
    // is right beside the turtle and loses its 0.5.
    Motion m(fixed(0.5));
    m.background = "deep";
    m.curiosity = 0.5;
    m.pos = {0.5, 0.5};
    // The preferred trip grows with curiosity: 0.15 + 0.19 × 0.5 = 0.245, which puts the first
    // candidate at x 0.745 and the second at 0.205.
    double want = 0.15 + 0.19 * 0.5;
    // These two undo the mapping from a draw to a place, x = 0.15 + 0.7u and y = 0.31 + 0.53u, so
    // the test can name places and still feed draws.
    auto ux = [](double x) { return (x - 0.15) / 0.7; };
    auto uy = [](double y) { return (y - 0.31) / 0.53; };
    std::deque<double> draws{ux(0.5 + want), uy(0.5), 0.0, ux(0.5 - want - 0.05), uy(0.5), 0.0,
                             ux(0.52),       uy(0.5), 0.0};
    // Nine candidates are drawn in all. The other six lie on the turtle itself, far from the
    // preferred distance, and cannot win.
    for (int i = 3; i < 9; ++i) draws.insert(draws.end(), {ux(0.5), uy(0.5), 0.0});
    m.rng = std::make_unique<ScriptedRandom>(0.9, draws);
    // Cells are counted three across and four deep. The first candidate falls in 2 + 3 × 2 = 8,
    // which is made the last area, and the winner in 0 + 3 × 2 = 6. Without this line the first
    // candidate would take the trip.
    m.last_area = int(3 * (0.5 + want)) + 3 * int(4 * 0.5);
    m.roam();
    expect_near(m.path.back(), {0.5 - want - 0.05, 0.5}, 1e-9);
    EXPECT_EQ(m.last_area, int(3 * (0.5 - want - 0.05)) + 3 * int(4 * 0.5));
}

TEST(MotionLegs, DurationIsTheWaitOrTheDistanceOverTheRateButNeverUnder035) {
    Motion m(fixed(0.5));
    m.pos = {0.5, 0.5};
    m.step("roam", "x", {0.6, 0.5}, 0.05);
    m.start_leg();
    EXPECT_NEAR(m.duration, 0.1 / 0.05, 1e-12);
    // Starting a leg plans it but does not move the turtle, so the distance is again measured from
    // 0.5: 0.001 / 0.05 = 0.02 seconds, which is raised to 0.35.
    m.step("roam", "x", {0.501, 0.5}, 0.05);
    m.start_leg();
    EXPECT_DOUBLE_EQ(m.duration, 0.35);
    // With a rate of zero a division would be meaningless, so the wait alone gives the duration.
    m.step("idle", "x", {0.5, 0.5}, 0.0, 2.5);
    m.start_leg();
    EXPECT_DOUBLE_EQ(m.duration, 2.5);
    EXPECT_DOUBLE_EQ(m.legs, 0.0);
}

TEST(MotionLegs, PathRunsFromThePositionToTheClampedPointWithClampedControls) {
    Motion m(fixed(0.5));
    m.pos = {0.5, 0.5};
    // Heading away from the target picks the plain departure; the second half of the test turns
    // the turtle round to pick the other one.
    m.heading = {-1.0, 0.0};
    // The target lies outside the allowed box and is pulled in when the step is queued, not when
    // the leg starts. The last argument is the bend.
    m.step("roam", "x", {0.99, 0.0}, 0.05, 0, 0, 0.3);
    EXPECT_EQ(m.route.back().point, (Vec2{0.88, 0.21}));
    m.start_leg();
    ASSERT_EQ(m.path.size(), 4u);
    EXPECT_EQ(m.path[0], (Vec2{0.5, 0.5}));
    EXPECT_EQ(m.path[3], (Vec2{0.88, 0.21}));
    // The curve is shaped in scaled space, where depth counts less, and divided back afterwards.
    // Done in raw coordinates, the sideways bow would not be at right angles to the way as the
    // turtle measures it.
    Vec2 delta = (Vec2{0.88, 0.21} - m.pos) * Motion::METRIC;
    Vec2 bow = delta.orthogonal() * 0.3;
    // Facing away from the target, the turtle does not get the forward departure.
    expect_near(m.path[1],
                (m.pos + (delta * 0.31 + bow) / Motion::METRIC).clamped(Motion::LOW, Motion::HIGH));
    expect_near(
        m.path[2],
        (Vec2{0.88, 0.21} + (delta * -0.33 + bow) / Motion::METRIC).clamped(Motion::LOW, Motion::HIGH));

    // Facing the way it goes, it leaves along its heading.
    m.heading = {0.0, -1.0};
    m.step("roam", "x", {0.5, 0.25}, 0.05);
    m.start_leg();
    Vec2 d2 = (Vec2{0.5, 0.25} - m.pos) * Motion::METRIC;
    // The departure mixes 58 percent heading with 42 percent straight line. Here both point the
    // same way, so the control lies 0.42 × 0.31 + 0.58 × 0.29 = 0.2984 of the way along, at y 0.5
    // − 0.2984 × 0.25 = 0.4254.
    Vec2 dep = d2 * 0.31 + (m.heading * (d2.length() * 0.29) - d2 * 0.31) * 0.58;
    expect_near(m.path[1], (m.pos + dep / Motion::METRIC).clamped(Motion::LOW, Motion::HIGH));
}

TEST(MotionLegs, SplashesMarkTheStartOfSurfaceBreakingLegsAndTheEndOfADip) {
    for (auto [name, splash] : {std::pair{"climb", true},
                                {"weave", true},
                                {"dip", true},
                                {"surface", true},
                                {"roam", false},
                                {"hide", false},
                                {"feed", false}}) {
        Motion m(fixed(0.5));
        m.pos = {0.4, 0.5};
        m.step(name, "x", {0.5, 0.5}, 0.05);
        m.start_leg();
        EXPECT_EQ(m.splashes.size(), splash ? 1u : 0u) << name;
    }
    Motion m = tank();
    // The reset may have queued a rest, which would otherwise run before the dip.
    m.route.clear();
    m.step("dip", "滑入水中", {0.5, 0.6}, 0.06);
    m.start_leg();
    // Starting the dip has already made a splash; dropping it leaves only the one made on arrival
    // to be counted.
    m.splashes.clear();
    // Thirty seconds is far more than this short slide needs, so a single call reaches its end.
    m.advance(30.0, json::array(), environment());
    ASSERT_EQ(m.splashes.size(), 1u);
    EXPECT_EQ(m.splashes[0], (Vec2{0.5, 0.6}));
}

TEST(MotionLegs, ALegOfRateZeroLastsItsWaitInRealSeconds) {
    // Species speed, current and winter rest scale moving legs, never a wait.
    for (bool winter : {false, true}) {
        // With full current the moving factor is 2.5 × (0.85 + 0.34) = 2.975. If it touched the
        // wait, the 1.9 seconds of eating would be over after about 0.64.
        Motion m = tank(profile("pond", "常晒背", false, 2.5));
        m.resting_winter = winter;
        json env = environment(true, 0.2, 1.0);
        m.direct({0.6, 0.6}, true);
        ASSERT_EQ(m.phase, "feed");
        // The time left over from the feeding leg is dropped, not carried on: eating starts at
        // zero, as the elapsed value of exactly 1.0 after the next call shows.
        m.advance(100.0, json::array(), env);
        ASSERT_EQ(m.phase, "eat");
        m.advance(1.0, json::array(), env);
        EXPECT_EQ(m.phase, "eat");
        EXPECT_DOUBLE_EQ(m.elapsed, 1.0);
        // The total is now 1.89 seconds, just short of 1.9; the next call brings it to 1.91 and
        // ends the meal.
        m.advance(0.89, json::array(), env);
        EXPECT_EQ(m.phase, "eat");
        m.advance(0.02, json::array(), env);
        EXPECT_NE(m.phase, "eat") << "winter " << winter;
    }
}

TEST(MotionLegs, SpeedFactorFollowsSpeciesCurrentAndWinterRestExceptForFoodAndCalls) {
    struct Case {
        std::string phase;
        bool winter;
        double factor;
    };
    // At a current of 0.5 this is 1.5 × 1.02 = 1.53. Winter rest takes it down to 1.53 × 0.38 =
    // 0.581 for roaming and climbing, but leaves food and calls at full pace.
    double base = 1.5 * (0.85 + 0.34 * 0.5);
    for (const auto& c :
         {Case{"roam", false, base}, Case{"roam", true, base * 0.38}, Case{"feed", true, base},
          Case{"call", true, base}, Case{"climb", true, base * 0.38}}) {
        Motion m = tank(profile("pond", "常晒背", false, 1.5));
        m.resting_winter = c.winter;
        m.pos = {0.3, 0.5};
        m.step(c.phase, "x", {0.8, 0.5}, 0.05);
        // Removes whatever the reset queued and keeps the step just added, which must be the one
        // that starts.
        m.route.erase(m.route.begin(), m.route.end() - 1);
        m.start_leg();
        // The leg is 0.5 / 0.05 = 10 seconds long, so a tenth of a second stays inside it and
        // elapsed shows the factor alone.
        m.advance(0.1, json::array(), environment(true, 0.2, 0.5));
        EXPECT_NEAR(m.elapsed, 0.1 * c.factor, 1e-12) << c.phase << " winter " << c.winter;
    }
}

TEST(MotionLegs, AShortMoveStillTakesAtLeast035RateScaledSeconds) {
    Motion m = tank(profile("pond", "常晒背", false, 0.5));
    json env = environment(true, 0.2, 0.0);
    m.route.clear();
    // The target is the turtle's own position, so the distance is zero and only the minimum of
    // 0.35 remains.
    m.step("call", "x", m.pos, 0.068);
    m.start_leg();
    double factor = 0.5 * 0.85;
    // The minimum is counted in scaled time. The factor is 0.425, so 0.34 becomes 0.8 real
    // seconds, and the small step after it takes the leg to 0.36 and past its end.
    m.advance(0.34 / factor, json::array(), env);
    EXPECT_EQ(m.phase, "call");
    m.advance(0.02 / factor, json::array(), env);
    EXPECT_NE(m.phase, "call");
}

TEST(MotionLegs, ALegEasesInAndOut) {
    Motion m(fixed(0.5));
    m.background = "deep";
    m.pos = {0.2, 0.5};
    // Facing away keeps the departure on the straight line to the target, so x alone tells how
    // much of the way is done.
    m.heading = {-1, 0};
    m.step("call", "x", {0.8, 0.5}, 0.06);
    m.start_leg();
    double d = m.duration;
    // Without current the factor is 0.85, and dividing by it makes elapsed exactly one second of
    // this ten-second leg.
    m.advance(0.1 * d / 0.85, json::array(), json{{"flow", 0.0}});
    // Without easing a tenth of the time would cover nearly a tenth of the way.
    EXPECT_LT((m.pos.x - 0.2) / 0.6, 0.06);
    EXPECT_GT(m.pos.x, 0.2);
}

TEST(MotionAbandon, ATurtleOutOfTheWaterSlidesBackInFirst) {
    struct Case {
        double dry;
        Vec2 heading;
        bool dip;
        double dx;
    };
    // The limit is exclusive: a dryness of 0.09 needs a slide and 0.08 does not. The sideways
    // shift takes only the sign of the heading, so -0.6 gives the full -0.035 and a heading
    // straight into the depth gives none.
    for (const auto& c : {Case{0.5, {1, 0}, true, 0.035}, Case{0.09, {-0.6, 0.8}, true, -0.035},
                          Case{0.5, {0, 1}, true, 0.0}, Case{0.08, {1, 0}, false, 0}}) {
        Motion m(fixed(0.5));
        m.background = "deep";
        m.pos = {0.5, 0.4};
        m.dry = c.dry;
        m.heading = c.heading;
        m.focus = piece("stone3", 0.5, 0.4);
        m.kind = "bask";
        // This leg has to be gone afterwards, whether or not a slide takes its place.
        m.step("bask", "停栖晒背", m.pos, 0, 5);
        m.abandon();
        EXPECT_TRUE(m.focus.empty());
        EXPECT_TRUE(m.kind.empty());
        if (!c.dip) {
            EXPECT_TRUE(m.route.empty());
            continue;
        }
        ASSERT_EQ(m.route.size(), 1u);
        EXPECT_EQ(m.route[0].phase, "dip");
        EXPECT_EQ(m.route[0].label, "滑入水中");
        EXPECT_DOUBLE_EQ(m.route[0].rate, 0.06);
        // The slide always goes 0.14 further down the picture, from 0.4 to 0.54, whatever the
        // heading.
        expect_near(m.route[0].point, {0.5 + c.dx, 0.54});
    }
}

TEST(MotionPermission, BaskingNeedsAWillingSpeciesLightCleanWaterAndNoWinterRest) {
    struct Case {
        std::string what;
        json species;
        json env;
        bool winter;
        bool allowed;
    };
    // Each refusing case changes one thing from the ordinary one, so a failure names its cause.
    // Waste is refused from exactly 0.72, and a missing light entry counts as switched on.
    for (const auto& c : {
             Case{"ordinary", profile(), environment(), false, true},
             Case{"flipper", profile("flipper"), environment(), false, false},
             Case{"never basks", profile("pond", "禁止陆栖晒背"), environment(), false, false},
             Case{"light off", profile(), environment(false), false, false},
             Case{"winter rest", profile(), environment(), true, false},
             Case{"waste at 0.72", profile(), environment(true, 0.72), false, false},
             Case{"waste just below", profile(), environment(true, 0.7199), false, true},
             Case{"light never switched", profile(), json{{"waste", 0.1}}, false, true},
         }) {
        Motion m = tank(c.species);
        m.resting_winter = c.winter;
        // Two different stages are asked about, so the rule cannot hang on a single item name.
        EXPECT_EQ(m.allowed("stone3", c.env), c.allowed) << c.what;
        EXPECT_EQ(m.allowed("wood10", c.env), c.allowed) << c.what;
        // Everything that is not a stage stays open whatever the conditions.
        EXPECT_TRUE(m.allowed("stone4", c.env)) << c.what;
        EXPECT_TRUE(m.allowed("plant1", c.env)) << c.what;
    }
}

TEST(MotionAttractions, TheRoomAddsItsBankAfterThePieces) {
    json pieces = json::array({piece("plant1", 0.5, 0.6)});
    Motion room = tank(profile(), "room");
    auto list = room.attractions(pieces);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], pieces[0]);
    // The bank poses as a basking stone, and only this flag tells it apart from a stone the keeper
    // placed.
    EXPECT_TRUE(velmora::is_true(list[1]["bank"]));
    EXPECT_EQ(list[1]["item"], "stone3");
    EXPECT_DOUBLE_EQ(list[1]["x"].get<double>(), 0.207);
    EXPECT_DOUBLE_EQ(list[1]["y"].get<double>(), 0.477);
    // Another indoor background adds nothing, so the extra entry belongs to the room alone.
    EXPECT_EQ(tank(profile(), "pond").attractions(pieces).size(), 1u);
    EXPECT_EQ(room.attractions(json::array()).size(), 1u);
}

TEST(MotionChoice, WinterRestKeepsACaveAtFullInterestAndCutsEverythingElse) {
    // Two pieces at the same distance, one each side; with equal noise the higher interest wins.
    json pieces = json::array({piece("plant1", 0.35, 0.6), piece("stone4", 0.65, 0.6)});
    for (bool winter : {false, true}) {
        Motion m = tank();
        // Replaced only after the reset, which has already drawn from the seeded generator; from
        // here each draw is 0.5 and adds the same noise to both pieces.
        m.rng = fixed(0.5);
        m.pos = {0.5, 0.6};
        m.resting_winter = winter;
        // Grass comes to 0.846 against 0.695 for the cave. In winter it keeps 26 percent, about
        // 0.220, and loses although nothing about the cave has changed.
        ASSERT_TRUE(m.consider(pieces, environment(), false));
        // Grass 0.7 + 0.28 × 0.52 outbids the cave's 0.94 − 0.49 × 0.5 until winter takes 74 % off the grass.
        EXPECT_EQ(m.kind, winter ? "cave" : "grass") << "winter " << winter;
    }
}

TEST(MotionChoice, FoulWaterOrDarknessSendsTheTurtleIntoHiding) {
    json pieces = json::array({piece("gear4", 0.35, 0.6), piece("stone4", 0.65, 0.6)});
    struct Case {
        json env;
        std::string kind;
    };
    for (const auto& c : {Case{environment(true, 0.2), "flow"}, Case{environment(false, 0.2), "cave"},
                          Case{environment(true, 0.8), "cave"}}) {
        Motion m = tank();
        m.bold = 0.9;  // a bold turtle cares little for caves in a bright clean tank
        m.rng = fixed(0.5);
        m.pos = {0.5, 0.6};
        // At a boldness of 0.9 the cave's ordinary interest is only 0.94 − 0.49 × 0.9 = 0.499, so
        // a win for the cave here must come from the dark or the foul water.
        ASSERT_TRUE(m.consider(pieces, c.env, false));
        EXPECT_EQ(m.kind, c.kind) << c.env.dump();
    }
}

TEST(MotionChoice, TheBankCountsEvenInAnEmptyRoomTank) {
    Motion m = tank(profile(), "room");
    m.rng = fixed(0.1);  // below the 0.3 chance of a free choice in an empty tank
    m.pos = {0.5, 0.6};
    m.decide(json::array(), environment());
    EXPECT_TRUE(velmora::is_true(m.focus["bank"]));
    EXPECT_EQ(m.kind, "bask");
    EXPECT_EQ(phases(m).front(), "approach");
    // The bank is left toward the room's open water, whatever side the turtle came from.
    EXPECT_EQ(m.route.back().phase, "dip");
    EXPECT_EQ(m.route.back().point, (Vec2{0.321, 0.656}));
}

TEST(MotionChoice, TheBankCountsForLessOnceTheTankIsFurnished) {
    // A stone bed and the bank at the same distance: the bed's 0.56 beats the bank's 0.9 × 0.58.
    json pieces = json::array({piece("stone1", 0.793, 0.477)});
    Motion m = tank(profile(), "room");
    m.rng = fixed(0.5);
    // The turtle stands midway, 0.293 from the bank at 0.207 and 0.293 from the bed at 0.793, so
    // distance favours neither. The shares are then 0.56 against 0.522.
    m.pos = {0.5, 0.477};
    ASSERT_TRUE(m.consider(pieces, environment(), false));
    EXPECT_EQ(m.kind, "bed");
}

TEST(MotionChoice, DecideChoosesFreelyByChanceOrAlwaysWhenTheWaterIsFoul) {
    json pieces = json::array({piece("stone4", 0.6, 0.6)});
    struct Case {
        double draw;
        double waste;
        bool visits;
    };
    // The first two draws sit on either side of the chance used in a furnished tank. The third
    // would refuse by a wide margin, yet waste of 0.73 makes the choice certain.
    for (const auto& c : {Case{0.65, 0.2, true}, Case{0.67, 0.2, false}, Case{0.99, 0.73, true}}) {
        Motion m = tank();
        m.rng = fixed(c.draw);
        m.decide(pieces, environment(true, c.waste));
        EXPECT_EQ(!m.focus.empty(), c.visits) << c.draw << " " << c.waste;
        if (!c.visits) {
            EXPECT_EQ(m.phase, "roam");
        }
    }
}

TEST(MotionChoice, LookingAroundWhileRoamingOnlySeesPiecesWithinReach) {
    // Reach: 0.118 × perspective × √size for a plant; a big plant is noticed from farther away.
    Motion m = tank();
    m.rng = fixed(0.0);
    // The reach shrinks with depth in the picture. The turtle is put 0.005 outside it and later
    // 0.005 inside; at 150 percent the reach grows by √1.5, about 1.22, which more than covers the
    // gap.
    double reach = 0.118 * Motion::perspective(0.6);
    m.pos = {0.5 - reach - 0.005, 0.6};
    EXPECT_FALSE(m.consider(json::array({piece("plant1", 0.5, 0.6)}), environment(), true));
    EXPECT_TRUE(m.consider(json::array({piece("plant1", 0.5, 0.6, 0, 150)}), environment(), true));
    m.pos = {0.5 - reach + 0.005, 0.6};
    // Accepting the big plant has put this place on cooldown. Without clearing it the last look
    // would be ignored, whatever the distance.
    m.cooldown.clear();
    EXPECT_TRUE(m.consider(json::array({piece("plant1", 0.5, 0.6)}), environment(), true));
}

TEST(MotionCooldown, ADeclinedPieceIsIgnoredForSevenToThirteenSeconds) {
    json pieces = json::array({piece("plant1", 0.55, 0.6)});
    std::string key = Motion::cooldown_key(pieces[0]);
    for (double u : {0.99, 0.999999}) {
        Motion m = tank();
        m.pos = {0.52, 0.6};
        m.clock = 20.0;
        m.rng = fixed(u);  // above the plant's interest: the turtle passes it by
        EXPECT_FALSE(m.consider(pieces, environment(), true));
        // Checked before the value is read, because reading a missing key through the brackets
        // would quietly insert a zero.
        ASSERT_TRUE(m.cooldown.count(key));
        double until = m.cooldown[key];
        EXPECT_GE(until, 27.0);
        EXPECT_LE(until, 33.0);
        // A draw of 0.99 gives 20 + 7 + 5.94 = 32.94. Low draws cannot be used here, since they
        // would make the turtle accept the plant.
        EXPECT_NEAR(until, 20.0 + 7.0 + 6.0 * u, 1e-9);

        m.rng = fixed(0.0);  // now it would always accept, but the cooldown holds
        m.clock = until - 0.01;
        EXPECT_FALSE(m.consider(pieces, environment(), true));
        // The cooldown also holds for a deliberate choice, not just for a look in passing.
        EXPECT_FALSE(m.consider(pieces, environment(), false));
        // The piece is open again at the very moment the time is reached, not only after it.
        m.clock = until;
        EXPECT_TRUE(m.consider(pieces, environment(), true));
    }
}

TEST(MotionCooldown, AVisitedPieceIsIgnoredForThirtyFiveToFiftySixSecondsAndOldEntriesGo) {
    json pieces = json::array({piece("stone1", 0.6, 0.6)});
    for (double u : {0.0, 0.5, 0.999}) {
        Motion m = tank();
        m.rng = fixed(u);
        m.clock = 100.0;
        // One entry has already run out at clock 100 and the other has not, so the visit must drop
        // the first and keep the second.
        m.cooldown["old(0.1, 0.1)"] = 99.0;
        m.cooldown["later(0.2, 0.2)"] = 140.0;
        m.visit(pieces[0]);
        EXPECT_FALSE(m.cooldown.count("old(0.1, 0.1)"));
        EXPECT_TRUE(m.cooldown.count("later(0.2, 0.2)"));
        double until = m.cooldown[Motion::cooldown_key(pieces[0])];
        // A draw of 0.5 gives 100 + 35 + 10.5 = 145.5 seconds.
        EXPECT_NEAR(until, 100.0 + 35.0 + 21.0 * u, 1e-9);
        EXPECT_FALSE(m.consider(pieces, environment(), false));
        m.clock = until;
        // Even a draw of 0.999 accepts here. A deliberate choice compares interests, whereas a
        // look in passing turned a plant down at 0.99.
        EXPECT_TRUE(m.consider(pieces, environment(), false));
    }
}

TEST(MotionVisit, EachRoleRunsItsChoreography) {
    struct Case {
        std::string item;
        std::vector<std::string> phases;
        std::vector<std::string> labels;
    };
    for (const auto& c : std::vector<Case>{
             {"stone3",
              {"approach", "shore", "climb", "bask", "dip"},
              {"靠近造景", "探向台边", "攀上晒台", "停栖晒背", "滑入水中"}},
             {"plant2",
              {"approach", "weave", "peek", "weave", "surface"},
              {"靠近造景", "钻进草丛", "叶间探头", "草间嬉游", "拨叶游出"}},
             {"wood6",
              {"approach", "hide", "shelter", "surface"},
              {"靠近造景", "探入洞口", "隐蔽休息", "探出洞口"}},
             {"wood1", {"approach", "circle", "surface"}, {"靠近造景", "绕过沉木", "沿木游出"}},
             {"plant6",
              {"approach", "forage", "nose", "surface"},
              {"靠近造景", "贴底搜寻", "探看石隙", "沿滩离开"}},
             {"gear3",
              {"approach", "current", "hover", "surface"},
              {"靠近造景", "逆流轻游", "迎流悬停", "顺流滑行"}},
             {"lamp", {"approach", "inspect", "surface"}, {"靠近造景", "近旁探看", "侧身绕过"}},
         }) {
        Motion m = tank();
        // Far enough from the piece that the approach is not skipped, which would shorten the
        // lists above.
        m.pos = {0.3, 0.5};
        m.visit(piece(c.item, 0.6, 0.6));
        EXPECT_EQ(phases(m), c.phases) << c.item;
        // The running leg's label lives in the activity, so it goes in front, just as its phase
        // does in the other list.
        std::vector<std::string> labels{m.activity};
        for (const Leg& leg : m.route) labels.push_back(leg.label);
        EXPECT_EQ(labels, c.labels) << c.item;
        EXPECT_EQ(m.kind, Motion::role(c.item));
        EXPECT_EQ(m.focus["item"], c.item);
    }
}

TEST(MotionVisit, BaskingLegsClimbOntoTheSeatWaitThereAndSlideOut) {
    Motion m = tank();
    m.rng = fixed(0.5);
    m.pos = {0.3, 0.5};
    json stage = piece("stone9", 0.6, 0.6, 0, 120);
    m.visit(stage);
    // Perspective and piece size multiply, so each offset below is 1.2 times that of a normal
    // piece at the same depth.
    double r = Motion::perspective(0.6) * 1.2;
    Vec2 c{0.6, 0.6}, side = Vec2{0.082, 0.0} * r, front = Vec2{0.0, 0.095} * r;
    // There are five legs, but the approach is already running and is read from the path at the
    // end.
    ASSERT_EQ(m.route.size(), 4u);
    const Leg &shore = m.route[0], &climb = m.route[1], &bask = m.route[2], &dip = m.route[3];
    expect_near(shore.point, c - 0.86 * side + 0.56 * front);
    EXPECT_DOUBLE_EQ(shore.rate, 0.041);
    expect_near(climb.point, c - 0.57 * front);
    EXPECT_DOUBLE_EQ(climb.dry, 1.0);
    EXPECT_DOUBLE_EQ(climb.bend, -0.11);
    // Basking waits where the climb ended. A different point would not move the turtle smoothly,
    // since this leg has no rate.
    EXPECT_EQ(bask.point, climb.point);
    EXPECT_DOUBLE_EQ(bask.rate, 0.0);
    // With the draw at 0.5 the rest on the stage lasts 6.8 + 3.1 = 9.9 seconds.
    EXPECT_NEAR(bask.wait, 6.8 + 6.2 * 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(bask.dry, 1.0);
    // The slide must end in swimmable water, so this target goes through the scene's limits,
    // unlike the points on and beside the stage.
    expect_near(dip.point, m.safe_water(c + 1.25 * side + 1.23 * front));
    EXPECT_DOUBLE_EQ(dip.dry, 0.0);
    EXPECT_DOUBLE_EQ(dip.rate, 0.066);
    EXPECT_DOUBLE_EQ(dip.bend, 0.1);
    // The approach ends at the entry on the near side.
    expect_near(m.path[3], (c - side + 0.55 * front).clamped(Motion::LOW, Motion::HIGH));
}

TEST(MotionVisit, ComesInFromTheTurtlesSideButAlwaysTurnsInwardNearTheWalls) {
    struct Case {
        double turtle_x, piece_x;
        double dir;
    };
    // The first two cases enter from the turtle's own side. In the last two the piece stands close
    // to a wall with the turtle between them, and the side is reversed so that the entry faces the
    // middle of the tank.
    for (const auto& c : {Case{0.3, 0.6, 1}, Case{0.8, 0.6, -1}, Case{0.1, 0.17, -1}, Case{0.9, 0.83, 1}}) {
        Motion m = tank();
        m.pos = {c.turtle_x, 0.3};
        m.visit(piece("lamp", c.piece_x, 0.6));
        // The inspect leg stands at c − side: left of the piece when dir is +1.
        Vec2 inspect = m.route.front().point;
        EXPECT_EQ(inspect.x<c.piece_x, c.dir> 0) << c.turtle_x << " → " << c.piece_x;
    }
}

TEST(MotionVisit, NoApproachOrShoreWhenTheTurtleIsAlreadyThere) {
    Motion m = tank();
    json stage = piece("stone3", 0.6, 0.6);
    double r = Motion::perspective(0.6);
    Vec2 lip = Vec2{0.6, 0.6} - 0.86 * Vec2{0.082 * r, 0} + 0.56 * Vec2{0, 0.095 * r};
    // This is the end point of the shore leg, so both legs that lead up to the climb have nothing
    // left to do and are dropped.
    m.pos = lip;
    m.visit(stage);
    EXPECT_EQ(phases(m), (std::vector<std::string>{"climb", "bask", "dip"}));
}

TEST(MotionVisit, TheSideOffsetShrinksAndTiltsAsThePieceTurns) {
    // The inspect leg stands at c − side + 0.28 front, which gives away the side offset.
    for (int angle : {0, 60, 90, 150, 180, 240, 330}) {
        Motion m = tank();
        m.pos = {0.2, 0.4};
        Vec2 c{0.55, 0.6};
        m.visit(piece("lamp", c.x, c.y, angle));
        double r = Motion::perspective(c.y), yaw = angle * std::numbers::pi / 180;
        double cs = std::cos(yaw), sn = std::sin(yaw);
        // At 60° the width falls to 0.082 × 0.8 = 0.0656 and the tilt is 0.037 × 0.866 = 0.032.
        // Multiplying by the sign of the cosine makes half turns equal: 240° gives the same offset
        // as 60°, so a symmetrical piece is not entered from the wrong side.
        Vec2 side = Vec2{0.082 * (0.6 + 0.4 * std::abs(cs)), 0.037 * sn * (cs > 0 ? 1 : cs < 0 ? -1 : 0)} * r;
        expect_near(m.route.front().point, c - side + 0.28 * Vec2{0, 0.095 * r}, 1e-9);
    }
}

TEST(MotionVisit, ATurnedPieceSetsTheLegsAlongItsLength) {
    // At 90° the piece's length runs into the depth; the grass legs then follow it front to back.
    Motion m = tank();
    m.pos = {0.3, 0.6};
    // At zero degrees the length would run sideways instead, along x with 0.078.
    m.visit(piece("plant1", 0.55, 0.55, 90));
    double r = Motion::perspective(0.55);
    Vec2 c{0.55, 0.55};
    Vec2 along = Vec2{0.078 * std::cos(std::numbers::pi / 2), 0.061} * r;
    Vec2 front{0.0, 0.095 * r};
    ASSERT_GE(m.route.size(), 3u);
    // The approach is running, so the first waiting leg is the first pass through the grass and
    // the next one is the peek.
    expect_near(m.route[0].point, c + 0.34 * along - 0.23 * front);
    expect_near(m.route[1].point, c + 0.52 * along - 0.43 * front);
}

TEST(MotionFocus, MovingTurningResizingOrRemovingTheVisitedPieceEndsTheVisit) {
    json original = piece("plant1", 0.6, 0.6);
    struct Case {
        std::string what;
        json pieces;
        bool gives_up;
    };
    json moved = original, turned = original, resized = original;
    moved["x"] = 0.61;
    turned["angle"] = 30;
    resized["size_pct"] = 120;
    // The same piece re-read from a reply: reals where integers were, keys in another order.
    json reread =
        json::parse(R"({"y":0.6,"x":0.6,"item":"plant1","art":"rock","size_pct":100.0,"angle":0.0})");
    // The last case puts a new piece in front of the visited one. The visit must go on, so the
    // piece is found by its values and not by its place in the list.
    for (const auto& c :
         {Case{"moved", json::array({moved}), true}, Case{"turned", json::array({turned}), true},
          Case{"resized", json::array({resized}), true}, Case{"removed", json::array(), true},
          Case{"re-read", json::array({reread}), false},
          Case{"another added", json::array({piece("stone1", 0.2, 0.5), original}), false}}) {
        Motion m = tank();
        m.pos = {0.3, 0.6};
        m.visit(original);
        // One frame with the piece untouched shows that the visit survives by itself, so a visit
        // that ends in the next frame ends because of the change.
        m.advance(1.0 / 60, json::array({original}), environment());
        ASSERT_EQ(m.phase, "approach");
        m.advance(1.0 / 60, c.pieces, environment());
        if (c.gives_up) {
            EXPECT_EQ(m.phase, "roam") << c.what;
            EXPECT_TRUE(m.focus.empty()) << c.what;
        } else {
            EXPECT_EQ(m.phase, "approach") << c.what;
            EXPECT_EQ(m.focus["item"], "plant1") << c.what;
        }
    }
}

TEST(MotionFocus, ABaskingTurtleSlidesInWhenItsStageGoesOrTheLightOrWaterTurns) {
    json stage = piece("stone3", 0.55, 0.6);
    json moved = stage;
    moved["angle"] = 60;
    struct Case {
        std::string what;
        json pieces;
        json env;
    };
    for (const auto& c : {Case{"light off", json::array({stage}), environment(false)},
                          Case{"foul water", json::array({stage}), environment(true, 0.72)},
                          Case{"stage turned", json::array({moved}), environment()},
                          Case{"stage removed", json::array(), environment()}}) {
        Motion m = tank(profile("slider"));
        m.pos = {0.35, 0.6};
        m.visit(stage);
        ASSERT_TRUE(run_until(m, "bask", json::array({stage}), environment())) << c.what;
        // Lets the turtle settle on the stage before the conditions change; half a second is far
        // less than the shortest rest of 6.8.
        m.advance(0.5, json::array({stage}), environment());
        ASSERT_EQ(m.phase, "bask");
        EXPECT_NEAR(m.dry, 1.0, 1e-12);
        // A single frame must be enough, because the stage and the conditions are looked at on
        // each advance and not just when a leg ends.
        m.advance(1.0 / 60, c.pieces, c.env);
        EXPECT_EQ(m.phase, "dip") << c.what;
        EXPECT_EQ(m.activity, "滑入水中") << c.what;
        EXPECT_TRUE(m.focus.empty()) << c.what;
        ASSERT_FALSE(m.route.empty()) << c.what;
        // The slide is running and a roam already waits behind it, so the turtle has somewhere to
        // go once it is wet.
        EXPECT_EQ(m.route[0].phase, "roam") << c.what;
        // Once in the water it roams on.
        ASSERT_TRUE(run_until(m, "roam", c.pieces, c.env, 30.0)) << c.what;
        EXPECT_LT(m.dry, 0.01);
    }
}

TEST(MotionFocus, DryRisesDuringTheClimbAndSplashesMarkTheWayInAndOut) {
    json stage = piece("stone3", 0.55, 0.6);
    json pieces = json::array({stage});
    Motion m = tank(profile("slider"));
    m.pos = {0.35, 0.6};
    m.visit(stage);
    // Drops any splash from before the climb, so the count below starts at zero.
    m.splashes.clear();
    ASSERT_TRUE(run_until(m, "climb", pieces, environment()));
    EXPECT_EQ(m.splashes.size(), 1u);
    // The search stops on the first frame of the climb, where the turtle has hardly left the
    // water.
    EXPECT_LT(m.dry, 0.05);
    ASSERT_TRUE(run_until(m, "bask", pieces, environment()));
    EXPECT_DOUBLE_EQ(m.dry, 1.0);
    m.splashes.clear();
    ASSERT_TRUE(run_until(m, "dip", pieces, environment()));
    EXPECT_EQ(m.splashes.size(), 1u);  // leaving the stage
    // The loop stops on the first frame after the slide, and its limit of one minute keeps a stuck
    // slide from hanging the test.
    for (int i = 0; i < 60 * 60 && m.phase == "dip"; ++i) m.advance(1.0 / 60, pieces, environment());
    EXPECT_EQ(m.splashes.size(), 2u);  // and entering the water
    EXPECT_DOUBLE_EQ(m.dry, 0.0);
}

TEST(MotionDirect, FeedingABaskingTurtlePlansDipThenFeedThenEat) {
    json stage = piece("stone3", 0.55, 0.6);
    Motion m = tank(profile("slider"));
    m.pos = {0.35, 0.6};
    m.visit(stage);
    ASSERT_TRUE(run_until(m, "bask", json::array({stage}), environment()));
    // The turtle is dry, so the slide comes first. Feeding replaces the rest of the visit and does
    // not wait for the basking to end.
    m.direct({0.7, 0.7}, true);
    EXPECT_EQ(phases(m), (std::vector<std::string>{"dip", "feed", "eat"}));
    EXPECT_TRUE(m.focus.empty());
    EXPECT_EQ(m.route[0].label, "正在觅食");
    // Food draws the turtle at 0.091, well above the 0.032 to 0.055 of roaming.
    EXPECT_DOUBLE_EQ(m.route[0].rate, 0.091);
    EXPECT_EQ(m.route[1].label, "水边进食");
    EXPECT_DOUBLE_EQ(m.route[1].wait, 1.9);
    EXPECT_EQ(m.route[0].point, (Vec2{0.7, 0.7}));
    // Eating happens where the feeding leg ended, so the turtle stays still for the whole wait.
    EXPECT_EQ(m.route[1].point, (Vec2{0.7, 0.7}));
}

TEST(MotionDirect, ATapCallsTheTurtleToSafeWaterWithoutEating) {
    Motion m = tank(profile(), "room");
    m.direct({0.05, 0.3}, false);
    EXPECT_EQ(phases(m), (std::vector<std::string>{"call"}));
    EXPECT_EQ(m.activity, "靠近水面");
    EXPECT_DOUBLE_EQ(m.legs, 0.068);
    // The tap lies left of the water and above its limit. In the room x is moved to 0.15 and y to
    // 0.74, so the turtle stops beside the bank and does not swim into it.
    EXPECT_EQ(m.path[3], m.safe_water({0.05, 0.3}));
}

TEST(MotionNature, TheWildTurtleOnlyRoams) {
    json pieces =
        json::array({piece("stone4", 0.5, 0.6), piece("plant1", 0.6, 0.6), piece("stone3", 0.4, 0.6)});
    Motion m(velmora::seeded_random(3));
    m.reset(profile("slider"), json::object(), true, "wild");
    // Waste of 0.9 would force a visit in a tank; outdoors even that finds nothing to go to.
    EXPECT_FALSE(m.consider(pieces, environment(true, 0.9), false));
    std::set<std::string> seen;
    // Five minutes of frames, long enough for many choices, with the focus checked on each one.
    for (int i = 0; i < 60 * 300; ++i) {
        m.advance(1.0 / 60, pieces, environment(true, 0.9));
        seen.insert(m.phase);
        ASSERT_TRUE(m.focus.empty());
    }
    EXPECT_EQ(seen, (std::set<std::string>{"roam", "idle"}));
}

TEST(MotionAdvance, AFlipperNeverBasksEvenBesideAStage) {
    json pieces =
        json::array({piece("stone3", 0.5, 0.62), piece("wood10", 0.3, 0.7), piece("plant1", 0.7, 0.6)});
    for (std::uint64_t seed : {1, 2, 3}) {
        Motion m(velmora::seeded_random(seed));
        // The room adds its bank to the two stages in the list, so the turtle meets three places
        // it must refuse.
        m.reset(profile("flipper"), json::object(), false, "room");
        std::set<std::string> seen;
        for (int i = 0; i < 60 * 400; ++i) {
            m.advance(1.0 / 60, pieces, environment());
            seen.insert(m.phase);
            ASSERT_NE(m.kind, "bask") << "seed " << seed;
            ASSERT_LT(m.dry, 0.001);
        }
        // Shows that the run was not empty: the turtle did visit pieces while it passed the stages
        // by.
        EXPECT_TRUE(seen.count("weave")) << "the plant is still visited";
    }
}

TEST(MotionAdvance, ALongLifeKeepsEveryInvariant) {
    // Phases with the labels they may carry; every leg the motion ever runs must be one of these.
    const std::map<std::string, std::set<std::string>> labels{
        {"roam", {"底栖探索", "鳍肢巡游", "水域探索"}},
        {"idle", {"水中静息"}},
        {"approach", {"靠近造景"}},
        {"shore", {"探向台边"}},
        {"climb", {"攀上晒台"}},
        {"bask", {"停栖晒背"}},
        {"dip", {"滑入水中"}},
        {"weave", {"钻进草丛", "草间嬉游"}},
        {"peek", {"叶间探头"}},
        {"surface", {"拨叶游出", "探出洞口", "沿木游出", "沿滩离开", "顺流滑行", "侧身绕过"}},
        {"hide", {"探入洞口"}},
        {"shelter", {"隐蔽休息"}},
        {"circle", {"绕过沉木"}},
        {"forage", {"贴底搜寻"}},
        {"nose", {"探看石隙"}},
        {"current", {"逆流轻游"}},
        {"hover", {"迎流悬停"}},
        {"inspect", {"近旁探看"}},
        {"feed", {"正在觅食"}},
        {"eat", {"水边进食"}},
        {"call", {"靠近水面"}}};
    // The list holds one piece for each role, some turned and some scaled between 40 and 160
    // percent, so the curves are tried with unusual offsets too.
    json pieces =
        json::array({piece("stone3", 0.3, 0.5), piece("stone4", 0.7, 0.7, 90), piece("plant2", 0.5, 0.45),
                     piece("wood1", 0.6, 0.55, 210, 160), piece("stone1", 0.4, 0.75),
                     piece("gear4", 0.8, 0.5), piece("lamp", 0.2, 0.8, 300, 40)});
    std::set<std::string> seen;
    for (std::string background : {"room", "pond", "deep"}) {
        Motion m(velmora::seeded_random(11));
        m.reset(profile("slider"), json{{"bold", 0.2}, {"explore", 0.9}}, false, background);
        double dt = 1.0 / 60;
        for (int i = 0; i < 60 * 900; ++i) {
            // Breaks in every 97 seconds, first with food and then with a call in turn. The
            // interval does not divide the winter and light periods, so the interruptions fall on
            // different situations.
            if (i % (60 * 97) == 0) m.direct({0.5, 0.6}, (i / (60 * 97)) % 2 == 0);
            // Winter rest switches every 200 seconds, in the middle of whatever the turtle is
            // doing.
            m.resting_winter = (i / (60 * 200)) % 2 == 1;
            // Copied before the advance, because the heading is overwritten by it and the turn is
            // the difference between the two.
            Vec2 before = m.heading;
            // The light goes out for the last 30 seconds of each 150, which also catches turtles
            // that are basking at that moment.
            m.advance(dt, pieces, environment(i % (60 * 150) > 60 * 120 ? false : true));
            seen.insert(m.phase);
            ASSERT_TRUE(labels.count(m.phase)) << m.phase;
            ASSERT_TRUE(labels.at(m.phase).count(m.activity)) << m.phase << " " << m.activity;
            ASSERT_GE(m.pos.x, Motion::LOW.x - 1e-12);
            ASSERT_LE(m.pos.x, Motion::HIGH.x + 1e-12);
            ASSERT_GE(m.pos.y, Motion::LOW.y - 1e-12);
            ASSERT_LE(m.pos.y, Motion::HIGH.y + 1e-12);
            // Past the middle of a roaming leg the turtle is held in the water, however far the curve bows.
            if (m.phase == "roam" && m.elapsed >= 0.6 * m.duration) {
                // Passing a point through the limits leaves it unchanged only if it is already
                // inside, so this compares the position with itself.
                ASSERT_NEAR(m.pos.x, m.safe_water(m.pos).x, 1e-12);
                ASSERT_NEAR(m.pos.y, m.safe_water(m.pos).y, 1e-12);
            }
            ASSERT_GE(m.dry, 0.0);
            ASSERT_LE(m.dry, 1.0);
            ASSERT_GE(m.effort, 0.0);
            ASSERT_LE(m.effort, 1.2);
            ASSERT_NEAR(m.heading.length(), 1.0, 1e-9);
            // The cross and dot products give the angle between the old and the new heading
            // directly, with no jump where a full circle closes.
            double turned =
                std::abs(std::atan2(before.x * m.heading.y - before.y * m.heading.x, before.dot(m.heading)));
            // At 60 frames a second this allows about 0.053 radians, or 3 degrees, per frame;
            // outside the grass the tighter limit below allows about 2.1 degrees.
            ASSERT_LE(turned, dt * 3.2 + 1e-9);
            if (m.phase == "weave") continue;
            ASSERT_LE(turned, dt * 2.25 + 1e-6) << m.phase;
            ASSERT_LE(m.elapsed, m.duration);
        }
    }
    // Over fifteen minutes in three tanks every kind of piece is visited.
    for (const char* p :
         {"bask", "shelter", "peek", "circle", "nose", "hover", "inspect", "eat", "call", "idle"})
        EXPECT_TRUE(seen.count(p)) << p;
}

TEST(MotionAdvance, EffortHoldsStillInTheCurrentAndRisesOnTheClimb) {
    Motion m = tank();
    json pieces = json::array({piece("gear3", 0.55, 0.6)});
    m.pos = {0.35, 0.6};
    m.visit(pieces[0]);
    ASSERT_TRUE(run_until(m, "hover", pieces, environment()));
    // Two seconds give the effort time to settle at its holding value, although the turtle is
    // hardly moving.
    for (int i = 0; i < 120; ++i) m.advance(1.0 / 60, pieces, environment());
    ASSERT_EQ(m.phase, "hover");
    EXPECT_NEAR(m.effort, 0.47, 0.01);

    Motion k = tank(profile("slider"));
    json stage = json::array({piece("stone3", 0.55, 0.6)});
    k.pos = {0.35, 0.6};
    k.visit(stage[0]);
    ASSERT_TRUE(run_until(k, "climb", stage, environment()));
    // The climb starts slowly along its curve, yet the turtle strains from the first moment.
    k.effort = 0.0;
    // Six frames are a tenth of a second, so an effort that closes on 0.58 at a rate of 6 per
    // second has reached 0.58 × (1 − e^−0.6), about 0.262.
    for (int i = 0; i < 6; ++i) k.advance(1.0 / 60, stage, environment());
    ASSERT_EQ(k.phase, "climb");
    EXPECT_GT(k.effort, 0.58 * (1 - std::exp(-0.6)) - 1e-9);
}

TEST(MotionAdvance, WorksBeforeAnyResetAndIgnoresABackwardClock) {
    Motion m(velmora::seeded_random(5));
    // No reset has set a species, a background or a first leg, and the environment has no entries,
    // so the first frame must plan a path from defaults alone.
    m.advance(1.0 / 60, json::array(), json::object());
    EXPECT_EQ(m.path.size(), 4u);
    EXPECT_FALSE(m.phase.empty());
    Vec2 at = m.pos;
    double clock = m.clock;
    m.advance(-5.0, json::array(), json::object());
    // NaN compares false with everything, so a test for a negative step alone would let it through
    // and spoil the clock and the position for good.
    m.advance(std::nan(""), json::array(), json::object());
    // Exact equality is meant: a refused step must not change the position even by rounding.
    EXPECT_EQ(m.pos, at);
    EXPECT_DOUBLE_EQ(m.clock, clock);
}
