// The weight rankings board: its requests with their tickets, the 30-second refresh, and the
// sheet body in its three faces (the sign-in notice, the status line, the table).
#include "ui/weight_board.hpp"

#include <algorithm>
#include <cstdio>

#include "game/protocol/routes.hpp"
#include "game/velmora.hpp"
#include "ui/main.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/style.hpp"

namespace velmora {

namespace {

constexpr float BODY_W = 830;
constexpr float TOP_H = 40;
constexpr float HEAD_Y = 52, HEAD_H = 34;
constexpr float ROWS_Y = 90, ROW_H = 56;
constexpr int ROWS_SHOWN = 5;  // the body has room for five; the server's page size decides
constexpr float FOOT_Y = ROWS_Y + ROW_H * ROWS_SHOWN + 8;

// Column edges of the table.
constexpr float RANK_X = 6, RANK_W = 52;
constexpr float ART_X = 70, ART_W = 66, ART_H = 46;
constexpr float NAME_X = 146, NAME_W = 178;
constexpr float SPECIES_X = 334, SPECIES_W = 178;
constexpr float OWNER_X = 522, OWNER_W = 150;
constexpr float WEIGHT_R = BODY_W - 16, WEIGHT_W = 140;
constexpr float BADGE_W = 34, BADGE_H = 30;
constexpr float MINE_INSET = 2;  // the band behind the player's own rows, inside the row

// The top row: the two scopes at the left, the summary between them and the refresh at the right.
constexpr float ALL_W = 96, MINE_X = 106, MINE_W = 112, SUMMARY_X = 232, REFRESH_W = 100, REFRESH_GAP = 14;

// Notices in place of the rows: signed out, loading or failed, empty.
constexpr float CLOUD = 54, CLOUD_Y = 84;
constexpr style::Rect SIGNED_OUT_TITLE{0, 150, BODY_W, 44}, SIGNED_OUT_LINE{0, 198, BODY_W, 30};
constexpr float LOGIN_W = 180, LOGIN_Y = 250, LOGIN_H = 46;
constexpr style::Rect WAITING{0, 160, BODY_W, 36};
constexpr float RETRY_W = 132, RETRY_Y = 214, RETRY_H = 44;
constexpr float EMPTY_GAP = 90, EMPTY_H = 36;

// The foot: the rule, the note at the left and the pager at the right.
constexpr float FOOT_GAP = 12, FOOT_H = 40, NOTE_W = 520, ARROW_W = 44, POSITION_W = 84;

const kit::Color MINE_BAND = kit::Color::hex("#edf2e4");
const kit::Color HEAD_BAND = kit::Color::hex("#f1f0e4");
const kit::Color BADGE = kit::Color::hex("#f3e7cf");

const char* LOADING_TEXT = "正在读取体重榜…";
const char* ERROR_TEXT = "暂时无法读取体重榜，请稍后重试。";

// Whether the host's sheets object still holds this board (the login screen replaces both).
bool holds(const MainScreen& host, const WeightBoard* board) {
    return host.sheets && &host.sheets->board() == board;
}

}  // namespace

void WeightBoard::open(MainScreen& host) {
    host.open_sheet(ID);
    mine = false;
    data = json::object();
    error.clear();
    if (host.velmora.mode() == Velmora::Mode::Online) fetch(host, 1);
}

void WeightBoard::fetch(MainScreen& host, int number, bool keep) {
    const int ticket = ++request_id;
    refreshing = keep && number == page && !data.empty();
    page = number;
    loading = true;
    error.clear();
    host.schedule();

    char query[48];
    std::snprintf(query, sizeof query, "?page=%d&mine=%d", page, mine ? 1 : 0);
    const std::string path = protocol::path(protocol::Route::RankingsWeight) + std::string(query);
    MainScreen* h = &host;
    std::weak_ptr<int> alive = alive_;
    host.velmora.request(path, json::object(), Velmora::Method::GET, [this, h, alive, ticket](const json& reply) {
        // Overtaken by a newer request, or arriving for a board nobody looks at any more.
        if (alive.expired() || ticket != request_id) return;
        if (h->velmora.mode() != Velmora::Mode::Online || h->view_state().opened != ID || !holds(*h, this))
            return;
        loading = false;
        if (is_true(get(reply, "ok")) && get(reply, "rows").is_array()) {
            data = reply;
            // The page the server actually returned (the one asked for when it names none).
            page = std::max(1, int(as_int(get(reply, "page"), page)));
            refresh_at = h->velmora.ticks_ms() + REFRESH_MS;
        } else {
            error = ERROR_TEXT;
        }
        h->schedule();
    });
}

void WeightBoard::tick(MainScreen& host) {
    // After a failure nothing is asked for until the player does: a server in trouble is not
    // polled every 30 seconds by every open board.
    if (host.velmora.mode() != Velmora::Mode::Online || loading || !error.empty()) return;
    // With real latency the table would blink to the loading line twice a minute.
    if (host.velmora.ticks_ms() >= refresh_at) fetch(host, page, true);
}

void WeightBoard::choose(MainScreen& host, bool own) {
    if (own == mine) return;
    mine = own;
    fetch(host, 1);
}

void WeightBoard::draw(MainScreen& host, kit::Widget* body) {
    MainScreen* h = &host;
    Velmora& v = host.velmora;
    if (v.mode() != Velmora::Mode::Online) {
        style::icon(body, "cloud", (BODY_W - CLOUD) / 2, CLOUD_Y, CLOUD, style::GREEN);
        style::label(body, "登录后查看全服体重榜", SIGNED_OUT_TITLE, style::text::name.sized(26).centred());
        style::label(body, "本地试玩的龟不参与全服排名。", SIGNED_OUT_LINE,
                     style::text::caption.sized(16).centred());
        style::button(
            body, "登录账号", "users", {(BODY_W - LOGIN_W) / 2, LOGIN_Y, LOGIN_W, LOGIN_H},
            [h] { h->velmora.open_gate(); }, style::ButtonKind::Primary);
        return;
    }

    style::button(
        body, "全服", "users", {0, 0, ALL_W, TOP_H}, [this, h] { choose(*h, false); },
        mine ? style::ButtonKind::Outlined : style::ButtonKind::Active);
    style::button(
        body, "我的龟", "turtle", {MINE_X, 0, MINE_W, TOP_H}, [this, h] { choose(*h, true); },
        mine ? style::ButtonKind::Active : style::ButtonKind::Outlined);
    kit::Button* refresh = style::button(
        body, "刷新", "rotate", {BODY_W - REFRESH_W, 0, REFRESH_W, TOP_H}, [this, h] { fetch(*h, page); },
        style::ButtonKind::Outlined);
    refresh->enabled = !loading;

    if ((loading && !refreshing) || !error.empty() || data.empty()) {
        style::label(body, loading ? LOADING_TEXT : error, WAITING, style::text::empty);
        if (!loading && !error.empty())
            style::button(
                body, "重试", "rotate", {(BODY_W - RETRY_W) / 2, RETRY_Y, RETRY_W, RETRY_H},
                [this, h] { fetch(*h, page); }, style::ButtonKind::Primary);
        return;
    }
    table(host, body);
}

void WeightBoard::table(MainScreen& host, kit::Widget* body) {
    MainScreen* h = &host;
    const Rules& rules = host.velmora.rules;

    const json& best = get(data, "best");
    const std::string standing =
        best.is_number() ? style::formatted("我的最高名次  第 %lld 名", as_int(best)) : std::string("我的龟尚未上榜");
    char summary[256];
    std::snprintf(summary, sizeof summary, "全服共 %lld 只   ·   %s", static_cast<long long>(as_int(get(data, "total"))),
                  standing.c_str());
    style::label(body, summary, {SUMMARY_X, 0, BODY_W - REFRESH_W - REFRESH_GAP - SUMMARY_X, TOP_H},
                 style::text::good.sized(15).centred());

    style::panel(body, {0, HEAD_Y, BODY_W, HEAD_H}, HEAD_BAND, 8);
    style::label(body, "名次", {RANK_X, HEAD_Y, RANK_W, HEAD_H}, style::text::caption.centred());
    style::label(body, "伙伴", {NAME_X, HEAD_Y, NAME_W, HEAD_H}, style::text::caption);
    style::label(body, "龟种", {SPECIES_X, HEAD_Y, SPECIES_W, HEAD_H}, style::text::caption);
    style::label(body, "玩家", {OWNER_X, HEAD_Y, OWNER_W, HEAD_H}, style::text::caption);
    style::label(body, "体重（游戏克）", {WEIGHT_R - WEIGHT_W, HEAD_Y, WEIGHT_W, HEAD_H},
                 style::text::caption.right());

    const json& rows = get(data, "rows");
    const bool own = mine;
    if (rows.empty()) {
        style::label(body, own ? "还没有领养伙伴。" : "还没有乌龟上榜。",
                     {0, ROWS_Y + EMPTY_GAP, BODY_W, EMPTY_H}, style::text::empty);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const json& row = rows[i];
        const float y = ROWS_Y + ROW_H * float(i);
        const bool is_mine = is_true(get(row, "mine"));
        if (is_mine) style::panel(body, {0, y + MINE_INSET, BODY_W, ROW_H - 2 * MINE_INSET}, MINE_BAND, 8);

        const std::int64_t rank = as_int(get(row, "rank"));
        const bool podium = rank >= 1 && rank <= 3;
        if (podium)
            style::panel(body, {RANK_X + (RANK_W - BADGE_W) / 2, y + (ROW_H - BADGE_H) / 2, BADGE_W, BADGE_H},
                         BADGE, 15);
        style::label(
            body, std::to_string(rank), {RANK_X, y, RANK_W, ROW_H},
            style::text::body.sized(podium ? 17 : 16).in(podium ? style::GOLD : style::INK).centred());

        const std::string species = as_text(get(row, "species"));
        const json& record = rules.species_record(species);
        if (record.is_object())
            style::picture(body, kit::TextureRef(as_text(get(record, "art"))),
                           {ART_X, y + (ROW_H - ART_H) / 2, ART_W, ART_H});
        style::label(body, as_text(get(row, "name")), {NAME_X, y, NAME_W, ROW_H}, style::text::name);
        style::label(body, record.is_object() ? as_text(get(record, "chinese_name"), species) : species,
                     {SPECIES_X, y, SPECIES_W, ROW_H}, style::text::body.sized(15));
        style::label(body, is_mine ? std::string("我") : as_text(get(row, "player")),
                     {OWNER_X, y, OWNER_W, ROW_H}, style::text::good.sized(15));
        char weight[48];
        std::snprintf(weight, sizeof weight, "%.1f", as_real(get(row, "weight")));
        style::label(body, weight, {WEIGHT_R - WEIGHT_W, y, WEIGHT_W, ROW_H}, style::text::value.right());
        if (i < 4) style::line(body, 0, y + ROW_H - 1, BODY_W);
    }

    // The footer: the note, and arrows that stop at either end instead of wrapping.
    const int pages = int(as_int(get(data, "pages"), 1));
    style::line(body, 0, FOOT_Y, BODY_W);
    style::label(body, "每只龟单独排名，同重并列。榜单每 30 秒更新。", {0, FOOT_Y + FOOT_GAP, NOTE_W, FOOT_H},
                 style::text::caption);
    const float arrows_x = BODY_W - ARROW_W - POSITION_W - ARROW_W;
    kit::Button* left = style::button(
        body, "", "left", {arrows_x, FOOT_Y + FOOT_GAP, ARROW_W, FOOT_H}, [this, h] { fetch(*h, page - 1); },
        style::ButtonKind::Outlined);
    left->enabled = page > 1;
    char position[48];
    std::snprintf(position, sizeof position, "%d / %d", page, pages);
    style::label(body, position, {arrows_x + ARROW_W, FOOT_Y + FOOT_GAP, POSITION_W, FOOT_H},
                 style::text::value.centred());
    kit::Button* right = style::button(
        body, "", "right", {arrows_x + ARROW_W + POSITION_W, FOOT_Y + FOOT_GAP, ARROW_W, FOOT_H},
        [this, h] { fetch(*h, page + 1); }, style::ButtonKind::Outlined);
    right->enabled = page < pages;
}

}  // namespace velmora
