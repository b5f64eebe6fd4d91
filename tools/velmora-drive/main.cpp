// velmora-drive: the real game driven by a script, for tests, docs and anyone checking a screen.
// It runs the game's own objects (session, main screen, window) as a development build in silent
// mode, in a fresh directory of its own, with a clock and frame time it controls, and reads one
// command per line. Errors name the script line and end the run with status 1.
#include <unistd.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/velmora.hpp"
#include "kit/window.hpp"
#include "platform/curl_transport.hpp"
#include "platform/install_dirs.hpp"
#include "script.hpp"
#include "ui/main.hpp"
#include "ui/main_shell.hpp"
#include "ui/style.hpp"

namespace fs = std::filesystem;

namespace velmora::drive {
namespace {

constexpr int FRAME_RATE = 60;

// Game time as the driver winds it: the system clock starts where the script says and moves only
// with the frames that are run, so every run of a script sees the same seconds.
class DriveClock final : public Clock {
public:
    std::int64_t start = 0;
    std::uint64_t frames = 0;
    std::int64_t now() const override { return start + std::int64_t(frames / FRAME_RATE); }
    std::int64_t ticks_ms() const override { return 1'000'000 + std::int64_t(frames * 1000 / FRAME_RATE); }
};

// The platform the game believes it runs on. A driven game opens no browser.
class DrivePlatform final : public Platform {
public:
    std::string platform_name;
    std::vector<std::string> arguments;
    std::string pasted;
    std::string name() const override { return platform_name; }
    bool dev_build() const override { return true; }
    std::int64_t pid() const override { return ::getpid(); }
    const std::vector<std::string>& args() const override { return arguments; }
    bool open_url(const std::string&) override { return true; }
    std::string clipboard() const override { return pasted; }
    bool set_clipboard(const std::string& text) override {
        pasted = text;
        return true;
    }
};

// Status 1: the script failed; 77: this machine cannot do what it asks (a test runner skips it).
constexpr int FAILED = 1, CANNOT_HERE = 77;

struct Failure {
    std::string what;
    int status = FAILED;
};

[[noreturn]] void fail(const std::string& what, int status = FAILED) {
    throw Failure{what, status};
}

float number(const std::string& word, const char* what) {
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    if (word.empty() || !end || *end != '\0' || !std::isfinite(v))
        fail(std::string(what) + " must be a number, not \"" + word + "\"");
    return float(v);
}

long whole(const std::string& word, const char* what, long min) {
    char* end = nullptr;
    long long v = std::strtoll(word.c_str(), &end, 10);
    if (word.empty() || !end || *end != '\0' || v < min)
        fail(std::string(what) + " must be a whole number of at least " + std::to_string(min) + ", not \"" +
             word + "\"");
    return long(v);
}

// A button's kind, read back from the look the style kit gave it.
std::string kind_of(const kit::Button& b) {
    const kit::BoxStyle& normal = b.styles[std::size_t(kit::ButtonState::Normal)];
    using style::ButtonKind;
    const std::pair<const char*, ButtonKind> kinds[] = {
        {"primary", ButtonKind::Primary}, {"active", ButtonKind::Active}, {"outlined", ButtonKind::Outlined},
        {"glass", ButtonKind::Glass},     {"warm", ButtonKind::Warm},     {"plain", ButtonKind::Plain}};
    for (const auto& [name, k] : kinds) {
        style::Kind want = style::kind_of(k);
        if (normal.fill == want.fill && normal.border == want.border && b.text_color == want.text) return name;
    }
    return "custom";
}

std::string icon_of(const kit::Widget& w) {
    if (auto* b = dynamic_cast<const kit::Button*>(&w)) return b->icon_id;
    if (auto* p = dynamic_cast<const kit::Picture*>(&w)) return p->icon_id;
    return {};
}

class Driver {
public:
    Driver(fs::path script_dir, fs::path out_dir, bool keep)
        : script_dir_(std::move(script_dir)), out_dir_(std::move(out_dir)), keep_(keep) {
        platform_ = std::make_shared<DrivePlatform>();
        platform_->platform_name = SDL_GetPlatform();
        clock_ = std::make_shared<DriveClock>();
        clock_->start = std::int64_t(std::time(nullptr));
        root_ = fs::temp_directory_path() / ("velmora-drive-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(root_, ec);
        fs::create_directories(root_);
    }

    ~Driver() {
        shell_.reset();
        session_.reset();
        loop_.reset();
        window_.reset();
        if (!keep_) {
            std::error_code ec;
            fs::remove_all(root_, ec);
        }
    }

    void run(const Line& line) {
        const auto& w = line.words;
        const std::string& cmd = w[0];
        auto args = [&](std::size_t n) {
            if (w.size() != n + 1)
                fail("takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s") + ", got " +
                     std::to_string(w.size() - 1));
        };
        auto before_start = [&] {
            if (session_) fail("must come before start");
        };
        auto started = [&] {
            if (!session_) fail("needs the game started (start) first");
        };

        if (cmd == "size") {
            args(2);
            width_ = int(whole(w[1], "the width", 1));
            height_ = int(whole(w[2], "the height", 1));
            if (session_) resize();
        } else if (cmd == "platform") {
            args(1), before_start();
            platform_->platform_name = w[1];
        } else if (cmd == "clock") {
            args(1), before_start();
            clock_->start = whole(w[1], "the clock", 0);
        } else if (cmd == "endpoint") {
            args(1), before_start();
            endpoint_ = w[1];
        } else if (cmd == "save") {
            args(1), before_start();
            save_ = input_file(w[1]);
        } else if (cmd == "prefs") {
            args(1), before_start();
            prefs_ = input_file(w[1]);
        } else if (cmd == "start") {
            args(0), before_start();
            start();
        } else if (cmd == "frames") {
            args(1), started();
            frames(whole(w[1], "the frame count", 0));
        } else if (cmd == "wait") {
            args(1), started();
            float s = number(w[1], "the seconds");
            if (s < 0) fail("wants seconds of zero or more");
            frames(long(std::lround(double(s) * FRAME_RATE)));
        } else if (cmd == "click") {
            args(1), started();
            kit::Widget* target = find_text(w[1], true);
            if (!target) fail("no visible, enabled widget has the text \"" + w[1] + "\"");
            tap(target->window_rect().centre());
        } else if (cmd == "click-at") {
            args(2), started();
            tap(frame_point(number(w[1], "x"), number(w[2], "y")));
        } else if (cmd == "tap-scene") {
            args(2), started();
            kit::Widget* h = shell_->main().habitat;
            if (!shell_->main().habitat_attached() || !h->visible_in_tree())
                fail("the habitat view is not on screen");
            kit::Rect r = h->window_rect();
            tap({r.x + number(w[1], "the scene fraction x") * r.w,
                 r.y + number(w[2], "the scene fraction y") * r.h});
        } else if (cmd == "drag") {
            args(4), started();
            drag(frame_point(number(w[1], "x1"), number(w[2], "y1")),
                 frame_point(number(w[3], "x2"), number(w[4], "y2")));
        } else if (cmd == "key") {
            args(1), started();
            key(w[1]);
        } else if (cmd == "key-down") {
            args(1), started();
            hold_key(w[1], true);
        } else if (cmd == "key-up") {
            args(1), started();
            hold_key(w[1], false);
        } else if (cmd == "hold") {
            args(2), started();
            float s = number(w[2], "the seconds");
            if (s < 0) fail("wants seconds of zero or more");
            hold_key(w[1], true);
            frames(long(std::lround(double(s) * FRAME_RATE)));
            hold_key(w[1], false);
        } else if (cmd == "type") {
            args(1), started();
            if (!ui().focused()) fail("no widget has the keyboard focus to type into");
            ui().text_input(w[1]);
            frames(1);
        } else if (cmd == "focus") {
            args(1), started();
            kit::TextField* field = find_field(w[1]);
            if (!field) fail("no visible text field has the placeholder \"" + w[1] + "\"");
            ui().focus(field);
            frames(1);
        } else if (cmd == "shot") {
            args(1), started();
            shot(output_file(w[1]));
        } else if (cmd == "tree") {
            args(1), started();
            write(output_file(w[1]), tree().dump(2) + "\n");
        } else if (cmd == "state") {
            args(1), started();
            write(output_file(w[1]),
                  session_->state().dump(2, ' ', false, json::error_handler_t::replace) + "\n");
        } else if (cmd == "expect-text") {
            args(1), started();
            if (!find_text(w[1], false))
                fail("no visible widget has the text \"" + w[1] + "\"" + visible_texts());
        } else if (cmd == "expect-no-text") {
            args(1), started();
            if (find_text(w[1], false)) fail("a visible widget has the text \"" + w[1] + "\"");
        } else if (cmd == "expect-field") {
            args(3), started();
            kit::TextField* field = find_field(w[1]);
            if (!field) fail("no visible text field has the placeholder \"" + w[1] + "\"");
            if (ui().focused() != field) fail("the field \"" + w[1] + "\" does not have the keyboard focus");
            // A masked field's text is compared but never written out.
            if (field->text() != w[2])
                fail(field->masked ? "the masked field holds " + std::to_string(utf8_length(field->text())) +
                                         " other characters"
                                   : "the field holds \"" + field->text() + "\", not \"" + w[2] + "\"");
            const long caret = whole(w[3], "the caret", 0);
            if (long(field->caret()) != caret)
                fail("the caret is after character " + std::to_string(field->caret()) + ", not " + w[3]);
        } else if (cmd == "expect-rect") {
            args(5), started();
            kit::Widget* target = find_text(w[1], false);
            if (!target) fail("no visible widget has the text \"" + w[1] + "\"" + visible_texts());
            const kit::Rect r = design_rect(*target);
            const float want[4] = {number(w[2], "x"), number(w[3], "y"), number(w[4], "w"),
                                   number(w[5], "h")};
            const float got[4] = {r.x, r.y, r.w, r.h};
            for (int i = 0; i < 4; ++i)
                if (std::fabs(got[i] - want[i]) > 0.5f)
                    fail("\"" + w[1] + "\" lies at " + rect_text(got) + " in the frame, not " +
                         rect_text(want));
        } else if (cmd == "expect-toast") {
            args(1), started();
            MainScreen& m = shell_->main();
            bool shown = m.built.toast && m.built.toast->visible_in_tree();
            std::string now = shown && m.built.toast_text ? m.built.toast_text->text() : std::string();
            if (!shown) fail("no toast is shown (the last one was \"" + m.last_message + "\")");
            if (now != w[1]) fail("the toast reads \"" + now + "\", not \"" + w[1] + "\"");
        } else {
            fail("unknown command \"" + cmd + "\"");
        }
    }

private:
    kit::Ui& ui() { return window_->ui(); }

