// The habitat view without a GPU: what configure starts afresh and what it keeps, the evening and
// season parameters, feeding and eating, facing, depth order of the decor, the explorer, winter rest,
// and the scene frozen while off screen.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "support/stand_in_art.hpp"
#include "habitat_fixture.hpp"

using namespace velmora;
using fakes::Scene;

namespace {

// A piece's position as the turtle motion compares it.
json piece_record(const std::string& item, const std::string& art, double x, double y, int size = 100) {
    return json{{"item", item}, {"art", art}, {"x", x}, {"y", y}, {"angle", 0}, {"size_pct", size}};
}

float param(const std::shared_ptr<kit::Material>& m, const std::string& name) {
    auto v = m->get(name);
    return v ? std::get<float>(*v) : -1.f;
}

}  // namespace

TEST(HabitatView, SetZoomKeepsWithinOneToOnePointSixFive) {
    Scene s;
    s.view->configure(false, "N01", HabitatMode::Watch);
    for (auto [asked, got] : {std::pair{0.5, 1.0}, {2.0, 1.65}, {1.3, 1.3}, {1.0, 1.0}, {1.65, 1.65}}) {
        s.view->set_zoom(asked);
        EXPECT_DOUBLE_EQ(s.view->zoom(), got) << asked;
        EXPECT_FLOAT_EQ(s.view->layers().scale, float(got)) << "the layers follow the zoom";
    }
    s.view->set_zoom(std::nan(""));
    EXPECT_DOUBLE_EQ(s.view->zoom(), 1.65) << "a value that is no number changes nothing";
}

TEST(HabitatView, ARebuildOfTheSameSceneKeepsTheAnimationAndANewSceneStartsAfresh) {
    Scene s;
    s.view->configure(false, "N01", HabitatMode::Watch);
    s.run(2.0);
    s.view->set_zoom(1.4);
    s.view->approach("gather");
    Vec2 swum = s.view->pos();
    double clock = s.view->scene().trail.clock;
    ASSERT_GT(clock, 1.9);

    s.view->configure(false, "N01", HabitatMode::Watch);  // a rebuild: nothing changed
    EXPECT_DOUBLE_EQ(s.view->zoom(), 1.4);
    EXPECT_EQ(s.view->pos(), swum);
    EXPECT_DOUBLE_EQ(s.view->scene().trail.clock, clock) << "the turtle keeps its plan";
    EXPECT_FALSE(s.view->scene().ripples.empty());

    s.view->configure(true, "N01", HabitatMode::Watch);  // the nature world is a new scene
    EXPECT_DOUBLE_EQ(s.view->zoom(), 1.0);
    EXPECT_TRUE(s.view->scene().ripples.empty());
    EXPECT_TRUE(s.view->scene().task.empty());
    EXPECT_EQ(s.view->scene().walker, (Vec2{0.48, 0.67}));
    EXPECT_DOUBLE_EQ(s.view->scene().trail.clock, 0.0) << "and a new turtle";
    EXPECT_EQ(s.view->pos(), (Vec2{0.57, 0.59})) << "the wild turtle starts where the nature world places it";
}

TEST(HabitatView, AnotherIndividualOfTheSameSpeciesIsANewTurtleEvenInTheSameTank) {
    Scene s;
    s.view->configure(false, "N01", HabitatMode::Watch);
    s.run(1.0);
    s.view->feed();
    s.session.game["turtles"]["N01"]["uuid"] = "another-individual";
    s.view->configure(false, "N01", HabitatMode::Watch);
    EXPECT_DOUBLE_EQ(s.view->scene().trail.clock, 0.0);
    EXPECT_TRUE(s.view->scene().pellets.empty());
    EXPECT_DOUBLE_EQ(s.view->scene().face, 1.0);
}

TEST(HabitatView, ChangingTheModeCancelsGesturesAndKeepsTheSelectionOnlyForTheEditorInTheSameScene) {
    Scene s;
    s.session.piece("stone0", "rock", 0.3, 0.7);
    s.view->configure(false, "N01", HabitatMode::Watch);
    s.view->scene().selected = 0;
    s.press({0.9, 0.12});
    s.view->configure(false, "N01", HabitatMode::Edit);
    EXPECT_EQ(s.view->selected(), 0) << "the main screen chose the piece as it opened the editor";
    EXPECT_FALSE(s.view->down());
    s.view->preview_size(150);
    s.view->configure(false, "N01", HabitatMode::Watch);
    EXPECT_EQ(s.view->selected(), -1);
    EXPECT_EQ(s.view->preview_pct(), 0);
    s.view->configure(true, "N01", HabitatMode::Edit);
    EXPECT_EQ(s.view->mode(), HabitatMode::Watch) << "there is no decor editor in the nature world";
}

