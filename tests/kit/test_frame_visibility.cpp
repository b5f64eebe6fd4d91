// The frame loop reads X11's visibility notices: a window covered whole by others draws nothing, as
// a hidden one, and draws again once it can be seen. The notices are made by hand, on the offscreen
// driver's window, so no X server is needed.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>

#include "kit/window.hpp"

namespace {

void notice(int state) {
    static SDL_SysWMmsg msg;
    msg = {};
    SDL_VERSION(&msg.version);
    msg.subsystem = SDL_SYSWM_X11;
    msg.msg.x11.event.xvisibility.type = VisibilityNotify;
    msg.msg.x11.event.xvisibility.state = state;
    SDL_Event e{};
    e.type = SDL_SYSWMEVENT;
    e.syswm.msg = &msg;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

TEST(FrameVisibility, ACoveredWindowDrawsNothingUntilItCanBeSeenAgain) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    kit::WindowOptions o;
    o.width = 64, o.height = 64;
    o.vsync = false;
    std::string why;
    std::unique_ptr<kit::Window> window = kit::Window::open(o, &why);
    if (!window) GTEST_SKIP() << "no GL context: " << why;
    kit::FrameLoop loop(*window);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    loop.step(1.0 / 60);
    ASSERT_TRUE(loop.shown());

    notice(VisibilityFullyObscured);
    window->ui().request_frame();
    EXPECT_FALSE(loop.iterate(1.0 / 60));
    EXPECT_FALSE(loop.shown());
    const std::uint64_t drawn = loop.frames();
    window->ui().request_frame();
    EXPECT_FALSE(loop.iterate(1.0 / 60));
    EXPECT_EQ(loop.frames(), drawn);

    // Partly covered is seen: it draws again, without being asked for anything else.
    notice(VisibilityPartiallyObscured);
    EXPECT_TRUE(loop.iterate(1.0 / 60));
    EXPECT_TRUE(loop.shown());
    EXPECT_EQ(loop.frames(), drawn + 1);
}

}  // namespace
