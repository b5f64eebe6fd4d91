// The entry screens: the login card (its look by platform and token, the form's checks, the
// submit states through a failed and a successful attempt, tabs, Enter and the eye), the
// first-meeting card's three steps played through the real rules, and the journey button's states.
// A real session object runs on fakes; the server is a transport whose answers the test hands out.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "game/velmora.hpp"
#include "support/session_probe.hpp"
#include "ui/entry.hpp"
#include "ui/main.hpp"
#include "ui/style.hpp"
#include "ui_fakes.hpp"

namespace velmora {
namespace {

using namespace ui_test;

class EntryScreens : public ScreenTest {
protected:
    std::shared_ptr<ScriptedServer> server = std::make_shared<ScriptedServer>();

    // Starts the session: on `os`, with a stored token or not, from a local save or fresh.
    void start(const std::string& os = "Linux", bool token = false, const json& save = nullptr) {
        platform->platform_name = os;
        device.platform = os;
        server->at_poll = true;  // answers reach the session at the next poll, as the real transport's
        if (token) write_file("preferences.cfg", json{{"token", "tok-1"}, {"url", ENDPOINT}}.dump());
        if (!save.is_null()) write_file("field-v2.json", save.dump());
        launch(server);
    }
    void write_file(const std::string& name, const std::string& text) {
        std::ofstream(dir.path() / name, std::ios::binary) << text;
    }

    // The main screen's own entry object, which a successful login replaces.
    Entry& entry() { return *main->entry; }

    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    // Widgets of the current tree.
    template <class W = kit::Widget>
    std::vector<W*> all(const std::function<bool(W&)>& want = nullptr) {
        std::vector<W*> out;
        std::function<void(kit::Widget&)> walk = [&](kit::Widget& w) {
            if (!w.visible) return;
            if (auto* t = dynamic_cast<W*>(&w); t && (!want || want(*t))) out.push_back(t);
            for (const auto& c : w.children()) walk(*c);
        };
        walk(ui.root());
        return out;
    }
    kit::Widget* text(const std::string& t) {
        auto found = all<kit::Widget>([&](kit::Widget& w) { return w.text() == t; });
        return found.empty() ? nullptr : found.back();
    }
    kit::Button* button(const std::string& t) {
        auto found = all<kit::Button>([&](kit::Button& b) { return b.label == t; });
        return found.empty() ? nullptr : found.back();
    }
    kit::Button* icon_button(const std::string& icon) {
        auto found = all<kit::Button>([&](kit::Button& b) { return b.icon_id == icon; });
        return found.empty() ? nullptr : found.back();
    }
    kit::TextField* field(const std::string& placeholder) {
        auto found = all<kit::TextField>([&](kit::TextField& f) { return f.placeholder == placeholder; });
        return found.empty() ? nullptr : found.back();
    }
    kit::TextField* account() { return field("3–24 位字母、数字或下划线"); }
    kit::TextField* password() {
        auto found = all<kit::TextField>([](kit::TextField& f) { return f.masked || f.max_length == 128; });
        return found.empty() ? nullptr : found.back();
    }
    std::string hint() {
        auto labels = all<kit::Label>([](kit::Label& l) { return l.color == kit::Color::hex("#994831"); });
        return labels.empty() ? "<no status line>" : labels.back()->text();
    }
    // The rectangle of a widget in the units of the design frame.
    kit::Rect in_frame(const kit::Widget* w) {
        const kit::Affine to_frame = main->frame->world_transform().inverse();
        const kit::Rect r = w->window_rect();
        const kit::Vec2 a = to_frame.apply(r.pos()), b = to_frame.apply({r.right(), r.bottom()});
        return {a.x, a.y, b.x - a.x, b.y - a.y};
    }

    void tap(kit::Widget* w) {
        ASSERT_NE(w, nullptr);
        click(w->window_rect().centre());
        frame();
    }
    // A key as the game shell hands it on: to the focused widget, then to the main screen.
    void press_key(kit::Key k) {
        kit::KeyEvent e;
        e.key = k;
        if (!ui.key(e)) main->key(e);
        frame();
    }
    void type_into(kit::TextField* f, const std::string& s) {
        ASSERT_NE(f, nullptr);
        ui.focus(f);
        ui.text_input(s);
    }
    // Opens the login card from a fresh local trial (the settings sheet's way in).
    void open_gate() {
        session->open_gate();
        frame();
    }

    json last_body() { return json::parse(server->sent.back().body); }
    std::string last_path() { return server->path_of(server->sent.back()); }

    // A successful login reply carrying a state.
    json signed_in(const json& state) {
        return {{"ok", true}, {"handle", "alice"}, {"token", "tok-2"}, {"state", state}, {"now", T0}};
    }
    // A local state at a given first-meeting step.
    json state_at(int intro) {
        json s = session->rules.fresh(T0);
        s["intro"] = intro;
        return s;
    }
};

void expect_color(kit::Color got, kit::Color want, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, 1e-5) << what;
    EXPECT_NEAR(got.g, want.g, 1e-5) << what;
    EXPECT_NEAR(got.b, want.b, 1e-5) << what;
    EXPECT_NEAR(got.a, want.a, 1e-5) << what;
}

}  // namespace

// ---- the login card ---------------------------------------------------------------------------

