// The habitats sheet (cards, switcher, building), the field map and the tab buttons.
#include "sheets_fixture.hpp"

namespace velmora::sheets_test {
namespace {

class TankSheet : public SheetsTest {
protected:
    // The card button holding the text `name`.
    kit::Button* card_of(const std::string& name) {
        for (kit::Widget* w : with_text(name))
            for (kit::Widget* p = w->parent(); p; p = p->parent())
                if (auto* b = dynamic_cast<kit::Button*>(p)) return b;
        return nullptr;
    }
};

TEST_F(TankSheet, EveryHabitatTypeHasACardWithItsStatus) {
    with_state([](json& s) { s["tc"] = 500; });
    open("生态缸");
    EXPECT_TRUE(shows("选择或建设栖息地"));
    const std::int64_t price = session->rules.tank_price(state());
    const json& habitats = catalog()["habitats"];
    for (auto it = habitats.begin(); it != habitats.end(); ++it) {
        kit::Button* card = card_of(as_text(it.value()[0]));
        ASSERT_NE(card, nullptr) << it.key();
        EXPECT_EQ(kind(card), it.key() == "pond" ? "active" : "outlined") << it.key();
        const std::string status = it.key() == "pond" ? "进入生态缸" : "建造  ·  " + std::to_string(price) + " TC";
        EXPECT_FALSE(with_text(status, card).empty()) << it.key();
    }
    EXPECT_TRUE(shows("我的缸  1 / 1"));
    EXPECT_TRUE(shows("加建同型缸  ·  " + std::to_string(price) + " TC"));
}

TEST_F(TankSheet, WithOneTankBothArrowsChooseItForFreeAndGoHome) {
    with_state([](json& s) { s["tc"] = 100; });
    for (const char* arrow : {"上一缸", "下一缸"}) {
        main->go("自然");
        frame();
        open("生态缸");
        press(arrow);
        EXPECT_EQ(as_int(state()["tc"]), 100) << arrow;
        EXPECT_EQ(Rules::slot(state()), "pond");
        EXPECT_TRUE(main->view_state().opened == std::nullopt);
        EXPECT_EQ(main->view_state().tab, "龟房");
    }
}

TEST_F(TankSheet, InAFurtherTankItsTypeIsLitAndItsCardLeadsToTheFirstTank) {
    with_state([](json& s) {
        s["tanks"] = {{"pond", json::array()}, {"pond~2", json::array()}};
        s["slot"] = "pond~2";
    });
    open("生态缸");
    EXPECT_EQ(kind(card_of("池塘生态缸")), "active");
    EXPECT_TRUE(shows("我的缸  2 / 2"));
    tap(card_of("池塘生态缸"));
    EXPECT_EQ(Rules::slot(state()), "pond");
    EXPECT_EQ(main->view_state().tab, "龟房");
}

TEST_F(TankSheet, BuildingAnotherTankOfTheTypeMakesItCurrentAndLast) {
    with_state([](json& s) { s["tc"] = 500; });
    open("生态缸");
    const std::int64_t price = session->rules.tank_price(state());
    press("加建同型缸  ·  " + std::to_string(price) + " TC");
    EXPECT_EQ(Rules::slot(state()), "pond~2");
    EXPECT_EQ(as_int(state()["tc"]), 500 - price);
    EXPECT_TRUE(main->view_state().opened == std::nullopt);
    open("生态缸");
    EXPECT_TRUE(shows("我的缸  2 / 2"));
    press("下一缸");  // wraps to the first
    EXPECT_EQ(Rules::slot(state()), "pond");
    open("生态缸");
    EXPECT_TRUE(shows("我的缸  1 / 2"));
    press("上一缸");  // wraps to the last
    EXPECT_EQ(Rules::slot(state()), "pond~2");
}

TEST_F(TankSheet, BuildingANewTypeIsChargedAtTheShownPrice) {
    with_state([](json& s) { s["tc"] = 500; });
    open("生态缸");
    const std::int64_t price = session->rules.tank_price(state());
    tap(card_of("溪流生态缸"));
    EXPECT_EQ(as_text(state()["habitat"]), "stream");
    EXPECT_EQ(as_int(state()["tc"]), 500 - price);
    EXPECT_EQ(main->view_state().tab, "龟房");
}

TEST_F(TankSheet, ThePriceIsQuotedAtThePressNotAtTheDrawing) {
    with_state([](json& s) { s["tc"] = 500; });
    open("生态缸");
    kit::Button* card = card_of("溪流生态缸");
    // A voucher arrives between drawing and pressing: the press quotes the price of that moment.
    state()["voucher"] = 40;
    const std::int64_t price = session->rules.tank_price(state());
    tap(card);
    EXPECT_EQ(as_text(state()["habitat"]), "stream");
    EXPECT_EQ(as_int(state()["tc"]), 500 - price);
}

TEST_F(TankSheet, TooLittleMoneyIsRefusedByTheRules) {
    with_state([](json& s) { s["tc"] = 3; });
    open("生态缸");
    tap(card_of("深水生态缸"));
    EXPECT_EQ(main->view_state().opened, SheetId::Tanks);
    EXPECT_EQ(main->last_message, "新建生态缸需要 " + std::to_string(session->rules.tank_price(state())) + " TC");
}

// ---- field map --------------------------------------------------------------------------------

using FieldMap = TankSheet;

TEST_F(FieldMap, RegionsReadOpenOrTheirNeedAgainstThePlayersPoints) {
    const json& regions = catalog()["regions"];
    const std::int64_t need = as_int(regions[1]["rp"]);
    for (std::int64_t rp : {need, need - 1}) {
        with_state([rp](json& s) { s["rp"] = rp; });
        open("区域地图");
        kit::Button* card = card_of(as_text(regions[1]["name"]));
        ASSERT_NE(card, nullptr);
        const std::string status = rp >= need ? "可探索" : "需要 " + std::to_string(need) + " RP";
        EXPECT_FALSE(with_text(status, card).empty()) << rp;
        // A locked card is the outlined card muted to paper; an open one is the plain outlined card.
        EXPECT_EQ(kind(card), rp >= need ? "outlined" : "other") << rp;
        EXPECT_EQ(kind(card_of(as_text(regions[0]["name"]))), "active");
    }
}

TEST_F(FieldMap, ALockedRegionShowsALockOnAMutedCard) {
    const json& regions = catalog()["regions"];
    const std::int64_t need = as_int(regions[1]["rp"]);
    for (const bool locked : {true, false}) {
        with_state([&](json& s) { s["rp"] = locked ? need - 1 : need; });
        open("区域地图");
        kit::Button* card = card_of(as_text(regions[1]["name"]));
        ASSERT_NE(card, nullptr);
        std::vector<kit::Picture*> locks, pictures;
        walk(*card, [&](kit::Widget& w) {
            if (auto* p = dynamic_cast<kit::Picture*>(&w))
                (p->icon_id == "lock" ? locks : pictures).push_back(p);
        });
        ASSERT_EQ(pictures.size(), 1u);
        auto* name = dynamic_cast<kit::Label*>(with_text(as_text(regions[1]["name"]), card).at(0));
        ASSERT_NE(name, nullptr);
        if (locked) {
            EXPECT_EQ(locks.size(), 1u);
            EXPECT_EQ(card->styles[0].fill, style::PAPER);
            EXPECT_EQ(card->styles[0].border, style::EDGE);
            EXPECT_LT(pictures[0]->tint.a, 1.f);
            EXPECT_EQ(name->color, style::MUTED);
        } else {
            EXPECT_TRUE(locks.empty());
            EXPECT_EQ(card->styles[0].fill, style::WHITE);
            EXPECT_EQ(pictures[0]->tint, style::NO_TINT);
            EXPECT_EQ(name->color, style::INK);
        }
    }
}

TEST_F(FieldMap, EnteringAnOpenRegionShowsTheNatureTab) {
    with_state([](json& s) { s["rp"] = 100; });
    open("区域地图");
    const json& regions = catalog()["regions"];
    tap(card_of(as_text(regions[2]["name"])));
    EXPECT_EQ(as_int(state()["region"]), 2);
    EXPECT_TRUE(main->view_state().opened == std::nullopt);
    EXPECT_EQ(main->view_state().tab, "自然");
}

TEST_F(FieldMap, ALockedRegionLeavesTheMapOpenWithTheRefusal) {
    open("区域地图");
    const json& regions = catalog()["regions"];
    tap(card_of(as_text(regions[5]["name"])));
    EXPECT_EQ(main->view_state().opened, SheetId::Regions);
    EXPECT_EQ(as_int(state()["region"]), 0);
    EXPECT_FALSE(main->last_message.empty());
    EXPECT_GT(main->toast_clock, 0);
}

// ---- tab buttons ------------------------------------------------------------------------------

TEST(SheetMenu, TabWidthsGrowWithTheirNames) {
    EXPECT_FLOAT_EQ(SheetParts::menu_width(2), 86);
    EXPECT_FLOAT_EQ(SheetParts::menu_width(3), 86);
    EXPECT_FLOAT_EQ(SheetParts::menu_width(4), 98);
    EXPECT_FLOAT_EQ(SheetParts::menu_width(5), 115);
}

using SheetMenuRow = SheetsTest;

TEST_F(SheetMenuRow, ButtonsSitSideBySideAndCallBackWithTheirName) {
    open("养护");
    std::string chosen;
    sheets().context().parts.menu(main->built.modal_body, {"物资", "采购订单"}, "采购订单", [&](const std::string& n) { chosen = n; });
    kit::Button* a = buttons("物资").back();
    kit::Button* b = buttons("采购订单").back();
    auto expect_rect = [](kit::Rect got, kit::Rect want) {
        EXPECT_NEAR(got.x, want.x, 1e-3);
        EXPECT_NEAR(got.y, want.y, 1e-3);
        EXPECT_NEAR(got.w, want.w, 1e-3);
        EXPECT_NEAR(got.h, want.h, 1e-3);
    };
    expect_rect(in_body(a), {0, 0, 86, 38});
    expect_rect(in_body(b), {94, 0, 98, 38});
    EXPECT_EQ(kind(a), "outlined");
    EXPECT_EQ(kind(b), "active");
    EXPECT_TRUE(a->icon_id.empty());
    EXPECT_FLOAT_EQ(a->font_size, 15);
    a->press();
    EXPECT_EQ(chosen, "物资");
}

}  // namespace
}  // namespace velmora::sheets_test
