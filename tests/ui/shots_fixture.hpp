// The sheet screenshots' fixture: a session on fakes inside the real game shell, drawn by the GL
// renderer into a hidden 1920 x 1080 window; `shot` keeps the frame as a PNG file under the build
// folder (sheets_shots/). Skips without a GL context. Needs VELMORA_PACKAGE_DIR and
// VELMORA_SHOTS_DIR.
#pragma once

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "kit/window.hpp"
#include "sheets_fixture.hpp"
#include "ui/main_shell.hpp"

namespace velmora::sheets_test {

class ShotsWindow : public ::testing::Test {
protected:
    TempDir dir;
    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
    std::shared_ptr<FakeClock> clock = test_clock();
    std::unique_ptr<Velmora> session;
    std::unique_ptr<kit::Window> window;
    std::unique_ptr<kit::FrameLoop> loop;
    std::unique_ptr<GameShell> shell;
    // What the session talks to: a silent transport unless a test sets another before SetUp.
    std::shared_ptr<Transport> transport;
    std::string endpoint = ENDPOINT;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        kit::WindowOptions o;
        o.width = 1920, o.height = 1080;
        o.hidden = true;
        o.vsync = false;
        o.asset_root = VELMORA_PACKAGE_DIR;
        std::string why;
        window = kit::Window::open(o, &why);
        if (!window) GTEST_SKIP() << "no GL context: " << why;
        if (!transport) transport = std::make_shared<SilentTransport>();
        session = std::make_unique<Velmora>(fake_services(dir, platform, clock, transport, endpoint));
        loop = std::make_unique<kit::FrameLoop>(*window);
        shell = std::make_unique<GameShell>(*window, *loop, *session, "Linux");
        frames(2);
    }
    void TearDown() override {
        shell.reset();
        loop.reset();
        session.reset();
        window.reset();
    }

    MainScreen& main() { return shell->main(); }
    Sheets& sheets() { return *main().sheets; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) loop->step(1.0 / 60);
    }
    void act(const std::string& op, json args = json::object()) {
        session->action(op, args, false);
        frames(1);
    }
    // A sheet by the title the player sees.
    void open(const std::string& name) {
        const std::optional<SheetId> id = sheet_titled(name);
        ASSERT_TRUE(id) << name << " is no sheet's title";
        main().open_sheet(*id);
        frames(2);
    }
    kit::Button* button(const std::string& text) {
        kit::Button* found = nullptr;
        walk(window->ui().root(), [&](kit::Widget& w) {
            if (auto* b = dynamic_cast<kit::Button*>(&w); b && b->label == text) found = b;
        });
        return found;
    }
    void press(const std::string& text) {
        kit::Button* b = button(text);
        ASSERT_NE(b, nullptr) << text;
        const kit::Vec2 c = b->window_rect().centre();
        window->ui().pointer_move(c);
        window->ui().pointer_down(c);
        window->ui().pointer_up(c);
        frames(2);
    }
    void shot(const std::string& name) {
        window->render();
        std::optional<kit::Image> img = window->read_pixels();
        ASSERT_TRUE(img && !img->empty());
        fs::create_directories(VELMORA_SHOTS_DIR);
        EXPECT_TRUE(img->save_png((fs::path(VELMORA_SHOTS_DIR) / name).string())) << name;
    }
    bool shows(const std::string& text) {
        bool found = false;
        walk(window->ui().root(), [&](kit::Widget& w) { found = found || w.text() == text; });
        return found;
    }
};

}  // namespace velmora::sheets_test
