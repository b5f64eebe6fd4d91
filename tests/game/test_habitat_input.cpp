// The habitat view's gestures through the kit's input routing: taps against drags, long presses,
// dragging decor, pinching a piece or the zoom, the mouse mute after two fingers, the wheel, taps in
// both worlds, and hit tests by the opacity of the decor pictures.
#include <gtest/gtest.h>

#include <cmath>

#include "habitat_fixture.hpp"

using namespace velmora;
using fakes::Scene;
using Phase = kit::TouchEvent::Phase;

namespace {

// Records every notification the view sends, with whether a press was still held at the time.
struct Heard {
    std::vector<std::string> inspected, reached;
    // The flag tells a selection sent by the press itself, true, from one sent after the release,
    // false.
    std::vector<std::pair<int, bool>> selected;
    std::vector<int> previewed, requested;
    // The callbacks hold this object's address, so a Heard must stay where it was made and be
    // alive whenever the view sends something. Changes written straight into the scene by a test
    // send nothing and are not recorded.
    explicit Heard(Habitat& v) {
        v.inspected.subscribe([this](const std::string& id) { inspected.push_back(id); });
        v.reached.subscribe([this](const std::string& a) { reached.push_back(a); });
        v.selected_piece.subscribe([this, &v](int i) { selected.emplace_back(i, v.down()); });
        v.scale_previewed.subscribe([this](int p) { previewed.push_back(p); });
        v.scale_requested.subscribe([this](int p) { requested.push_back(p); });
    }
};

// A texel of a decor texture whose opacity is as asked, the nearest to `near` (texture pixels).
Vec2 texel_where(const kit::Texture& tex, bool opaque, Vec2 near) {
    // Comes back as (-1, -1) when no texel fits.
    Vec2 best{-1, -1};
    double best_d = 1e18;
    for (int y = 0; y < tex.height(); ++y)
        for (int x = 0; x < tex.width(); ++x) {
            // Opaque means above the 15 % threshold of the hit test, clear means exactly zero. The
            // faint texels between the two fit neither search, so no test rests on a soft edge. A
            // texel without readable alpha counts as clear.
            bool solid = tex.alpha_at(x, y).value_or(0) / 255.0 > 0.15;
            bool clear = tex.alpha_at(x, y).value_or(0) == 0;
            if (opaque ? !solid : !clear) continue;
            // Measured from the middle of the texel, hence the half, and the result is that middle
            // too.
            double d = (Vec2{x + 0.5, y + 0.5} - near).length();
            if (d < best_d) best_d = d, best = {x + 0.5, y + 0.5};
        }
    return best;
}

// The turtle parked far from where a test taps, and placed there for the hit distances.
void park_turtle(Habitat& v, Vec2 at = {0.15, 0.35}) {
    v.scene().trail.pos = at;
    v.arrange_animal();
}

}  // namespace

// ---- taps, presses and drags -----------------------------------------------------------------

TEST(HabitatInput, InWatchModeAShortReleaseIsATapAndALongerOneDoesNothing) {
    Scene s;
    s.view->configure(false, "N01", HabitatMode::Watch);
    park_turtle(*s.view);
    // The two releases stray by 0.039 and 0.041, one on each side of the distance up to which a
    // press still counts as a tap.
    s.press({0.7, 0.7});
    s.release({0.7 + 0.039, 0.7});
    EXPECT_EQ(s.view->scene().trail.phase, "call") << "the turtle is called to the tapped water";
    EXPECT_EQ(s.view->scene().ripples.size(), 1u);

    // Put back to roaming, so that a second call would show as a change.
    s.view->scene().trail.phase = "roam";
    s.press({0.7, 0.7});
    s.release({0.7 + 0.041, 0.7});
    EXPECT_EQ(s.view->scene().trail.phase, "roam");
    EXPECT_EQ(s.view->scene().ripples.size(), 1u);
    EXPECT_FALSE(s.view->down());
}

