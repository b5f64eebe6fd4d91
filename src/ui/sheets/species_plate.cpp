#include "ui/sheets/species_plate.hpp"

#include <algorithm>

#include "game/velmora.hpp"
#include "ui/illustration_mat.hpp"
#include "ui/main.hpp"
#include "ui/pages_parts.hpp"
#include "ui/sheets/host.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/sheets/research.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/style.hpp"

namespace velmora {

using protocol::Op;

namespace {

// The left column, shared with the life record: the mat with the illustration, the species id at
// its top left, "owned" at its top right and the family along its bottom; under it the title, the
// line under the title and the feature chips.
constexpr float MAT_W = 320, MAT_H = 236;
constexpr style::Rect ART{24, 30, MAT_W - 48, MAT_H - 70};
constexpr float MAT_MARGIN = 16, MAT_TOP = 10, MAT_TEXT_H = 22, OWNED_W = 64;
constexpr style::Rect SPECIES_ID{MAT_MARGIN, MAT_TOP, 120, MAT_TEXT_H};
constexpr style::Rect FAMILY{MAT_MARGIN, MAT_H - 36, MAT_W - 2 * MAT_MARGIN, MAT_TEXT_H};
constexpr float TEXT_W = MAT_W + 20;
constexpr style::Rect TITLE{0, MAT_H + 10, TEXT_W, 40};
constexpr style::Rect SUBTITLE{0, MAT_H + 50, TEXT_W, 24};
constexpr float CHIPS_Y = MAT_H + 84, CHIP_PER_CHARACTER = 14, CHIP_PADDING = 18, CHIP_GAP = 6;

// The right column of the plate: the section heading with the flip button, three notes beside
// their icons, a rule, two rows, and the main button between its two arrows.
constexpr float BODY_W = SheetParts::BODY_W;
constexpr float RIGHT_X = 356, RIGHT_W = BODY_W - RIGHT_X;
constexpr style::Rect SECTION{RIGHT_X, 0, 240, 38};
constexpr float FLIP_W = 132;
constexpr style::Rect FLIP{BODY_W - FLIP_W, 0, FLIP_W, 38};
constexpr float NOTES_Y = 52, NOTE_STEP = 76, NOTE_H = 70, NOTE_ICON = 20, NOTE_TEXT_X = 32;
constexpr float RULE_Y = 278, HABITAT_Y = 344;

// The native range may take two lines under its key, in a value column widened into the key's spare
// room, so the longest ranges read whole. The rows and the rule under them stand in the same place
// for every species: stepping through the plates moves nothing. A range longer still ends with an
// ellipsis on its second line and shows whole in a tooltip over the row.
constexpr float RANGE_Y = 284, RANGE_KEY_W = 82, RANGE_KEY_H = 35, RANGE_PAD = 2;
constexpr float RANGE_TEXT_Y = 6, RANGE_TEXT_H = 50, RANGE_RULE_Y = 57;
constexpr int RANGE_LINES = 2;
constexpr float BUTTONS_Y = 390, BUTTONS_H = 46, ARROW_W = 48, MAIN_GAP = 12;
constexpr style::Rect SOURCES{0, 398, 120, 38};
constexpr const char* IDEO_SPACE = "\u3000";

std::string join(const json& list, const std::string& sep) {
    std::string out;
    if (!list.is_array()) return out;
    for (const json& v : list) {
        if (!out.empty()) out += sep;
        out += as_text(v);
    }
    return out;
}

bool listed(const json& list, const std::string& value) {
    if (!list.is_array()) return false;
    return std::any_of(list.begin(), list.end(), [&](const json& v) { return as_text(v) == value; });
}

}  // namespace

void specimen_column(const SheetContext& c, kit::Widget* body, const std::string& id, bool profile) {
    const json& st = c.velmora.state();
    const json& sp = c.velmora.rules.species_record(id);
    const json& turtle = get(get(st, "turtles"), id);
    const bool owned = has(get(st, "turtles"), id);

    SpecimenMat* mat = specimen_mat(body, {0, 0, MAT_W, MAT_H});
    style::picture(mat, kit::TextureRef(as_text(get(sp, "art"))), ART);
    style::label(mat, id, SPECIES_ID, style::text::good.sized(13));
    if (!profile && owned) style::chip(mat, "已拥有", MAT_W - MAT_MARGIN - OWNED_W, MAT_TOP, OWNED_W);
    style::label(mat, as_text(get(sp, "family")), FAMILY, style::text::caption.sized(12).right());

    const std::string title = profile ? as_text(get(turtle, "name")) : as_text(get(sp, "chinese_name"));
    style::label(body, title, TITLE, style::text::name.sized(26));
    const std::string sub =
        profile ? as_text(get(sp, "chinese_name")) + "  ·  " + as_text(get(sp, "scientific_name"))
                : as_text(get(sp, "scientific_name"));
    style::label(body, sub, SUBTITLE, style::text::subtitle);

    float chip_x = 0;
    const json& features = get(sp, "features");
    if (features.is_array())
        for (const json& f : features) {
            const std::string text = as_text(f);
            const float w = CHIP_PER_CHARACTER * float(utf8_length(text)) + CHIP_PADDING;
            style::chip(body, text, chip_x, CHIPS_Y, w);
            chip_x += w + CHIP_GAP;
        }
}

namespace {

void range_row(const SheetContext& c, kit::Widget* body, const std::string& range) {
    style::label(body, "原产地区", {RIGHT_X, RANGE_Y, RANGE_KEY_W, RANGE_KEY_H}, style::text::key);
    const style::Rect lines{RIGHT_X + RANGE_KEY_W, RANGE_Y + RANGE_TEXT_Y, RIGHT_W - RANGE_KEY_W - RANGE_PAD,
                            RANGE_TEXT_H};
    kit::Label* value = style::para(body, range, lines, style::text::value.right());
    value->max_lines = RANGE_LINES;
    style::line(body, RIGHT_X, RANGE_Y + RANGE_RULE_Y, RIGHT_W);
    // Measured on one line: two lines hold a little less than twice the width, since a line breaks
    // before a character that would not fit.
    const float size = style::text::value.size;
    const float one_line = pages::text_width(c.host, style::SANS, size, range);
    if (one_line > RANGE_LINES * (lines.w - size)) {
        kit::Widget* whole = style::area(body, {RIGHT_X, RANGE_Y, RIGHT_W, RANGE_RULE_Y});
        whole->pointer = kit::PointerMode::Take;
        whole->tooltip = range;
    }
}

}  // namespace

void SpeciesPlateSheet::draw(const SheetContext& c, kit::Widget* body) {
    Velmora& v = c.velmora;
    const json& st = v.state();
    const std::string id = c.host.view_state().detail_id;
    const json& sp = v.rules.species_record(id);
    if (!sp.is_object()) return;
    const bool owned = has(get(st, "turtles"), id);
    specimen_column(c, body, id, false);

    const bool ecology = section == "生态资料";
    const std::string other = ecology ? "辨识手记" : "生态资料";
    Sheets* sheets = &c.sheets;
    style::label(body, section, SECTION, style::text::heading);
    style::button(
        body, other, "book", FLIP, [this, sheets] { flip_section(sheets->context()); },
        style::ButtonKind::Outlined, 15);

    const json& unlock = get(sp, "unlock_conditions");
    std::string notes[3];
    if (ecology) {
        notes[0] = std::string("常见别名") + IDEO_SPACE + join(get(sp, "aliases"), ", ") + "。" + IDEO_SPACE +
                   "食性" + IDEO_SPACE + as_text(get(sp, "diet_profile")) + "。";
        notes[1] = std::string("游戏行为") + IDEO_SPACE + as_text(get(sp, "feeding_behavior")) + "，" +
                   as_text(get(sp, "hiding_behavior")) + "。" + IDEO_SPACE + "解锁需要 " +
                   std::to_string(as_int(get(unlock, "rp"))) + " RP。";
        notes[2] = std::string("观察记录") + IDEO_SPACE + (has(get(st, "seen"), id) ? "已收录" : "待发现") +
                   "。当前保护评估和成体尺寸见物种资料。";
    } else {
        const json& facts = get(sp, "facts");
        for (std::size_t i = 0; i < 3; ++i)
            if (facts.is_array() && i < facts.size()) notes[i] = as_text(facts[i]);
    }
    const char* icons[] = {"ruler", "eye", "leaf"};
    for (int i = 0; i < 3; ++i) {
        const float y = NOTES_Y + NOTE_STEP * float(i);
        if (notes[i].empty()) continue;
        style::icon(body, icons[i], RIGHT_X, y + 1, NOTE_ICON);
        style::para(body, notes[i], {RIGHT_X + NOTE_TEXT_X, y, RIGHT_W - NOTE_TEXT_X, NOTE_H},
                    style::text::paragraph_small);
    }

    style::line(body, RIGHT_X, RULE_Y, RIGHT_W);
    range_row(c, body, as_text(get(sp, "range")));
    SheetParts::row(body, RIGHT_X, HABITAT_Y, RIGHT_W, "游戏栖息地", as_text(get(sp, "habitat_label")));

    std::string primary = owned ? "查看个体档案" : "前往领养";
    if (is_true(get(unlock, "project")) && !has(get(st, "projects"), id)) primary = "查看保育项目";
    auto step = [sheets, id](int dir) {
        return [sheets, id, dir] { next_species(sheets->context(), id, dir); };
    };
    style::button(body, "", "left", {RIGHT_X, BUTTONS_Y, ARROW_W, BUTTONS_H}, step(-1),
                  style::ButtonKind::Outlined);
    style::button(
        body, primary, "turtle",
        {RIGHT_X + ARROW_W + MAIN_GAP, BUTTONS_Y, RIGHT_W - 2 * (ARROW_W + MAIN_GAP), BUTTONS_H},
        [sheets, id] { guide_primary(sheets->context(), id); }, style::ButtonKind::Primary, 17);
    style::button(body, "", "right", {BODY_W - ARROW_W, BUTTONS_Y, ARROW_W, BUTTONS_H}, step(1),
                  style::ButtonKind::Outlined);

    const json& sources = get(sp, "scientific_sources");
    const std::string source = sources.is_array() && !sources.empty() ? as_text(sources[0]) : "";
    Velmora* session = &v;
    if (!source.empty())
        style::button(
            body, "资料来源", "book", SOURCES, [session, source] { sheets_host::open_url(*session, source); },
            style::ButtonKind::Plain, 15);
}

void SpeciesPlateSheet::flip_section(const SheetContext& c) {
    section = section == "生态资料" ? "辨识手记" : "生态资料";
    c.host.schedule();
}

void SpeciesPlateSheet::next_species(const SheetContext& c, const std::string& id, int dir) {
    const json& table = c.velmora.rules.species;
    if (!table.is_object() || table.empty()) return;
    std::vector<std::string> ids;
    for (auto it = table.begin(); it != table.end(); ++it) ids.push_back(it.key());
    const auto n = std::int64_t(ids.size());
    const auto found = std::find(ids.begin(), ids.end(), id);
    // An id that is no species steps from just outside the list: +1 gives the first, -1 the last.
    const std::int64_t at = found == ids.end() ? (dir > 0 ? -1 : n) : std::int64_t(found - ids.begin());
    const std::int64_t next = ((at + dir) % n + n) % n;
    c.host.show_detail(ids[std::size_t(next)]);
}

void SpeciesPlateSheet::guide_primary(const SheetContext& c, const std::string& id) {
    Velmora& v = c.velmora;
    MainScreen& host = c.host;
    const json& st = v.state();
    const json& sp = v.rules.species_record(id);
    if (!sp.is_object()) return;
    const json& unlock = get(sp, "unlock_conditions");

    if (has(get(st, "turtles"), id)) {
        MainScreen* h = &host;
        v.action(Op::Select, json{{"id", id}}, false,
                 c.sheets.guarded([h](const json&) { h->open_sheet(SheetId::LifeRecord); }));
        return;
    }
    if (is_true(get(unlock, "project")) && !has(get(st, "projects"), id)) {
        c.sheets.sheet<ResearchSheet>().mode = "保育项目";
        host.open_sheet(ResearchSheet::ID);
        return;
    }
    const std::int64_t need = as_int(get(unlock, "rp"));
    if (as_int(get(st, "rp")) < need) {
        host.message(style::formatted("研究达到 %lld RP 可领养", static_cast<long long>(need)));
        return;
    }
    if (!listed(get(sp, "compatible_habitat_types"), as_text(get(st, "habitat")))) {
        host.open_sheet(SheetId::Tanks);
        host.message("请先准备" + as_text(get(sp, "habitat_label")));
        return;
    }
    host.adopt(id);
}

}  // namespace velmora
