#include "ui/sheets/care.hpp"

#include "game/rules/screen_views.hpp"
#include "game/velmora.hpp"
#include "ui/main.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/style.hpp"

namespace velmora {

using protocol::Op;

namespace {

// Left: the tank's picture, its name and the water devices two to a row. Right: four rows, the
// main care button and the light and winter buttons side by side.
constexpr float LEFT_W = 380, PICTURE_H = 214;
constexpr style::Rect NAME{0, 222, LEFT_W, 42};
constexpr float DEVICES_Y = 276, DEVICE_STEP = 54, DEVICE_W = 186, DEVICE_H = 44, DEVICE_COLUMN = 194;
constexpr float RIGHT_X = 420, RIGHT_W = SheetParts::BODY_W - RIGHT_X;
constexpr float ROW_STEP = 50;
constexpr float CARE_Y = 222, CARE_H = 48, PAIR_Y = 282, PAIR_H = 44, PAIR_GAP = 12;

struct WaterDevice {
    std::string text;
    const char* icon;
    const char* which;
};

}  // namespace

void CareSheet::record(const SheetContext& c) {
    // From the moment its water is shown, the tank keeps that water as its own record.
    c.velmora.record_tank();
}

void CareSheet::draw(const SheetContext& c, kit::Widget* body) {
    Velmora& v = c.velmora;
    SheetParts* parts = &c.parts;
    const TankView tank = tank_view(v.rules, v.state(), v.now());
    const std::string& name = tank.name;
    const std::string& art = tank.art;

    kit::Panel* frame = style::panel(body, {0, 0, LEFT_W, PICTURE_H}, style::MINT, 12);
    frame->clip = true;
    frame->clip_radius = 12;
    if (!art.empty())
        style::picture(frame, kit::TextureRef("assets/art/" + art + ".webp"), {0, 0, LEFT_W, PICTURE_H})
            ->fit = kit::Fit::Cover;
    style::label(body, name, NAME, style::text::name.sized(26));

    std::vector<WaterDevice> devices = {
        {"水位 · " + tank.depth_text(), "wave", "level"},
        {"水流 · " + tank.flow_text(), "drop", "flow"},
        {std::string("温控 · ") + (tank.heater ? "开启" : "自然"), "temp", "heater"},
    };
    if (tank.brackish()) devices.push_back({"盐度 · " + tank.salinity_text(), "wave", "salt"});
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const float x = i % 2 == 0 ? 0 : DEVICE_COLUMN, y = DEVICES_Y + DEVICE_STEP * float(i / 2);
        const std::string which = devices[i].which;
        style::button(
            body, devices[i].text, devices[i].icon, {x, y, DEVICE_W, DEVICE_H},
            [parts, which] { parts->do_act(Op::Water, which); }, style::ButtonKind::Outlined);
    }

    SheetParts::row(body, RIGHT_X, 0, RIGHT_W, "水质", tank.quality);
    SheetParts::row(body, RIGHT_X, ROW_STEP, RIGHT_W, "环境", tank.comfort);
    SheetParts::row(body, RIGHT_X, 2 * ROW_STEP, RIGHT_W, "光照", tank.light ? "开启" : "关闭");
    SheetParts::row(body, RIGHT_X, 3 * ROW_STEP, RIGHT_W, "季节护理", tank.winter_plan);

    style::button(
        body, "整理生态缸", "drop", {RIGHT_X, CARE_Y, RIGHT_W, CARE_H},
        [parts] { parts->do_act(Op::Care, ""); }, style::ButtonKind::Primary, 17);
    const float half = (RIGHT_W - PAIR_GAP) / 2;
    style::button(
        body, "切换光照", "sun", {RIGHT_X, PAIR_Y, half, PAIR_H}, [parts] { parts->do_act(Op::Light, ""); },
        style::ButtonKind::Outlined);
    style::button(
        body, "越冬方案", "leaf", {RIGHT_X + half + PAIR_GAP, PAIR_Y, half, PAIR_H},
        [parts] { parts->do_act(Op::Winter, ""); }, style::ButtonKind::Outlined);
}

}  // namespace velmora
