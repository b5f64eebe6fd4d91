// The decor editor: the free spots of the place button, the picker, the tools of a selected piece
// and what each of them sends, the size steps and their limits, the busy and refusal paths, and the
// editor started from the inventory with a chosen item.
#include "pages_fixture.hpp"
#include "ui/sheets/bag.hpp"
#include "ui/sheets/sheets.hpp"

namespace velmora::testing_pages {
namespace {

json piece(double x, double y, const std::string& item = "stone3") {
    return json{{"item", item}, {"art", "rock"}, {"x", x}, {"y", y}, {"angle", 0}, {"size_pct", 100}};
}

TEST(FreeSpot, TakesTheFirstSpotAtLeast012FromEveryPiece) {
    using pages::free_spot;
    using P = std::pair<double, double>;
    EXPECT_EQ(free_spot(json::array()), (P{0.34, 0.63}));
    // 0.119 away blocks the first spot; exactly 0.12 away does not.
    EXPECT_EQ(free_spot(json::array({piece(0.34 + 0.119, 0.63)})), (P{0.71, 0.61}));
    EXPECT_EQ(free_spot(json::array({piece(0.34, 0.63 - 0.12)})), (P{0.34, 0.63}));
    json all = json::array();
    for (const auto& [x, y] : pages::PLACE_SPOTS) all.push_back(piece(x, y));
    EXPECT_EQ(free_spot(all), (P{-1, -1}));
    all.erase(all.begin() + 4);
    EXPECT_EQ(free_spot(all), (P{0.82, 0.78})) << "the one spot left";
    // Only the sixth spot has a neighbour, 0.57 − 0.45 below it, which comes out a hair under
    // 0.12 in binary: still exactly the clearance, so the spot is free.
    json near_sixth = json::array();
    for (const auto& [x, y] : pages::PLACE_SPOTS)
        if (x != 0.44) near_sixth.push_back(piece(x, y));
    near_sixth.push_back(piece(0.44, 0.57));
    EXPECT_EQ(free_spot(near_sixth), (P{0.44, 0.45}));
}

class Editor : public Pages {
protected:
    void open() {
        start();
        pages::adopt(*main, "N01");
        pages::open_editor(*main);
        rebuild();
    }
    kit::Label* percent() { return main->built.scale_text; }
    // The tools' icon-only size step buttons.
    kit::Button* step_button(const std::string& icon) {
        for (kit::Button* b : icon_buttons(icon))
            if (b->text().empty()) return b;
        return nullptr;
    }
};

TEST_F(Editor, PickerShowsTheFourBasicItemsWithTheirCounts) {
    open();
    EXPECT_TRUE(shows("自由造景"));
    ASSERT_NE(button("完成"), nullptr);
    EXPECT_EQ(kind(button("完成")), "active");
    EXPECT_EQ(kind(button("造景")), "active") << "the action row's editor button is on";
    for (const char* name : {"晒背石", "晒背木台", "苦草丛", "石板躲避洞"}) EXPECT_TRUE(shows(name)) << name;
    // A fresh bag: stone3 2, wood3 1, plant3 2, stone4 1.
    EXPECT_EQ(with_text("×2").size(), 2u);
    EXPECT_EQ(with_text("×1").size(), 2u);
    EXPECT_TRUE(shows("缸中造景   0 / 16"));

    // The picker's cards, in the order rock, wood, plant, hide; the chosen item is "active".
    auto card_of = [&](const char* name) { return dynamic_cast<kit::Button*>(with_text(name).front()->parent()); };
    ASSERT_NE(card_of("苦草丛"), nullptr);
    EXPECT_EQ(kind(card_of("苦草丛")), "active");
    EXPECT_EQ(kind(card_of("晒背石")), "outlined");
    EXPECT_LT(design_rect(card_of("晒背石")).x, design_rect(card_of("晒背木台")).x);
    EXPECT_LT(design_rect(card_of("晒背石")).y, design_rect(card_of("苦草丛")).y);
    EXPECT_EQ(design_rect(card_of("晒背石")).w, 128);
    EXPECT_EQ(design_rect(card_of("晒背石")).h, 84);
    tap(card_of("晒背石"));
    rebuild();
    EXPECT_EQ(main->view_state().decor_item, "stone3");
    EXPECT_EQ(kind(card_of("晒背石")), "active");

    state()["bag"].erase("stone4");
    rebuild();
    EXPECT_TRUE(shows("×0")) << "an item the bag lacks shows 0";
}

TEST_F(Editor, PlacingSelectsTheNewPieceAndShowsItsTools) {
    open();
    tap(button("放入生态缸"));
    ASSERT_EQ(tank().size(), 1u);
    EXPECT_EQ(as_text(tank()[0]["item"]), "plant3");
    EXPECT_DOUBLE_EQ(as_real(tank()[0]["x"]), 0.34);
    EXPECT_DOUBLE_EQ(as_real(tank()[0]["y"]), 0.63);
    EXPECT_EQ(main->view_state().inspect_piece, 0);
    rebuild();
    EXPECT_TRUE(shows("朝向"));
    EXPECT_TRUE(shows("0°"));
    EXPECT_TRUE(shows("拖动移位  ·  双指缩放"));
    ASSERT_NE(percent(), nullptr);
    EXPECT_EQ(percent()->text(), "100%");
    ASSERT_NE(main->built.scale_slider, nullptr);
    EXPECT_EQ(main->built.scale_slider->min, 40);
    EXPECT_EQ(main->built.scale_slider->max, 200);
    EXPECT_EQ(main->built.scale_slider->value(), 100);
    EXPECT_FALSE(main->built.scale_slider->focusable());

    // A second piece goes to the next free spot.
    pages::piece_selected(*main, -1);
    rebuild();
    pages::place_item(*main);
    ASSERT_EQ(tank().size(), 2u);
    EXPECT_DOUBLE_EQ(as_real(tank()[1]["x"]), 0.71);
    EXPECT_EQ(main->view_state().inspect_piece, 1);
}

TEST_F(Editor, TurnsResetAndTakeBackActOnTheSelectedPiece) {
    open();
    pages::place_item(*main);
    rebuild();
    tap(button("右转 30°"));
    EXPECT_EQ(as_int(tank()[0]["angle"]), 30);
    rebuild();
    EXPECT_TRUE(shows("30°")) << "a turn leaves the tools shown with the new angle";
    tap(button("左转 30°"));
    tap(button("左转 30°"));
    EXPECT_EQ(as_int(tank()[0]["angle"]), 330);
    rebuild();
    tap(button("恢复原样"));
    EXPECT_EQ(as_int(tank()[0]["angle"]), 0);
    EXPECT_EQ(main->last_message, "已恢复原始大小和朝向");

    const auto plants = as_int(state()["bag"]["plant3"]);
    rebuild();
    tap(button("收回背包"));
    EXPECT_TRUE(tank().empty());
    EXPECT_EQ(as_int(state()["bag"]["plant3"]), plants + 1);
    EXPECT_EQ(main->view_state().inspect_piece, -1) << "back to the picker";
    rebuild();
    EXPECT_TRUE(shows("放入生态缸"));
}

TEST_F(Editor, SizeStepsAreClampedAndAStepToTheStoredSizeSendsNothing) {
    open();
    pages::place_item(*main);
    rebuild();
    tap(step_button("plus"));
    EXPECT_EQ(as_int(tank()[0]["size_pct"]), 110);
    rebuild();
    tap(step_button("minus"));
    EXPECT_EQ(as_int(tank()[0]["size_pct"]), 100);

    struct Case {
        int stored, step, saved;
    };
    for (auto c : {Case{200, 10, 200}, Case{45, -10, 40}, Case{40, -10, 40}, Case{195, 10, 200}, Case{100, -10, 90}}) {
        state()["tanks"][Rules::slot(state())][0]["size_pct"] = c.stored;
        rebuild();
        pages::adjust_percent(*main, c.step);
        EXPECT_EQ(as_int(tank()[0]["size_pct"]), c.saved) << c.stored << " " << c.step;
        EXPECT_EQ(percent()->text(), std::to_string(c.saved) + "%") << c.stored << " " << c.step;
    }
}

TEST_F(Editor, SliderPreviewsAsItMovesAndSavesOnRelease) {
    open();
    pages::place_item(*main);
    rebuild();
    kit::Slider* slider = main->built.scale_slider;
    ASSERT_NE(slider, nullptr);
    const kit::Rect r = slider->window_rect();
    // Press at the left end (40), drag to the right end (200), let go.
    ui.pointer_move({r.x + 1, r.y + r.h / 2});
    ui.pointer_down({r.x + 1, r.y + r.h / 2});
    EXPECT_EQ(percent()->text(), "40%") << "the label follows while the slider moves";
    EXPECT_EQ(as_int(tank()[0]["size_pct"]), 100) << "nothing is saved while moving";
    ui.pointer_move({r.right() - 1, r.y + r.h / 2});
    ui.pointer_up({r.right() - 1, r.y + r.h / 2});
    EXPECT_EQ(as_int(tank()[0]["size_pct"]), 200);

    // A drag that ends at the stored size sends nothing.
    rebuild();
    const std::size_t before = state()["journal"].size();
    pages::save_percent(*main, 200);
    EXPECT_EQ(as_int(tank()[0]["size_pct"]), 200);
    EXPECT_EQ(state()["journal"].size(), before);
    EXPECT_EQ(percent()->text(), "200%");
}

TEST_F(Editor, WhileBusyAResizeIsNotSentAndTheStoredSizeShows) {
    open();
    pages::place_item(*main);
    rebuild();
    pages::show_percent(*main, 150);
    session->busy = true;
    pages::save_percent(*main, 150);
    session->busy = false;
    EXPECT_EQ(as_int(tank()[0]["size_pct"]), 100);
    EXPECT_EQ(percent()->text(), "100%");
    EXPECT_EQ(main->built.scale_slider->value(), 100);
    EXPECT_EQ(main->last_message, "上一步操作正在保存");
}

TEST_F(Editor, ALocalResizeRefusalIsShownWithTheRulesMessage) {
    open();
    pages::place_item(*main);
    rebuild();
    main->last_message.clear();
    pages::save_percent(*main, 250);  // beyond what the slider offers: the rules refuse it
    EXPECT_EQ(as_int(tank()[0]["size_pct"]), 100);
    EXPECT_EQ(main->last_message, "请选择 40% 至 200% 的大小");
    EXPECT_TRUE(main->redraw_queued) << "the rebuild shows the stored size again";
    rebuild();
    EXPECT_EQ(percent()->text(), "100%");
}

TEST_F(Editor, PlaceButtonRefusals) {
    open();
    // Every spot taken: a toast, nothing sent.
    json& list = state()["tanks"][Rules::slot(state())];
    for (const auto& [x, y] : pages::PLACE_SPOTS) list.push_back(piece(x, y));
    const auto plants = as_int(state()["bag"]["plant3"]);
    pages::place_item(*main);
    EXPECT_EQ(main->last_message, "移动已有物件，给新造景留一处空位");
    EXPECT_EQ(tank().size(), 7u);
    EXPECT_EQ(as_int(state()["bag"]["plant3"]), plants);

    // Sixteen pieces away from every spot: "add" is still sent and the rules refuse it.
    list = json::array();
    for (int i = 0; i < 16; ++i) list.push_back(piece(0.9, 0.22));
    pages::place_item(*main);
    EXPECT_EQ(main->last_message, "生态缸已放满造景");
    EXPECT_EQ(tank().size(), 16u);

    // An item the bag lacks: sent, refused.
    list = json::array();
    state()["bag"]["plant3"] = 0;
    pages::place_item(*main);
    EXPECT_EQ(main->last_message, "背包里没有这件造景");
    EXPECT_TRUE(tank().empty());
    EXPECT_EQ(main->view_state().inspect_piece, -1);
}

TEST_F(Editor, LeavingTheEditorDeselectsAndTheInventoryCanStartItWithAnItem) {
    open();
    pages::place_item(*main);
    ASSERT_EQ(main->view_state().inspect_piece, 0);
    rebuild();
    tap(button("完成"));
    EXPECT_FALSE(main->view_state().edit);
    EXPECT_EQ(main->view_state().inspect_piece, -1);
    rebuild();
    EXPECT_TRUE(shows("个体观察"));

    // The inventory sheet's way in, from another tab: home tab, editor on, nothing selected, its
    // item chosen, so the picker's place button puts that item in.
    main->go("图鉴");
    main->open_sheet(SheetId::Bag);
    rebuild();
    BagSheet::use_item(main->sheets->context(), "wood3", true);
    rebuild();
    EXPECT_EQ(main->view_state().tab, "龟房");
    EXPECT_TRUE(main->view_state().opened == std::nullopt);
    EXPECT_TRUE(shows("自由造景"));
    EXPECT_TRUE(shows("放入生态缸"));
    tap(button("放入生态缸"));
    EXPECT_EQ(as_text(tank().back()["item"]), "wood3");

    // Changing tabs leaves the editor.
    main->go("自然");
    EXPECT_FALSE(main->view_state().edit);
    EXPECT_EQ(main->view_state().inspect_piece, -1);
}

TEST_F(Editor, APressOnTheSceneHoldsThePanelUntilRelease) {
    open();
    pages::place_item(*main);
    pages::place_item(*main);
    rebuild();
    ASSERT_EQ(main->view_state().inspect_piece, 1);
    habitat()->scene().preview_pct = 150;
    pages::piece_selected(*main, 1);
    EXPECT_EQ(habitat()->preview_pct(), 150) << "the same piece keeps its preview";
    rebuild();

    kit::PointerEvent press;
    press.local = {2, 2};  // a corner of the tank, away from every piece
    ASSERT_TRUE(habitat()->pointer_down(press));  // the pointer holds the scene
    ASSERT_TRUE(habitat()->down());
    pages::piece_selected(*main, 0);
    EXPECT_EQ(main->view_state().inspect_piece, 0);
    EXPECT_EQ(habitat()->selected(), 0);
    EXPECT_EQ(habitat()->preview_pct(), 0) << "another piece drops the preview";
    EXPECT_FALSE(main->redraw_queued) << "no rebuild under a held pointer";
    habitat()->pointer_cancel();  // the release reports the selection again
    pages::piece_selected(*main, 0);
    EXPECT_TRUE(main->redraw_queued);
}

TEST_F(Editor, ASelectionOutsideTheListShowsThePicker) {
    open();
    {
        ViewState view = main->view_state();
        view.inspect_piece = 3;
        main->restore(view);
    }
    rebuild();
    EXPECT_TRUE(shows("放入生态缸"));
    main->last_message.clear();
    pages::edit_action(*main, "remove");
    pages::save_percent(*main, 120);
    EXPECT_EQ(main->last_message, "");
}

// The editor of an online account: the server's replies arrive when the test lets them.
class OnlineEditor : public Editor {
protected:
    void open_online() {
        start_online();
        pages::open_editor(*main);
        rebuild();
    }
};

TEST_F(OnlineEditor, APlacedPieceIsSelectedOnlyIfTheEditorIsStillOn) {
    open_online();
    pages::place_item(*main);
    ASSERT_EQ(server->actions_sent(), 1);
    EXPECT_TRUE(session->busy);
    reply();
    EXPECT_EQ(tank().size(), 1u);
    EXPECT_EQ(main->view_state().inspect_piece, 0) << "still editing: the new piece's tools";
    EXPECT_TRUE(shows("朝向"));

    pages::piece_selected(*main, -1);
    pages::place_item(*main);
    pages::open_editor(*main);  // left while the reply is on its way
    reply();
    EXPECT_EQ(tank().size(), 2u);
    EXPECT_FALSE(main->view_state().edit);
    EXPECT_EQ(main->view_state().inspect_piece, -1);
    EXPECT_EQ(habitat()->selected(), -1);
}

TEST_F(OnlineEditor, SizeStepsWhileAnActionIsInFlightSendNothing) {
    open_online();
    pages::place_item(*main);
    reply();
    ASSERT_EQ(main->view_state().inspect_piece, 0);
    pages::edit_action(*main, "rotate", 1);
    ASSERT_TRUE(session->busy);
    tap(step_button("plus"));
    EXPECT_EQ(server->actions_sent(), 2) << "the resize is not sent";
    EXPECT_EQ(main->last_message, "上一步操作正在保存");
    EXPECT_EQ(percent()->text(), "100%");
    EXPECT_EQ(main->built.scale_slider->value(), 100);
    EXPECT_EQ(habitat()->preview_pct(), 0);
    reply();
    EXPECT_EQ(as_int(tank()[0]["angle"]), 30);
    EXPECT_TRUE(shows("30°"));
}

TEST_F(OnlineEditor, StepsAndDragsThatEndAtTheStoredSizeSendNothing) {
    open_online();
    pages::place_item(*main);
    reply();
    const int sent = server->actions_sent();

    // A drag out and back to where it started previews on the way and ends without an action.
    kit::Slider* slider = main->built.scale_slider;
    ASSERT_NE(slider, nullptr);
    const kit::Rect r = slider->window_rect();
    const kit::Vec2 knob{r.x + slider->knob_x() * (r.w / slider->size.x), r.y + r.h / 2};
    ui.pointer_move(knob);
    ui.pointer_down(knob);
    ui.pointer_move({r.right() - 1, knob.y});
    EXPECT_EQ(habitat()->preview_pct(), 200);
    EXPECT_EQ(percent()->text(), "200%");
    ui.pointer_move(knob);
    ui.pointer_up(knob);
    EXPECT_EQ(server->actions_sent(), sent);
    EXPECT_EQ(habitat()->preview_pct(), 0);
    EXPECT_EQ(percent()->text(), "100%");

    // At the ceiling the "+" step clamps to the stored size.
    server_state["tanks"]["pond"][0]["size_pct"] = 200;
    state()["tanks"]["pond"][0]["size_pct"] = 200;
    rebuild();
    tap(step_button("plus"));
    EXPECT_EQ(server->actions_sent(), sent);
    EXPECT_EQ(percent()->text(), "200%");
}

TEST_F(OnlineEditor, AResizeRefusalIsShownOnceBySessionAndTheStoredSizeReturns) {
    open_online();
    pages::place_item(*main);
    reply();
    tap(step_button("plus"));
    EXPECT_EQ(habitat()->preview_pct(), 110) << "the scene keeps the new size while the reply is out";
    main->last_message.clear();
    reply(json{{"ok", false}, {"message", "请选择 40% 至 200% 的大小"}});
    EXPECT_EQ(main->last_message, "请选择 40% 至 200% 的大小");
    EXPECT_EQ(habitat()->preview_pct(), 0);
    EXPECT_EQ(percent()->text(), "100%");

    // A refusal without a message: online it is the session's own text, never the local one.
    tap(step_button("plus"));
    reply(json{{"ok", false}});
    EXPECT_NE(main->last_message, "未能保存大小");
    EXPECT_EQ(percent()->text(), "100%");
    EXPECT_EQ(as_int(tank()[0]["size_pct"]), 100);
}

}  // namespace
}  // namespace velmora::testing_pages
