// The game: creates the session object, the window and the main screen, then runs the frame loop
// until the window is closed. Full screen on desktop unless started with --windowed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "game/velmora.hpp"
#include "kit/window.hpp"
#include "ui/main_shell.hpp"

namespace {

bool has_arg(const std::vector<std::string>& args, const char* a) {
    for (const auto& s : args)
        if (s == a) return true;
    return false;
}

// In a development build, "--frames N" stops after N frames: smoke runs and start-up timing.
long frame_limit(const std::vector<std::string>& args) {
#if defined(VELMORA_DEV_BUILD)
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--frames") {
            char* end = nullptr;
            long n = std::strtol(args[i + 1].c_str(), &end, 10);
            if (end && *end == '\0' && n > 0) return n;
            std::fprintf(stderr, "velmora: --frames wants a positive whole number, not \"%s\"\n",
                         args[i + 1].c_str());
            std::exit(2);
        }
#else
    (void)args;
#endif
    return 0;
}

// In a development build, VELMORA_TRACE_START=1 prints the wall clock at each step of the start
// (bench/startup.sh takes the time from exec to the first frame from it).
bool tracing_start() {
#if defined(VELMORA_DEV_BUILD)
    static const bool on = [] {
        const char* t = std::getenv("VELMORA_TRACE_START");
        return t && *t;
    }();
    return on;
#else
    return false;
#endif
}

void trace_start(const char* step) {
    if (!tracing_start()) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    std::fprintf(stderr, "velmora: start %s at %lld ns\n", step, static_cast<long long>(ns.count()));
}

}  // namespace

int main(int argc, char** argv) {
    trace_start("main");
    velmora::Services services = velmora::game_services(argc, argv);
    const std::vector<std::string> args = services.platform->args();
    const std::string platform = services.platform->name();
    const long frames = frame_limit(args);

    // The session comes first: it reads the packaged data, and a broken install should say so
    // before any window opens.
    std::unique_ptr<velmora::Velmora> session;
    try {
        session = std::make_unique<velmora::Velmora>(std::move(services));
    } catch (const velmora::DataError& e) {
        std::fprintf(stderr, "velmora: packaged data %s is unusable at %s: %s\n", e.file.c_str(),
                     e.path.c_str(), e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora: cannot start: %s\n", e.what());
        return 1;
    }

    trace_start("session ready");

    kit::WindowOptions options;
    options.title = "苔湾 Turtle Velmora";
    options.width = 1280;
    options.height = 720;
    const bool phone = platform == "Android" || platform == "iOS";
    options.fullscreen = phone || !has_arg(args, "--windowed");
    std::string why;
    std::unique_ptr<kit::Window> window = kit::Window::open(options, &why);
    if (!window) {
        std::fprintf(stderr, "velmora: cannot open the game window: %s\n", why.c_str());
        return 1;
    }

    trace_start("window open");

    kit::FrameLoop loop(*window);
    velmora::GameShell shell(*window, loop, *session, platform);
    trace_start("main screen built");
    if (tracing_start()) {
        loop.on_presented = [&loop] {
            if (loop.frames() == 1) trace_start("first frame");
        };
    }
    if (frames > 0) {
        loop.on_frame([&loop, frames](double) {
            if (long(loop.frames()) + 1 >= frames) loop.quit();
        });
    }
    loop.run();
    // A window closed by the limit above was not asked to close: save as a close would.
    session->on_pause();
    return 0;
}
