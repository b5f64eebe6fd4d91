// The home page on the tabs "龟房" and "自然": headline, the scene box with the habitat view and its
// overlays, the action row, the side panel (turtle, nature or editor) and the status bar.
#include "ui/home.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "game/habitat.hpp"
#include "game/rules/screen_views.hpp"
#include "game/velmora.hpp"
#include "ui/main.hpp"
#include "ui/pages_parts.hpp"
#include "ui/style.hpp"

namespace velmora::pages {

using protocol::Op;

namespace {

constexpr float SCENE_X = 36, SCENE_Y = 151, SCENE_H = 416, BOX_H = 494, SIDE_W = 300;
constexpr float ROW_BUTTON_W = 131, ROW_BUTTON_H = 46, ROW_GAP = 8;
constexpr float OVERLAY_MARGIN = 16;

// Over the scene: the status badge (a dot and the status), the focus button, the place caption (a pin
// and the place) and the activity label, each OVERLAY_MARGIN in from its corner.
constexpr float BADGE_H = 30, BADGE_PER_CHARACTER = 14, BADGE_PADDING = 46, BADGE_RADIUS = 15;
constexpr float DOT_X = 14, DOT_Y = 11, DOT = 8, BADGE_TEXT_X = 30, BADGE_TEXT_LESS = 36;
constexpr float FOCUS = 44;
constexpr float CAPTION_H = 34, CAPTION_PADDING = 50, CAPTION_RADIUS = 12;
constexpr float PIN_X = 12, PIN_Y = 9, PIN = 16, CAPTION_TEXT_X = 34, CAPTION_TEXT_LESS = 44;
constexpr float ACTIVITY_PAD = 4;

// The side panel: a title row, the specimen mat, the name and the lines under it, and the panel's
// buttons along its foot, all in a column PAD in from the panel's left edge.
constexpr float PAD = 22, INNER_W = SIDE_W - 2 * PAD;
constexpr float TITLE_ICON_Y = 23, TITLE_ICON = 20;
constexpr style::Rect PANEL_TITLE{50, 14, 170, 38};
constexpr style::Rect MAT{PAD, 58, INNER_W, 150};
constexpr style::Rect MAT_ART{16, 10, 224, 130};
constexpr float EXPAND = 36, EXPAND_MARGIN = 4;
constexpr style::Rect SIDE_ID{200, 14, 78, 38};
constexpr style::Rect SIDE_NAME{PAD, 214, INNER_W, 42};
constexpr style::Rect SCIENTIFIC{PAD, 254, INNER_W, 22};
constexpr float FEATURES_RULE_Y = 322, LOCAL_RULE_Y = 300;
constexpr float FEATURES_Y = 284, FEATURE_PER_CHARACTER = 14, FEATURE_PADDING = 18, FEATURE_GAP = 7;
constexpr style::Rect EMPTY_NAME{PAD, 218, INNER_W, 42};
constexpr style::Rect EMPTY_TEXT{PAD, 268, INNER_W, 80};
constexpr style::Rect STARTER_TEXT{PAD, 334, INNER_W, 60};
constexpr float FOOT_Y = 420, FOOT_H = 46;
constexpr style::Rect FOOT_BUTTON{PAD, FOOT_Y, INNER_W, FOOT_H};
constexpr float STEP_W = 46, ADOPT_X = 76, ADOPT_W = 148, NEXT_X = 232, HALF_W = 124, HALF_X = 154;

// A fact row: icon, key, and the value right-aligned at the panel's column end.
constexpr float FACT_ICON_Y = 5, FACT_ICON = 18, FACT_KEY_X = 48, FACT_KEY_W = 120;
constexpr float FACT_VALUE_X = 150, FACT_VALUE_W = 128, FACT_H = 28;
constexpr style::Rect LOCAL_KEY{PAD, 262, 130, 28}, LOCAL_VALUE{140, 262, 138, 28};
const kit::Color BADGE = kit::Color::hex("#254a3de3");
const kit::Color BADGE_DOT = kit::Color::hex("#c9df92");
const kit::Color CAPTION = kit::Color::hex("#234639db");
const kit::Color ACTIVITY_OUTLINE = kit::Color::hex("#284737");

const json& active_turtle(const Velmora& v) {
    const std::string active = as_text(get(v.state(), "active"));
    if (active.empty()) return get(v.state(), "__none__");
    return get(get(v.state(), "turtles"), active);
}

bool owns_turtles(const Velmora& v) {
    const json& turtles = get(v.state(), "turtles");
    return turtles.is_object() && !turtles.empty();
}

// The current habitat's catalog entry: [display name, background art].
std::string habitat_field(const Velmora& v, std::size_t index) {
    const json& entry = get(get(v.rules.catalog, "habitats"), as_text(get(v.state(), "habitat")));
    if (!entry.is_array() || entry.size() <= index) return "";
    return as_text(entry[index]);
}

// Title line of a side panel: icon and a serif title.
void panel_title(kit::Widget* panel, const std::string& icon, const std::string& title, float size = 22) {
    style::icon(panel, icon, PAD, TITLE_ICON_Y, TITLE_ICON);
    style::label(panel, title, PANEL_TITLE, style::text::name.sized(size));
}

// The species' illustration on a specimen mat, with the mat's expand button when asked.
void species_mat(MainScreen& host, kit::Widget* panel, const std::string& id, bool enlarge) {
    const json& sp = host.velmora.rules.species_record(id);
    kit::Widget* m = specimen_mat(panel, MAT);
    style::picture(m, kit::TextureRef(as_text(get(sp, "art"))), MAT_ART);
    if (enlarge) {
        kit::Button* b =
            style::button(m, "", "expand", {MAT.w - EXPAND - EXPAND_MARGIN, EXPAND_MARGIN, EXPAND, EXPAND},
                          [&host, id] { host.show_species(id); });
        b->tooltip = "放大物种插画";
    }
}

void scene_overlays(MainScreen& host, kit::Widget* scene, float w, bool nature, bool occupied) {
    // Status badge, top left.
    const std::string status = host.view_state().edit ? "造景编辑中" : (nature ? "野外调查中" : "生态观察中");
    const float badge_w = BADGE_PER_CHARACTER * float(utf8_length(status)) + BADGE_PADDING;
    kit::Panel* badge =
        style::panel(scene, {OVERLAY_MARGIN, OVERLAY_MARGIN, badge_w, BADGE_H}, BADGE, BADGE_RADIUS);
    style::panel(badge, {DOT_X, DOT_Y, DOT, DOT}, BADGE_DOT, DOT / 2);
    style::label(badge, status, {BADGE_TEXT_X, 0, badge_w - BADGE_TEXT_LESS, BADGE_H}, style::text::on_dark);

    // Focus button, top right.
    kit::Button* focus = style::button(
        scene, "", "expand", {w - OVERLAY_MARGIN - FOCUS, OVERLAY_MARGIN, FOCUS, FOCUS},
        [&host] { host.toggle_focus(); }, style::ButtonKind::Glass);
    focus->tooltip = "沉浸观察";

    // Place caption, bottom left.
    const std::string place = nature ? as_text(get(region(host.velmora), "site")) : habitat_field(host.velmora, 0);
    const float place_w =
        std::min(w / 2, text_width(host, style::SANS, style::text::on_dark.size, place) + CAPTION_PADDING);
    kit::Panel* caption =
        style::panel(scene, {OVERLAY_MARGIN, SCENE_H - OVERLAY_MARGIN - CAPTION_H, place_w, CAPTION_H},
                     CAPTION, CAPTION_RADIUS);
    style::icon(caption, "pin", PIN_X, PIN_Y, PIN, style::WHITE);
    style::label(caption, place, {CAPTION_TEXT_X, 0, place_w - CAPTION_TEXT_LESS, CAPTION_H},
                 style::text::on_dark);

    // Activity label, bottom right: only where a turtle of the player's swims and nothing is edited.
    if (!nature && !host.view_state().edit && occupied) {
        kit::Label* activity = style::label(
            scene, view(host)->current_behavior(),
            {w / 2, SCENE_H - OVERLAY_MARGIN - CAPTION_H, w / 2 - OVERLAY_MARGIN - ACTIVITY_PAD, CAPTION_H},
            style::text::on_dark.right());
        activity->outline_size = 4;
        activity->outline_color = ACTIVITY_OUTLINE;
        host.built.activity_label = activity;
    }
}

void action_row(MainScreen& host, kit::Widget* box, float w, bool nature) {
    struct Entry {
        const char* text;
        const char* icon;
        std::function<void()> press;
    };
    MainScreen* h = &host;
    std::vector<Entry> entries;
    if (nature) {
        auto go_to = [h](const char* site) {
            return [h, site] { view(*h)->approach(site); };
        };
        entries = {{"采集", "bag", go_to("gather")},
                   {"观察", "eye", go_to("observe")},
                   {"修复", "leaf", go_to("restore")},
                   {"留影", "camera", [h] { snap_photo(*h); }}};
    } else {
        entries = {{"投喂", "feed", [h] { feed(*h); }},
                   {"造景", "plant", [h] { open_editor(*h); }},
                   {"留影", "camera", [h] { snap_photo(*h); }},
                   {"养护", "drop", [h] { h->open_sheet(SheetId::Care); }}};
    }
    const float y = SCENE_H + (BOX_H - SCENE_H - ROW_BUTTON_H) / 2;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        style::ButtonKind kind = i == 0 ? style::ButtonKind::Primary : style::ButtonKind::Outlined;
        if (i == 1 && host.view_state().edit && !nature) kind = style::ButtonKind::Active;
        style::button(box, entries[i].text, entries[i].icon,
                      {18 + float(i) * (ROW_BUTTON_W + ROW_GAP), y, ROW_BUTTON_W, ROW_BUTTON_H},
                      entries[i].press, kind, 17);
    }
    kit::Button* bag = style::button(
        box, "背包", "bag", {w - 18 - 100, y, 100, ROW_BUTTON_H}, [h] { h->open_sheet(SheetId::Bag); },
        style::ButtonKind::Plain, 16);
    bag->tooltip = "查看库存及制作台";
}

}  // namespace

