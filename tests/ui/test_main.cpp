// The main screen frame: the design frame's scaling table, the usable rectangle on phones, the
// coalesced rebuild and what each rebuild shows, the header, the toast clock, the back chain,
// resizing, the habitat view's ownership across rebuilds and the on-screen keyboard on Android.
// A real session object runs on fakes; the widget tree runs without a window.
#include <gtest/gtest.h>

#include <functional>

#include "game/velmora.hpp"
#include "support/session_probe.hpp"
#include "ui/entry.hpp"
#include "ui/main.hpp"
#include "ui/sheets/bag.hpp"
#include "ui/sheets/sheets.hpp"
#include "ui/style.hpp"
#include "ui_fakes.hpp"

namespace velmora {
namespace {

using namespace ui_test;

// A session on fakes, a widget tree of the given window size and the main screen over them.
class Main : public ScreenTest {
protected:
    void start(kit::Vec2 window = {1920, 1080}) {
        device.platform = platform->platform_name;
        launch(std::make_shared<SilentTransport>(), window);
    }

    // The widgets of the current tree whose own text is `text`, in drawing order.
    std::vector<kit::Widget*> with_text(const std::string& text, bool visible_only = true) {
        std::vector<kit::Widget*> out;
        std::function<void(kit::Widget&)> walk = [&](kit::Widget& w) {
            if (visible_only && !w.visible) return;
            if (w.text() == text) out.push_back(&w);
            for (const auto& c : w.children()) walk(*c);
        };
        walk(ui.root());
        return out;
    }
    kit::Button* button(const std::string& text) {
        for (kit::Widget* w : with_text(text))
            if (auto* b = dynamic_cast<kit::Button*>(w)) return b;
        return nullptr;
    }
    kit::Button* icon_button(const std::string& icon) {
        kit::Button* found = nullptr;
        std::function<void(kit::Widget&)> walk = [&](kit::Widget& w) {
            if (!w.visible) return;
            if (auto* b = dynamic_cast<kit::Button*>(&w); b && b->icon_id == icon) found = b;
            for (const auto& c : w.children()) walk(*c);
        };
        walk(ui.root());
        return found;
    }
    void tap(kit::Widget* w) {
        ASSERT_NE(w, nullptr);
        click(w->window_rect().centre());
    }
    bool escape() {
        kit::KeyEvent e;
        e.key = kit::Key::Escape;
        return ui.key(e) || main->key(e);
    }
};

void expect_color(kit::Color got, kit::Color want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 1e-5) << what;
    EXPECT_NEAR(got.g, want.g, 1e-5) << what;
    EXPECT_NEAR(got.b, want.b, 1e-5) << what;
    EXPECT_NEAR(got.a, want.a, 1e-5) << what;
}

}  // namespace

// ---- pure rules of the frame ------------------------------------------------------------------

TEST(FrameLayout, ScalesTheDesignFrameIntoTheWindowAsTheTableSays) {
    struct Case {
        float w, h, scale, width_ui, x, y;
    };
    const Case cases[] = {
        {1920, 1080, 1.5f, 1280, 0, 0},    // 16:9 exactly
        {2400, 1080, 1.5f, 1600, 0, 0},    // between 16:9 and 1720:720: fills the window
        {3840, 1080, 1.5f, 1720, 630, 0},  // wider: 2580 pixels of frame, bands of 630
        {1280, 1024, 1.0f, 1280, 0, 152},  // narrower: bands of 152 above and below
        {1720, 720, 1.0f, 1720, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)));
        FrameLayout l = frame_layout({0, 0, c.w, c.h});
        EXPECT_FLOAT_EQ(l.scale, c.scale);
        EXPECT_FLOAT_EQ(l.width_ui, c.width_ui);
        EXPECT_FLOAT_EQ(l.position.x, c.x);
        EXPECT_FLOAT_EQ(l.position.y, c.y);
    }
    EXPECT_FLOAT_EQ(frame_layout({0, 0, 3840, 1080}).width_ui * 1.5f, 2580);
    EXPECT_FLOAT_EQ(frame_layout({100, 40, 1280, 720}).position.x, 100)
        << "placed inside the usable rectangle";
    EXPECT_EQ(frame_layout({0, 0, 0, 0}).scale, 0) << "a window of zero size gives no frame";
    EXPECT_EQ(frame_layout({0, 0, 1920, 0}).scale, 0);
}

