#pragma once
// The window and its frame loop: an SDL window with a GL context, the kit's services (atlas, text,
// textures, renderer, Ui), and one thread that runs events, per-frame updates, end-of-frame work
// (rebuilds), drawing, captures and presenting.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/gl_renderer.hpp"
#include "kit/painter.hpp"
#include "kit/text.hpp"
#include "kit/texture.hpp"
#include "kit/widget.hpp"

struct SDL_Window;
union SDL_Event;

namespace kit {

struct WindowOptions {
    std::string title = "Velmora";
    int width = 1280, height = 720;
    bool fullscreen = false;  // desktop full screen at the display's size
    bool resizable = true;
    bool hidden = false;  // for tests and drivers
    bool vsync = true;
    bool gles_only = false;  // skip desktop GL (to exercise the phones' GLES path on a desktop)
    Color clear{0.965f, 0.957f, 0.914f, 1};  // what shows where nothing is drawn
    std::string asset_root;                  // packaged files; empty: velmora::packaged_root()
};

// SDL's side of the Ui's platform needs: text input and its IME rectangle, clipboard, cursors.
class SdlPlatform final : public Platform {
public:
    ~SdlPlatform() override;
    void start_text_input(const Rect& caret_px, KeyboardType type) override;
    void stop_text_input() override;
    void set_clipboard(const std::string& text) override;
    std::string clipboard() override;
    void set_cursor(Cursor cursor) override;
    KeyboardType keyboard() const { return keyboard_; }  // for the phone layer's keyboard choice
    bool text_input_active() const { return active_; }
    float pixel_ratio = 1;

private:
    KeyboardType keyboard_ = KeyboardType::Default;
    bool active_ = false;
    void* cursors_[4] = {nullptr, nullptr, nullptr, nullptr};
};

class Window {
public:
    // nullptr with a reason when no window or GL context can be made (no display, no GL).
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Ui& ui() { return *ui_; }
    Atlas& atlas() { return atlas_; }
    TextEngine& text() { return *text_; }
    TextureCache& textures() { return textures_; }
    GlRenderer& renderer() { return *renderer_; }
    SdlPlatform& platform() { return platform_; }
    SDL_Window* sdl() { return window_; }
    bool gles() const { return gles_; }

    Vec2 pixel_size() const;   // drawable pixels
    Vec2 window_size() const;  // SDL window units
    void set_size(int w, int h);
    const DrawList& last_frame() const { return list_; }

    void render();  // draws the Ui into the back buffer
    std::optional<Image> read_pixels() { return renderer_->read_pixels(); }
    void present();
    void sync_size();  // after the window changed size
    void toggle_fullscreen();

    Color clear;

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool gles_ = false;
    Atlas atlas_;
    std::unique_ptr<TextEngine> text_;
    TextureCache textures_;
    SdlPlatform platform_;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<Ui> ui_;
    DrawList list_;
    std::unique_ptr<Painter> painter_;
};

// The frame loop draws on demand: each pass runs the events, the updates and the end-of-frame
// work, and draws a frame only when something asked for one (input, a tree or text change, a
// rebuild, a capture, an animation that asks every frame: Ui::request_frame). Between passes it
// sleeps in SDL's event wait until the earliest wake-up the updates asked for (Ui::wake_in), the
// next display refresh while something animates, or the next event. A hidden, minimised or covered
// window draws nothing and its widgets stand still; the updates added with on_frame (the session's clocks)
// keep running on real time.
class FrameLoop {
public:
    explicit FrameLoop(Window& window) : window_(window) {}

    // Called every pass with the time since the previous one in seconds, in the order added. The
    // time is real: after a long sleep it is long (timers keep real time).
    void on_frame(std::function<void(double)> update) { updates_.push_back(std::move(update)); }
    // Runs once at the end of the current frame, after updates and before drawing. Work queued
    // while that work runs waits for the next frame.
    void at_frame_end(std::function<void()> work) { frame_end_.push_back(std::move(work)); }
    // The image of the next frame as drawn (nullopt if it could not be read).
    void capture_next_frame(std::function<void(std::optional<Image>)> done) {
        captures_.push_back(std::move(done));
    }

    std::function<void()> on_background;             // the application is about to be paused
    std::function<bool()> on_close;                  // the window is asked to close; true lets it close
    std::function<void(Vec2)> on_resize;             // new drawable size in pixels
    std::function<bool(const SDL_Event&)> on_event;  // sees each event first; true swallows it
    std::function<void()> on_presented;              // after each frame reached the screen

    // One pass: events, updates, end-of-frame work, and a frame drawn if one is wanted. True when
    // it drew. Widgets see at most MAX_WIDGET_STEP of the time, so an animation resumes where it
    // stood after a stall instead of jumping.
    bool iterate(double dt);
    void step(double dt);  // one pass that always draws (drivers, tests, benchmarks)
    void run();            // passes until quit, sleeping whenever nothing is due
    void quit() { quit_ = true; }
    bool quitting() const { return quit_; }
    std::uint64_t frames() const { return frames_; }          // frames drawn
    std::uint64_t iterations() const { return iterations_; }  // passes run
    // Seconds the loop may sleep now: 0 when work is queued for the end of a frame, the time to the
    // next display refresh while a frame is wanted, else the earliest wake-up (capped).
    double sleep_seconds() const;
    // The window can be seen (not hidden, not minimised, not covered whole by other windows where
    // the window system tells it); run() reads it from the window's events.
    bool shown() const { return shown_ && !covered_; }

    static constexpr double MAX_WIDGET_STEP = 0.25;
    static constexpr double MAX_SLEEP = 10;  // a ceiling on any sleep, whatever was asked

private:
    void pump();
    Window& window_;
    std::vector<std::function<void(double)>> updates_;
    std::vector<std::function<void()>> frame_end_;
    std::vector<std::function<void(std::optional<Image>)>> captures_;
    std::vector<std::shared_ptr<Texture>> arrived_;  // decoded in the background, not yet uploaded
    bool quit_ = false;
    bool shown_ = true;
    bool covered_ = false;  // another window covers this one whole (X11 without compositing)
    bool force_ = false;
    bool drew_last_ = false;       // the previous pass drew: an animation may want the next refresh
    double refresh_ = 1.0 / 60;    // the display's frame time
    std::uint64_t pass_at_ = 0;    // performance counter at the start of run()'s current pass
    std::uint64_t drawn_at_ = 0;   // ... and of the last pass that drew
    std::uint64_t frames_ = 0;
    std::uint64_t iterations_ = 0;
};

}  // namespace kit