TEST_F(EntryScreens, TheLoginCardSitsAtTheRightWithItsTitleTabsAndFields) {
    start("Android");
    ASSERT_EQ(session->mode(), Velmora::Mode::Gate);
    kit::Widget* card = main->built.dialog;
    ASSERT_NE(card, nullptr);
    const kit::Rect r = in_frame(card);
    EXPECT_NEAR(r.x, main->width_ui - 546, 0.01);
    EXPECT_NEAR(r.y, 70, 0.01);
    EXPECT_NEAR(r.w, 460, 0.01);
    EXPECT_NEAR(r.h, 580, 0.01);
    auto* panel = dynamic_cast<kit::Panel*>(card);
    ASSERT_NE(panel, nullptr);
    expect_color(panel->style.fill, kit::Color::hex("#fffbf2fa"), "card fill");
    EXPECT_EQ(panel->style.radius, 25);
    EXPECT_EQ(panel->style.border_width, 2);
    expect_color(panel->style.shadow, kit::Color::hex("#1739304d"), "card shadow");
    EXPECT_EQ(panel->style.shadow_size, 23);
    EXPECT_EQ(panel->style.shadow_offset.y, 12);

    EXPECT_NE(text("苔 湾"), nullptr);
    EXPECT_NE(text("T U R T L E   V E L M O R A"), nullptr);
    EXPECT_NE(text("欢迎回来"), nullptr);
    EXPECT_NE(text("登录账号，回到你的龟房。"), nullptr);
    EXPECT_EQ(style::kind_of(style::ButtonKind::Active).fill, button("账号登录")->styles[0].fill);
    EXPECT_EQ(style::kind_of(style::ButtonKind::Plain).fill, button("新用户注册")->styles[0].fill);

    kit::TextField* name = account();
    kit::TextField* secret = field("请输入密码");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(secret, nullptr);
    for (auto [f, masked, limit, right] :
         {std::tuple{name, false, 24u, 15.f}, std::tuple{secret, true, 128u, 56.f}}) {
        SCOPED_TRACE(f->placeholder);
        EXPECT_EQ(f->masked, masked);
        EXPECT_EQ(f->max_length, limit);
        EXPECT_EQ(f->keyboard, masked ? kit::KeyboardType::Password : kit::KeyboardType::Default);
        EXPECT_EQ(f->font_size, 17);
        EXPECT_EQ(f->margin_left, 15);
        EXPECT_EQ(f->margin_right, right);
        expect_color(f->style.border, kit::Color::hex("#c5cbb9"), "field border");
        expect_color(f->focus_style.border, style::GREEN, "focused border");
        EXPECT_NEAR(in_frame(f).w, 372, 0.01);
        EXPECT_NEAR(in_frame(f).h, 52, 0.01);
    }
    // The eye sits inside the password field, at its right end.
    kit::Button* eye = icon_button("eye");
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->tooltip, "显示或隐藏密码");
    EXPECT_GT(in_frame(eye).x, in_frame(secret).right() - 56);
    EXPECT_LE(in_frame(eye).right(), in_frame(secret).right());
    EXPECT_NE(button("登 录"), nullptr);
}

// The player resizes a desktop window while typing: the card follows the new frame at once, and the
// field keeps its text, its caret and selection, and the focus; the password too, still masked.
TEST_F(EntryScreens, ADesktopResizeMovesTheCardAndKeepsTheFieldBeingTypedIn) {
    start();
    open_gate();
    struct Case {
        bool masked;
        const char* typed;
        std::size_t anchor, caret;
        kit::Vec2 window;
        float width_ui;
    };
    const Case cases[] = {{false, "river_keeper", 10, 10, {2400, 1080}, 1600},
                          {true, "correct-horse", 9, 2, {1920, 1080}, 1280},
                          {false, "river_keeper", 0, 12, {3840, 1080}, 1720}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        kit::TextField* before = c.masked ? password() : account();
        ASSERT_NE(before, nullptr);
        before->set_text("");
        type_into(before, c.typed);
        before->select(c.anchor, c.caret);
        const auto builds = main->builds();
        ui.resize(c.window);
        main->on_viewport_resize();
        frame();
        EXPECT_EQ(main->builds(), builds + 1) << "rebuilt for the new size";
        EXPECT_FLOAT_EQ(main->width_ui, c.width_ui);
        EXPECT_NEAR(in_frame(main->built.dialog).x, c.width_ui - 546, 0.01) << "the card follows the frame";

        kit::TextField* after = c.masked ? password() : account();
        ASSERT_NE(after, nullptr);
        EXPECT_NE(after, before) << "a field of the new tree";
        EXPECT_EQ(after->text(), c.typed);
        EXPECT_EQ(after->caret(), c.caret);
        EXPECT_EQ(after->selection(), std::pair(std::min(c.anchor, c.caret), std::max(c.anchor, c.caret)));
        EXPECT_EQ(ui.focused(), after);
        EXPECT_EQ(after->masked, c.masked);
    }
    // Any other rebuild still makes the password field anew and empty.
    kit::TextField* secret = password();
    type_into(secret, "correct-horse");
    tap(button("新用户注册"));
    EXPECT_EQ(password()->text(), "");
}

// On a phone the on-screen keyboard resizes the window: the card stays, and so does the field.
TEST_F(EntryScreens, APhoneResizeWhileTypingLeavesTheCardAsItIs) {
    start("iOS");
    open_gate();
    kit::TextField* f = account();
    type_into(f, "river");
    const auto builds = main->builds();
    ui.resize({1920, 700});
    main->on_viewport_resize();
    frame();
    EXPECT_EQ(main->builds(), builds);
    EXPECT_EQ(account(), f);
    EXPECT_EQ(ui.focused(), f);
}

