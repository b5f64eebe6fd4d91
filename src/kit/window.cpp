#include "kit/window.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/install_dirs.hpp"

#if defined(VELMORA_HAS_X11)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace kit {

namespace {

// Whether full screen must be asked of a window manager that is not there. On X11 with no window
// manager (a bare X server, a kiosk) nobody answers the request, and SDL waits a tenth of a second
// for the answer before it gives up; a borderless window covering the display is then the same
// picture at once.
bool x11_without_window_manager() {
#if defined(VELMORA_HAS_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) != "x11") return false;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    bool none = true;
    // A window manager that follows the desktop conventions names its check window on the root.
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format,
                               &items, &left, &data) == Success &&
            items > 0)
            none = false;
        if (data) XFree(data);
    }
    XCloseDisplay(d);
    return none;
#else
    return false;
#endif
}

// A window another one covers whole cannot be seen either, but SDL says nothing of it: on X11 the
// window asks for the server's visibility notices, which reach the frame loop as window-system
// events (read in covered_by_others). A compositing window manager keeps every window "unobscured",
// so there the loop simply goes on drawing, as it did.
void watch_visibility(SDL_Window* window) {
#if defined(VELMORA_HAS_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XWindowAttributes now{};
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &now)) return;
    XSelectInput(info.info.x11.display, info.info.x11.window, now.your_event_mask | VisibilityChangeMask);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
    (void)window;
#endif
}

// Whether a window-system event says the window is now covered whole (true), can be seen again
// (false) or says nothing of that (nullopt).
std::optional<bool> covered_by_others(const SDL_Event& e) {
#if defined(VELMORA_HAS_X11)
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return std::nullopt;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    if (x.type != VisibilityNotify) return std::nullopt;
    return x.xvisibility.state == VisibilityFullyObscured;
#else
    (void)e;
    return std::nullopt;
#endif
}

}  // namespace

// ---- SdlPlatform ------------------------------------------------------------------------------

SdlPlatform::~SdlPlatform() {
    for (void* c : cursors_)
        if (c) SDL_FreeCursor(static_cast<SDL_Cursor*>(c));
}

void SdlPlatform::start_text_input(const Rect& caret_px, KeyboardType type) {
    keyboard_ = type;
    float r = pixel_ratio > 0 ? pixel_ratio : 1;
    SDL_Rect rect{int(caret_px.x / r), int(caret_px.y / r), int(caret_px.w / r), int(caret_px.h / r)};
    SDL_SetTextInputRect(&rect);
    if (!active_) SDL_StartTextInput();
    active_ = true;
}

void SdlPlatform::stop_text_input() {
    if (active_) SDL_StopTextInput();
    active_ = false;
}

void SdlPlatform::set_clipboard(const std::string& text) {
    SDL_SetClipboardText(text.c_str());
}

std::string SdlPlatform::clipboard() {
    char* t = SDL_GetClipboardText();
    std::string s = t ? t : "";
    SDL_free(t);
    return s;
}

void SdlPlatform::set_cursor(Cursor cursor) {
    int i = int(cursor);
    if (!cursors_[i]) {
        SDL_SystemCursor id = cursor == Cursor::Hand        ? SDL_SYSTEM_CURSOR_HAND
                              : cursor == Cursor::Text      ? SDL_SYSTEM_CURSOR_IBEAM
                              : cursor == Cursor::Crosshair ? SDL_SYSTEM_CURSOR_CROSSHAIR
                                                            : SDL_SYSTEM_CURSOR_ARROW;
        cursors_[i] = SDL_CreateSystemCursor(id);
    }
    if (cursors_[i]) SDL_SetCursor(static_cast<SDL_Cursor*>(cursors_[i]));
}

// ---- Window -----------------------------------------------------------------------------------

