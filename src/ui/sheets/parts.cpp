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

constexpr float ROW_TOP = 56, ROW_STEP = 63;

}  // namespace

SheetParts::SheetParts(MainScreen& host) : host_(host), velmora_(host.velmora) {}

void SheetParts::row(kit::Widget* body, float x, float y, float w, const std::string& key,
                     const std::string& value) {
    style::label(body, key, x, y, 127, 35, 15, style::SOFT);
    style::label(body, value, x + 127, y, w - 127 - 2, 35, 16, style::INK, false, style::Align::Right);
    style::line(body, x, y + 38, w);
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
    kit::Panel* tile = style::panel(body, 0, y + 6, 50, 50, style::MINT, 10);
    style::picture(tile, item_art(id), 4, 4, 42, 42);
    style::label(body, item_name(id), 66, y + 5, 580, 28, 18, style::INK, true);
    style::label(body, sub, 66, y + 33, 590, 22, 14, style::MUTED);
    // A button given nothing to call does nothing when pressed (the "done today" state of research).
    if (!label.empty())
        style::button(body, label, "", BODY_W - 164, y + 11, 164, 40, std::move(callback), style::ButtonKind::Outlined);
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
        body, "", "left", centre - 72 - 44, y, 44, 40, [this, turned, total] { flip(*turned, -1, total); },
        style::ButtonKind::Outlined);
    style::label(body, text, centre - 72, y, 144, 40, 16, style::INK, false, style::Align::Centre);
    style::button(
        body, "", "right", centre + 72, y, 44, 40, [this, turned, total] { flip(*turned, 1, total); },
        style::ButtonKind::Outlined);
}

void SheetParts::flip(int& page, int dir, int total) {
    if (total < 1) total = 1;
    page = ((page + dir) % total + total) % total;
    host_.schedule();
}

void SheetParts::do_act(const std::string& op, const std::string& id) {
    Velmora& v = velmora_;
    json args{{"id", id}};
    // The price the player saw: the rules refuse the action when theirs differs by now.
    if (op == "order")
        args["quote"] = v.rules.order_price(v.state, id);
    else if (op == "shop")
        args["quote"] = v.rules.shop_price(v.state, id, v.now());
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
            body, name, "", x, 0, w, 38,
            [callback, name] {
                if (callback) callback(name);
            },
            name == selected ? style::ButtonKind::Active : style::ButtonKind::Outlined, 15);
        x += w + 8;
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
    return style::at(b, std::move(field), x, y, w, 41);
}

void SheetParts::need_account(kit::Widget* body, float y) {
    style::icon(body, "cloud", (BODY_W - 54) / 2, y, 54, style::GREEN);
    style::label(body, "连接在线龟房", 0, y + 66, BODY_W, 44, 27, style::INK, true, style::Align::Centre);
    style::label(body, "使用账号后可参观好友龟房、展示造景和交易素材。", 0, y + 114, BODY_W, 30, 16,
                 style::SOFT, false, style::Align::Centre);
    MainScreen* h = &host_;
    style::button(
        body, "账号与连接", "cloud", (BODY_W - 190) / 2, y + 164, 190, 46, [h] { h->open_sheet("设置"); },
        style::ButtonKind::Primary);
}

}  // namespace velmora