TEST_F(EntryScreens, BothCardsKeepTheirPlaceOnEveryWindowShape) {
    // Every widget drawn on a card lies inside it: nothing sticks out or is cut at the edge.
    auto inside = [&](kit::Widget* card, const std::string& what) {
        const kit::Rect c = in_frame(card);
        std::function<void(kit::Widget&)> walk = [&](kit::Widget& w) {
            for (const auto& child : w.children()) {
                if (!child->visible) continue;
                const kit::Rect r = in_frame(child.get());
                EXPECT_TRUE(r.x >= c.x - 0.01 && r.y >= c.y - 0.01 && r.right() <= c.right() + 0.01 &&
                            r.bottom() <= c.bottom() + 0.01)
                    << what << ": " << child->type_name() << " \"" << child->text() << "\" at " << r.x << ","
                    << r.y << " " << r.w << "x" << r.h;
                // and no text is cut short with an ellipsis or runs below its box.
                if (auto* l = dynamic_cast<kit::Label*>(child.get())) {
                    const float scale = main->frame->scale;
                    const kit::TextLayout& t = l->layout(engine, scale);
                    if (!l->wrap)
                        EXPECT_TRUE(t.lines.size() == 1 && t.lines[0] == l->text())
                            << what << ": \"" << l->text() << "\" is cut";
                    else
                        EXPECT_LE(t.height, l->size.y * scale + 0.5f) << what << ": \"" << l->text() << "\"";
                }
                walk(*child);
            }
        };
        walk(*card);
    };
    struct Shape {
        float w, h, width_ui;
    };
    start();
    for (const Shape shape : {Shape{1280, 720, 1280}, Shape{1920, 1080, 1280}, Shape{2400, 1080, 1600},
                              Shape{3840, 1080, 1720}}) {
        SCOPED_TRACE(std::to_string(int(shape.w)) + "x" + std::to_string(int(shape.h)));
        ui.resize({shape.w, shape.h});
        main->on_viewport_resize();
        open_gate();
        ASSERT_NEAR(main->width_ui, shape.width_ui, 0.01);
        const kit::Rect card = in_frame(main->built.dialog);
        EXPECT_NEAR(card.x, shape.width_ui - 546, 0.01);
        EXPECT_NEAR(card.y, 70, 0.01);
        inside(main->built.dialog, "login card");
        // The title block stands around its axis at 24.2 % of the frame, clear of the card.
        const kit::Rect title = in_frame(text("苔 湾"));
        EXPECT_NEAR(title.centre().x, shape.width_ui * 0.242, 0.5);
        EXPECT_LT(in_frame(text("T U R T L E   V E L M O R A")).right(), card.x);

        tap(button("返回本地试玩"));
        test_state(*session) = state_at(0);
        main->schedule();
        frame();
        auto intro = all<kit::Panel>([](kit::Panel& p) { return p.size.x == 986 && p.size.y == 580; });
        ASSERT_EQ(intro.size(), 1u);
        const kit::Rect r = in_frame(intro[0]);
        EXPECT_NEAR(r.x, (shape.width_ui - 986) / 2, 0.01);
        EXPECT_NEAR(r.y, 65, 0.01);
        inside(intro[0], "first-meeting card");
    }
}

TEST_F(EntryScreens, TheFootOfTheCardFollowsTheTokenAndThePlatform) {
    struct Case {
        const char* os;
        bool token;
        const char* shows;  // button text, or the cloud note
    };
    for (const Case c :
         {Case{"Linux", true, "重新连接上次账号"}, Case{"Android", true, "重新连接上次账号"},
          Case{"Linux", false, "返回本地试玩"}, Case{"Android", false, "游戏进度随账号同步保存"}}) {
        SCOPED_TRACE(std::string(c.os) + (c.token ? " with a token" : " without a token"));
        TearDown();
        server->waiting.clear();
        start(c.os, c.token);
        if (session->mode() != Velmora::Mode::Gate) open_gate();
        ASSERT_EQ(session->mode(), Velmora::Mode::Gate);
        EXPECT_NE(text(c.shows), nullptr);
        const int foot = int(button("重新连接上次账号") != nullptr) + int(button("返回本地试玩") != nullptr) +
                         int(text("游戏进度随账号同步保存") != nullptr);
        EXPECT_EQ(foot, 1) << "only the first that applies";
        fs::remove(dir.path() / "preferences.cfg");
    }
}

TEST_F(EntryScreens, TheFormIsCheckedBeforeAnythingIsSent) {
    struct Case {
        std::string account, password, hint;
    };
    const std::string handle_rule = "账号需为 3–24 位字母、数字或下划线",
                      secret_rule = "密码至少需要 8 个字符";
    const Case cases[] = {
        {"ab", "password1", handle_rule},
        {"tur-tle", "password1", handle_rule},
        {"乌龟玩家", "password1", handle_rule},
        {"two words", "password1", handle_rule},
        {"   ", "password1", handle_rule},
        {"alice", "1234567", secret_rule},
        {"alice", "", secret_rule},
        {"ab", "1234567", handle_rule},  // the name is checked first
    };
    start();
    open_gate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account + " / " + c.password);
        account()->set_text(c.account);
        password()->set_text(c.password);
        tap(button("登 录"));
        EXPECT_EQ(hint(), c.hint);
        EXPECT_TRUE(server->sent.empty()) << "nothing may be sent";
        // The fields keep their text for the player to mend.
        EXPECT_EQ(account()->text(), c.account);
        EXPECT_EQ(password()->text(), c.password);
        EXPECT_TRUE(button("登 录")->enabled);
    }
}

