// The ways the game is told to stop from outside its window: the signals SIGTERM, SIGINT, SIGHUP (the
// terminal or the session closing) and SIGQUIT, and the display going away. Each ends in the same
// orderly stop a closed window gets, with the save flushed first. Process-wide: installed once by main().
#pragma once

#include <functional>

namespace velmora {

// From here on each stop signal becomes one SDL_QUIT event, handed to the frame loop from a thread of
// its own (a signal handler may do next to nothing). A second signal while the first is still being
// handled ends the process as that signal would: a game that hangs can still be stopped. A signal
// the game was started with ignored (nohup) stays ignored.
void catch_stop_signals();
// A stop signal arrived (also one that came before SDL could take events).
bool stop_requested();

// When the connection to the X server is lost, Xlib ends the process from inside the call that noticed,
// with nothing saved. After this, `save` runs first and the process then exits with status 1. Only
// once the window is open (the display library is loaded then); a no-op without X11. A Wayland
// compositor that goes away already reaches the frame loop as SDL_QUIT.
void on_display_lost(std::function<void()> save);

}  // namespace velmora
