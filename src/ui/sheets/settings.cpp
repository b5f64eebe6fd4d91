#include "ui/sheets/settings.hpp"

#include "game/velmora.hpp"
#include "ui/entry.hpp"
#include "ui/main.hpp"
#include "ui/sheets/community.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/style.hpp"

namespace velmora {

namespace {

constexpr float BODY_W = SheetParts::BODY_W;
// Two columns with a rule between them: the device's settings at the left, the account at the right.
constexpr float COLUMN_W = 390, RIGHT_X = BODY_W - COLUMN_W;
constexpr float HEADING_H = 36;
constexpr float SWITCH_W = 136, SWITCH_H = 40, ROW_H = 44, ROW_RULE_Y = 54;
constexpr float SOUND_Y = 50, MOTION_Y = 114;
constexpr style::Rect GUIDE{0, 190, 150, 42}, COMMUNITY{162, 190, 170, 42};
constexpr style::Rect PHOTO_NOTE{0, 252, COLUMN_W, 52}, CREDITS{0, 318, 190, 40}, QUIT{COLUMN_W - 140, 318, 140, 40};
constexpr float RULE_H = 400;
constexpr float ACCOUNT_BUTTON_W = 230;
constexpr style::Rect ONLINE_NOTE{RIGHT_X, 90, COLUMN_W, 52}, OFFLINE_NOTE{RIGHT_X, 52, COLUMN_W, 52};
// Online, under the way to the community: signing out here or on every device, then the password
// change (the current password and the new one side by side, and its button).
constexpr float SIGN_OUT_Y = 214, SIGN_OUT_H = 40, SIGN_OUT_W = 150, EVERYWHERE_W = 230;
constexpr float PASSWORD_Y = 280, PASSWORD_FIELD_W = 190, PASSWORD_BUTTON_Y = 332, PASSWORD_BUTTON_W = 170;

void setting_row(kit::Widget* body, float y, const std::string& name, bool on, const std::string& icon,
                 std::function<void()> press) {
    style::label(body, name, {0, y, COLUMN_W - SWITCH_W - 14, ROW_H}, style::text::value);
    style::button(body, on ? "已开启" : "已关闭", icon, {COLUMN_W - SWITCH_W, y + 2, SWITCH_W, SWITCH_H},
                  std::move(press), on ? style::ButtonKind::Active : style::ButtonKind::Outlined, 15);
    style::line(body, 0, y + ROW_RULE_Y, COLUMN_W);
}

}  // namespace

void SettingsSheet::draw(const SheetContext& c, kit::Widget* body) {
    Velmora& v = c.velmora;
    MainScreen* h = &c.host;
    Sheets* sheets = &c.sheets;
    auto community = [sheets] { CommunitySheet::open(sheets->context()); };
    const bool sound = v.sound();
    const bool motion = v.motion();

    style::label(body, "画面与声音", {0, 0, COLUMN_W, HEADING_H}, style::text::heading);
    setting_row(body, SOUND_Y, "环境水声", sound, sound ? "volume" : "mute", [h] {
        h->velmora.set_audio(!h->velmora.sound());
        h->schedule();
    });
    setting_row(body, MOTION_Y, "水纹与肢体动画", motion, "wave", [h] {
        h->velmora.set_motion(!h->velmora.motion());
        h->schedule();
    });
    style::button(
        body, "新手指引", "book", GUIDE, [h] { h->open_sheet(SheetId::Tutorial); }, style::ButtonKind::Outlined);
    style::button(body, "好友与展览", "users", COMMUNITY, community, style::ButtonKind::Outlined);
    style::para(body, "在线进度随账号保存。照片原图只保存在当前设备，请妥善备份。", PHOTO_NOTE,
                style::text::paragraph.sized(14));
    style::button(body, "制作信息与许可", "book", CREDITS, [h] { h->open_sheet(SheetId::Credits); });
    if (offers_quit(h->device.platform_name()))
        // Saved first: the local trial's last settlement would otherwise wait for the close hook.
        style::button(
            body, "退出游戏", "quit", QUIT,
            [h] {
                h->velmora.on_pause();
                h->device.quit();
            },
            style::ButtonKind::Outlined);

    style::line(body, BODY_W / 2, 0, 1, RULE_H);

    const bool online = v.mode() == Velmora::Mode::Online;
    style::label(body, online ? v.account + " 的龟房" : std::string("在线龟房"), {RIGHT_X, 0, COLUMN_W, HEADING_H},
                 style::text::heading);
    if (online) {
        style::chip(body, "已连接", RIGHT_X, 50, 74);
        style::para(body, "领养、造景、库存与市集交易会同步到当前账号。", ONLINE_NOTE,
                    style::text::paragraph_small);
        style::button(body, "进入好友与展览", "users", {RIGHT_X, 160, ACCOUNT_BUTTON_W, 46}, community,
                      style::ButtonKind::Primary);
        style::button(
            body, "退出登录", "back", {RIGHT_X, SIGN_OUT_Y, SIGN_OUT_W, SIGN_OUT_H},
            [h] { h->ask(Entry::sign_out_question(h->velmora)); },
            style::ButtonKind::Outlined);
        style::button(
            body, "在所有设备上退出", "lock", {BODY_W - EVERYWHERE_W, SIGN_OUT_Y, EVERYWHERE_W, SIGN_OUT_H},
            [h] { h->velmora.logout_everywhere(); }, style::ButtonKind::Outlined);
        style::line(body, RIGHT_X, PASSWORD_Y - 13, COLUMN_W);
        kit::TextField* current = SheetParts::input(body, "", "当前密码", RIGHT_X, PASSWORD_Y, PASSWORD_FIELD_W, true);
        kit::TextField* next =
            SheetParts::input(body, "", "新密码（8–128 个字符）", BODY_W - PASSWORD_FIELD_W, PASSWORD_Y, PASSWORD_FIELD_W, true);
        style::button(
            body, "更改密码", "lock", {RIGHT_X, PASSWORD_BUTTON_Y, PASSWORD_BUTTON_W, SIGN_OUT_H},
            [h, current, next] { h->velmora.change_password(current->text(), next->text()); },
            style::ButtonKind::Outlined);
    } else {
        style::para(body, "登录后可同步在线进度。试玩和在线龟房的物资独立保存。", OFFLINE_NOTE,
                    style::text::paragraph_small);
        style::button(
            body, "登录或注册", "cloud", {RIGHT_X, 124, ACCOUNT_BUTTON_W, 46},
            [h] { h->velmora.open_gate(); }, style::ButtonKind::Primary);
    }
}

}  // namespace velmora
