// The weight rankings board over a scripted server: its faces, the tickets that let the newest
// request win, the 30-second refresh on the session's monotonic clock, paging and the toggles.
#include "online_fixture.hpp"
#include "ui/weight_board.hpp"

namespace velmora::sheets_test {
namespace {

std::string rankings(int page, int mine) {
    return "/rankings/weight?page=" + std::to_string(page) + "&mine=" + std::to_string(mine);
}

json row(int rank, const std::string& species, const std::string& name, const std::string& player,
         double weight, bool mine = false) {
    return {{"rank", rank},     {"species", species}, {"name", name},
            {"player", player}, {"weight", weight},   {"mine", mine}};
}

json page_reply(int page, int pages, json rows, json best = nullptr, int total = 12) {
    return {{"ok", true}, {"rows", rows}, {"page", page}, {"pages", pages}, {"total", total}, {"best", best}};
}

class Board : public OnlineSheets {
protected:
    WeightBoard& board() { return sheets().board(); }
    void open_board() {
        board().open(*main);
        frame();
    }
    // Signs in and opens the board, answering its first read with `first`.
    void open_showing(const json& first) {
        sign_in();
        open_board();
        reply(rankings(1, 0), first);
    }
    kit::Button* arrow(const std::string& icon) {
        auto all = icon_buttons(icon);
        return all.empty() ? nullptr : all.back();
    }
    std::size_t sent() const { return server->sent.size(); }
    // Winds the session's monotonic clock and runs a frame.
    void later(std::int64_t ms) {
        clock->ticks += ms;
        frame();
    }
};

TEST_F(Board, OfflineTheBoardIsTheSignInNoticeAndAsksForNothing) {
    open_board();
    EXPECT_EQ(main->view_state().opened, SheetId::WeightBoard);
    EXPECT_TRUE(shows("WEIGHT RANKINGS"));
    EXPECT_TRUE(shows("登录后查看全服体重榜"));
    EXPECT_TRUE(shows("本地试玩的龟不参与全服排名。"));
    EXPECT_FALSE(shows("全服"));
    later(60'000);
    EXPECT_TRUE(server->sent.empty());
    kit::Button* b = button("登录账号");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(kind(b), "primary");
    EXPECT_EQ(b->icon_id, "users");
    tap(b);
    EXPECT_EQ(session->mode(), Velmora::Mode::Gate);
}

TEST_F(Board, OpeningOnlineShowsTheLoadingLineAndADisabledRefreshUntilTheReply) {
    sign_in();
    open_board();
    EXPECT_EQ(server->paths().back(), rankings(1, 0));
    EXPECT_TRUE(shows("正在读取体重榜…"));
    ASSERT_NE(button("刷新"), nullptr);
    EXPECT_FALSE(button("刷新")->enabled);
    EXPECT_EQ(kind(button("全服")), "active");
    EXPECT_EQ(kind(button("我的龟")), "outlined");
    EXPECT_FALSE(shows("名次"));

    reply(rankings(1, 0), page_reply(1, 3, json::array({row(1, "N01", "青青", "bob", 812.25)}), 4));
    EXPECT_TRUE(button("刷新")->enabled);
    EXPECT_FALSE(shows("正在读取体重榜…"));
    EXPECT_TRUE(shows("全服共 12 只   ·   我的最高名次  第 4 名"));
    for (const char* head : {"名次", "伙伴", "龟种", "玩家", "体重（游戏克）"})
        EXPECT_TRUE(shows(head)) << head;
    EXPECT_TRUE(shows("青青"));
    EXPECT_TRUE(shows("812.2") || shows("812.3"));
    EXPECT_TRUE(shows("bob"));
    EXPECT_TRUE(shows("1 / 3"));
}

TEST_F(Board, RowsMarkTheirPlaceOwnerAndSpecies) {
    open_showing(
        page_reply(1, 1,
                   json::array({row(1, "N01", "青青", "bob", 900), row(1, "N03", "石子", "alice", 900, true),
                                row(3, "ZZ99", "无名", "cara", 410.04), row(4, "N01", "小满", "dan", 300)}),
                   nullptr, 4));
    EXPECT_TRUE(shows("全服共 4 只   ·   我的龟尚未上榜"));
    EXPECT_TRUE(shows("我"));
    EXPECT_FALSE(shows("alice"));
    EXPECT_TRUE(shows("ZZ99"));  // a species the table lacks shows its raw id, and no picture
    EXPECT_TRUE(shows("410.0"));
    const std::string n01 = as_text(get(session->rules.species_record("N01"), "chinese_name"));
    EXPECT_EQ(with_text(n01, main->built.modal_body).size(), 2u);

    // Places 1 to 3 are gold, the others ink.
    for (auto [text, colour] : {std::pair{"1", style::GOLD}, {"3", style::GOLD}, {"4", style::INK}}) {
        auto found = with_text(text, main->built.modal_body);
        ASSERT_FALSE(found.empty()) << text;
        EXPECT_EQ(dynamic_cast<kit::Label*>(found[0])->color, colour) << text;
    }
    // One species picture per known species row: three of four.
    int pictures = 0;
    for (kit::Picture* p : all_of<kit::Picture>())
        if (p->icon_id.empty()) ++pictures;
    EXPECT_EQ(pictures, 3);
}

TEST_F(Board, WithoutRowsTheTextDependsOnTheToggle) {
    open_showing(page_reply(1, 1, json::array(), nullptr, 0));
    EXPECT_TRUE(shows("还没有乌龟上榜。"));
    press("我的龟");
    reply(rankings(1, 1), page_reply(1, 1, json::array(), nullptr, 0));
    EXPECT_TRUE(shows("还没有领养伙伴。"));
}

TEST_F(Board, AReplyWithoutAListOfRowsIsAFailureWithRetry) {
    sign_in();
    open_board();
    for (const json& bad :
         {json{{"ok", true}, {"page", 1}}, json{{"ok", true}, {"rows", "none"}}, json{{"ok", false}}}) {
        SCOPED_TRACE(bad.dump());
        reply(rankings(1, 0), bad);
        EXPECT_TRUE(shows("暂时无法读取体重榜，请稍后重试。"));
        EXPECT_FALSE(shows("名次"));
        kit::Button* retry = button("重试");
        ASSERT_NE(retry, nullptr);
        EXPECT_EQ(kind(retry), "primary");
        EXPECT_EQ(retry->icon_id, "rotate");
        tap(retry);
        EXPECT_TRUE(shows("正在读取体重榜…"));
    }
}

TEST_F(Board, AfterAFailureNothingIsAskedUntilThePlayerDoes) {
    sign_in();
    open_board();
    ASSERT_TRUE(server->fail(rankings(1, 0)));
    frame();
    EXPECT_TRUE(shows("暂时无法读取体重榜，请稍后重试。"));
    const std::size_t before = sent();
    later(90'000);
    EXPECT_EQ(sent(), before);

    // Each of these asks again.
    struct Case {
        const char* press;
        std::string path;
    };
    for (const Case& c :
         {Case{"重试", rankings(1, 0)}, Case{"刷新", rankings(1, 0)}, Case{"我的龟", rankings(1, 1)}}) {
        SCOPED_TRACE(c.press);
        press(c.press);
        EXPECT_EQ(server->paths().back(), c.path);
        ASSERT_TRUE(server->fail(c.path));
        frame();
        EXPECT_TRUE(shows("暂时无法读取体重榜，请稍后重试。"));
    }
}

TEST_F(Board, TheToggleSendsOnlyOnAChangeAndStartsOnPageOne) {
    open_showing(page_reply(1, 3, json::array({row(1, "N01", "青青", "bob", 800)})));
    tap(arrow("right"));
    reply(rankings(2, 0), page_reply(2, 3, json::array({row(6, "N01", "阿福", "bob", 500)})));
    std::size_t before = sent();
    press("全服");
    EXPECT_EQ(sent(), before);

    press("我的龟");
    EXPECT_EQ(server->paths(before), std::vector<std::string>{rankings(1, 1)});
    reply(rankings(1, 1), page_reply(1, 1, json::array({row(6, "N01", "阿福", "alice", 500, true)})));
    EXPECT_EQ(kind(button("我的龟")), "active");
    before = sent();
    press("我的龟");
    EXPECT_EQ(sent(), before);
}

TEST_F(Board, ArrowsStopAtEitherEndAndFollowThePageTheServerReturned) {
    open_showing(page_reply(1, 1, json::array({row(1, "N01", "青青", "bob", 800)})));
    EXPECT_FALSE(arrow("left")->enabled);
    EXPECT_FALSE(arrow("right")->enabled);
    EXPECT_EQ(kind(arrow("left")), "outlined");

    board().fetch(*main, 5);
    frame();
    reply(rankings(5, 0), page_reply(3, 4, json::array({row(11, "N01", "小满", "bob", 200)})));
    EXPECT_EQ(board().page, 3);
    EXPECT_TRUE(shows("3 / 4"));
    tap(arrow("right"));
    EXPECT_EQ(server->paths().back(), rankings(4, 0));
    reply(rankings(4, 0), page_reply(4, 4, json::array({row(16, "N01", "末末", "bob", 100)})));
    EXPECT_FALSE(arrow("right")->enabled);
    const std::size_t before = sent();
    tap(arrow("right"));  // disabled: ignores the press
    EXPECT_EQ(sent(), before);
    tap(arrow("left"));
    EXPECT_EQ(server->paths().back(), rankings(3, 0));
}

TEST_F(Board, TheNewestRequestWinsOverAnOlderReply) {
    open_showing(page_reply(1, 3, json::array({row(1, "N01", "青青", "bob", 800)})));
    tap(arrow("right"));  // page 2 ...
    press("我的龟");      // ... overtaken by the toggle
    reply(rankings(2, 0), page_reply(2, 3, json::array({row(6, "N01", "旧页", "bob", 500)})));
    EXPECT_TRUE(shows("正在读取体重榜…"));
    EXPECT_FALSE(shows("旧页"));
    reply(rankings(1, 1), page_reply(1, 1, json::array({row(9, "N01", "我的", "alice", 400, true)})));
    EXPECT_TRUE(shows("我的"));
    EXPECT_FALSE(board().loading);
}

TEST_F(Board, RefreshesEveryThirtySecondsWhileOpenAndNotOnceClosed) {
    open_showing(page_reply(1, 2, json::array({row(1, "N01", "青青", "bob", 800)})));
    tap(arrow("right"));
    reply(rankings(2, 0), page_reply(2, 2, json::array({row(6, "N01", "阿福", "bob", 500)})));
    std::size_t before = sent();
    later(29'000);
    EXPECT_EQ(sent(), before);
    later(1'000);
    EXPECT_EQ(server->paths(before), std::vector<std::string>{rankings(2, 0)});
    // The table stays while the refresh runs, so a slow reply does not blink the board.
    EXPECT_FALSE(shows("正在读取体重榜…"));
    EXPECT_TRUE(shows("500.0"));
    reply(rankings(2, 0), page_reply(2, 2, json::array({row(6, "N01", "阿福", "bob", 510)})));
    EXPECT_TRUE(shows("510.0"));

    main->close_sheet();
    frame();
    before = sent();
    later(120'000);
    EXPECT_EQ(sent(), before);

    open_board();
    EXPECT_EQ(server->paths(before), std::vector<std::string>{rankings(1, 0)});
    EXPECT_EQ(kind(button("全服")), "active");
}

TEST_F(Board, AReplyAfterTheBoardClosedOrTheAccountSignedOutIsIgnored) {
    sign_in();
    open_board();
    main->close_sheet();
    frame();
    reply(rankings(1, 0), page_reply(1, 1, json::array({row(1, "N01", "青青", "bob", 800)})));
    EXPECT_TRUE(board().data.empty());

    open_board();
    session->logout();
    frame();
    ASSERT_TRUE(server->answer("/account/logout", json{{"ok", true}}));
    frame();
    ASSERT_TRUE(
        server->answer(rankings(1, 0), page_reply(1, 1, json::array({row(1, "N01", "青青", "bob", 800)}))));
    frame();
    // The login screen made a fresh board, which the old board's reply does not reach.
    EXPECT_EQ(board().request_id, 0);
    EXPECT_TRUE(board().data.empty());
}

}  // namespace
}  // namespace velmora::sheets_test