TEST(HabitatInput, ThePointersScenePositionUndoesTheZoomAboutTheCentre) {
    Scene s;
    s.view->configure(false, "N01", HabitatMode::Watch);
    s.view->set_zoom(1.5);
    // The centre is the one point the zoom leaves in place, so it maps to itself at any zoom.
    s.ui.pointer_down({Scene::W / 2, Scene::H / 2});
    EXPECT_NEAR(s.view->gestures().start().x, 0.5, 1e-6);
    EXPECT_NEAR(s.view->gestures().start().y, 0.5, 1e-6);
    // Lifted first, so that the next press starts afresh and records its own start.
    s.ui.pointer_up({Scene::W / 2, Scene::H / 2});
    s.ui.pointer_down({0, 0});
    // At a zoom of 1.5 only the middle two thirds of the scene are in view, so the corner lies 0.5
    // / 1.5 from the centre, at about 0.167.
    EXPECT_NEAR(s.view->gestures().start().x, 0.5 - 0.5 / 1.5, 1e-6);
    EXPECT_NEAR(s.view->gestures().start().y, 0.5 - 0.5 / 1.5, 1e-6);
}

TEST(HabitatInput, DraggingAPieceSendsAMoveWithTheGrabOffsetUnclampedAndReselectsIt) {
    Scene s;
    Heard heard(*s.view);
    s.session.piece("stone0", "rock", 0.4, 0.6);
    s.view->configure(false, "N01", HabitatMode::Edit);

    // Grabbed 0.01 to the right of the piece's centre, an offset the whole drag has to keep.
    s.press({0.41, 0.6});
    EXPECT_EQ(heard.selected, (std::vector<std::pair<int, bool>>{{0, true}})) << "sent while the press is held";
    EXPECT_EQ(s.view->selected(), 0);
    // The piece would go to (0.98, 0.97), but it is drawn held back at (0.92, 0.88). Only the
    // drawing is bounded this way: the action sent on release carries the unbounded place.
    s.move({0.99, 0.97});
    EXPECT_NEAR(s.view->gestures().drag_uv().x, 0.92, 1e-9) << "drawn inside the tank";
    EXPECT_NEAR(s.view->gestures().drag_uv().y, 0.88, 1e-9);
    s.release({0.99, 0.97});
    ASSERT_EQ(s.session.actions.size(), 1u);
    const auto& [op, args] = s.session.actions[0];
    EXPECT_EQ(op, "decor");
    EXPECT_EQ(args["mode"], "move");
    EXPECT_EQ(args["index"], 0);
    EXPECT_EQ(args["item"], "stone0");
    EXPECT_NEAR(args["x"].get<double>(), 0.98, 1e-5) << "the pointer plus the grab offset, for the rules to clamp";
    EXPECT_NEAR(args["y"].get<double>(), 0.97, 1e-5);
    // The release selects the piece once more, and by then the press is already over.
    EXPECT_EQ(heard.selected.back(), (std::pair{0, false}));
    EXPECT_EQ(s.view->gestures().dragging(), -1);
}

TEST(HabitatInput, ADragOfAtMostPointZeroOneTwoSendsNoMoveButReselects) {
    Scene s;
    Heard heard(*s.view);
    s.session.piece("stone0", "rock", 0.4, 0.6);
    s.view->configure(false, "N01", HabitatMode::Edit);
    s.press({0.4, 0.6});
    // A shift of 0.011 stays just under the 0.012 that a drag must exceed to count as a move.
    s.move({0.4 + 0.011, 0.6});
    s.release({0.4 + 0.011, 0.6});
    EXPECT_TRUE(s.session.actions.empty());
    EXPECT_EQ(heard.selected, (std::vector<std::pair<int, bool>>{{0, true}, {0, false}}));
    EXPECT_EQ(s.view->selected(), 0);
}

