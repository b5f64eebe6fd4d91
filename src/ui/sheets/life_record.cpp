#include "ui/sheets/life_record.hpp"

#include <algorithm>

#include "game/velmora.hpp"
#include "ui/main.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/sheets/species_plate.hpp"
#include "ui/style.hpp"
#include "ui/weight_board.hpp"

namespace velmora {

namespace {

// The right column beside the specimen column: the heading with the rankings button, five rows and
// two buttons side by side.
constexpr float BODY_W = SheetParts::BODY_W;
constexpr float RIGHT_X = 356, RIGHT_W = BODY_W - RIGHT_X;
constexpr float HEADING_H = 38, BOARD_W = 148;
constexpr style::Rect HEADING{RIGHT_X, 0, 200, HEADING_H};
constexpr style::Rect BOARD{BODY_W - BOARD_W, 0, BOARD_W, HEADING_H};
constexpr float ROWS_Y = 52, ROW_STEP = 46;
constexpr float BUTTONS_Y = 300, BUTTON_H = 46, BUTTON_GAP = 14;

}  // namespace

void LifeRecordSheet::draw(const SheetContext& c, kit::Widget* body) {
    Velmora& v = c.velmora;
    const json& st = v.state();
    const std::string id = as_text(get(st, "active"));
    if (!v.rules.species_record(id).is_object()) return;
    const json& turtle = get(get(st, "turtles"), id);
    specimen_column(c, body, id, true);

    MainScreen* h = &c.host;
    Sheets* sheets = &c.sheets;
    style::label(body, "成长记录", HEADING, style::text::heading);
    style::button(
        body, "全服体重榜", "ruler", BOARD, [h, sheets] { sheets->board().open(*h); },
        style::ButtonKind::Outlined, 15);

    const std::int64_t adopted = as_int(get(turtle, "adopted"));
    const std::int64_t days = std::max<std::int64_t>(1, (v.now() - adopted) / Rules::DAY + 1);
    const std::string rows[][2] = {
        {"陪伴天数", style::formatted("第 %lld 天", static_cast<long long>(days))},
        {"当前背甲长", style::formatted("%.1f 游戏厘米", as_real(get(turtle, "length")))},
        {"当前体重", style::formatted("%.1f 游戏克", as_real(get(turtle, "weight")))},
        {"个体性格", as_real(get(turtle, "bold")) > 0.5 ? "乐于探索" : "谨慎安静"},
        {"领养日期", SheetParts::date(adopted)},
    };
    float y = ROWS_Y;
    for (const auto& r : rows) {
        SheetParts::row(body, RIGHT_X, y, RIGHT_W, r[0], r[1]);
        y += ROW_STEP;
    }
    const float half = (RIGHT_W - BUTTON_GAP) / 2;
    style::button(
        body, "成长曲线", "ruler", {RIGHT_X, BUTTONS_Y, half, BUTTON_H}, [h] { h->open_sheet(SheetId::Growth); },
        style::ButtonKind::Primary);
    style::button(
        body, "生活手账", "journal", {RIGHT_X + half + BUTTON_GAP, BUTTONS_Y, half, BUTTON_H},
        [h] { h->go("手账"); }, style::ButtonKind::Outlined);
}

}  // namespace velmora
