// The field guide: what each filter keeps, paging that wraps both ways and the clamp of a rebuild,
// the cards (sizes, paper colours, owned badge, the plate they open), the empty notes and the footer.
#include "pages_fixture.hpp"

#include <set>

#include "ui/illustration_mat.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/weight_board.hpp"

namespace velmora::testing_pages {
namespace {

class Guide : public Pages {
protected:
    void open(kit::Vec2 window = {1920, 1080}) {
        start(window);
        main->go("图鉴");
        rebuild();
    }
    // The guide's cards on screen: outlined buttons without text of the card's height.
    std::vector<kit::Button*> cards() {
        std::vector<kit::Button*> out;
        std::function<void(kit::Widget&)> walk = [&](kit::Widget& w) {
            if (!w.visible) return;
            if (auto* b = dynamic_cast<kit::Button*>(&w); b && b->label.empty() && b->icon_id.empty() && b->size.y == 202)
                out.push_back(b);
            for (const auto& c : w.children()) walk(*c);
        };
        walk(ui.root());
        return out;
    }
    std::string page_text() {
        for (const char* t : {"1 / 1", "1 / 2", "2 / 2"})
            if (shows(t)) return t;
        return "";
    }
};

TEST_F(Guide, FiltersPartitionTheSpeciesInRegistryOrder) {
    open();
    const auto all = pages::filtered(*session, "全部");
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(all.front(), "N01");
    EXPECT_EQ(all.back(), "SR02");
    // Rarity filters and habitat filters each split "全部" without overlap, keeping its order.
    for (const auto& group : {std::vector<std::string>{"普通", "稀有", "特别稀有"},
                              std::vector<std::string>{"淡水", "泥龟", "溪流", "湿地", "热带", "河口", "幽谷", "深水"}}) {
        std::multiset<std::string> seen;
        for (const auto& f : group) {
            auto ids = pages::filtered(*session, f);
            EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end(), [&](const std::string& a, const std::string& b) {
                return std::find(all.begin(), all.end(), a) < std::find(all.begin(), all.end(), b);
            })) << f;
            seen.insert(ids.begin(), ids.end());
        }
        EXPECT_EQ(seen, std::multiset<std::string>(all.begin(), all.end()));
    }
    for (const auto& id : pages::filtered(*session, "特别稀有")) EXPECT_EQ(id.substr(0, 2), "SR");
    EXPECT_TRUE(pages::filtered(*session, "已拥有").empty());
    EXPECT_TRUE(pages::filtered(*session, "已观察").empty());
    pages::adopt(*main, "N03");
    EXPECT_EQ(pages::filtered(*session, "已拥有"), std::vector<std::string>{"N03"});
    EXPECT_EQ(pages::filtered(*session, "已观察"), std::vector<std::string>{"N03"}) << "adopting counts as seen";
}

TEST_F(Guide, PagingWrapsAtBothEnds) {
    open();
    EXPECT_EQ(page_text(), "1 / 2");
    EXPECT_EQ(cards().size(), 10u);
    tap(icon_button("left"));
    rebuild();
    EXPECT_EQ(main->view_state().guide_page, 1) << "left on page 1 shows page 2";
    EXPECT_EQ(page_text(), "2 / 2");
    EXPECT_EQ(cards().size(), 10u);
    tap(icon_button("right"));
    rebuild();
    EXPECT_EQ(main->view_state().guide_page, 0) << "right on page 2 shows page 1";

    // A page beyond the filter's pages is clamped by the rebuild; choosing a filter starts at page 1.
    {
        ViewState view = main->view_state();
        view.guide_page = 1;
        view.guide_filter = "特别稀有";
        main->restore(view);
    }
    rebuild();
    EXPECT_EQ(main->view_state().guide_page, 0);
    EXPECT_EQ(page_text(), "1 / 1");
    {
        ViewState view = main->view_state();
        view.guide_page = 1;
        main->restore(view);
    }
    pages::set_filter(*main, "全部");
    EXPECT_EQ(main->view_state().guide_page, 0);
    pages::change_page(*main, 1);
    EXPECT_EQ(main->view_state().guide_page, 1);
    pages::change_page(*main, 3);
    EXPECT_EQ(main->view_state().guide_page, 0);
    pages::change_page(*main, -3);
    EXPECT_EQ(main->view_state().guide_page, 1);
}

TEST_F(Guide, EmptyFiltersShowOnePageAndTheirNote) {
    open();
    tap(button("已拥有"));
    rebuild();
    EXPECT_EQ(page_text(), "1 / 1");
    EXPECT_TRUE(cards().empty());
    EXPECT_TRUE(shows("领养伙伴后，就能在这里看到它们。"));
    tap(button("已观察"));
    rebuild();
    EXPECT_TRUE(shows("在自然世界完成一次观察后，这里会收录你的发现。"));
    EXPECT_FALSE(shows("领养伙伴后，就能在这里看到它们。"));
    EXPECT_EQ(kind(button("已观察")), "active");
    EXPECT_EQ(kind(button("全部")), "outlined");
}

