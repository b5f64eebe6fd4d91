// The widget tree without a GPU: hit routing, pass-through and clipping, per-state looks, focus,
// text fields, sliders, scroll areas, drop-downs, layout of text and pictures, and what the painter
// hands to the renderer.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kit/widgets.hpp"

using namespace kit;

namespace {

const Font NOTO_SANS{{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2}, {}};

// Stands in for the window system by recording what Ui asks of it, so tests can read the requests
// back. Text input counts as active from a start until the next stop, while last_keyboard keeps
// the most recent type even after the stop.
struct FakePlatform : Platform {
    int starts = 0, stops = 0;
    KeyboardType last_keyboard = KeyboardType::Default;
    bool active = false;
    std::string board;
    Cursor cursor = Cursor::Arrow;
    void start_text_input(const Rect&, KeyboardType t) override {
        ++starts, last_keyboard = t, active = true;
    }
    void stop_text_input() override { ++stops, active = false; }
    void set_clipboard(const std::string& t) override { board = t; }
    std::string clipboard() override { return board; }
    void set_cursor(Cursor c) override { cursor = c; }
};

// Holds one complete Ui for each test. The member order matters: ui is built from references to
// platform, engine, atlas and textures, and engine from atlas, so these must be declared first.
// Destruction runs in reverse, so ui goes while the objects it refers to are still alive.
class Kit : public ::testing::Test {
protected:
    FakePlatform platform;
    Atlas atlas{1024, 2};
    TextEngine engine{atlas};
    TextureCache textures;
    Ui ui{platform, engine, atlas, textures};
    // The tests lean on this size: points like {500, 500} are empty window space, while x = 900
    // lies beyond the right edge.
    void SetUp() override { ui.resize({800, 600}); }

    // The parent owns the new widget and the caller gets a borrowed pointer, which dies with
    // clear_children() or with the parent. The rectangle is in the parent's coordinates, and a
    // widget added later lies above its earlier siblings.
    template <class T>
    T* put(Widget* parent, float x, float y, float w, float h) {
        T* t = parent->add<T>();
        t->set_rect(x, y, w, h);
        return t;
    }
    // A whole mouse click, with the move first so that the hover state is up to date before the
    // press. The pointer stays at p afterwards, so a widget there is still hovered when the next
    // step runs.
    void click(Vec2 p) {
        ui.pointer_move(p);
        ui.pointer_down(p);
        ui.pointer_up(p);
    }
    // Tests that measure or draw real glyphs ask this first and skip themselves on a machine
    // without the font file.
    bool have_font() const { return std::filesystem::exists(NOTO_SANS.face.path); }
};

}  // namespace

// ---- routing ----------------------------------------------------------------------------------

TEST_F(Kit, ThePressGoesToTheTopmostWidgetThatTakesThePointer) {
    auto* below = put<Button>(&ui.root(), 0, 0, 100, 100);
    auto* above = put<Button>(&ui.root(), 50, 50, 100, 100);
    // Both buttons cover {75, 75}: one spans 0 to 100, the other 50 to 150. The one added last
    // wins.
    EXPECT_EQ(ui.hit({75, 75}), above);
    EXPECT_EQ(ui.hit({25, 25}), below);
    EXPECT_EQ(ui.hit({500, 500}), nullptr);

    auto* glass = put<Panel>(&ui.root(), 0, 0, 800, 600);  // pass-through by default
    EXPECT_EQ(ui.hit({75, 75}), above);
    glass->pointer = PointerMode::Take;  // a veil stops everything under it
    EXPECT_EQ(ui.hit({75, 75}), glass);
    // Visibility outranks the pointer mode: the veil is still set to Take, yet once hidden it lets
    // the press through.
    glass->visible = false;
    EXPECT_EQ(ui.hit({75, 75}), above);
}

TEST_F(Kit, ClippingContainersCutHitsToTheirRectangle) {
    auto* box = put<Widget>(&ui.root(), 100, 100, 50, 50);
    // With the box itself out of the running, a hit can come from the button alone. The button
    // spans x 100 to 300 in the window and the box ends at 150, so x = 220 is inside the button
    // but outside the clip.
    box->pointer = PointerMode::Ignore;
    auto* inside = put<Button>(box, 0, 0, 200, 20);  // overflows the box to the right
    EXPECT_EQ(ui.hit({220, 110}), inside);
    box->clip = true;
    EXPECT_EQ(ui.hit({220, 110}), nullptr);
    EXPECT_EQ(ui.hit({120, 110}), inside);
}

TEST_F(Kit, ScaledContainersMapWindowPixelsToDesignUnits) {
    auto* frame = put<Widget>(&ui.root(), 100, 50, 1280, 720);
    frame->scale = 1.5f;
    auto* b = put<Button>(frame, 10, 10, 20, 20);
    // The button's corner lies at 100 + 10 * 1.5 = 115 and 50 + 10 * 1.5 = 65. One pixel further
    // in hits the button; one pixel short falls to the frame, since a plain Widget takes the
    // pointer unless told otherwise.
    EXPECT_EQ(ui.hit({100 + 16, 50 + 16}), b);
    EXPECT_EQ(ui.hit({100 + 14, 50 + 14}), frame);
    // Going back divides by the scale before taking off the button's own offset: 30 / 1.5 - 10 =
    // 10 on both axes.
    Vec2 local = b->to_local({100 + 30, 50 + 30});
    EXPECT_NEAR(local.x, 10, 1e-4);
    EXPECT_NEAR(local.y, 10, 1e-4);
    Rect r = b->window_rect();
    EXPECT_FLOAT_EQ(r.x, 115);
    EXPECT_FLOAT_EQ(r.w, 30);
}

