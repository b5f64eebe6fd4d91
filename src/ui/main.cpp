#include "ui/main.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/habitat.hpp"
#include "ui/entry.hpp"
#include "ui/home.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/style.hpp"
#include "ui/weight_board.hpp"

namespace velmora {

namespace {

constexpr float HEADER_HEIGHT = 68;
constexpr float DIALOG_TOP = 70;  // rest position of a sheet's dialog and of the login card
constexpr float KEYBOARD_GAP = 14;

// The header: the game's mark and name at the left, the tabs centred, settings and coins at the right.
constexpr float MARGIN = 36;
constexpr style::Rect MARK{MARGIN, 14, 40, 40};
constexpr float MARK_ICON_INSET = 8, MARK_ICON = 24, MARK_RADIUS = 11;
constexpr style::Rect NAME{88, 8, 150, 34}, NAME_CAPTION{89, 41, 150, 14};
constexpr float TABS_LEFT_OF_CENTRE = 224, TAB_STEP = 111, TAB_W = 99, HEADER_BUTTON_Y = 12,
                HEADER_BUTTON_H = 44;
constexpr float SETTINGS_W = 44, HEADER_GAP = 14, RULE_Y = 22, RULE_H = 24;
constexpr float COINS_W = 220, COINS_Y = 17, COINS_H = 34, COIN_GAP = 8, COIN = 22, COIN_Y = 23;

// The headline under the header: an accent stroke and the English caption, the title with the
// subtitle after it, and the season and day at the right.
constexpr float ACCENT_Y = 89, ACCENT_W = 22, ACCENT_H = 2;
constexpr style::Rect ENGLISH{66, 81, 320, 18};
constexpr float TITLE_Y = 98, TITLE_H = 48, TITLE_PER_CHARACTER = 37, TITLE_PAD = 12;
constexpr float SUBTITLE_GAP = 16, SUBTITLE_Y = 112, SUBTITLE_H = 30;
constexpr float SEASON_W = 243, SUN_Y = 107, SUN = 22, SEASON_TEXT_X = 30, SEASON_Y = 100, SEASON_H = 36;
// Below this the toast counts as run down: a clock summed from many frame times would otherwise
// keep it on screen one frame too long.
constexpr double TOAST_EPSILON = 1e-9;
const kit::Color BACKDROP_DIM = kit::Color::hex("#a6b8b4");
const kit::Color HEADLINE_ACCENT = kit::Color::hex("#a49269");

struct TabInfo {
    const char* name;
    const char* icon;
    const char* tooltip;
};
constexpr TabInfo TABS[] = {
    {"龟房", "home", "我的生态缸"},
    {"自然", "compass", "探索自然生态世界"},
    {"图鉴", "book", "查看物种图鉴"},
    {"手账", "journal", "翻阅生活手账"},
};
constexpr const char* SEASONS[] = {"春", "夏", "秋", "冬"};

// The browser build is played on phones as well as computers: it gets the phones' safe area and
// keyboard handling, which on a computer's browser changes nothing (no insets, no keyboard).
bool phone(const std::string& platform) {
    return platform == "Android" || platform == "iOS" || platform == "Web";
}

bool text_field_focused(const kit::Ui& ui) {
    return dynamic_cast<const kit::TextField*>(ui.focused()) != nullptr;
}

// The visible text fields under a widget, in the order the tree holds them.
std::vector<kit::TextField*> text_fields(kit::Widget* root) {
    std::vector<kit::TextField*> out;
    std::function<void(kit::Widget&)> walk = [&](kit::Widget& w) {
        if (!w.visible) return;
        if (auto* f = dynamic_cast<kit::TextField*>(&w)) out.push_back(f);
        for (const auto& c : w.children()) walk(*c);
    };
    if (root) walk(*root);
    return out;
}

// The focused field of a tree about to be rebuilt: which one it is (its place among the tree's
// fields and its placeholder, the same in the rebuilt tree) and what was typed in it. The text,
// a password too, lives here only until the rebuild has put it back.
struct FieldMemo {
    std::size_t index = 0;
    std::string placeholder, text;
    std::size_t anchor = 0, caret = 0;
};

std::optional<FieldMemo> remember_focused(const kit::Ui& ui, kit::Widget* frame) {
    const std::vector<kit::TextField*> fields = text_fields(frame);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] != ui.focused()) continue;
        const auto [from, to] = fields[i]->selection();
        const std::size_t caret = fields[i]->caret();
        return FieldMemo{i, fields[i]->placeholder, fields[i]->text(), caret == from ? to : from, caret};
    }
    return std::nullopt;
}

