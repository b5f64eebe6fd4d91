// Every sheet of the care, stock, habitat, map, market, research, plate, record and growth groups
// drawn by the real GL renderer into a 1920 x 1080 window, from states a player reaches, and kept as
// PNG files under the build folder (sheets_shots/) for a look. Skips without a GL context.
#include "shots_fixture.hpp"
#include "support/session_probe.hpp"

namespace velmora::sheets_test {
namespace {

class Shots : public ShotsWindow {
protected:
    // A player a few weeks in: a turtle with a history, a stocked bag, research points.
    void seasoned_player() {
        act("adopt", {{"id", "N01"}});
        for (int day = 0; day < 9; ++day) {
            clock->system += (day % 3 == 0 ? 2 : 1) * 86400;
            act("sync");
        }
        json& s = test_state(*session);
        s["tc"] = 860;
        s["rp"] = 14;
        s["bag"]["plant1"] = 3;
        s["bag"]["plant2"] = 2;
        s["bag"]["wood2"] = 4;
        s["bag"]["gear3"] = 1;
        s["bag"]["study0"] = 3;
        s["harvest"] = {{"plant0", 2}, {"wood0", 7}};
        s["counts"] = {{"photo", 1}, {"gather", 2}, {"observe", 1}};
        s["claimed"] = {{"first_photo", true}};
        s["seen"] = {{"N01", true}, {"N03", true}};
        main().schedule();
        frames(2);
    }
};

TEST_F(Shots, SpeciesPlateAndLifeRecord) {
    seasoned_player();
    main().show_species("N01");
    frames(2);
    shot("plate_identification.png");
    press("生态资料");
    shot("plate_ecology.png");
    main().show_species("SR01");
    frames(2);
    shot("plate_project.png");
    main().show_species("N02");
    frames(2);
    shot("plate_locked.png");
    main().show_species("N06");  // among the longest native ranges
    frames(2);
    shot("plate_long_range.png");
    open("档案");
    shot("life_record.png");
    press("成长曲线");
    shot("growth_length.png");
    press("体重");
    shot("growth_weight.png");
}

TEST_F(Shots, CareInventoryAndWorkshop) {
    seasoned_player();
    open("养护");
    shot("care_pond.png");
    test_state(*session)["tc"] = 9999;
    act("tank", {{"id", "estuary"}});
    open("养护");
    shot("care_estuary.png");
    open("背包");
    shot("inventory.png");
    press("制作台");
    shot("workshop.png");
    press("制作");
    shot("workshop_started.png");
}

TEST_F(Shots, HabitatsAndFieldMap) {
    seasoned_player();
    act("tank", {{"id", "pond"}, {"extra", true}});
    open("生态缸");
    shot("habitats.png");
    open("区域地图");
    shot("field_map.png");
}

// A new keeper's map: every region but the first few behind its research points.
TEST_F(Shots, FieldMapOfANewKeeper) {
    act("adopt", {{"id", "N01"}});
    open("区域地图");
    shot("field_map_new_keeper.png");
}

TEST_F(Shots, MarketAndResearch) {
    seasoned_player();
    open("自然市集");
    shot("market_goods.png");
    press("采购订单");
    shot("market_orders.png");
    press("玩家挂牌");
    shot("market_listings_offline.png");
    open("研究");
    press("生态任务");
    shot("research_tasks.png");
    press("保育项目");
    shot("research_projects.png");
    press("材料研究");
    shot("research_study.png");
}

}  // namespace
}  // namespace velmora::sheets_test
