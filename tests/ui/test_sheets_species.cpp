// The species plate and the life record: both faces, the section switch and its persistence, the
// previous and next species with wrap-around, the main button's five cases, and the day count.
#include <optional>

#include "sheets_fixture.hpp"
#include "ui/sheets/research.hpp"
#include "ui/sheets/species_plate.hpp"

namespace velmora::sheets_test {
namespace {

class SpeciesSheet : public SheetsTest {
protected:
    std::vector<std::string> registry() {
        std::vector<std::string> ids;
        for (auto it = session->rules.species.begin(); it != session->rules.species.end(); ++it) ids.push_back(it.key());
        return ids;
    }
    void show(const std::string& id) {
        main->show_species(id);
        frame();
    }
    // Adopts a starter through the rules, as a player does.
    void adopt(const std::string& id = "N01") {
        session->action("adopt", json{{"id", id}}, false);
        frame();
    }
    kit::Button* primary() {
        for (const char* t : {"前往领养", "查看个体档案", "查看保育项目"})
            if (kit::Button* b = button(t)) return b;
        return nullptr;
    }
};

TEST_F(SpeciesSheet, PlateShowsTheSpeciesNamesFeaturesAndIdentificationNotes) {
    show("N01");
    const json& sp = session->rules.species_record("N01");
    EXPECT_TRUE(shows("SPECIES PLATE"));
    EXPECT_TRUE(shows("物种详情"));
    for (const char* key : {"chinese_name", "scientific_name", "family"}) EXPECT_TRUE(shows(as_text(sp[key]))) << key;
    for (const json& f : sp["features"]) EXPECT_TRUE(shows(as_text(f)));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(shows(as_text(sp["facts"][i]))) << i;
    EXPECT_FALSE(shows(as_text(sp["facts"][3])));
    EXPECT_TRUE(shows("辨识手记"));
    EXPECT_TRUE(shows(as_text(sp["habitat_label"])));
    EXPECT_FALSE(shows("已拥有"));
    EXPECT_EQ(kind(primary()), "primary");
    EXPECT_EQ(primary()->label, "前往领养");
}

TEST_F(SpeciesSheet, TheNativeRangeReadsWholeOnEveryPlateAndTheRowsStayPut) {
    if (!ui.text().available(style::SANS)) GTEST_SKIP() << "no font";
    std::optional<float> habitat_y;
    for (const std::string& id : registry()) {
        show(id);
        const std::string range = as_text(session->rules.species_record(id)["range"]);
        const std::vector<kit::Widget*> found = with_text(range);
        ASSERT_EQ(found.size(), 1u) << id;
        auto* value = dynamic_cast<kit::Label*>(found[0]);
        ASSERT_NE(value, nullptr) << id;
        const kit::TextLayout& layout = value->layout(ui.text(), 1);
        std::string shown;
        for (const std::string& line : layout.lines) shown += line;
        EXPECT_EQ(shown, range) << id << ": cut";
        EXPECT_LE(layout.lines.size(), 2u) << id;
        EXPECT_LE(layout.height, value->size.y) << id << ": runs under its box";
        const std::vector<kit::Widget*> habitat = with_text("游戏栖息地");
        ASSERT_EQ(habitat.size(), 1u) << id;
        const float y = habitat[0]->window_rect().y;
        if (!habitat_y) habitat_y = y;
        EXPECT_EQ(y, *habitat_y) << id << ": the habitat row moved";
        EXPECT_GE(habitat[0]->window_rect().y, value->window_rect().bottom()) << id;
    }
}

TEST_F(SpeciesSheet, ARangeTooLongForTwoLinesShowsWholeInATooltip) {
    if (!ui.text().available(style::SANS)) GTEST_SKIP() << "no font";
    auto tooltip_of = [&](const std::string& text) {
        std::vector<kit::Widget*> out;
        walk(ui.root(), [&](kit::Widget& w) {
            if (w.tooltip == text) out.push_back(&w);
        });
        return out;
    };
    const std::string range = as_text(session->rules.species_record("N01")["range"]);
    show("N01");
    EXPECT_TRUE(tooltip_of(range).empty()) << "a range that fits needs no tooltip";
    const std::string longer = range + range;
    session->rules.species["N01"]["range"] = longer;
    show("N01");
    const std::vector<kit::Widget*> whole = tooltip_of(longer);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0]->pointer, kit::PointerMode::Take);
    auto* value = dynamic_cast<kit::Label*>(with_text(longer).at(0));
    ASSERT_NE(value, nullptr);
    const kit::TextLayout& layout = value->layout(ui.text(), 1);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_TRUE(layout.lines[1].ends_with("…"));
    EXPECT_TRUE(whole[0]->window_rect().contains(value->window_rect().centre()));
}