TEST_F(EntryScreens, AcceptedFormsAreSentAsTypedWithTheNameTrimmed) {
    struct Case {
        std::string account, password, sent_handle;
    };
    const Case cases[] = {
        {" alice", "password1", "alice"},
        {"Bob_99\t", "密码密码密码密码", "Bob_99"},  // eight characters, not bytes, make a password
        {"abc", "        ", "abc"},                  // no rule beyond the length
        {"a23456789012345678901234", "p@ss w0rd ", "a23456789012345678901234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        TearDown();
        server->sent.clear();
        server->waiting.clear();
        start();
        open_gate();
        account()->set_text(c.account);
        password()->set_text(c.password);
        tap(button("登 录"));
        ASSERT_EQ(server->sent.size(), 1u);
        EXPECT_EQ(last_path(), "/account/login");
        EXPECT_EQ(as_text(get(last_body(), "handle")), c.sent_handle);
        EXPECT_EQ(as_text(get(last_body(), "password")), c.password);
    }
}

TEST_F(EntryScreens, TheAccountFieldStopsAtTwentyFourCharacters) {
    start();
    open_gate();
    type_into(account(), "abcdefghijklmnopqrstuvwxy");  // 25
    EXPECT_EQ(account()->text(), "abcdefghijklmnopqrstuvwx");
    EXPECT_EQ(entry().last_handle, "abcdefghijklmnopqrstuvwx");
    type_into(password(), std::string(130, 'p'));
    EXPECT_EQ(utf8_length(password()->text()), 128u);
}

TEST_F(EntryScreens, AFailedLoginLeavesTheCardUsableWithTheServersMessage) {
    start();
    open_gate();
    type_into(account(), "alice");
    type_into(password(), "password1");
    tap(button("登 录"));

    kit::Button* waiting = button("正在登录…");
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting->enabled);
    EXPECT_EQ(hint(), "");
    EXPECT_EQ(ui.focused(), nullptr) << "the keyboard goes away while the attempt is on its way";
    EXPECT_TRUE(session->busy);

    // Pressing again meanwhile sends nothing more.
    entry().submit();
    EXPECT_EQ(server->sent.size(), 1u);

    server->answer(401, {{"ok", false}, {"message", "账号或密码不正确"}});
    frame();
    EXPECT_EQ(session->mode(), Velmora::Mode::Gate);
    EXPECT_EQ(hint(), "账号或密码不正确");
    kit::Button* again = button("登 录");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->enabled);
    EXPECT_EQ(account()->text(), "alice");

    tap(again);
    EXPECT_EQ(server->sent.size(), 2u) << "the button can be pressed again";
    server->fail_connection();
    frame();  // the transport's own message comes back the same way
    EXPECT_EQ(hint(), "暂时连不上服务器，操作可在重连后核对");
    EXPECT_TRUE(button("登 录")->enabled);
}

TEST_F(EntryScreens, ARebuildDuringTheAttemptKeepsTheButtonWaiting) {
    start();
    open_gate();
    account()->set_text("alice");
    password()->set_text("password1");
    tap(button("登 录"));
    main->schedule();
    frame();
    ASSERT_NE(button("正在登录…"), nullptr);
    EXPECT_FALSE(button("正在登录…")->enabled);
    server->answer(200, {{"ok", false}, {"message", "账号或密码不正确"}});
    frame();
    EXPECT_TRUE(button("登 录")->enabled);
    EXPECT_EQ(hint(), "账号或密码不正确");
}

TEST_F(EntryScreens, RegisteringUsesItsOwnTextsAndRoute) {
    start();
    open_gate();
    tap(button("新用户注册"));
    EXPECT_NE(text("初次见面"), nullptr);
    EXPECT_NE(text("创建账号，遇见第一位水边伙伴。"), nullptr);
    ASSERT_NE(field("8–128 个字符"), nullptr);
    EXPECT_EQ(style::kind_of(style::ButtonKind::Active).fill, button("新用户注册")->styles[0].fill);
    account()->set_text("newbie");
    password()->set_text("12345678");
    tap(button("注册并进入苔湾"));
    ASSERT_NE(button("正在注册…"), nullptr);
    EXPECT_EQ(last_path(), "/account/register");
    server->answer(200, {{"ok", false}, {"message", "账号已被注册"}});
    frame();
    EXPECT_NE(button("注册并进入苔湾"), nullptr);
    EXPECT_EQ(hint(), "账号已被注册");
}

TEST_F(EntryScreens, SwitchingTabsKeepsTheNameAndForgetsThePasswordAndStatus) {
    start();
    open_gate();
    session->auth_message = "登录已过期，请重新登录";
    main->schedule();
    frame();
    EXPECT_EQ(hint(), "登录已过期，请重新登录");
    type_into(account(), "alice");
    type_into(password(), "secret-123");
    tap(icon_button("eye"));
    EXPECT_FALSE(password()->masked);

    tap(button("新用户注册"));
    EXPECT_TRUE(entry().register_);
    EXPECT_EQ(account()->text(), "alice");
    EXPECT_EQ(password()->text(), "");
    EXPECT_TRUE(password()->masked);
    EXPECT_EQ(hint(), "");
    EXPECT_EQ(session->auth_message, "");

    const auto builds = main->builds();
    tap(button("新用户注册"));  // the tab already shown
    EXPECT_EQ(main->builds(), builds);

    // While a request is in flight the tabs do nothing.
    session->busy = true;
    tap(button("账号登录"));
    EXPECT_TRUE(entry().register_);
    session->busy = false;
    tap(button("账号登录"));
    EXPECT_FALSE(entry().register_);
    EXPECT_EQ(account()->text(), "alice");
}