// The wheel is offered to the widget under the pointer and then to its ancestors until one uses
// it; the return value tells whether one did. A turn of -1 moves the content down the page by one
// wheel_step.
TEST_F(Kit, TheWheelBubblesToTheFirstWidgetThatUsesIt) {
    auto* area = put<ScrollArea>(&ui.root(), 0, 0, 200, 100);
    area->content().size = {200, 400};
    auto* slider = put<Slider>(&area->content(), 0, 10, 200, 20);
    slider->set_value(30);
    EXPECT_TRUE(ui.wheel({50, 20}, 0, -1));  // over the slider: it ignores the wheel
    EXPECT_EQ(slider->value(), 30);
    EXPECT_FLOAT_EQ(area->scroll(), area->wheel_step);
}

// A finger belongs to the widget found when it went down, climbing from the hit widget to the
// nearest ancestor with wants_touch. Later phases follow the finger's id, not its position.
TEST_F(Kit, FingersReachOnlyWidgetsThatAskForTouches) {
    struct Scene : Widget {
        std::vector<TouchEvent::Phase> seen;
        Scene() { wants_touch = true; }
        void touch(TouchEvent& e) override { seen.push_back(e.phase); }
    };
    auto* scene = put<Scene>(&ui.root(), 0, 0, 400, 400);
    auto* over = put<Button>(scene, 0, 0, 50, 50);
    (void)over;
    ui.touch(TouchEvent::Phase::Down, 7, {200, 200});
    ui.touch(TouchEvent::Phase::Move, 7, {900, 900});  // followed even outside the scene
    ui.touch(TouchEvent::Phase::Up, 7, {900, 900});
    ui.touch(TouchEvent::Phase::Down, 8, {10, 10});  // on the button: its parent scene still wants it
    // Three phases of finger 7 plus the press of finger 8 make four. Finger 9 lands outside the
    // 400 x 400 scene, so the count stays.
    EXPECT_EQ(scene->seen.size(), 4u);
    ui.touch(TouchEvent::Phase::Down, 9, {600, 500});  // nothing there
    EXPECT_EQ(scene->seen.size(), 4u);
}

// Ui remembers the pressed and hovered widgets by pointer, so the death of a widget has to clear
// both at once, not at the next event. The later release then finds nothing to deliver to.
TEST_F(Kit, AWidgetDyingMidPressLeavesNoDanglingState) {
    auto* b = put<Button>(&ui.root(), 0, 0, 100, 100);
    ui.pointer_move({10, 10});
    ui.pointer_down({10, 10});
    ASSERT_EQ(ui.pressed(), b);
    ui.root().clear_children();
    EXPECT_EQ(ui.pressed(), nullptr);
    EXPECT_EQ(ui.hovered(), nullptr);
    ui.pointer_up({10, 10});  // must not touch the dead button
}

// A gesture is bound to the widget and not to its place in the tree, so moving the widget between
// parents must neither cancel the press nor lose the finger. Only an explicit release ends them.
TEST_F(Kit, AWidgetMovedToANewParentMidGestureKeepsItsPressAndFingers) {
    struct Scene : Widget {
        int moves = 0, cancels = 0, fingers = 0;
        Scene() {
            pointer = PointerMode::Take;
            wants_touch = true;
        }
        bool pointer_down(PointerEvent&) override { return true; }
        void pointer_move(PointerEvent&) override { ++moves; }
        void pointer_cancel() override { ++cancels; }
        void touch(TouchEvent&) override { ++fingers; }
    };
    auto* old_page = put<Widget>(&ui.root(), 0, 0, 800, 600);
    auto* scene = put<Scene>(old_page, 0, 0, 400, 400);
    // A parking place of no size. It keeps the scene inside the tree while its old page is
    // destroyed and the next one is built.
    auto* dock = put<Widget>(&ui.root(), 0, 0, 0, 0);
    ui.pointer_move({10, 10});
    ui.pointer_down({10, 10});
    ui.touch(TouchEvent::Phase::Down, 3, {10, 10});
    ASSERT_EQ(ui.pressed(), scene);

    // What a rebuild does: park the scene, drop the old page, put the scene on the new one.
    scene->move_to(dock);
    // detach() hands over ownership and reset() destroys the page with everything still on it. The
    // scene has to be moved out before this line, or it would die here too.
    old_page->detach().reset();
    auto* new_page = put<Widget>(&ui.root(), 0, 0, 800, 600);
    scene->move_to(new_page);
    EXPECT_EQ(scene->parent(), new_page);
    EXPECT_EQ(ui.pressed(), scene);
    ui.pointer_move({30, 30});
    ui.touch(TouchEvent::Phase::Move, 3, {30, 30});
    // The move made before the press is not counted, because pointer_move reaches a widget while
    // it holds the press. The two finger events are the press before the rebuild and the move
    // after it.
    EXPECT_EQ(scene->moves, 1);
    EXPECT_EQ(scene->fingers, 2);
    EXPECT_EQ(scene->cancels, 0);

    // A page without the scene ends the gesture.
    scene->move_to(dock);
    // release() drops the press and the fingers together and tells the widget once through
    // pointer_cancel(). The next move of finger 3 therefore no longer arrives, and the finger
    // count stays at 2.
    ui.release(scene);
    EXPECT_EQ(ui.pressed(), nullptr);
    EXPECT_EQ(scene->cancels, 1);
    ui.touch(TouchEvent::Phase::Move, 3, {40, 40});
    EXPECT_EQ(scene->fingers, 2);

    scene->move_to(scene);  // into its own subtree: refused
    EXPECT_EQ(scene->parent(), dock);
}

// ---- buttons ----------------------------------------------------------------------------------

