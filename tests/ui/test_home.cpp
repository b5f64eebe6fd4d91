// The home page on both tabs: layout of the scene box, action rows and side panel at several frame
// widths; the three forms of the turtle panel and the nature panel; the status bars; and the page's
// actions (starter carousel, adopting, feeding, the reserve's site actions).
#include "game/rules/screen_views.hpp"
#include "pages_fixture.hpp"

namespace velmora::testing_pages {
namespace {

using velmora::condition_text;
using velmora::satiety_text;

TEST(HomeTexts, SatietyIsFullOnlyAbove78) {
    for (auto [satiety, text] : {std::pair{78.0, "适中"}, {78.5, "已吃饱"}, {42.0, "适中"}, {100.0, "已吃饱"}})
        EXPECT_EQ(satiety_text(json{{"satiety", satiety}}), text) << satiety;
}

TEST(HomeTexts, ConditionPutsDiscomfortBeforeRecovery) {
    const json recovering{{"recovery_until", T0 + 10}};
    const json recovered{{"recovery_until", T0 - 10}};
    EXPECT_EQ(condition_text("需要调整", recovering, T0), "需要观察");
    EXPECT_EQ(condition_text("舒适", recovering, T0), "恢复中");
    EXPECT_EQ(condition_text("舒适", recovered, T0), "健康");
    EXPECT_EQ(condition_text("舒适", json::object(), T0), "健康");
    EXPECT_EQ(condition_text("舒适", json{{"recovery_until", T0}}, T0), "健康") << "recovered at that very second";
}

TEST_F(Pages, StarterCarouselWrapsBothWays) {
    start();
    struct Case {
        const char* from;
        int dir;
        const char* to;
    };
    for (auto c : {Case{"N04", 1, "N01"}, Case{"N01", -1, "N04"}, Case{"N01", 1, "N03"}, Case{"N03", 1, "N04"},
                   Case{"R01", 1, "N01"}, Case{"R01", -1, "N03"}}) {
        session->preview = c.from;
        pages::cycle_starter(*main, c.dir);
        EXPECT_EQ(session->preview, c.to) << c.from << " " << c.dir;
    }
}

TEST_F(Pages, SceneBoxActionRowAndSidePanelFollowTheFrameWidth) {
    for (kit::Vec2 window : {kit::Vec2{1920, 1080}, kit::Vec2{2400, 1080}}) {
        start(window);
        adopt();
        const float w = main->width_ui;
        SCOPED_TRACE(w);
        ASSERT_TRUE(main->habitat_attached());
        EXPECT_EQ(design_rect(main->habitat), (kit::Rect{36, 151, w - 390, 416}));

        const char* texts[] = {"投喂", "造景", "留影", "养护"};
        const char* kinds[] = {"primary", "outlined", "outlined", "outlined"};
        for (int i = 0; i < 4; ++i) {
            kit::Button* b = button(texts[i]);
            ASSERT_NE(b, nullptr) << texts[i];
            EXPECT_EQ(kind(b), kinds[i]) << texts[i];
            const kit::Rect r = design_rect(b);
            EXPECT_NEAR(r.x, 36 + 18 + 139 * i, 0.01) << texts[i];
            EXPECT_NEAR(r.w, 131, 0.01);
            EXPECT_NEAR(r.h, 46, 0.01);
            EXPECT_GE(r.y, 151 + 416) << "under the scene";
            EXPECT_LE(r.bottom(), 151 + 494) << "inside the box";
            EXPECT_FLOAT_EQ(b->font_size, 17);
        }
        kit::Button* bag = button("背包");
        ASSERT_NE(bag, nullptr);
        EXPECT_EQ(kind(bag), "plain");
        EXPECT_EQ(bag->tooltip, "查看库存及制作台");
        EXPECT_NEAR(design_rect(bag).right(), 36 + w - 390 - 18, 0.01) << "at the right end of the row";

        kit::Button* record = button("查看 青禾 的档案");
        ASSERT_NE(record, nullptr);
        const kit::Rect side = design_rect(record->parent());
        EXPECT_EQ(side, (kit::Rect{w - 336, 151, 300, 494}));
        main.reset();
        session.reset();
    }
}

TEST_F(Pages, FirstMeetingPanelAdoptsThePreviewedStarter) {
    start();
    EXPECT_TRUE(shows("初次相遇"));
    EXPECT_TRUE(shows("中华草龟"));
    EXPECT_TRUE(shows("从三位初始伙伴中选一只，和它一起开始龟房生活。"));
    ASSERT_NE(button("领养这只龟"), nullptr);
    EXPECT_EQ(kind(button("领养这只龟")), "primary");
    ASSERT_NE(icon_button("right"), nullptr);
    EXPECT_EQ(kind(icon_button("right")), "outlined");
    EXPECT_EQ(main->built.activity_label, nullptr) << "no turtle of the player's swims yet";

    tap(icon_button("right"));
    rebuild();
    EXPECT_EQ(session->preview, "N03");
    EXPECT_TRUE(shows("N03"));
    tap(button("领养这只龟"));
    rebuild();
    EXPECT_EQ(as_text(state()["active"]), "N03");
    EXPECT_TRUE(shows("个体观察"));
    EXPECT_TRUE(shows("查看 赤豆 的档案"));
    EXPECT_TRUE(shows("健康"));
    EXPECT_TRUE(shows("适中")) << "satiety 64 at adoption";
    ASSERT_NE(main->built.activity_label, nullptr);
}

TEST_F(Pages, AdoptingFromASheetClosesItAndGoesHomeButARefusalChangesNothing) {
    start();
    {
        ViewState view = main->view_state();
        view.tab = "图鉴";
        view.opened = SheetId::SpeciesPlate;
        main->restore(view);
    }
    pages::adopt(*main, "SR01");  // a rare species cannot be adopted at the start
    EXPECT_EQ(main->view_state().tab, "图鉴");
    EXPECT_EQ(main->view_state().opened, SheetId::SpeciesPlate);
    EXPECT_TRUE(as_text(state()["active"]).empty());
    pages::adopt(*main, "N04");
    EXPECT_EQ(main->view_state().tab, "龟房");
    EXPECT_TRUE(main->view_state().opened == std::nullopt);
    EXPECT_EQ(as_text(state()["active"]), "N04");
}

TEST_F(Pages, OccupiedPanelShowsChipsAndTheConditionRow) {
    start();
    adopt();
    EXPECT_TRUE(shows("头侧黄绿色细纹"));
    EXPECT_TRUE(shows("背甲三棱"));
    EXPECT_FALSE(shows("性情温和")) << "only the first two features";
    EXPECT_TRUE(shows("Mauremys reevesii"));
    kit::Button* expand = nullptr;
    for (kit::Button* b : icon_buttons("expand"))
        if (b->tooltip == "放大物种插画") expand = b;
    ASSERT_NE(expand, nullptr);
    EXPECT_EQ(kind(expand), "plain");
    tap(expand);
    EXPECT_EQ(main->view_state().opened, SheetId::SpeciesPlate);
    EXPECT_EQ(main->view_state().detail_id, "N01");

    session->rules.species["N01"]["features"] = json::array({"性情温和"});
    main->close_sheet();
    rebuild();
    EXPECT_TRUE(shows("性情温和"));
    EXPECT_FALSE(shows("背甲三棱")) << "a single feature gives a single chip";

    // A recovering turtle in a tank that needs adjusting: "需要观察", in gold.
    state()["turtles"]["N01"]["recovery_until"] = T0 + 3600;
    state()["environments"][Rules::slot(state())]["waste"] = 1.0;
    rebuild();
    ASSERT_EQ(pages::comfort(*main), "需要调整");
    ASSERT_FALSE(with_text("需要观察").empty());
    auto* value = dynamic_cast<kit::Label*>(with_text("需要观察").front());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->color, style::GOLD);
}

TEST_F(Pages, EmptyTankPanelLeadsToTheGuide) {
    start();
    adopt();
    // A second tank, current and empty, while the player's turtle lives in the first.
    state()["tanks"]["mud"] = json::array();
    state()["slot"] = "mud";
    state()["habitat"] = "mud";
    state()["active"] = "";
    rebuild();
    EXPECT_TRUE(shows("空置生态缸"));
    EXPECT_TRUE(shows("泥滩浅水缸"));
    EXPECT_TRUE(shows("栖息地已经准备好。打开图鉴，选择与这里水环境相容的伙伴。"));
    EXPECT_EQ(main->built.activity_label, nullptr) << "an empty tank has no activity label";
    kit::Button* open = button("打开龟类图鉴");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(kind(open), "primary");
    tap(open);
    EXPECT_EQ(main->view_state().tab, "图鉴");
}

TEST_F(Pages, SceneOverlaysNameWhatIsShown) {
    start();
    adopt();
    EXPECT_TRUE(shows("生态观察中"));
    EXPECT_TRUE(shows("池塘生态缸")) << "the place caption names the tank";
    kit::Button* focus = focus_button();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(kind(focus), "glass");
    ASSERT_NE(main->built.activity_label, nullptr);
    EXPECT_FLOAT_EQ(main->built.activity_label->outline_size, 4);
    EXPECT_EQ(main->built.activity_label->color, style::WHITE);

    pages::open_editor(*main);
    rebuild();
    EXPECT_TRUE(shows("造景编辑中"));
    EXPECT_EQ(main->built.activity_label, nullptr) << "no activity label while editing";

    main->go("自然");
    rebuild();
    EXPECT_TRUE(shows("野外调查中"));
    EXPECT_TRUE(shows("荷塘湿地 · 浅水区")) << "the place caption names the site";
    tap(focus_button());
    EXPECT_TRUE(main->view_state().focus_view);
}

TEST_F(Pages, NatureTabShowsTheRegionAndItsSpecies) {
    start();
    main->go("自然");
    rebuild();
    EXPECT_TRUE(shows("自然生态世界"));
    EXPECT_TRUE(shows("NATURE RESERVE"));
    EXPECT_TRUE(shows("野外调查"));
    EXPECT_TRUE(shows("本地观察物种"));
    EXPECT_TRUE(shows("0 RP"));
    EXPECT_FALSE(with_text("荷塘湿地").empty());
    const char* texts[] = {"采集", "观察", "修复", "留影"};
    const char* kinds[] = {"primary", "outlined", "outlined", "outlined"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(button(texts[i]), nullptr) << texts[i];
        EXPECT_EQ(kind(button(texts[i])), kinds[i]) << texts[i];
    }
    ASSERT_NE(button("区域地图"), nullptr);
    EXPECT_EQ(kind(button("区域地图")), "primary");
    EXPECT_EQ(kind(button("自然市集")), "outlined");
    EXPECT_EQ(kind(button("研究手册")), "outlined");
    EXPECT_FALSE(shows("水质")) << "the tank's status bar is not on the nature tab";
    tap(button("自然市集"));
    EXPECT_EQ(main->view_state().opened, SheetId::Market);

    // Each region shows its own species.
    const char* species[] = {"N01", "R04", "N04", "R02", "R05", "SR01", "SR02", "N02", "N03"};
    for (int r = 0; r < 9; ++r) {
        state()["region"] = r;
        EXPECT_EQ(pages::scene_sid(*main), species[r]) << r;
    }
    {
        ViewState view = main->view_state();
        view.tab = "龟房";
        main->restore(view);
    }
    EXPECT_EQ(pages::scene_sid(*main), session->watched());
}

TEST_F(Pages, TankStatusBarReadsTheWaterConditions) {
    start();
    adopt();
    json c = session->rules.conditions(state(), session->now());
    for (const char* key : {"水质", "水温", "环境"}) EXPECT_TRUE(shows(key)) << key;
    EXPECT_FALSE(with_text(as_text(c["quality"])).empty());
    EXPECT_EQ(pages::water_quality(*main), as_text(c["quality"]));
    EXPECT_EQ(pages::comfort(*main), as_text(c["comfort"]));
    kit::Button* manage = button("管理生态缸");
    ASSERT_NE(manage, nullptr);
    EXPECT_EQ(kind(manage), "plain");
    EXPECT_FLOAT_EQ(manage->font_size, 15);
    EXPECT_EQ(kind(button("制作台")), "outlined");
    EXPECT_LE(design_rect(button("制作台")).right(), main->width_ui - 36 + 0.01);
    EXPECT_GE(design_rect(manage).y, 658) << "under the bar's rule line";
    tap(manage);
    EXPECT_EQ(main->view_state().opened, SheetId::Tanks);
}

TEST_F(Pages, FeedingDropsFoodOnlyWhenTheTurtleTakesIt) {
    start();
    adopt();
    const auto food = as_int(state()["bag"]["food"]);
    ASSERT_TRUE(habitat()->scene().pellets.empty());
    tap(button("投喂"));
    EXPECT_EQ(as_int(state()["bag"]["food"]), food - 1);
    EXPECT_EQ(main->last_message, "已投下龟粮");
    EXPECT_EQ(habitat()->scene().pellets.size(), 5u) << "five pellets in front of the turtle";

    habitat()->scene().pellets.clear();
    clock->system += 5;
    pages::feed(*main);
    EXPECT_EQ(main->last_message, "它已经吃饱了，稍后再来") << "fed again too soon: refused";
    EXPECT_EQ(as_int(state()["bag"]["food"]), food - 1);
    EXPECT_TRUE(habitat()->scene().pellets.empty()) << "a refusal drops nothing";
}

TEST_F(Pages, AnOnlineFeedingDropsFoodOnlyIfTheTankIsStillShown) {
    start_online();
    tap(button("投喂"));
    EXPECT_TRUE(habitat()->scene().pellets.empty()) << "nothing drops before the server says so";
    reply();
    EXPECT_EQ(main->last_message, "已投下龟粮");
    EXPECT_EQ(habitat()->scene().pellets.size(), 5u);

    habitat()->scene().pellets.clear();
    clock->system += 60;
    tap(button("投喂"));
    main->go("自然");  // the reply comes after the player walked to the reserve
    frame();
    reply();
    EXPECT_TRUE(habitat()->outdoor());
    EXPECT_TRUE(habitat()->scene().pellets.empty()) << "no food falls into the reserve";
}

TEST_F(Pages, SiteButtonsActOnArrivalAndOnlyTheLastDestinationCounts) {
    start();
    main->go("自然");
    rebuild();
    tap(button("采集"));
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(as_int(state()["rp"]), 0) << "nothing is sent while the explorer walks";
    tap(button("观察"));  // changes the destination on the way
    for (int i = 0; i < 600 && !habitat()->scene().task.empty(); ++i) frame();
    ASSERT_TRUE(habitat()->scene().task.empty()) << "the explorer never arrived";
    EXPECT_TRUE(has(state()["seen"], "N01"));
    EXPECT_EQ(as_int(state()["rp"]), 2);
    EXPECT_EQ(as_int(get(state()["counts"], "gather")), 0) << "the first destination was never reached";
}

TEST_F(Pages, SiteActionsSendTheRegionSpecies) {
    start();
    main->go("自然");
    rebuild();
    pages::wild_action(*main, "observe");
    EXPECT_TRUE(has(state()["seen"], "N01"));
    EXPECT_EQ(as_int(state()["rp"]), 2);
    state()["region"] = 8;
    pages::wild_action(*main, "observe");
    EXPECT_TRUE(has(state()["seen"], "N03")) << "region 8's species";
}

}  // namespace
}  // namespace velmora::testing_pages