std::unique_ptr<Window> Window::open(const WindowOptions& o, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
        if (error) *error = why + (SDL_GetError()[0] ? std::string(": ") + SDL_GetError() : std::string());
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("SDL video could not start");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");

    std::unique_ptr<Window> w(new Window());
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, width = o.width, height = o.height;
    SDL_Rect display{};
    if (o.fullscreen && x11_without_window_manager() && SDL_GetDisplayBounds(0, &display) == 0) {
        flags |= SDL_WINDOW_BORDERLESS;
        x = display.x, y = display.y, width = display.w, height = display.h;
    } else if (o.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }

    // Desktop GL 3.3 core first; GLES 3.0 where that is all there is (phones, some drivers).
    for (bool gles : {false, true}) {
        if (o.gles_only && !gles) continue;
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        w->window_ = SDL_CreateWindow(o.title.c_str(), x, y, width, height, flags);
        if (!w->window_) continue;
        w->context_ = SDL_GL_CreateContext(w->window_);
        if (w->context_) {
            w->gles_ = gles;
            break;
        }
        SDL_DestroyWindow(w->window_);
        w->window_ = nullptr;
    }
    if (!w->window_ || !w->context_) return fail("no OpenGL 3.3 or GLES 3.0 context");
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // The display's vertical sync where there is one; without it the frame loop paces itself.
    if (!o.vsync || SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
    SDL_StopTextInput();  // SDL starts it by default; only a focused text field wants it
    watch_visibility(w->window_);

    std::string root = o.asset_root;
    if (root.empty()) root = velmora::packaged_root().string();
    w->textures_.set_root(root);
    w->text_ = std::make_unique<TextEngine>(w->atlas_, root);
    w->renderer_ = std::make_unique<GlRenderer>(w->gles_);
    w->ui_ = std::make_unique<Ui>(w->platform_, *w->text_, w->atlas_, w->textures_);
    w->painter_ = std::make_unique<Painter>(w->list_, w->atlas_, *w->text_);
    w->painter_->textures = &w->textures_;
    w->clear = o.clear;
    w->sync_size();
    return w;
}

Window::~Window() {
    ui_.reset();
    painter_.reset();
    list_ = DrawList{};
    if (context_) SDL_GL_MakeCurrent(window_, context_);
    renderer_.reset();
    text_.reset();
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Vec2 Window::pixel_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {float(w), float(h)};
}

Vec2 Window::window_size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {float(w), float(h)};
}

void Window::set_size(int w, int h) {
    SDL_SetWindowSize(window_, w, h);
    sync_size();
}

void Window::toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::sync_size() {
    Vec2 px = pixel_size(), win = window_size();
    float ratio = win.x > 0 ? px.x / win.x : 1;
    ui_->set_pixel_ratio(ratio);
    platform_.pixel_ratio = ratio;
    ui_->resize(px);
}

void Window::render() {
    atlas_.collect();
    Vec2 px = pixel_size();
    painter_->begin(int(px.x), int(px.y), clear);
    ui_->draw(*painter_);
    renderer_->draw(list_);
}

void Window::present() {
    SDL_GL_SwapWindow(window_);
}

// ---- FrameLoop --------------------------------------------------------------------------------

void FrameLoop::pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The window system's own events (every one SDL reads, once they are asked for) matter only
        // for whether another window covers this one.
        if (e.type == SDL_SYSWMEVENT) {
            if (std::optional<bool> covered = covered_by_others(e)) {
                covered_ = *covered;
                if (!covered_) window_.ui().request_frame();
            }
            continue;
        }
        // Whatever arrives may change the picture: input, a resize, the window shown again.
        window_.ui().request_frame();
        if (on_event && on_event(e)) continue;
        // F11 and Alt+Enter, the desktop's usual keys, leave full screen and go back to it.
        if (e.type == SDL_KEYDOWN && !e.key.repeat &&
            (e.key.keysym.sym == SDLK_F11 || (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
            window_.toggle_fullscreen();
            continue;
        }
        switch (e.type) {
            case SDL_QUIT:
                if (!on_close || on_close()) quit_ = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                if (on_background) on_background();
                break;
            case SDL_APP_DIDENTERBACKGROUND:
                shown_ = false;
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                shown_ = true;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        if (!on_close || on_close()) quit_ = true;
                        break;
                    case SDL_WINDOWEVENT_LEAVE:
                        window_.ui().pointer_left();
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        window_.sync_size();
                        if (on_resize) on_resize(window_.pixel_size());
                        break;
                    case SDL_WINDOWEVENT_HIDDEN:
                    case SDL_WINDOWEVENT_MINIMIZED:
                        shown_ = false;
                        break;
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_EXPOSED:
                        shown_ = true;
                        break;
                    default:
                        break;
                }
                break;
            default:
                window_.ui().handle(e);
                break;
        }
    }
}