TEST_F(SpeciesSheet, FeatureChipsAreSizedByTheirCharacters) {
    show("N01");
    const json& sp = session->rules.species_record("N01");
    float x = 0;
    for (const json& f : sp["features"]) {
        const std::string text = as_text(f);
        auto labels = with_text(text, main->built.modal_body);
        ASSERT_EQ(labels.size(), 1u) << text;
        const kit::Rect chip = in_body(labels[0]->parent());
        EXPECT_NEAR(chip.w, 14 * float(utf8_length(text)) + 18, 1e-3) << text;
        EXPECT_NEAR(chip.x, x, 1e-3) << text;
        x += chip.w + 6;
    }
}

TEST_F(SpeciesSheet, EcologySectionComposesItsThreeNotes) {
    with_state([](json& s) { s["seen"]["N01"] = true; });
    show("N01");
    press("生态资料");
    EXPECT_EQ(sheets().sheet<SpeciesPlateSheet>().section, "生态资料");
    EXPECT_TRUE(shows("常见别名　乌龟, 草龟, 金线龟, 墨龟。　食性　杂食，爱吃小鱼虾、螺类和水草嫩叶。"));
    EXPECT_TRUE(shows("游戏行为　喜欢在浅水处慢慢搜寻食物，受惊时缩起头颈沉到水底。　解锁需要 0 RP。"));
    EXPECT_TRUE(shows("观察记录　已收录。当前保护评估和成体尺寸见物种资料。"));
    EXPECT_TRUE(button("辨识手记") != nullptr);  // the flip button now names the other section
    show("N02");
    EXPECT_TRUE(shows("观察记录　待发现。当前保护评估和成体尺寸见物种资料。"));
}

TEST_F(SpeciesSheet, TheSectionSurvivesClosingAndAnotherSpecies) {
    show("N01");
    press("生态资料");
    main->close_sheet();
    frame();
    show("N03");
    EXPECT_TRUE(shows("生态资料"));
    EXPECT_EQ(sheets().sheet<SpeciesPlateSheet>().section, "生态资料");
    press("辨识手记");
    EXPECT_EQ(sheets().sheet<SpeciesPlateSheet>().section, "辨识手记");
}

TEST_F(SpeciesSheet, ArrowsStepThroughTheRegistryWithWrapAround) {
    const auto ids = registry();
    ASSERT_GE(ids.size(), 3u);
    show(ids.front());
    tap(icon_buttons("left").at(0));
    EXPECT_EQ(main->view_state().detail_id, ids.back());
    EXPECT_TRUE(shows(as_text(session->rules.species_record(ids.back())["chinese_name"])));
    tap(icon_buttons("right").at(0));
    EXPECT_EQ(main->view_state().detail_id, ids.front());
    tap(icon_buttons("right").at(0));
    EXPECT_EQ(main->view_state().detail_id, ids[1]);
}

TEST_F(SpeciesSheet, SourcesButtonOpensTheFirstSource) {
    show("N01");
    kit::Button* b = button("资料来源");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(kind(b), "plain");
    // The system browser is the platform's: the fake one records the address.
    tap(b);
    ASSERT_EQ(platform->opened.size(), 1u);
    EXPECT_EQ(platform->opened[0], as_text(session->rules.species_record("N01")["scientific_sources"][0]));
}

TEST_F(SpeciesSheet, ProjectSpeciesLeadsToTheConservationTab) {
    show("SR01");
    ASSERT_NE(primary(), nullptr);
    EXPECT_EQ(primary()->label, "查看保育项目");
    tap(primary());
    EXPECT_EQ(main->view_state().opened, SheetId::Research);
    EXPECT_EQ(sheets().sheet<ResearchSheet>().mode, "保育项目");
    EXPECT_TRUE(shows("申请保育"));
}

TEST_F(SpeciesSheet, ProjectDoneButTooFewPointsOnlyToastsTheNeed) {
    with_state([](json& s) {
        s["projects"]["SR01"] = true;
        s["rp"] = 79;
    });
    show("SR01");
    ASSERT_NE(primary(), nullptr);
    EXPECT_EQ(primary()->label, "前往领养");
    tap(primary());
    EXPECT_EQ(main->view_state().opened, SheetId::SpeciesPlate);
    EXPECT_EQ(main->last_message, "研究达到 80 RP 可领养");
    EXPECT_FALSE(has(state()["turtles"], "SR01"));
}