TEST(UsableRect, PhonesKeepClearOfALandscapeSafeAreaOnly) {
    const kit::Vec2 window{1200, 540};
    const kit::Vec2 screen{2400, 1080};  // twice the window's units
    const kit::Rect landscape{100, 0, 2200, 1000};
    const kit::Rect portrait{0, 100, 1080, 2200};
    EXPECT_EQ(usable_rect(window, "Android", landscape, screen), (kit::Rect{50, 0, 1100, 500}));
    EXPECT_EQ(usable_rect(window, "iOS", landscape, screen), (kit::Rect{50, 0, 1100, 500}));
    EXPECT_EQ(usable_rect(window, "Android", portrait, screen), (kit::Rect{0, 0, 1200, 540}))
        << "portrait: whole window";
    EXPECT_EQ(usable_rect(window, "Linux", landscape, screen), (kit::Rect{0, 0, 1200, 540}))
        << "desktops ignore it";
    EXPECT_EQ(usable_rect(window, "Android", {}, screen), (kit::Rect{0, 0, 1200, 540}))
        << "no safe area known";
    EXPECT_EQ(usable_rect(window, "Android", landscape, {}), (kit::Rect{0, 0, 1200, 540}))
        << "no screen size known";
    // A safe area reaching past the window is cut to it.
    EXPECT_EQ(usable_rect(window, "Android", {-200, 0, 2800, 1080}, screen), (kit::Rect{0, 0, 1200, 540}));
}

TEST(GroupNumber, PutsACommaBeforeEveryGroupOfThreeDigits) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {100000, "100,000"},
        {-1234, "-1,234"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(group_number(value), text) << value;
}

TEST(DayNumber, CountsWholeDaysSinceCreationFromOne) {
    const json state = {{"created", T0}};
    EXPECT_EQ(day_number(state, T0), 1);
    EXPECT_EQ(day_number(state, T0 + 86399), 1);
    EXPECT_EQ(day_number(state, T0 + 86400), 2);
    EXPECT_EQ(day_number(state, T0 - 90000), 1) << "a clock before the creation still reads day 1";
    EXPECT_EQ(day_number(json::object(), T0), 1);
    // A damaged save at the ends of the range counts without overflowing.
    const json ancient = {{"created", INT64_MIN}};
    EXPECT_EQ(day_number(ancient, INT64_MAX), INT64_MAX / Rules::DAY + 1);
    EXPECT_EQ(day_number({{"created", INT64_MAX}}, INT64_MIN), 1);
}

// ---- the frame on a window ---------------------------------------------------------------------

TEST_F(Main, TheFirstFrameIsBuiltAtOnceScaledAndCentredInTheWindow) {
    start({3840, 1080});
    ASSERT_NE(main->frame, nullptr);
    EXPECT_EQ(main->builds(), 1u);
    EXPECT_FLOAT_EQ(main->frame->scale, 1.5f);
    EXPECT_FLOAT_EQ(main->width_ui, 1720);
    EXPECT_EQ(main->frame->position, (kit::Vec2{630, 0}));
    EXPECT_EQ(main->frame->size, (kit::Vec2{1720, 720}));
    EXPECT_EQ(main->last_size, (kit::Vec2{3840, 1080}));
    EXPECT_EQ(main->frame->pointer, kit::PointerMode::Ignore) << "the frame itself is pass-through";
    // Local trial without an introduction: no backdrop, a paper background, the home tab.
    EXPECT_FALSE(main->entry_art->visible);
    EXPECT_EQ(main->view_state().tab, "龟房");
    EXPECT_FALSE(with_text("我的龟房").empty());
}