TEST(HabitatInput, InTheEditorATapBesideThePiecesClearsTheSelection) {
    Scene s;
    Heard heard(*s.view);
    s.session.piece("stone0", "rock", 0.4, 0.6);
    s.view->configure(false, "N01", HabitatMode::Edit);
    // Written straight into the scene, so the only notification heard is the one that clears it.
    s.view->scene().selected = 0;
    s.press({0.8, 0.3});
    s.release({0.8, 0.3});
    EXPECT_EQ(s.view->selected(), -1);
    // The false flag shows that the selection is cleared on release and not on press, when the
    // gesture could still become something else.
    EXPECT_EQ(heard.selected, (std::vector<std::pair<int, bool>>{{-1, false}}));
}

TEST(HabitatInput, ASecondFingerDuringADragEndsItWithoutAMove) {
    Scene s;
    Heard heard(*s.view);
    s.session.piece("stone0", "rock", 0.4, 0.6);
    s.view->configure(false, "N01", HabitatMode::Edit);
    s.press({0.4, 0.6});
    s.move({0.6, 0.6});
    // The first finger goes down where the mouse already holds the piece, as when a platform sends
    // touches and mouse events for the same finger.
    s.finger(Phase::Down, 1, s.at({0.6, 0.6}));
    s.finger(Phase::Down, 2, s.at({0.7, 0.6}));
    EXPECT_EQ(s.view->gestures().dragging(), -1) << "the piece is drawn at its stored place again";
    EXPECT_FALSE(s.view->down());
    s.finger(Phase::Up, 2, s.at({0.7, 0.6}));
    s.finger(Phase::Up, 1, s.at({0.6, 0.6}));
    // The mouse release arrives last. It finds no press to finish, so it sends neither a move nor
    // a second selection.
    s.release({0.6, 0.6});
    EXPECT_TRUE(s.session.actions.empty());
    EXPECT_EQ(heard.selected.size(), 1u) << "only the press selected it";
}

TEST(HabitatInput, ALongPressOnTheTurtleInspectsItAndTheReleaseIsNoTap) {
    Scene s;
    Heard heard(*s.view);
    s.view->configure(false, "N01", HabitatMode::Watch);
    s.run(0.1);
    Vec2 at = s.view->pos();
    s.press(at);
    // Nothing has happened after 0.5 s and the turtle is inspected by 0.6 s, so the hold time lies
    // between the two.
    s.run(0.5);
    EXPECT_TRUE(heard.inspected.empty());
    s.run(0.1);
    EXPECT_EQ(heard.inspected, std::vector<std::string>{"N01"});
    // Counted before the release, because a tap on water would add a ripple.
    std::size_t ripples = s.view->scene().ripples.size();
    s.release(at);
    EXPECT_EQ(heard.inspected.size(), 1u);
    EXPECT_EQ(s.view->scene().ripples.size(), ripples) << "no tap followed";

    // Asks for the position again, since the turtle may have swum on while time ran.
    s.press(s.view->pos());
    // A shift of 0.03 would still pass as a tap in the test above, so a long press allows less
    // wandering than a tap does.
    s.move(s.view->pos() + Vec2{0.03, 0});
    s.run(0.7);
    EXPECT_EQ(heard.inspected.size(), 1u) << "a press that wandered is no long press";
}

// ---- two fingers ---------------------------------------------------------------------------------

TEST(HabitatInput, APinchOnTheSelectedPiecePreviewsAndRequestsTheSpreadSize) {
    Scene s;
    Heard heard(*s.view);
    s.session.piece("stone0", "rock", 0.4, 0.6);
    s.view->configure(false, "N01", HabitatMode::Edit);
    s.view->scene().selected = 0;
    // Fingers are given in screen pixels, unlike press and move, which take fractions of the
    // scene.
    s.finger(Phase::Down, 1, {300, 300});
    s.finger(Phase::Down, 2, {400, 300});
    s.finger(Phase::Move, 2, {450, 300});
    EXPECT_EQ(s.view->preview_pct(), 150);
    EXPECT_EQ(heard.previewed.back(), 150);
    // The length of the pose's x axis grows with the drawn size, so comparing it with a projection
    // at 150 % shows that the preview reaches the drawing.
    EXPECT_EQ(s.view->piece_pose(0).x.length(),
              pose::project(s.view->pieces()[0], {280, 210}, {Scene::W, Scene::H}, {0.4, 0.6}, 150).x.length())
        << "the piece is drawn at the previewed size";
    EXPECT_EQ(s.session.game["tanks"]["pond"][0]["size_pct"], 100) << "the record is untouched";
    // A spread of 500 over a start of 100 asks for 500 %, which is held at 200.
    s.finger(Phase::Move, 2, {800, 300});
    EXPECT_EQ(s.view->preview_pct(), 200);
    // Back to 150 %, because the size is worked out from the first spread and not from the last
    // preview. Otherwise the bound reached just before would leave its mark.
    s.finger(Phase::Move, 2, {450, 300});
    s.finger(Phase::Up, 2, {450, 300});
    EXPECT_EQ(heard.requested, std::vector<int>{150});
    EXPECT_EQ(s.view->gestures().pinch_piece(), -1);
    EXPECT_EQ(s.view->preview_pct(), 150) << "kept until the main screen has saved it";
}