TEST_F(EntryScreens, EnterInTheNameMovesOnAndEnterInThePasswordSubmits) {
    start();
    open_gate();
    type_into(account(), "alice");
    press_key(kit::Key::Enter);
    EXPECT_EQ(ui.focused(), password());
    EXPECT_TRUE(server->sent.empty()) << "Enter in the account field does not submit";
    ui.text_input("password1");
    press_key(kit::Key::Enter);
    ASSERT_EQ(server->sent.size(), 1u);
    EXPECT_EQ(as_text(get(last_body(), "password")), "password1");
}

TEST_F(EntryScreens, TheEyeShowsThePasswordUntilTheNextRebuild) {
    start();
    open_gate();
    type_into(password(), "hunter22");
    tap(icon_button("eye"));
    EXPECT_FALSE(password()->masked);
    EXPECT_EQ(password()->shown(), "hunter22");
    tap(icon_button("eye"));
    EXPECT_TRUE(password()->masked);
    tap(icon_button("eye"));
    main->schedule();
    frame();
    EXPECT_TRUE(password()->masked);
    EXPECT_EQ(password()->text(), "") << "the password never survives a rebuild";
}

TEST_F(EntryScreens, StatusIsIgnoredOnceTheCardIsGone) {
    start();
    open_gate();
    tap(button("返回本地试玩"));
    ASSERT_NE(session->mode(), Velmora::Mode::Gate);
    entry().status("账号或密码不正确");  // must not touch the widgets of a discarded card
    entry().toggle_eye();
    entry().submit();
    EXPECT_TRUE(server->sent.empty());
}

TEST_F(EntryScreens, AStoredTokenIsCheckedAndTheReconnectButtonStaysAfterAFailure) {
    start("Linux", true);
    EXPECT_EQ(session->mode(), Velmora::Mode::Gate);
    frame();  // the resume runs at the end of the first frame
    EXPECT_EQ(hint(), "正在核对上次登录…");
    ASSERT_EQ(server->sent.size(), 1u);
    EXPECT_EQ(last_path(), "/me");
    server->fail_connection();
    frame();
    EXPECT_EQ(hint(), "暂时连不上服务器，操作可在重连后核对");
    ASSERT_NE(button("重新连接上次账号"), nullptr);
    EXPECT_EQ(button("返回本地试玩"), nullptr);

    tap(button("重新连接上次账号"));
    ASSERT_EQ(server->sent.size(), 2u);
    EXPECT_EQ(last_path(), "/me");
    server->answer(200, signed_in(state_at(3)));
    frame();
    EXPECT_NE(session->mode(), Velmora::Mode::Gate);
    EXPECT_EQ(session->mode(), Velmora::Mode::Online);
}

TEST_F(EntryScreens, ASuccessfulLoginOpensTheFirstMeetingWithAFreshEntry) {
    start();
    open_gate();
    entry().picked = "N04";
    type_into(account(), "alice");
    type_into(password(), "password1");
    tap(button("登 录"));
    server->answer(200, signed_in(state_at(0)));
    frame();
    ASSERT_NE(session->mode(), Velmora::Mode::Gate);
    EXPECT_NE(text("选一位伙伴，一起安家"), nullptr);
    EXPECT_EQ(entry().last_handle, "") << "the login form starts over after a login";
    EXPECT_EQ(entry().picked, "N01");
    EXPECT_EQ(entry().register_, false);
}

TEST_F(EntryScreens, BackToTheTrialLeavesTheGate) {
    start();
    open_gate();
    tap(button("返回本地试玩"));
    EXPECT_NE(session->mode(), Velmora::Mode::Gate);
    EXPECT_TRUE(session->has_state());
    EXPECT_EQ(button("登 录"), nullptr);
}

// ---- the first meeting ------------------------------------------------------------------------

TEST_F(EntryScreens, EachStepShowsItsLineProgressTitleAndDescription) {
    struct Case {
        int intro;
        const char* line;
        const char* title;
        const char* description;
    };
    const Case cases[] = {
        {0, "水 岸 初 遇    /    01   —   03", "选一位伙伴，一起安家",
         "轻触卡片查看特征。每只龟都需要自己的生态缸，之后可以扩建龟房。"},
        {1, "水 岸 初 遇    /    02   —   03", "第一餐，从一小份开始",
         "投喂后，饱食度会慢慢下降。龟粮用完也有免费基础食物，不必赶着上线。"},
        {2, "水 岸 初 遇    /    03   —   03", "送给你的水岸见面礼",
         "前往自然世界，在荷塘湿地采集水草。工坊能把材料做成可摆放的造景。"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intro);
        test_state(*session) = state_at(c.intro);
        main->schedule();
        frame();
        EXPECT_NE(text(c.line), nullptr);
        EXPECT_NE(text(c.title), nullptr);
        EXPECT_NE(text(c.description), nullptr);
        EXPECT_NE(button("退出登录"), nullptr);
        // The three bars at the top right: green up to the current step.
        auto bars = all<kit::Panel>([&](kit::Panel& p) { return p.size.x == 45 && p.size.y == 4; });
        ASSERT_EQ(bars.size(), 3u);
        for (int i = 0; i < 3; ++i)
            expect_color(bars[std::size_t(i)]->style.fill, c.intro >= i ? style::GREEN : style::EDGE,
                         "bar " + std::to_string(i));
        EXPECT_NEAR(bars[1]->position.x - bars[0]->position.x, 53, 0.01);
    }
}