TEST_F(Main, RequestsWithinOneFrameGiveOneRebuildAndARequestDuringTheRebuildOneMore) {
    start();
    const auto before = main->builds();
    main->schedule();
    session->changed.emit();
    main->schedule();
    EXPECT_TRUE(main->redraw_queued);
    EXPECT_EQ(device.queued.size(), 1u) << "coalesced into one end-of-frame rebuild";
    EXPECT_EQ(main->builds(), before) << "nothing is rebuilt before the end of the frame";
    device.end_frame();
    EXPECT_EQ(main->builds(), before + 1);
    EXPECT_FALSE(main->redraw_queued);

    // A notification sent while building asks for one more rebuild, in the next frame.
    device.queued.push_back([this] { session->changed.emit(); });  // as a handler in the frame-end work would
    device.end_frame();
    EXPECT_EQ(device.queued.size(), 1u);
    device.end_frame();
    EXPECT_EQ(main->builds(), before + 2);
}

TEST_F(Main, AnActionRebuildsOnceAndItsMessageBecomesAToast) {
    start();
    const auto before = main->builds();
    session->action("adopt", {{"id", "N01"}});
    frame();
    EXPECT_EQ(main->builds(), before + 1);
    ASSERT_NE(main->built.toast, nullptr);
    EXPECT_TRUE(main->built.toast->visible);
    EXPECT_FALSE(main->last_message.empty());
    EXPECT_EQ(main->built.toast_text->text(), main->last_message);
}

TEST_F(Main, TheToastStaysThreePointTwoSecondsAfterTheLatestMessageAcrossRebuilds) {
    start();
    main->message("");
    EXPECT_FALSE(main->built.toast->visible) << "an empty message is ignored";
    main->message("第一条");
    EXPECT_TRUE(main->built.toast->visible);
    for (int i = 0; i < 60; ++i) frame();  // one second
    main->message("第二条");
    EXPECT_EQ(main->built.toast_text->text(), "第二条") << "replaced at once";
    for (int i = 0; i < 60; ++i) frame();
    main->schedule();
    frame();  // a rebuild in the middle keeps it
    EXPECT_TRUE(main->built.toast->visible);
    EXPECT_EQ(main->built.toast_text->text(), "第二条");
    for (int i = 0; i < 130; ++i) frame();  // 3.183 s after the second message
    EXPECT_TRUE(main->built.toast->visible);
    frame();
    frame();  // 3.2 s
    EXPECT_FALSE(main->built.toast->visible);
    main->schedule();
    frame();
    EXPECT_FALSE(main->built.toast->visible) << "a rebuild after the time is up draws it hidden";
}

TEST_F(Main, TheHeaderPlacesTheTabsAroundTheCentreAndMarksTheCurrentOne) {
    start({2400, 1080});  // width_ui 1600
    test_state(*session)["tc"] = 1234567;
    main->go("图鉴");
    frame();
    const char* names[] = {"龟房", "自然", "图鉴", "手账"};
    const char* tips[] = {"我的生态缸", "探索自然生态世界", "查看物种图鉴", "翻阅生活手账"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        kit::Button* b = button(names[i]);
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->position.x, 1600 / 2 - 224 + 111 * i);
        EXPECT_FLOAT_EQ(b->size.x, 99);
        EXPECT_EQ(b->font_size, 17);
        EXPECT_EQ(b->tooltip, tips[i]);
        expect_color(b->styles[0].fill, i == 2 ? style::MINT : style::CLEAR,
                     "active only for the current tab");
    }
    EXPECT_FALSE(with_text("1,234,567 TC").empty());
    kit::Button* settings = icon_button("settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->text(), "");
    EXPECT_EQ(settings->tooltip, "游戏设置与账号");
    tap(settings);
    frame();
    EXPECT_EQ(main->view_state().opened, SheetId::Settings);
    EXPECT_FALSE(with_text("PREFERENCES").empty());
}

TEST_F(Main, TheHeadlineShowsSeasonAndDayByTheGameClock) {
    start();
    clock->system = T0 + 86399;
    main->schedule();
    frame();
    EXPECT_FALSE(with_text("春季   ·   第 1 天").empty());
    clock->system = T0 + 86400;
    main->schedule();
    frame();
    EXPECT_FALSE(with_text("春季   ·   第 2 天").empty());
    const int season_days = int(as_int(get(get(session->rules.catalog, "economy"), "season_days"), 0));
    if (season_days > 0) {
        clock->system = T0 + std::int64_t(season_days) * 86400;
        main->schedule();
        frame();
        EXPECT_FALSE(with_text("夏季   ·   第 " + std::to_string(season_days + 1) + " 天").empty());
    }
}

