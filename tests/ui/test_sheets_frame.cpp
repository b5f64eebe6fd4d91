// The sheet frame (veil, dialog, captions, close button, body), the row and date helpers, the
// specimen mat's marks and the growth chart's drawing rules and sheet.
#include <cmath>
#include <limits>

#include "sheets_fixture.hpp"
#include "ui/growth_chart.hpp"
#include "ui/illustration_mat.hpp"
#include "ui/sheets/growth.hpp"

namespace velmora::sheets_test {
namespace {

// ---- frame ------------------------------------------------------------------------------------

TEST(SheetCaption, EveryTitleNamesOneSheetWithItsCaption) {
    const std::pair<const char*, const char*> cases[] = {
        {"全服体重榜", "WEIGHT RANKINGS"}, {"制作信息", "CREDITS"},    {"成长曲线", "GROWTH RECORD"},
        {"物种详情", "SPECIES PLATE"},     {"档案", "LIFE RECORD"},    {"设置", "PREFERENCES"},
        {"养护", "HABITAT CARE"},          {"背包", "INVENTORY"},      {"制作台", "WORKSHOP"},
        {"生态缸", "HABITATS"},            {"区域地图", "FIELD MAP"},  {"自然市集", "MARKET"},
        {"研究", "RESEARCH"},              {"影像", "PHOTOGRAPH"},     {"好友与展览", "COMMUNITY"},
        {"参观龟房", "VISITING"},          {"教学", "FIELD ORIENTATION"},
    };
    std::set<SheetId> seen;
    for (const auto& [name, caption] : cases) {
        const std::optional<SheetId> id = sheet_titled(name);
        ASSERT_TRUE(id) << name;
        EXPECT_TRUE(seen.insert(*id).second) << name;
        EXPECT_EQ(Sheets::caption(*id), caption) << name;
        EXPECT_EQ(Sheets::title(*id), name);
    }
    EXPECT_EQ(seen.size(), sheet_registry().size()) << "every sheet has a title the table above knows";
    for (const char* other : {"未知", ""}) EXPECT_FALSE(sheet_titled(other)) << other;
}

using SheetFrame = SheetsTest;

TEST_F(SheetFrame, DialogIsCentredWithItsBodyAndAVeilOverTheWholeFrame) {
    open("养护");
    ASSERT_NE(main->built.dialog, nullptr);
    ASSERT_NE(main->built.overlay, nullptr);
    ASSERT_NE(main->built.modal_body, nullptr);
    EXPECT_EQ(main->built.overlay->size, kit::Vec2(main->width_ui, 720));
    EXPECT_EQ(main->built.dialog->size, kit::Vec2(878, 569));
    EXPECT_FLOAT_EQ(main->built.dialog->position.x, (main->width_ui - 878) / 2);
    EXPECT_FLOAT_EQ(main->built.dialog->position.y, 70);
    EXPECT_EQ(main->built.modal_body->size, kit::Vec2(830, 442));
    EXPECT_EQ(main->built.modal_body->parent(), main->built.dialog);
    EXPECT_TRUE(shows("HABITAT CARE"));
}

TEST_F(SheetFrame, ATapOnTheVeilNeitherClosesNorReachesThePage) {
    open("背包");
    // The header's "自然" tab lies under the veil, outside the dialog.
    std::vector<kit::Widget*> tabs = with_text("自然");
    ASSERT_FALSE(tabs.empty());
    tap(tabs.front());
    EXPECT_EQ(main->view_state().opened, SheetId::Bag);
    EXPECT_EQ(main->view_state().tab, "龟房");
    // Beside the dialog, on the veil itself.
    tap_at(main->frame->world_transform().apply({20, 400}));
    EXPECT_EQ(main->view_state().opened, SheetId::Bag);
}

TEST_F(SheetFrame, RowPutsKeyAndValueInTheirColumnsWithARuleBelow) {
    open("养护");
    kit::Widget* body = main->built.modal_body;
    const std::size_t before = body->children().size();
    SheetParts::row(body, 10, 20, 300, "钥匙", "数值");
    ASSERT_EQ(body->children().size(), before + 3);
    auto* key = dynamic_cast<kit::Label*>(body->children()[before].get());
    auto* value = dynamic_cast<kit::Label*>(body->children()[before + 1].get());
    auto* rule = body->children()[before + 2].get();
    ASSERT_NE(key, nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(key->rect(), kit::Rect(10, 20, 127, 35));
    EXPECT_FLOAT_EQ(key->font_size, 15);
    EXPECT_EQ(value->rect(), kit::Rect(137, 20, 300 - 127 - 2, 35));
    EXPECT_EQ(value->align, kit::Align::Right);
    EXPECT_FLOAT_EQ(value->font_size, 16);
    EXPECT_EQ(rule->rect(), kit::Rect(10, 58, 300, 1));
}

TEST(SheetDate, IsTheChinaStandardTimeDateWithPoints) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "1970.01.01"},
        {57'599, "1970.01.01"},           // 23:59:59 in Beijing
        {57'600, "1970.01.02"},           // 16:00 UTC is midnight in Beijing
        {1'709'740'800, "2024.03.07"},    // 2024-03-06 16:00 UTC
        {1'709'740'799, "2024.03.06"},
        {951'753'600, "2000.02.29"},      // 2000-02-28 16:00 UTC: a leap day
        {-28'801, "1969.12.31"},          // before the epoch
        // A damaged save can hold any whole number; the ends of the range still read as a date.
        {std::numeric_limits<std::int64_t>::max(), "292277026596.12.04"},
        {std::numeric_limits<std::int64_t>::min(), "-292277022657.01.27"},
    };
    for (const auto& [t, want] : cases) EXPECT_EQ(SheetParts::date(t), want) << t;
}

// ---- specimen mat -----------------------------------------------------------------------------

TEST(SpecimenMat, RingsAndRulersFollowTheMatsSize) {
    const float w = 320, h = 236;
    const auto marks = SpecimenMat::marks(w, h);
    ASSERT_GE(marks.size(), 2u);
    const float r = std::min(0.32f * w, 0.43f * h);
    for (int k = 0; k < 2; ++k) {
        const auto& ring = marks[std::size_t(k)];
        EXPECT_EQ(ring.points.size(), 90u);
        EXPECT_TRUE(ring.closed);
        EXPECT_FLOAT_EQ(ring.opacity, 0.36f);
        const float want = (k == 0 ? 0.8f : 1.05f) * r;
        for (const auto& p : ring.points) EXPECT_NEAR(std::hypot(p.x - 0.49f * w, p.y - 0.5f * h), want, 1e-3);
    }
    std::vector<SpecimenMat::Stroke> bottom, left;
    for (std::size_t i = 2; i < marks.size(); ++i)
        (marks[i].opacity == 0.7f ? bottom : left).push_back(marks[i]);
    // x = 13, 28, ... while x < w - 12 = 308: 13 + 15 * 19 = 298 is the last.
    ASSERT_EQ(bottom.size(), 20u);
    for (std::size_t i = 0; i < bottom.size(); ++i) {
        EXPECT_FLOAT_EQ(bottom[i].points[0].x, 13 + 15 * float(i));
        EXPECT_FLOAT_EQ(bottom[i].points[0].y, h - 5);
        EXPECT_FLOAT_EQ(bottom[i].points[1].y, i % 4 == 0 ? h - 10 : h - 7) << i;
    }
    // y = 18, 32, ... while y < h - 20 = 216: 18 + 14 * 14 = 214 is the last.
    ASSERT_EQ(left.size(), 15u);
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_FLOAT_EQ(left[i].opacity, 0.48f);
        EXPECT_EQ(left[i].points[0], kit::Vec2(6, 18 + 14 * float(i)));
        EXPECT_EQ(left[i].points[1], kit::Vec2(10, 18 + 14 * float(i)));
    }
}

TEST(SpecimenMat, DefaultsToSageAndLetsTapsThrough) {
    SpecimenMat mat;
    EXPECT_EQ(mat.paper, kit::Color::hex("#e7ebdb"));
    EXPECT_EQ(mat.accent, kit::Color::hex("#a4b394"));
    EXPECT_EQ(mat.pointer, kit::PointerMode::Ignore);
}

// ---- growth chart -----------------------------------------------------------------------------

json sample(std::int64_t day, double length, double weight) { return {{"day", day}, {"length", length}, {"weight", weight}}; }

TEST(GrowthChart, PointsAreSpacedByDateAndScaledToTheLargestValue) {
    GrowthChart chart;
    chart.values = json::array({sample(100, 5, 40), sample(110, 6, 50), sample(111, 10.8, 60)});
    const auto plan = chart.plan(822, 262);
    const float left = 64, right = 822 - 24, top = 27, bottom = 262 - 38;
    EXPECT_EQ(plan.plot, kit::Rect(left, top, right - left, bottom - top));
    EXPECT_NEAR(plan.high, 10.8 * 1.08, 1e-9);
    ASSERT_EQ(plan.points.size(), 3u);
    EXPECT_FLOAT_EQ(plan.points[0].x, left);
    EXPECT_FLOAT_EQ(plan.points[2].x, right);
    // The third point sits a tenth of the first gap to the right of the second.
    EXPECT_NEAR(plan.points[2].x - plan.points[1].x, (plan.points[1].x - plan.points[0].x) / 10, 1e-3);
    // The largest value stands at 1 / 1.08 of the plot's height.
    EXPECT_NEAR(bottom - plan.points[2].y, (bottom - top) / 1.08, 1e-3);
    ASSERT_EQ(plan.grid.size(), 4u);
    EXPECT_FLOAT_EQ(plan.grid[0], bottom);
    EXPECT_FLOAT_EQ(plan.grid[3], top);
}

TEST(GrowthChart, LabelsTheAxisAndBothEndsWithUtcDates) {
    GrowthChart chart;
    chart.unit = "游戏厘米";
    chart.values = json::array({sample(20'454, 3, 1), sample(20'464, 3.3, 1)});  // 2026-01-01, 2026-01-11
    const auto plan = chart.plan(822, 262);
    std::vector<std::string> texts;
    for (const auto& l : plan.labels) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"游戏厘米", "0.0", "1.2", "2.4", "3.6", "2026-01-01", "2026-01-11"}));
    const auto& unit = plan.labels[0];
    EXPECT_FLOAT_EQ(unit.x, 8);
    EXPECT_FLOAT_EQ(unit.baseline, 18);
    EXPECT_FLOAT_EQ(unit.size, 12);
    const auto& axis = plan.labels[2];
    EXPECT_FLOAT_EQ(axis.x, 3);
    EXPECT_FLOAT_EQ(axis.w, 49);
    EXPECT_TRUE(axis.right);
    EXPECT_FLOAT_EQ(axis.baseline, plan.grid[1] + 5);
    const auto& last = plan.labels.back();
    EXPECT_TRUE(last.right);
    EXPECT_FLOAT_EQ(last.x + last.w, 822 - 24);
    EXPECT_FLOAT_EQ(last.baseline, 262 - 38 + 24);
}

TEST(GrowthChart, OneSampleIsOneDotAtTheLeftEdgeWithOneDate) {
    GrowthChart chart;
    chart.values = json::array({sample(20'454, 4, 2)});
    const auto plan = chart.plan(822, 262);
    ASSERT_EQ(plan.points.size(), 1u);
    EXPECT_FLOAT_EQ(plan.points[0].x, 64);
    int dates = 0;
    for (const auto& l : plan.labels) dates += l.text == "2026-01-01";
    EXPECT_EQ(dates, 1);
    EXPECT_EQ(plan.labels.size(), 1u + 4u + 1u);
}

TEST(GrowthChart, AllZeroValuesStillGetAnAxisAndLieOnTheBottomLine) {
    GrowthChart chart;
    chart.values = json::array({sample(1, 0, 0), sample(2, 0, 0)});
    const auto plan = chart.plan(822, 262);
    EXPECT_NEAR(plan.high, 0.0108, 1e-12);
    for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ(plan.labels[i].text, "0.0");
    for (const auto& p : plan.points) EXPECT_FLOAT_EQ(p.y, 262 - 38);
}

TEST(GrowthChart, NothingButTheBoxWithoutSamples) {
    GrowthChart chart;
    const auto plan = chart.plan(822, 262);
    EXPECT_TRUE(plan.points.empty());
    EXPECT_TRUE(plan.grid.empty());
    EXPECT_TRUE(plan.labels.empty());  // not even the unit
}

TEST(GrowthChart, IsoDateIsTheUtcDayItBegins) {
    EXPECT_EQ(iso_date(0), "1970-01-01");
    EXPECT_EQ(iso_date(19'789), "2024-03-07");
    EXPECT_EQ(iso_date(11'016), "2000-02-29");
    EXPECT_EQ(iso_date(-1), "1969-12-31");
}

// ---- growth sheet -----------------------------------------------------------------------------

using GrowthSheet = SheetsTest;

void adopt_starter(json& s, std::int64_t now) {
    s["turtles"]["N01"] = {{"species", "N01"}, {"name", "小青"}, {"adopted", now}, {"birth", now - 2 * 86400},
                           {"bold", 0.5}, {"length", 4.25}, {"weight", 23.0}, {"history", json::array()},
                           {"habitat", "pond"}, {"slot", "pond"}};
    s["active"] = "N01";
}

GrowthChart* find_chart(kit::Widget* body) {
    for (const auto& c : body->children())
        if (auto* g = dynamic_cast<GrowthChart*>(c.get())) return g;
    return nullptr;
}

TEST_F(GrowthSheet, WithoutAnActiveTurtleOnlyTheFrameShows) {
    open("成长曲线");
    EXPECT_TRUE(shows("GROWTH RECORD"));
    EXPECT_EQ(body_children(), 0u);
}

TEST_F(GrowthSheet, AnEmptyHistoryShowsTodayAsOneRecordedDay) {
    with_state([&](json& s) { adopt_starter(s, clock->system); });
    open("成长曲线");
    EXPECT_TRUE(shows("小青 的成长记录"));
    EXPECT_TRUE(shows("共 1 个实际记录日"));
    GrowthChart* chart = find_chart(main->built.modal_body);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->size, kit::Vec2(822, 262));
    ASSERT_EQ(chart->values.size(), 1u);
    EXPECT_EQ(as_int(chart->values[0]["day"]), clock->system / 86400);
    EXPECT_DOUBLE_EQ(as_real(chart->values[0]["length"]), 4.25);
    EXPECT_TRUE(!with_text("2026-01-01", chart).empty());
}

TEST_F(GrowthSheet, SwitchingToWeightRedrawsTheSameDaysAndPersists) {
    with_state([&](json& s) {
        adopt_starter(s, clock->system);
        s["turtles"]["N01"]["history"] = json::array({sample(20'450, 3, 10), sample(20'452, 3.5, 12)});
    });
    open("成长曲线");
    EXPECT_EQ(kind(button("背甲长度")), "active");
    EXPECT_EQ(kind(button("体重")), "outlined");
    EXPECT_TRUE(shows("游戏厘米"));
    press("体重");
    EXPECT_EQ(sheets().sheet<velmora::GrowthSheet>().field, "weight");
    EXPECT_EQ(kind(button("体重")), "active");
    GrowthChart* chart = find_chart(main->built.modal_body);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->field, "weight");
    EXPECT_EQ(chart->unit, "游戏克");
    EXPECT_TRUE(shows("共 2 个实际记录日"));
    EXPECT_FALSE(with_text("13.0", chart).empty());  // the top of an axis whose largest weight is 12

    main->close_sheet();
    frame();
    open("成长曲线");
    EXPECT_EQ(kind(button("体重")), "active");
    EXPECT_TRUE(shows("游戏克"));
}

}  // namespace
}  // namespace velmora::sheets_test