TEST_F(Guide, FilterButtonsAreSizedByTheirNames) {
    open();
    float x = 36;
    for (const std::string& f : pages::GUIDE_FILTERS) {
        kit::Button* b = button(f);
        ASSERT_NE(b, nullptr) << f;
        const float w = std::max(57.f, 19 + 15 * float(utf8_length(f)));
        EXPECT_NEAR(design_rect(b).x, x, 0.01) << f;
        EXPECT_NEAR(design_rect(b).w, w, 0.01) << f;
        EXPECT_FLOAT_EQ(b->font_size, 15);
        x += w + 8;
    }
    EXPECT_LT(x, design_rect(icon_button("left")).x) << "the paging controls do not overlap the filters";
}

TEST_F(Guide, CardsFillTwoRowsOfFiveAndAlternateThreePapers) {
    for (kit::Vec2 window : {kit::Vec2{1920, 1080}, kit::Vec2{2400, 1080}}) {
        open(window);
        const float w = (main->width_ui - 72 - 52) / 5;
        auto all = cards();
        ASSERT_EQ(all.size(), 10u);
        for (int i = 0; i < 10; ++i) {
            const kit::Rect r = design_rect(all[std::size_t(i)]);
            EXPECT_NEAR(r.x, 36 + (i % 5) * (w + 13), 0.01) << i;
            EXPECT_NEAR(r.w, w, 0.01);
            EXPECT_NEAR(r.h, 202, 0.01);
            EXPECT_NEAR(r.y - design_rect(all[0]).y, (i / 5) * 215, 0.01) << i;
            EXPECT_EQ(kind(all[std::size_t(i)]), "outlined");
        }
        auto paper = [&](int i) {
            auto* mat = dynamic_cast<SpecimenMat*>(all[std::size_t(i)]->children().front().get());
            return mat ? mat->paper : kit::Color{};
        };
        EXPECT_EQ(paper(0), kit::Color::hex("#e6eadc"));
        EXPECT_EQ(paper(1), kit::Color::hex("#eee9d8"));
        EXPECT_EQ(paper(2), kit::Color::hex("#e0e9df"));
        for (int i : {3, 6, 9}) EXPECT_EQ(paper(i), paper(0)) << i;
        main.reset();
        session.reset();
    }
}

TEST_F(Guide, OwnedSpeciesWearABadgeAndCardsOpenThePlate) {
    open();
    EXPECT_FALSE(shows("已拥有  1 / 20"));
    EXPECT_TRUE(shows("已拥有  0 / 20"));
    EXPECT_TRUE(shows("已观察  0 / 20"));
    pages::adopt(*main, "N04");
    main->go("图鉴");
    rebuild();
    EXPECT_TRUE(shows("已拥有  1 / 20"));
    EXPECT_TRUE(shows("已观察  1 / 20"));
    // One badge: on N04's card, the fourth.
    int badges = 0;
    for (kit::Widget* w : with_text("已拥有"))
        if (!dynamic_cast<kit::Button*>(w)) ++badges;
    EXPECT_EQ(badges, 1);
    tap(cards().at(3));
    EXPECT_EQ(main->view_state().opened, SheetId::SpeciesPlate);
    EXPECT_EQ(main->view_state().detail_id, "N04");
}

TEST_F(Guide, FooterButtonsOpenTheirSheets) {
    serve();
    open();
    EXPECT_TRUE(shows("共 20 个物种条目"));
    ASSERT_NE(button("全服体重榜"), nullptr);
    EXPECT_EQ(kind(button("全服体重榜")), "primary");
    EXPECT_EQ(kind(button("研究与保育")), "outlined");
    tap(button("研究与保育"));
    EXPECT_EQ(main->view_state().opened, SheetId::Research);
    main->close_sheet();
    rebuild();
    tap(button("全服体重榜"));
    EXPECT_EQ(main->view_state().opened, SheetId::WeightBoard);
    EXPECT_FALSE(main->sheets->board().loading) << "offline, the board asks nothing of the server";

    // Online the board loads its first page as it opens.
    main->close_sheet();
    rebuild();
    sign_in("turtle_fan");
    rebuild();
    main->sheets->board().page = 3;
    tap(button("全服体重榜"));
    EXPECT_EQ(main->view_state().opened, SheetId::WeightBoard);
    EXPECT_TRUE(main->sheets->board().loading);
    EXPECT_EQ(main->sheets->board().page, 1);
}

}  // namespace
}  // namespace velmora::testing_pages