// ---- shared helpers ---------------------------------------------------------------------------

Habitat* view(MainScreen& host) {
    auto* h = dynamic_cast<Habitat*>(host.habitat);
    assert(h && "the main screen always holds its habitat view");
    return h;
}

const json& region(const Velmora& v) {
    const json& regions = get(v.rules.catalog, "regions");
    const std::int64_t index = as_int(get(v.state(), "region"));
    if (!regions.is_array() || index < 0 || std::size_t(index) >= regions.size()) return get(regions, "__none__");
    return regions[std::size_t(index)];
}

std::string region_name(const Velmora& v) { return as_text(get(region(v), "name")); }


// ---- the page ---------------------------------------------------------------------------------

std::string scene_sid(MainScreen& host) {
    if (host.view_state().tab == "自然") {
        const std::int64_t index = as_int(get(host.velmora.state(), "region"));
        if (index >= 0 && std::size_t(index) < REGION_SPECIES.size()) return REGION_SPECIES[std::size_t(index)];
        return REGION_SPECIES[0];
    }
    return host.velmora.watched();
}

void home(MainScreen& host) {
    Velmora& v = host.velmora;
    const bool nature = host.view_state().tab == "自然";
    if (nature)
        host.headline("NATURE RESERVE", "自然生态世界", region_name(v));
    else
        host.headline("MY HABITAT", "我的龟房", "");
    journey_button(host, nature);

    const float w = host.width_ui - 390;
    kit::Panel* box = style::panel(host.frame, {SCENE_X, SCENE_Y, w, BOX_H}, style::WHITE, 15, style::EDGE);
    kit::Panel* scene = style::panel(box, {0, 0, w, SCENE_H}, style::MINT, 14);
    scene->clip = true;
    scene->clip_radius = 14;
    host.place_habitat(scene, 0, 0, w, SCENE_H);
    view(host)->configure(nature, scene_sid(host), host.view_state().edit && !nature ? HabitatMode::Edit : HabitatMode::Watch);

    const bool occupied = active_turtle(v).is_object();
    scene_overlays(host, scene, w, nature, occupied);
    action_row(host, box, w, nature);

    kit::Panel* side =
        style::panel(host.frame, {SCENE_X + w + 18, SCENE_Y, SIDE_W, BOX_H}, style::WHITE, 15, style::EDGE);
    if (nature)
        nature_side(host, side);
    else if (host.view_state().edit)
        editor_side(host, side);
    else
        turtle_side(host, side);

    bottom(host, nature);
}