void bring_back(kit::Ui& ui, kit::Widget* frame, std::optional<FieldMemo>& memo) {
    if (!memo) return;
    const std::vector<kit::TextField*> fields = text_fields(frame);
    if (memo->index < fields.size() && fields[memo->index]->placeholder == memo->placeholder) {
        kit::TextField* f = fields[memo->index];
        f->set_text(memo->text);
        f->select(memo->anchor, memo->caret);
        ui.focus(f);
    }
    memo.reset();
}

}  // namespace

// ---- free helpers -----------------------------------------------------------------------------

kit::Rect usable_rect(kit::Vec2 window, const std::string& platform, const kit::Rect& safe,
                      kit::Vec2 screen) {
    const kit::Rect whole{0, 0, window.x, window.y};
    if (!phone(platform)) return whole;
    if (safe.w <= 0 || safe.h <= 0 || screen.x <= 0 || screen.y <= 0) return whole;
    const float sx = window.x / screen.x, sy = window.y / screen.y;
    const kit::Rect scaled{safe.x * sx, safe.y * sy, safe.w * sx, safe.h * sy};
    // A portrait-shaped safe area (the phone held upright) would squeeze the frame to nothing;
    // only a landscape one is worth keeping clear of the notch.
    if (scaled.w <= scaled.h) return whole;
    return scaled.intersect(whole);
}

FrameLayout frame_layout(const kit::Rect& usable) {
    FrameLayout out;
    const float scale = std::min(usable.h / FRAME_HEIGHT, usable.w / MIN_FRAME_WIDTH);
    if (!(scale > 0)) return out;
    out.scale = scale;
    out.width_ui = std::clamp(usable.w / scale, MIN_FRAME_WIDTH, MAX_FRAME_WIDTH);
    const kit::Vec2 drawn{out.width_ui * scale, FRAME_HEIGHT * scale};
    out.position = usable.pos() + (usable.size() - drawn) / 2;
    return out;
}