    fs::path input_file(const std::string& name) {
        fs::path p = fs::path(name).is_absolute() ? fs::path(name) : script_dir_ / name;
        if (!fs::is_regular_file(p)) fail("cannot read " + p.string());
        return p;
    }

    fs::path output_file(const std::string& name) {
        fs::path p = fs::path(name).is_absolute() ? fs::path(name) : out_dir_ / name;
        std::error_code ec;
        if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
        return p;
    }

    static void write(const fs::path& p, const std::string& text) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) fail("cannot write " + p.string());
    }

    void start() {
        // Silent mode: a save of its own in qa/<pid>, preferences neither read nor written. A script
        // that brings preferences starts outside silent mode so they are read, still in the driver's
        // own directory, where nothing of the player's lies.
        const bool silent = !prefs_;
        platform_->arguments = silent ? std::vector<std::string>{"--test"} : std::vector<std::string>{};
        std::error_code ec;
        if (save_) {
            fs::path target =
                silent ? root_ / "qa" / std::to_string(::getpid()) / "field.json" : root_ / "field-v2.json";
            fs::create_directories(target.parent_path(), ec);
            fs::copy_file(*save_, target, fs::copy_options::overwrite_existing, ec);
            if (ec) fail("cannot copy " + save_->string() + " in as the save: " + ec.message());
        }
        if (prefs_) {
            fs::copy_file(*prefs_, root_ / "preferences.cfg", fs::copy_options::overwrite_existing, ec);
            if (ec) fail("cannot copy " + prefs_->string() + " in as the preferences: " + ec.message());
        }

        Services s;
        s.platform = platform_;
        s.files = std::make_shared<DiskFiles>(root_);
        s.clock = clock_;
        s.transport = std::make_shared<CurlTransport>();
        s.make_audio = nullptr;  // a driven game is silent
        s.data_dir = packaged_data_dir();
        s.endpoint = endpoint_;
        try {
            session_ = std::make_unique<Velmora>(std::move(s));
        } catch (const std::exception& e) {
            fail(std::string("the game cannot start: ") + e.what());
        }

        kit::WindowOptions o;
        o.title = "velmora-drive";
        o.width = width_;
        o.height = height_;
        o.fullscreen = false;
        o.resizable = true;
        o.vsync = false;
        std::string why;
        window_ = kit::Window::open(o, &why);
        if (!window_) fail("cannot open a window: " + why);
        // The window manager (if any) may not grant the size asked for; the script's size holds.
        window_->set_size(width_, height_);
        loop_ = std::make_unique<kit::FrameLoop>(*window_);
        shell_ = std::make_unique<GameShell>(*window_, *loop_, *session_, platform_->platform_name);
        frames(1);
    }

