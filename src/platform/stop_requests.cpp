#include "platform/stop_requests.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <SDL.h>

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#define VELMORA_POSIX_SIGNALS 1
#endif

namespace velmora {

namespace {

std::atomic<bool> stop_seen{false};

#if defined(VELMORA_POSIX_SIGNALS)

int wake_pipe[2] = {-1, -1};
const int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

void on_stop_signal(int sig) {
    if (stop_seen.exchange(true)) {
        // Asked twice: the orderly stop is stuck somewhere, so stop the way the signal means.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    const int saved = errno;
    const char one = 1;
    ssize_t ignored = ::write(wake_pipe[1], &one, 1);
    (void)ignored;
    errno = saved;
}

void forward_stops() {
    for (;;) {
        char byte;
        ssize_t n = ::read(wake_pipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // Before SDL takes events the flag alone tells main() to stop.
        if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_PushEvent(&quit);
    }
}

std::function<void()>& display_lost_save() {
    static std::function<void()> save;
    return save;
}

struct XDisplay;
using IOErrorHandler = int (*)(XDisplay*);
using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);

int on_x_io_error(XDisplay*) {
    static const char line[] = "velmora: the connection to the display was lost; the game was saved\n";
    if (auto& save = display_lost_save()) save();
    ssize_t ignored = ::write(2, line, sizeof line - 1);
    (void)ignored;
    // Not exit(): the handlers it runs would talk to the display that is gone.
    ::_exit(1);
}

#endif

}  // namespace

void catch_stop_signals() {
    // The game's own handlers, not SDL's: SDL catches SIGINT and SIGTERM alone.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
#if defined(VELMORA_POSIX_SIGNALS)
    if (wake_pipe[0] >= 0) return;
    if (::pipe(wake_pipe) != 0) return;
    for (int fd : wake_pipe) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::thread(forward_stops).detach();
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : STOP_SIGNALS) {
        // A signal the game was started with ignored stays ignored: `nohup velmora` must outlive the
        // terminal, and a shell that runs the game in the background keeps its Ctrl-C to itself.
        struct sigaction before;
        if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &action, nullptr);
    }
#endif
}

bool stop_requested() { return stop_seen.load(); }

void on_display_lost(std::function<void()> save) {
#if defined(VELMORA_POSIX_SIGNALS)
    // SDL loads libX11 itself when it uses X11; RTLD_NOLOAD finds that copy and never loads another.
    void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;
    auto set = reinterpret_cast<SetIOErrorHandler>(::dlsym(x11, "XSetIOErrorHandler"));
    if (set) {
        display_lost_save() = std::move(save);
        set(on_x_io_error);
    }
    ::dlclose(x11);  // SDL still holds it
#else
    (void)save;
#endif
}

}  // namespace velmora