TEST_F(Kit, ButtonsFireOnReleaseInsideOnly) {
    int fired = 0;
    auto* b = put<Button>(&ui.root(), 0, 0, 100, 40);
    b->on_press = [&] { ++fired; };
    click({50, 20});
    EXPECT_EQ(fired, 1);
    // The press starts on the button but ends elsewhere, which calls the action off. This is how a
    // user backs out of a press already begun.
    ui.pointer_down({50, 20});
    ui.pointer_move({300, 300});
    ui.pointer_up({300, 300});
    EXPECT_EQ(fired, 1);
    b->enabled = false;
    click({50, 20});
    EXPECT_EQ(fired, 1);
}

TEST_F(Kit, ButtonStatesFollowHoverPressAndToggle) {
    auto* b = put<Button>(&ui.root(), 0, 0, 100, 40);
    EXPECT_EQ(b->state(), ButtonState::Normal);
    ui.pointer_move({50, 20});
    EXPECT_EQ(b->state(), ButtonState::Hover);
    ui.pointer_down({50, 20});
    EXPECT_EQ(b->state(), ButtonState::Pressed);
    ui.pointer_move({500, 20});  // dragged off while held: it no longer looks pressed
    EXPECT_EQ(b->state(), ButtonState::Normal);
    ui.pointer_up({500, 20});
    // From here a click flips toggled instead of springing back. A button switched on looks
    // Pressed at rest and HoverPressed under the pointer, so Pressed no longer means that it is
    // being held.
    b->toggle_mode = true;
    click({50, 20});
    EXPECT_TRUE(b->toggled);
    EXPECT_EQ(b->state(), ButtonState::HoverPressed);
    ui.pointer_move({500, 500});
    EXPECT_EQ(b->state(), ButtonState::Pressed);
    // Disabled comes before all other looks: the button is still toggled on, yet reports Disabled.
    b->enabled = false;
    EXPECT_EQ(b->state(), ButtonState::Disabled);
}

// An icon sits the gap before its label and the two are centred together, whatever the button's width
// and the label's length; a group wider than the button starts at the left margin.
TEST_F(Kit, AnIconSitsTheGapBeforeItsLabelAndTheGroupIsCentred) {
    // The group is the icon, a gap of 8 and the label, placed between margins of 12. For a label
    // 32 wide in the 131 wide button, 107 units are usable and the group takes 20 + 8 + 32 = 60,
    // which leaves 23.5 on either side.
    if (!have_font()) GTEST_SKIP() << "no font";
    struct Case {
        const char* label;
        float width;
    };
    for (const Case& c : {Case{"投喂", 131}, Case{"登录或注册", 230}, Case{"进入好友与展览", 230},
                          Case{"确认", 400}, Case{"一段放不进按钮里的很长很长的说明文字", 120}}) {
        SCOPED_TRACE(c.label);
        auto* b = put<Button>(&ui.root(), 0, 0, c.width, 46);
        b->label = c.label;
        b->font = NOTO_SANS;
        b->font_size = 16;
        b->margin_left = b->margin_right = 12;
        b->icon = Texture::from_svg("<svg/>", 24, 24);
        // The picture is 24 wide and the cap 20, so the layout must use the capped width. The
        // label position is checked against that as well.
        b->icon_max_width = 20;
        // The same numbers are expected at both scales, so content_layout() answers in design
        // units and not in device pixels.
        for (float scale : {1.0f, 1.5f}) {
            const Button::ContentLayout l = b->content_layout(engine, scale);
            EXPECT_FLOAT_EQ(l.icon.w, 20);
            EXPECT_NEAR(l.text_at.x - l.icon.right(), 8, 1e-3) << "the gap, at scale " << scale;
            const float before = l.icon.x - 12, after = c.width - 12 - (l.text_at.x + l.text_width);
            if (l.icon.w + 8 + l.text_width <= c.width - 24)
                EXPECT_NEAR(before, after, 1e-3) << "centred as one group, at scale " << scale;
            else
                EXPECT_FLOAT_EQ(l.icon.x, 12) << "too wide: from the left margin";
        }
    }
}

// A finger does not rest over a widget the way a mouse does, so the hover made for the tap must go
// when the finger lifts. With no hover left, even two more seconds bring up no tooltip.
TEST_F(Kit, ATouchTapLeavesNothingHovered) {
    auto* b = put<Button>(&ui.root(), 0, 0, 100, 40);
    b->tooltip = "提示";
    ui.pointer_move({50, 20}, true);
    ui.pointer_down({50, 20}, 1, true);
    ui.pointer_up({50, 20}, 1, true);
    EXPECT_EQ(ui.hovered(), nullptr);
    ui.update(2.0);
    EXPECT_EQ(ui.tooltip_owner(), nullptr);
}

TEST_F(Kit, TooltipsShowAfterTheHoverDelay) {
    auto* b = put<Button>(&ui.root(), 0, 0, 100, 40);
    b->tooltip = "我的生态缸";
    ui.pointer_move({50, 20});
    // Waiting time adds up over updates: 0.5 and 0.6 of the delay are each too short, but together
    // they reach 1.1 and the tooltip appears. Leaving the button takes it away at once, without
    // another update.
    ui.update(ui.tooltip_style.delay * 0.5);
    EXPECT_EQ(ui.tooltip_owner(), nullptr);
    ui.update(ui.tooltip_style.delay * 0.6);
    EXPECT_EQ(ui.tooltip_owner(), b);
    ui.pointer_move({500, 500});
    EXPECT_EQ(ui.tooltip_owner(), nullptr);
}

TEST_F(Kit, CursorFollowsTheHoveredWidget) {
    put<Button>(&ui.root(), 0, 0, 100, 40);
    ui.pointer_move({50, 20});
    EXPECT_EQ(platform.cursor, Cursor::Hand);
    ui.pointer_move({500, 500});
    EXPECT_EQ(platform.cursor, Cursor::Arrow);
}

// ---- focus and keys ---------------------------------------------------------------------------

