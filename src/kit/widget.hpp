#pragma once
// The retained widget tree and the Ui that routes input through it.
// A Widget owns its children (drawn in order, the last on top); the Ui owns the root, the overlay
// for pop-ups and tooltips, and the pointer, hover, press and keyboard-focus state.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/geometry.hpp"
#include "kit/painter.hpp"
#include "kit/text.hpp"

union SDL_Event;

namespace kit {

class Ui;

enum class Cursor { Arrow, Hand, Text, Crosshair };
enum class KeyboardType { Default, Password, Number, Email, Url };
enum class PointerMode {
    Take,    // the topmost widget under the pointer that takes it receives the event
    Ignore,  // pass-through: the pointer reaches whatever lies below (children may still take it)
};

enum class Key {
    Other,
    Left,
    Right,
    Up,
    Down,
    Escape,
    Enter,
    Back,
    Tab,
    Space,
    Backspace,
    Delete,
    Home,
    End,
    A,
    C,
    V,
    X
};
enum KeyMods : unsigned { MOD_NONE = 0, MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4 };

struct PointerEvent {
    Vec2 window;  // window pixels
    Vec2 local;   // the receiving widget's own units
    int button = 1;
    bool from_touch = false;  // SDL's mouse emulation of a finger
    int clicks = 1;
};

struct WheelEvent {
    Vec2 window, local;
    float dx = 0, dy = 0;  // notches; dy > 0 is away from the user (scroll up)
};

struct TouchEvent {
    enum class Phase { Down, Move, Up, Cancel };
    Phase phase = Phase::Down;
    std::int64_t finger = 0;
    Vec2 window, local;
};

struct KeyEvent {
    Key key = Key::Other;
    unsigned mods = MOD_NONE;
    bool repeat = false;
};

// What the Ui needs from the platform; the app passes SDL's, tests a fake.
class Platform {
public:
    virtual ~Platform() = default;
    virtual void start_text_input(const Rect& caret_px, KeyboardType type) = 0;
    virtual void stop_text_input() = 0;
    virtual void set_clipboard(const std::string& text) = 0;
    virtual std::string clipboard() = 0;
    virtual void set_cursor(Cursor cursor) = 0;
};

class Widget {
public:
    Widget() = default;
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    // ---- tree ----
    template <class T, class... Args>
    T* add(Args&&... args) {
        return static_cast<T*>(attach(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    Widget* attach(std::unique_ptr<Widget> child);  // becomes the topmost child
    std::unique_ptr<Widget> detach();               // from the parent; nullptr when it has none
    // Re-parents a widget that has a parent, as its new parent's topmost child. Within one Ui it
    // keeps its hover, press, focus and fingers, so a gesture carries on across the move.
    void move_to(Widget* new_parent);
    void clear_children();
    Widget* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Widget>>& children() const { return children_; }
    Ui* ui() const { return ui_; }

    // ---- geometry, in the parent's units ----
    Vec2 position;
    Vec2 size;
    float scale = 1;
    float rotation = 0;  // radians, about `pivot`
    Vec2 pivot;          // own units
    Rect rect() const { return {position.x, position.y, size.x, size.y}; }
    void set_rect(float x, float y, float w, float h) {
        position = {x, y}, size = {std::max(0.f, w), std::max(0.f, h)};
    }
    Affine local_transform() const;  // own units to the parent's
    Affine world_transform() const;  // own units to window pixels
    Vec2 to_local(Vec2 window) const { return world_transform().inverse().apply(window); }
    Rect window_rect() const;  // bounding box in window pixels

    // ---- behaviour ----
    bool visible = true;
    bool enabled = true;
    bool clip = false;      // children are cut to this widget's rectangle
    float clip_radius = 0;  // rounded clip corners, own units
    PointerMode pointer = PointerMode::Take;
    bool wants_touch = false;  // raw finger events (besides SDL's mouse emulation) reach this widget
    Cursor cursor = Cursor::Arrow;
    std::string tooltip;
    bool visible_in_tree() const;  // it and all its ancestors are visible

    // ---- what subclasses do ----
    virtual const char* type_name() const { return "container"; }
    virtual std::string text() const { return {}; }  // the widget's own text, for drivers and tests
    virtual bool focusable() const { return false; }
    // Text fields take the focus when clicked; buttons only through the keyboard, so a click
    // does not leave a focus ring behind.
    virtual bool focus_on_click() const { return false; }
    // How much room the widget's content takes in own units (labels with wrapped text grow taller
    // than their box); scroll areas use it for their extent.
    virtual Vec2 content_size() const { return size; }
    virtual bool hit(Vec2 local) const {
        return local.x >= 0 && local.y >= 0 && local.x < size.x && local.y < size.y;
    }
    virtual void draw(Painter&) {}
    virtual void draw_over(Painter&) {}  // after the children (focus rings)
    virtual void frame(double /*dt*/) {}
    virtual bool pointer_down(PointerEvent&) { return true; }  // true: the press is captured here
    virtual void pointer_move(PointerEvent&) {}
    virtual void pointer_up(PointerEvent&) {}
    virtual void pointer_cancel() {}
    virtual void hover_changed(bool /*inside*/) {}
    virtual bool wheel(WheelEvent&) { return false; }  // false: the wheel goes on to the parent
    virtual void touch(TouchEvent&) {}
    // An ancestor sees the moves of a press captured by a descendant; returning true takes the
    // press over (scroll areas do, once the pointer has travelled far enough).
    virtual bool intercept_move(PointerEvent&, Vec2 /*press_window*/) { return false; }
    virtual bool key(const KeyEvent&) { return false; }
    virtual void text_input(const std::string&) {}
    virtual void text_editing(const std::string& /*composition*/, int /*cursor*/) {}
    virtual void focus_changed(bool /*focused*/) {}

private:
    friend class Ui;
    void set_ui(Ui* ui);
    Widget* parent_ = nullptr;
    Ui* ui_ = nullptr;
    std::vector<std::unique_ptr<Widget>> children_;
};

struct TooltipStyle {
    Font font;
    float size = 14;
    Color text{0.125f, 0.243f, 0.204f, 1};
    BoxStyle box{Color{1, 0.988f, 0.949f, 0.97f}, 6, Color{0.835f, 0.851f, 0.784f, 1}, 1};
    float padding = 8;
    double delay = 0.5;  // seconds of hovering before it shows
};

class Ui {
public:
    Ui(Platform& platform, TextEngine& text, Atlas& atlas, TextureCache& textures);
    ~Ui();
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    Widget& root() { return *root_; }
    Widget& overlay() { return *overlay_; }  // pop-ups: drawn last, hit first
    TextEngine& text() { return text_; }
    Atlas& atlas() { return atlas_; }
    TextureCache& textures() { return textures_; }
    Platform& platform() { return platform_; }

    void resize(Vec2 window_px);
    Vec2 window_size() const { return root_->size; }
    // Window units of SDL's events to drawable pixels (above 1 on high-density screens).
    void set_pixel_ratio(float r) { pixel_ratio_ = r; }

    // Input, from SDL or from a driver or test.
    bool handle(const SDL_Event& e);  // true when a widget used it
    void pointer_down(Vec2 px, int button = 1, bool from_touch = false, int clicks = 1);
    void pointer_move(Vec2 px, bool from_touch = false);
    void pointer_up(Vec2 px, int button = 1, bool from_touch = false);
    bool wheel(Vec2 px, float dx, float dy);
    void touch(TouchEvent::Phase phase, std::int64_t finger, Vec2 px);
    bool key(const KeyEvent& e);  // the focused widget first, then `unhandled_key`
    void pointer_left();          // the mouse left the window
    void text_input(const std::string& s);
    void text_editing(const std::string& composition, int cursor);

    // Frame work: widget updates, tooltip timing.
    void update(double dt);
    void draw(Painter& painter);

    // Drawing on demand: the frame loop draws only when something asked for it, and otherwise sleeps
    // until the earliest wake-up asked for. Input, tree changes, text changes and hover changes ask
    // on their own; a widget that animates asks from its `frame` every frame it moves, and a timer
    // that will change the picture later asks for a wake-up at its deadline (and for a frame then).
    void request_frame() { frame_requested_ = true; }
    // The loop's updates run again within `seconds` (a timer's deadline); nothing is drawn by it.
    void wake_in(double seconds) {
        if (seconds < wake_in_) wake_in_ = seconds < 0 ? 0 : seconds;
    }
    bool frame_requested() const { return frame_requested_; }
    double wake_in() const { return wake_in_; }  // seconds; infinity when nothing waits
    // The loop's side: takes the request for the frame it is about to draw (or skip), and forgets
    // the wake-ups before the updates ask again.
    bool take_frame_request() { return std::exchange(frame_requested_, false); }
    void clear_wake() { wake_in_ = NO_WAKE; }
    static constexpr double NO_WAKE = 1e30;

    Widget* hit(Vec2 px) const;  // topmost visible widget that takes the pointer
    Widget* hovered() const { return hovered_; }
    Widget* pressed() const { return pressed_; }
    bool pointer_over_pressed() const { return press_inside_; }
    Vec2 pointer() const { return pointer_; }
    Widget* focused() const { return focused_; }
    void focus(Widget* w);  // nullptr clears; non-focusable widgets are refused
    // Tab from no focus goes to `first_stop` when it is set and can take the focus, else to the
    // first focusable widget: the screen's main action comes first, not whatever was built first.
    void focus_next(bool backwards = false);
    void set_first_stop(Widget* w) { first_stop_ = w; }
    Widget* first_stop() const { return first_stop_; }
    const Widget* tooltip_owner() const { return tooltip_visible_ ? tooltip_for_ : nullptr; }

    // Keys no widget used (Escape, the back request, arrows...): the app's handler.
    std::function<bool(const KeyEvent&)> unhandled_key;
    TooltipStyle tooltip_style;

    void forget(Widget* w);  // called as widgets leave the tree or die
    // Ends whatever press, hover, focus and fingers `w` holds, telling it of a cancelled press.
    void release(Widget* w);
    // Keeps a detached widget alive until the next update: for widgets that remove themselves
    // (or their pop-up) from inside their own event handler.
    void retire(std::unique_ptr<Widget> w) { retired_.push_back(std::move(w)); }

private:
    Widget* hit_in(Widget* w, Vec2 px, const Affine& parent) const;
    void set_hovered(Widget* w);
    void apply_cursor();
    void draw_tree(Painter& p, Widget& w);
    void draw_tooltip(Painter& p);
    void collect_focusable(Widget& w, std::vector<Widget*>& out) const;

    Platform& platform_;
    TextEngine& text_;
    Atlas& atlas_;
    TextureCache& textures_;
    std::unique_ptr<Widget> root_, overlay_;
    float pixel_ratio_ = 1;
    Vec2 pointer_;
    Vec2 press_at_;
    Widget* hovered_ = nullptr;
    Widget* pressed_ = nullptr;
    bool press_inside_ = false;
    bool press_from_touch_ = false;
    bool mouse_over_window_ = false;  // a real mouse is somewhere over the window
    Widget* focused_ = nullptr;
    Widget* first_stop_ = nullptr;
    std::unordered_map<std::int64_t, Widget*> fingers_;
    Widget* tooltip_for_ = nullptr;
    double hover_time_ = 0;
    bool tooltip_visible_ = false;
    Cursor cursor_ = Cursor::Arrow;
    bool destroying_ = false;
    bool frame_requested_ = true;  // the first frame is always drawn
    double wake_in_ = NO_WAKE;
    std::vector<std::unique_ptr<Widget>> retired_;
};

}  // namespace kit