TEST(HabitatInput, FingersThatStartCloseAreMeasuredFromTwelvePixels) {
    Scene s;
    Heard heard(*s.view);
    s.session.piece("stone0", "rock", 0.4, 0.6, 0, 100);
    s.view->configure(false, "N01", HabitatMode::Edit);
    s.view->scene().selected = 0;
    s.finger(Phase::Down, 1, {300, 300});
    // The fingers start 5 pixels apart, and dividing by so small a spread would make the size jump
    // at the slightest movement. With 12 as the least divisor, the piece already shrinks to 42 %
    // when the second finger lands.
    s.finger(Phase::Down, 2, {305, 300});
    EXPECT_DOUBLE_EQ(s.view->gestures().pinch_start(), 12.0);
    EXPECT_EQ(heard.previewed.back(), 42) << "100 × 5 / 12";
    s.finger(Phase::Move, 2, {310, 300});
    // 100 * 10 / 12 = 83.3, rounded to 83.
    EXPECT_EQ(heard.previewed.back(), 83);
}

TEST(HabitatInput, APinchTheSystemCancelsRequestsNothingAndDropsThePreview) {
    Scene s;
    Heard heard(*s.view);
    s.session.piece("stone0", "rock", 0.4, 0.6);
    s.view->configure(false, "N01", HabitatMode::Edit);
    s.view->scene().selected = 0;
    s.finger(Phase::Down, 1, {300, 300});
    s.finger(Phase::Down, 2, {400, 300});
    // By now the preview stands at 160 %, so there is something to drop.
    s.finger(Phase::Move, 2, {460, 300});
    // A cancel ends the pinch as lifting the finger does, but it must not save the size.
    s.finger(Phase::Cancel, 2, {460, 300});
    EXPECT_TRUE(heard.requested.empty());
    EXPECT_EQ(s.view->preview_pct(), 0);
}

TEST(HabitatInput, TwoFingersElsewhereZoomTheScene) {
    Scene s;
    s.view->configure(false, "N01", HabitatMode::Watch);
    s.finger(Phase::Down, 1, {300, 300});
    s.finger(Phase::Down, 2, {400, 300});
    // The second finger only sets the spread to measure from, so the zoom does not jump when it
    // lands.
    EXPECT_DOUBLE_EQ(s.view->zoom(), 1.0);
    s.finger(Phase::Move, 2, {430, 300});
    EXPECT_NEAR(s.view->zoom(), 1.3, 1e-9);
    // A spread of 300 over 100 asks for a zoom of 3, which is held at 1.65.
    s.finger(Phase::Move, 2, {600, 300});
    EXPECT_DOUBLE_EQ(s.view->zoom(), 1.65);
    s.finger(Phase::Up, 2, {600, 300});
    // Back to zero, so that the next pair of fingers measures its own first spread.
    EXPECT_DOUBLE_EQ(s.view->gestures().pinch_distance(), 0.0);
}

