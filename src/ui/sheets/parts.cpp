#include "ui/sheets/parts.hpp"

#include <algorithm>
#include <cstdio>

#include "game/rules/decor_roles.hpp"
#include "game/velmora.hpp"
#include "ui/growth_chart.hpp"
#include "ui/main.hpp"
#include "ui/style.hpp"

namespace velmora {

namespace {

// The key-value row: the key in a fixed column, the value right-aligned after it, a rule below.
constexpr float KEY_W = 127, ROW_TEXT_H = 35, VALUE_PAD = 2, ROW_RULE_Y = 38;

// A row of the item lists: the item's tile, its name over its note, the button at the right.
constexpr float ROW_TOP = 56, ROW_STEP = 63;
constexpr float TILE = 50, TILE_Y = 6, TILE_INSET = 4;
constexpr float ITEM_TEXT_X = 66, ITEM_NAME_Y = 5, ITEM_NAME_W = 580, ITEM_NAME_H = 28;
constexpr float ITEM_SUB_Y = 33, ITEM_SUB_W = 590, ITEM_SUB_H = 22;
constexpr float ITEM_BUTTON_W = 164, ITEM_BUTTON_Y = 11, ITEM_BUTTON_H = 40;

// The stock's two faces (bag and workshop): the heading over the list, and at its right the button
// to the other face.
constexpr style::Rect STOCK_HEADING{0, 0, 420, 40};
constexpr float STOCK_SWITCH_W = 132;
constexpr style::Rect STOCK_SWITCH{SheetParts::BODY_W - STOCK_SWITCH_W, 2, STOCK_SWITCH_W, 38};

// The pager: "page / pages" in a box at the centre, an arrow on either side.
constexpr float PAGER_TEXT_W = 144, PAGER_ARROW_W = 44, PAGER_H = 40;

// Tabs along the top of the body.
constexpr float TAB_H = 38, TAB_GAP = 8;

// The account notice: the cloud, the heading, a line and the button, centred one under the other.
constexpr float CLOUD = 54, NOTICE_HEADING_Y = 66, NOTICE_HEADING_H = 44, NOTICE_LINE_Y = 114,
                NOTICE_LINE_H = 30, NOTICE_BUTTON_Y = 164, NOTICE_BUTTON_W = 190, NOTICE_BUTTON_H = 46;

}  // namespace

SheetParts::SheetParts(MainScreen& host) : host_(host), velmora_(host.velmora) {}

void SheetParts::row(kit::Widget* body, float x, float y, float w, const std::string& key,
                     const std::string& value) {
    style::label(body, key, {x, y, KEY_W, ROW_TEXT_H}, style::text::key);
    style::label(body, value, {x + KEY_W, y, w - KEY_W - VALUE_PAD, ROW_TEXT_H}, style::text::value.right());
    style::line(body, x, y + ROW_RULE_Y, w);
}

void SheetParts::stock_heading(kit::Widget* body, const std::string& heading, const std::string& other,
                               const std::string& icon, std::function<void()> open_other) {
    style::label(body, heading, STOCK_HEADING, style::text::title);
    style::button(body, other, icon, STOCK_SWITCH, std::move(open_other), style::ButtonKind::Active);
}

std::string SheetParts::date(std::int64_t seconds) {
    // Whole days by floor division, so times before 1970 land on the right date too.
    // Held at the ends of the range: a damaged save can carry any whole number as a time.
    const std::int64_t t = Rules::later(seconds, 8 * 3600);
    const std::int64_t day = t / 86400 - (t % 86400 < 0 ? 1 : 0);
    const CivilDate d = civil_date(day);
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%02u.%02u", static_cast<long long>(d.year), d.month, d.day);
    return text;
}

// ---- item lists -------------------------------------------------------------------------------

kit::TextureRef SheetParts::item_art(const std::string& id) const {
    const json& item = velmora_.rules.item(id);
    return kit::TextureRef(item_picture(id, item));
}

std::string SheetParts::item_name(const std::string& id) const {
    const std::string name = as_text(get(velmora_.rules.item(id), "name"));
    return name.empty() ? id : name;
}

void SheetParts::item_row(kit::Widget* body, int i, const std::string& id, const std::string& sub,
                          const std::string& label, std::function<void()> callback) {
    const float y = ROW_TOP + ROW_STEP * float(i);
    kit::Panel* tile = style::panel(body, {0, y + TILE_Y, TILE, TILE}, style::MINT, 10);
    style::picture(tile, item_art(id),
                   {TILE_INSET, TILE_INSET, TILE - 2 * TILE_INSET, TILE - 2 * TILE_INSET});
    style::label(body, item_name(id), {ITEM_TEXT_X, y + ITEM_NAME_Y, ITEM_NAME_W, ITEM_NAME_H},
                 style::text::name);
    style::label(body, sub, {ITEM_TEXT_X, y + ITEM_SUB_Y, ITEM_SUB_W, ITEM_SUB_H}, style::text::note);
    // A button given nothing to call does nothing when pressed (the "done today" state of research).
    if (!label.empty())
        style::button(body, label, "",
                      {BODY_W - ITEM_BUTTON_W, y + ITEM_BUTTON_Y, ITEM_BUTTON_W, ITEM_BUTTON_H},
                      std::move(callback), style::ButtonKind::Outlined);
    style::line(body, 0, y + ROW_STEP - 1, BODY_W);
}

std::vector<std::string> SheetParts::page_ids(const std::vector<std::string>& ids, int& page) {
    const int n = int(ids.size());
    const int last = std::max(0, (n + PAGE - 1) / PAGE - 1);
    page = std::clamp(page, 0, last);
    const auto from = std::size_t(std::min(n, PAGE * page));
    const auto to = std::size_t(std::min(n, PAGE * (page + 1)));
    return {ids.begin() + std::ptrdiff_t(from), ids.begin() + std::ptrdiff_t(to)};
}

void SheetParts::pager(kit::Widget* body, int& page, int n, float y) {
    const int total = std::max(1, (n + PAGE - 1) / PAGE);
    char text[48];
    std::snprintf(text, sizeof text, "%d / %d 页", page + 1, total);
    const float centre = BODY_W / 2;
    int* turned = &page;
    style::button(
        body, "", "left", {centre - PAGER_TEXT_W / 2 - PAGER_ARROW_W, y, PAGER_ARROW_W, PAGER_H},
        [this, turned, total] { flip(*turned, -1, total); }, style::ButtonKind::Outlined);
    style::label(body, text, {centre - PAGER_TEXT_W / 2, y, PAGER_TEXT_W, PAGER_H},
                 style::text::value.centred());
    style::button(
        body, "", "right", {centre + PAGER_TEXT_W / 2, y, PAGER_ARROW_W, PAGER_H},
        [this, turned, total] { flip(*turned, 1, total); }, style::ButtonKind::Outlined);
}

void SheetParts::flip(int& page, int dir, int total) {
    if (total < 1) total = 1;
    page = ((page + dir) % total + total) % total;
    host_.schedule();
}

void SheetParts::do_act(protocol::Op op, const std::string& id) {
    Velmora& v = velmora_;
    json args{{"id", id}};
    // The price the player saw: the rules refuse the action when theirs differs by now.
    if (op == protocol::Op::Order)
        args["quote"] = v.rules.order_price(v.state(), id);
    else if (op == protocol::Op::Shop)
        args["quote"] = v.quote(id);
    v.action(op, args, true);
}

// ---- tabs, fields, notices --------------------------------------------------------------------

float SheetParts::menu_width(std::size_t characters) {
    return std::max(86.f, 17 * float(characters) + 30);
}

void SheetParts::menu(kit::Widget* body, const std::vector<std::string>& names, const std::string& selected,
                      std::function<void(const std::string&)> callback) {
    float x = 0;
    for (const std::string& name : names) {
        const float w = menu_width(utf8_length(name));
        style::button(
            body, name, "", {x, 0, w, TAB_H},
            [callback, name] {
                if (callback) callback(name);
            },
            name == selected ? style::ButtonKind::Active : style::ButtonKind::Outlined, 15);
        x += w + TAB_GAP;
    }
}

kit::TextField* SheetParts::input(kit::Widget* b, const std::string& initial, const std::string& hint,
                                  float x, float y, float w, bool private_) {
    auto field = std::make_unique<kit::TextField>();
    field->set_text(initial);
    field->placeholder = hint;
    field->masked = private_;
    if (private_) field->keyboard = kit::KeyboardType::Password;
    field->font = style::SANS;
    field->font_size = 16;
    field->text_color = style::INK;
    field->placeholder_color = style::MUTED;
    field->caret_color = style::GREEN;
    field->style = style::box(style::PAPER, 7, style::EDGE, 1);
    field->focus_style = style::box(style::WHITE, 7, style::GREEN, 1);
    field->margin_left = field->margin_right = 9;
    return style::at(b, std::move(field), {x, y, w, 41});
}

void SheetParts::need_account(kit::Widget* body, float y) {
    style::icon(body, "cloud", (BODY_W - CLOUD) / 2, y, CLOUD, style::GREEN);
    style::label(body, "连接在线龟房", {0, y + NOTICE_HEADING_Y, BODY_W, NOTICE_HEADING_H},
                 style::text::display.centred());
    style::label(body, "使用账号后可参观好友龟房、展示造景和交易素材。",
                 {0, y + NOTICE_LINE_Y, BODY_W, NOTICE_LINE_H}, style::text::caption.sized(16).centred());
    MainScreen* h = &host_;
    style::button(
        body, "账号与连接", "cloud",
        {(BODY_W - NOTICE_BUTTON_W) / 2, y + NOTICE_BUTTON_Y, NOTICE_BUTTON_W, NOTICE_BUTTON_H},
        [h] { h->open_sheet(SheetId::Settings); }, style::ButtonKind::Primary);
}

}  // namespace velmora
