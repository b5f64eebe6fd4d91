#include "ui/sheets/research.hpp"

#include <algorithm>
#include <cstdio>

#include "game/rules/screen_views.hpp"
#include "game/velmora.hpp"
#include "ui/illustration_mat.hpp"
#include "ui/main.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/style.hpp"

namespace velmora {

using protocol::Op;

namespace {

constexpr float BODY_W = SheetParts::BODY_W;
constexpr float ROW_TOP = 56, ROW_STEP = 63;  // the rows of five under the tabs, as the item lists
constexpr style::Rect RP{BODY_W - 220, 0, 220, 38};
constexpr float STUDY_NOTE_GAP = 10, STUDY_NOTE_H = 30;

// Project cards, two side by side: the mat with the species, its name, the sentence, the button.
constexpr float CARD_GAP = 16, CARD_Y = 54, CARD_H = 384, CARD_PAD = 16;
constexpr float MAT_INSET = 14, MAT_H = 190, ART_X = 20, ART_Y = 14, ART_H = 150;
constexpr float CARD_NAME_Y = 214, CARD_NAME_H = 36, SENTENCE_Y = 256, SENTENCE_H = 56;
constexpr style::Rect PROJECT_BUTTON{CARD_PAD, 322, 160, 44};

// A task row: its icon, the title over the progress, the claim button at the right.
constexpr float TASK_ICON_X = 13, TASK_ICON_Y = 19, TASK_ICON = 24;
constexpr float TASK_TEXT_X = 54, TASK_TITLE_Y = 5, TASK_TITLE_W = 580, TASK_TITLE_H = 28;
constexpr float TASK_SUB_Y = 33, TASK_SUB_W = 590, TASK_SUB_H = 22;
constexpr float CLAIM_W = 164, CLAIM_Y = 11, CLAIM_H = 40;

const std::vector<std::string> RESEARCH_TABS = {"生态任务", "保育项目", "材料研究"};
const std::vector<std::string> RAW = {"plant0", "wood0", "stone0", "gear0", "study0"};
const std::vector<std::string> PROJECT_SPECIES = {"SR01", "SR02"};

std::int64_t count_of(const json& st, const std::string& event) {
    return as_int(get(get(st, "counts"), event));
}

// A conservation project is applied for first; once it is done, its species can be adopted.
void project(const SheetContext& c, const std::string& id) {
    if (!has(get(c.velmora.state(), "projects"), id)) {
        c.parts.do_act(Op::Project, id);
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
    const json& st = v.state();
    Sheets* sheets = &c.sheets;
    SheetParts* parts = &c.parts;
    c.parts.menu(body, RESEARCH_TABS, mode,
                 [this, sheets](const std::string& tab) { set_mode(sheets->context(), tab); });
    style::label(body, style::formatted("%lld RP", as_int(get(st, "rp"))), RP, style::text::good.sized(20).right());

    if (mode == "材料研究") {
        const bool done_today = as_int(get(st, "study_day"), -1) == Rules::day_of(v.now());
        const std::int64_t units = v.rules.economy_int("study_units"), fee = v.rules.economy_int("study_fee");
        for (std::size_t i = 0; i < RAW.size(); ++i) {
            const std::string id = RAW[i];
            const std::string sub =
                style::formatted("持有 %lld 份  ·  自选一项，每日一次  ·  获得 2 RP", BagView(st).count(id));
            if (done_today)
                parts->item_row(body, int(i), id, sub, "今日已完成", nullptr);
            else
                parts->item_row(body, int(i), id, sub, style::formatted("使用 %lld 份 + %lld TC", units, fee),
                                [parts, id] { parts->do_act(Op::FieldStudy, id); });
        }
        style::label(
            body,
            style::formatted("累计完成 %lld 次   ·   材料研究自愿参加，不影响日常养护。", count_of(st, "field_study")),
            {0, ROW_TOP + ROW_STEP * 5 + STUDY_NOTE_GAP, BODY_W, STUDY_NOTE_H}, style::text::note);
        return;
    }

    if (mode == "保育项目") {
        const float w = (BODY_W - CARD_GAP) / 2;
        for (std::size_t i = 0; i < PROJECT_SPECIES.size(); ++i) {
            const std::string id = PROJECT_SPECIES[i];
            const json& sp = v.rules.species_record(id);
            const float x = float(i) * (w + CARD_GAP);
            kit::Panel* card = style::panel(body, {x, CARD_Y, w, CARD_H}, style::PAPER, 14, style::EDGE);
            SpecimenMat* mat = specimen_mat(card, {MAT_INSET, MAT_INSET, w - 2 * MAT_INSET, MAT_H});
            style::picture(mat, kit::TextureRef(as_text(get(sp, "art"))),
                           {ART_X, ART_Y, w - 2 * MAT_INSET - 2 * ART_X, ART_H});
            style::label(card, as_text(get(sp, "chinese_name")),
                         {CARD_PAD, CARD_NAME_Y, w - 2 * CARD_PAD, CARD_NAME_H}, style::text::heading);
            char sentence[256];
            std::snprintf(sentence, sizeof sentence, "准备%s，完成三次生态修复，达到 %lld RP。",
                          as_text(get(sp, "habitat_label")).c_str(),
                          static_cast<long long>(as_int(get(get(sp, "unlock_conditions"), "rp"))));
            style::para(card, sentence, {CARD_PAD, SENTENCE_Y, w - 2 * CARD_PAD, SENTENCE_H},
                        style::text::paragraph_small);
            const bool done = has(get(st, "projects"), id);
            style::button(
                card, done ? "领养" : "申请保育", "leaf", PROJECT_BUTTON,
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
        style::icon(body, claimed ? "check" : "target", TASK_ICON_X, y + TASK_ICON_Y, TASK_ICON,
                    claimed ? style::MUTED : style::GREEN);
        style::label(body, as_text(get(task, "title")),
                     {TASK_TEXT_X, y + TASK_TITLE_Y, TASK_TITLE_W, TASK_TITLE_H}, style::text::name);
        char progress[160];
        std::snprintf(progress, sizeof progress, "进度 %lld / %lld   ·   %lld TC   ·   %lld RP",
                      static_cast<long long>(std::min(count, target)), static_cast<long long>(target),
                      static_cast<long long>(as_int(get(task, "tc"))),
                      static_cast<long long>(as_int(get(task, "rp"))));
        style::label(body, progress, {TASK_TEXT_X, y + TASK_SUB_Y, TASK_SUB_W, TASK_SUB_H},
                     style::text::note);
        style::button(
            body,
            claimed ? "已领取"
            : ready ? "领取奖励"
                    : "进行中",
            "", {BODY_W - CLAIM_W, y + CLAIM_Y, CLAIM_W, CLAIM_H},
            [parts, id] { parts->do_act(Op::Claim, id); },
            ready ? style::ButtonKind::Active : style::ButtonKind::Outlined);
        style::line(body, 0, y + ROW_STEP - 1, BODY_W);
    }
    parts->pager(body, page, int(ids.size()));
}

}  // namespace velmora