TEST_F(EntryScreens, StartersArePickedAndTheChosenOneIsAdopted) {
    start("Linux", false, nullptr);
    test_state(*session) = state_at(0);
    main->schedule();
    frame();
    for (const std::string& id : Rules::STARTERS) {
        const std::string name = as_text(get(session->rules.species_record(id), "chinese_name"));
        EXPECT_NE(text(name), nullptr) << id;
        auto covers = all<kit::Button>([&](kit::Button& b) { return b.tooltip == name; });
        ASSERT_EQ(covers.size(), 1u) << id;
        EXPECT_NEAR(covers[0]->size.x, 288, 0.01);
        EXPECT_NEAR(covers[0]->size.y, 246, 0.01);
    }
    // The first features of 中华草龟, joined as the card shows them.
    EXPECT_NE(text("头侧黄绿色细纹  ·  背甲三棱"), nullptr);
    auto chosen_card = [&] {
        auto cards = all<kit::Panel>([](kit::Panel& p) { return p.size.x == 288 && p.size.y == 246; });
        std::vector<std::string> fills;
        for (kit::Panel* p : cards) fills.push_back(p->style.fill == style::MINT ? "MINT" : "PAPER");
        return fills;
    };
    EXPECT_EQ(chosen_card(), (std::vector<std::string>{"MINT", "PAPER", "PAPER"}));
    ASSERT_EQ(all<kit::Picture>([](kit::Picture& p) { return p.icon_id == "check"; }).size(), 1u);

    const std::string n03 = as_text(get(session->rules.species_record("N03"), "chinese_name"));
    auto cover = all<kit::Button>([&](kit::Button& b) { return b.tooltip == n03; });
    ASSERT_EQ(cover.size(), 1u);
    tap(cover[0]);
    EXPECT_EQ(entry().picked, "N03");
    EXPECT_EQ(chosen_card(), (std::vector<std::string>{"PAPER", "MINT", "PAPER"}));

    // Busy: the cards do nothing.
    session->busy = true;
    tap(all<kit::Button>([&](kit::Button& b) { return b.tooltip == "中华草龟"; })[0]);
    EXPECT_EQ(entry().picked, "N03");
    session->busy = false;

    kit::Button* adopt = button("领养" + n03);
    ASSERT_NE(adopt, nullptr);
    EXPECT_EQ(adopt->icon_id, "heart");
    tap(adopt);
    EXPECT_EQ(as_int(get(test_state(*session), "intro")), 1);
    EXPECT_TRUE(has(get(test_state(*session), "turtles"), "N03"));
    EXPECT_EQ(main->last_message, "赤豆已经安家");
    EXPECT_NE(text("第一餐，从一小份开始"), nullptr);
}

TEST_F(EntryScreens, TheFirstMealShowsTheTurtleAndItsSatiety) {
    start();
    test_state(*session) = state_at(0);
    session->action("adopt", {{"id", "N01"}});
    test_state(*session)["turtles"]["N01"]["satiety"] = 37.8;
    frame();
    ASSERT_EQ(as_int(get(test_state(*session), "intro")), 1);
    EXPECT_NE(text("青禾   ·   中华草龟"), nullptr);
    EXPECT_NE(text("饱食度  37%"), nullptr);
    auto fill = all<kit::Panel>([](kit::Panel& p) { return p.size.y == 10 && p.style.fill == style::GREEN; });
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_NEAR(fill[0]->size.x, 367 * 37.8 / 100, 0.01);
    EXPECT_NE(text("安家后可以摆放晒台，观察它爬上岸休息。"), nullptr);

    tap(button("投喂一份龟粮"));
    EXPECT_EQ(main->last_message, "已投下龟粮");
    EXPECT_EQ(as_int(get(test_state(*session), "intro")), 2);
    EXPECT_NE(text("送给你的水岸见面礼"), nullptr);
}

TEST_F(EntryScreens, ARefusedMealStaysOnItsStepWithTheReplyAsAToast) {
    start();
    test_state(*session) = state_at(0);
    session->action("adopt", {{"id", "N01"}});
    test_state(*session)["turtles"]["N01"]["satiety"] = 100;
    frame();
    tap(button("投喂一份龟粮"));
    EXPECT_EQ(main->last_message, "它已经吃饱了，稍后再来");
    EXPECT_GT(main->toast_clock, 0);
    EXPECT_EQ(as_int(get(test_state(*session), "intro")), 1);
    EXPECT_NE(text("第一餐，从一小份开始"), nullptr);
    EXPECT_NE(text("饱食度  100%"), nullptr);
}

TEST_F(EntryScreens, TheMealWithoutAnActiveTurtleOnlyLeadsBackToTheFirstOne) {
    start();
    test_state(*session) = state_at(0);
    session->action("adopt", {{"id", "N04"}});
    test_state(*session)["active"] = "";
    main->schedule();
    frame();
    kit::Button* back = button("返回伙伴的生态缸");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->icon_id, "home");
    EXPECT_EQ(button("投喂一份龟粮"), nullptr);
    EXPECT_EQ(text("安家后可以摆放晒台，观察它爬上岸休息。"), nullptr);
    tap(back);
    EXPECT_EQ(as_text(get(test_state(*session), "active")), "N04");
    EXPECT_NE(button("投喂一份龟粮"), nullptr);
}

TEST_F(EntryScreens, TheGiftNamesTheVoucherAndWelcomeEndsTheFirstMeeting) {
    start();
    test_state(*session) = state_at(2);
    main->schedule();
    frame();
    for (const char* t : {"龟粮 × 6", "放进背包，随时取用", "研究进度 +4 RP", "可探索荷塘湿地", "扩缸券任务"})
        EXPECT_NE(text(t), nullptr) << t;
    const std::string voucher =
        "拍照和采集可抵 " + std::to_string(session->rules.economy_int("welcome_discount")) + " TC";
    EXPECT_NE(text(voucher), nullptr);
    const auto gold =
        all<kit::Picture>([](kit::Picture& p) { return p.size.x == 50 && p.tint == style::GOLD; });
    ASSERT_EQ(gold.size(), 3u);
    EXPECT_EQ(gold[0]->icon_id, "feed");
    EXPECT_EQ(gold[1]->icon_id, "leaf");
    EXPECT_EQ(gold[2]->icon_id, "camera");

    const std::int64_t food = as_int(get(get(test_state(*session), "bag"), "food"));
    tap(button("领取礼包，进入龟房"));
    EXPECT_EQ(as_int(get(test_state(*session), "intro")), 3);
    EXPECT_EQ(as_int(get(get(test_state(*session), "bag"), "food")), food + 6);
    EXPECT_EQ(text("送给你的水岸见面礼"), nullptr) << "the card gives way to the home tab";
}