// ---- side panels ------------------------------------------------------------------------------

void fact_row(kit::Widget* panel, float y, const std::string& icon, const std::string& key, const std::string& value,
              kit::Color colour) {
    style::icon(panel, icon, PAD, y + FACT_ICON_Y, FACT_ICON, style::SOFT);
    style::label(panel, key, {FACT_KEY_X, y, FACT_KEY_W, FACT_H}, style::text::caption.sized(16));
    style::label(panel, value, {FACT_VALUE_X, y, FACT_VALUE_W, FACT_H},
                 style::text::value.in(colour).right());
}

void turtle_side(MainScreen& host, kit::Widget* panel) {
    Velmora& v = host.velmora;
    const std::string id = v.watched();
    const json& turtle = active_turtle(v);
    const bool occupied = turtle.is_object();

    if (!occupied && owns_turtles(v)) {
        panel_title(panel, "home", "空置生态缸");
        kit::Panel* frame = style::panel(panel, MAT, style::MINT, 10);
        frame->clip = true;
        frame->clip_radius = 10;
        kit::Picture* art = style::picture(
            frame, kit::TextureRef("assets/art/" + habitat_field(v, 1) + ".webp"), {0, 0, MAT.w, MAT.h});
        art->fit = kit::Fit::Cover;
        style::label(panel, habitat_field(v, 0), EMPTY_NAME, style::text::display);
        style::para(panel, "栖息地已经准备好。打开图鉴，选择与这里水环境相容的伙伴。", EMPTY_TEXT);
        MainScreen* h = &host;
        style::button(
            panel, "打开龟类图鉴", "book", FOOT_BUTTON, [h] { h->go("图鉴"); }, style::ButtonKind::Primary);
        return;
    }

    const json& sp = v.rules.species_record(id);
    panel_title(panel, "eye", occupied ? "个体观察" : "初次相遇");
    style::label(panel, id, SIDE_ID, style::text::note.sized(13).right());
    species_mat(host, panel, id, true);
    style::label(panel, as_text(get(sp, "chinese_name"), id), SIDE_NAME, style::text::name.sized(29));
    style::label(panel, as_text(get(sp, "scientific_name")), SCIENTIFIC,
                 style::text::subtitle.in(style::MUTED));
    float x = PAD;
    const json& features = get(sp, "features");
    for (std::size_t i = 0; features.is_array() && i < std::min<std::size_t>(2, features.size()); ++i) {
        const std::string f = as_text(features[i]);
        const float cw = FEATURE_PADDING + FEATURE_PER_CHARACTER * float(utf8_length(f));
        style::chip(panel, f, x, FEATURES_Y, std::min(cw, PAD + INNER_W - x));
        x += cw + FEATURE_GAP;
    }
    style::line(panel, PAD, FEATURES_RULE_Y, INNER_W);

    MainScreen* h = &host;
    if (occupied) {
        const TurtleView watched = turtle_view(v.rules, v.state(), v.now());
        fact_row(panel, 334, "heart", "个体状态", watched.condition,
                 watched.condition == "健康" ? style::GREEN : style::GOLD);
        fact_row(panel, 366, "feed", "饱食程度", watched.satiety_text, style::INK);
        style::button(
            panel, "查看 " + watched.name + " 的档案", "journal", FOOT_BUTTON,
            [h] { h->open_sheet(SheetId::LifeRecord); }, style::ButtonKind::Primary, 16);
    } else {
        style::para(panel, "从三位初始伙伴中选一只，和它一起开始龟房生活。", STARTER_TEXT);
        style::button(
            panel, "", "left", {PAD, FOOT_Y, STEP_W, FOOT_H}, [h] { cycle_starter(*h, -1); },
            style::ButtonKind::Outlined);
        style::button(
            panel, "领养这只龟", "", {ADOPT_X, FOOT_Y, ADOPT_W, FOOT_H}, [h, id] { adopt(*h, id); },
            style::ButtonKind::Primary, 17);
        style::button(
            panel, "", "right", {NEXT_X, FOOT_Y, STEP_W, FOOT_H}, [h] { cycle_starter(*h, 1); },
            style::ButtonKind::Outlined);
    }
}