    void resize() {
        // The offscreen driver's surface keeps the size it was made with.
        if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::string(driver) == "offscreen")
            fail("the offscreen video driver cannot resize a window after start; run under a display (Xvfb)",
                 CANNOT_HERE);
        window_->set_size(width_, height_);
        // Offscreen drivers report no size change; the game learns of it as from the window.
        shell_->main().on_viewport_resize();
        frames(1);
    }

    void frames(long n) {
        for (long i = 0; i < n; ++i) {
            clock_->frames += 1;
            loop_->step(1.0 / FRAME_RATE);
        }
    }

    kit::Vec2 frame_point(float x, float y) {
        kit::Widget* f = shell_->main().frame;
        if (!f) fail("no design frame has been built yet");
        return f->world_transform().apply({x, y});
    }

    void tap(kit::Vec2 p) {
        ui().pointer_move(p);
        ui().pointer_down(p);
        ui().pointer_up(p);
        frames(1);
    }

    void drag(kit::Vec2 a, kit::Vec2 b) {
        constexpr int STEPS = 12;
        ui().pointer_move(a);
        ui().pointer_down(a);
        frames(1);
        for (int i = 1; i <= STEPS; ++i) {
            ui().pointer_move(a + (b - a) * (float(i) / STEPS));
            frames(1);
        }
        ui().pointer_up(b);
        frames(1);
    }

    void key(const std::string& name) {
        static const std::pair<const char*, kit::Key> KEYS[] = {
            {"Escape", kit::Key::Escape}, {"Return", kit::Key::Enter}, {"Enter", kit::Key::Enter},
            {"Left", kit::Key::Left},     {"Right", kit::Key::Right},  {"Up", kit::Key::Up},
            {"Down", kit::Key::Down},     {"Back", kit::Key::Back},    {"Tab", kit::Key::Tab},
        };
        for (const auto& [n, k] : KEYS)
            if (name == n) {
                kit::KeyEvent e;
                e.key = k;
                ui().key(e);
                frames(1);
                return;
            }
        fail("unknown key \"" + name + "\" (Escape, Return, Left, Right, Up, Down, Back, Tab)");
    }

    // Presses or releases a key for the frames that follow, as the scene sees held keys: it reads
    // SDL's keyboard state, which only the video driver's own key events fill in and which a driven
    // game never gets, so the driver writes the key's entry of that state itself. SDL hands the
    // state out read-only but it is SDL's own mutable array, valid for the whole run. A press also
    // reaches the widgets as the key event a real press sends.
    void hold_key(const std::string& name, bool down) {
        static const std::pair<const char*, SDL_Scancode> SCANCODES[] = {
            {"Left", SDL_SCANCODE_LEFT},    {"Right", SDL_SCANCODE_RIGHT},   {"Up", SDL_SCANCODE_UP},
            {"Down", SDL_SCANCODE_DOWN},    {"Escape", SDL_SCANCODE_ESCAPE}, {"Return", SDL_SCANCODE_RETURN},
            {"Enter", SDL_SCANCODE_RETURN}, {"Tab", SDL_SCANCODE_TAB},
        };
        for (const auto& [n, code] : SCANCODES)
            if (name == n) {
                int count = 0;
                auto* keys = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
                if (!keys || code >= count) fail("SDL has no keyboard state to hold keys in");
                const bool was_down = keys[code] != 0;
                keys[code] = down ? 1 : 0;
                if (down && !was_down) {
                    key(name);  // runs a frame
                } else {
                    frames(1);
                }
                return;
            }
        fail("unknown key \"" + name + "\" to hold (Left, Right, Up, Down, Escape, Return, Tab)");
    }

    // Visible widgets in drawing order (the last drawn is the topmost).
    void each_visible(const std::function<void(kit::Widget&)>& visit) {
        std::function<void(kit::Widget&)> walk = [&](kit::Widget& w) {
            if (!w.visible) return;
            visit(w);
            for (const auto& c : w.children()) walk(*c);
        };
        walk(ui().root());
        walk(ui().overlay());
    }

    // A widget's text as the player sees it: a masked field shows only its mask characters, so a
    // password never reaches a tree file or an error message.
    static std::string seen_text(const kit::Widget& w) {
        if (auto* f = dynamic_cast<const kit::TextField*>(&w); f && f->masked) return f->shown();
        return w.text();
    }

    kit::Widget* find_text(const std::string& text, bool enabled_only) {
        kit::Widget* found = nullptr;
        each_visible([&](kit::Widget& w) {
            if (seen_text(w) == text && (!enabled_only || w.enabled)) found = &w;
        });
        return found;
    }

    kit::TextField* find_field(const std::string& placeholder) {
        kit::TextField* found = nullptr;
        each_visible([&](kit::Widget& w) {
            if (auto* f = dynamic_cast<kit::TextField*>(&w); f && f->placeholder == placeholder) found = f;
        });
        return found;
    }

    std::string visible_texts() {
        std::string out;
        int n = 0;
        each_visible([&](kit::Widget& w) {
            std::string t = seen_text(w);
            if (t.empty() || n >= 40) return;
            out += (n++ ? ", \"" : "; visible texts: \"") + t + "\"";
        });
        return out;
    }

    // A widget's rectangle in design units of the frame as built.
    kit::Rect design_rect(const kit::Widget& w) {
        MainScreen& m = shell_->main();
        if (!m.frame) fail("no design frame has been built yet");
        const kit::Affine to_frame = m.frame->world_transform().inverse();
        const kit::Rect r = w.window_rect();
        const kit::Vec2 a = to_frame.apply(r.pos()), b = to_frame.apply({r.right(), r.bottom()});
        return {a.x, a.y, b.x - a.x, b.y - a.y};
    }

    static std::string rect_text(const float (&r)[4]) {
        std::ostringstream out;
        out << r[0] << " " << r[1] << " " << r[2] << " " << r[3];
        return out.str();
    }

    json node(kit::Widget& w, const kit::Affine& to_frame) {
        json n = json::object();
        n["type"] = w.type_name();
        if (std::string t = seen_text(w); !t.empty()) n["text"] = t;
        kit::Rect r = w.window_rect();
        kit::Vec2 a = to_frame.apply(r.pos()), b = to_frame.apply({r.right(), r.bottom()});
        auto round2 = [](float v) { return std::round(double(v) * 100) / 100; };
        n["rect"] = {round2(a.x), round2(a.y), round2(b.x - a.x), round2(b.y - a.y)};
        n["enabled"] = w.enabled;
        if (auto* b2 = dynamic_cast<kit::Button*>(&w)) n["kind"] = kind_of(*b2);
        if (std::string i = icon_of(w); !i.empty()) n["icon"] = i;
        if (auto* f = dynamic_cast<kit::TextField*>(&w); f && !f->placeholder.empty())
            n["placeholder"] = f->placeholder;
        if (!w.tooltip.empty()) n["tooltip"] = w.tooltip;
        json kids = json::array();
        for (const auto& c : w.children())
            if (c->visible) kids.push_back(node(*c, to_frame));
        if (!kids.empty()) n["children"] = std::move(kids);
        return n;
    }

    json tree() {
        MainScreen& m = shell_->main();
        kit::Affine to_frame = m.frame ? m.frame->world_transform().inverse() : kit::Affine{};
        json out = json::object();
        out["window"] = {ui().window_size().x, ui().window_size().y};
        out["scale"] = m.frame ? m.frame->scale : 0.f;
        out["width_ui"] = m.width_ui;
        if (m.frame) {
            kit::Rect f = m.frame->window_rect();
            out["frame"] = {f.x, f.y, f.w, f.h};  // window pixels
        }
        out["root"] = node(ui().root(), to_frame);
        if (!ui().overlay().children().empty()) out["overlay"] = node(ui().overlay(), to_frame);
        return out;
    }

    void shot(const fs::path& p) {
        window_->render();
        std::optional<kit::Image> img = window_->read_pixels();
        if (!img || img->empty()) fail("the window could not be read back");
        if (!img->save_png(p.string())) fail("cannot write " + p.string());
    }

    fs::path script_dir_, out_dir_, root_;
    bool keep_;
    int width_ = 1280, height_ = 720;
    std::string endpoint_;
    std::optional<fs::path> save_, prefs_;
    std::shared_ptr<DrivePlatform> platform_;
    std::shared_ptr<DriveClock> clock_;
    std::unique_ptr<Velmora> session_;
    std::unique_ptr<kit::Window> window_;
    std::unique_ptr<kit::FrameLoop> loop_;
    std::unique_ptr<GameShell> shell_;
};

