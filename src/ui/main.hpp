// The game's one root screen. It fills the window with the design frame, rebuilds the whole widget
// tree from the session's state at the end of any frame that asked for it, and keeps the little view
// state that is not game state (tab, open sheet, focus view, editor, toast). It owns the frame, the
// backdrop, the habitat view (lent to the tree where it is shown), the sheets and the entry screens.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "game/velmora.hpp"
#include "kit/widgets.hpp"
#include "ui/confirmation.hpp"
#include "ui/sheets/sheet.hpp"

namespace velmora {

class Sheets;
class Entry;
class HabitatSession;

// What the main screen needs from the device besides the widget tree: the platform's name, the
// display's safe area and the on-screen keyboard (phones), and the frame loop's end-of-frame queue.
// The game passes the SDL window's (GameShell); tests pass a fake whose queue they run by hand.
class Device {
public:
    virtual ~Device() = default;
    virtual std::string platform_name() const = 0;
    // The display's safe area and the screen's size, both in screen pixels; empty when unknown.
    virtual kit::Rect safe_area() const = 0;
    virtual kit::Vec2 screen_size() const = 0;
    // Height of the on-screen keyboard in screen pixels, 0 while none is shown.
    virtual float keyboard_height() const = 0;
    // Runs `work` once at the end of the current frame, after the updates and before drawing.
    virtual void at_frame_end(std::function<void()> work) = 0;
    // Hands over the image of the next frame as drawn (nullopt when it cannot be read).
    virtual void capture_next_frame(std::function<void(std::optional<kit::Image>)> done) = 0;
    // Ends the game after this frame, as a closed window does (the settings sheet's quit, the second
    // copy's "退出"); the caller has saved. Nothing where no loop runs; phones and the browser leave
    // a game by their own means.
    virtual void quit() {}
};

// Whether the platform lets a game end itself (desktop systems; not phones or the browser).
inline bool offers_quit(const std::string& platform) {
    return platform != "Android" && platform != "iOS" && platform != "Emscripten";
}

// The design frame's placement in a usable rectangle: its scale (window units per design unit), its
// width in design units and its top-left corner in window units. Scale 0 when nothing fits.
struct FrameLayout {
    float scale = 0;
    float width_ui = 1280;
    kit::Vec2 position;
};

inline constexpr float FRAME_HEIGHT = 720;
inline constexpr float MIN_FRAME_WIDTH = 1280;
inline constexpr float MAX_FRAME_WIDTH = 1720;
inline constexpr double TOAST_SECONDS = 3.2;

FrameLayout frame_layout(const kit::Rect& usable);
// The part of the window the frame may use: the whole window, except on phones whose safe area is
// wider than tall, where it is the safe area (scaled from screen pixels to window units).
kit::Rect usable_rect(kit::Vec2 window, const std::string& platform, const kit::Rect& safe_area,
                      kit::Vec2 screen);
// 1234567 -> "1,234,567".
std::string group_number(std::int64_t value);
// The day of the game a state is on: whole days since its `created`, cut toward zero, plus one.
std::int64_t day_number(const json& state, std::int64_t now);

// What the player looks at, apart from the game state: the tab, the open sheet, the focus view,
// the editor and the field guide's place. The main screen's navigation is the only writer.
struct ViewState {
    std::string tab = "龟房";
    std::optional<SheetId> opened;  // the open sheet, none while none is open
    std::string detail_id = "N01";  // the species on the plate
    std::string guide_filter = "全部";
    int guide_page = 0;
    bool focus_view = false;
    bool edit = false;       // the decor editor is open on the home page
    int inspect_piece = -1;  // the piece the editor works on, -1 for none
    std::string decor_item = "plant3";  // what the editor's place button puts down
};

// The widgets of the current tree the main screen and its pages reach between builds; every
// rebuild starts them afresh, none until its builders fill them in.
struct BuiltWidgets {
    kit::Panel* toast = nullptr;
    kit::Label* toast_text = nullptr;
    kit::Label* activity_label = nullptr;
    kit::Label* scale_text = nullptr;
    kit::Slider* scale_slider = nullptr;
    kit::Widget* dialog = nullptr;      // rises above the on-screen keyboard on Android
    kit::Widget* overlay = nullptr;     // the open sheet's veil
    kit::Widget* modal_body = nullptr;  // the open sheet's body area
    // Where Tab starts: the main action of the card or page; when no builder names one, the first
    // primary button of the open sheet, else of the page.
    kit::Widget* main_action = nullptr;
};

class MainScreen {
public:
    MainScreen(Velmora& velmora, kit::Ui& ui, Device& device);
    ~MainScreen();
    MainScreen(const MainScreen&) = delete;
    MainScreen& operator=(const MainScreen&) = delete;

