// Figures for the widget kit: a full rebuild of the header and a page of 200 widgets with the text
// cache warm, the CPU time of drawing that page at 1920x1080, a text cache miss, and a cold start
// of the window to its first frame. Runs on SDL's offscreen GL driver when no display is set.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "kit/window.hpp"
#include "ui/style.hpp"

namespace {

struct NullPlatform : kit::Platform {
    void start_text_input(const kit::Rect&, kit::KeyboardType) override {}
    void stop_text_input() override {}
    void set_clipboard(const std::string&) override {}
    std::string clipboard() override { return {}; }
    void set_cursor(kit::Cursor) override {}
};

// The header of the main screen and a list page: 40 rows of five widgets.
kit::Widget* build_page(kit::Widget* root, float scale) {
    auto* frame = style::area(root, {0, 0, 1280, 720});
    frame->scale = scale;
    style::panel(frame, {0, 0, 1280, 720}, style::PAPER);
    style::panel(frame, {0, 0, 1280, 68}, style::WHITE);
    style::line(frame, 0, 68, 1280);
    style::label(frame, "苔 湾", {86, 10, 120, 32}, style::text::display);
    style::label(frame, "TURTLE VELMORA", {86, 42, 140, 16}, style::text::caption.sized(10));
    const char* tabs[] = {"龟房", "自然", "图鉴", "手账"};
    const char* icons[] = {"home", "compass", "book", "journal"};
    for (int i = 0; i < 4; ++i)
        style::button(
            frame, tabs[i], icons[i], {640 - 224 + 111 * float(i), 14, 99, 40}, [] {},
            i == 0 ? style::ButtonKind::Active : style::ButtonKind::Plain, 17)
            ->tooltip = "我的生态缸";
    style::icon(frame, "coin", 1080, 24, 20, style::GOLD);
    style::label(frame, "12,345 TC", {1104, 18, 100, 32}, style::text::body.sized(17));
    auto* page = style::area(frame, {36, 90, 1208, 610});
    for (int row = 0; row < 40; ++row) {
        float y = float(row % 20) * 30, x = row < 20 ? 0.f : 604.f;
        style::panel(page, {x, y, 590, 28}, row % 2 ? style::WHITE : style::MINT, 6, style::EDGE);
        style::icon(page, "leaf", x + 6, y + 4, 20);
        style::label(page, "水草 · 第 " + std::to_string(row % 10) + " 份", {x + 32, y, 300, 28},
                     style::text::body.sized(15));
        style::label(page, std::to_string(25 + row % 7) + " TC", {x + 340, y, 120, 28},
                     style::text::note.right());
        style::button(
            page, "购买", "", {x + 480, y + 2, 100, 24}, [] {}, style::ButtonKind::Outlined, 14);
    }
    return frame;
}

void BM_RebuildPage(benchmark::State& state) {
    NullPlatform platform;
    kit::Atlas atlas;
    kit::TextEngine text(atlas);
    kit::TextureCache textures;
    kit::Ui ui(platform, text, atlas, textures);
    style::install(ui);
    ui.resize({1920, 1080});
    kit::DrawList list;
    kit::Painter painter(list, atlas, text);
    painter.textures = &textures;
    kit::Widget* frame = build_page(&ui.root(), 1.5f);
    painter.begin(1920, 1080, {});
    ui.draw(painter);  // warms the text cache
    std::size_t widgets = 0;
    for (auto _ : state) {
        frame->detach();
        frame = build_page(&ui.root(), 1.5f);
        benchmark::ClobberMemory();
    }
    std::function<void(kit::Widget&)> count = [&](kit::Widget& w) {
        ++widgets;
        for (auto& c : w.children()) count(*c);
    };
    count(*frame);
    state.counters["widgets"] = double(widgets);
}
BENCHMARK(BM_RebuildPage)->Unit(benchmark::kMicrosecond);

// Rebuild followed by the first draw list of the new tree (its labels lay themselves out again).
void BM_RebuildAndLayOut(benchmark::State& state) {
    NullPlatform platform;
    kit::Atlas atlas;
    kit::TextEngine text(atlas);
    kit::TextureCache textures;
    kit::Ui ui(platform, text, atlas, textures);
    ui.resize({1920, 1080});
    kit::DrawList list;
    kit::Painter painter(list, atlas, text);
    painter.textures = &textures;
    kit::Widget* frame = build_page(&ui.root(), 1.5f);
    painter.begin(1920, 1080, {});
    ui.draw(painter);
    for (auto _ : state) {
        frame->detach();
        frame = build_page(&ui.root(), 1.5f);
        painter.begin(1920, 1080, {});
        ui.draw(painter);
    }
    state.counters["triangles"] = double(list.triangle_count());
    state.counters["draw_calls"] = double(list.commands.size());
}
BENCHMARK(BM_RebuildAndLayOut)->Unit(benchmark::kMicrosecond);

std::unique_ptr<kit::Window> open_window(int w, int h) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    kit::WindowOptions o;
    o.width = w, o.height = h;
    o.hidden = true;
    o.vsync = false;
    return kit::Window::open(o);
}

// Drawing the page every frame: the painter's tessellation plus the GL submission. CPU time is the
// main thread's; llvmpipe rasterises on its own threads, so wall time there is fill-rate bound.
void BM_DrawFrame1080(benchmark::State& state) {
    auto window = open_window(1920, 1080);
    if (!window) {
        state.SkipWithError("no GL context");
        return;
    }
    style::install(window->ui());
    build_page(&window->ui().root(), 1.5f);
    window->render();
    for (auto _ : state) {
        window->render();
        window->present();
    }
    state.counters["draw_calls"] = double(window->last_frame().commands.size());
    state.counters["triangles"] = double(window->last_frame().triangle_count());
    state.SetLabel(window->renderer().describe());
}
BENCHMARK(BM_DrawFrame1080)->Unit(benchmark::kMillisecond);

// What a cache miss costs: a new short Chinese string rasterised at 24 px.
void BM_TextCacheMiss(benchmark::State& state) {
    kit::Atlas atlas;
    kit::TextEngine text(atlas);
    int n = 0;
    for (auto _ : state) {
        auto* run = text.render(style::SANS, 24, "全服体重榜第" + std::to_string(n++) + "名");
        benchmark::DoNotOptimize(run);
        atlas.collect();
    }
}
BENCHMARK(BM_TextCacheMiss)->Unit(benchmark::kMicrosecond);

// Window, context and kit services up to the first frame of the page drawn.
void BM_ColdStartToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto window = open_window(1920, 1080);
        if (!window) {
            state.SkipWithError("no GL context");
            return;
        }
        build_page(&window->ui().root(), 1.5f);
        window->render();
        auto img = window->read_pixels();  // waits for the frame to be finished
        benchmark::DoNotOptimize(img);
    }
}
BENCHMARK(BM_ColdStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