const char* const SYNOPSIS = "velmora-drive [--out DIR] [--keep] SCRIPT";

int help() {
    std::printf("usage: %s\n"
                "  runs the game driven by SCRIPT (\"-\" for standard input); shots, trees and states are\n"
                "  written under DIR (default: the current directory); --keep leaves the game's own\n"
                "  directory in place for a look afterwards\n"
                "  --help, --version\n",
                SYNOPSIS);
    return 0;
}

// A mistake on the command line: one line, status 2.
int usage(const std::string& why) {
    std::fprintf(stderr, "velmora-drive: %s; usage: %s (see --help)\n", why.c_str(), SYNOPSIS);
    return 2;
}

}  // namespace
}  // namespace velmora::drive

int main(int argc, char** argv) {
    using namespace velmora::drive;
    std::string script_name;
    fs::path out_dir = fs::current_path();
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc)
            out_dir = argv[++i];
        else if (a == "--keep")
            keep = true;
        else if (a == "--help" || a == "-h")
            return help();
        else if (a == "--version") {
            std::printf("velmora-drive %s\n", velmora::velmora_version());
            return 0;
        } else if (script_name.empty() && (a == "-" || a[0] != '-'))
            script_name = a;
        else if (a[0] == '-')
            return usage("unknown option " + a);
        else
            return usage("one script at a time");
    }
    if (script_name.empty()) return usage("no script given");

    std::string text;
    fs::path script_dir = fs::current_path();
    if (script_name == "-") {
        std::ostringstream s;
        s << std::cin.rdbuf();
        text = s.str();
        script_name = "<stdin>";
    } else {
        std::ifstream in(script_name, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "velmora-drive: cannot read %s\n", script_name.c_str());
            return 2;
        }
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
        script_dir = fs::absolute(fs::path(script_name)).parent_path();
    }
    std::string why;
    auto lines = parse_script(text, &why);
    if (!lines) {
        std::fprintf(stderr, "velmora-drive: %s: %s\n", script_name.c_str(), why.c_str());
        return 1;
    }

    // Audio is never opened, but SDL may probe it; and with no display at all the offscreen
    // driver still gives real GL through EGL.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);

    int status = 0;
    {
        Driver driver(script_dir, fs::absolute(out_dir), keep);
        for (const Line& line : *lines) {
            try {
                driver.run(line);
            } catch (const Failure& f) {
                std::fprintf(stderr, "velmora-drive: %s:%d: %s: %s\n", script_name.c_str(), line.number,
                             line.words[0].c_str(), f.what.c_str());
                status = f.status;
                break;
            }
        }
    }
    SDL_Quit();
    return status;
}
