// What the sheets reach beyond the main screen's and the session's own members: the habitat scene's
// piece selection and the system browser.
#pragma once

#include <SDL.h>

#include <string>

#include "game/habitat.hpp"
#include "game/velmora.hpp"
#include "ui/main.hpp"

namespace velmora::sheets_host {

// Drops the habitat scene's piece selection.
inline void deselect_piece(MainScreen& host) {
    if (auto* view = dynamic_cast<Habitat*>(host.habitat)) view->select(-1);
}

// The system browser, through the session's platform once it offers it (so that a driven or
// tested game opens none), otherwise SDL's.
template <class V>
void open_url(V& velmora, const std::string& url) {
    if (url.empty()) return;
    if constexpr (requires { velmora.open_url(url); })
        velmora.open_url(url);
    else
        SDL_OpenURL(url.c_str());
}

}  // namespace velmora::sheets_host