TEST_F(Kit, TabCyclesThroughVisibleEnabledFocusablesInTreeOrder) {
    // The order is that of the tree, and the hidden button, the disabled one and the label are
    // passed over. That leaves a and field: with no focus yet, Tab starts at a, then wraps from
    // field back to a, and Shift+Tab wraps the other way.
    auto* a = put<Button>(&ui.root(), 0, 0, 10, 10);
    auto* hidden = put<Button>(&ui.root(), 0, 20, 10, 10);
    hidden->visible = false;
    auto* off = put<Button>(&ui.root(), 0, 40, 10, 10);
    off->enabled = false;
    auto* field = put<TextField>(&ui.root(), 0, 60, 100, 30);
    put<Label>(&ui.root(), 0, 100, 100, 30);
    KeyEvent tab{Key::Tab};
    ui.key(tab);
    EXPECT_EQ(ui.focused(), a);
    ui.key(tab);
    EXPECT_EQ(ui.focused(), field);
    ui.key(tab);
    EXPECT_EQ(ui.focused(), a);
    ui.key({Key::Tab, MOD_SHIFT});
    EXPECT_EQ(ui.focused(), field);
}

TEST_F(Kit, EnterPressesTheFocusedButtonAndOtherKeysGoToTheApp) {
    int fired = 0;
    std::vector<Key> unhandled;
    ui.unhandled_key = [&](const KeyEvent& e) {
        unhandled.push_back(e.key);
        return true;
    };
    auto* b = put<Button>(&ui.root(), 0, 0, 10, 10);
    b->on_press = [&] { ++fired; };
    // Escape comes while nothing has the focus and Back while a button has it; the button has no
    // use for Back, so both reach the app. Enter is used up by the button and must not show up in
    // the unhandled list.
    ui.key({Key::Escape});
    ui.focus(b);
    ui.key({Key::Enter});
    ui.key({Key::Back});
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(unhandled, (std::vector<Key>{Key::Escape, Key::Back}));
}

TEST_F(Kit, ClickingAButtonGivesNoFocusRingButClickingAFieldFocusesIt) {
    auto* b = put<Button>(&ui.root(), 0, 0, 100, 40);
    auto* f = put<TextField>(&ui.root(), 0, 100, 200, 40);
    // A masked field must ask the platform for the password keyboard, which is checked once the
    // click has given it the focus.
    f->masked = true;
    click({50, 20});
    EXPECT_EQ(ui.focused(), nullptr);
    click({50, 120});
    EXPECT_EQ(ui.focused(), f);
    EXPECT_TRUE(platform.active);
    EXPECT_EQ(platform.last_keyboard, KeyboardType::Password);
    click({50, 20});  // away from the field: the keyboard goes
    EXPECT_EQ(ui.focused(), nullptr);
    EXPECT_FALSE(platform.active);
    (void)b;
}

// Losing a focused field has an effect outside the tree: the platform must be told to stop text
// input, or an on-screen keyboard would stay up for a field that is gone.
TEST_F(Kit, DestroyingTheFocusedFieldStopsTextInput) {
    auto* f = put<TextField>(&ui.root(), 0, 0, 200, 40);
    ui.focus(f);
    ASSERT_TRUE(platform.active);
    ui.root().clear_children();
    EXPECT_EQ(ui.focused(), nullptr);
    EXPECT_FALSE(platform.active);
}

// ---- text fields ------------------------------------------------------------------------------

TEST_F(Kit, TextFieldLimitCountsCharactersNotBytes) {
    // The limit counts code points, so each Chinese character costs one although it takes three
    // bytes. Input that is too long is shortened rather than refused, Backspace and Delete remove
    // whole characters, and set_text() obeys the same limit.
    auto* f = put<TextField>(&ui.root(), 0, 0, 200, 40);
    f->max_length = 4;
    ui.focus(f);
    ui.text_input("苔湾");
    ui.text_input("龟龟龟");  // only two more fit
    EXPECT_EQ(f->text(), "苔湾龟龟");
    ui.key({Key::Backspace});
    EXPECT_EQ(f->text(), "苔湾龟");
    ui.key({Key::Home});
    ui.key({Key::Delete});
    EXPECT_EQ(f->text(), "湾龟");
    f->set_text("abcdefgh");
    EXPECT_EQ(f->text(), "abcd");
}

TEST_F(Kit, MaskedFieldsHideCharactersAndKeepThemOffTheClipboard) {
    auto* f = put<TextField>(&ui.root(), 0, 0, 200, 40);
    f->masked = true;
    ui.focus(f);
    ui.text_input("密码secret");
    EXPECT_EQ(f->text(), "密码secret");
    // One bullet for each character and not for each byte: two Chinese characters and six letters
    // give eight.
    EXPECT_EQ(f->shown(), "••••••••");
    platform.board = "before";
    ui.key({Key::A, MOD_CTRL});
    ui.key({Key::C, MOD_CTRL});
    // Cutting is refused as a whole. Removing the text without putting it on the clipboard would
    // lose it, so the field keeps its content too.
    ui.key({Key::X, MOD_CTRL});
    EXPECT_EQ(platform.board, "before");
    EXPECT_EQ(f->text(), "密码secret");
}

TEST_F(Kit, ClipboardCopyCutAndPasteWorkOnTheSelection) {
    auto* f = put<TextField>(&ui.root(), 0, 0, 200, 40);
    f->max_length = 10;
    ui.focus(f);
    ui.text_input("hello 龟");
    // The caret is after the last character, so one step left with Shift selects exactly that
    // character.
    ui.key({Key::Left, MOD_SHIFT});
    ui.key({Key::X, MOD_CTRL});
    EXPECT_EQ(platform.board, "龟");
    EXPECT_EQ(f->text(), "hello ");
    // After the cut, "hello " holds 6 of the 10 allowed characters. The pasted text loses its line
    // breaks first and becomes "abcdefghijk", and of that the first 4 characters fit.
    platform.board = "a\nb\r\ncdefghijk";  // line breaks go, and only what fits is taken
    ui.key({Key::V, MOD_CTRL});
    EXPECT_EQ(f->text(), "hello abcd");
}