TEST_F(SpeciesSheet, AnUnsuitableTankOpensTheHabitatsAndNamesTheNeededOne) {
    adopt("N01");
    with_state([](json& s) { s["rp"] = 100; });
    show("R02");  // an estuary species; the current tank is a pond
    tap(primary());
    EXPECT_EQ(main->view_state().opened, SheetId::Tanks);
    EXPECT_EQ(main->last_message, "请先准备" + as_text(session->rules.species_record("R02")["habitat_label"]));
}

TEST_F(SpeciesSheet, AdoptingFromThePlateGoesHome) {
    main->go("图鉴");
    frame();
    show("N03");
    tap(primary());
    EXPECT_TRUE(has(state()["turtles"], "N03"));
    EXPECT_TRUE(main->view_state().opened == std::nullopt);
    EXPECT_EQ(main->view_state().tab, "龟房");
}

TEST_F(SpeciesSheet, AnOwnedSpeciesSelectsItAndOpensItsRecord) {
    adopt("N01");
    // A second tank with a second turtle, so that selecting has something to change.
    state()["tc"] = 999;
    session->action("tank", json{{"id", "pond"}, {"extra", true}}, false);
    adopt("N03");
    ASSERT_EQ(as_text(state()["active"]), "N03");
    show("N01");
    EXPECT_TRUE(shows("已拥有"));
    ASSERT_NE(primary(), nullptr);
    EXPECT_EQ(primary()->label, "查看个体档案");
    tap(primary());
    EXPECT_EQ(as_text(state()["active"]), "N01");
    EXPECT_EQ(main->view_state().opened, SheetId::LifeRecord);
    EXPECT_TRUE(shows("LIFE RECORD"));
    EXPECT_TRUE(shows(as_text(state()["turtles"]["N01"]["name"])));
    EXPECT_TRUE(shows("中华草龟  ·  Mauremys reevesii"));
}

TEST_F(SpeciesSheet, LifeRecordWithoutATurtleIsEmpty) {
    open("档案");
    EXPECT_TRUE(shows("LIFE RECORD"));
    EXPECT_EQ(body_children(), 0u);
}

TEST_F(SpeciesSheet, LifeRecordRowsReadTheTurtle) {
    adopt("N01");
    const std::int64_t adopted = as_int(state()["turtles"]["N01"]["adopted"]);
    struct Case {
        std::int64_t clock;
        double bold;
        const char* days;
        const char* temperament;
    };
    const Case cases[] = {
        {adopted, 0.5, "第 1 天", "谨慎安静"},
        {adopted + 86'399, 0.51, "第 1 天", "乐于探索"},
        {adopted + 86'400, 0.9, "第 2 天", "乐于探索"},
        {adopted - 3 * 86'400, 0.2, "第 1 天", "谨慎安静"},  // a clock set back before the adoption
    };
    for (const Case& c : cases) {
        clock->system = c.clock;
        state()["turtles"]["N01"]["bold"] = c.bold;
        state()["turtles"]["N01"]["length"] = 5.04;
        state()["turtles"]["N01"]["weight"] = 38.26;
        open("档案");
        const auto texts = body_texts();
        auto has_text = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
        EXPECT_TRUE(has_text(c.days)) << c.clock - adopted;
        EXPECT_TRUE(has_text(c.temperament)) << c.bold;
        EXPECT_TRUE(has_text("5.0 游戏厘米"));
        EXPECT_TRUE(has_text("38.3 游戏克"));
        EXPECT_TRUE(has_text(SheetParts::date(adopted)));
    }
}

TEST_F(SpeciesSheet, LifeRecordLeadsToTheGrowthChartAndTheJournal) {
    adopt("N01");
    open("档案");
    EXPECT_EQ(kind(button("成长曲线")), "primary");
    EXPECT_EQ(kind(button("全服体重榜")), "outlined");
    press("成长曲线");
    EXPECT_EQ(main->view_state().opened, SheetId::Growth);
    open("档案");
    press("生活手账");
    EXPECT_TRUE(main->view_state().opened == std::nullopt);
    EXPECT_EQ(main->view_state().tab, "手账");
}

TEST_F(SpeciesSheet, WeightBoardButtonOpensTheBoard) {
    adopt("N01");
    open("档案");
    press("全服体重榜");
    EXPECT_EQ(main->view_state().opened, SheetId::WeightBoard);
    EXPECT_TRUE(shows("WEIGHT RANKINGS"));
}

}  // namespace
}  // namespace velmora::sheets_test
