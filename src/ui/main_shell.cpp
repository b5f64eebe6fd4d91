#include "ui/main_shell.hpp"

#include <SDL.h>

#include "ui/style.hpp"

namespace velmora {

namespace {

// The browser build runs on phones as well: its safe area comes from the page.
bool phone(const std::string& name) {
    return name == "Android" || name == "iOS" || name == "Web";
}

int display_of(SDL_Window* w) {
    int index = w ? SDL_GetWindowDisplayIndex(w) : 0;
    return index < 0 ? 0 : index;
}

}  // namespace

GameShell::GameShell(kit::Window& window, kit::FrameLoop& loop, Velmora& velmora, std::string platform_name)
    : window_(window), loop_(loop), velmora_(velmora), platform_(std::move(platform_name)) {
    style::install(window_.ui());
    main_ = std::make_unique<MainScreen>(velmora_, window_.ui(), *this);

    std::weak_ptr<int> alive = alive_;
    loop_.on_frame([this, alive](double dt) {
        if (!alive.lock()) return;
        // A reply or a sync may change what is shown without a rebuild (a status line).
        if (velmora_.update(dt)) window_.ui().request_frame();
        main_->update(dt);
        window_.ui().wake_in(velmora_.next_update_in());
    });
    // Everything is saved as it happens; these two only catch the local trial's last settlement.
    loop_.on_background = [this, alive] {
        if (alive.lock()) velmora_.on_pause();
    };
    loop_.on_close = [this, alive] {
        if (alive.lock()) velmora_.on_pause();
        return true;
    };
    loop_.on_resize = [this, alive](kit::Vec2) {
        if (alive.lock()) main_->on_viewport_resize();
    };
    window_.ui().unhandled_key = [this, alive](const kit::KeyEvent& e) {
        return alive.lock() && main_->key(e);
    };
}

GameShell::~GameShell() {
    window_.ui().unhandled_key = nullptr;
    loop_.on_background = nullptr;
    loop_.on_close = nullptr;
    loop_.on_resize = nullptr;
    main_.reset();
}

kit::Rect GameShell::safe_area() const {
    if (safe_area_source) return safe_area_source();
    // SDL 2 reports no notch; on phones the display's usable bounds are the nearest it knows.
    if (!phone(platform_)) return {};
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(display_of(window_.sdl()), &r) != 0) return {};
    return {float(r.x), float(r.y), float(r.w), float(r.h)};
}

kit::Vec2 GameShell::screen_size() const {
    if (screen_size_source) return screen_size_source();
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(display_of(window_.sdl()), &r) != 0) return {};
    return {float(r.w), float(r.h)};
}

}  // namespace velmora