TEST_F(Kit, ImeCompositionIsShownUntilCommitted) {
    std::string submitted;
    auto* f = put<TextField>(&ui.root(), 0, 0, 200, 40);
    f->on_submit = [&](const std::string& s) { submitted = s; };
    ui.focus(f);
    // Text still being composed is kept apart from the field's value: text() stays empty until
    // text_input() commits, which also clears the composition. Enter submits again only after
    // that.
    ui.text_editing("gui", 3);
    EXPECT_EQ(f->composition(), "gui");
    EXPECT_EQ(f->text(), "");
    ui.key({Key::Enter});  // the IME owns Enter while composing
    EXPECT_EQ(submitted, "");
    ui.text_input("龟");
    EXPECT_EQ(f->composition(), "");
    ui.key({Key::Enter});
    EXPECT_EQ(submitted, "龟");
}

// ---- slider, scroll area, drop-down -----------------------------------------------------------

TEST_F(Kit, SliderSnapsToItsStepWithinItsRangeWhileDragged) {
    auto* s = put<Slider>(&ui.root(), 0, 0, 216, 20);  // knob 16 wide: 200 units of travel
    // The centre of the knob travels from x = 8 to x = 208, so the value is 40 + (x - 8) / 200 *
    // 160, rounded to a step of 10. At x = 108 that gives 120; at 109 it gives 120.8, which rounds
    // to 120 again.
    s->min = 40, s->max = 200, s->step = 10;
    std::vector<double> changes, releases;
    s->on_change = [&](double v) { changes.push_back(v); };
    s->on_release = [&](double v) { releases.push_back(v); };
    s->set_value(123);
    EXPECT_EQ(s->value(), 120);
    ui.pointer_down({8, 10});     // far left
    ui.pointer_move({108, 10});   // half way
    ui.pointer_move({109, 10});   // still the same step: no change reported
    ui.pointer_move({1000, 10});  // past the end
    ui.pointer_up({1000, 10});
    // The list begins with 40, so set_value() above did not call on_change although the handler
    // was already in place. Dragging reports each new step once, and on_release gets the final
    // value a single time.
    EXPECT_EQ(changes, (std::vector<double>{40, 120, 200}));
    EXPECT_EQ(releases, (std::vector<double>{200}));
    EXPECT_FALSE(s->focusable());
}

TEST_F(Kit, DraggingAScrollAreaTakesThePressAwayFromTheButtonUnderIt) {
    auto* area = put<ScrollArea>(&ui.root(), 0, 0, 200, 100);
    area->content().size = {200, 300};
    int fired = 0;
    auto* b = put<Button>(&area->content(), 0, 0, 200, 60);
    b->on_press = [&] { ++fired; };
    ui.pointer_down({100, 50});
    ui.pointer_move({100, 45});  // within the threshold: still the button's
    EXPECT_EQ(ui.pressed(), b);
    // Past the threshold the area takes the press over, and the scroll is measured from where the
    // press began: 50 - 10 = 40, with the threshold distance included. The button has lost the
    // press and so does not fire on release.
    ui.pointer_move({100, 10});
    EXPECT_EQ(ui.pressed(), area);
    EXPECT_FLOAT_EQ(area->scroll(), 40);
    ui.pointer_move({100, -500});
    // 550 units of drag would go far past the end; the limit is the content height less the view,
    // 300 - 100 = 200.
    EXPECT_FLOAT_EQ(area->scroll(), 200);  // clamped at the end of the content
    ui.pointer_up({100, -500});
    EXPECT_EQ(fired, 0);
}

TEST_F(Kit, DraggingTheScrollThumbScrollsInProportionOverTheContentUnderIt) {
    auto* area = put<ScrollArea>(&ui.root(), 0, 0, 200, 100);
    area->content().size = {200, 400};  // thumb 25 high on a track of 75 for 300 of overflow
    int fired = 0;
    auto* b = put<Button>(&area->content(), 0, 0, 200, 60);  // reaches under the bar
    b->on_press = [&] { ++fired; };
    // The pair is the top of the thumb and its height. The view shows 100 of 400 units, so the
    // thumb is a quarter of the 100 high bar, and each unit it moves stands for 300 / 75 = 4 units
    // of content.
    EXPECT_EQ(area->thumb(), (std::pair<float, float>{0, 25}));
    ui.pointer_down({195, 10});  // on the thumb
    EXPECT_NE(ui.pressed(), b);
    ui.pointer_move({195, 10 + 37.5f});       // half the track down: half the overflow, the same way
    EXPECT_EQ(ui.pressed()->parent(), area);  // still the bar's: the content drag does not take it
    EXPECT_FLOAT_EQ(area->scroll(), 150);
    EXPECT_FLOAT_EQ(area->thumb().first, 37.5f);
    ui.pointer_move({195, 900});
    EXPECT_FLOAT_EQ(area->scroll(), 300);  // clamped at the end
    // The position follows from the distance to the press point, not from adding up moves, so the
    // overshoot to 900 leaves no offset: 15 units from the start give 15 * 4 = 60.
    ui.pointer_move({195, 10 + 15});
    EXPECT_FLOAT_EQ(area->scroll(), 60);
    ui.pointer_up({195, 25});
    EXPECT_EQ(fired, 0);
    // The content itself still drags the other way, and the wheel still scrolls.
    ui.pointer_down({100, 50});
    ui.pointer_move({100, 30});
    EXPECT_EQ(ui.pressed(), area);
    // Dragging the content up by 20 adds to the 60 already scrolled.
    EXPECT_FLOAT_EQ(area->scroll(), 80);
    ui.pointer_up({100, 30});
    EXPECT_TRUE(ui.wheel({195, 50}, 0, 1));
    EXPECT_FLOAT_EQ(area->scroll(), 80 - area->wheel_step);
}

