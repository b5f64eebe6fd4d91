#include "platform/web/browser_page.hpp"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/fetch.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "kit/widgets.hpp"
#include "platform/web/browser_files.hpp"

extern "C" {
// The page's script calls these (exported from the module).
EMSCRIPTEN_KEEPALIVE void velmora_page_event(int kind, int value) {
    velmora::BrowserPage::get().event(kind, value);
}
EMSCRIPTEN_KEEPALIVE void velmora_page_text(int kind, const char* utf8) {
    velmora::BrowserPage::get().text(kind, utf8);
}
// What is on screen, for the page's tests and for tools: every visible widget with a text, as JSON
// ({text, x, y, w, h, enabled} in CSS pixels), topmost last; an icon button by its tooltip.
// Masked fields show their mask only.
EMSCRIPTEN_KEEPALIVE const char* velmora_page_texts() {
    static std::string out;
    out = velmora::BrowserPage::get().visible_texts();
    return out.c_str();
}
}

namespace velmora {

namespace {

enum PageEvent { COMMIT_DONE = 1, HIDDEN = 2, BACK = 3, KEY = 4 };
enum PageText { COMMIT_TEXT = 0, COMPOSING = 1 };
// After a commit failed, the next attempt waits this long (a full quota rarely clears at once).
constexpr double COMMIT_RETRY_SECONDS = 5;
constexpr double FOLDER_SWEEP_SECONDS = 10;

// One of the display's safe-area insets in CSS pixels ("Left", "Top", "Right", "Bottom"), as the
// page's style resolves env(safe-area-inset-*) into the padding of its #velmora-safe element.
double safe_inset(const char* side) {
    return EM_ASM_DOUBLE(
        {
            var probe = document.getElementById('velmora-safe');
            var n = probe ? parseFloat(getComputedStyle(probe)['padding' + UTF8ToString($0)]) : 0;
            return isFinite(n) ? n : 0;
        },
        side);
}

// Window pixels per CSS pixel: the canvas follows the page's size times the device pixel ratio.
float pixel_scale(kit::Window& w) {
    const kit::Vec2 inner = BrowserPage::inner_size();
    const kit::Vec2 win = w.ui().window_size();
    return inner.x > 0 ? win.x / inner.x : 1;
}

void push_key(SDL_Keycode key, SDL_Scancode code) {
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
    }
}

// SDL's text events hold under 32 bytes: longer text (a committed phrase) goes in pieces that end
// on whole characters.
void push_text(Uint32 type, const std::string& text) {
    std::size_t at = 0;
    do {
        std::size_t n = std::min<std::size_t>(text.size() - at, SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
        while (n > 0 && at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80)
            --n;
        SDL_Event e{};
        e.type = type;
        if (type == SDL_TEXTEDITING) {
            std::memcpy(e.edit.text, text.data() + at, n);
            e.edit.start = int(text.size());
        } else {
            std::memcpy(e.text.text, text.data() + at, n);
        }
        SDL_PushEvent(&e);
        at += n;
    } while (at < text.size() && type == SDL_TEXTINPUT);
}

}  // namespace

BrowserPage& BrowserPage::get() {
    static BrowserPage page;
    return page;
}

kit::Vec2 BrowserPage::inner_size() {
    return {float(EM_ASM_DOUBLE({ return window.innerWidth; })),
            float(EM_ASM_DOUBLE({ return window.innerHeight; }))};
}

kit::Rect BrowserPage::safe_area() const {
    if (!window_) return {};
    const kit::Vec2 inner = inner_size();
    const float left = float(safe_inset("Left")), top = float(safe_inset("Top"));
    const float right = float(safe_inset("Right")), bottom = float(safe_inset("Bottom"));
    return {left, top, inner.x - left - right, inner.y - top - bottom};
}

kit::Vec2 BrowserPage::screen_size() const {
    return inner_size();
}

float BrowserPage::keyboard_height() const {
    if (!window_) return 0;
    const double css = EM_ASM_DOUBLE({ return Module.velmoraKeyboardHeight || 0; });
    return float(css) * pixel_scale(*window_);
}

void BrowserPage::run(kit::FrameLoop& loop, kit::Window& window) {
    loop_ = &loop;
    window_ = &window;
    last_ = started_ = emscripten_get_now();
    sweep_at_ = started_ / 1000 + FOLDER_SWEEP_SECONDS;
    emscripten_set_main_loop_arg([](void* self) { static_cast<BrowserPage*>(self)->frame(); }, this, 0, 1);
    __builtin_unreachable();
}

void BrowserPage::frame() {
    const double now = emscripten_get_now();
    const double dt = (now - last_) / 1000;
    last_ = now;
    // The first frame waits for the first screen's pictures, as the desktop's waits for their
    // decoding, so it is whole; a slow network holds it back no longer than this.
    constexpr double FIRST_PICTURES_MS = 4000;
    if (loop_->frames() == 0 && !coming_.empty() && now - started_ < FIRST_PICTURES_MS) return;
    const std::uint64_t before = loop_->frames();
    loop_->iterate(dt);
    if (loop_->quitting()) {
        // The game was ended from inside (the second copy's "退出"): flushed as a closed window
        // is, then the page says so; a tab cannot close itself.
        if (on_hidden) on_hidden();
        emscripten_cancel_main_loop();
        EM_ASM({ document.body.classList.add('velmora-closed'); });
        return;
    }
    if (before == 0 && loop_->frames() > 0)
        EM_ASM({
            Module.velmoraFirstFrame = performance.now();
            if (Module.onVelmoraFirstFrame) Module.onVelmoraFirstFrame();
        });
    EM_ASM({ Module.velmoraFrames = $0; }, double(loop_->frames()));
    follow_text_input();
    keep_commits();
}

void BrowserPage::follow_text_input() {
    const bool wanted = window_->platform().text_input_active();
    if (wanted == keyboard_shown_) return;
    keyboard_shown_ = wanted;
    const int type = int(window_->platform().keyboard());
    EM_ASM(
        {
            if (Module.velmoraKeyboard) Module.velmoraKeyboard($0, $1);
        },
        wanted ? 1 : 0, type);
}

void BrowserPage::keep_commits() {
    if (!files) return;
    CommitQueue& commits = files->commits();
    if (commits.take_news() && on_commit_news) on_commit_news();
    const double now_s = emscripten_get_now() / 1000;
    // Files written beside the saves without a save of their own (a photo's JPEG) reach the store
    // within seconds too; a commit with nothing changed touches no record.
    if (!commits.busy() && !commits.last() && now_s >= sweep_at_) {
        sweep_at_ = now_s + FOLDER_SWEEP_SECONDS;
        commits.request();
    }
    // A failed commit is tried again on its own, so the save reaches the store once there is room.
    if (commits.last() && !commits.busy()) {
        if (retry_at_ == 0) retry_at_ = now_s + COMMIT_RETRY_SECONDS;
        if (now_s >= retry_at_) {
            retry_at_ = 0;
            commits.request();
        }
    } else {
        retry_at_ = 0;
    }
}

void BrowserPage::event(int kind, int value) {
    switch (kind) {
        case COMMIT_DONE:
            if (files)
                files->commits().finished(value == 0   ? std::error_code()
                                          : value == 1 ? std::make_error_code(std::errc::no_space_on_device)
                                                       : std::make_error_code(std::errc::io_error));
            break;
        case HIDDEN:
            // No animation frame comes while the tab is hidden: the flush happens here and now.
            if (on_hidden) on_hidden();
            break;
        case BACK:
            push_key(SDLK_AC_BACK, SDL_SCANCODE_AC_BACK);
            break;
        case KEY:
            push_key(SDL_Keycode(value), SDL_GetScancodeFromKey(SDL_Keycode(value)));
            break;
        default:
            break;
    }
    if (window_) window_->ui().request_frame();
}

namespace {

struct PictureFetch {
    std::string full;
};

void picture_arrived(emscripten_fetch_t* fetch) {
    auto* f = static_cast<PictureFetch*>(fetch->userData);
    BrowserPage& page = BrowserPage::get();
    bool ok = fetch->status == 200 && fetch->numBytes > 0;
    if (ok) {
        std::error_code ec;
        const std::filesystem::path full = f->full;
        std::filesystem::create_directories(full.parent_path(), ec);
        // Written whole under another name first: a half-written picture is never read.
        const std::string part = f->full + ".part";
        std::ofstream out(part, std::ios::binary);
        out.write(fetch->data, std::streamsize(fetch->numBytes));
        out.close();
        ok = bool(out);
        if (ok) std::filesystem::rename(part, full, ec);
        ok = ok && !ec;
    }
    page.picture_done(f->full, ok);
    emscripten_fetch_close(fetch);
    delete f;
}

// A species picture is drawn with its parts mask: both come before either is used.
std::string companion_of(const std::string& full) {
    const std::string suffix = ".webp", mask = ".parts.webp";
    if (full.find("/art/species/") == std::string::npos || full.size() <= mask.size()) return {};
    if (full.compare(full.size() - mask.size(), mask.size(), mask) == 0) return {};
    if (full.compare(full.size() - suffix.size(), suffix.size(), suffix) != 0) return {};
    return full.substr(0, full.size() - suffix.size()) + mask;
}

}  // namespace

std::string BrowserPage::visible_texts() const {
    if (!window_) return "[]";
    const float scale = pixel_scale(*window_);
    std::string out = "[";
    std::function<void(const kit::Widget&)> walk = [&](const kit::Widget& w) {
        if (!w.visible) return;
        std::string t = w.text();
        const auto* field = dynamic_cast<const kit::TextField*>(&w);
        if (field && field->masked) t = field->shown();
        // A button that shows only an icon is known by its tooltip.
        if (t.empty() && !w.tooltip.empty()) t = w.tooltip;
        // An empty text field by its placeholder, as the player finds it.
        if (t.empty() && field) t = field->placeholder;
        if (!t.empty()) {
            const kit::Rect r = w.window_rect();
            std::string quoted;
            for (char c : t) {
                if (c == '"' || c == '\\') quoted += '\\';
                if (static_cast<unsigned char>(c) >= 0x20) quoted += c;
            }
            char numbers[160];
            std::snprintf(numbers, sizeof numbers,
                          "\",\"x\":%.1f,\"y\":%.1f,\"w\":%.1f,\"h\":%.1f,\"enabled\":%s}", r.x / scale,
                          r.y / scale, r.w / scale, r.h / scale, w.enabled ? "true" : "false");
            out += (out.size() > 1 ? ",{\"text\":\"" : "{\"text\":\"") + quoted + numbers;
        }
        for (const auto& c : w.children()) walk(*c);
    };
    walk(window_->ui().root());
    walk(window_->ui().overlay());
    return out + "]";
}

bool BrowserPage::want_picture(const std::string& full) {
    start_fetch(full);
    const std::string companion = companion_of(full);
    if (!companion.empty()) start_fetch(companion);
    return picture_coming(full);
}

void BrowserPage::start_fetch(const std::string& full) {
    std::error_code ec;
    if (coming_.count(full) || failed_.count(full) || std::filesystem::exists(full, ec)) return;
    // The packaged tree lies at the root of the page's file system and beside the page on the host.
    std::string url = full;
    while (!url.empty() && url.front() == '/') url.erase(url.begin());
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.userData = new PictureFetch{full};
    attr.onsuccess = picture_arrived;
    attr.onerror = picture_arrived;
    coming_.insert(full);
    EM_ASM({ Module.velmoraPicturesComing = $0; }, double(coming_.size()));
    emscripten_fetch(&attr, url.c_str());
}

void BrowserPage::picture_done(const std::string& full, bool ok) {
    coming_.erase(full);
    if (!ok) failed_.insert(full);
    EM_ASM({ Module.velmoraPicturesComing = $0; }, double(coming_.size()));
    if (window_) window_->ui().request_frame();
    if (ok && on_picture) on_picture();
}

bool BrowserPage::picture_coming(const std::string& full) const {
    const std::string companion = companion_of(full);
    return coming_.count(full) > 0 || (!companion.empty() && coming_.count(companion) > 0);
}

void BrowserPage::text(int kind, const char* utf8) {
    const std::string t = utf8 ? utf8 : "";
    if (kind == COMMIT_TEXT && !t.empty()) push_text(SDL_TEXTINPUT, t);
    if (kind == COMPOSING) push_text(SDL_TEXTEDITING, t);
    if (window_) window_->ui().request_frame();
}

}  // namespace velmora
