#include "ui/sheets/community.hpp"

#include <algorithm>
#include <cstdio>

#include "game/velmora.hpp"
#include "ui/main.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/sheets/visit.hpp"
#include "ui/style.hpp"

namespace velmora {

using protocol::Route;

namespace {

constexpr float BODY_W = SheetParts::BODY_W;
constexpr float LIST_TOP = 52, ROW_STEP = 64;

// The shoreline project: the wetland picture at the left; the title, the paragraph, two rows and the
// contribute button at the right.
constexpr float SHORE_PICTURE_W = 300, SHORE_PICTURE_H = 330, SHORE_X = 330;
constexpr float SHORE_TITLE_Y = 4, SHORE_TITLE_H = 40, SHORE_TEXT_Y = 52, SHORE_TEXT_H = 72;
constexpr float SHORE_UNITS_Y = 136, SHORE_MINE_Y = 180, SHORE_BUTTON_Y = 250;
constexpr float SHORE_BUTTON_W = 200, SHORE_BUTTON_H = 46;

// The friends tab: the handle field and the invite button, then rows of a name over its status.
constexpr float FIELD_W = 340, INVITE_X = 352, INVITE_W = 176, INVITE_H = 41, FRIENDS_GAP = 54;

// A row of a list: the name over a note, the visit (or accept) button at the right; exhibit rows
// put a home icon before the name.
constexpr float ROW_NAME_Y = 4, ROW_NAME_H = 30, ROW_NOTE_Y = 34, ROW_NOTE_H = 22, ROW_NAME_W = 560;
constexpr float ROW_BUTTON_Y = 11, ROW_BUTTON_H = 40, VISIT_W = 120, ACCEPT_W = 140, DECLINE_W = 100, WITHDRAW_W = 140,
                ROW_BUTTON_GAP = 10;
constexpr float EXHIBIT_ICON_X = 6, EXHIBIT_ICON_Y = 19, EXHIBIT_ICON = 24, EXHIBIT_TEXT_X = 46,
                EXHIBIT_NOTE_W = 600;
constexpr float PUBLISH_W = 196, PUBLISH_H = 38;
constexpr style::Rect EMPTY{0, 190, BODY_W, 36};
const std::vector<std::string> SOCIAL_TABS = {"展览", "收藏", "好友", "水岸共建"};

std::string habitat_name(const Velmora& v, const std::string& id) {
    const json& entry = get(get(v.rules.catalog, "habitats"), id);
    return entry.is_array() && !entry.empty() ? as_text(entry[0], id) : id;
}

}  // namespace

// ---- community --------------------------------------------------------------------------------

void CommunitySheet::open(const SheetContext& c) {
    c.host.open_sheet(ID);
    if (c.velmora.mode() == Velmora::Mode::Online) c.sheets.fetch_data(Route::Community);
}

void CommunitySheet::set_mode(const SheetContext& c, const std::string& tab) {
    mode = tab;
    page = 0;
    c.host.schedule();
    c.sheets.fetch_data(Route::Community);
}

void CommunitySheet::draw(const SheetContext& c, kit::Widget* body) {
    Velmora& v = c.velmora;
    if (v.mode() != Velmora::Mode::Online) {
        c.parts.need_account(body);
        return;
    }
    Sheets* sheets = &c.sheets;
    c.parts.menu(body, SOCIAL_TABS, mode,
                 [this, sheets](const std::string& tab) { set_mode(sheets->context(), tab); });
    const json& data = sheets->fetched(Route::Community);
    auto visit = [sheets](const std::string& handle) {
        return [sheets, handle] { VisitSheet::open(sheets->context(), handle); };
    };

    if (mode == "水岸共建") {
        kit::Picture* art = style::picture(body, kit::TextureRef("assets/art/wetland.webp"),
                                           {0, LIST_TOP, SHORE_PICTURE_W, SHORE_PICTURE_H});
        art->fit = kit::Fit::Cover;
        const json& project = get(data, "project");
        const float x = SHORE_X, w = BODY_W - SHORE_X;
        style::label(body, "河岸水草修复", {x, LIST_TOP + SHORE_TITLE_Y, w, SHORE_TITLE_H},
                     style::text::title);
        style::para(body,
                    "与其他调查员共同补植 100 份水草。每周开放一期，每人可贡献五份，初次参与获得 1 RP。",
                    {x, LIST_TOP + SHORE_TEXT_Y, w, SHORE_TEXT_H}, style::text::paragraph);
        SheetParts::row(body, x, LIST_TOP + SHORE_UNITS_Y, w, "共同进度",
                        style::formatted("%lld / 100", as_int(get(project, "units"))));
        SheetParts::row(body, x, LIST_TOP + SHORE_MINE_Y, w, "本期贡献",
                        style::formatted("%lld / 5", as_int(get(project, "mine"))));
        style::button(
            body, "贡献 1 份水草", "plant", {x, LIST_TOP + SHORE_BUTTON_Y, SHORE_BUTTON_W, SHORE_BUTTON_H},
            [sheets] { sheets->remote_post(Route::CommunityContribute, json::object(), Route::Community); },
            style::ButtonKind::Primary);
        return;
    }

    if (mode == "好友") {
        kit::TextField* field = SheetParts::input(body, "", "输入对方账号", 0, LIST_TOP, FIELD_W);
        // Sent as typed, spaces and all: the server decides what a handle may be.
        style::button(
            body, "发出好友邀请", "users", {INVITE_X, LIST_TOP, INVITE_W, INVITE_H},
            [sheets, field] {
                sheets->remote_post(Route::CommunityFriend, json{{"handle", field->text()}}, Route::Community);
            },
            style::ButtonKind::Outlined);
        std::vector<json> friends;
        const json& kept = get(data, "friends");
        if (kept.is_array()) friends.assign(kept.begin(), kept.end());
        const int count = int(friends.size());
        const int pages = std::max(1, (count + FRIENDS_PAGE - 1) / FRIENDS_PAGE);
        page = std::clamp(page, 0, pages - 1);
        const int first = FRIENDS_PAGE * page;
        for (int i = first; i < std::min(count, first + FRIENDS_PAGE); ++i) {
            const json& f = friends[std::size_t(i)];
            const float y = LIST_TOP + FRIENDS_GAP + ROW_STEP * float(i - first);
            const std::string handle = as_text(get(f, "handle"));
            const bool accepted = as_text(get(f, "status")) == "accepted";
            const bool incoming = !accepted && is_true(get(f, "incoming"));
            style::label(body, handle, {0, y + ROW_NAME_Y, ROW_NAME_W, ROW_NAME_H}, style::text::name);
            style::label(body,
                         accepted   ? "已成为好友"
                         : incoming ? "收到邀请"
                                    : "已发出邀请",
                         {0, y + ROW_NOTE_Y, ROW_NAME_W, ROW_NOTE_H}, style::text::caption);
            if (accepted)
                style::button(body, "参观", "eye",
                              {BODY_W - VISIT_W, y + ROW_BUTTON_Y, VISIT_W, ROW_BUTTON_H}, visit(handle),
                              style::ButtonKind::Outlined);
            else if (incoming) {
                // Accepting is the same request as inviting back.
                style::button(
                    body, "接受邀请", "check", {BODY_W - ACCEPT_W, y + ROW_BUTTON_Y, ACCEPT_W, ROW_BUTTON_H},
                    [sheets, handle] {
                        sheets->remote_post(Route::CommunityFriend, json{{"handle", handle}}, Route::Community);
                    },
                    style::ButtonKind::Active);
                style::button(
                    body, "婉拒", "close",
                    {BODY_W - ACCEPT_W - ROW_BUTTON_GAP - DECLINE_W, y + ROW_BUTTON_Y, DECLINE_W, ROW_BUTTON_H},
                    [sheets, handle] {
                        sheets->remote_post(Route::CommunityDecline, json{{"handle", handle}}, Route::Community);
                    },
                    style::ButtonKind::Outlined);
            } else {
                style::button(
                    body, "撤回邀请", "back", {BODY_W - WITHDRAW_W, y + ROW_BUTTON_Y, WITHDRAW_W, ROW_BUTTON_H},
                    [sheets, handle] {
                        sheets->remote_post(Route::CommunityWithdraw, json{{"handle", handle}}, Route::Community);
                    },
                    style::ButtonKind::Outlined);
            }
            style::line(body, 0, y + ROW_STEP - 1, BODY_W);
        }
        c.parts.pager(body, page, pages * SheetParts::PAGE);
        return;
    }

    // "展览" and "收藏": the exhibits, on "收藏" only the saved ones.
    style::button(
        body, "展示当前生态缸", "plus", {BODY_W - PUBLISH_W, 0, PUBLISH_W, PUBLISH_H},
        [sheets] { sheets->remote_post(Route::CommunityPublish, json::object(), Route::Community); },
        style::ButtonKind::Primary);
    std::vector<json> exhibits;
    const json& kept = get(data, "exhibits");
    if (kept.is_array())
        for (const json& e : kept)
            if (mode != "收藏" || is_true(get(e, "saved"))) exhibits.push_back(e);
    std::vector<std::string> order;
    for (std::size_t i = 0; i < exhibits.size(); ++i) order.push_back(std::to_string(i));
    const std::vector<std::string> shown = SheetParts::page_ids(order, page);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const json& e = exhibits[std::stoul(shown[i])];
        const float y = LIST_TOP + ROW_STEP * float(i);
        const std::string handle = as_text(get(e, "handle"));
        style::icon(body, "home", EXHIBIT_ICON_X, y + EXHIBIT_ICON_Y, EXHIBIT_ICON, style::GREEN);
        style::label(body, handle + " 的龟房", {EXHIBIT_TEXT_X, y + ROW_NAME_Y, ROW_NAME_W, ROW_NAME_H},
                     style::text::name);
        char line[240];
        std::snprintf(line, sizeof line, "%s  ·  %lld 次赞赏  ·  %lld 人收藏",
                      habitat_name(v, as_text(get(e, "habitat"))).c_str(),
                      static_cast<long long>(as_int(get(e, "likes"))),
                      static_cast<long long>(as_int(get(e, "stars"))));
        style::label(body, line, {EXHIBIT_TEXT_X, y + ROW_NOTE_Y, EXHIBIT_NOTE_W, ROW_NOTE_H},
                     style::text::caption);
        style::button(body, "参观", "eye", {BODY_W - VISIT_W, y + ROW_BUTTON_Y, VISIT_W, ROW_BUTTON_H},
                      visit(handle), style::ButtonKind::Outlined);
        style::line(body, 0, y + ROW_STEP - 1, BODY_W);
    }
    if (exhibits.empty())
        style::label(body, "展厅还没有作品，可以展出自己的第一处造景。", EMPTY, style::text::empty);
    c.parts.pager(body, page, int(exhibits.size()));
}

}  // namespace velmora
