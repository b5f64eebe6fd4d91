// The nature market's goods and orders and the research sheet's tasks, projects and material
// study, pressed as the player presses them; the shop's quote against a server that moved its price.
#include <algorithm>
#include <cstdio>

#include "online_fixture.hpp"
#include "sheets_fixture.hpp"
#include "ui/sheets/market.hpp"
#include "ui/sheets/research.hpp"

namespace velmora::sheets_test {
namespace {

std::string text_of(const char* format, long long value) {
    char text[160];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

class MarketSheet : public SheetsTest {
protected:
    // The item names of the rows, top to bottom (rows hold a serif name at the picture's right).
    std::vector<std::string> row_names() {
        std::vector<std::string> out;
        const json& items = catalog()["items"];
        for (const std::string& t : body_texts())
            for (auto it = items.begin(); it != items.end(); ++it)
                if (as_text(it.value()["name"]) == t) out.push_back(it.key());
        return out;
    }
    std::string buy_label(const std::string& id) {
        return text_of("购入  %lld TC", session->rules.shop_price(state(), id, session->now()));
    }
};

TEST_F(MarketSheet, GoodsListFoodFirstAndOnlyOnce) {
    with_state([](json&) {});
    open("自然市集");
    EXPECT_EQ(main->view_state().opened, SheetId::Market);
    std::vector<std::string> ids;
    const json& items = catalog()["items"];
    for (auto it = items.begin(); it != items.end(); ++it) ids.push_back(it.key());
    ASSERT_GT(ids.size(), 5u);
    // Food leads; the rest follows in the catalog's order, food left out.
    std::vector<std::string> want{"food"};
    for (const std::string& id : ids)
        if (id != "food" && want.size() < 5) want.push_back(id);
    EXPECT_EQ(row_names(), want);

    const int pages = int((ids.size() + 4) / 5);
    EXPECT_TRUE(shows(text_of("1 / %lld 页", pages)));
    std::size_t food_rows = 0;
    for (int p = 0; p < pages; ++p) {
        const auto names = row_names();
        food_rows += std::size_t(std::count(names.begin(), names.end(), "food"));
        tap(icon_buttons("right").back());
    }
    EXPECT_EQ(food_rows, 1u);
    EXPECT_TRUE(shows(text_of("1 / %lld 页", pages))) << "the pager wraps back to the first page";
}

TEST_F(MarketSheet, BuyingChargesTheShownPriceAndAddsOne) {
    with_state([](json& s) {
        s["tc"] = 500;
        s["bag"]["food"] = 3;
    });
    open("自然市集");
    const std::int64_t price = session->rules.shop_price(state(), "food", session->now());
    EXPECT_TRUE(shows("持有 3 件"));
    press(buy_label("food"));
    EXPECT_EQ(as_int(state()["bag"]["food"]), 4);
    EXPECT_EQ(as_int(state()["tc"]), 500 - price);
    EXPECT_EQ(main->view_state().opened, SheetId::Market) << "the sheet stays open";
    EXPECT_TRUE(shows("持有 4 件"));
}

TEST_F(MarketSheet, OrdersShowTheCappedHarvestCreditAndDeliverOnceADay) {
    with_state([](json& s) {
        s["harvest"] = {{"wood0", 7}, {"plant0", 2}};
        s["bag"]["wood2"] = 4;
        s["tc"] = 100;
    });
    open("自然市集");
    press("采购订单");
    EXPECT_EQ(row_names(), (std::vector<std::string>{"plant2", "wood2", "stone2", "gear2", "study2"}));
    const std::vector<std::string> texts = body_texts();
    auto count_of = [&](const std::string& t) { return std::count(texts.begin(), texts.end(), t); };
    EXPECT_EQ(count_of("交付 2 件 · 每日一次 · 同类采集 4/4 可得全额"), 1) << "wood0's 7 is shown as 4";
    EXPECT_EQ(count_of("交付 2 件 · 每日一次 · 同类采集 2/4 可得全额"), 1);
    EXPECT_EQ(count_of("交付 2 件 · 每日一次 · 同类采集 0/4 可得全额"), 3);

    const std::int64_t reward = session->rules.order_price(state(), "wood2");
    press(text_of("交付  +%lld TC", reward));
    EXPECT_EQ(as_int(state()["tc"]), 100 + reward);
    EXPECT_EQ(as_int(state()["bag"]["wood2"]), 2);

    // Still two boards in the bag, but today's order is done.
    press(text_of("交付  +%lld TC", session->rules.order_price(state(), "wood2")));
    EXPECT_EQ(main->last_message, "今天这项订单已经交付");
    EXPECT_EQ(as_int(state()["bag"]["wood2"]), 2);

    clock->system += Rules::DAY;  // the next UTC day takes the order again
    main->schedule();
    frame();
    press(text_of("交付  +%lld TC", session->rules.order_price(state(), "wood2")));
    EXPECT_EQ(as_int(state()["bag"]["wood2"]), 0);
}

TEST_F(MarketSheet, TabsPersistAndEveryTabChangeStartsAtTheFirstPage) {
    with_state([](json&) {});
    open("自然市集");
    tap(icon_buttons("right").back());
    EXPECT_EQ(sheets().sheet<velmora::MarketSheet>().page, 1);
    press("采购订单");
    EXPECT_EQ(sheets().sheet<velmora::MarketSheet>().page, 0);
    main->close_sheet();
    frame();
    open("自然市集");
    EXPECT_EQ(sheets().sheet<velmora::MarketSheet>().mode, "采购订单");
    EXPECT_EQ(kind(button("采购订单")), "active");
    EXPECT_EQ(kind(button("物资")), "outlined");
}

TEST_F(MarketSheet, PlayerListingsWhileOfflineShowTheAccountNoticeAndSendNothing) {
    with_state([](json&) {});
    open("自然市集");
    const int before = transport->sent;
    press("玩家挂牌");
    EXPECT_EQ(transport->sent, before);
    EXPECT_EQ(sheets().sheet<velmora::MarketSheet>().mode, "玩家挂牌");
    const std::vector<std::string> texts = body_texts();
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(),
                             [](const std::string& t) { return t.rfind("购入", 0) == 0; }));
}

// ---- research ---------------------------------------------------------------------------------

class ResearchSheet : public SheetsTest {
protected:
    // Task titles of the current page, top to bottom.
    std::vector<std::string> task_titles() {
        std::vector<std::string> out;
        const json& tasks = catalog()["tasks"];
        for (const std::string& t : body_texts())
            for (const json& task : tasks)
                if (as_text(task["title"]) == t) out.push_back(as_text(task["id"]));
        return out;
    }
};

TEST_F(ResearchSheet, TasksSortClaimableThenInProgressThenClaimed) {
    const json& tasks = catalog()["tasks"];
    ASSERT_GE(tasks.size(), 3u);
    // The catalog's first task claimed, its third finished, the rest untouched.
    const std::string claimed = as_text(tasks[0]["id"]), ready = as_text(tasks[2]["id"]);
    with_state([&](json& s) {
        s["claimed"][claimed] = true;
        s["counts"][as_text(tasks[0]["event"])] = 50;
        s["counts"][as_text(tasks[2]["event"])] = as_int(tasks[2]["target"]) + 4;
    });
    open("研究");
    const std::vector<std::string> first_page = task_titles();
    ASSERT_FALSE(first_page.empty());
    EXPECT_EQ(first_page.front(), ready);
    EXPECT_EQ(velmora::ResearchSheet::rank_task(state(), tasks[0]), 2);
    EXPECT_EQ(velmora::ResearchSheet::rank_task(state(), tasks[2]), 0);
    // The finished task reads target / target though its count is beyond it.
    const std::int64_t target = as_int(tasks[2]["target"]);
    char progress[160];
    std::snprintf(progress, sizeof progress, "进度 %lld / %lld   ·   %lld TC   ·   %lld RP",
                  static_cast<long long>(target), static_cast<long long>(target),
                  static_cast<long long>(as_int(tasks[2]["tc"])),
                  static_cast<long long>(as_int(tasks[2]["rp"])));
    EXPECT_TRUE(shows(progress));
    EXPECT_EQ(kind(button("领取奖励")), "active");

    // The claimed task comes last: on the last page, at the bottom.
    const int pages = int((tasks.size() + 4) / 5);
    for (int p = 1; p < pages; ++p) tap(icon_buttons("right").back());
    EXPECT_EQ(task_titles().back(), claimed);
    EXPECT_EQ(kind(button("已领取")), "outlined");
}

TEST_F(ResearchSheet, ClaimingPaysAndMovesTheTaskToTheEnd) {
    const json& tasks = catalog()["tasks"];
    const std::string id = as_text(tasks[1]["id"]);
    with_state([&](json& s) {
        s["tc"] = 0;
        s["rp"] = 0;
        s["counts"][as_text(tasks[1]["event"])] = as_int(tasks[1]["target"]);
    });
    open("研究");
    EXPECT_TRUE(shows("0 RP"));
    press("领取奖励");
    EXPECT_TRUE(has(state()["claimed"], id));
    EXPECT_EQ(as_int(state()["tc"]), as_int(tasks[1]["tc"]));
    EXPECT_TRUE(shows(text_of("%lld RP", as_int(tasks[1]["rp"]))));
    EXPECT_NE(task_titles().front(), id);
    EXPECT_EQ(button("领取奖励"), nullptr);

    // Pressing an unfinished task asks the rules, which refuse.
    tap(buttons("进行中").front());
    EXPECT_EQ(main->last_message, "尚未完成或已经领取");
}

TEST_F(ResearchSheet, MaterialStudyIsOncePerUtcDay) {
    with_state([](json& s) {
        s["tc"] = 100;
        s["bag"]["wood0"] = 5;
    });
    sheets().sheet<velmora::ResearchSheet>().mode = "材料研究";
    open("研究");
    const std::string offer = "使用 " + std::to_string(session->rules.economy_int("study_units")) + " 份 + " +
                              std::to_string(session->rules.economy_int("study_fee")) + " TC";
    const auto offers = buttons(offer);
    ASSERT_EQ(offers.size(), 5u);
    EXPECT_TRUE(shows("持有 5 份  ·  自选一项，每日一次  ·  获得 2 RP"));
    EXPECT_TRUE(shows("累计完成 0 次   ·   材料研究自愿参加，不影响日常养护。"));
    tap(offers[1]);  // wood0, the second row
    EXPECT_EQ(as_int(state()["rp"]), 2);
    EXPECT_EQ(buttons("今日已完成").size(), 5u);
    EXPECT_TRUE(shows("累计完成 1 次   ·   材料研究自愿参加，不影响日常养护。"));

    const std::string before = state().dump();
    main->last_message.clear();
    tap(buttons("今日已完成").front());
    EXPECT_EQ(state().dump(), before) << "a study done today sends nothing";
    EXPECT_TRUE(main->last_message.empty());

    // Midnight UTC comes: the offer is back.
    clock->system = (clock->system / Rules::DAY + 1) * Rules::DAY;
    main->schedule();
    frame();
    EXPECT_EQ(buttons(offer).size(), 5u);
}

TEST_F(ResearchSheet, ProjectsApplyAndOnceDoneAdopt) {
    with_state([](json& s) { s["tc"] = 5000; });
    sheets().sheet<velmora::ResearchSheet>().mode = "保育项目";
    open("研究");
    EXPECT_EQ(buttons("申请保育").size(), 2u);
    EXPECT_TRUE(shows(as_text(session->rules.species_record("SR01")["chinese_name"])));
    main->last_message.clear();
    tap(buttons("申请保育").front());
    if (has(state()["projects"], "SR01")) {
        // Approved: the entry now adopts, and the adoption may still be refused by the rules.
        EXPECT_EQ(buttons("领养").size(), 1u);
        main->last_message.clear();
        tap(buttons("领养").front());
        EXPECT_FALSE(main->last_message.empty());
    } else {
        EXPECT_FALSE(main->last_message.empty()) << "a refused project shows the rules' reason";
    }

    // A done project on a species whose points are short: the adoption flow runs and is refused.
    with_state([](json& s) {
        s["projects"]["SR02"] = true;
        s["rp"] = 0;
    });
    open("研究");
    ASSERT_EQ(buttons("领养").size(), 1u);
    main->last_message.clear();
    tap(buttons("领养").front());
    EXPECT_FALSE(has(state()["turtles"], "SR02"));
    EXPECT_FALSE(main->last_message.empty());
    EXPECT_EQ(main->view_state().opened, SheetId::Research);
}

// ---- the quote against a server whose price has moved -----------------------------------------

class OnlineMarket : public OnlineSheets {};

TEST_F(OnlineMarket, ThePlayersListingsAreReadAgainOnEveryOpening) {
    sign_in("alice");
    open("自然市集");
    std::size_t from = server->sent.size();
    press("玩家挂牌");
    EXPECT_EQ(server->paths(from), (std::vector<std::string>{"/market?sort=price"}));
    main->close_sheet();
    frame();
    from = server->sent.size();
    open("自然市集");
    EXPECT_EQ(server->paths(from), (std::vector<std::string>{"/market?sort=price"})) << "sold listings must not stay on screen";
}

TEST_F(OnlineMarket, TheShopSendsTheShownPriceAndAMovedPriceIsRefused) {
    sign_in("alice", [](json& s) { s["tc"] = 300; });
    open("自然市集");
    const std::int64_t shown = session->rules.shop_price(state(), "food", session->now());
    kit::Button* buy = nullptr;
    walk(*main->built.modal_body, [&](kit::Widget& w) {
        if (auto* b = dynamic_cast<kit::Button*>(&w);
            b && b->label == text_of("购入  %lld TC", shown) && !buy)
            buy = b;
    });
    ASSERT_NE(buy, nullptr);
    const std::size_t from = server->sent.size();
    const kit::Vec2 c = buy->window_rect().centre();
    ui.pointer_move(c);
    ui.pointer_down(c);
    ui.pointer_up(c);
    frame();
    ASSERT_EQ(server->paths(from), (std::vector<std::string>{"/action"}));
    const json body = ScriptedServer::body_of(server->sent[from]);
    EXPECT_EQ(as_text(body["op"]), "shop");
    EXPECT_EQ(as_text(body["args"]["id"]), "food");
    EXPECT_EQ(as_int(body["args"]["quote"]), shown);

    server->answer("/action", json{{"ok", false}, {"message", "价格已更新，请确认新价格后再购买"}});
    frame();
    EXPECT_EQ(main->last_message, "价格已更新，请确认新价格后再购买");
    EXPECT_EQ(as_int(state()["tc"]), 300);
    EXPECT_EQ(main->view_state().opened, SheetId::Market);
}

}  // namespace
}  // namespace velmora::sheets_test