    // ---- view state: read by the pages, the sheets and the entry screens, changed only through
    // the navigation below ----
    const ViewState& view_state() const { return view_; }

    // ---- the frame's placement and the toast, kept by the rebuild and the frame loop ----
    float width_ui = MIN_FRAME_WIDTH;
    kit::Vec2 last_size;
    bool redraw_queued = false;
    std::string last_message;
    double toast_clock = 0;

    // ---- widgets of the current tree ----
    kit::Widget* frame = nullptr;       // replaced by every rebuild
    kit::Picture* entry_art = nullptr;  // created once, lies below the frame
    BuiltWidgets built;                 // started afresh by every rebuild
    // The one habitat view: always valid. The main screen owns it; a tree only borrows it.
    kit::Widget* habitat = nullptr;

    std::unique_ptr<Sheets> sheets;
    std::unique_ptr<Entry> entry;

    Velmora& velmora;
    kit::Ui& ui;
    Device& device;

    // ---- navigation: the only ways the view state changes ----
    // Switches the main tab, closing any sheet, the focus view and the editor.
    void go(const std::string& where);
    void open_sheet(SheetId id);
    void close_sheet();
    // The species plate of `id`.
    void show_species(const std::string& id);
    // Another species on the open plate.
    void show_detail(const std::string& id);
    void toggle_focus();
    void set_editing(bool on);
    // The decor piece the editor works on, -1 for none; takes effect at the next rebuild.
    void edit_piece(int i);
    // What the editor's place button puts down next; takes effect at the next rebuild.
    void choose_decor(const std::string& item);
    // The home page's editor, ready to place `item` from the bag.
    void place_from_bag(const std::string& item);
    void filter_guide(const std::string& name);
    // The guide's page as drawn (already within range); no rebuild of its own.
    void turn_guide(int page);
    // The whole view at once (the driver and tests set up a screen with it).
    void restore(const ViewState& view);

    // ---- operations the pages, sheets and entry screens call ----
    void schedule();  // one rebuild at the end of this frame, however often asked
    void build();     // the rebuild itself; normally run by schedule
    void message(const std::string& text);
    void on_connected(bool ok, const std::string& text);
    // Puts a question over the screen (one at a time: a newer one replaces it) and takes its answer.
    void ask(Confirmation question);
    void answer(bool yes);
    bool asking() const { return asking_.has_value(); }
    // The home page's adoption flow, photo capture and water readings, for the sheets.
    void adopt(const std::string& id);
    void snap_photo();
    std::string photo_name(const json& record) const;
    std::string water_quality();
    std::string comfort();

    // ---- frame loop ----
    void update(double dt);
    void on_viewport_resize();
    // Escape and the platform's back request; true when the key was used.
    bool key(const kit::KeyEvent& e);

    // ---- building blocks of the pages ----
    kit::Rect material_rect() const;
    void header();
    void headline(const std::string& en, const std::string& title, const std::string& subtitle);
    // Lends the habitat view to `parent` at a place in its units; it stays owned here.
    void place_habitat(kit::Widget* parent, float x, float y, float w, float h);
    bool habitat_attached() const { return habitat && habitat->parent() != habitat_dock_; }

    // A continuation that runs only while this screen lives: captures and replies arrive frames later.
    template <class F>
    auto guarded(F f) {
        return [alive = std::weak_ptr<int>(alive_), f = std::move(f)](auto&&... args) mutable {
            if (alive.lock()) f(std::forward<decltype(args)>(args)...);
        };
    }

    // How many rebuilds ran (for tests and the driver).
    std::uint64_t builds() const { return builds_; }

private:
    ViewState view_;
    std::optional<Confirmation> asking_;
    // Draws the question asked, if any, and sets where Tab starts.
    void finish_build();
    void dock_habitat();
    void release_docked_habitat();
    void draw_toast();
    void back();
    void leave_editor();
    void follow_keyboard();
    // Creates the one habitat view and connects its notifications (inspected, selected_piece, ...).
    std::unique_ptr<kit::Widget> make_habitat();

    // Declared before the view so that the view, which reads it, goes first.
    std::unique_ptr<HabitatSession> habitat_session_;
    // A hidden holder under the window's root where the habitat view waits while no page shows it.
    // Moving it there and back (rather than detaching it) keeps a gesture alive across a rebuild.
    kit::Widget* habitat_dock_ = nullptr;
    Signal<>::Id changed_id_ = 0;
    Signal<const std::string&>::Id feedback_id_ = 0;
    Signal<bool, const std::string&>::Id connection_id_ = 0;
    std::uint64_t builds_ = 0;
    // Set by a desktop resize while a text field has the focus: the rebuild it asks for carries that
    // field's text, caret and focus into the new tree.
    bool carry_field_ = false;
    // Work queued at the end of a frame holds a weak copy: it is dropped once the screen is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace velmora
