#include "ui/sheets/tanks.hpp"

#include <algorithm>
#include <cstdio>

#include "game/velmora.hpp"
#include "ui/main.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/style.hpp"

namespace velmora {

using protocol::Op;

namespace {

constexpr float BODY_W = SheetParts::BODY_W, BODY_H = SheetParts::BODY_H;

// The habitat cards: four to a row under the heading, two rows above the switcher; on each card the
// picture over the name and the status line.
constexpr style::Rect HEADING{0, 0, 500, 36};
constexpr int PER_ROW = 4;
constexpr float CARDS_Y = 46, GAP = 14, ROW_GAP = 12, CARD_H = 158;
constexpr float PICTURE_INSET = 8, PICTURE_H = 92;
constexpr float TEXT_X = 12, NAME_Y = 104, NAME_H = 28, STATUS_Y = 131, STATUS_H = 20;
constexpr style::TextStyle NAME = style::text::name.sized(17), STATUS = style::text::note.sized(13);

// The switcher along the bottom: previous, "my tanks i / n", next, and the build button at the right.
constexpr float SWITCH_H = 44, SWITCH_UP = 48;  // its top is this far above the body's bottom
constexpr float STEP_W = 118, COUNT_X = 126, COUNT_W = 170, NEXT_X = 304, BUILD_W = 270;

// Every tank action ends on the home page of the tank it reached.
std::function<void(const json&)> home_when_done(const SheetContext& c) {
    MainScreen* h = &c.host;
    return c.sheets.guarded([h](const json& reply) {
        if (is_true(get(reply, "ok"))) h->go("龟房");
    });
}

}  // namespace

kit::Button* sheet_card(kit::Widget* body, kit::Rect box, bool current, std::function<void()> press) {
    // The texts on it are pass-through, so a tap anywhere on the card presses it.
    return style::button(body, "", "", box, std::move(press),
                         current ? style::ButtonKind::Active : style::ButtonKind::Outlined);
}

kit::Picture* cropped_picture(kit::Widget* parent, const std::string& path, kit::Rect box) {
    kit::Panel* frame = style::panel(parent, box, style::PAPER, 8);
    frame->clip = true;
    frame->clip_radius = 8;
    kit::Picture* picture = style::picture(frame, kit::TextureRef(path), {0, 0, box.w, box.h});
    picture->fit = kit::Fit::Cover;
    return picture;
}

void TanksSheet::draw(const SheetContext& c, kit::Widget* body) {
    Velmora& v = c.velmora;
    const json& st = v.state();
    const std::string current = as_text(get(st, "habitat"));
    const json& owned = get(st, "tanks");
    const std::int64_t price = v.rules.tank_price(st);
    Sheets* sheets = &c.sheets;

    style::label(body, "选择或建设栖息地", HEADING, style::text::heading);

    const json& habitats = get(v.rules.catalog, "habitats");
    const float card_w = (BODY_W - GAP * (PER_ROW - 1)) / PER_ROW;
    int index = 0;
    if (habitats.is_object())
        for (auto it = habitats.begin(); it != habitats.end(); ++it, ++index) {
            const std::string type = it.key();
            const json& entry = it.value();
            const std::string name = entry.is_array() && !entry.empty() ? as_text(entry[0]) : type;
            const std::string art = entry.is_array() && entry.size() > 1 ? as_text(entry[1]) : "";
            const float x = float(index % PER_ROW) * (card_w + GAP),
                        y = CARDS_Y + float(index / PER_ROW) * (CARD_H + ROW_GAP);
            kit::Button* b = sheet_card(body, {x, y, card_w, CARD_H}, type == current,
                                        [sheets, type] { tank_switch(sheets->context(), type); });
            b->tooltip = name;
            cropped_picture(b, "assets/art/" + art + ".webp",
                            {PICTURE_INSET, PICTURE_INSET, card_w - 2 * PICTURE_INSET, PICTURE_H});
            style::label(b, name, {TEXT_X, NAME_Y, card_w - 2 * TEXT_X, NAME_H}, NAME);
            const std::string status =
                has(owned, type) ? "进入生态缸" : style::formatted("建造  ·  %lld TC", price);
            style::label(b, status, {TEXT_X, STATUS_Y, card_w - 2 * TEXT_X, STATUS_H}, STATUS);
        }

    // The switcher walks the tanks in the order they were built, wrapping at both ends.
    std::vector<std::string> keys;
    if (owned.is_object())
        for (auto it = owned.begin(); it != owned.end(); ++it) keys.push_back(it.key());
    const std::string slot = Rules::slot(st);
    const auto n = int(keys.size());
    const auto found = std::find(keys.begin(), keys.end(), slot);
    const int i = found == keys.end() ? 0 : int(found - keys.begin());
    const float y = BODY_H - SWITCH_UP;
    auto key_at = [keys, n](int at) { return n > 0 ? keys[std::size_t(((at % n) + n) % n)] : std::string(); };
    auto choose = [sheets, n](std::string key) -> std::function<void()> {
        if (n <= 0) return nullptr;
        return [sheets, key] { choose_tank(sheets->context(), key); };
    };
    style::button(body, "上一缸", "left", {0, y, STEP_W, SWITCH_H}, choose(key_at(i - 1)),
                  style::ButtonKind::Outlined);
    char count[64];
    std::snprintf(count, sizeof count, "我的缸  %d / %d", n > 0 ? i + 1 : 0, n);
    style::label(body, count, {COUNT_X, y, COUNT_W, SWITCH_H}, style::text::value.centred());
    style::button(body, "下一缸", "right", {NEXT_X, y, STEP_W, SWITCH_H}, choose(key_at(i + 1)),
                  style::ButtonKind::Outlined);
    style::button(
        body, style::formatted("加建同型缸  ·  %lld TC", price), "plus", {BODY_W - BUILD_W, y, BUILD_W, SWITCH_H},
        [sheets] { add_tank(sheets->context()); }, style::ButtonKind::Outlined);
}

void TanksSheet::tank_switch(const SheetContext& c, const std::string& id) {
    Velmora& v = c.velmora;
    v.action(Op::Tank, json{{"id", id}, {"quote", v.rules.tank_price(v.state())}}, true, home_when_done(c));
}

void TanksSheet::choose_tank(const SheetContext& c, const std::string& key) {
    const std::string id = key.substr(0, key.find('~'));
    c.velmora.action(Op::Tank, json{{"id", id}, {"slot", key}}, true, home_when_done(c));
}

void TanksSheet::add_tank(const SheetContext& c) {
    Velmora& v = c.velmora;
    const json args{
        {"id", as_text(get(v.state(), "habitat"))}, {"extra", true}, {"quote", v.rules.tank_price(v.state())}};
    v.action(Op::Tank, args, true, home_when_done(c));
}

}  // namespace velmora
