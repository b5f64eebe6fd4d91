// Drawing on demand in the real game shell: a still page draws nothing however many passes the
// loop makes, input and the toast's timer draw, the live scene draws every pass, and a hidden window
// draws nothing while the session's clocks go on.
#include <SDL.h>

#include "shots_fixture.hpp"
#include "support/session_probe.hpp"
#include "ui/main.hpp"

namespace velmora::sheets_test {
namespace {

class Frames : public ShotsWindow {
protected:
    // A played state on the field guide (no scene), settled into stillness by a few passes.
    void still_page() {
        json s = session->rules.fresh(clock->system);
        s["intro"] = 3;
        test_state(*session) = std::move(s);
        main().go("图鉴");
        settle();
    }
    void settle() {
        for (int i = 0; i < 5; ++i) loop->iterate(1.0 / 60);
    }
    // Passes of the loop as run() makes them, `dt` apart, with no input; the frames they drew.
    std::uint64_t passes(int n, double dt = 1.0 / 60) {
        const std::uint64_t before = loop->frames();
        for (int i = 0; i < n; ++i) loop->iterate(dt);
        return loop->frames() - before;
    }
    static void push_mouse_motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x, e.motion.y = y;
        SDL_PushEvent(&e);
    }
    static void push_window_event(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = std::uint8_t(id);
        SDL_PushEvent(&e);
    }
};

TEST_F(Frames, AStillPageDrawsNoFrameAndSleepsUntilTheJobCheck) {
    still_page();
    ASSERT_EQ(main().view_state().tab, "图鉴");
    EXPECT_EQ(passes(300), 0u);
    // Nothing animates: the loop may sleep until the session's next job check, at most 3 s away.
    const double sleep = loop->sleep_seconds();
    EXPECT_GT(sleep, 0.1);
    EXPECT_LE(sleep, 3.0);
    // Passes a second apart (the loop woken by its timers) draw nothing either.
    EXPECT_EQ(passes(10, 1.0), 0u);
}

TEST_F(Frames, InputAndTheToastTimerDrawAFrame) {
    still_page();
    push_mouse_motion(1700, 1000);
    EXPECT_EQ(passes(1), 1u);
    EXPECT_EQ(passes(20), 0u);

    main().message("已保存");
    EXPECT_EQ(passes(1), 1u);  // the toast appears
    ASSERT_TRUE(main().built.toast && main().built.toast->visible);
    // The loop sleeps no longer than the toast's clock, and the toast going away is a frame.
    EXPECT_LE(loop->sleep_seconds(), TOAST_SECONDS);
    EXPECT_EQ(passes(3, 1.0), 0u);
    EXPECT_EQ(passes(1, 0.5), 1u);
    EXPECT_FALSE(main().built.toast->visible);
    EXPECT_EQ(passes(20), 0u);
}

TEST_F(Frames, TheLiveSceneDrawsEveryPassAndAHiddenWindowNone) {
    json s = session->rules.fresh(clock->system);
    s["intro"] = 3;
    test_state(*session) = std::move(s);
    session->action("adopt", {{"id", "N01"}}, false);
    main().go("龟房");
    settle();
    ASSERT_TRUE(main().habitat_attached());
    EXPECT_EQ(passes(30), 30u);
    EXPECT_EQ(loop->sleep_seconds(), 0.0);  // the next refresh: here no time has passed in between

    push_window_event(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_EQ(passes(30), 0u);
    EXPECT_FALSE(loop->shown());
    EXPECT_GT(loop->sleep_seconds(), 0.1);  // asleep until a timer, not at the display's pace

    push_window_event(SDL_WINDOWEVENT_RESTORED);
    EXPECT_EQ(passes(3), 3u);
}

}  // namespace
}  // namespace velmora::sheets_test