TEST_F(EntryScreens, LogOutFromTheFirstMeetingAsksThePlayerThenTheServer) {
    start();
    open_gate();
    type_into(account(), "alice");
    type_into(password(), "password1");
    tap(button("登 录"));
    server->answer(200, signed_in(state_at(1)));
    frame();
    const std::size_t sent = server->sent.size();
    ASSERT_NE(button("退出登录"), nullptr);

    // By mouse: the question first; Escape, and "取消", leave everything as it was.
    tap(button("退出登录"));
    EXPECT_NE(text("退出登录？"), nullptr);
    EXPECT_EQ(server->sent.size(), sent);
    press_key(kit::Key::Escape);
    EXPECT_EQ(text("退出登录？"), nullptr);
    tap(button("退出登录"));
    tap(button("取消"));
    EXPECT_EQ(text("退出登录？"), nullptr);
    EXPECT_EQ(server->sent.size(), sent);

    // By keyboard: Tab starts on the quiet answer, so Enter, Enter does not sign out.
    ui.focus(button("退出登录"));
    press_key(kit::Key::Enter);
    ASSERT_NE(text("退出登录？"), nullptr);
    press_key(kit::Key::Tab);
    EXPECT_EQ(ui.focused(), button("取消"));
    press_key(kit::Key::Enter);
    EXPECT_EQ(text("退出登录？"), nullptr);
    EXPECT_EQ(server->sent.size(), sent);

    tap(button("退出登录"));
    tap(button("退出登录"));  // the question's own answer, drawn over the card
    EXPECT_EQ(last_path(), "/account/logout");
    server->answer(200, {{"ok", true}, {"message", ""}});
    frame();
    EXPECT_EQ(session->mode(), Velmora::Mode::Gate);
    EXPECT_NE(button("登 录"), nullptr);
}

TEST_F(EntryScreens, TabStartsOnTheMainActionOfEachCard) {
    struct Case {
        int intro;
        const char* main_action;
    };
    start();
    for (const Case c : {Case{0, "领养中华草龟"}, Case{1, "返回伙伴的生态缸"}, Case{2, "领取礼包，进入龟房"}}) {
        SCOPED_TRACE(c.intro);
        test_state(*session) = state_at(c.intro);
        ui.focus(nullptr);
        main->schedule();
        frame();
        press_key(kit::Key::Tab);
        ASSERT_NE(ui.focused(), nullptr);
        EXPECT_EQ(ui.focused()->text(), c.main_action) << "not 退出登录, drawn first";
    }

    // The login card starts where typing starts: the name, or the password once a name is there.
    TearDown();
    start();
    open_gate();
    press_key(kit::Key::Tab);
    EXPECT_EQ(ui.focused(), account());
    type_into(account(), "alice");
    ui.focus(nullptr);
    main->schedule();
    frame();
    press_key(kit::Key::Tab);
    EXPECT_EQ(ui.focused(), password());
}

TEST_F(EntryScreens, AStoredSignInWhoseServerIsGoneCanBeLeftForTheLocalTrial) {
    const json pending = {{ENDPOINT + std::string("|alice"), {{"route", "/action"}, {"body", {{"op", "feed"}, {"key", "k1"}}}}}};
    write_file("preferences.cfg", json{{"token", "tok-1"}, {"url", ENDPOINT}, {"pending", pending}}.dump());
    start("Linux");
    frame();
    server->fail_connection();
    frame();
    ASSERT_NE(button("重新连接上次账号"), nullptr);

    // Escape asks the same question as the button.
    press_key(kit::Key::Escape);
    EXPECT_NE(text("退出登录，改玩本地试玩？"), nullptr);
    press_key(kit::Key::Escape);
    EXPECT_EQ(text("退出登录，改玩本地试玩？"), nullptr);
    EXPECT_EQ(session->mode(), Velmora::Mode::Gate);

    tap(button("退出并改玩本地试玩"));
    EXPECT_NE(text("在线进度仍保存在服务器上，重新登录即可继续；尚未确认的操作会在重新登录后核对。"), nullptr);
    tap(button("退出并试玩"));
    EXPECT_EQ(session->mode(), Velmora::Mode::Local);
    EXPECT_TRUE(session->has_state());
    const json stored = json::parse(std::ifstream(dir.path() / "preferences.cfg"));
    EXPECT_EQ(stored["token"], "");
    EXPECT_EQ(stored["pending"], pending) << "the unconfirmed action waits for the same account";
    EXPECT_EQ(last_path(), "/account/logout") << "the server is told, should it answer after all";
}

