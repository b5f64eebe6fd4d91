// The field guide tab (filters, pages of ten species cards that wrap both ways, the footer counts)
// and the journal tab's frame around the sheets' journal page.
#include <algorithm>
#include <cstdio>

#include "game/velmora.hpp"
#include "ui/home.hpp"
#include "ui/main.hpp"
#include "ui/pages_parts.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/style.hpp"
#include "ui/weight_board.hpp"

namespace velmora::pages {

namespace {

constexpr float FILTER_Y = 158, FILTER_H = 36;
constexpr float CARDS_Y = 206, CARD_H = 202, ROW_STEP = 215, CARD_GAP = 13;
constexpr float FOOTER_LINE_Y = 636, FOOTER_Y = 648, FOOTER_H = 40;
constexpr int SPECIES_TOTAL = 20;
constexpr float MARGIN = 36, EMPTY_GAP = 150, EMPTY_H = 40;  // the note where no species fits the filter
const kit::Color PAPERS[3] = {kit::Color::hex("#e6eadc"), kit::Color::hex("#eee9d8"), kit::Color::hex("#e0e9df")};

// What a filter keeps of one species; `id` and `sp` are its id and record.
bool keeps(const Velmora& v, const std::string& filter, const std::string& id, const json& sp) {
    static const std::pair<const char*, const char*> HABITATS[] = {
        {"淡水", "pond"},    {"泥龟", "mud"},     {"溪流", "stream"}, {"湿地", "wetland"},
        {"热带", "tropical"}, {"河口", "estuary"}, {"幽谷", "ravine"}, {"深水", "deep"},
    };
    if (filter == "全部") return true;
    const std::string rarity = as_text(get(sp, "rarity"));
    if (filter == "普通") return rarity == "N";
    if (filter == "稀有") return rarity == "R";
    if (filter == "特别稀有") return rarity == "SR";
    if (filter == "已拥有") return has(get(v.state(), "turtles"), id);
    if (filter == "已观察") return has(get(v.state(), "seen"), id);
    for (const auto& [name, type] : HABITATS)
        if (filter == name) return as_text(get(sp, "habitat_type")) == type;
    return false;
}

std::size_t count_of(const json& record) { return record.is_object() || record.is_array() ? record.size() : 0; }

// A field-guide card: the mat with the illustration, the id and the "owned" badge on it; the name
// and the scientific name under it.
constexpr float MAT_INSET = 10, MAT_H = 118;
constexpr float ART_X = 14, ART_Y = 12, ART_H = 96;
constexpr style::Rect CARD_ID{16, 6, 60, 16};
constexpr float BADGE_W = 72, BADGE_H = 22, BADGE_Y = 6, BADGE_MARGIN = 8, BADGE_RADIUS = 8;
constexpr float BADGE_ICON_X = 8, BADGE_ICON_Y = 4, BADGE_ICON = 14;
constexpr style::Rect BADGE_TEXT{26, 0, 44, BADGE_H};
constexpr float TEXT_X = 14, NAME_Y = 134, NAME_H = 34, SCIENTIFIC_Y = 168, SCIENTIFIC_H = 20;

void card(MainScreen& host, const std::string& id, int i, float x, float y, float w) {
    Velmora& v = host.velmora;
    const json& sp = v.rules.species_record(id);
    MainScreen* h = &host;
    kit::Button* b = style::button(
        host.frame, "", "", {x, y, w, CARD_H}, [h, id] { h->show_species(id); }, style::ButtonKind::Outlined);
    kit::Widget* mat = specimen_mat(b, {MAT_INSET, MAT_INSET, w - 2 * MAT_INSET, MAT_H}, PAPERS[i % 3]);
    style::picture(mat, kit::TextureRef(as_text(get(sp, "art"))),
                   {ART_X, ART_Y, w - (2 * MAT_INSET + 2 * ART_X), ART_H});
    style::label(mat, id, CARD_ID, style::text::caption.sized(11));
    if (has(get(v.state(), "turtles"), id)) {
        kit::Panel* badge =
            style::panel(mat, {w - 2 * MAT_INSET - BADGE_MARGIN - BADGE_W, BADGE_Y, BADGE_W, BADGE_H},
                         style::DEEP, BADGE_RADIUS);
        style::icon(badge, "check", BADGE_ICON_X, BADGE_ICON_Y, BADGE_ICON, style::WHITE);
        style::label(badge, "已拥有", BADGE_TEXT, style::text::on_dark.sized(12));
    }
    style::label(b, as_text(get(sp, "chinese_name"), id), {TEXT_X, NAME_Y, w - 2 * TEXT_X, NAME_H},
                 style::text::heading);
    style::label(b, as_text(get(sp, "scientific_name")), {TEXT_X, SCIENTIFIC_Y, w - 2 * TEXT_X, SCIENTIFIC_H},
                 style::text::name.sized(13).in(style::MUTED));
}

}  // namespace

std::vector<std::string> filtered(const Velmora& v, const std::string& filter) {
    std::vector<std::string> ids;
    if (!v.rules.species.is_object()) return ids;
    for (const auto& [id, sp] : v.rules.species.items())
        if (keeps(v, filter, id, sp)) ids.push_back(id);
    return ids;
}

std::vector<std::string> filtered(MainScreen& host) { return filtered(host.velmora, host.view_state().guide_filter); }

int page_count(std::size_t ids) { return std::max(1, int((ids + GUIDE_PAGE - 1) / GUIDE_PAGE)); }

void set_filter(MainScreen& host, const std::string& name) {
    host.filter_guide(name);
}

void change_page(MainScreen& host, int step) {
    const int total = page_count(filtered(host).size());
    host.turn_guide(((host.view_state().guide_page + step) % total + total) % total);
    host.schedule();
}

void guide(MainScreen& host) {
    Velmora& v = host.velmora;
    MainScreen* h = &host;
    host.headline("FIELD GUIDE", "龟类图鉴", "共 20 个物种条目");

    float x = 36;
    for (const std::string& name : GUIDE_FILTERS) {
        const float w = std::max(57.f, 19 + 15 * float(utf8_length(name)));
        style::button(
            host.frame, name, "", {x, FILTER_Y, w, FILTER_H}, [h, name] { set_filter(*h, name); },
            host.view_state().guide_filter == name ? style::ButtonKind::Active : style::ButtonKind::Outlined,
            15);
        x += w + 8;
    }

    const std::vector<std::string> ids = filtered(host);
    const int total = page_count(ids.size());
    host.turn_guide(std::clamp(host.view_state().guide_page, 0, total - 1));

    const float right = host.width_ui - 36;
    char pages_text[32];
    std::snprintf(pages_text, sizeof pages_text, "%d / %d", host.view_state().guide_page + 1, total);
    style::button(host.frame, "", "right", {right - 36, FILTER_Y, 36, FILTER_H}, [h] { change_page(*h, 1); });
    style::label(host.frame, pages_text, {right - 36 - 64, FILTER_Y, 64, FILTER_H},
                 style::text::body.sized(15).centred());
    style::button(host.frame, "", "left", {right - 36 - 64 - 36, FILTER_Y, 36, FILTER_H},
                  [h] { change_page(*h, -1); });

    const float card_w = (host.width_ui - 72 - 4 * CARD_GAP) / 5;
    const std::size_t first = std::size_t(host.view_state().guide_page) * GUIDE_PAGE;
    for (std::size_t k = first; k < std::min(ids.size(), first + GUIDE_PAGE); ++k) {
        const int i = int(k - first);
        card(host, ids[k], i, 36 + float(i % 5) * (card_w + CARD_GAP), CARDS_Y + float(i / 5) * ROW_STEP, card_w);
    }
    if (ids.empty()) {
        const char* note = host.view_state().guide_filter == "已拥有" ? "领养伙伴后，就能在这里看到它们。"
                                                         : "在自然世界完成一次观察后，这里会收录你的发现。";
        style::label(host.frame, note, {MARGIN, CARDS_Y + EMPTY_GAP, host.width_ui - 2 * MARGIN, EMPTY_H},
                     style::text::name.sized(20).in(style::MUTED).centred());
    }

    style::line(host.frame, 36, FOOTER_LINE_Y, host.width_ui - 72);
    char seen[64], owned[64];
    std::snprintf(seen, sizeof seen, "已观察  %d / %d", int(count_of(get(v.state(), "seen"))), SPECIES_TOTAL);
    std::snprintf(owned, sizeof owned, "已拥有  %d / %d", int(count_of(get(v.state(), "turtles"))), SPECIES_TOTAL);
    style::icon(host.frame, "eye", 36, FOOTER_Y + 10, 20, style::GREEN);
    style::label(host.frame, seen, {64, FOOTER_Y, 150, FOOTER_H}, style::text::good);
    style::icon(host.frame, "turtle", 226, FOOTER_Y + 10, 20, style::GREEN);
    style::label(host.frame, owned, {254, FOOTER_Y, 150, FOOTER_H}, style::text::good);

    style::button(
        host.frame, "研究与保育", "leaf", {right - 140, FOOTER_Y, 140, FOOTER_H},
        [h] { h->open_sheet(SheetId::Research); }, style::ButtonKind::Outlined, 15);
    style::button(
        host.frame, "全服体重榜", "ruler", {right - 140 - 10 - 140, FOOTER_Y, 140, FOOTER_H},
        [h] { h->sheets->board().open(*h); }, style::ButtonKind::Primary, 15);
}

void journal(MainScreen& host) {
    host.headline("FIELD NOTES", "生活手账", "养护与自然观察记录");
    draw_journal_page(host);
}

}  // namespace velmora::pages