TEST(HabitatInput, MouseEventsAreMutedFor350MillisecondsAfterTwoFingers) {
    Scene s;
    s.view->configure(false, "N01", HabitatMode::Watch);
    park_turtle(*s.view);
    // The platform's mouse emulation of the first finger, then a second finger.
    s.press({0.7, 0.7});
    s.finger(Phase::Down, 1, s.at({0.7, 0.7}));
    s.finger(Phase::Down, 2, s.at({0.8, 0.7}));
    s.finger(Phase::Up, 2, s.at({0.8, 0.7}));
    s.finger(Phase::Up, 1, s.at({0.7, 0.7}));
    s.release({0.7, 0.7});
    EXPECT_TRUE(s.view->scene().ripples.empty()) << "lifting the fingers after a pinch never taps";

    // The session's clock drives the mute and has not moved since the fingers, so this is one
    // millisecond before its end.
    s.session.ticks += 349;
    s.press({0.7, 0.7});
    EXPECT_FALSE(s.view->down()) << "still muted";
    // The release of a muted press has to pass without effect too.
    s.release({0.7, 0.7});
    s.ui.wheel(s.at({0.5, 0.5}), 0, 1);
    EXPECT_DOUBLE_EQ(s.view->zoom(), 1.0) << "the wheel too";
    // Exactly 350 ms have gone by, and the mouse counts again.
    s.session.ticks += 1;
    s.press({0.7, 0.7});
    EXPECT_TRUE(s.view->down());
}

TEST(HabitatInput, TheEndOfAPiecePinchMutesTheMouseAgain) {
    Scene s;
    s.session.piece("stone0", "rock", 0.4, 0.6);
    s.view->configure(false, "N01", HabitatMode::Edit);
    s.view->scene().selected = 0;
    s.finger(Phase::Down, 1, {300, 300});
    s.finger(Phase::Down, 2, {400, 300});
    // A full second passes during the pinch, so the mute started by the second finger's landing
    // has run out. The press below can be muted only by the finger's lifting.
    s.session.ticks += 1000;
    s.finger(Phase::Up, 2, {400, 300});
    s.session.ticks += 349;
    s.press({0.4, 0.6});
    EXPECT_FALSE(s.view->down());
}

TEST(HabitatInput, EachWheelStepZoomsByPointOneTwoWithinBounds) {
    Scene s;
    s.view->configure(false, "N01", HabitatMode::Watch);
    s.ui.wheel(s.at({0.5, 0.5}), 0, 1);
    EXPECT_NEAR(s.view->zoom(), 1.12, 1e-9);
    // Unbounded, ten more steps would reach 2.32.
    for (int k = 0; k < 10; ++k) s.ui.wheel(s.at({0.5, 0.5}), 0, 1);
    EXPECT_DOUBLE_EQ(s.view->zoom(), 1.65);
    s.ui.wheel(s.at({0.5, 0.5}), 0, -1);
    // One step down from 1.65. The steps past the bound were not stored, so the first step back
    // already shows.
    EXPECT_NEAR(s.view->zoom(), 1.53, 1e-9);
    for (int k = 0; k < 10; ++k) s.ui.wheel(s.at({0.5, 0.5}), 0, -1);
    EXPECT_DOUBLE_EQ(s.view->zoom(), 1.0);
}

// ---- what a tap does -------------------------------------------------------------------------------

TEST(HabitatInput, ATapNearTheTurtleInspectsItEvenOverAPiece) {
    Scene s;
    Heard heard(*s.view);
    s.view->configure(false, "N01", HabitatMode::Watch);
    s.session.piece("stone0", "rock", 0.5, 0.6);
    park_turtle(*s.view, {0.5, 0.6});
    // body_width is in pixels, so it is divided by the scene's width to give a fraction. A fifth
    // of it still lies close enough to count as the turtle.
    s.view->tap({0.5 + 0.2 * s.view->scene().body_width / Scene::W, 0.6});
    EXPECT_EQ(heard.inspected, std::vector<std::string>{"N01"});
    // With no focus set, the rock under the same point was not visited as well.
    EXPECT_TRUE(s.view->scene().trail.focus.is_null());
}

