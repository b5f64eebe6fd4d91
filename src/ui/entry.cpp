#include "ui/entry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "game/habitat.hpp"
#include "game/protocol/text.hpp"
#include "ui/main.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/style.hpp"

namespace velmora {

namespace {

// ---- the login screen's own colours -----------------------------------------------------------
const kit::Color SEAL = kit::Color::hex("#a94d37");
const kit::Color CARD_FILL = kit::Color::hex("#fffbf2fa");
const kit::Color CARD_EDGE = kit::Color::hex("#fffff6");
const kit::Color CARD_SHADOW = kit::Color::hex("#1739304d");
const kit::Color CARD_FRAME = kit::Color::hex("#b198644a");
const kit::Color HINT = kit::Color::hex("#994831");
const kit::Color FIELD_EDGE = kit::Color::hex("#c5cbb9");
const kit::Color CARD_HOVER = kit::Color::hex("#1647340a");

constexpr float CARD_W = 460, CARD_H = 580, CARD_TOP = 70, CARD_RIGHT_INSET = 546;
constexpr float FIELD_W = 372, FIELD_H = 52;
constexpr float FIELD_X = (CARD_W - FIELD_W) / 2;

// The login title: a seal beside the game's name, the English name between two gold rules.
constexpr float SEAL_GAP = 4, SEAL_Y = 10, SEAL_SIDE = 36, SEAL_RADIUS = 8, SEAL_ICON = 22;

// The login card, top to bottom inside its frame: the greeting, the two tabs, the two fields with
// their keys, the hint and the submit button.
constexpr float CARD_FRAME_INSET = 10;
constexpr float GREETING_ICON_Y = 50, GREETING_ICON = 28, GREETING_TEXT_X = 38;
constexpr style::Rect GREETING{FIELD_X + GREETING_TEXT_X, 40, FIELD_W - GREETING_TEXT_X, 48};
constexpr style::Rect GREETING_LINE{FIELD_X, 92, FIELD_W, 26};
constexpr float TABS_Y = 134, TABS_H = 44;
constexpr float KEY_X = FIELD_X + 2, KEY_W = 200, KEY_H = 24, HANDLE_KEY_Y = 194, SECRET_KEY_Y = 284;
constexpr float HANDLE_Y = 220, SECRET_Y = 310, EYE = 44, EYE_RIGHT = 50;
constexpr style::Rect HINT_LINE{FIELD_X, 372, FIELD_W, 28};
constexpr style::Rect SUBMIT{FIELD_X, 406, FIELD_W, 56};
constexpr std::size_t MAX_SECRET = 128, MAX_HANDLE = 24;
constexpr std::size_t MIN_HANDLE = 3, MIN_SECRET = 8;

constexpr float INTRO_W = 986, INTRO_H = 580, INTRO_TOP = 65;
constexpr float STARTER_W = 288, STARTER_H = 246, STARTER_STEP = 302;
// The row of three cards sets the card's margin: the texts above it, the progress bars and the
// meal panel line up with the row's outer edges.
constexpr float INTRO_PAD = (INTRO_W - (STARTER_STEP * 2 + STARTER_W)) / 2;

// The first-meeting card's head: the step line at the left, the three step bars and the way out at
// the right, then the step's title and description across the card.
constexpr float STEP_LINE_Y = 34, STEP_LINE_W = 420, STEP_LINE_H = 24;
constexpr float BAR_H = 4, BAR_RADIUS = 2, LOGOUT_W = 92, LOGOUT_H = 34, LOGOUT_GAP = 24;
constexpr float STEP_TITLE_Y = 72, STEP_TITLE_H = 52, STEP_TEXT_Y = 128, STEP_TEXT_H = 28;
constexpr float INTRO_TEXT_W = INTRO_W - 2 * INTRO_PAD;

// A starter or gift card: the picture (or icon) over a centred title and line; the chosen starter
// wears a check badge at its top left. The step's main button sits centred under the cards.
constexpr float CARDS_TOP = 190, CARD_RADIUS = 15, CARD_TEXT_X = 12;
constexpr float STARTER_ART_X = 14, STARTER_ART_Y = 10, STARTER_ART_H = 160;
constexpr float STARTER_NAME_Y = 170, STARTER_NAME_H = 34, STARTER_LINE_Y = 206, STARTER_LINE_H = 24;
constexpr float BADGE_INSET = 12, BADGE = 30, BADGE_ICON = 18;
constexpr float GIFT_ICON_Y = 46, GIFT_ICON = 50, GIFT_TITLE_Y = 118, GIFT_TITLE_H = 34, GIFT_LINE_Y = 158,
                GIFT_LINE_H = 26;
constexpr float MAIN_BUTTON_H = 54, ADOPT_GAP = 32, GIFT_GAP = 40, RETURN_Y = 300;

// The meal step: the turtle's picture at the left of the panel, its name, satiety bar, a line and
// the feed button in a column at the right, centred in the panel's height.
constexpr style::Rect MEAL_ART{24, 15, 400, 300};
constexpr float MEAL_TEXT_PAD = 28, MEAL_NAME_H = 40, FED_Y = 54, FED_H = 26, SATIETY_Y = 88, SATIETY_H = 10;
constexpr float MEAL_LINE_Y = 116, MEAL_LINE_H = 48, FEED_Y = 182;

// The voucher notice under the header, at the right of the headline.
constexpr float NOTICE_RIGHT = 599, NOTICE_Y = 97, NOTICE_W = 315, NOTICE_H = 43;

constexpr const char* HANDLE_RULE = "账号需为 3–24 位字母、数字或下划线";
constexpr const char* SECRET_RULE = "密码至少需要 8 个字符";

struct Step {
    const char* title;
    const char* description;
};
constexpr Step STEPS[] = {
    {"选一位伙伴，一起安家", "轻触卡片查看特征。每只龟都需要自己的生态缸，之后可以扩建龟房。"},
    {"第一餐，从一小份开始", "投喂后，饱食度会慢慢下降。龟粮用完也有免费基础食物，不必赶着上线。"},
    {"送给你的水岸见面礼", "前往自然世界，在荷塘湿地采集水草。工坊能把材料做成可摆放的造景。"},
};

bool handle_ok(const std::string& name) {
    if (name.size() < MIN_HANDLE || name.size() > MAX_HANDLE) return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        const unsigned char c = static_cast<unsigned char>(ch);
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Width of a text in design units as it is drawn in the frame: measured at the frame's real pixel
// size, so centring stays right at every window size.
float text_width(MainScreen& host, const kit::Font& font, float size, const std::string& text) {
    const float scale = host.frame && host.frame->scale > 0 ? host.frame->scale : 1;
    const int px = std::max(1, int(std::lround(size * scale)));
    return host.ui.text().measure(font, px, text) / scale;
}

// A button with an icon and a text, wide enough for both with some air: the kit puts the icon at
// the start and centres the text in what is left, so a snug width keeps the two together.
float icon_button_width(MainScreen& host, const std::string& text, float size, float air = 14) {
    return text_width(host, style::SANS, size, text) + 20 + 8 + 2 * 12 + 2 * air;
}

bool flag_set(const json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return as_real(v) != 0;
    return false;
}

std::string species_name(const Velmora& v, const std::string& id) {
    return as_text(get(v.rules.species_record(id), "chinese_name"), id);
}

kit::TextureRef species_art(const std::string& id) {
    return kit::TextureRef("assets/art/species/" + id + ".webp");
}

// The first two features of a species, as a card shows them.
std::string two_features(const Velmora& v, const std::string& id) {
    const json& features = get(v.rules.species_record(id), "features");
    std::string out;
    if (!features.is_array()) return out;
    for (std::size_t i = 0; i < features.size() && i < 2; ++i) {
        if (i > 0) out += "  ·  ";
        out += as_text(features[i]);
    }
    return out;
}

}  // namespace

// ---- the login card ---------------------------------------------------------------------------

std::string Entry::check_form(const std::string& handle_text, const std::string& password) {
    if (!handle_ok(protocol::trim_text(handle_text))) return HANDLE_RULE;
    if (utf8_length(password) < MIN_SECRET) return SECRET_RULE;
    return "";
}

bool Entry::card_shown() const {
    return card_drawn_ && card_build_ == host_.builds() && host_.frame;
}

std::string Entry::submit_text() const {
    return register_ ? "注册并进入苔湾" : "登 录";
}

kit::TextField* Entry::field(MainScreen& /*host*/, kit::Widget* panel, const std::string& text,
                             const std::string& placeholder, float y, bool masked) {
    // The game's one text-field builder, then made larger and softer for the card.
    kit::TextField* f = SheetParts::input(panel, text, placeholder, FIELD_X, y, FIELD_W, masked);
    f->size.y = FIELD_H;
    f->masked = masked;
    f->max_length = masked ? MAX_SECRET : MAX_HANDLE;
    f->set_text(text);  // again, now that the limit is known
    f->keyboard = masked ? kit::KeyboardType::Password : kit::KeyboardType::Default;
    f->font = style::SANS;
    f->font_size = 17;
    f->text_color = style::INK;
    f->placeholder_color = style::MUTED;
    f->caret_color = style::GREEN;
    f->style = style::box(style::WHITE, 10, FIELD_EDGE, 1);
    f->focus_style = style::box(style::WHITE, 10, style::GREEN, 1);
    f->margin_left = 15;
    // The eye button sits inside the password field, at its right end.
    f->margin_right = masked ? 56 : 15;
    return f;
}

void Entry::draw_login(MainScreen& host) {
    Velmora& v = host.velmora;
    kit::Widget* frame = host.frame;
    const float w = host.width_ui;

    // The title block at the left, around its own vertical axis.
    const float axis = w * 0.242f;
    const std::string title = "苔 湾";
    const float title_w = text_width(host, style::SERIF, 90, title);
    constexpr float TITLE_Y = 246, TITLE_H = 124;
    style::label(frame, title, {axis - 220, TITLE_Y, 440, TITLE_H}, style::text::name.sized(90).centred());
    kit::Panel* seal = style::panel(
        frame, {axis + title_w / 2 + SEAL_GAP, TITLE_Y + SEAL_Y, SEAL_SIDE, SEAL_SIDE}, SEAL, SEAL_RADIUS);
    style::icon(seal, "turtle", (SEAL_SIDE - SEAL_ICON) / 2, (SEAL_SIDE - SEAL_ICON) / 2, SEAL_ICON,
                style::WHITE);

    const std::string english = "T U R T L E   V E L M O R A";
    const float english_w = text_width(host, style::SANS, 16, english);
    constexpr float ENGLISH_Y = TITLE_Y + TITLE_H + 8, RULE_W = 34, RULE_GAP = 16;
    style::label(frame, english, {axis - 220, ENGLISH_Y, 440, 24}, style::text::good.centred());
    style::line(frame, axis - english_w / 2 - RULE_GAP - RULE_W, ENGLISH_Y + 12, RULE_W, 1.5f, style::GOLD);
    style::line(frame, axis + english_w / 2 + RULE_GAP, ENGLISH_Y + 12, RULE_W, 1.5f, style::GOLD);

    // The card at the right.
    kit::Panel* card =
        style::panel(frame, {w - CARD_RIGHT_INSET, CARD_TOP, CARD_W, CARD_H}, CARD_FILL, 25, CARD_EDGE);
    card->style = style::box(CARD_FILL, 25, CARD_EDGE, 2);
    card->style.shadow = CARD_SHADOW;
    card->style.shadow_size = 23;
    card->style.shadow_offset = {0, 12};
    // The card takes the pointer so that a tap between its widgets does not reach the backdrop.
    card->pointer = kit::PointerMode::Take;
    host.built.dialog = card;
    kit::Panel* inner = style::panel(
        card,
        {CARD_FRAME_INSET, CARD_FRAME_INSET, CARD_W - 2 * CARD_FRAME_INSET, CARD_H - 2 * CARD_FRAME_INSET},
        style::CLEAR);
    inner->style = style::box(style::CLEAR, 18, CARD_FRAME, 1);

    style::icon(card, "leaf", FIELD_X, GREETING_ICON_Y, GREETING_ICON, style::GOLD);
    style::label(card, register_ ? "初次见面" : "欢迎回来", GREETING, style::text::name.sized(30));
    style::label(card, register_ ? "创建账号，遇见第一位水边伙伴。" : "登录账号，回到你的龟房。",
                 GREETING_LINE, style::text::caption.sized(16));

    constexpr float TAB_GAP = 10;
    const float tab_w = (FIELD_W - TAB_GAP) / 2;
    style::button(
        card, "账号登录", "", {FIELD_X, TABS_Y, tab_w, TABS_H}, [this, &host] { select_tab(host, false); },
        register_ ? style::ButtonKind::Plain : style::ButtonKind::Active, 17);
    style::button(
        card, "新用户注册", "", {FIELD_X + tab_w + TAB_GAP, TABS_Y, tab_w, TABS_H},
        [this, &host] { select_tab(host, true); },
        register_ ? style::ButtonKind::Active : style::ButtonKind::Plain, 17);

    style::label(card, "账号", {KEY_X, HANDLE_KEY_Y, KEY_W, KEY_H}, style::text::key);
    handle = field(host, card, last_handle, "3–24 位字母、数字或下划线", HANDLE_Y, false);
    style::label(card, "密码", {KEY_X, SECRET_KEY_Y, KEY_W, KEY_H}, style::text::key);
    secret = field(host, card, "", register_ ? "8–128 个字符" : "请输入密码", SECRET_Y, true);
    kit::Button* eye = style::button(
        card, "", "eye", {FIELD_X + FIELD_W - EYE_RIGHT, SECRET_Y + (FIELD_H - EYE) / 2, EYE, EYE},
        [this] { toggle_eye(); }, style::ButtonKind::Plain);
    eye->tooltip = "显示或隐藏密码";

    handle->on_change = [this](const std::string& text) { last_handle = text; };
    handle->on_submit = [this, &host](const std::string&) {
        if (card_shown()) host.ui.focus(secret);
    };
    secret->on_submit = [this](const std::string&) { submit(); };

    hint = style::label(card, v.auth_message, HINT_LINE, style::text::key.in(HINT).centred());
    submit_button = style::button(
        card, submit_text(), "", SUBMIT, [this] { submit(); }, style::ButtonKind::Primary, 21);
    // A rebuild while the attempt is on its way (a resize, say) keeps the button waiting for it.
    if (submitting_ && v.busy) {
        submit_button->enabled = false;
        submit_button->label = register_ ? "正在注册…" : "正在登录…";
    } else {
        submitting_ = false;
    }

    constexpr float FOOT_Y = 492, FOOT_H = 40;
    // Typing starts the card: the account name, or the password once the name is there.
    host.built.main_action = last_handle.empty() ? static_cast<kit::Widget*>(handle) : secret;
    if (v.signed_in()) {
        // Beside the reconnect, a way back to the local save for a player whose server is gone.
        const std::string text = "重新连接上次账号";
        const std::string leave = "退出并改玩本地试玩";
        const bool trial_too = host.device.platform_name() != "Android";
        constexpr float GAP = 12;
        const float bw = icon_button_width(host, text, 15, 6);
        const float lw = trial_too ? icon_button_width(host, leave, 15, 6) : 0;
        const float x = (CARD_W - bw - (trial_too ? GAP + lw : 0)) / 2;
        style::button(
            card, text, "rotate", {x, FOOT_Y, bw, FOOT_H}, [&v] { v.resume_account(); },
            style::ButtonKind::Plain, 15);
        if (trial_too)
            style::button(
                card, leave, "back", {x + bw + GAP, FOOT_Y, lw, FOOT_H},
                [&host, &v] { host.ask(trial_question(v)); }, style::ButtonKind::Plain, 15);
    } else if (host.device.platform_name() != "Android") {
        const std::string text = "返回本地试玩";
        const float bw = icon_button_width(host, text, 15, 6);
        style::button(
            card, text, "back", {(CARD_W - bw) / 2, FOOT_Y, bw, FOOT_H}, [&v] { v.trial(); },
            style::ButtonKind::Plain, 15);
    } else {
        const std::string text = "游戏进度随账号同步保存";
        constexpr float ICON = 20, GAP = 8;
        const float group = ICON + GAP + text_width(host, style::SANS, 15, text);
        const float x = (CARD_W - group) / 2;
        style::icon(card, "cloud", x, FOOT_Y + (FOOT_H - ICON) / 2, ICON, style::SOFT);
        style::label(card, text, {x + ICON + GAP, FOOT_Y, group - ICON - GAP + 4, FOOT_H}, style::text::key);
    }

    card_build_ = host.builds();
    card_drawn_ = true;
}

Confirmation Entry::sign_out_question(Velmora& v) {
    Confirmation c;
    c.title = "退出登录？";
    c.text = "在线进度保存在服务器上，重新登录即可继续。";
    c.yes = "退出登录";
    c.act = [&v] { v.logout(); };
    return c;
}

Confirmation Entry::trial_question(Velmora& v) {
    Confirmation c;
    c.title = "退出登录，改玩本地试玩？";
    c.text = "在线进度仍保存在服务器上，重新登录即可继续；尚未确认的操作会在重新登录后核对。";
    c.yes = "退出并试玩";
    c.act = [&v] { v.sign_out_to_trial(); };
    return c;
}

bool Entry::escape(MainScreen& host) {
    Velmora& v = host.velmora;
    if (host.device.platform_name() == "Android") return false;
    if (v.busy) return true;
    if (!v.signed_in())
        v.trial();
    else
        host.ask(trial_question(v));
    return true;
}

void Entry::select_tab(MainScreen& host, bool create) {
    Velmora& v = host.velmora;
    if (v.busy || create == register_) return;
    register_ = create;
    v.auth_message.clear();
    host.schedule();
}

void Entry::toggle_eye() {
    if (!card_shown()) return;
    secret->masked = !secret->masked;
}

void Entry::status(const std::string& text) {
    submitting_ = false;
    if (!card_shown()) return;
    hint->set_text(text);
    submit_button->enabled = true;
    submit_button->label = submit_text();
}

void Entry::submit() {
    Velmora& v = host_.velmora;
    if (v.busy || !card_shown()) return;
    const std::string account = handle->text();
    const std::string password = secret->text();
    if (std::string problem = check_form(account, password); !problem.empty()) {
        status(problem);
        return;
    }
    // Taking the focus away also hides the on-screen keyboard.
    host_.ui.focus(nullptr);
    hint->set_text("");
    submit_button->enabled = false;
    submit_button->label = register_ ? "正在注册…" : "正在登录…";
    submitting_ = true;
    v.login(account, password, register_);
}

// ---- the first meeting ------------------------------------------------------------------------

void Entry::draw_intro(MainScreen& host) {
    Velmora& v = host.velmora;
    card_drawn_ = false;
    const int step = int(std::clamp<std::int64_t>(as_int(get(v.state(), "intro")), 0, 2));

    kit::Panel* card = style::panel(host.frame, {(host.width_ui - INTRO_W) / 2, INTRO_TOP, INTRO_W, INTRO_H},
                                    style::WHITE, 24, style::EDGE);
    card->pointer = kit::PointerMode::Take;

    char line[96];
    std::snprintf(line, sizeof line, "水 岸 初 遇    /    0%d   —   03", step + 1);
    style::label(card, line, {INTRO_PAD, STEP_LINE_Y, STEP_LINE_W, STEP_LINE_H},
                 style::text::key.in(style::GOLD));

    constexpr float BAR_W = 45, BAR_STEP = 53, BAR_Y = 44;
    const float bars_x = INTRO_W - INTRO_PAD - BAR_W - 2 * BAR_STEP;
    for (int i = 0; i < 3; ++i)
        style::panel(card, {bars_x + BAR_STEP * float(i), BAR_Y, BAR_W, BAR_H},
                     step >= i ? style::GREEN : style::EDGE, BAR_RADIUS);
    style::button(
        card, "退出登录", "",
        {bars_x - LOGOUT_GAP - LOGOUT_W, BAR_Y + BAR_H / 2 - LOGOUT_H / 2, LOGOUT_W, LOGOUT_H},
        [&host, &v] { host.ask(sign_out_question(v)); }, style::ButtonKind::Plain, 14);

    style::label(card, STEPS[step].title, {INTRO_PAD, STEP_TITLE_Y, INTRO_TEXT_W, STEP_TITLE_H},
                 style::text::name.sized(34));
    style::label(card, STEPS[step].description, {INTRO_PAD, STEP_TEXT_Y, INTRO_TEXT_W, STEP_TEXT_H},
                 style::text::caption.sized(18));

    if (step == 0)
        step_choose(host, card);
    else if (step == 1)
        step_meal(host, card);
    else
        step_gift(host, card);
}

void Entry::step_choose(MainScreen& host, kit::Widget* card) {
    Velmora& v = host.velmora;
    constexpr float left = INTRO_PAD;
    constexpr float TOP = CARDS_TOP;
    for (std::size_t i = 0; i < Rules::STARTERS.size(); ++i) {
        const std::string& id = Rules::STARTERS[i];
        const bool chosen = id == picked;
        const std::string name = species_name(v, id);
        kit::Panel* c = style::panel(card, {left + STARTER_STEP * float(i), TOP, STARTER_W, STARTER_H},
                                     chosen ? style::MINT : style::PAPER, CARD_RADIUS,
                                     chosen ? style::GREEN : style::EDGE);
        style::picture(c, species_art(id),
                       {STARTER_ART_X, STARTER_ART_Y, STARTER_W - 2 * STARTER_ART_X, STARTER_ART_H});
        style::label(c, name, {CARD_TEXT_X, STARTER_NAME_Y, STARTER_W - 2 * CARD_TEXT_X, STARTER_NAME_H},
                     style::text::name.sized(23).centred());
        style::label(c, two_features(v, id),
                     {CARD_TEXT_X, STARTER_LINE_Y, STARTER_W - 2 * CARD_TEXT_X, STARTER_LINE_H},
                     style::text::key.centred());
        if (chosen) {
            kit::Panel* badge =
                style::panel(c, {BADGE_INSET, BADGE_INSET, BADGE, BADGE}, style::DEEP, BADGE / 2);
            style::icon(badge, "check", (BADGE - BADGE_ICON) / 2, (BADGE - BADGE_ICON) / 2, BADGE_ICON,
                        style::WHITE);
        }
        kit::Button* cover = style::button(
            c, "", "", {0, 0, STARTER_W, STARTER_H}, [this, &host, id] { choose(host, id); },
            style::ButtonKind::Plain);
        const kit::BoxStyle none = style::box(style::CLEAR, 15);
        const kit::BoxStyle faint = style::box(CARD_HOVER, 15);
        using S = kit::ButtonState;
        cover->styles[std::size_t(S::Normal)] = none;
        cover->styles[std::size_t(S::Disabled)] = none;
        cover->styles[std::size_t(S::Hover)] = faint;
        cover->styles[std::size_t(S::Pressed)] = faint;
        cover->styles[std::size_t(S::HoverPressed)] = faint;
        cover->focus_style.radius = 15;
        cover->tooltip = name;
    }

    const std::string label = "领养" + species_name(v, picked);
    const float bw = icon_button_width(host, label, 19);
    style::button(
        card, label, "heart", {(INTRO_W - bw) / 2, TOP + STARTER_H + ADOPT_GAP, bw, MAIN_BUTTON_H},
        [this] {
            perform("adopt", {{"id", picked}});
        },
        style::ButtonKind::Primary, 19);
}

void Entry::step_meal(MainScreen& host, kit::Widget* card) {
    Velmora& v = host.velmora;
    const std::string active = as_text(get(v.state(), "active"));
    if (active.empty()) {
        // A turtle was adopted but none is in the tank: lead back to it before the meal.
        const json& turtles = get(v.state(), "turtles");
        const std::string first =
            turtles.is_object() && !turtles.empty() ? turtles.begin().key() : std::string();
        const std::string text = "返回伙伴的生态缸";
        const float bw = icon_button_width(host, text, 19);
        style::button(
            card, text, "home", {(INTRO_W - bw) / 2, RETURN_Y, bw, MAIN_BUTTON_H},
            [this, first] {
                perform("select", {{"id", first}});
            },
            style::ButtonKind::Primary, 19);
        return;
    }

    const json& turtle = get(get(v.state(), "turtles"), active);
    const double satiety = std::clamp(as_real(get(turtle, "satiety")), 0.0, 100.0);
    constexpr float PANEL_X = INTRO_PAD, PANEL_Y = 186, PANEL_W = INTRO_W - 2 * INTRO_PAD, PANEL_H = 330;
    kit::Panel* panel = style::panel(card, {PANEL_X, PANEL_Y, PANEL_W, PANEL_H}, style::MINT, 18);
    style::picture(panel, species_art(active), MEAL_ART);

    // The text column is centred in the panel's height.
    constexpr float TEXT_X = 448, BAR_W = 367, TEXT_TOP = (PANEL_H - 236) / 2;
    const std::string who = as_text(get(turtle, "name")) + "   ·   " + species_name(v, active);
    style::label(panel, who, {TEXT_X, TEXT_TOP, PANEL_W - TEXT_X - MEAL_TEXT_PAD, MEAL_NAME_H},
                 style::text::name.sized(25));
    char fed[48];
    std::snprintf(fed, sizeof fed, "饱食度  %d%%", int(satiety));
    style::label(panel, fed, {TEXT_X, TEXT_TOP + FED_Y, BAR_W, FED_H}, style::text::good.sized(17));
    style::panel(panel, {TEXT_X, TEXT_TOP + SATIETY_Y, BAR_W, SATIETY_H}, style::WHITE, SATIETY_H / 2);
    if (satiety > 0)
        style::panel(panel, {TEXT_X, TEXT_TOP + SATIETY_Y, float(BAR_W * satiety / 100), SATIETY_H},
                     style::GREEN, SATIETY_H / 2);
    style::para(panel, "安家后可以摆放晒台，观察它爬上岸休息。",
                {TEXT_X, TEXT_TOP + MEAL_LINE_Y, PANEL_W - TEXT_X - MEAL_TEXT_PAD, MEAL_LINE_H},
                style::text::paragraph);
    const std::string text = "投喂一份龟粮";
    const float bw = icon_button_width(host, text, 19);
    style::button(
        panel, text, "feed", {TEXT_X, TEXT_TOP + FEED_Y, bw, MAIN_BUTTON_H},
        [this] { perform("feed", json::object()); }, style::ButtonKind::Primary, 19);
}

void Entry::step_gift(MainScreen& host, kit::Widget* card) {
    Velmora& v = host.velmora;
    char voucher[64];
    std::snprintf(voucher, sizeof voucher, "拍照和采集可抵 %lld TC",
                  static_cast<long long>(v.rules.economy_int("welcome_discount")));
    struct Gift {
        const char* icon;
        const char* title;
        std::string line;
    };
    const Gift gifts[] = {
        {"feed", "龟粮 × 6", "放进背包，随时取用"},
        {"leaf", "研究进度 +4 RP", "可探索荷塘湿地"},
        {"camera", "扩缸券任务", voucher},
    };
    constexpr float GIFT_H = 236, TOP = CARDS_TOP;
    constexpr float left = INTRO_PAD;
    for (std::size_t i = 0; i < std::size(gifts); ++i) {
        kit::Panel* c = style::panel(card, {left + STARTER_STEP * float(i), TOP, STARTER_W, GIFT_H},
                                     style::PAPER, CARD_RADIUS, style::EDGE);
        style::icon(c, gifts[i].icon, (STARTER_W - GIFT_ICON) / 2, GIFT_ICON_Y, GIFT_ICON, style::GOLD);
        style::label(c, gifts[i].title,
                     {CARD_TEXT_X, GIFT_TITLE_Y, STARTER_W - 2 * CARD_TEXT_X, GIFT_TITLE_H},
                     style::text::heading.centred());
        style::label(c, gifts[i].line, {CARD_TEXT_X, GIFT_LINE_Y, STARTER_W - 2 * CARD_TEXT_X, GIFT_LINE_H},
                     style::text::caption.sized(16).centred());
    }
    const std::string text = "领取礼包，进入龟房";
    const float bw = icon_button_width(host, text, 19);
    style::button(
        card, text, "bag", {(INTRO_W - bw) / 2, TOP + GIFT_H + GIFT_GAP, bw, MAIN_BUTTON_H},
        [this] { perform("welcome", json::object()); }, style::ButtonKind::Primary, 19);
}

void Entry::choose(MainScreen& host, const std::string& id) {
    if (host.velmora.busy) return;
    picked = id;
    host.schedule();
}

void Entry::perform(const std::string& op, const json& args) {
    host_.velmora.action(op, args);
}

// ---- the journey button -----------------------------------------------------------------------

void Entry::journey(MainScreen& host, bool wild) {
    const json& s = host.velmora.state();
    const json& intro = get(s, "intro");
    if (!intro.is_number() || as_int(intro) != 3 || flag_set(get(s, "voucher_used"))) return;

    const json& counts = get(s, "counts");
    const long long discount = static_cast<long long>(host.velmora.rules.economy_int("welcome_discount"));
    std::string text, icon = "check";
    style::ButtonKind kind = style::ButtonKind::Warm;
    std::function<void()> press;
    if (as_int(get(s, "voucher")) > 0) {
        text = "扩缸券已就绪  ·  建缸自动抵扣";
        press = [&host] { host.open_sheet(SheetId::Tanks); };
    } else if (as_int(get(counts, "photo")) <= 0) {
        text = "初遇  1/2   ·   拍下第一张照片";
        icon = "camera";
        kind = style::ButtonKind::Active;
        press = [&host] { host.snap_photo(); };
    } else if (as_int(get(counts, "gather")) <= 0) {
        text = std::string("初遇  2/2   ·   ") + (wild ? "前往采集" : "去自然世界采集");
        icon = "leaf";
        kind = style::ButtonKind::Active;
        if (wild)
            press = [&host] {
                if (auto* view = dynamic_cast<Habitat*>(host.habitat)) view->approach("gather");
            };
        else
            press = [&host] { host.go("自然"); };
    } else {
        char claim[64];
        std::snprintf(claim, sizeof claim, "领取扩缸券  ·  抵 %lld TC", discount);
        text = claim;
        press = [this] { perform("voucher", json::object()); };
    }
    style::button(host.frame, text, icon, {host.width_ui - NOTICE_RIGHT, NOTICE_Y, NOTICE_W, NOTICE_H},
                  std::move(press), kind, 16);
}

}  // namespace velmora
