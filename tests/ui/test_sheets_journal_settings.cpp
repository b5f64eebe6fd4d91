// The preferences sheet (the two switches and their file, the account column), the credits sheet
// with the packaged licence texts, and the one-line text field of the online sheets.
#include <fstream>

#include "online_fixture.hpp"
#include "support/session_probe.hpp"

namespace velmora::sheets_test {
namespace {

json stored_prefs(const Velmora& v) {
    std::ifstream in(v.prefs_path());
    return json::parse(in, nullptr, false);
}

class Preferences : public OnlineSheets {
protected:
    kit::Button* switch_after(const std::string& label) {
        // Each setting's button shares its row with its label.
        auto labels = with_text(label, main->built.modal_body);
        if (labels.empty()) return nullptr;
        const float y = labels[0]->window_rect().centre().y;
        for (const char* text : {"已开启", "已关闭"})
            for (kit::Button* b : buttons(text))
                if (std::abs(b->window_rect().centre().y - y) < 6) return b;
        return nullptr;
    }
};

TEST_F(Preferences, TheSoundSwitchReadsItsStateAndStoresTheChoice) {
    session->set_audio(false);
    open("设置");
    kit::Button* sound = switch_after("环境水声");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->label, "已关闭");
    EXPECT_EQ(sound->icon_id, "mute");
    EXPECT_EQ(kind(sound), "outlined");

    tap(sound);
    sound = switch_after("环境水声");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->label, "已开启");
    EXPECT_EQ(sound->icon_id, "volume");
    EXPECT_EQ(kind(sound), "active");
    EXPECT_EQ(stored_prefs(*session)["sound"], true);
}

TEST_F(Preferences, TheAnimationSwitchChangesOnlyMotionAndSurvivesARestart) {
    open("设置");
    const bool sound = is_true(get(test_prefs(*session), "sound"));
    kit::Button* motion = switch_after("水纹与肢体动画");
    ASSERT_NE(motion, nullptr);
    ASSERT_EQ(motion->label, "已开启");
    EXPECT_EQ(motion->icon_id, "wave");
    tap(motion);
    motion = switch_after("水纹与肢体动画");
    EXPECT_EQ(motion->label, "已关闭");
    EXPECT_EQ(motion->icon_id, "wave");
    EXPECT_EQ(kind(motion), "outlined");
    EXPECT_EQ(is_true(get(test_prefs(*session), "sound")), sound);

    main.reset();
    session.reset();
    start();
    EXPECT_FALSE(is_true(get(test_prefs(*session), "motion")));
    EXPECT_EQ(is_true(get(test_prefs(*session), "sound")), sound);
    open("设置");
    EXPECT_EQ(switch_after("水纹与肢体动画")->label, "已关闭");
}

TEST_F(Preferences, TheLocalTrialOffersSigningIn) {
    open("设置");
    EXPECT_TRUE(shows("在线龟房"));
    EXPECT_TRUE(shows("登录后可同步在线进度。试玩和在线龟房的物资独立保存。"));
    EXPECT_EQ(button("退出登录"), nullptr);
    EXPECT_FALSE(shows("已连接"));
    kit::Button* sign_in = button("登录或注册");
    ASSERT_NE(sign_in, nullptr);
    EXPECT_EQ(kind(sign_in), "primary");
    EXPECT_EQ(sign_in->icon_id, "cloud");
    tap(sign_in);
    EXPECT_EQ(session->mode(), Velmora::Mode::Gate);
    EXPECT_EQ(main->view_state().opened, std::nullopt);
}

TEST_F(Preferences, SignedInTheAccountColumnCarriesTheNameAndSignsOut) {
    sign_in("alice");
    open("设置");
    EXPECT_TRUE(shows("alice 的龟房"));
    EXPECT_TRUE(shows("已连接"));
    EXPECT_TRUE(shows("领养、造景、库存与市集交易会同步到当前账号。"));
    EXPECT_EQ(button("登录或注册"), nullptr);

    press("进入好友与展览");
    EXPECT_EQ(main->view_state().opened, SheetId::Community);
    EXPECT_EQ(server->paths().back(), "/community");
    reply("/community", json{{"ok", true}});

    open("设置");
    kit::Button* out = button("退出登录");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(kind(out), "outlined");
    EXPECT_EQ(out->icon_id, "back");
    tap(out);
    EXPECT_NE(server->paths().back(), "/account/logout") << "the player is asked first";
    const auto answers = with_text("退出登录", main->frame);  // the question's answer lies over the sheet
    ASSERT_FALSE(answers.empty());
    tap(answers.back());
    EXPECT_EQ(server->paths().back(), "/account/logout");
}

TEST_F(Preferences, OnlineThePasswordCanBeChangedAndEverySessionEnded) {
    sign_in();
    open("设置");
    std::vector<kit::TextField*> fields = all_of<kit::TextField>();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0]->placeholder, "当前密码");
    EXPECT_TRUE(fields[0]->masked);
    EXPECT_TRUE(fields[1]->masked);
    type_into(fields[0], "password-1");
    type_into(fields[1], "password-2");
    press("更改密码");
    ASSERT_EQ(server->paths().back(), "/account/password");
    json body = ScriptedServer::body_of(server->sent.back());
    EXPECT_EQ(body["password"], "password-1");
    EXPECT_EQ(body["new_password"], "password-2");
    reply("/account/password", json{{"ok", true}, {"message", "密码已更改，其他设备上的登录已失效"}});
    EXPECT_EQ(session->mode(), Velmora::Mode::Online);

    kit::Button* everywhere = button("在所有设备上退出");
    ASSERT_NE(everywhere, nullptr);
    EXPECT_EQ(kind(everywhere), "outlined");
    tap(everywhere);
    EXPECT_EQ(server->paths().back(), "/account/logout_all");
    reply("/account/logout_all", json{{"ok", true}, {"message", "已在所有设备上退出登录"}});
    EXPECT_EQ(session->mode(), Velmora::Mode::Gate);
}