TEST(HabitatInput, ATapOnAPieceSendsTheTurtleThereUnlessItMayNotGoThere) {
    Scene s;
    s.session.piece("stone3", "rock", 0.62, 0.66);
    s.view->configure(false, "N01", HabitatMode::Watch);
    park_turtle(*s.view);
    // Food is put in the water first, to show that visiting a piece clears it away.
    s.view->feed();
    s.view->tap({0.62, 0.66});
    EXPECT_EQ(s.view->scene().trail.kind, "bask") << "visited at once";
    EXPECT_TRUE(s.view->scene().pellets.empty());

    // The same piece and the same tap, with only the light changed, so the refusal comes from the
    // light.
    Rules::environment(s.session.game)["light"] = false;
    // Parked again because the first tap sent the turtle off, and it must not be near enough to be
    // inspected.
    park_turtle(*s.view);
    s.view->tap({0.62, 0.66});
    // A refused piece makes the tap count as one on plain water, which calls the turtle.
    EXPECT_EQ(s.view->scene().trail.phase, "call") << "a stage is no place to bask with the light off";
    EXPECT_TRUE(s.view->scene().trail.focus.is_null());
}

TEST(HabitatInput, InTheNatureWorldATapNearASiteSendsTheExplorerThereAndElsewhereJustWalks) {
    Scene s;
    Heard heard(*s.view);
    s.session.game["region"] = 2;  // the reed marsh: dry ground around every site
    s.view->configure(true, "N01", HabitatMode::Watch);
    park_turtle(*s.view, {0.2, 0.42});
    Vec2 observe = s.view->scene().sites[1];
    // 27 pixels beside the site, which is near enough to count as the site.
    s.view->tap(observe + Vec2{27.0 / Scene::W, 0});
    EXPECT_EQ(s.view->scene().task, "observe");
    // The explorer is sent to the site itself and not to the point 27 pixels away that was tapped.
    EXPECT_EQ(s.view->scene().destination, observe);

    // Far from any site and outside the ground the explorer may walk on, so the task is dropped
    // and the destination is brought back to (0.92, 0.34).
    s.view->tap({0.99, 0.2});
    EXPECT_TRUE(s.view->scene().task.empty());
    EXPECT_EQ(s.view->scene().destination, (Vec2{0.92, 0.34}));
    // Gives the walk three seconds, so that an arrival without a task would have had time to be
    // reported.
    s.run(3.0);
    EXPECT_TRUE(heard.reached.empty());
}

// ---- previews and cancelling -------------------------------------------------------------------

TEST(HabitatInput, ASizePreviewNeedsTheEditorAndASelectionAndStaysWithinFortyToTwoHundred) {
    Scene s;
    Heard heard(*s.view);
    s.session.piece("stone0", "rock", 0.4, 0.6);
    s.view->configure(false, "N01", HabitatMode::Watch);
    // A piece is selected but the view is not in the editor, so this tests the mode alone; the
    // next round tests the missing selection alone.
    s.view->scene().selected = 0;
    s.view->preview_size(150);
    EXPECT_EQ(s.view->preview_pct(), 0);
    s.view->configure(false, "N01", HabitatMode::Edit);
    s.view->scene().selected = -1;
    s.view->preview_size(150);
    EXPECT_EQ(s.view->preview_pct(), 0);
    s.view->scene().selected = 0;
    // One size within the range, one below it and one above it.
    for (auto [asked, shown] : {std::pair{150, 150}, {20, 40}, {260, 200}}) {
        s.view->preview_size(asked);
        EXPECT_EQ(s.view->preview_pct(), shown);
    }
    // Holds the bounded sizes, and nothing for the two previews that were refused.
    EXPECT_EQ(heard.previewed, (std::vector<int>{150, 40, 200}));
}

