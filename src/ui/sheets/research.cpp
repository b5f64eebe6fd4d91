#include "ui/sheets/research.hpp"

#include <algorithm>
#include <cstdio>

#include "game/velmora.hpp"
#include "ui/main.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/specimen_mat.hpp"
#include "ui/style.hpp"

namespace velmora {

namespace {

constexpr float BODY_W = SheetParts::BODY_W;
constexpr float ROW_TOP = 56, ROW_STEP = 63;

const std::vector<std::string> RESEARCH_TABS = {"生态任务", "保育项目", "材料研究"};
const std::vector<std::string> RAW = {"plant0", "wood0", "stone0", "gear0", "study0"};
const std::vector<std::string> PROJECT_SPECIES = {"SR01", "SR02"};

std::string format(const char* f, long long a) {
    char text[200];
    std::snprintf(text, sizeof text, f, a);
    return text;
}

std::string format(const char* f, long long a, long long b) {
    char text[200];
    std::snprintf(text, sizeof text, f, a, b);
    return text;
}

std::int64_t count_of(const json& st, const std::string& event) {
    return as_int(get(get(st, "counts"), event));
}

// A conservation project is applied for first; once it is done, its species can be adopted.
void project(const SheetContext& c, const std::string& id) {
    if (!has(get(c.velmora.state, "projects"), id)) {
        c.parts.do_act("project", id);
        return;
    }
    c.host.adopt(id);
}

}  // namespace

int ResearchSheet::rank_task(const json& st, const json& task) {
    if (has(get(st, "claimed"), as_text(get(task, "id")))) return 2;
    return count_of(st, as_text(get(task, "event"))) >= as_int(get(task, "target")) ? 0 : 1;
}

void ResearchSheet::set_mode(const SheetContext& c, const std::string& tab) {
    mode = tab;
    page = 0;
    c.host.schedule();
}

void ResearchSheet::draw(const SheetContext& c, kit::Widget* body) {
    Velmora& v = c.velmora;
    json& st = v.state;
    Sheets* sheets = &c.sheets;
    SheetParts* parts = &c.parts;
    c.parts.menu(body, RESEARCH_TABS, mode,
                 [this, sheets](const std::string& tab) { set_mode(sheets->context(), tab); });
    style::label(body, format("%lld RP", as_int(get(st, "rp"))), BODY_W - 220, 0, 220, 38, 20, style::GREEN,
                 false, style::Align::Right);

    if (mode == "材料研究") {
        const bool done_today = as_int(get(st, "study_day"), -1) == Rules::day_of(v.now());
        const std::int64_t units = v.rules.economy_int("study_units"), fee = v.rules.economy_int("study_fee");
        for (std::size_t i = 0; i < RAW.size(); ++i) {
            const std::string id = RAW[i];
            const std::string sub =
                format("持有 %lld 份  ·  自选一项，每日一次  ·  获得 2 RP", as_int(get(get(st, "bag"), id)));
            if (done_today)
                parts->item_row(body, int(i), id, sub, "今日已完成", nullptr);
            else
                parts->item_row(body, int(i), id, sub, format("使用 %lld 份 + %lld TC", units, fee),
                                [parts, id] { parts->do_act("field_study", id); });
        }
        style::label(
            body,
            format("累计完成 %lld 次   ·   材料研究自愿参加，不影响日常养护。", count_of(st, "field_study")),
            0, ROW_TOP + ROW_STEP * 5 + 10, BODY_W, 30, 14, style::MUTED);
        return;
    }

    if (mode == "保育项目") {
        const float w = (BODY_W - 16) / 2;
        for (std::size_t i = 0; i < PROJECT_SPECIES.size(); ++i) {
            const std::string id = PROJECT_SPECIES[i];
            const json& sp = v.rules.species_record(id);
            const float x = float(i) * (w + 16);
            kit::Panel* card = style::panel(body, x, 54, w, 384, style::PAPER, 14, style::EDGE);
            SpecimenMat* mat = specimen_mat(card, 14, 14, w - 28, 190);
            style::picture(mat, kit::TextureRef(as_text(get(sp, "art"))), 20, 14, w - 68, 150);
            style::label(card, as_text(get(sp, "chinese_name")), 16, 214, w - 32, 36, 22, style::INK, true);
            char sentence[256];
            std::snprintf(sentence, sizeof sentence, "准备%s，完成三次生态修复，达到 %lld RP。",
                          as_text(get(sp, "habitat_label")).c_str(),
                          static_cast<long long>(as_int(get(get(sp, "unlock_conditions"), "rp"))));
            style::para(card, sentence, 16, 256, w - 32, 56, 15);
            const bool done = has(get(st, "projects"), id);
            style::button(
                card, done ? "领养" : "申请保育", "leaf", 16, 322, 160, 44,
                [sheets, id] { project(sheets->context(), id); }, style::ButtonKind::Outlined);
        }
        return;
    }

    // Ecology tasks: claimable first, then in progress, then claimed; the catalog's order within each.
    std::vector<json> tasks;
    const json& list = get(v.rules.catalog, "tasks");
    if (list.is_array()) tasks.assign(list.begin(), list.end());
    std::stable_sort(tasks.begin(), tasks.end(),
                     [&st](const json& a, const json& b) { return rank_task(st, a) < rank_task(st, b); });
    std::vector<std::string> ids;
    for (const json& t : tasks) ids.push_back(as_text(get(t, "id")));
    const std::vector<std::string> shown = SheetParts::page_ids(ids, page);
    const std::size_t first = std::size_t(page * SheetParts::PAGE);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const json& task = tasks[first + i];
        const std::string id = shown[i];
        const float y = ROW_TOP + ROW_STEP * float(i);
        const bool claimed = has(get(st, "claimed"), id);
        const std::int64_t target = as_int(get(task, "target"));
        const std::int64_t count = count_of(st, as_text(get(task, "event")));
        const bool ready = !claimed && count >= target;
        style::icon(body, claimed ? "check" : "target", 13, y + 19, 24,
                    claimed ? style::MUTED : style::GREEN);
        style::label(body, as_text(get(task, "title")), 54, y + 5, 580, 28, 18, style::INK, true);
        char progress[160];
        std::snprintf(progress, sizeof progress, "进度 %lld / %lld   ·   %lld TC   ·   %lld RP",
                      static_cast<long long>(std::min(count, target)), static_cast<long long>(target),
                      static_cast<long long>(as_int(get(task, "tc"))),
                      static_cast<long long>(as_int(get(task, "rp"))));
        style::label(body, progress, 54, y + 33, 590, 22, 14, style::MUTED);
        style::button(
            body,
            claimed ? "已领取"
            : ready ? "领取奖励"
                    : "进行中",
            "", BODY_W - 164, y + 11, 164, 40, [parts, id] { parts->do_act("claim", id); },
            ready ? style::ButtonKind::Active : style::ButtonKind::Outlined);
        style::line(body, 0, y + ROW_STEP - 1, BODY_W);
    }
    parts->pager(body, page, int(ids.size()));
}

}  // namespace velmora
