#include "ui/sheets/growth.hpp"

#include <cstdio>

#include "game/velmora.hpp"
#include "ui/growth_chart.hpp"
#include "ui/main.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/style.hpp"

namespace velmora {

namespace {

// The title with the two quantity buttons at its right, the chart, and the count with a note under it.
constexpr float BODY_W = SheetParts::BODY_W;
constexpr style::Rect HEADLINE{0, 0, 560, 40};
constexpr float FIELD_Y = 2, FIELD_H = 38, LENGTH_W = 128, WEIGHT_W = 120, FIELD_GAP = 12;
constexpr style::Rect LENGTH{BODY_W - WEIGHT_W - FIELD_GAP - LENGTH_W, FIELD_Y, LENGTH_W, FIELD_H};
constexpr style::Rect WEIGHT{BODY_W - WEIGHT_W, FIELD_Y, WEIGHT_W, FIELD_H};
constexpr float INSET = 4;
constexpr style::Rect CHART{INSET, 54, BODY_W - 2 * INSET, 262};
constexpr style::Rect COUNT{INSET, 330, 500, 28};
constexpr style::Rect NOTE{INSET, 366, BODY_W - 2 * INSET, 48};

}  // namespace

void GrowthSheet::draw(const SheetContext& c, kit::Widget* body) {
    Velmora& v = c.velmora;
    const json& st = v.state();
    const std::string active = as_text(get(st, "active"));
    if (active.empty() || !has(get(st, "turtles"), active)) return;
    const json& turtle = get(get(st, "turtles"), active);

    style::label(body, as_text(get(turtle, "name")) + " 的成长记录", HEADLINE, style::text::title);
    const bool weight = field == "weight";
    MainScreen* h = &c.host;
    auto show = [this, h](const char* key) {
        return [this, h, key] {
            field = key;
            h->schedule();
        };
    };
    style::button(body, "背甲长度", "ruler", LENGTH, show("length"),
                  weight ? style::ButtonKind::Outlined : style::ButtonKind::Active, 15);
    style::button(body, "体重", "heart", WEIGHT, show("weight"),
                  weight ? style::ButtonKind::Active : style::ButtonKind::Outlined, 15);

    json values = get(turtle, "history");
    if (!values.is_array() || values.empty()) {
        // Before the first settled day the chart still shows where the turtle stands today.
        values = json::array();
        values.push_back(json{{"day", Rules::day_of(v.now())},
                              {"length", as_real(get(turtle, "length"))},
                              {"weight", as_real(get(turtle, "weight"))}});
    }
    const std::size_t count = values.size();
    auto* chart = style::at(body, std::make_unique<GrowthChart>(), CHART);
    chart->set(std::move(values), weight ? "weight" : "length", weight ? "游戏克" : "游戏厘米");

    char text[64];
    std::snprintf(text, sizeof text, "共 %zu 个实际记录日", count);
    style::label(body, text, COUNT, style::text::body.sized(17));
    style::para(body, "每个有观测的日期保留一项测量，后续记录将逐渐连成曲线。", NOTE,
                style::text::paragraph_small);
}

}  // namespace velmora
