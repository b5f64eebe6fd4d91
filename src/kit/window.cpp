#include "kit/window.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>

#include "platform/install_dirs.hpp"

namespace kit {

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
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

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
        w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      o.width, o.height, flags);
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
    if (o.vsync) SDL_GL_SetSwapInterval(1);
    SDL_StopTextInput();  // SDL starts it by default; only a focused text field wants it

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
        if (on_event && on_event(e)) continue;
        switch (e.type) {
            case SDL_QUIT:
                if (!on_close || on_close()) quit_ = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                if (on_background) on_background();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    if (!on_close || on_close()) quit_ = true;
                } else if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
                    window_.ui().pointer_left();
                } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    window_.sync_size();
                    if (on_resize) on_resize(window_.pixel_size());
                }
                break;
            default:
                window_.ui().handle(e);
                break;
        }
    }
}

void FrameLoop::step(double dt) {
    pump();
    window_.ui().update(dt);
    for (std::size_t i = 0; i < updates_.size(); ++i) updates_[i](dt);
    auto work = std::move(frame_end_);
    frame_end_.clear();
    for (auto& w : work) w();
    window_.render();
    if (!captures_.empty()) {
        auto waiting = std::move(captures_);
        captures_.clear();
        std::optional<Image> img = window_.read_pixels();  // before the swap: the back buffer is ours
        for (auto& done : waiting) done(img);
    }
    window_.present();
    ++frames_;
}

void FrameLoop::run() {
    const Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    while (!quit_) {
        Uint64 now = SDL_GetPerformanceCounter();
        double dt = std::clamp(double(now - last) / double(freq), 0.0, 0.25);
        last = now;
        step(dt);
        // Without a vertical sync (offscreen, virtual displays) keep to about 60 frames a second.
        double spent = double(SDL_GetPerformanceCounter() - now) / double(freq);
        if (SDL_GL_GetSwapInterval() == 0 && spent < 1.0 / 60) SDL_Delay(Uint32((1.0 / 60 - spent) * 1000));
    }
}

}  // namespace kit