std::string group_number(std::int64_t value) {
    // Through the unsigned magnitude, so the most negative number has digits too.
    std::uint64_t magnitude = value < 0 ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (value < 0) out += '-';
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::int64_t day_number(const json& state, std::int64_t now) {
    const json& created = get(state, "created");
    if (!created.is_number()) return 1;
    // A damaged save may date its creation anywhere; the span saturates instead of overflowing.
    return Rules::span(as_int(created), now) / Rules::DAY + 1;
}

// ---- life -------------------------------------------------------------------------------------

MainScreen::MainScreen(Velmora& v, kit::Ui& u, Device& d) : velmora(v), ui(u), device(d) {
    sheets = std::make_unique<Sheets>(*this);
    entry = std::make_unique<Entry>(*this);
    habitat_dock_ = style::area(&ui.root(), {0, 0, 0, 0});
    habitat_dock_->visible = false;
    habitat = habitat_dock_->attach(make_habitat());

    const kit::Vec2 win = ui.window_size();
    // Only the picture's path is set, so it is decoded at its first drawing, not here: a returning
    // player starts on the home page, where the login backdrop is never shown.
    auto art = std::make_unique<kit::Picture>();
    art->source = "assets/art/login.webp";
    art->position = {-2, -2};
    art->size = {win.x + 4, win.y + 4};
    entry_art = static_cast<kit::Picture*>(ui.root().attach(std::move(art)));
    entry_art->fit = kit::Fit::Cover;
    entry_art->visible = false;

    changed_id_ = velmora.changed.subscribe([this] { schedule(); });
    feedback_id_ = velmora.feedback.subscribe([this](const std::string& text) { message(text); });
    connection_id_ = velmora.connection_result.subscribe(
        [this](bool ok, const std::string& text) { on_connected(ok, text); });
    if (velmora.second_copy()) {
        Confirmation c;
        c.title = "苔湾已在另一个窗口中打开";
        c.text = "同一份存档一次只能由一个游戏使用。留在这里只能浏览，不会保存任何进度。";
        c.yes = "退出";
        c.no = "仅浏览，不保存";
        c.act = [this] { device.quit(); };
        c.start_on_yes = true;
        asking_ = std::move(c);
    }
    build();
}

MainScreen::~MainScreen() {
    velmora.changed.unsubscribe(changed_id_);
    velmora.feedback.unsubscribe(feedback_id_);
    velmora.connection_result.unsubscribe(connection_id_);
    // The frame or the dock takes the habitat view with it, before the session link it reads goes.
    if (frame) frame->detach().reset();
    frame = nullptr;
    if (habitat_dock_) habitat_dock_->detach().reset();
    habitat_dock_ = nullptr;
    habitat = nullptr;
    if (entry_art) entry_art->detach().reset();
    entry_art = nullptr;
}

// ---- rebuild ----------------------------------------------------------------------------------

void MainScreen::schedule() {
    if (redraw_queued) return;
    redraw_queued = true;
    std::weak_ptr<int> alive = alive_;
    device.at_frame_end([this, alive] {
        if (alive.lock()) build();
    });
}

kit::Rect MainScreen::material_rect() const {
    return usable_rect(ui.window_size(), device.platform_name(), device.safe_area(), device.screen_size());
}

void MainScreen::build() {
    redraw_queued = false;
    // A desktop resize while typing: the field goes over into the tree built below.
    std::optional<FieldMemo> carried;
    if (std::exchange(carry_field_, false)) carried = remember_focused(ui, frame);
    // Worker mode, or a start-up that loaded nothing: there is nothing to draw from, so whatever is
    // on screen stays.
    const bool gate = velmora.mode() == Velmora::Mode::Gate;
    if (!gate && !velmora.has_state()) return;

    const kit::Rect usable = material_rect();
    last_size = usable.size();
    const FrameLayout layout = frame_layout(usable);
    if (!(layout.scale > 0)) return;
    width_ui = layout.width_ui;

    // Docked before the old tree goes: the view, its animation and its gesture live on into the new tree.
    dock_habitat();
    // Retired rather than destroyed: should a handler of the old tree ever rebuild directly, the
    // widget running it stays alive until the next frame.
    if (frame) ui.retire(frame->detach());
    ++builds_;
    frame = style::area(&ui.root(), {layout.position.x, layout.position.y, width_ui, FRAME_HEIGHT});
    frame->scale = layout.scale;
    built = {};

    const json& intro_value = get(velmora.state(), "intro");
    const bool intro = !gate && intro_value.is_number() && as_int(intro_value) < 3;

    const kit::Vec2 win = ui.window_size();
    entry_art->set_rect(-2, -2, win.x + 4, win.y + 4);
    entry_art->visible = gate || intro;
    entry_art->tint = gate ? style::NO_TINT : BACKDROP_DIM;
    if (!entry_art->visible) style::panel(frame, {0, 0, width_ui, FRAME_HEIGHT}, style::PAPER);

    if (gate) {
        // Signed out, the game starts again on the home page; what the player last looked up stays.
        view_.opened.reset();
        view_.tab = "龟房";
        view_.focus_view = false;
        view_.edit = false;
        view_.inspect_piece = -1;
        // A fresh sheets object forgets every sheet's page, mode and cache with the account.
        sheets = std::make_unique<Sheets>(*this);
        toast_clock = 0;
        entry->draw_login(*this);
        finish_build();
        release_docked_habitat();
        bring_back(ui, frame, carried);
        return;
    }

    // The tank shown on the home and nature pages keeps the water it is shown with: its record is
    // made before the page and the scene read it.
    if (!intro && (view_.tab == "龟房" || view_.tab == "自然")) velmora.record_tank();
    if (intro) {
        view_.opened.reset();
        entry->draw_intro(*this);
    } else if (view_.focus_view && (view_.tab == "龟房" || view_.tab == "自然")) {
        pages::draw_focus(*this);
    } else {
        header();
        if (view_.tab == "龟房" || view_.tab == "自然")
            pages::home(*this);
        else if (view_.tab == "图鉴")
            pages::guide(*this);
        else if (view_.tab == "手账")
            pages::journal(*this);
    }
    if (view_.opened) sheets->draw(*view_.opened);
    finish_build();
    draw_toast();
    release_docked_habitat();
    bring_back(ui, frame, carried);
}

namespace {

// A notice of two lines (the save that was kept aside, by name) gets a toast of two lines wide
// enough for a file name, grown upward from the same bottom edge.
kit::Vec2 toast_size(const std::string& text) {
    if (text.find('\n') == std::string::npos) return {410, 40};
    return {640, 64};
}

}  // namespace

namespace {

// The first primary button under `w`, in the order Tab visits.
kit::Widget* first_primary(kit::Widget* w) {
    if (!w || !w->visible) return nullptr;
    if (auto* b = dynamic_cast<kit::Button*>(w); b && b->main_action && b->enabled) return b;
    for (const auto& c : w->children())
        if (kit::Widget* found = first_primary(c.get())) return found;
    return nullptr;
}

}  // namespace

void MainScreen::finish_build() {
    if (asking_) built.main_action = draw_confirmation(*this, *asking_);
    kit::Widget* start = built.main_action;
    if (!start && built.overlay) start = first_primary(built.overlay);
    if (!start) start = first_primary(frame);
    ui.set_first_stop(start);
}

void MainScreen::ask(Confirmation question) {
    asking_ = std::move(question);
    // The keyboard starts afresh on the card: Enter must not reach what had the focus beneath it.
    ui.focus(nullptr);
    schedule();
}

void MainScreen::answer(bool yes) {
    if (!asking_) return;
    Confirmation asked = std::move(*asking_);
    asking_.reset();
    ui.focus(nullptr);
    schedule();
    if (yes && asked.act) asked.act();
    if (!yes && asked.decline) asked.decline();
}

void MainScreen::draw_toast() {
    const kit::Vec2 size = toast_size(last_message);
    built.toast =
        style::panel(frame, {(width_ui - size.x) / 2, 701 - size.y, size.x, size.y}, style::DEEP, 14);
    built.toast_text = style::label(built.toast, last_message, {0, 0, size.x, size.y},
                                    style::text::on_dark.sized(16).centred());
    built.toast->visible = toast_clock > 0;
}

// ---- header and headline ----------------------------------------------------------------------

void MainScreen::header() {
    style::panel(frame, {0, 0, width_ui, HEADER_HEIGHT}, style::WHITE);
    style::line(frame, 0, HEADER_HEIGHT - 1, width_ui);

    kit::Panel* mark = style::panel(frame, MARK, style::DEEP, MARK_RADIUS);
    style::icon(mark, "turtle", MARK_ICON_INSET, MARK_ICON_INSET, MARK_ICON, style::WHITE);
    style::label(frame, "苔 湾", NAME, style::text::display);
    style::label(frame, "TURTLE VELMORA", NAME_CAPTION, style::text::caption.sized(10));

    const float first = width_ui / 2 - TABS_LEFT_OF_CENTRE;
    for (std::size_t i = 0; i < std::size(TABS); ++i) {
        const std::string name = TABS[i].name;
        kit::Button* b = style::button(
            frame, name, TABS[i].icon, {first + TAB_STEP * float(i), HEADER_BUTTON_Y, TAB_W, HEADER_BUTTON_H},
            [this, name] { go(name); },
            view_.tab == name ? style::ButtonKind::Active : style::ButtonKind::Plain, 17);
        b->tooltip = TABS[i].tooltip;
    }

    const float settings_x = width_ui - MARGIN - SETTINGS_W;
    kit::Button* settings =
        style::button(frame, "", "settings", {settings_x, HEADER_BUTTON_Y, SETTINGS_W, HEADER_BUTTON_H},
                      [this] { open_sheet(SheetId::Settings); });
    settings->tooltip = "游戏设置与账号";
    const float rule_x = settings_x - HEADER_GAP;
    style::line(frame, rule_x, RULE_Y, 1, RULE_H);

    // The coin sits just left of the number, whatever its length, so the text is measured.
    const std::string coins = group_number(as_int(get(velmora.state(), "tc"))) + " TC";
    const float text_right = rule_x - HEADER_GAP;
    const float scale = frame->scale > 0 ? frame->scale : 1;
    const int px = std::max(1, int(std::lround(18 * scale)));
    const float text_w = ui.text().measure(style::SANS, px, coins) / scale;
    style::label(frame, coins, {text_right - COINS_W, COINS_Y, COINS_W, COINS_H}, style::text::body.right());
    style::icon(frame, "coin", text_right - text_w - COIN_GAP - COIN, COIN_Y, COIN, style::GOLD);
}

void MainScreen::headline(const std::string& en, const std::string& title, const std::string& subtitle) {
    style::line(frame, MARGIN, ACCENT_Y, ACCENT_W, ACCENT_H, HEADLINE_ACCENT);
    style::label(frame, en, ENGLISH, style::text::caption.sized(12));

    const float right = width_ui - SEASON_W;
    const float title_w = TITLE_PER_CHARACTER * float(utf8_length(title));
    style::label(frame, title, {MARGIN, TITLE_Y, std::max(title_w + TITLE_PAD, 0.f), TITLE_H},
                 style::text::name.sized(36));
    if (!subtitle.empty()) {
        const float x = MARGIN + title_w + SUBTITLE_GAP;
        style::label(frame, subtitle, {x, SUBTITLE_Y, right - SUBTITLE_GAP - x, SUBTITLE_H},
                     style::text::note.sized(16));
    }

    const std::int64_t now = velmora.now();
    const int season = std::clamp(velmora.rules.season(velmora.state(), now), 0, 3);
    char text[96];
    std::snprintf(text, sizeof text, "%s季   ·   第 %lld 天", SEASONS[season],
                  static_cast<long long>(day_number(velmora.state(), now)));
    style::icon(frame, "sun", right, SUN_Y, SUN, style::GOLD);
    style::label(frame, text, {right + SEASON_TEXT_X, SEASON_Y, SEASON_W - SEASON_TEXT_X - MARGIN, SEASON_H},
                 style::text::body.sized(17));
}

// ---- navigation -------------------------------------------------------------------------------

void MainScreen::go(const std::string& where) {
    view_.inspect_piece = -1;
    if (Habitat* view = pages::view(*this)) view->select(-1);
    view_.tab = where;
    view_.opened.reset();
    view_.edit = false;
    view_.focus_view = false;
    schedule();
}

void MainScreen::open_sheet(SheetId id) {
    view_.opened = id;
    sheets->opening(id);
    schedule();
}

void MainScreen::close_sheet() {
    view_.opened.reset();
    schedule();
}

void MainScreen::show_species(const std::string& id) {
    view_.detail_id = id;
    open_sheet(SheetId::SpeciesPlate);
}

void MainScreen::toggle_focus() {
    view_.focus_view = !view_.focus_view;
    schedule();
}

void MainScreen::show_detail(const std::string& id) {
    view_.detail_id = id;
    schedule();
}

void MainScreen::set_editing(bool on) {
    view_.edit = on;
    schedule();
}

void MainScreen::edit_piece(int i) { view_.inspect_piece = i; }

void MainScreen::choose_decor(const std::string& item) { view_.decor_item = item; }

void MainScreen::place_from_bag(const std::string& item) {
    // go() closes the sheet and drops the scene's selection; the editor opens at the next rebuild
    // with the item ready to place.
    go("龟房");
    view_.edit = true;
    view_.inspect_piece = -1;
    view_.decor_item = item;
}

void MainScreen::filter_guide(const std::string& name) {
    view_.guide_filter = name;
    view_.guide_page = 0;
    schedule();
}

void MainScreen::turn_guide(int page) { view_.guide_page = page; }

void MainScreen::restore(const ViewState& view) {
    view_ = view;
    schedule();
}

void MainScreen::leave_editor() {
    // The editor's own toggle, which also drops the scene's selection.
    if (view_.edit) pages::open_editor(*this);
}

void MainScreen::on_connected(bool ok, const std::string& text) {
    if (ok) {
        entry = std::make_unique<Entry>(*this);
        close_sheet();
    } else {
        entry->status(text);
    }
}

void MainScreen::message(const std::string& text) {
    if (text.empty()) return;
    last_message = text;
    const kit::Vec2 size = toast_size(text);
    // Two lines take twice as long to read.
    toast_clock = size.y > 40 ? 2 * TOAST_SECONDS : TOAST_SECONDS;
    if (built.toast) {
        built.toast->set_rect((width_ui - size.x) / 2, 701 - size.y, size.x, size.y);
        built.toast_text->set_rect(0, 0, size.x, size.y);
        built.toast_text->set_text(text);
        built.toast->visible = true;
    }
    ui.request_frame();
}

void MainScreen::back() {
    if (view_.opened)
        close_sheet();
    else if (view_.focus_view)
        toggle_focus();
    else if (view_.edit)
        leave_editor();
    else
        go("龟房");
}

bool MainScreen::key(const kit::KeyEvent& e) {
    if (e.key != kit::Key::Escape && e.key != kit::Key::Back) return false;
    if (asking_) {
        answer(false);
        return true;
    }
    // The login card has no back chain: Escape there is the card's own way out.
    if (velmora.mode() == Velmora::Mode::Gate) return e.key == kit::Key::Escape && entry->escape(*this);
    if (e.key == kit::Key::Back && !frame) return false;
    back();
    return true;
}

// ---- frame loop -------------------------------------------------------------------------------

void MainScreen::on_viewport_resize() {
    // On phones the on-screen keyboard resizes the window; a rebuild would destroy the field
    // being typed in. A desktop window is resized by the player, and the frame follows it: the
    // rebuild carries the field being typed in over into the new tree.
    const bool typing = text_field_focused(ui);
    if (typing && phone(device.platform_name())) return;
    if (kit::distance(material_rect().size(), last_size) <= 2) return;
    carry_field_ = carry_field_ || typing;
    schedule();
}

void MainScreen::update(double dt) {
    // The backdrop covers the window even between rebuilds (a resize of under 2 units).
    const kit::Vec2 win = ui.window_size();
    if (entry_art) entry_art->set_rect(-2, -2, win.x + 4, win.y + 4);

    if (view_.opened == SheetId::WeightBoard) {
        WeightBoard& board = sheets->board();
        board.tick(*this);
        // The loop sleeps between frames: it wakes for the board's next refresh, when one is due.
        if (velmora.mode() == Velmora::Mode::Online && !board.loading && board.error.empty())
            ui.wake_in(double(board.refresh_at - velmora.ticks_ms()) / 1000.0);
    }

    if (toast_clock > 0) {
        toast_clock -= dt;
        if (toast_clock <= TOAST_EPSILON) {
            toast_clock = 0;
            if (built.toast) built.toast->visible = false;
            ui.request_frame();
        } else {
            ui.wake_in(toast_clock);
        }
    }

    if (built.activity_label) {
        if (Habitat* view = pages::view(*this)) built.activity_label->set_text(view->current_behavior());
    }

    if ((device.platform_name() == "Android" || device.platform_name() == "Web") && built.dialog && frame)
        follow_keyboard();
}

void MainScreen::follow_keyboard() {
    const float scale = frame->scale > 0 ? frame->scale : 1;
    const float kh = device.keyboard_height();
    kit::Widget* field = ui.focused();
    if (kh > 0 && text_field_focused(ui)) {
        // The widget tree's units are the window's drawable pixels, which on a phone are screen
        // pixels: the window's height in screen pixels is its height here.
        const kit::Vec2 win = ui.window_size();
        const float key_top = win.y * (1 - kh / std::max(1.f, win.y));
        // Where the field's bottom would be with the dialog at rest, so the dialog does not chase
        // its own movement from frame to frame.
        const float field_bottom = field->window_rect().bottom() + (DIALOG_TOP - built.dialog->position.y) * scale;
        built.dialog->position.y = DIALOG_TOP - std::max(0.f, (field_bottom + KEYBOARD_GAP - key_top) / scale);
    } else {
        built.dialog->position.y = DIALOG_TOP;
    }
}

// ---- the habitat view -------------------------------------------------------------------------

void MainScreen::dock_habitat() {
    if (habitat->parent() != habitat_dock_) habitat->move_to(habitat_dock_);
}

void MainScreen::release_docked_habitat() {
    // A page without the scene: a gesture that was running on it ends here.
    if (!habitat_attached()) ui.release(habitat);
}

void MainScreen::place_habitat(kit::Widget* parent, float x, float y, float w, float h) {
    habitat->move_to(parent);
    habitat->set_rect(x, y, w, h);
}

}  // namespace velmora