void nature_side(MainScreen& host, kit::Widget* panel) {
    Velmora& v = host.velmora;
    const std::string id = scene_sid(host);
    const json& sp = v.rules.species_record(id);
    const json& r = region(v);

    panel_title(panel, "compass", "野外调查");
    species_mat(host, panel, id, false);
    style::label(panel, as_text(get(r, "name")), SIDE_NAME, style::text::name.sized(29));
    style::label(panel, "本地观察物种", LOCAL_KEY, style::text::note.sized(16));
    style::label(panel, as_text(get(sp, "chinese_name"), id), LOCAL_VALUE, style::text::good.right());
    style::line(panel, PAD, LOCAL_RULE_Y, INNER_W);
    const std::string item = as_text(get(r, "item"));
    fact_row(panel, 312, "bag", "区域素材", as_text(get(v.rules.item(item), "name"), item), style::INK);
    fact_row(panel, 344, "target", "研究进度", std::to_string(as_int(get(v.state(), "rp"))) + " RP", style::GREEN);

    MainScreen* h = &host;
    style::button(
        panel, "区域地图", "map", {PAD, FOOT_Y, HALF_W, FOOT_H}, [h] { h->open_sheet(SheetId::Regions); },
        style::ButtonKind::Primary);
    style::button(
        panel, "自然市集", "shop", {HALF_X, FOOT_Y, HALF_W, FOOT_H}, [h] { h->open_sheet(SheetId::Market); },
        style::ButtonKind::Outlined);
}