TEST(HabitatInput, CancellingForgetsEveryFingerPressDragPinchAndPreview) {
    Scene s;
    s.session.piece("stone0", "rock", 0.4, 0.6);
    s.view->configure(false, "N01", HabitatMode::Edit);
    s.view->scene().selected = 0;
    // Two fingers with a piece selected start a pinch, so there is a piece, a distance of 120
    // pixels and a preview to forget.
    s.finger(Phase::Down, 1, {300, 300});
    s.finger(Phase::Down, 2, {420, 300});
    s.press({0.4, 0.6});
    s.view->cancel_gesture();
    // Checked one by one, since any state left over would be taken up by the next touch or press.
    EXPECT_TRUE(s.view->gestures().fingers() == 0);
    EXPECT_FALSE(s.view->down());
    EXPECT_EQ(s.view->gestures().dragging(), -1);
    EXPECT_EQ(s.view->gestures().pinch_piece(), -1);
    EXPECT_DOUBLE_EQ(s.view->gestures().pinch_distance(), 0.0);
    EXPECT_EQ(s.view->preview_pct(), 0);
}

// ---- hit tests -----------------------------------------------------------------------------------

TEST(HabitatHitTest, APieceIsHitOnItsOpaquePixelsAndNearItsCentreOnly) {
    Scene s;
    s.session.piece("plant3", "plant", 0.5, 0.6);
    s.view->configure(false, "N01", HabitatMode::Edit);
    const kit::Texture& tex = *s.view->piece_texture(s.view->pieces()[0]);
    Vec2 centre{tex.width() / 2.0, tex.height() / 2.0};

    Vec2 opaque = texel_where(tex, true, {0, 0});
    Vec2 clear_far = texel_where(tex, false, {0, 0});
    // Guards the miss below: were the clear texel close to the centre, the piece would be found by
    // its distance after all.
    ASSERT_GT((clear_far - centre).length(), 60.0);
    // The texel goes through the piece's pose into the scene, so the hit test has to undo that
    // same pose.
    EXPECT_EQ(s.view->piece_at(s.scene_of_texel(0, opaque)), 0) << "an opaque pixel";
    EXPECT_EQ(s.view->piece_at(s.scene_of_texel(0, clear_far)), -1) << "a transparent pixel far from the centre";

    // A transparent pixel a few screen pixels from the centre still finds the piece.
    Vec2 clear_near = texel_where(tex, false, centre);
    Vec2 at = s.scene_of_texel(0, clear_near);
    // Fractions are scaled by width and height separately, because the near-centre rule works in
    // screen pixels.
    double px_from_centre = ((at - Vec2{0.5, 0.6}) * Vec2{Scene::W, Scene::H}).length();
    ASSERT_LE(px_from_centre, 23.0) << "the stand-in plant has a gap near its middle";
    EXPECT_EQ(s.view->piece_at(at), 0);
    EXPECT_EQ(s.view->piece_at({0.5 + 24.0 / Scene::W, 0.6 - 200.0 / Scene::H}), -1);
}

TEST(HabitatHitTest, TheAlphaThresholdIsFifteenPercent) {
    Scene s;
    kit::Image img;
    img.width = 4, img.height = 1;
    // alpha 38/255 = 0.149 is clear, 39/255 = 0.153 is solid
    img.rgba = {0, 0, 0, 38, 0, 0, 0, 39, 0, 0, 0, 0, 0, 0, 0, 255};
    auto tex = kit::Texture::from_image(img, true);
    EXPECT_FALSE(s.view->solid_pixel(*tex, {0.5, 0.5}));
    EXPECT_TRUE(s.view->solid_pixel(*tex, {1.5, 0.5}));
    EXPECT_FALSE(s.view->solid_pixel(*tex, {2.5, 0.5}));
    EXPECT_TRUE(s.view->solid_pixel(*tex, {3.5, 0.5}));
    // The four columns cover 0 up to but not including 4, so 4.0 is the first place outside.
    EXPECT_FALSE(s.view->solid_pixel(*tex, {4.0, 0.5})) << "outside the picture";
    // Cutting -0.1 down to a whole number would give column 0, so values below zero need a check
    // of their own.
    EXPECT_FALSE(s.view->solid_pixel(*tex, {-0.1, 0.5}));
    // The same picture with false, which leaves no pixels to read. The point tested was clear in
    // the first texture and counts as solid here.
    auto no_alpha = kit::Texture::from_image(img, false);
    EXPECT_TRUE(s.view->solid_pixel(*no_alpha, {0.5, 0.5})) << "no readable pixels: all of it counts";
}