TEST(HabitatView, TheEveningLookRunsFromSevenInTheEveningToSixInTheMorningAtUtcPlusEight) {
    const json lit = json{{"light", true}};
    // 16:00 UTC is midnight at UTC+8.
    const std::int64_t midnight = (1'700'000'000 / 86400) * 86400 - 8 * 3600;
    auto at = [&](int h, int m) { return midnight + h * 3600 + m * 60; };
    ASSERT_EQ(((midnight + 8 * 3600) % 86400), 0);
    for (auto [h, m, evening] : {std::tuple{19, 0, true}, {5, 59, true}, {6, 0, false}, {18, 59, false}, {0, 0, true}, {12, 0, false}})
        EXPECT_EQ(HabitatScene::evening_at(at(h, m), lit), evening) << h << ":" << m;
    EXPECT_TRUE(HabitatScene::evening_at(at(12, 0), json{{"light", false}})) << "the tank light off";

    Scene s;
    s.session.game_time = at(12, 0);
    s.view->configure(false, "N01", HabitatMode::Watch);
    EXPECT_FLOAT_EQ(param(s.view->water(), "evening"), 0.f);
    Rules::environment(s.session.game)["light"] = false;
    s.view->configure(true, "N01", HabitatMode::Watch);
    EXPECT_FLOAT_EQ(param(s.view->water(), "evening"), 1.f) << "the current tank's light counts in the nature world too";
}

TEST(HabitatView, ConfigureSetsTheSeasonTintAndTheMotionPreference) {
    Scene s;
    std::int64_t season = 86400 * std::int64_t(as_int(s.session.rules().economy("season_days")));
    const kit::Color tints[4] = {{1, 1, 1, 1}, kit::Color::hex("#fffbea"), kit::Color::hex("#ffeacb"), kit::Color::hex("#e8f0ff")};
    for (int k = 0; k < 4; ++k) {
        s.session.game_time = as_int(s.session.game["created"]) + k * season + 60;
        s.view->configure(false, "N01", HabitatMode::Watch);
        EXPECT_EQ(std::get<kit::Color>(*s.view->water()->get("season_tint")), tints[k]) << "season " << k;
    }
    s.session.motion_on = false;
    s.view->configure(false, "N01", HabitatMode::Watch);
    EXPECT_FLOAT_EQ(param(s.view->water(), "motion"), 0.f);
    s.run(0.5);
    EXPECT_FLOAT_EQ(param(s.view->swimmer(), "phase"), 0.f);
    EXPECT_FLOAT_EQ(param(s.view->swimmer(), "stroke"), 0.f);
}

TEST(HabitatView, VariationComesFromTheSeedOrAStableHashOfTheSpecies) {
    EXPECT_DOUBLE_EQ(HabitatScene::variation_of(json{{"seed", 83 * 5 + 41}}, "N01"), 41.0 / 82.0);
    EXPECT_DOUBLE_EQ(HabitatScene::variation_of(json{{"seed", 83 * 7 + 82}}, "N01"), 1.0);
    double a = HabitatScene::variation_of(json::object(), "R06");
    EXPECT_DOUBLE_EQ(a, HabitatScene::variation_of(json::object(), "R06"));
    EXPECT_GE(a, 0.0);
    EXPECT_LE(a, 1.0);

    Scene s("R06");
    s.session.game["turtles"]["R06"]["seed"] = 83 * 2 + 10;
    s.view->configure(false, "R06", HabitatMode::Watch);
    EXPECT_FLOAT_EQ(param(s.view->swimmer(), "variation"), float(10.0 / 82.0));
    EXPECT_FLOAT_EQ(param(s.view->swimmer(), "flipper"), 1.f);
    EXPECT_FLOAT_EQ(param(s.view->swimmer(), "side_neck"), 0.f);
}

TEST(HabitatView, TheTurtleIsDrawnFromItsPictureBesideItsPartMask) {
    Scene s;  // no packaged art: the stand-in picture, and a mask read from the shared layout
    s.view->configure(false, "N01", HabitatMode::Watch);
    Vec2 size = s.view->picture_size();
    ASSERT_GT(size.x, 0.0);
    ASSERT_TRUE(s.view->turtle().texture);
    EXPECT_EQ(s.view->turtle().texture->width(), int(2 * size.x));
    EXPECT_EQ(s.view->turtle().texture->height(), int(size.y));
    EXPECT_NEAR(s.view->drawn_width(), s.view->scene().body_width, 1e-9) << "sized by the picture, not the sheet";

    kit::Image picture = art::stand_in_species("N01");
    kit::Image mask = art::parts_mask(picture);
    auto at = [&](const kit::Image& img, double lx, double ly) {  // a point of the 768 × 576 layout
        int x = int(lx * img.width / 768.0), y = int(ly * img.height / 576.0);
        const std::uint8_t* p = img.rgba.data() + (std::size_t(y) * img.width + x) * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    for (auto [lx, ly, red, alpha] : {std::tuple{350.0, 277.0, 0, 255}, {600.0, 276.0, 40, 255}, {520.0, 420.0, 80, 255},
                                      {205.0, 170.0, 200, 255}, {20.0, 20.0, 0, 0}}) {
        auto m = at(mask, lx, ly);
        EXPECT_EQ(m[0], red) << lx << ", " << ly;
        EXPECT_EQ(m[3], alpha) << lx << ", " << ly;
    }
    EXPECT_GT(at(mask, 600.0, 276.0)[1], at(mask, 530.0, 276.0)[1]) << "the weight grows toward the tip";

    // The sheet keeps the picture on its left and takes a mask of another size texel by texel.
    kit::Image big;
    big.width = mask.width * 2, big.height = mask.height * 2;
    big.rgba.resize(std::size_t(big.width) * big.height * 4);
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x)
            std::copy_n(mask.rgba.data() + (std::size_t(y / 2) * mask.width + x / 2) * 4, 4,
                        big.rgba.data() + (std::size_t(y) * big.width + x) * 4);
    kit::Image sheet = swimmer_sheet(picture, big);
    ASSERT_EQ(sheet.width, 2 * picture.width);
    EXPECT_EQ(sheet.crop(0, 0, picture.width, picture.height).rgba, picture.rgba);
    EXPECT_EQ(sheet.crop(picture.width, 0, picture.width, picture.height).rgba, mask.rgba);
}

TEST(HabitatView, FoodFallsTowardTheMiddleNearAnEdgeAndOnTheFacingSideElsewhere) {
    for (auto [x, face, right] : {std::tuple{0.2, -1.0, true}, {0.5, -1.0, false}, {0.5, 1.0, true}, {0.8, 1.0, false}}) {
        Scene s;
        s.view->configure(false, "N01", HabitatMode::Watch);
        s.view->scene().trail.pos = {x, 0.6};
        s.view->scene().face = face;
        s.view->feed();
        ASSERT_EQ(s.view->scene().pellets.size(), 5u);
        EXPECT_EQ(s.view->scene().pellets[0].x > x, right) << "at x " << x << " facing " << face;
        EXPECT_EQ(s.view->scene().trail.phase, "feed");
    }
}

TEST(HabitatView, PelletsGoOneEveryQuarterSecondOfEatingEachLeavingARipple) {
    Scene s;
    s.view->configure(false, "N01", HabitatMode::Watch);
    s.view->feed();
    for (int k = 0; k < 1200 && s.view->scene().trail.phase != "eat"; ++k) s.view->update(1.0 / 120);
    ASSERT_EQ(s.view->scene().trail.phase, "eat");
    ASSERT_EQ(s.view->scene().pellets.size(), 5u) << "none is eaten before the turtle arrives";
    s.view->scene().ripples.clear();
    std::vector<std::size_t> left;
    for (double t = 0; t < 1.3; t += 0.05) {
        s.view->update(0.05);
        left.push_back(s.view->scene().pellets.size());
    }
    // left[k] is the count after (k + 1) × 0.05 s of eating.
    EXPECT_EQ(left[3], 5u);   // 0.20 s
    EXPECT_EQ(left[5], 4u);   // 0.30 s
    EXPECT_EQ(left[10], 3u);  // 0.55 s
    EXPECT_EQ(left[20], 1u);  // 1.05 s
    EXPECT_EQ(left[25], 0u);  // 1.30 s
    EXPECT_EQ(s.view->scene().ripples.size(), 5u);
}

TEST(HabitatView, AnInterruptedFeedingLosesItsPelletsAtOnce) {
    Scene s;
    s.view->configure(false, "N01", HabitatMode::Watch);
    s.view->scene().trail.pos = {0.3, 0.5};
    s.view->arrange_animal();
    s.view->feed();
    s.view->tap({0.75, 0.7});  // water, far from the turtle and any piece
    EXPECT_TRUE(s.view->scene().pellets.empty());
    EXPECT_EQ(s.view->scene().trail.phase, "call");
    s.view->update(1.0 / 60);
    EXPECT_EQ(s.view->current_behavior(), "靠近水面");
}

TEST(HabitatView, TheTurtleFacesItsHeadingOnlyWhenItMovesClearlySideways) {
    Scene s;
    s.view->configure(false, "N01", HabitatMode::Watch);
    for (auto [hx, before, after] : {std::tuple{-0.5, 1.0, -1.0}, {0.1, -1.0, -1.0}, {0.2, -1.0, 1.0}, {-0.1, 1.0, 1.0}}) {
        s.view->scene().face = before;
        s.view->scene().trail.heading = Vec2{hx, std::sqrt(1 - hx * hx)};
        s.view->scene().mode = HabitatMode::Edit;  // the motion stays put, the rules of the view still run
        s.view->move_turtle(1.0 / 60);
        EXPECT_DOUBLE_EQ(s.view->scene().face, after) << hx;
    }
}

TEST(HabitatView, TheTiltFollowsTheHeadingOrThePoseOfThePhaseMirroredByTheFacing) {
    // Headings at 45° down to the right and up to the left (the head rises either way: a mirrored
    // sprite turns the other way round), steep, then phases with a pose of their own.
    const double down = 0.48 * std::atan2(0.7071, 0.7071);
    for (auto [phase, hx, hy, target] : {std::tuple{"swim", 0.7071, 0.7071, down}, {"swim", -0.7071, -0.7071, down},
                                         {"swim", 0.2, 0.98, 0.59}, {"bask", 0.7071, 0.7071, -0.04},
                                         {"peek", -1.0, 0.0, 0.24}, {"peek", 1.0, 0.0, -0.24}}) {
        Scene s;
        s.view->configure(false, "N01", HabitatMode::Edit);  // the motion stays put, the rules of the view still run
        s.view->scene().trail.phase = phase;
        s.view->scene().trail.heading = Vec2{hx, hy};
        for (int k = 0; k < 240; ++k) s.view->move_turtle(1.0 / 60);
        EXPECT_NEAR(s.view->scene().body_turn, target, 1e-4) << phase << " heading " << hx << ", " << hy;
    }
    // From a tilt near a half turn the shorter way round is through ±π, not back through 0.
    Scene s;
    s.view->configure(false, "N01", HabitatMode::Edit);
    s.view->scene().trail.phase = "peek";
    s.view->scene().trail.heading = Vec2{1.0, 0.0};
    s.view->scene().body_turn = 3.0;
    s.view->move_turtle(1.0 / 60);
    EXPECT_GT(s.view->scene().body_turn, 3.0);
}

TEST(HabitatView, InTheEditorTheLimbsIdleAtTheRestCadenceOfTheirGait) {
    // One second at rest (force 0, rest 0.16): the phase grows by the gait's cadence × 0.16.
    for (auto [species, cadence] : {std::pair{"N01", 3.8}, {"R06", 3.1}, {"N04", 2.25}, {"N05", 2.25}, {"R01", 3.8}}) {
        Scene s(species);
        s.view->configure(false, species, HabitatMode::Edit);
        double before = s.view->scene().swim_phase;
        for (int k = 0; k < 60; ++k) s.view->move_turtle(1.0 / 60);
        EXPECT_NEAR(s.view->scene().swim_phase - before, cadence * 0.16, 1e-9) << species;
        EXPECT_FLOAT_EQ(param(s.view->swimmer(), "stroke"), 0.16f) << species;
    }
}

TEST(HabitatView, TheSwimmerIsWetterForBottomWalkersAndReachesOnlyInItsReachingPhases) {
    for (auto [species, wet] : {std::pair{"N01", 0.78}, {"R01", 0.78}, {"N04", 0.95}, {"N05", 0.95}, {"R06", 0.95}}) {
        Scene s(species);
        s.view->configure(false, species, HabitatMode::Edit);
        s.view->scene().trail.dry = 0.25;
        s.view->arrange_animal();
        EXPECT_FLOAT_EQ(param(s.view->swimmer(), "immersion"), float(wet * 0.75)) << species;
    }
    Scene s;
    s.view->configure(false, "N01", HabitatMode::Edit);
    for (auto [phase, reach] : {std::pair{"eat", 1.f}, {"peek", 1.f}, {"nose", 1.f}, {"climb", 1.f}, {"bask", 0.f},
                                {"feed", 0.f}, {"shelter", 0.f}}) {
        s.view->scene().trail.phase = phase;
        s.view->move_turtle(1.0 / 60);
        EXPECT_FLOAT_EQ(param(s.view->swimmer(), "reach"), reach) << phase;
    }
}

TEST(HabitatView, AnEmptyTankOfAPlayerWithTurtlesElsewhereShowsNoTurtle) {
    Scene s;
    s.view->configure(false, "N01", HabitatMode::Watch);
    EXPECT_TRUE(s.view->turtle_visible());
    s.session.game["active"] = "";
    s.view->configure(false, "N01", HabitatMode::Watch);
    EXPECT_FALSE(s.view->turtle_visible());
    EXPECT_FALSE(s.view->turtle().visible);
    s.session.game["turtles"] = json::object();  // before the first adoption
    s.view->configure(false, "N03", HabitatMode::Watch);
    EXPECT_TRUE(s.view->turtle_visible());
}

TEST(HabitatView, DecorStandsInFrontOfOrBehindTheTurtleByGroundPointAndWhatTheTurtleDoes) {
    Scene s;
    s.view->configure(false, "N01", HabitatMode::Watch);
    Motion& t = s.view->scene().trail;
    t.pos = {0.5, 0.5};
    t.dry = 0.0;
    // Every kind of piece by its foot against the turtle's: no role is drawn over a turtle nearer the
    // viewer (a log pile just in front of a turtle at the front edge covers it).
    for (const auto& [q, front] : std::vector<std::pair<json, bool>>{
             {piece_record("stone0", "rock", 0.3, 0.501), true},
             {piece_record("stone0", "rock", 0.3, 0.499), false},
             {piece_record("wood3", "wood", 0.3, 0.51, 200), true},
             {piece_record("wood3", "wood", 0.3, 0.49, 200), false},
             {piece_record("plant3", "plant", 0.3, 0.505), true},
             {piece_record("plant3", "plant", 0.3, 0.495), false},
         })
        EXPECT_EQ(s.view->scene().foreground_piece(q), front) << q.dump();

    json stage = piece_record("stone3", "rock", 0.3, 0.9);
    EXPECT_TRUE(s.view->scene().foreground_piece(stage));
    t.dry = 0.2;
    EXPECT_FALSE(s.view->scene().foreground_piece(stage)) << "a turtle out of the water is drawn over every stage";
    t.dry = 0.0;
    t.focus = stage;
    EXPECT_FALSE(s.view->scene().foreground_piece(stage)) << "nor in front of the stage it is visiting";
}

// A piece's contact shadow lies under its foot and reaches well out below it (so the picture does not
// cover it), and turns and grows with the piece; grass throws a narrower one.
TEST(HabitatView, ADecorContactShadowFollowsThePiecesSizeAndAngle) {
    const Vec2 tex{200, 120}, extent{1280, 720};
    auto shadow_of = [&](int angle, int size, const char* item = "wood3", const char* art = "wood") {
        json q = piece_record(item, art, 0.5, 0.6, size);
        q["angle"] = angle;
        Affine t = pose::project(q, tex, extent, {0.5, 0.6});
        return std::pair{t, contact_shadow(t, tex, pose::foot(q, tex), std::string(art) == "plant")};
    };
    auto [t0, flat] = shadow_of(0, 100);
    Vec2 foot = t0.apply(pose::foot(piece_record("wood3", "wood", 0.5, 0.6), tex));
    EXPECT_GT(flat.centre.y, foot.y) << "below where the piece stands";
    EXPECT_GT(flat.centre.y + flat.across.length(), foot.y + 0.12 * tex.y * t0.y.length())
        << "reaching well out from under the piece";
    EXPECT_NEAR(flat.along.length(), 0.47 * t0.x.length() * tex.x, 1e-9);

    auto [t1, big] = shadow_of(0, 200);
    EXPECT_NEAR(big.along.length(), 2.0 * flat.along.length(), 1e-6) << "it grows with the piece";
    EXPECT_NEAR(big.across.length(), 2.0 * flat.across.length(), 1e-6);

    auto [t2, turned] = shadow_of(40, 100);
    Vec2 axis = t2.x / t2.x.length(), along = turned.along / turned.along.length();
    EXPECT_NEAR(axis.x * along.x + axis.y * along.y, 1.0, 1e-9) << "it lies along the piece as it turns";
    EXPECT_GT(std::abs(along.y), 0.05);

    auto [t3, tuft] = shadow_of(0, 100, "plant3", "plant");
    EXPECT_LT(tuft.along.length(), 0.6 * flat.along.length());
    for (Vec2 p : flat.outline(1.0, 8)) EXPECT_GT(p.y, flat.centre.y - flat.across.length() - 1e-9);
}

// A turtle going into its cave: behind the rock from the start, fading in and out over the ease
// rather than popping, with its wake hidden; after it leaves it stays behind until clear of the face;
// the editor keeps a hiding turtle behind its cave too.
TEST(HabitatView, AHidingTurtleIsBehindItsShelterWithItsWakeAndEasesInAndOut) {
    Scene s;
    json cave = piece_record("stone4", "rock", 0.5, 0.5);
    s.session.piece("stone4", "rock", 0.5, 0.5);
    s.view->configure(false, "N01", HabitatMode::Watch);
    HabitatScene& sc = s.view->scene();
    Motion& t = sc.trail;
    // Only the shelter's easing runs here; the motion stays where the test puts it.
    auto frame = [&](double dt) { sc.ease_shelter(dt, s.view->pieces()); };
    t.pos = {0.5, 0.53};  // its feet in front of the cave's
    t.focus = s.view->pieces()[0];
    t.phase = "hide";
    frame(0.1);
    EXPECT_TRUE(sc.foreground_piece(s.view->pieces()[0])) << "behind its shelter though its feet are in front";
    EXPECT_FALSE(sc.wake_shown());
    double part = sc.turtle_opacity();
    EXPECT_GT(part, 0.5) << "fading, not gone at once";
    EXPECT_LT(part, 1.0);
    for (int k = 0; k < 10; ++k) frame(0.1);
    EXPECT_NEAR(sc.turtle_opacity(), 0.15, 1e-9) << "inside";

    std::vector<int> order = sc.draw_order(s.view->pieces());
    EXPECT_EQ(order, (std::vector<int>{HabitatScene::TURTLE_SLOT, 0}));

    sc.mode = HabitatMode::Edit;
    EXPECT_TRUE(sc.foreground_piece(s.view->pieces()[0])) << "the editor does not draw a hiding turtle over its cave";
    sc.mode = HabitatMode::Watch;

    // Out again: it fades back in behind the rock and stays there while still at its face.
    t.phase = "roam";
    t.focus = json();
    frame(0.2);
    EXPECT_GT(sc.turtle_opacity(), 0.15);
    EXPECT_LT(sc.turtle_opacity(), 1.0);
    for (int k = 0; k < 10; ++k) frame(0.1);
    EXPECT_DOUBLE_EQ(sc.turtle_opacity(), 1.0);
    EXPECT_TRUE(sc.wake_shown());
    EXPECT_TRUE(sc.foreground_piece(s.view->pieces()[0])) << "still at the cave's face";
    t.pos = {0.5, 0.7};
    frame(0.1);
    EXPECT_FALSE(sc.foreground_piece(s.view->pieces()[0])) << "clear of the rock, by feet again";
}

// The draw order is back to front by ground points, the turtle among the pieces, and the editor's
// selected piece last.
TEST(HabitatView, TheDrawOrderFollowsGroundPointsWithTheSelectedPieceOnTop) {
    Scene s;
    s.session.piece("stone0", "rock", 0.3, 0.7);
    s.session.piece("plant3", "plant", 0.6, 0.4);
    s.session.piece("wood3", "wood", 0.5, 0.82);
    s.session.piece("stone3", "rock", 0.7, 0.55);
    s.view->configure(false, "N01", HabitatMode::Watch);
    HabitatScene& sc = s.view->scene();
    sc.trail.pos = {0.5, 0.6};
    sc.trail.dry = 0.0;
    sc.trail.focus = json();
    const int T = HabitatScene::TURTLE_SLOT;
    EXPECT_EQ(sc.draw_order(s.view->pieces()), (std::vector<int>{1, 3, T, 0, 2}));
    sc.trail.pos = {0.5, 0.8};  // at the front edge, just behind the log pile
    EXPECT_EQ(sc.draw_order(s.view->pieces()), (std::vector<int>{1, 3, 0, T, 2}));
    sc.mode = HabitatMode::Edit;
    sc.selected = 1;
    EXPECT_EQ(sc.draw_order(s.view->pieces()), (std::vector<int>{3, 0, T, 2, 1}));
}

TEST(HabitatView, InTheEditorTheSelectedPieceIsDrawnOverTheTurtle) {
    Scene s;
    s.session.piece("stone0", "rock", 0.3, 0.3);
    s.session.piece("stone0", "rock", 0.7, 0.3);
    s.view->configure(false, "N01", HabitatMode::Edit);
    kit::Canvas ground, surface;
    s.view->draw_ground(ground);
    s.view->draw_surface(surface);
    std::size_t ground_none = ground.command_count(), surface_none = surface.command_count();
    s.view->scene().selected = 1;
    ground.clear();
    surface.clear();
    s.view->draw_ground(ground);
    s.view->draw_surface(surface);
    EXPECT_LT(ground.command_count(), ground_none) << "it leaves the ground canvas";
    EXPECT_GT(surface.command_count(), surface_none + 5) << "and comes on the surface with its selection marks";
}

TEST(HabitatView, TheNatureWorldShowsNoDecorAndItsTurtleOnlyRoams) {
    Scene s;
    s.session.piece("stone4", "rock", 0.5, 0.6);
    s.view->configure(true, "N01", HabitatMode::Watch);
    EXPECT_TRUE(s.view->pieces().empty());
    for (int k = 0; k < 40; ++k) {
        s.run(1.0);
        EXPECT_TRUE(s.view->scene().trail.focus.is_null());
    }
}

TEST(HabitatView, TheExplorerReportsItsArrivalOnceAndAnArrowKeyCancelsTheActivity) {
    Scene s;
    std::vector<std::string> reached;
    s.view->reached.subscribe([&](const std::string& a) { reached.push_back(a); });
    s.session.game["region"] = 2;  // the reed marsh: dry ground around every site
    s.view->configure(true, "N01", HabitatMode::Watch);
    s.view->approach("observe");
    EXPECT_EQ(s.view->scene().destination, s.view->scene().sites[1]);
    s.run(3.0);
    EXPECT_EQ(reached, std::vector<std::string>{"observe"});
    EXPECT_EQ(s.view->scene().walker, s.view->scene().sites[1]);

    s.view->approach("restore");
    s.run(0.2);
    s.session.keys = {-1, 0};
    s.run(0.1);
    s.session.keys = {};
    s.run(3.0);
    EXPECT_EQ(reached.size(), 1u) << "the walk goes on without the activity";
    EXPECT_TRUE(s.view->scene().task.empty());

    s.session.keys = {1, 1};  // a diagonal is as fast as a straight step
    Vec2 from = s.view->scene().walker;
    s.view->update(0.0);
    EXPECT_NEAR((s.view->scene().destination - from).length(), 0.12, 1e-9);
}

// The explorer keeps to each region's dry ground: in the lotus pond the bank above the water, so a
// site out on the pond is worked from the shore; and its feet stay clear of the captions over the
// view, zoomed or not.
TEST(HabitatView, TheExplorerKeepsToDryGroundAndClearOfTheCaptions) {
    Scene s;
    s.session.game["region"] = 0;  // the lotus pond
    s.view->configure(true, "N01", HabitatMode::Watch);
    HabitatScene& sc = s.view->scene();
    const WaterShape& pond = WaterShape::of("lotus");
    ASSERT_LT(pond.walk_high.y, pond.low.y) << "the pond's walk lies above its water";
    s.run(0.1);
    auto on_ground = [&](Vec2 p) {
        return p.x >= pond.walk_low.x - 1e-9 && p.x <= pond.walk_high.x + 1e-9 && p.y >= pond.walk_low.y - 1e-9 &&
               p.y <= pond.walk_high.y + 1e-9;
    };
    EXPECT_TRUE(on_ground(sc.walker)) << "its home on the water gives way to the bank";
    std::vector<std::string> reached;
    s.view->reached.subscribe([&](const std::string& a) { reached.push_back(a); });
    s.view->approach("gather");
    EXPECT_TRUE(on_ground(sc.destination));
    EXPECT_NEAR(sc.destination.x, sc.sites[0].x, 1e-9) << "the shore nearest the site";
    s.run(3.0);
    EXPECT_EQ(reached, std::vector<std::string>{"gather"});
    s.session.keys = {0, 1};  // walking toward the water stops at the bank
    s.run(1.0);
    s.session.keys = {};
    EXPECT_TRUE(on_ground(sc.walker));
    EXPECT_NEAR(sc.walker.y, pond.walk_high.y, 1e-9);

    // Anywhere, at any zoom, a point under a caption moves out of it (in the view's own fractions).
    s.session.game["region"] = 2;
    s.view->configure(true, "N01", HabitatMode::Watch);
    for (double zoom : {1.0, 1.3, 1.65}) {
        sc.zoom = zoom;
        for (Vec2 p : {Vec2{0.1, 0.86}, Vec2{0.2, 0.8}, Vec2{0.05, 0.5}, Vec2{0.95, 0.34}}) {
            Vec2 v = Vec2{0.5, 0.5} + (sc.walkable(p) - Vec2{0.5, 0.5}) * zoom;
            for (const auto& c : HabitatScene::OVERLAYS)
                EXPECT_FALSE(v.x > c.low.x && v.x < c.high.x && v.y > c.low.y + 1e-9 && v.y < c.high.y)
                    << "zoom " << zoom << " at " << p.x << ", " << p.y;
        }
    }
    sc.zoom = 1.0;
    EXPECT_EQ(sc.walkable({0.5, 0.6}), (Vec2{0.5, 0.6})) << "open ground is left alone";
}

TEST(HabitatView, TheTurtleRestsThroughWinterOnlyUnderTheBrumationPlan) {
    Scene s;
    std::int64_t season = 86400 * as_int(s.session.rules().economy("season_days"));
    s.session.game_time = as_int(s.session.game["created"]) + 3 * season + 60;
    s.view->configure(false, "N01", HabitatMode::Watch);
    s.view->update(0.1);
    EXPECT_FALSE(s.view->scene().trail.resting_winter) << "natural light";
    Rules::environment(s.session.game)["winter"] = "平稳越冬";
    s.view->update(0.1);
    EXPECT_TRUE(s.view->scene().trail.resting_winter);
    s.view->configure(true, "N01", HabitatMode::Watch);
    s.view->update(0.1);
    EXPECT_FALSE(s.view->scene().trail.resting_winter) << "only in the tank";
}

TEST(HabitatView, TheSceneIsFrozenWhileOffScreen) {
    Scene s;
    s.view->configure(false, "N01", HabitatMode::Watch);
    s.run(0.5);
    double age = s.view->scene().age;
    EXPECT_GT(age, 0.45);
    auto held = s.view->detach();
    s.run(0.5);
    EXPECT_DOUBLE_EQ(s.view->scene().age, age) << "detached between rebuilds";
    s.view = static_cast<Habitat*>(s.ui.root().attach(std::move(held)));
    s.view->visible = false;
    s.run(0.5);
    EXPECT_DOUBLE_EQ(s.view->scene().age, age) << "hidden";
    s.view->visible = true;
    s.run(0.5);
    EXPECT_GT(s.view->scene().age, age);
}

TEST(HabitatView, NothingMovesBeforeTheFirstConfigure) {
    Scene s;
    s.run(0.5);
    EXPECT_DOUBLE_EQ(s.view->scene().age, 0.0);
    kit::Canvas c;
    s.view->draw_ground(c);
    s.view->draw_surface(c);
    EXPECT_EQ(c.command_count(), 0u);
}

TEST(HabitatView, TheStartDecodesTheScenesOwnPicturesFirstAndTheOtherDecorAfter) {
    Scene s;
    s.session.piece("stone0", "rock", 0.3, 0.7);
    s.session.piece("plant1", "plant", 0.6, 0.6);
    const json& st = s.session.state();
    auto list = HabitatLooks::first_pictures(s.session.rules(), st);
    std::vector<std::string> paths;
    for (const auto& [path, alpha] : list) {
        paths.push_back(path);
        EXPECT_EQ(alpha, path.find("/decor/") != std::string::npos) << path << ": only decor keeps its alpha";
    }
    const json& kind = get(get(s.session.rules().catalog, "habitats"), as_text(get(st, "habitat")));
    ASSERT_GE(paths.size(), 8u);
    EXPECT_EQ(paths[0], HabitatLooks::background_path(as_text(kind[1])));
    EXPECT_EQ(paths[2], paths[1].substr(0, paths[1].rfind('.')) + ".parts.webp") << "the turtle and its part mask";
    std::vector<std::string> decor(paths.begin() + 3, paths.end());
    ASSERT_EQ(decor.size(), 5u);
    EXPECT_EQ(std::set<std::string>(decor.begin(), decor.begin() + 2),
              (std::set<std::string>{HabitatLooks::decor_path("rock"), HabitatLooks::decor_path("plant")}))
        << "the decor the pieces use comes before the rest";

    json gate = json::object();
    EXPECT_EQ(HabitatLooks::first_pictures(s.session.rules(), gate),
              (std::vector<std::pair<std::string, bool>>{{"assets/art/login.webp", false}}));
}
