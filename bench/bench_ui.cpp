// What the main screen costs: a full rebuild of the header and a page of 200 widgets (text cache
// warm), drawing that tree at 1920 x 1080 every frame, the pictures the start decodes, and a cold
// start to the first frame shown.
// Runs on a real GL context (the offscreen driver by default, Mesa's llvmpipe on a machine without
// a GPU); build in Release to read the figures.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "game/habitat_looks.hpp"
#include "support/session_probe.hpp"
#include "game/velmora.hpp"
#include "kit/window.hpp"
#include "long_state.hpp"
#include "game/rules_host/rules_host.hpp"
#include "ui/main_shell.hpp"
#include "ui/style.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velmora;

class BenchClock final : public Clock {
public:
    std::int64_t now() const override { return 1'767'225'600; }
    std::int64_t ticks_ms() const override { return 1'000'000; }
};

class BenchPlatform final : public Platform {
public:
    std::vector<std::string> none;
    std::string name() const override { return "Linux"; }
    bool dev_build() const override { return true; }
    std::int64_t pid() const override { return 1; }
    const std::vector<std::string>& args() const override { return none; }
    bool open_url(const std::string&) override { return false; }
    std::string clipboard() const override { return {}; }
    bool set_clipboard(const std::string&) override { return false; }
};

class NoTransport final : public Transport {
public:
    void send(HttpRequest, Done) override {}
    void poll() override {}
    std::size_t in_flight() const override { return 0; }
};

fs::path scratch_dir() {
    std::random_device rd;
    fs::path p = fs::temp_directory_path() / ("velmora-bench-ui-" + std::to_string(rd()));
    fs::create_directories(p);
    return p;
}

Services bench_services(const fs::path& dir) {
    Services s;
    s.platform = std::make_shared<BenchPlatform>();
    s.files = std::make_shared<DiskFiles>(dir, false);
    s.clock = std::make_shared<BenchClock>();
    s.transport = std::make_shared<NoTransport>();
    s.data_dir = fs::path(VELMORA_SOURCE_DIR) / "data";
    s.endpoint = "http://127.0.0.1:9";
    return s;
}

std::unique_ptr<kit::Window> open_window(int w, int h) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    kit::WindowOptions o;
    o.width = w;
    o.height = h;
    o.hidden = true;
    o.vsync = false;
    o.asset_root = VELMORA_PACKAGE_DIR;
    return kit::Window::open(o);
}

// A dense page as the sheets and the guide make them: 200 widgets of every kind the style kit builds,
// a fifth of them with text that differs per card.
void page_of_200(MainScreen& m) {
    kit::Widget* page = style::area(m.frame, {36, 151, m.width_ui - 72, 494});
    for (int card = 0; card < 20; ++card) {
        float x = float(card % 5) * 240, y = float(card / 5) * 120;
        kit::Panel* p = style::panel(page, {x, y, 228, 110}, style::WHITE, 12, style::EDGE);        // 1
        style::icon(p, "turtle", 10, 10, 22);                                                       // 2
        style::label(p, "物种 " + std::to_string(card + 1), {40, 8, 180, 26}, style::text::name);   // 3
        style::label(p, "Mauremys reevesii", {40, 32, 180, 18}, style::text::note.sized(12));       // 4
        style::chip(p, "水栖", 10, 56, 50);                                                         // 5, 6
        style::chip(p, "温和", 66, 56, 50);                                                         // 7, 8
        style::line(p, 10, 86, 208);                                                                // 9
        style::button(
            p, "查看", "eye", {120, 58, 96, 26}, [] {}, style::ButtonKind::Outlined, 14);  // 10
    }
}