TEST_F(Kit, APressOnTheScrollTrackPagesTowardIt) {
    auto* area = put<ScrollArea>(&ui.root(), 0, 0, 200, 100);
    area->content().size = {200, 400};
    // A page is one wheel step less than the view, so a strip of the old content stays in sight
    // after each jump.
    const float page = 100 - area->wheel_step;
    click({195, 90});  // below the thumb
    EXPECT_FLOAT_EQ(area->scroll(), page);
    click({195, 95});
    EXPECT_FLOAT_EQ(area->scroll(), 2 * page);
    ui.pointer_down({195, 2});  // above it: back one page, and a drag after a page press does nothing
    ui.pointer_move({195, 60});
    EXPECT_FLOAT_EQ(area->scroll(), page);
    ui.pointer_up({195, 60});
    // More clicks than are needed, to run into the end at 400 - 100 = 300. There the thumb covers
    // 75 to 100, so a click at 99 lands on the thumb and pages no further.
    for (int i = 0; i < 8; ++i) click({195, 99});
    EXPECT_FLOAT_EQ(area->scroll(), 300);
}

TEST_F(Kit, ContentThatFitsLeavesTheRightEdgeToTheContent) {
    auto* area = put<ScrollArea>(&ui.root(), 0, 0, 200, 100);
    int fired = 0;
    auto* b = put<Button>(&area->content(), 0, 0, 200, 60);
    b->on_press = [&] { ++fired; };
    // A thumb height of 0 means there is no bar. In that case x = 195, which the bar takes in the
    // tests above, must go to the button.
    EXPECT_EQ(area->thumb().second, 0);
    click({195, 30});
    EXPECT_EQ(fired, 1);
}

TEST_F(Kit, DropDownOpensAListAndReportsTheChoice) {
    auto* d = put<DropDown>(&ui.root(), 10, 10, 200, 30);
    d->item_height = 30;
    d->set_items({"水草 ×2", "石块 ×1", "沉木 ×5"});
    EXPECT_EQ(d->selected(), 0);
    int chosen = -1;
    d->on_select = [&](int i) { chosen = i; };
    click({50, 25});
    ASSERT_TRUE(d->is_open());
    // The box ends at y = 40 and the list opens right below it with entries 30 high, so the third
    // covers 100 to 130 and the click falls at 110.
    click({50, 40 + 30 * 2 + 10});  // the third entry
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(d->text(), "沉木 ×5");
    EXPECT_FALSE(d->is_open());
    click({50, 25});
    click({700, 500});  // outside: closes without choosing
    EXPECT_FALSE(d->is_open());
    EXPECT_EQ(chosen, 2);
    click({50, 25});
    // The open list hangs in the overlay and not below the drop-down, so the drop-down has to
    // remove it when it is destroyed.
    ui.root().clear_children();  // rebuilt away while open: the list goes too
    EXPECT_TRUE(ui.overlay().children().empty());
}

TEST_F(Kit, AnEmptyDropDownShowsNothingAndDoesNotOpen) {
    auto* d = put<DropDown>(&ui.root(), 10, 10, 200, 30);
    d->set_items({});
    // Without entries a click must not open an empty list, and the selection is -1 instead of the
    // 0 that a filled list starts with.
    click({50, 25});
    EXPECT_FALSE(d->is_open());
    EXPECT_EQ(d->selected(), -1);
    EXPECT_EQ(d->text(), "");
}

// ---- text and picture layout ------------------------------------------------------------------

TEST_F(Kit, LabelsLayOutAtTheRealPixelSize) {
    if (!have_font()) GTEST_SKIP() << "fonts-noto-cjk is not installed";
    auto* l = put<Label>(&ui.root(), 0, 0, 80, 30);
    l->font = NOTO_SANS;
    l->font_size = 18;
    l->set_text("每只龟单独排名，同重并列");
    // layout() returns a reference, so the checks on this result are done before the next call
    // with another scale.
    const TextLayout& at1 = l->layout(engine, 1);
    ASSERT_EQ(at1.lines.size(), 1u);
    EXPECT_TRUE(at1.lines[0].ends_with("…"));
    EXPECT_LE(at1.widths[0], 80);
    const TextLayout& at2 = l->layout(engine, 2);
    // Layout works in device pixels: at scale 2 the font is 18 * 2 = 36 pixels and the 80 wide
    // label has 160 pixels to fill.
    EXPECT_EQ(at2.px, 36);
    EXPECT_LE(at2.widths[0], 160);

    l->wrap = true;
    l->line_spacing = 1;
    const TextLayout& para = l->layout(engine, 1);
    EXPECT_GT(para.lines.size(), 1u);
    for (float w : para.widths) EXPECT_LE(w, 80);
    EXPECT_FLOAT_EQ(para.line_height, float(engine.line_height(NOTO_SANS, 18)) + 1);
}

TEST_F(Kit, PicturesFitInsideOrCoverTheirBox) {
    Image img;
    img.width = 200, img.height = 100;
    img.rgba.assign(200 * 100 * 4, 255);
    auto* p = put<Picture>(&ui.root(), 0, 0, 100, 100);
    p->texture = Texture::from_image(img);
    auto fit = p->placement();
    ASSERT_TRUE(fit);
    // The 200 x 100 picture is halved to 100 x 50 to fit, and the 50 units left over are split
    // above and below.
    EXPECT_EQ(fit->dest, (Rect{0, 25, 100, 50}));
    p->fit = Fit::Cover;
    auto cover = p->placement();
    EXPECT_EQ(cover->dest, (Rect{0, 0, 100, 100}));
    // To cover the box the picture stays at full size and the box shows its middle 100 of 200
    // columns: from a quarter of the width, half of it wide. Mirroring starts at the other edge,
    // 0.25 + 0.5 = 0.75, and runs backwards with a negative width.
    EXPECT_FLOAT_EQ(cover->uv.x, 0.25f);
    EXPECT_FLOAT_EQ(cover->uv.w, 0.5f);
    p->mirror_x = true;
    auto mirrored = p->placement();
    EXPECT_FLOAT_EQ(mirrored->uv.x, 0.75f);
    EXPECT_FLOAT_EQ(mirrored->uv.w, -0.5f);
    p->texture = nullptr;
    EXPECT_FALSE(p->placement());  // a missing picture draws nothing
}

