#include "platform/display.hpp"

#include <cstdlib>
#include <string_view>

#include <SDL.h>

namespace velmora {

bool open_display(std::string* why) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!asked || !*asked) {
        // Every driver SDL was built with, in its own order, but those that show nothing ("evdev" is
        // the dummy one reading input devices).
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const bool wayland_reachable = runtime && *runtime;
        std::string drivers;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            const std::string_view name = SDL_GetVideoDriver(i);
            if (name == "offscreen" || name == "dummy" || name == "evdev" || name.empty()) continue;
            // A compositor's socket lies in the runtime directory; without one the Wayland library
            // would only print its own complaint beside ours.
            if (name == "wayland" && !wayland_reachable) continue;
            if (!drivers.empty()) drivers += ',';
            drivers += name;
        }
        if (drivers.empty()) {
            if (why) *why = "this build of SDL has no video driver that shows a window";
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (why) *why = SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace velmora