TEST_F(EntryScreens, AnOnlineAccountWalksTheThreeStepsOnTheServersStates) {
    start();
    open_gate();
    type_into(account(), "alice");
    type_into(password(), "password1");
    tap(button("登 录"));
    json server_state = state_at(0);
    server->answer(200, signed_in(server_state));
    frame();
    ASSERT_EQ(session->mode(), Velmora::Mode::Online);

    // Each button posts its op; the card moves on only when the server's state says so.
    auto step = [&](const std::string& press, const std::string& op, const json& args, const std::string& next) {
        SCOPED_TRACE(op);
        tap(button(press));
        ASSERT_EQ(last_path(), "/action");
        EXPECT_EQ(get(last_body(), "op"), op);
        EXPECT_EQ(get(last_body(), "args"), args);
        EXPECT_NE(button(press), nullptr) << "the card stays on its step while the reply is on its way";
        json reply = session->rules.apply(server_state, op, args, T0);
        reply["state"] = server_state;
        reply["now"] = T0;
        server->answer(200, reply);
        frame();
        EXPECT_NE(text(next), nullptr);
    };
    auto cover = [&](const std::string& name) {
        auto found = all<kit::Button>([&](kit::Button& b) { return b.tooltip == name; });
        return found.empty() ? nullptr : found[0];
    };
    tap(cover("麝香动胸龟"));
    step("领养麝香动胸龟", "adopt", {{"id", "N04"}}, "第一餐，从一小份开始");
    ASSERT_EQ(as_int(get(test_state(*session), "intro")), 1);
    step("投喂一份龟粮", "feed", json::object(), "送给你的水岸见面礼");
    step("领取礼包，进入龟房", "welcome", json::object(), "初遇  1/2   ·   拍下第一张照片");
    EXPECT_EQ(as_int(get(test_state(*session), "intro")), 3);
}

// ---- the journey button -----------------------------------------------------------------------

class Journey : public EntryScreens {
protected:
    // Draws the journey button alone into a layer over the page, as the home page would draw it
    // into the frame; only that layer is searched.
    kit::Button* draw(const json& state, bool wild) {
        test_state(*session) = state;
        main->schedule();
        frame();
        kit::Widget* page = main->frame;
        kit::Widget* layer = style::area(page, {0, 0, main->width_ui, FRAME_HEIGHT});
        main->frame = layer;
        entry().journey(*main, wild);
        main->frame = page;
        for (const auto& c : layer->children())
            if (auto* b = dynamic_cast<kit::Button*>(c.get())) return b;
        return nullptr;
    }
    json at(const json& counts, const json& extra = json::object()) {
        json s = state_at(3);
        s["counts"] = counts;
        for (auto& [k, v] : extra.items()) s[k] = v;
        return s;
    }
};

TEST_F(Journey, ShowsTheFirstStateThatApplies) {
    start();
    const std::string discount = std::to_string(session->rules.economy_int("welcome_discount"));
    struct Case {
        const char* what;
        json state;
        bool wild;
        std::string text, icon, kind;
    };
    json no_intro = state_at(3);
    no_intro.erase("intro");
    const Case cases[] = {
        {"no photo yet", at(json::object()), false, "初遇  1/2   ·   拍下第一张照片", "camera", "active"},
        {"no photo, nature tab", at({{"gather", 2}}), true, "初遇  1/2   ·   拍下第一张照片", "camera",
         "active"},
        {"photo, no gathering", at({{"photo", 1}}), false, "初遇  2/2   ·   去自然世界采集", "leaf",
         "active"},
        {"photo, no gathering, nature", at({{"photo", 1}, {"gather", 0}}), true, "初遇  2/2   ·   前往采集",
         "leaf", "active"},
        {"both done", at({{"photo", 1}, {"gather", 3}}), false, "领取扩缸券  ·  抵 " + discount + " TC",
         "check", "warm"},
        {"voucher held", at({{"photo", 1}, {"gather", 1}}, {{"voucher", 40}}), true,
         "扩缸券已就绪  ·  建缸自动抵扣", "check", "warm"},
        {"voucher held before the trips", at(json::object(), {{"voucher", 40}}), false,
         "扩缸券已就绪  ·  建缸自动抵扣", "check", "warm"},
        {"voucher spent", at({{"photo", 1}, {"gather", 1}}, {{"voucher", 0}, {"voucher_used", true}}), false,
         "", "", ""},
        {"first meeting not over", state_at(2), false, "", "", ""},
        {"a state without intro", no_intro, false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::Button* b = draw(c.state, c.wild);
        if (c.text.empty()) {
            EXPECT_EQ(b, nullptr);
            continue;
        }
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->label, c.text);
        EXPECT_EQ(b->icon_id, c.icon);
        EXPECT_EQ(b->styles[0].fill, style::kind_of(c.kind == "warm" ? style::ButtonKind::Warm : style::ButtonKind::Active).fill);
        EXPECT_EQ(b->font_size, 16);
        const kit::Rect r = in_frame(b);
        EXPECT_NEAR(r.x, main->width_ui - 599, 0.01);
        EXPECT_NEAR(r.w, 315, 0.01);
        EXPECT_NEAR(r.h, 43, 0.01);
    }
}

TEST_F(Journey, PressingLeadsToTheNextThingToDo) {
    start();
    // On the home tab the gathering is in the natural world.
    tap(draw(at({{"photo", 1}}), false));
    EXPECT_EQ(main->view_state().tab, "自然");

    // Both trips done: the voucher is claimed through the rules.
    tap(draw(at({{"photo", 1}, {"gather", 1}}), false));
    EXPECT_EQ(as_int(get(test_state(*session), "voucher")), session->rules.economy_int("welcome_discount"));
    EXPECT_EQ(main->last_message, "下次新建生态缸会自动抵扣，最低付 1 TC");

    // A held voucher opens the habitats sheet.
    tap(draw(test_state(*session), false));
    EXPECT_EQ(main->view_state().opened, SheetId::Tanks);
}

}  // namespace velmora