TEST_F(Preferences, TheLeftColumnLeadsToTheTutorialTheCommunityAndTheCredits) {
    struct Case {
        const char* button;
        const char* icon;
        const char* kind;
        const char* opens;
    };
    for (const Case& c :
         {Case{"新手指引", "book", "outlined", "教学"}, Case{"好友与展览", "users", "outlined", "好友与展览"},
          Case{"制作信息与许可", "book", "plain", "制作信息"}}) {
        SCOPED_TRACE(c.button);
        open("设置");
        kit::Button* b = button(c.button);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->icon_id, c.icon);
        EXPECT_EQ(kind(b), c.kind);
        tap(b);
        EXPECT_EQ(main->view_state().opened, sheet_titled(c.opens));
    }
    open("设置");
    EXPECT_TRUE(shows("在线进度随账号保存。照片原图只保存在当前设备，请妥善备份。"));
}

TEST_F(Preferences, OnDesktopsQuittingSavesFirstAndEndsTheGame) {
    for (const char* platform : {"Linux", "Windows", "Mac OS X", "Android", "iOS", "Emscripten"}) {
        SCOPED_TRACE(platform);
        device.platform = platform;
        device.quits = 0;
        open("设置");
        kit::Button* quit = button("退出游戏");
        const bool desktop = std::string(platform) != "Android" && std::string(platform) != "iOS" &&
                             std::string(platform) != "Emscripten";
        ASSERT_EQ(quit != nullptr, desktop);
        if (!desktop) continue;
        EXPECT_EQ(quit->icon_id, "quit");
        EXPECT_EQ(kind(quit), "outlined");
        // The save is written again before the game ends.
        std::filesystem::remove(session->session_file);
        tap(quit);
        EXPECT_EQ(device.quits, 1);
        EXPECT_TRUE(std::filesystem::exists(session->session_file));
    }
}

// ---- credits ----------------------------------------------------------------------------------

class Credits : public OnlineSheets {
protected:
    void packaged(const std::string& path, const std::string& text) {
        fs::create_directories((dir.path() / path).parent_path());
        std::ofstream(dir.path() / path, std::ios::binary) << text;
    }
    std::string licence_block() {
        for (kit::ScrollArea* area : all_of<kit::ScrollArea>())
            for (kit::Label* l : all_of<kit::Label>(&area->content())) return l->text();
        return "<none>";
    }
};

TEST_F(Credits, TheLicenceTextsFollowInOrderWithBlankLinesBetween) {
    packaged("assets/credits.json", json{{"text", "SDL2 zlib licence"}}.dump());
    packaged("assets/fonts/OFL.txt", "Serif OFL");
    packaged("assets/fonts/OFL-Sans.txt", "Sans OFL");
    open("制作信息");
    EXPECT_TRUE(shows("苔湾   Turtle Velmora"));
    EXPECT_EQ(licence_block(), "SDL2 zlib licence\n\nSerif OFL\n\nSans OFL");
    auto areas = all_of<kit::ScrollArea>();
    ASSERT_EQ(areas.size(), 1u);
    const kit::Rect r = areas[0]->rect();
    EXPECT_EQ(r.bottom(), 442);
    for (kit::Label* l : all_of<kit::Label>(&areas[0]->content())) {
        EXPECT_GE(l->rect().w, 785);
        EXPECT_TRUE(l->wrap);
        EXPECT_EQ(l->font_size, 13);
    }
}

TEST_F(Credits, AFileThatCannotBeReadAddsNoText) {
    packaged("assets/fonts/OFL-Sans.txt", "Sans OFL");
    open("制作信息");
    EXPECT_EQ(licence_block(), "Sans OFL");
}

// ---- text field -------------------------------------------------------------------------------

TEST_F(OnlineSheets, AMaskedFieldShowsNoCharactersButReturnsTheTypedText) {
    open("设置");
    kit::TextField* plain = SheetParts::input(main->built.modal_body, "25", "单价 TC", 10, 20, 118);
    kit::TextField* secret = SheetParts::input(main->built.modal_body, "", "请输入密码", 10, 80, 200, true);
    EXPECT_EQ(plain->rect(), (kit::Rect{10, 20, 118, 41}));
    EXPECT_EQ(plain->text(), "25");
    EXPECT_EQ(plain->placeholder, "单价 TC");
    EXPECT_EQ(plain->font_size, 16);
    type_into(secret, "hunter22");
    EXPECT_EQ(secret->text(), "hunter22");
    EXPECT_EQ(secret->shown().find("hunter"), std::string::npos);
    EXPECT_FALSE(secret->shown().empty());
    EXPECT_EQ(plain->style.radius, 7);
    EXPECT_EQ(plain->style.border, style::EDGE);
    EXPECT_EQ(plain->focus_style.border, style::GREEN);
}

}  // namespace
}  // namespace velmora::sheets_test