TEST_F(Kit, TexturesAreReadOncePerPathAndKeepAlphaForHitTests) {
    auto dir = std::filesystem::temp_directory_path() / ("kit_textures_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Image img;
    img.width = 4, img.height = 2;
    img.rgba.assign(4 * 2 * 4, 0);
    img.rgba[3] = 255;  // only the top-left pixel is opaque
    ASSERT_TRUE(img.save_png((dir / "piece.png").string()));
    std::ofstream(dir / "leaf.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"><rect width="24" height="24" fill="#fff"/></svg>)";
    TextureCache cache(dir.string());
    auto a = cache.get("piece.png", true);
    auto b = cache.get("piece.png", true);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(cache.files_read(), 1u);
    EXPECT_EQ(a->alpha_at(0, 0), 255);
    EXPECT_EQ(a->alpha_at(1, 0), 0);
    // Column 4 is one past the end of a picture 4 wide: the answer is no value at all, which a hit
    // test can tell from a transparent pixel.
    EXPECT_EQ(a->alpha_at(4, 0), std::nullopt);
    EXPECT_EQ(cache.get("missing.png"), nullptr);
    EXPECT_EQ(cache.get("missing.png"), nullptr);
    EXPECT_EQ(cache.files_read(), 2u);  // a missing file is not looked for again
    auto svg = cache.get("leaf.svg");
    ASSERT_TRUE(svg);
    EXPECT_TRUE(svg->is_vector());
    EXPECT_EQ(svg->width(), 24);
    // The SVG is 24 wide but is asked for at 48. Multiplying the region's share of the atlas by
    // the atlas width gives its size in texels, which must be the drawn size and not an enlarged
    // 24.
    TextureRegion r = svg->region_for(atlas, 48, 48);  // rasterised at the drawn size
    ASSERT_TRUE(r.valid());
    EXPECT_NEAR(r.uv.w * float(r.gpu->width()), 48, 0.01);
    std::filesystem::remove_all(dir);
}

// ---- what the painter produces ----------------------------------------------------------------

TEST_F(Kit, ClipsBecomeScissorsAndRoundedClipsUseTheStencil) {
    DrawList list;
    Painter painter(list, atlas, engine);
    auto* outer = put<Widget>(&ui.root(), 10, 20, 100, 50);
    outer->clip = true;
    auto* box = put<Panel>(outer, 0, 0, 300, 300);
    box->style.fill = {1, 0, 0, 1};
    auto* outside = put<Panel>(outer, 500, 500, 10, 10);  // clipped away entirely
    outside->style.fill = {0, 1, 0, 1};
    painter.begin(800, 600, {});
    ui.draw(painter);
    // An assertion that stops the test, because the next line indexes the list. The green box
    // begins at {510, 520}, outside the clip that ends at {110, 70}.
    ASSERT_EQ(list.commands.size(), 1u);  // the green box is out of sight and not drawn at all
    EXPECT_EQ(list.commands[0].scissor, (IRect{10, 20, 100, 50}));

    outer->clip_radius = 12;
    // begin() starts the list afresh, so the commands counted below belong to this drawing alone.
    // A rounded clip is a push, the content drawn at stencil level 1, and a pop that must come
    // last to balance the push.
    painter.begin(800, 600, {});
    ui.draw(painter);
    ASSERT_GE(list.commands.size(), 3u);
    EXPECT_EQ(list.commands.front().kind, DrawCommand::Kind::StencilPush);
    EXPECT_EQ(list.commands[1].stencil, 1);
    EXPECT_EQ(list.commands.back().kind, DrawCommand::Kind::StencilPop);
}

TEST_F(Kit, ClippedContainersOutsideTheWindowDrawNothing) {
    DrawList list;
    Painter painter(list, atlas, engine);
    // The container starts at x = 900 in a window 800 wide, so its clip has no overlap with the
    // window and the panel inside can be skipped.
    auto* off = put<Widget>(&ui.root(), 900, 0, 100, 50);
    off->clip = true;
    auto* p = put<Panel>(off, 0, 0, 50, 50);
    p->style.fill = {1, 0, 0, 1};
    painter.begin(800, 600, {});
    ui.draw(painter);
    EXPECT_TRUE(list.commands.empty());
}

TEST_F(Kit, BoxesAndTextShareOneBatch) {
    if (!have_font()) GTEST_SKIP() << "fonts-noto-cjk is not installed";
    DrawList list;
    Painter painter(list, atlas, engine);
    // Boxes and labels alternate, so the painter is asked to change between the two at each
    // widget. The last row ends at 19 * 20 + 18 = 398, inside the window, so nothing is missing
    // from the single batch through being out of sight.
    for (int i = 0; i < 20; ++i) {
        auto* p = put<Panel>(&ui.root(), 0, float(i) * 20, 100, 18);
        p->style = BoxStyle{{0.9f, 0.9f, 0.8f, 1}, 6, {0.5f, 0.5f, 0.5f, 1}, 1};
        auto* l = put<Label>(&ui.root(), 0, float(i) * 20, 100, 18);
        l->font = NOTO_SANS;
        l->set_text("标签 " + std::to_string(i));
    }
    painter.begin(800, 600, {});
    ui.draw(painter);
    EXPECT_EQ(list.commands.size(), 1u);
}

TEST_F(Kit, CanvasesRecordOnlyWhenAskedToRedraw) {
    DrawList list;
    Painter painter(list, atlas, engine);
    auto* c = put<Canvas>(&ui.root(), 0, 0, 100, 100);
    int redraws = 0;
    c->on_redraw = [&](Canvas& cv) {
        ++redraws;
        cv.disc({50, 50}, 10, {1, 0, 0, 1});
        cv.set_transform(Affine::translate({20, 20}) * Affine::scale(1, 0.24f));
        cv.polyline({{0, 0}, {10, 0}, {10, 10}}, 2, {0, 0, 1, 1});
        cv.polygon({{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}}, {0, 1, 0, 1});  // concave
    };
    for (int frame = 0; frame < 3; ++frame) {
        painter.begin(800, 600, {});
        ui.draw(painter);
    }
    // The first frame records the drawing and the next two replay it. The disc, the polyline and
    // the polygon make three commands; setting the transform adds none. After queue_redraw() the
    // handler runs again at the next draw, not at once.
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(c->command_count(), 3u);
    c->queue_redraw();
    painter.begin(800, 600, {});
    ui.draw(painter);
    EXPECT_EQ(redraws, 2);
    EXPECT_GT(list.triangle_count(), 10u);
}

// ---- SDL events -------------------------------------------------------------------------------

TEST_F(Kit, SdlEventsBecomeKitInput) {
    std::vector<Key> keys;
    ui.unhandled_key = [&](const KeyEvent& e) {
        keys.push_back(e.key);
        return true;
    };
    // Nothing has the focus, so all five keys, Enter and the arrows included, pass through to
    // unhandled_key. The system's back key must arrive as Key::Back and stay distinct from Escape.
    for (SDL_Keycode code : {SDLK_AC_BACK, SDLK_ESCAPE, SDLK_RETURN, SDLK_LEFT, SDLK_UP}) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = code;
        ui.handle(e);
    }
    EXPECT_EQ(keys, (std::vector<Key>{Key::Back, Key::Escape, Key::Enter, Key::Left, Key::Up}));

    struct Scene : Widget {
        std::vector<std::int64_t> fingers;
        std::vector<bool> mouse_from_touch;
        Scene() { wants_touch = true; }
        void touch(TouchEvent& e) override { fingers.push_back(e.finger); }
        bool pointer_down(PointerEvent& e) override {
            mouse_from_touch.push_back(e.from_touch);
            return true;
        }
    };
    auto* scene = put<Scene>(&ui.root(), 0, 0, 800, 600);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 3;
    // Half of 800 x 600 is {400, 300}, the very point where the emulated mouse press follows. The
    // scene thus sees one finger twice, as a touch and as a pointer press, and from_touch lets it
    // tell the copy from a real mouse.
    finger.tfinger.x = 0.5f, finger.tfinger.y = 0.5f;  // normalised to the window
    ui.handle(finger);
    SDL_Event emulated{};
    emulated.type = SDL_MOUSEBUTTONDOWN;
    emulated.button.button = SDL_BUTTON_LEFT;
    emulated.button.which = SDL_TOUCH_MOUSEID;  // SDL's mouse copy of the same finger
    emulated.button.x = 400, emulated.button.y = 300;
    ui.handle(emulated);
    EXPECT_EQ(scene->fingers, (std::vector<std::int64_t>{3}));
    EXPECT_EQ(scene->mouse_from_touch, (std::vector<bool>{true}));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.which = SDL_TOUCH_MOUSEID;
    EXPECT_FALSE(ui.handle(wheel));  // no wheel is made up from touches
}