struct Rig {
    fs::path dir = scratch_dir();
    std::unique_ptr<kit::Window> window = open_window(1920, 1080);
    std::unique_ptr<kit::FrameLoop> loop;
    std::unique_ptr<Velmora> session;
    std::unique_ptr<GameShell> shell;
    Rig() {
        if (!window) return;
        loop = std::make_unique<kit::FrameLoop>(*window);
        session = std::make_unique<Velmora>(bench_services(dir));
        shell = std::make_unique<GameShell>(*window, *loop, *session, "Linux");
    }
    ~Rig() {
        shell.reset();
        session.reset();
        loop.reset();
        window.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    MainScreen& main() { return shell->main(); }
    void rebuild_with_page() {
        window->ui().update(0);  // the tree replaced last time is freed here, as in a frame
        main().build();
        page_of_200(main());
    }
};

std::size_t count(const kit::Widget& w) {
    std::size_t n = 1;
    for (const auto& c : w.children()) n += count(*c);
    return n;
}

void BM_RebuildHeaderAndPageOf200(benchmark::State& state) {
    Rig rig;
    if (!rig.window) return state.SkipWithError("no GL context");
    // Warm: every text of the page measured and rasterised once, every icon loaded.
    rig.rebuild_with_page();
    rig.window->render();
    for (auto _ : state) rig.rebuild_with_page();
    state.counters["widgets"] = double(count(*rig.main().frame));
}
BENCHMARK(BM_RebuildHeaderAndPageOf200)->Unit(benchmark::kMillisecond);

// The first frame after a rebuild lays out every new label again (from the warm width and glyph
// caches): the cost a state change adds on top of the rebuild.
void BM_RebuildAndFirstDrawList(benchmark::State& state) {
    Rig rig;
    if (!rig.window) return state.SkipWithError("no GL context");
    kit::DrawList list;
    kit::Painter painter(list, rig.window->atlas(), rig.window->text());
    painter.textures = &rig.window->textures();
    rig.rebuild_with_page();
    rig.window->render();
    for (auto _ : state) {
        rig.rebuild_with_page();
        painter.begin(1920, 1080, rig.window->clear);
        rig.window->ui().draw(painter);
        benchmark::DoNotOptimize(list.indices.data());
    }
}
BENCHMARK(BM_RebuildAndFirstDrawList)->Unit(benchmark::kMillisecond);

// An unchanged tree drawn again: the painter's work (the frame's draw list) on the CPU.
void BM_DrawListOfTheTree1920x1080(benchmark::State& state) {
    Rig rig;
    if (!rig.window) return state.SkipWithError("no GL context");
    kit::DrawList list;
    kit::Painter painter(list, rig.window->atlas(), rig.window->text());
    painter.textures = &rig.window->textures();
    rig.rebuild_with_page();
    rig.window->render();
    for (auto _ : state) {
        painter.begin(1920, 1080, rig.window->clear);
        rig.window->ui().draw(painter);
        benchmark::DoNotOptimize(list.indices.data());
    }
    state.counters["triangles"] = double(list.triangle_count());
    // BENCH_UI_SHOT=file.png keeps a picture of what was measured.
    if (const char* shot = std::getenv("BENCH_UI_SHOT")) {
        rig.window->render();
        if (auto img = rig.window->read_pixels()) img->save_png(shot);
    }
    state.counters["batches"] = double(list.commands.size());
}
BENCHMARK(BM_DrawListOfTheTree1920x1080)->Unit(benchmark::kMillisecond);

// The whole frame as the loop runs it: updates, draw list, GL submission and the swap. Its CPU time
// is this thread's; the wall time includes llvmpipe rasterising on its own threads.
void BM_WholeFrame1920x1080(benchmark::State& state) {
    Rig rig;
    if (!rig.window) return state.SkipWithError("no GL context");
    rig.rebuild_with_page();
    for (int i = 0; i < 3; ++i) rig.loop->step(1.0 / 60);
    for (auto _ : state) rig.loop->step(1.0 / 60);
}
BENCHMARK(BM_WholeFrame1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

// A long-played save (32 tanks of 16 pieces, 20 turtles, a year of records) on the home page with
// its live scene: the frame's CPU time on this thread (updates, the draw list, GL submission; the
// rasterising of llvmpipe runs on its own threads and is not in the CPU column).
void BM_HomeFrameLongSave1920x1080(benchmark::State& state) {
    Rig rig;
    if (!rig.window) return state.SkipWithError("no GL context");
    test_state(*rig.session) = bench::long_played_state(rig.session->rules);
    rig.main().build();
    for (int i = 0; i < 30; ++i) rig.loop->step(1.0 / 60);
    for (auto _ : state) rig.loop->step(1.0 / 60);
    state.counters["batches"] = double(rig.window->last_frame().commands.size());
    state.counters["triangles"] = double(rig.window->last_frame().triangle_count());
    if (const char* shot = std::getenv("BENCH_UI_LONG_SHOT")) {
        rig.loop->capture_next_frame([shot](std::optional<kit::Image> img) {
            if (img) img->save_png(shot);
        });
        rig.loop->step(1.0 / 60);
    }
}
BENCHMARK(BM_HomeFrameLongSave1920x1080)->Unit(benchmark::kMillisecond);

// The heaviest sheet, the credits, on the long save: its whole rebuild and the first draw list
// after it (the labels laid out anew from the warm caches).
void BM_CreditsRebuildAndFirstDrawList(benchmark::State& state) {
    Rig rig;
    if (!rig.window) return state.SkipWithError("no GL context");
    test_state(*rig.session) = bench::long_played_state(rig.session->rules);
    rig.main().open_sheet(velmora::SheetId::Credits);
    rig.loop->step(1.0 / 60);
    rig.loop->step(1.0 / 60);
    kit::DrawList list;
    kit::Painter painter(list, rig.window->atlas(), rig.window->text());
    painter.textures = &rig.window->textures();
    for (auto _ : state) {
        rig.window->ui().update(0);
        rig.main().build();
        painter.begin(1920, 1080, rig.window->clear);
        rig.window->ui().draw(painter);
        benchmark::DoNotOptimize(list.indices.data());
    }
    state.counters["batches"] = double(list.commands.size());
}
BENCHMARK(BM_CreditsRebuildAndFirstDrawList)->Unit(benchmark::kMillisecond);

// What the start decodes for the first screen of the saved game that bench/startup.sh starts: its
// pictures made into textures (premultiplied, with their mipmaps) one after another on one thread,
// and through the background decoder as the game does it while its window opens.
std::vector<std::pair<std::string, bool>> first_screen_pictures() {
    Rules rules(velmora::DataDir(fs::path(VELMORA_SOURCE_DIR) / "data"), velmora::seeded_uniform(1),
                velmora::seeded_crypto(1));
    std::ifstream in(fs::path(VELMORA_SOURCE_DIR) / "tests/drive/habitat_save.json");
    json state = json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
    return HabitatLooks::first_pictures(rules, state);
}

void BM_FirstScreenPicturesOneAfterAnother(benchmark::State& state) {
    const auto pictures = first_screen_pictures();
    kit::TextureCache packaged(VELMORA_PACKAGE_DIR);
    for (auto _ : state)
        for (const auto& [path, keep_alpha] : pictures)
            if (auto img = kit::Image::load(packaged.resolve(path)))
                benchmark::DoNotOptimize(kit::Texture::from_image(*img, keep_alpha));
    state.counters["pictures"] = double(pictures.size());
}
BENCHMARK(BM_FirstScreenPicturesOneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstScreenPicturesInTheBackground(benchmark::State& state) {
    const auto pictures = first_screen_pictures();
    kit::TextureCache packaged(VELMORA_PACKAGE_DIR);
    for (auto _ : state) {
        kit::PictureDecoder decoder;
        for (const auto& [path, keep_alpha] : pictures) decoder.start(packaged.resolve(path), keep_alpha);
        for (const auto& [path, keep_alpha] : pictures)
            benchmark::DoNotOptimize(decoder.wait_texture(packaged.resolve(path), keep_alpha));
    }
}
BENCHMARK(BM_FirstScreenPicturesInTheBackground)->Unit(benchmark::kMillisecond)->UseRealTime();

// From nothing to the first frame presented: window and GL context, the session (packaged data,
// a fresh local save), the main screen's first build and the first frame drawn.
void BM_ColdStartToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        fs::path dir = scratch_dir();
        {
            auto window = open_window(1920, 1080);
            if (!window) return state.SkipWithError("no GL context");
            kit::FrameLoop loop(*window);
            Velmora session(bench_services(dir));
            GameShell shell(*window, loop, session, "Linux");
            loop.step(1.0 / 60);
            state.PauseTiming();
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ColdStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
