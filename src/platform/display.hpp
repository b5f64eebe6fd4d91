// The display the game's window goes on. SDL falls back to drivers that show nothing (the off-screen
// and dummy ones) when no display can be reached; a game nobody can see would run on, saving, at a
// full core. Those are used only when SDL_VIDEODRIVER names them (the driver and the tests do).
#pragma once

#include <string>

namespace velmora {

// Connects SDL's video to a real display. False, with SDL's reason, when none could be opened.
bool open_display(std::string* why = nullptr);

}  // namespace velmora
