// The decor editor in the home page's side panel: the picker of the four basic items and the place
// button, and the tools of a selected piece (turns, size slider and steps, reset, take back). Every
// change is one "decor" action; the scene's drags and pinches arrive through the habitat view's
// notifications (piece_selected, show_percent, save_percent).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/habitat.hpp"
#include "game/rules/decor_roles.hpp"
#include "game/velmora.hpp"
#include "ui/home.hpp"
#include "ui/main.hpp"
#include "ui/pages_parts.hpp"
#include "ui/style.hpp"

namespace velmora::pages {

using protocol::Op;

namespace {

constexpr int MAX_PIECES = 16;

// The editor's side panel. Buttons span the column BUTTONS_X..BUTTONS_X + BUTTONS_W, texts the
// panel's PAD column; paired buttons split the column in two halves.
constexpr float SIDE_W = 300;
constexpr float PAD = 22, TEXT_W = 256, BUTTONS_X = 18, BUTTONS_W = 264, HALF_W = 128, SECOND_X = 154;
constexpr float TITLE_ICON_Y = 23, TITLE_ICON = 20;
constexpr style::Rect EDITOR_TITLE{50, 14, 140, 38};
constexpr style::TextStyle EDITOR_TITLE_TEXT = style::text::name.sized(23);
constexpr float DONE_W = 86, DONE_Y = 16, DONE_H = 34;

// The picker: a note, the basic decor two to a row (picture, count, name), and the buttons under it.
constexpr float NOTE_Y = 60, NOTE_H = 50;
constexpr float TILES_Y = 114, TILE_STEP_X = 136, TILE_STEP_Y = 92, TILE_W = 128, TILE_H = 84;
constexpr style::Rect TILE_ART{22, 6, 70, 50}, TILE_COUNT{84, 6, 36, 18}, TILE_NAME{4, 56, 120, 24};
constexpr float PLACE_Y = 310, PLACE_H = 46, FROM_BAG_Y = 364, FROM_BAG_H = 42, COUNT_Y = 420, COUNT_H = 30;

// The tools for the chosen piece: its card, then angle and size, each a row with its buttons.
constexpr float CARD_Y = 60, CARD_H = 92, CARD_TEXT_X = 98, CARD_TEXT_W = 160;
constexpr float CARD_NAME_Y = 14, CARD_NAME_H = 32, CARD_HINT_Y = 50, CARD_HINT_H = 24;
constexpr style::Rect CARD_ART{8, 6, 80, 80};
constexpr float KEY_W = 120, VALUE_X = 150, VALUE_W = 128, ROW_H = 28;
constexpr float ANGLE_Y = 162, ROTATE_Y = 194, ROTATE_H = 40;
constexpr float SIZE_Y = 246, SCALE_Y = 278, STEP = 40, SLIDER_X = 66, SLIDER_W = 168, PLUS_X = 242;
constexpr float POSE_Y = 330, POSE_H = 38, RULE_Y = 384, MORE_Y = 402, MORE_H = 46;

std::string percent_text(int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%d%%", value);
    return text;
}

int size_of(const json& piece) {
    const json& s = get(piece, "size_pct");
    return s.is_number() ? int(as_int(s)) : 100;
}

bool valid_index(MainScreen& host, int i) {
    const json& list = pieces(host);
    return i >= 0 && list.is_array() && std::size_t(i) < list.size();
}

void set_selected(MainScreen& host, int i) {
    host.edit_piece(i);
    view(host)->select(i);
}

void clear_preview(MainScreen& host) { view(host)->end_preview(); }

void picker(MainScreen& host, kit::Widget* panel) {
    Velmora& v = host.velmora;
    MainScreen* h = &host;
    style::para(panel, "选好物件后放入缸中。点选缸里的造景，可拖动、转向或调整大小。",
                {PAD, NOTE_Y, TEXT_W, NOTE_H});

    const json& bag = get(v.state(), "bag");
    int k = 0;
    for (const auto& [key, value] : Rules::BASIC_DECOR.items()) {
        const std::string id = as_text(value);
        const json& item = v.rules.item(id);
        const float x = BUTTONS_X + float(k % 2) * TILE_STEP_X, y = TILES_Y + float(k / 2) * TILE_STEP_Y;
        ++k;
        kit::Button* b = style::button(
            panel, "", "", {x, y, TILE_W, TILE_H}, [h, id] { pick_item(*h, id); },
            host.view_state().decor_item == id ? style::ButtonKind::Active : style::ButtonKind::Outlined);
        style::picture(b, kit::TextureRef(decor_art_path(id, as_text(get(item, "art")))), TILE_ART);
        style::label(b, "×" + std::to_string(std::max<std::int64_t>(0, as_int(get(bag, id)))), TILE_COUNT,
                     style::text::caption.sized(13).right());
        style::label(b, as_text(get(item, "name"), id), TILE_NAME, style::text::body.sized(14).centred());
    }

    style::button(
        panel, "放入生态缸", "plus", {BUTTONS_X, PLACE_Y, BUTTONS_W, PLACE_H}, [h] { place_item(*h); },
        style::ButtonKind::Primary);
    style::button(
        panel, "从背包选择", "bag", {BUTTONS_X, FROM_BAG_Y, BUTTONS_W, FROM_BAG_H},
        [h] { h->open_sheet(SheetId::Bag); }, style::ButtonKind::Outlined);
    char count[64];
    std::snprintf(count, sizeof count, "缸中造景   %d / %d", int(pieces(host).size()), MAX_PIECES);
    style::label(panel, count, {BUTTONS_X, COUNT_Y, BUTTONS_W, COUNT_H}, style::text::key.centred());
}

}  // namespace

const json& pieces(MainScreen& host) { return view(host)->pieces(); }

std::pair<double, double> free_spot(const json& list) {
    for (const auto& [x, y] : PLACE_SPOTS) {
        bool free = true;
        for (const json& q : list) {
            const double dx = as_real(get(q, "x")) - x, dy = as_real(get(q, "y")) - y;
            // The tolerance keeps a piece exactly the clearance away from blocking the spot
            // through rounding (0.57 − 0.45 comes out a hair under 0.12).
            if (std::sqrt(dx * dx + dy * dy) < SPOT_CLEARANCE - 1e-9) {
                free = false;
                break;
            }
        }
        if (free) return {x, y};
    }
    return {-1, -1};
}

std::string decor_art_path(const std::string& item, const std::string& art) {
    return "assets/art/decor/" + artwork(item, art) + ".webp";
}

void open_editor(MainScreen& host) {
    host.set_editing(!host.view_state().edit);
    set_selected(host, -1);
}

void editor_side(MainScreen& host, kit::Widget* panel) {
    MainScreen* h = &host;
    style::icon(panel, "plant", PAD, TITLE_ICON_Y, TITLE_ICON);
    style::label(panel, "自由造景", EDITOR_TITLE, EDITOR_TITLE_TEXT);
    style::button(
        panel, "完成", "check", {SIDE_W - BUTTONS_X - DONE_W, DONE_Y, DONE_W, DONE_H},
        [h] { open_editor(*h); }, style::ButtonKind::Active, 14);

    if (valid_index(host, host.view_state().inspect_piece))
        selected_tools(host, panel, pieces(host)[std::size_t(host.view_state().inspect_piece)]);
    else
        picker(host, panel);
}

void selected_tools(MainScreen& host, kit::Widget* panel, const json& piece) {
    Velmora& v = host.velmora;
    MainScreen* h = &host;
    const std::string item = as_text(get(piece, "item"));

    kit::Panel* card = style::panel(panel, {BUTTONS_X, CARD_Y, BUTTONS_W, CARD_H}, style::MINT, 12);
    style::picture(card, kit::TextureRef(decor_art_path(item, as_text(get(piece, "art")))), CARD_ART);
    style::label(card, as_text(get(v.rules.item(item), "name"), item),
                 {CARD_TEXT_X, CARD_NAME_Y, CARD_TEXT_W, CARD_NAME_H}, style::text::name.sized(19));
    style::label(card, "拖动移位  ·  双指缩放", {CARD_TEXT_X, CARD_HINT_Y, CARD_TEXT_W, CARD_HINT_H},
                 style::text::caption.sized(13));

    char angle[16];
    std::snprintf(angle, sizeof angle, "%d°", int(as_int(get(piece, "angle"))));
    style::label(panel, "朝向", {PAD, ANGLE_Y, KEY_W, ROW_H}, style::text::value);
    style::label(panel, angle, {VALUE_X, ANGLE_Y, VALUE_W, ROW_H}, style::text::good.right());
    style::button(
        panel, "左转 30°", "rotate_left", {BUTTONS_X, ROTATE_Y, HALF_W, ROTATE_H},
        [h] { edit_action(*h, "rotate", -1); }, style::ButtonKind::Outlined, 15);
    style::button(
        panel, "右转 30°", "rotate", {SECOND_X, ROTATE_Y, HALF_W, ROTATE_H},
        [h] { edit_action(*h, "rotate", 1); }, style::ButtonKind::Outlined, 15);

    const int size = size_of(piece);
    style::label(panel, "大小", {PAD, SIZE_Y, KEY_W, ROW_H}, style::text::value);
    host.built.scale_text =
        style::label(panel, percent_text(size), {VALUE_X, SIZE_Y, VALUE_W, ROW_H}, style::text::good.right());
    style::button(
        panel, "", "minus", {BUTTONS_X, SCALE_Y, STEP, STEP}, [h] { adjust_percent(*h, -10); },
        style::ButtonKind::Active);

    // The slider is the editor's own: it previews in the scene while it moves and saves on release.
    auto slider = std::make_unique<kit::Slider>();
    slider->min = Rules::MIN_DECOR_PCT;
    slider->max = Rules::MAX_DECOR_PCT;
    slider->step = 1;
    slider->knob = host.ui.textures().get("assets/icons/scale_knob.svg");
    slider->track = style::box(style::EDGE, 4);
    slider->fill = style::box(style::GREEN, 4);
    slider->track_thickness = 6;
    slider->set_value(size);
    // The view shows the size at once and reports it back to the label (show_percent).
    slider->on_change = [h](double value) { view(*h)->preview_size(int(std::lround(value))); };
    slider->on_release = [h](double value) { save_percent(*h, int(std::lround(value))); };
    host.built.scale_slider = style::at(panel, std::move(slider), {SLIDER_X, SCALE_Y, SLIDER_W, STEP});
    style::button(
        panel, "", "plus", {PLUS_X, SCALE_Y, STEP, STEP}, [h] { adjust_percent(*h, 10); },
        style::ButtonKind::Active);

    style::button(
        panel, "恢复原样", "", {BUTTONS_X, POSE_Y, HALF_W, POSE_H}, [h] { edit_action(*h, "reset_pose"); },
        style::ButtonKind::Plain, 15);
    style::button(
        panel, "收回背包", "bag", {SECOND_X, POSE_Y, HALF_W, POSE_H}, [h] { edit_action(*h, "remove"); },
        style::ButtonKind::Plain, 15);
    style::line(panel, PAD, RULE_Y, TEXT_W);
    style::button(
        panel, "继续添加造景", "plus", {BUTTONS_X, MORE_Y, BUTTONS_W, MORE_H},
        [h] { piece_selected(*h, -1); }, style::ButtonKind::Primary, 17);
}

void pick_item(MainScreen& host, const std::string& id) {
    host.choose_decor(id);
    host.schedule();
}

void place_item(MainScreen& host) {
    const auto [x, y] = free_spot(pieces(host));
    if (x < 0) {
        host.message("移动已有物件，给新造景留一处空位");
        return;
    }
    MainScreen* h = &host;
    host.velmora.action(Op::Decor, json{{"mode", "add"}, {"item", host.view_state().decor_item}, {"x", x}, {"y", y}}, true,
                        [h](const json& reply) {
                            // Online the reply comes frames later: the player may have left the editor.
                            if (!is_true(get(reply, "ok")) || !h->view_state().edit) return;
                            const json& list = pieces(*h);
                            if (list.is_array() && !list.empty()) set_selected(*h, int(list.size()) - 1);
                        });
}

void piece_selected(MainScreen& host, int i) {
    if (i != host.view_state().inspect_piece) clear_preview(host);
    set_selected(host, i);
    // While a piece is pressed or dragged the panel stays; the release reports the selection again.
    if (!view(host)->down()) host.schedule();
}

void edit_action(MainScreen& host, const std::string& op, int turn) {
    const int i = host.view_state().inspect_piece;
    if (!valid_index(host, i)) return;
    json args{{"mode", op}, {"index", i}, {"item", get(pieces(host)[std::size_t(i)], "item")}};
    if (op == "rotate") args["turn"] = turn;
    MainScreen* h = &host;
    host.velmora.action(Op::Decor, args, true, [h, op](const json& reply) {
        if (is_true(get(reply, "ok")) && op == "remove") piece_selected(*h, -1);
    });
}

void show_percent(MainScreen& host, int value) {
    if (host.built.scale_text) host.built.scale_text->set_text(percent_text(value));
    if (host.built.scale_slider) host.built.scale_slider->set_value(value);
}

void adjust_percent(MainScreen& host, int step) {
    if (!host.built.scale_slider) return;
    const int value = int(std::lround(host.built.scale_slider->value())) + step;
    save_percent(host, std::clamp(value, Rules::MIN_DECOR_PCT, Rules::MAX_DECOR_PCT));
}

void save_percent(MainScreen& host, int value) {
    const int i = host.view_state().inspect_piece;
    if (!host.view_state().edit || !valid_index(host, i)) return;
    const json& piece = pieces(host)[std::size_t(i)];
    const int current = size_of(piece);
    Velmora& v = host.velmora;
    if (v.busy || value == current) {
        clear_preview(host);
        show_percent(host, current);
        if (v.busy) host.message("上一步操作正在保存");
        return;
    }
    // The piece keeps its new size in the scene while the action is on its way.
    view(host)->preview_size(value);
    MainScreen* h = &host;
    const json args{{"mode", "resize"}, {"index", i}, {"size_pct", value}, {"item", get(piece, "item")}};
    v.action(Op::Decor, args, false, [h](const json& reply) {
        clear_preview(*h);
        if (is_true(get(reply, "ok"))) return;
        // Online the session has shown the refusal already.
        if (h->velmora.mode() != Velmora::Mode::Online) {
            const std::string text = as_text(get(reply, "message"));
            h->message(text.empty() ? "未能保存大小" : text);
        }
        h->schedule();
    });
}

}  // namespace velmora::pages
