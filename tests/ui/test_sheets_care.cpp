// The care sheet's devices and readings, the inventory and the workshop, and the shared pager.
#include <algorithm>

#include "sheets_fixture.hpp"
#include "ui/sheets/bag.hpp"

namespace velmora::sheets_test {
namespace {

class CareSheet : public SheetsTest {
protected:
    void water(const json& changes, const std::string& habitat = "pond") {
        with_state([&](json& s) {
            s["habitat"] = habitat;
            s["slot"] = habitat;
            s["tanks"] = {{habitat, json::array()}};
            json& e = Rules::environment(s);
            for (auto it = changes.begin(); it != changes.end(); ++it) e[it.key()] = it.value();
        });
        open("养护");
    }
    std::vector<std::string> device_texts() {
        std::vector<std::string> out;
        for (const std::string& t : body_texts())
            for (const char* head : {"水位 · ", "水流 · ", "温控 · ", "盐度 · "})
                if (t.rfind(head, 0) == 0) out.push_back(t);
        return out;
    }
};

TEST_F(CareSheet, DeviceButtonsReadTheirSettingsAtTheThresholds) {
    struct Case {
        json env;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {{{"level", 0.7}, {"flow", 0.5}, {"salinity", 0.7}}, {"水位 · 中", "水流 · 急", "温控 · 自然", "盐度 · 偏高"}},
        {{{"level", 0.5}, {"flow", 0.49}, {"heater", true}, {"salinity", 0.69}},
         {"水位 · 中", "水流 · 缓", "温控 · 开启", "盐度 · 适宜"}},
        {{{"level", 0.71}, {"flow", 0.9}, {"heater", false}}, {"水位 · 深", "水流 · 急", "温控 · 自然", "盐度 · 适宜"}},
        {{{"level", 0.49}}, {"水位 · 浅", "水流 · 缓", "温控 · 自然", "盐度 · 适宜"}},
    };
    for (const Case& c : cases) {
        water(c.env, "estuary");
        EXPECT_EQ(device_texts(), c.want) << c.env.dump();
    }
}

TEST_F(CareSheet, SalinityIsOfferedOnlyInAnEstuaryTank) {
    for (const char* habitat : {"pond", "mud", "stream", "wetland", "tropical", "ravine", "deep"}) {
        water(json::object(), habitat);
        EXPECT_EQ(device_texts().size(), 3u) << habitat;
    }
    water(json::object(), "estuary");
    EXPECT_EQ(device_texts().size(), 4u);
}

TEST_F(CareSheet, ShowsTheTankAndItsReadings) {
    water({{"light", false}});
    EXPECT_TRUE(shows("池塘生态缸"));
    const json conditions = session->rules.conditions(state(), session->now());
    const auto texts = body_texts();
    auto after = [&](const std::string& key) {
        auto it = std::find(texts.begin(), texts.end(), key);
        return it == texts.end() || it + 1 == texts.end() ? std::string("<missing>") : *(it + 1);
    };
    EXPECT_EQ(after("水质"), as_text(conditions["quality"]));
    EXPECT_EQ(after("环境"), as_text(conditions["comfort"]));
    EXPECT_EQ(after("光照"), "关闭");
    EXPECT_EQ(after("季节护理"), session->rules.winter_plan(state()));
    EXPECT_EQ(kind(button("整理生态缸")), "primary");
    EXPECT_EQ(kind(button("切换光照")), "outlined");
    EXPECT_EQ(kind(button("越冬方案")), "outlined");
}

TEST_F(CareSheet, ButtonsChangeTheReadingsAndTheSheetStaysOpen) {
    water({{"level", 0.63}, {"flow", 0.32}});
    press("水位 · 中");
    EXPECT_EQ(main->view_state().opened, SheetId::Care);
    EXPECT_EQ(main->last_message, "已保存");
    EXPECT_TRUE(button("水位 · 深") != nullptr);
    press("水流 · 缓");
    EXPECT_TRUE(button("水流 · 急") != nullptr);
    press("温控 · 自然");
    EXPECT_TRUE(button("温控 · 开启") != nullptr);
    press("切换光照");
    EXPECT_FALSE(is_true(Rules::environment(state())["light"]));
    EXPECT_TRUE(shows("关闭"));
}

// ---- inventory and workshop -------------------------------------------------------------------

using StockSheet = SheetsTest;

TEST_F(StockSheet, AnEmptyBagListsNothingAndStaysOnItsOnlyPage) {
    with_state([](json& s) { s["bag"] = {{"food", 0}, {"plant0", -2}}; });
    open("背包");
    EXPECT_TRUE(shows("共 0 种物品"));
    EXPECT_TRUE(shows("1 / 1 页"));
    EXPECT_TRUE(buttons("查看配方").empty());
    for (const char* arrow : {"left", "right"}) {
        tap(icon_buttons(arrow).at(0));
        EXPECT_EQ(sheets().sheet<BagSheet>().page, 0);
        EXPECT_TRUE(shows("1 / 1 页"));
    }
    EXPECT_EQ(as_int(state()["bag"]["plant0"]), -2);  // kept, only not listed
}

TEST_F(StockSheet, ElevenItemsMakeThreePagesThatWrapBothWays) {
    with_state([](json& s) {
        s["bag"] = json::object();
        for (const char* id : {"food", "plant0", "plant1", "plant2", "plant3", "plant4", "wood0", "wood1", "wood2",
                               "wood3", "wood4"})
            s["bag"][id] = 1;
        s["bag"]["stone0"] = 0;
    });
    open("背包");
    EXPECT_TRUE(shows("共 11 种物品"));
    EXPECT_TRUE(shows("1 / 3 页"));
    tap(icon_buttons("left").at(0));
    EXPECT_TRUE(shows("3 / 3 页"));
    EXPECT_TRUE(shows("木作链   ·   库存 1"));
    EXPECT_EQ(buttons("用于造景").size() + buttons("查看配方").size(), 1u);
    EXPECT_TRUE(shows("树根洞穴"));
    tap(icon_buttons("right").at(0));
    EXPECT_TRUE(shows("1 / 3 页"));
    EXPECT_TRUE(shows("龟粮"));
}

TEST_F(StockSheet, UsingUpTheLastItemOfTheLastPageClampsToTheNewLastPage) {
    with_state([](json& s) {
        s["bag"] = json::object();
        for (const char* id : {"food", "plant0", "plant1", "plant2", "plant3", "wood0"}) s["bag"][id] = 1;
    });
    open("背包");
    tap(icon_buttons("right").at(0));
    EXPECT_TRUE(shows("2 / 2 页"));
    state()["bag"]["wood0"] = 0;
    main->schedule();
    frame();
    EXPECT_TRUE(shows("1 / 1 页"));
    EXPECT_EQ(sheets().sheet<BagSheet>().page, 0);
}

TEST_F(StockSheet, InventoryRowsTellPlaceableItemsFromMaterials) {
    with_state([](json& s) { s["bag"] = {{"plant3", 2}, {"plant0", 5}}; });
    open("背包");
    EXPECT_TRUE(shows("水草链   ·   库存 2"));
    EXPECT_TRUE(shows("水草链   ·   库存 5"));
    EXPECT_EQ(buttons("用于造景").size(), 1u);
    EXPECT_EQ(buttons("查看配方").size(), 1u);
    EXPECT_EQ(kind(button("制作台")), "active");
    press("查看配方");
    EXPECT_EQ(main->view_state().opened, SheetId::Workshop);
}

TEST_F(StockSheet, UseForLandscapingOpensTheEditorWithThatItem) {
    with_state([](json& s) { s["bag"] = {{"wood3", 1}}; });
    {
        ViewState view = main->view_state();
        view.inspect_piece = 2;
        main->restore(view);
    }
    open("背包");
    press("用于造景");
    EXPECT_TRUE(main->view_state().opened == std::nullopt);
    EXPECT_EQ(main->view_state().tab, "龟房");
    EXPECT_TRUE(main->view_state().edit);
    EXPECT_EQ(main->view_state().inspect_piece, -1);
    EXPECT_EQ(main->view_state().decor_item, "wood3");
}

TEST_F(StockSheet, WorkshopListsEveryRecipeWithMaterialsTimeAndFee) {
    open("制作台");
    EXPECT_TRUE(shows("工位  0 / 3"));
    const std::size_t recipes = catalog()["recipes"].size();
    char pages[32];
    std::snprintf(pages, sizeof pages, "1 / %zu 页", (recipes + 4) / 5);
    EXPECT_TRUE(shows(pages));
    // Spring: plant recipes take 0.9 of their time.
    EXPECT_TRUE(shows("水草 ×2   ·   216 秒   ·   1 TC"));
    EXPECT_TRUE(shows("水草扦插苗 ×1、水草 ×1   ·   432 秒   ·   2 TC"));
    EXPECT_EQ(kind(button("背包")), "active");
    press("背包");
    EXPECT_EQ(main->view_state().opened, SheetId::Bag);
    EXPECT_EQ(sheets().sheet<BagSheet>().page, 0);
}

TEST_F(StockSheet, AFullWorkshopStillOffersEveryRecipeAndTheRulesRefuse) {
    with_state([&](json& s) {
        s["bag"]["plant0"] = 20;
        for (int i = 0; i < 3; ++i) s["jobs"].push_back({{"item", "plant1"}, {"ready", clock->system + 600}});
    });
    open("制作台");
    EXPECT_TRUE(shows("工位  3 / 3"));
    EXPECT_EQ(buttons("制作").size(), 5u);
    tap(buttons("制作").front());
    EXPECT_EQ(main->last_message, "工位已满或配方无效");
    EXPECT_EQ(state()["jobs"].size(), 3u);
}

TEST_F(StockSheet, AStartedJobDeliversItsProductSoonAfterItIsReady) {
    with_state([](json& s) { s["bag"] = {{"plant0", 2}}; });
    open("制作台");
    tap(buttons("制作").front());  // 水草扦插苗: 216 seconds in spring
    EXPECT_EQ(main->last_message, "已开工，成品将自动放入背包");
    EXPECT_TRUE(shows("工位  1 / 3"));
    const std::int64_t ready = as_int(state()["jobs"][0]["ready"]);
    clock->system = ready;
    for (int i = 0; i < 4 * 60 && state()["jobs"].size() == 1; ++i) frame();
    EXPECT_TRUE(state()["jobs"].empty()) << "the job check delivers within about 3 seconds";
    EXPECT_EQ(as_int(state()["bag"]["plant1"]), 1);
    EXPECT_TRUE(shows("工位  0 / 3"));
    press("背包");
    EXPECT_TRUE(shows("水草扦插苗"));
}

}  // namespace
}  // namespace velmora::sheets_test
