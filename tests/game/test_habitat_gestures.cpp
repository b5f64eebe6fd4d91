// The habitat gestures on their own, without a widget or a window: the intents a press, a drag, a
// pinch and the wheel turn into, and the mouse mute after two fingers.
#include <gtest/gtest.h>

#include "game/habitat_gestures.hpp"

using namespace velmora;
using K = Intent::Kind;

namespace {

// Plays the view's part for the gestures: one piece at (0.3, 0.6), hit within 0.05 of its centre.
// c.pieces points at this object's own member, so an Editor must not be copied or moved.
struct Editor {
    json pieces = json::array({json{{"item", "stone0"}, {"x", 0.3}, {"y", 0.6}, {"size_pct", 100}}});
    GestureContext c;
    HabitatGestures g;
    Editor() {
        c.mode = HabitatMode::Edit;
        c.pieces = &pieces;
        c.piece_at = [](Vec2 uv) { return (uv - Vec2{0.3, 0.6}).length() < 0.05 ? 0 : -1; };
        c.ticks_ms = 1000;
    }
};

std::vector<K> kinds(const Intents& in) {
    std::vector<K> out;
    for (const Intent& i : in) out.push_back(i.kind);
    return out;
}

}  // namespace

TEST(HabitatGestures, ADragOfAPieceSelectsItHoldsItAndMovesItOnRelease) {
    Editor e;
    Intents out;
    ASSERT_TRUE(e.g.press(1, {0.31, 0.61}, e.c, out));
    EXPECT_EQ(kinds(out), std::vector<K>{K::Select});
    // The press only reports the selection; the test has to store it in the context by hand.
    e.c.selected = 0;
    // The grab at 0.31 lies 0.01 right of the piece's 0.3, so the pointer at 0.51 puts the piece
    // at 0.5.
    Intents held = e.g.move({0.51, 0.71}, e.c);
    ASSERT_EQ(kinds(held), std::vector<K>{K::Drag});
    EXPECT_NEAR(held[0].at.x, 0.5, 1e-9) << "the grab offset is kept";
    Intents done = e.g.release(1, {0.51, 0.71}, e.c);
    EXPECT_EQ(kinds(done), (std::vector<K>{K::DragEnded, K::Move, K::Released}));
    EXPECT_NEAR(done[1].at.y, 0.7, 1e-9);
    EXPECT_EQ(e.g.dragging(), -1);

    // A press that barely moves sends no move, but the release still reports the piece.
    e.g.press(1, {0.3, 0.6}, e.c, out);
    EXPECT_EQ(kinds(e.g.release(1, {0.305, 0.6}, e.c)), (std::vector<K>{K::DragEnded, K::Released}));
}

TEST(HabitatGestures, APinchOnTheSelectedPieceScalesItAndMutesTheMouseAfterwards) {
    Editor e;
    e.c.selected = 0;
    e.g.touch(HabitatGestures::Finger::Down, 1, {100, 100}, e.c);
    e.g.touch(HabitatGestures::Finger::Down, 2, {200, 100}, e.c);
    // The spread grows from 100 to 150 pixels, so the size of 100 % becomes 150 %.
    Intents b = e.g.touch(HabitatGestures::Finger::Move, 2, {250, 100}, e.c);
    ASSERT_EQ(kinds(b), std::vector<K>{K::Scale});
    EXPECT_EQ(b[0].percent, 150);
    e.c.preview_pct = 150;
    Intents up = e.g.touch(HabitatGestures::Finger::Up, 2, {250, 100}, e.c);
    ASSERT_EQ(kinds(up), std::vector<K>{K::RequestScale});
    EXPECT_EQ(up[0].percent, 150);

    Intents out;
    // The last finger event came at tick 1000. MUTE_MS - 1 later is the last muted millisecond,
    // and one tick more ends the mute.
    e.c.ticks_ms += HabitatGestures::MUTE_MS - 1;
    EXPECT_TRUE(e.g.press(1, {0.5, 0.5}, e.c, out)) << "consumed";
    EXPECT_FALSE(e.g.down()) << "but no press while muted";
    e.c.ticks_ms += 1;
    e.g.press(1, {0.5, 0.5}, e.c, out);
    EXPECT_TRUE(e.g.down());
}

TEST(HabitatGestures, TheWheelStepsTheZoomAndTwoFingersOutsideTheEditorZoomByTheirSpread) {
    Editor e;
    e.c.mode = HabitatMode::Watch;
    e.c.zoom = 1.2;
    Intents out;
    EXPECT_TRUE(e.g.wheel(1, e.c, out));
    EXPECT_FALSE(e.g.wheel(0, e.c, out));
    // The zero step returned false and added nothing, so out holds one intent from two calls.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_DOUBLE_EQ(out[0].value, 1.2 + HabitatGestures::WHEEL_STEP);

    e.g.touch(HabitatGestures::Finger::Down, 1, {0, 0}, e.c);
    EXPECT_TRUE(e.g.touch(HabitatGestures::Finger::Down, 2, {100, 0}, e.c).empty()) << "the first spread only measures";
    Intents z = e.g.touch(HabitatGestures::Finger::Move, 2, {150, 0}, e.c);
    ASSERT_EQ(kinds(z), std::vector<K>{K::Zoom});
    // This is 1.8, above the 1.65 at which the view stops, so the intent carries the unbounded
    // zoom.
    EXPECT_DOUBLE_EQ(z[0].value, 1.2 * 1.5);
}
