#include "ui/sheets/regions.hpp"

#include "game/velmora.hpp"
#include "ui/main.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/sheets/tanks.hpp"
#include "ui/style.hpp"

namespace velmora {

using protocol::Op;

namespace {

// The cards: three rows of three filling the body, each a cropped picture at the left and the
// region's name over its status, both centred on the card's middle line.
constexpr int PER_ROW = 3, ROWS = 3;
constexpr float GAP_X = 16, GAP_Y = 14;
constexpr float PICTURE_INSET = 8, PICTURE_W = 120;
constexpr float TEXT_X = 142, TEXT_MARGIN = 10;
constexpr float NAME_ABOVE = 34, NAME_H = 32;  // the name ends 2 units above the middle line
constexpr float STATUS_BELOW = 4, STATUS_H = 24;
constexpr style::TextStyle NAME = style::text::name.sized(19);

// A region the player's research does not reach yet: the paper of an unselected card instead of
// white, its picture faded into it, its name greyed, and a lock before the points it needs.
const kit::Color LOCKED_FILL = style::PAPER;
const kit::Color LOCKED_PICTURE = kit::Color{1, 1, 1, 0.45f};
constexpr float LOCK = 16, LOCK_GAP = 5;

}  // namespace

void RegionsSheet::draw(const SheetContext& c, kit::Widget* body) {
    Velmora& v = c.velmora;
    const json& st = v.state();
    const json& list = get(v.rules.catalog, "regions");
    if (!list.is_array()) return;
    const std::int64_t rp = as_int(get(st, "rp"));
    const std::int64_t current = as_int(get(st, "region"));
    const float card_w = (SheetParts::BODY_W - GAP_X * (PER_ROW - 1)) / PER_ROW;
    const float card_h = (SheetParts::BODY_H - GAP_Y * (ROWS - 1)) / ROWS;
    const float text_w = card_w - TEXT_X - TEXT_MARGIN;
    Sheets* sheets = &c.sheets;
    for (std::size_t index = 0; index < list.size(); ++index) {
        const json& r = list[index];
        const float x = float(index % PER_ROW) * (card_w + GAP_X),
                    y = float(index / PER_ROW) * (card_h + GAP_Y);
        const int at = int(index);
        kit::Button* b = sheet_card(body, {x, y, card_w, card_h}, std::int64_t(index) == current,
                                    [sheets, at] { enter_region(sheets->context(), at); });
        const std::string name = as_text(get(r, "name"));
        b->tooltip = name;
        const std::int64_t need = as_int(get(r, "rp"));
        const bool locked = need > rp;
        kit::Picture* picture =
            cropped_picture(b, "assets/art/" + as_text(get(r, "art")) + ".webp",
                            {PICTURE_INSET, PICTURE_INSET, PICTURE_W, card_h - 2 * PICTURE_INSET});
        style::label(b, name, {TEXT_X, card_h / 2 - NAME_ABOVE, text_w, NAME_H},
                     locked ? NAME.in(style::MUTED) : NAME);
        const float status_y = card_h / 2 + STATUS_BELOW;
        if (!locked) {
            style::label(b, "可探索", {TEXT_X, status_y, text_w, STATUS_H},
                         style::text::caption.in(style::GREEN));
            continue;
        }
        const style::Kind k = style::kind_of(style::ButtonKind::Outlined);
        style::fill_states(b, LOCKED_FILL, k.border, k.border_width);
        picture->tint = LOCKED_PICTURE;
        style::icon(b, "lock", TEXT_X, status_y + (STATUS_H - LOCK) / 2, LOCK, style::GOLD);
        style::label(b, style::formatted("需要 %lld RP", static_cast<long long>(need)),
                     {TEXT_X + LOCK + LOCK_GAP, status_y, text_w - LOCK - LOCK_GAP, STATUS_H},
                     style::text::caption.in(style::GOLD));
    }
}

void RegionsSheet::enter_region(const SheetContext& c, int index) {
    MainScreen* h = &c.host;
    c.velmora.action(Op::Region, json{{"index", index}}, false, c.sheets.guarded([h](const json& reply) {
        if (is_true(get(reply, "ok"))) {
            h->go("自然");
            return;
        }
        const std::string text = as_text(get(reply, "message"));
        h->message(text.empty() ? "区域尚未解锁" : text);
    }));
}

}  // namespace velmora