TEST_F(Main, TabsSheetsAndSpeciesNavigateAsAsked) {
    start();
    tap(button("自然"));
    frame();
    EXPECT_EQ(main->view_state().tab, "自然");
    EXPECT_FALSE(with_text("自然生态世界").empty());
    main->sheets->sheet<BagSheet>().page = 3;
    main->show_species("R04");
    frame();
    EXPECT_EQ(main->view_state().opened, SheetId::SpeciesPlate);
    EXPECT_EQ(main->view_state().detail_id, "R04");
    EXPECT_EQ(main->sheets->sheet<BagSheet>().page, 3) << "each sheet keeps its own page";
    EXPECT_FALSE(with_text("SPECIES PLATE").empty());
    ASSERT_NE(main->built.overlay, nullptr);
    ASSERT_NE(main->built.modal_body, nullptr);
    EXPECT_EQ(main->built.modal_body->size, (kit::Vec2{830, 442}));

    // The veil swallows taps: the tab button beneath it does nothing.
    tap(button("龟房"));
    frame();
    EXPECT_EQ(main->view_state().tab, "自然");
    EXPECT_EQ(main->view_state().opened, SheetId::SpeciesPlate);

    {
        ViewState view = main->view_state();
        view.edit = true;
        view.focus_view = true;
        view.inspect_piece = 2;
        main->restore(view);
    }
    main->go("手账");
    frame();
    EXPECT_EQ(main->view_state().tab, "手账");
    EXPECT_TRUE(main->view_state().opened == std::nullopt);
    EXPECT_FALSE(main->view_state().edit);
    EXPECT_FALSE(main->view_state().focus_view);
    EXPECT_EQ(main->view_state().inspect_piece, -1);
}

TEST_F(Main, EscapeClosesTheSheetThenLeavesTheFocusViewThenGoesHome) {
    start();
    main->go("自然");
    frame();
    main->toggle_focus();
    main->open_sheet(SheetId::Bag);
    frame();
    EXPECT_TRUE(main->habitat->parent() == main->frame) << "the focus view holds the scene over the frame";

    EXPECT_TRUE(escape());
    frame();
    EXPECT_TRUE(main->view_state().opened == std::nullopt);
    EXPECT_TRUE(main->view_state().focus_view);
    EXPECT_TRUE(escape());
    frame();
    EXPECT_FALSE(main->view_state().focus_view);
    EXPECT_EQ(main->view_state().tab, "自然");
    EXPECT_TRUE(escape());
    frame();
    EXPECT_EQ(main->view_state().tab, "龟房");

    {
        ViewState view = main->view_state();
        view.edit = true;
        view.inspect_piece = 1;
        main->restore(view);
    }
    EXPECT_TRUE(escape());
    frame();
    EXPECT_FALSE(main->view_state().edit) << "the editor is left before going home";
    EXPECT_EQ(main->view_state().inspect_piece, -1);

    kit::KeyEvent back;
    back.key = kit::Key::Back;
    main->open_sheet(SheetId::Care);
    frame();
    EXPECT_TRUE(main->key(back));
    EXPECT_TRUE(main->view_state().opened == std::nullopt) << "the back request follows the same chain";
    kit::KeyEvent other;
    other.key = kit::Key::Left;
    EXPECT_FALSE(main->key(other));
}

