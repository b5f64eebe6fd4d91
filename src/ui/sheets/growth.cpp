#include "ui/sheets/growth.hpp"

#include <cstdio>

#include "game/velmora.hpp"
#include "ui/growth_chart.hpp"
#include "ui/main.hpp"
#include "ui/style.hpp"

namespace velmora {

void GrowthSheet::draw(const SheetContext& c, kit::Widget* body) {
    Velmora& v = c.velmora;
    const json& st = v.state;
    const std::string active = as_text(get(st, "active"));
    if (active.empty() || !has(get(st, "turtles"), active)) return;
    const json& turtle = get(get(st, "turtles"), active);

    style::label(body, as_text(get(turtle, "name")) + " 的成长记录", 0, 0, 560, 40, 24, style::INK, true);
    const bool weight = field == "weight";
    MainScreen* h = &c.host;
    auto show = [this, h](const char* key) {
        return [this, h, key] {
            field = key;
            h->schedule();
        };
    };
    style::button(body, "背甲长度", "ruler", 830 - 260, 2, 128, 38, show("length"),
                  weight ? style::ButtonKind::Outlined : style::ButtonKind::Active, 15);
    style::button(body, "体重", "heart", 830 - 120, 2, 120, 38, show("weight"),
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
    auto* chart = style::at(body, std::make_unique<GrowthChart>(), 4, 54, 822, 262);
    chart->set(std::move(values), weight ? "weight" : "length", weight ? "游戏克" : "游戏厘米");

    char text[64];
    std::snprintf(text, sizeof text, "共 %zu 个实际记录日", count);
    style::label(body, text, 4, 330, 500, 28, 17, style::INK);
    style::para(body, "每个有观测的日期保留一项测量，后续记录将逐渐连成曲线。", 4, 366, 822, 48, 15);
}

}  // namespace velmora
