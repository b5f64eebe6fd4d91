#include "ui/sheets/care.hpp"

#include "game/velmora.hpp"
#include "ui/main.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/style.hpp"

namespace velmora {

namespace {

constexpr float LEFT_W = 380;
constexpr float RIGHT_X = 420, RIGHT_W = 830 - RIGHT_X;

struct WaterDevice {
    std::string text;
    const char* icon;
    const char* which;
};

}  // namespace

void CareSheet::draw(const SheetContext& c, kit::Widget* body) {
    Velmora& v = c.velmora;
    SheetParts* parts = &c.parts;
    json& st = v.state;
    const std::string habitat = as_text(get(st, "habitat"));
    const json& entry = get(get(v.rules.catalog, "habitats"), habitat);
    const std::string name = entry.is_array() && !entry.empty() ? as_text(entry[0]) : habitat;
    const std::string art = entry.is_array() && entry.size() > 1 ? as_text(entry[1]) : "";

    kit::Panel* frame = style::panel(body, 0, 0, LEFT_W, 214, style::MINT, 12);
    frame->clip = true;
    frame->clip_radius = 12;
    if (!art.empty())
        style::picture(frame, kit::TextureRef("assets/art/" + art + ".webp"), 0, 0, LEFT_W, 214)->fit =
            kit::Fit::Cover;
    style::label(body, name, 0, 222, LEFT_W, 42, 26, style::INK, true);

    const json& env = Rules::environment(st);
    const double level = as_real(get(env, "level"));
    const double flow = as_real(get(env, "flow"));
    const double salinity = as_real(get(env, "salinity"));
    std::vector<WaterDevice> devices = {
        {std::string("水位 · ") + (level > 0.7   ? "深"
                                   : level < 0.5 ? "浅"
                                                 : "中"),
         "wave", "level"},
        {std::string("水流 · ") + (flow < 0.5 ? "缓" : "急"), "drop", "flow"},
        {std::string("温控 · ") + (is_true(get(env, "heater")) ? "开启" : "自然"), "temp", "heater"},
    };
    if (habitat == "estuary")
        devices.push_back({std::string("盐度 · ") + (salinity < 0.7 ? "适宜" : "偏高"), "wave", "salt"});
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const float x = i % 2 == 0 ? 0 : 194, y = 276 + 54 * float(i / 2);
        const std::string which = devices[i].which;
        style::button(
            body, devices[i].text, devices[i].icon, x, y, 186, 44,
            [parts, which] { parts->do_act("water", which); }, style::ButtonKind::Outlined);
    }

    SheetParts::row(body, RIGHT_X, 0, RIGHT_W, "水质", c.host.water_quality());
    SheetParts::row(body, RIGHT_X, 50, RIGHT_W, "环境", c.host.comfort());
    SheetParts::row(body, RIGHT_X, 100, RIGHT_W, "光照",
                    is_true(get(Rules::environment(st), "light")) ? "开启" : "关闭");
    SheetParts::row(body, RIGHT_X, 150, RIGHT_W, "季节护理", v.rules.winter_plan(st));

    style::button(
        body, "整理生态缸", "drop", RIGHT_X, 222, RIGHT_W, 48, [parts] { parts->do_act("care", ""); },
        style::ButtonKind::Primary, 17);
    const float half = (RIGHT_W - 12) / 2;
    style::button(
        body, "切换光照", "sun", RIGHT_X, 282, half, 44, [parts] { parts->do_act("light", ""); }, style::ButtonKind::Outlined);
    style::button(
        body, "越冬方案", "leaf", RIGHT_X + half + 12, 282, half, 44,
        [parts] { parts->do_act("winter", ""); }, style::ButtonKind::Outlined);
}

}  // namespace velmora