bool FrameLoop::iterate(double dt) {
    ++iterations_;
    Ui& ui = window_.ui();
    ui.clear_wake();
    pump();
    // Pictures decoded in the background go to the GPU here, on this thread, one a pass once the
    // first frame is shown: the screen never waits for a picture it does not show.
    for (auto& t : window_.textures().collect()) arrived_.push_back(std::move(t));
    if (frames_ > 0 && !arrived_.empty()) {
        if (const auto& gpu = arrived_.front()->gpu()) window_.renderer().prepare(*gpu);
        arrived_.erase(arrived_.begin());
    }
    // Hidden, the widgets stand still (the habitat scene freezes as it does off screen); the
    // session's clocks below go on.
    if (shown() || force_) ui.update(std::clamp(dt, 0.0, MAX_WIDGET_STEP));
    for (std::size_t i = 0; i < updates_.size(); ++i) updates_[i](dt);
    auto work = std::move(frame_end_);
    frame_end_.clear();
    for (auto& w : work) w();
    const bool wanted = ui.take_frame_request() || !work.empty();
    const bool draw = force_ || !captures_.empty() || (shown() && wanted);
    force_ = false;
    drew_last_ = draw;
    if (!draw) return false;
    window_.render();
    if (!captures_.empty()) {
        auto waiting = std::move(captures_);
        captures_.clear();
        std::optional<Image> img = window_.read_pixels();  // before the swap: the back buffer is ours
        for (auto& done : waiting) done(img);
    }
    window_.present();
    ++frames_;
    drawn_at_ = pass_at_;
    if (on_presented) on_presented();
    return true;
}

void FrameLoop::step(double dt) {
    force_ = true;
    iterate(dt);
}

double FrameLoop::sleep_seconds() const {
    if (!frame_end_.empty() || !captures_.empty()) return 0;
    double wait = std::min(window_.ui().wake_in(), MAX_SLEEP);
    // After a frame, or with a frame asked for since, the next pass comes at the next refresh: an
    // animation asks again there, anything else lets the loop fall asleep.
    if (shown() && (drew_last_ || window_.ui().frame_requested()))
        wait = std::min(wait, refresh_ - double(SDL_GetPerformanceCounter() - drawn_at_) /
                                             double(SDL_GetPerformanceFrequency()));
    return std::max(0.0, wait);
}

void FrameLoop::run() {
    const Uint32 flags = SDL_GetWindowFlags(window_.sdl());
    shown_ = !(flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_.sdl());
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 24)
        refresh_ = 1.0 / mode.refresh_rate;
    const Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    while (!quit_) {
        // Paced here as well as by the swap: a driver may take a swap interval of 1 and not wait
        // (virtual displays), and an animation must not then spin as fast as it can draw.
        const double wait = sleep_seconds();
        if (wait > 0) SDL_WaitEventTimeout(nullptr, int(std::ceil(wait * 1000)));
        const Uint64 now = SDL_GetPerformanceCounter();
        const double dt = double(now - last) / double(freq);
        last = now;
        pass_at_ = now;
        iterate(dt);
    }
}

}  // namespace kit