TEST_F(Main, TheGateForgetsTheViewStateAndEscapeLeadsBackToTheTrial) {
    start();
    main->go("图鉴");
    frame();
    main->open_sheet(SheetId::Research);
    {
        ViewState view = main->view_state();
        view.focus_view = true;
        view.edit = true;
        main->restore(view);
    }
    main->message("进度已保存");
    frame();
    Sheets* old_sheets = main->sheets.get();
    session->open_gate();
    frame();
    EXPECT_TRUE(main->view_state().opened == std::nullopt);
    EXPECT_EQ(main->view_state().tab, "龟房");
    EXPECT_FALSE(main->view_state().focus_view);
    EXPECT_FALSE(main->view_state().edit);
    EXPECT_NE(main->sheets.get(), old_sheets) << "every sheet's page and mode start afresh";
    EXPECT_EQ(main->toast_clock, 0);
    EXPECT_EQ(main->built.toast, nullptr) << "the login screen has no toast";
    EXPECT_TRUE(main->entry_art->visible);
    expect_color(main->entry_art->tint, style::NO_TINT, "untinted in gate mode");
    EXPECT_EQ(main->entry_art->fit, kit::Fit::Cover);
    EXPECT_EQ(main->entry_art->rect(), (kit::Rect{-2, -2, 1924, 1084}))
        << "2 units beyond each edge of the window";
    EXPECT_NE(main->built.dialog, nullptr) << "the login card is the dialog";
    EXPECT_TRUE(with_text("龟房").empty()) << "no header in gate mode";

    // The way back to the local trial, and a failed login's message on the card.
    main->on_connected(false, "账号或密码不正确");
    EXPECT_FALSE(with_text("账号或密码不正确").empty());
    tap(button("返回本地试玩"));
    frame();
    EXPECT_NE(session->mode(), Velmora::Mode::Gate);
    EXPECT_FALSE(main->entry_art->visible);
    EXPECT_FALSE(with_text("我的龟房").empty());

    // Without a stored sign-in, Escape on the card is the same way back.
    session->open_gate();
    frame();
    ASSERT_EQ(session->mode(), Velmora::Mode::Gate);
    EXPECT_TRUE(escape());
    frame();
    EXPECT_EQ(session->mode(), Velmora::Mode::Local);
}

TEST_F(Main, ASuccessfulConnectionReplacesTheEntryScreensAndClosesTheSheet) {
    start();
    main->open_sheet(SheetId::Settings);
    frame();
    Entry* old_entry = main->entry.get();
    main->on_connected(true, "");
    EXPECT_NE(main->entry.get(), old_entry);
    frame();
    EXPECT_TRUE(main->view_state().opened == std::nullopt);
    // A status for a card that is gone is dropped, not written into a dead tree.
    main->entry->status("迟到的消息");
    EXPECT_TRUE(with_text("迟到的消息").empty());
}

TEST_F(Main, TheIntroductionDimsTheBackdropAndShowsNoHeaderOrSheet) {
    start();
    test_state(*session)["intro"] = 1;
    main->open_sheet(SheetId::Bag);
    frame();
    EXPECT_TRUE(main->entry_art->visible);
    expect_color(main->entry_art->tint, kit::Color::hex("#a6b8b4"), "dimmed");
    EXPECT_TRUE(main->view_state().opened == std::nullopt);
    EXPECT_TRUE(with_text("龟房").empty());
    EXPECT_FALSE(with_text("第一餐，从一小份开始").empty());
    EXPECT_TRUE(escape()) << "the chain ends in going home, which leaves the card as it is";
    frame();
    EXPECT_FALSE(with_text("第一餐，从一小份开始").empty());
    test_state(*session)["intro"] = 3;
    main->schedule();
    frame();
    EXPECT_FALSE(main->entry_art->visible);
    EXPECT_FALSE(with_text("我的龟房").empty());
}

TEST_F(Main, TheHabitatViewOutlivesEveryRebuildAndIsLentWhereShown) {
    start();
    kit::Widget* view = main->habitat;
    ASSERT_TRUE(main->habitat_attached());
    EXPECT_EQ(view->ui(), &ui);
    for (const char* where : {"自然", "图鉴", "龟房"}) {
        main->go(where);
        frame();
        EXPECT_EQ(main->habitat, view) << where;
    }
    EXPECT_TRUE(main->habitat_attached());
    main->go("图鉴");
    frame();
    EXPECT_FALSE(main->habitat_attached()) << "the field guide does not show the scene";
    EXPECT_FALSE(view->visible_in_tree());
    main->go("龟房");
    frame();
    // A press on the scene (a drag in progress) survives a rebuild in the middle of it.
    const kit::Vec2 c = view->window_rect().centre();
    ui.pointer_move(c);
    ui.pointer_down(c);
    ASSERT_EQ(ui.pressed(), view);
    main->schedule();
    frame();
    EXPECT_EQ(ui.pressed(), view);
    ui.pointer_up(c);
    // Attached inside the new frame, filling the scene box.
    kit::Widget* p = view;
    while (p && p != main->frame) p = p->parent();
    EXPECT_EQ(p, main->frame);
    EXPECT_EQ(view->size, (kit::Vec2{1280 - 390, 416}));

    main.reset();
    EXPECT_TRUE(ui.root().children().empty()) << "the frame, the backdrop and the view went with the screen";
}

