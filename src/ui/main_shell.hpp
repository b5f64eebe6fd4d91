// The game assembled on a window: the device the main screen sees (platform name, safe area,
// keyboard, the frame loop's end-of-frame queue and captures) and the wiring of the session object
// and the main screen into the frame loop. The game executable and the driver share it, so the
// driver runs exactly what a player runs.
#pragma once

#include <memory>
#include <string>

#include "kit/window.hpp"
#include "ui/main.hpp"

namespace velmora {

class GameShell final : public Device {
public:
    // `platform_name` is what the game believes it runs on (SDL's name; the driver may say another).
    GameShell(kit::Window& window, kit::FrameLoop& loop, Velmora& velmora, std::string platform_name);
    ~GameShell() override;
    GameShell(const GameShell&) = delete;
    GameShell& operator=(const GameShell&) = delete;

    MainScreen& main() { return *main_; }

    std::string platform_name() const override { return platform_; }
    kit::Rect safe_area() const override;
    kit::Vec2 screen_size() const override;
    float keyboard_height() const override { return 0; }
    void at_frame_end(std::function<void()> work) override { loop_.at_frame_end(std::move(work)); }
    void capture_next_frame(std::function<void(std::optional<kit::Image>)> done) override {
        loop_.capture_next_frame(std::move(done));
    }
    void quit() override { loop_.quit(); }

private:
    kit::Window& window_;
    kit::FrameLoop& loop_;
    Velmora& velmora_;
    std::string platform_;
    std::unique_ptr<MainScreen> main_;
    // The loop's hooks hold a weak copy: a loop that outlives the shell calls nothing dead.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace velmora
