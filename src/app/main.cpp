// The game: creates the session object, the window and the main screen, then runs the frame loop
// until the window is closed. Full screen on desktop unless started with --windowed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "game/habitat_looks.hpp"
#include "game/velmora.hpp"
#include "kit/window.hpp"
#include "platform/display.hpp"
#include "platform/install_dirs.hpp"
#include "platform/platform.hpp"
#include "platform/stop_requests.hpp"
#include "platform/utf8_path.hpp"
#include "ui/main_shell.hpp"
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

#include "platform/web/browser_page.hpp"
#endif

namespace {

const char* const SYNOPSIS = "velmora [--windowed]";

void print_help() {
    std::printf("usage: %s\n\n"
                "苔湾 Turtle Velmora: a real-time turtle-keeping game. Without a stored sign-in it starts in\n"
                "local trial mode; the save, the preferences and the photos are kept in the per-user data\n"
                "directory (~/.local/share/Velmora/TurtleVelmora on Linux).\n\n"
                "  --windowed  play in a window instead of full screen\n"
                "  --help      this text\n"
                "  --version   the version\n",
                SYNOPSIS);
}

// What the command line asked for: nothing unknown reaches the game, so a typo does not start it.
struct Command {
    bool windowed = false;
    long frames = 0;  // development builds: stop after this many frames
    int exit = -1;    // >= 0: exit with this status without starting
};

Command read_command(const std::vector<std::string>& args) {
    Command c;
    auto wrong = [&c](const std::string& why) {
        std::fprintf(stderr, "velmora: %s; usage: %s (see --help)\n", why.c_str(), SYNOPSIS);
        c.exit = 2;
        return c;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            print_help();
            c.exit = 0;
            return c;
        }
        if (a == "--version") {
            std::printf("velmora %s\n", velmora::velmora_version());
            c.exit = 0;
            return c;
        }
        if (a == "--windowed") {
            c.windowed = true;
        } else if (a == "--worker") {
            // a helper process the game starts itself; the session reads it
#if defined(__APPLE__)
        } else if (a.rfind("-psn_", 0) == 0) {
            // the process serial number a Finder launch adds
#endif
#if defined(VELMORA_DEV_BUILD)
        } else if (a == "--test") {
            // silent mode for scripted runs; the session reads it
        } else if (a == "--frames") {
            // "--frames N" stops after N frames: smoke runs and start-up timing
            char* end = nullptr;
            long n = i + 1 < args.size() ? std::strtol(args[i + 1].c_str(), &end, 10) : 0;
            if (i + 1 >= args.size() || !end || *end != '\0' || n <= 0)
                return wrong("--frames wants a positive whole number");
            c.frames = n;
            ++i;
#endif
        } else {
            return wrong("unknown option " + a);
        }
    }
    return c;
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
#if defined(__EMSCRIPTEN__)
    // In the browser each step is a performance mark ("velmora main", ...): the page's start-up
    // benchmark and the browser's own profiler read them.
    EM_ASM({ performance.mark('velmora ' + UTF8ToString($0)); }, step);
#endif
    if (!tracing_start()) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    std::fprintf(stderr, "velmora: start %s at %lld ns\n", step, static_cast<long long>(ns.count()));
}

}  // namespace

int main(int argc, char** argv) {
    trace_start("main");
    // Read before anything else: --help must not create the per-user data directory.
    const Command command = read_command(velmora::SdlPlatform::user_args(argc, argv));
    if (command.exit >= 0) return command.exit;
    // From the start: a terminal closed while the save loads still gets an orderly stop.
    velmora::catch_stop_signals();
    // Before the session touches the save: without a display there is no game to play.
    std::string display_error;
    if (!velmora::open_display(&display_error)) {
        std::fprintf(stderr, "velmora: no display could be opened (%s)\n", display_error.c_str());
        return 1;
    }
    velmora::Services services = velmora::game_services(argc, argv);
    const std::string platform = services.platform->name();
    const long frames = command.frames;

    // The session comes first: it reads the packaged data, and a broken install should say so
    // before any window opens.
    std::unique_ptr<velmora::Velmora> session;
    try {
        session = std::make_unique<velmora::Velmora>(std::move(services));
    } catch (const velmora::DataError& e) {
        // what() names the file and, inside it, the place; the folder tells which install is broken.
        std::fprintf(stderr, "velmora: the packaged data in %s is unusable: %s\n", velmora::packaged_data_dir().string().c_str(),
                     e.what());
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
#if defined(__EMSCRIPTEN__)
    // The page has one thread: each picture is decoded when it is first drawn. The canvas fills the
    // page (SDL follows the page's size and pixel ratio), WebGL 2 is GLES 3, and keys reach the game
    // from the canvas only, so typing into the page's text box is not read twice.
    std::shared_ptr<kit::PictureDecoder> decoder;
    {
        // The first screen's pictures are on their way while the window and its GL context open.
        const kit::TextureCache packaged(velmora::packaged_root().string());
        for (const auto& [path, keep_alpha] :
             velmora::HabitatLooks::first_pictures(session->rules, session->state()))
            velmora::BrowserPage::get().want_picture(packaged.resolve(path));
    }
    const kit::Vec2 inner = velmora::BrowserPage::inner_size();
    options.width = std::max(1, int(inner.x));
    options.height = std::max(1, int(inner.y));
    options.gles_only = true;
    options.fullscreen = false;
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
#else
    // The first screen's pictures decode on other threads while the window and its GL context open,
    // the longest step of the start; the rest of the decor follows them.
    auto decoder = std::make_shared<kit::PictureDecoder>();
    {
        const kit::TextureCache packaged(velmora::path_text(velmora::packaged_root()));
        for (const auto& [path, keep_alpha] :
             velmora::HabitatLooks::first_pictures(session->rules, session->state()))
            decoder->start(packaged.resolve(path), keep_alpha);
    }
    const bool phone = platform == "Android" || platform == "iOS";
    options.fullscreen = phone || !command.windowed;
#endif
    std::string why;
    std::unique_ptr<kit::Window> window = kit::Window::open(options, &why);
    if (!window) {
        std::fprintf(stderr, "velmora: cannot open the game window: %s\n", why.c_str());
        return 1;
    }

    if (decoder) window->textures().set_decoder(decoder);
#if defined(__EMSCRIPTEN__)
    // Pictures come beside the page, each when first wanted.
    window->textures().set_fetcher([](const std::string& full) { return velmora::BrowserPage::get().want_picture(full); });
#endif
    trace_start("window open");
    velmora::Velmora& kept = *session;
    velmora::on_display_lost([&kept] { kept.save_before_exit(); });
    if (velmora::stop_requested()) {
        session->on_pause();
        return 0;
    }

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
#if defined(__EMSCRIPTEN__)
    velmora::BrowserPage& page = velmora::BrowserPage::get();
    shell.safe_area_source = [&page] { return page.safe_area(); };
    shell.screen_size_source = [&page] { return page.screen_size(); };
    shell.keyboard_source = [&page] { return page.keyboard_height(); };
    velmora::Velmora* live = session.get();
    page.on_hidden = [live] { live->on_pause(); };
    // A commit to IndexedDB that failed, or worked again after failing: the save says so itself.
    page.on_commit_news = [live] { live->save_local(); };
    page.on_picture = [&shell] { shell.main().schedule(); };
    page.run(loop, *window);  // the page keeps everything above alive; nothing below runs
#endif
    loop.run();
    // A window closed by the limit above was not asked to close: save as a close would.
    session->on_pause();
    return 0;
}