// On a phone the on-screen keyboard resizes the window (a desktop resize is in the entry tests).
TEST_F(Main, OnAPhoneAResizeRebuildsOnlyWhenTheUsableSizeChangedAndNoFieldHasFocus) {
    platform->platform_name = "iOS";
    start();
    const auto builds = main->builds();
    ui.resize({1921, 1081});
    main->on_viewport_resize();
    EXPECT_FALSE(main->redraw_queued) << "under 2 units";

    auto* field = main->frame->add<kit::TextField>();
    field->set_rect(10, 10, 200, 40);
    ui.focus(field);
    ASSERT_EQ(ui.focused(), field);
    ui.resize({1280, 400});
    main->on_viewport_resize();
    EXPECT_FALSE(main->redraw_queued) << "never while a field has focus";
    frame();
    EXPECT_EQ(main->builds(), builds);

    ui.focus(nullptr);
    main->on_viewport_resize();
    EXPECT_TRUE(main->redraw_queued);
    frame();
    EXPECT_EQ(main->builds(), builds + 1);
    EXPECT_EQ(main->last_size, (kit::Vec2{1280, 400}));
    EXPECT_FLOAT_EQ(main->frame->scale, 400.f / 720);
}

TEST_F(Main, AZeroSizedWindowLeavesThePreviousTree) {
    start();
    kit::Widget* before = main->frame;
    ui.resize({0, 0});
    main->on_viewport_resize();
    frame();
    EXPECT_EQ(main->frame, before);
    ui.resize({1920, 1080});
    main->on_viewport_resize();
    frame();
    EXPECT_NE(main->frame, nullptr);
    EXPECT_FLOAT_EQ(main->frame->scale, 1.5f);
}

TEST_F(Main, AWorkerWithoutStateDrawsNothing) {
    platform->user_args = {"--worker"};
    start();
    EXPECT_EQ(main->frame, nullptr);
    main->schedule();
    frame();
    EXPECT_EQ(main->frame, nullptr);
    EXPECT_EQ(main->builds(), 0u);
}

TEST_F(Main, OnAndroidTheDialogRisesJustAboveTheKeyboardAndReturnsToRest) {
    platform->platform_name = "Android";
    device.screen = {2400, 1080};  // screen pixels equal window units here
    start({2400, 1080});
    ASSERT_EQ(session->mode(), Velmora::Mode::Gate);
    ASSERT_NE(main->built.dialog, nullptr);
    EXPECT_FLOAT_EQ(main->built.dialog->position.y, 70);
    auto* field = main->built.dialog->add<kit::TextField>();
    field->set_rect(40, 500, 372, 52);  // bottom 622 design units down the frame, at rest
    ui.focus(field);

    device.keyboard = 500;  // its top at 580 window units
    frame();
    EXPECT_NEAR(field->window_rect().bottom(), 580 - 14, 0.01) << "14 units above the keyboard";
    frame();
    EXPECT_NEAR(field->window_rect().bottom(), 580 - 14, 0.01) << "and it stays there";

    device.keyboard = 100;  // low keyboard: the field is clear of it at rest
    frame();
    EXPECT_FLOAT_EQ(main->built.dialog->position.y, 70) << "never below its rest position";

    device.keyboard = 500;
    frame();
    ui.focus(nullptr);
    frame();
    EXPECT_FLOAT_EQ(main->built.dialog->position.y, 70);
}

TEST_F(Main, OffAndroidTheDialogNeverMoves) {
    device.screen = {1920, 1080};
    start();
    main->open_sheet(SheetId::Settings);
    frame();
    auto* field = main->built.dialog->add<kit::TextField>();
    field->set_rect(40, 500, 372, 52);
    ui.focus(field);
    device.keyboard = 500;
    frame();
    EXPECT_FLOAT_EQ(main->built.dialog->position.y, 70);
}

}  // namespace velmora