// ---- status bar -------------------------------------------------------------------------------

void bottom(MainScreen& host, bool wild) {
    Velmora& v = host.velmora;
    style::line(host.frame, 0, 658, host.width_ui);
    struct Item {
        const char* icon;
        const char* key;
        std::string value;
    };
    std::vector<Item> items;
    if (wild) {
        items = {{"pin", "区域", region_name(v)},
                 {"leaf", "研究", std::to_string(as_int(get(v.state(), "rp"))) + " RP"}};
    } else {
        const TankView tank = tank_view(v.rules, v.state(), v.now());
        items = {{"drop", "水质", tank.quality}, {"temp", "水温", tank.temperature}, {"leaf", "环境", tank.comfort}};
    }
    constexpr float ROW_Y = 669, ROW_H = 40;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const float x = 36 + 173 * float(i);
        style::icon(host.frame, items[i].icon, x, ROW_Y + 10, 20, style::GREEN);
        style::label(host.frame, items[i].key, {x + 28, ROW_Y, 40, ROW_H}, style::text::key);
        style::label(host.frame, items[i].value, {x + 66, ROW_Y, 173 - 66 - 8, ROW_H},
                     style::text::body.sized(17));
    }

    MainScreen* h = &host;
    const float right = host.width_ui - 36;
    if (wild) {
        style::button(
            host.frame, "研究手册", "book", {right - 130, ROW_Y, 130, ROW_H}, [h] { h->open_sheet(SheetId::Research); },
            style::ButtonKind::Outlined, 15);
    } else {
        style::button(
            host.frame, "制作台", "craft", {right - 112, ROW_Y, 112, ROW_H}, [h] { h->open_sheet(SheetId::Workshop); },
            style::ButtonKind::Outlined, 15);
        style::button(
            host.frame, "管理生态缸", "layers", {right - 112 - 8 - 142, ROW_Y, 142, ROW_H},
            [h] { h->open_sheet(SheetId::Tanks); }, style::ButtonKind::Plain, 15);
    }
}

// ---- readings and actions ---------------------------------------------------------------------

std::string water_quality(MainScreen& host) {
    const Velmora& v = host.velmora;
    return tank_view(v.rules, v.state(), v.now()).quality;
}

std::string comfort(MainScreen& host) {
    const Velmora& v = host.velmora;
    return tank_view(v.rules, v.state(), v.now()).comfort;
}

void feed(MainScreen& host) {
    MainScreen* h = &host;
    host.velmora.action(Op::Feed, json::object(), true, [h](const json& reply) {
        // Online the reply comes frames later; by then the scene may show the reserve instead.
        Habitat* scene = view(*h);
        if (is_true(get(reply, "ok")) && !scene->outdoor()) scene->feed();
    });
}

void wild_action(MainScreen& host, const std::string& op) {
    host.velmora.action(op, json{{"id", scene_sid(host)}});
}

void cycle_starter(MainScreen& host, int dir) {
    const auto& starters = Rules::STARTERS;
    const int n = int(starters.size());
    if (n == 0) return;
    const auto it = std::find(starters.begin(), starters.end(), host.velmora.preview);
    const int at = it == starters.end() ? -1 : int(it - starters.begin());
    // A preview outside the list counts as position -1, so "next" gives the first starter.
    const int next = ((at + dir) % n + n) % n;
    host.velmora.preview = starters[std::size_t(next)];
    host.schedule();
}

void adopt(MainScreen& host, const std::string& id) {
    MainScreen* h = &host;
    host.velmora.action(Op::Adopt, json{{"id", id}}, true, [h](const json& reply) {
        if (!is_true(get(reply, "ok"))) return;
        h->close_sheet();
        h->go("龟房");
    });
}

}  // namespace velmora::pages