TEST_F(Kit, AScrollAreaReachesTheEndOfAWrappedParagraph) {
    if (!have_font()) GTEST_SKIP() << "fonts-noto-cjk is not installed";
    auto* area = put<ScrollArea>(&ui.root(), 0, 0, 200, 100);
    auto* text = put<Label>(&area->content(), 0, 0, 200, 20);
    text->font = NOTO_SANS;
    text->wrap = true;
    std::string licence;
    for (int i = 0; i < 40; ++i) licence += "许可文本第" + std::to_string(i) + "行。";
    text->set_text(licence);
    DrawList list;
    Painter painter(list, atlas, engine);
    // The drawing has to come first: the label is declared 20 high, and its wrapped height reaches
    // content_height() only once the paragraph has been laid out.
    painter.begin(800, 600, {});
    ui.draw(painter);  // lays the paragraph out
    float tall = text->layout(engine, 1).height;
    EXPECT_GT(tall, 200);
    EXPECT_FLOAT_EQ(area->content_height(), tall);
    // A request far past the end is clamped to the content height less the 100 high view, so the
    // last line can just be reached.
    area->set_scroll(1e6f);
    EXPECT_FLOAT_EQ(area->scroll(), tall - 100);
}

TEST_F(Kit, ARebuildUnderAStillMouseHoversTheNewWidget) {
    put<Button>(&ui.root(), 0, 0, 100, 40);
    ui.pointer_move({50, 20});
    ui.root().clear_children();  // the screen is rebuilt
    auto* again = put<Button>(&ui.root(), 0, 0, 100, 40);
    // The old button took the hover with it, and the new one gets none until update() looks again
    // at the last known pointer position. Without that step a still mouse would hover nothing
    // until it moved.
    EXPECT_EQ(ui.hovered(), nullptr);
    ui.update(1.0 / 60);
    EXPECT_EQ(ui.hovered(), again);
    EXPECT_EQ(again->state(), ButtonState::Hover);
    // Once the pointer has left the window its last position no longer counts, so the next
    // update() must not find the button there again.
    ui.pointer_left();
    ui.update(1.0 / 60);
    EXPECT_EQ(ui.hovered(), nullptr);
}