TEST(HabitatHitTest, TheLastPieceDrawnIsHitFirstExceptThatTheEditorTriesTheSelectionFirst) {
    Scene s;
    s.session.piece("stone0", "rock", 0.5, 0.6);
    s.session.piece("stone0", "rock", 0.52, 0.61);
    s.view->configure(false, "N01", HabitatMode::Edit);
    // Halfway between the two centres, so both rocks cover the point and only the order decides.
    // The later one is drawn on top and wins.
    EXPECT_EQ(s.view->piece_at({0.51, 0.605}), 1);
    s.view->scene().selected = 0;
    EXPECT_EQ(s.view->piece_at({0.51, 0.605}), 0);
}

TEST(HabitatHitTest, ADraggedPieceIsHitWhereItIsDrawnAndMasksAreMadeOncePerTexture) {
    Scene s;
    s.session.piece("stone0", "rock", 0.3, 0.6);
    s.session.piece("stone1", "rock", 0.7, 0.6);
    s.session.piece("plant3", "plant", 0.5, 0.4);
    s.view->configure(false, "N01", HabitatMode::Edit);
    s.press({0.3, 0.6});
    s.move({0.5, 0.75});
    // The record still says (0.3, 0.6) during the drag, so the hit test has to use the dragged
    // place, and the stored place must no longer answer.
    EXPECT_EQ(s.view->piece_at({0.5, 0.75}), 0);
    EXPECT_EQ(s.view->piece_at({0.3, 0.6}), -1);
    // A grid of 20 by 20 points over the scene, so every piece is tested many times and a mask
    // made per call or per piece would show in the count.
    for (int k = 0; k < 400; ++k) s.view->piece_at({0.05 * (k % 20), 0.05 * (k / 20)});
    EXPECT_EQ(s.view->mask_count(), 2u) << "one for the rock picture, one for the plant";
}

TEST(HabitatHitTest, EveryOpaquePixelOfATurnedGrownOrSwayingPieceHitsIt) {
    struct Case {
        const char *item, *art;
        int angle, size;
    };
    // The sizes run from the smallest to the largest allowed, with quarter turns and slanted ones,
    // since a mistake in undoing the pose may show only when turning and scaling come together.
    for (const auto& c : {Case{"stone3", "rock", 0, 40}, Case{"stone3", "rock", 90, 200}, Case{"wood3", "wood", 150, 200},
                          Case{"plant3", "plant", 270, 200}, Case{"plant3", "plant", 0, 120}, Case{"stone4", "rock", 210, 60}}) {
        // A new scene for each case, so the piece under test is always the only one and has index
        // 0.
        Scene s;
        s.session.piece(c.item, c.art, 0.5, 0.62, c.angle, c.size);
        s.view->configure(false, "N01", HabitatMode::Watch);
        park_turtle(*s.view, {0.5, 0.62});  // so that the grass sways hard
        s.view->scene().age = 0.4;
        const kit::Texture& tex = *s.view->piece_texture(s.view->pieces()[0]);
        int tried = 0, missed = 0;
        // Every ninth texel each way, about one in 81, spread over the whole picture.
        for (int y = 2; y < tex.height(); y += 9)
            for (int x = 2; x < tex.width(); x += 9)
                if (tex.alpha_at(x, y).value_or(0) > 60) {
                    // Counts only texels with alpha above 60, well over the threshold of about 38,
                    // so that a soft edge cannot make a miss.
                    ++tried;
                    missed += s.view->piece_at(s.scene_of_texel(0, {x + 0.5, y + 0.5})) != 0;
                }
        // Without enough texels tried, finding none missed would prove nothing.
        EXPECT_GT(tried, 40) << c.item;
        EXPECT_EQ(missed, 0) << c.item << " at " << c.angle << "° and " << c.size << " %";
    }
}
