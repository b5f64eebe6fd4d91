// What one frame of the habitat view costs on the CPU in a full tank: the turtle's advance with the
// view's animation, and both canvases recorded (and, separately, tessellated by the painter), with
// 16 pieces, 10 ripples and 5 pellets; and a decor hit test over the 16 pieces.
// BENCH_HABITAT_SHOT=prefix first writes prefix-tank.png, prefix-editor.png and prefix-nature.png: the
// same scenes with the packaged art, drawn by the GL renderer at 1920 x 1080 after a fixed run of
// frames with a seeded turtle, so that two builds can be compared pixel for pixel.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/habitat.hpp"
#include "game/shaders/swimmer.hpp"
#include "game/shaders/water.hpp"
#include "kit/painter.hpp"
#include "kit/window.hpp"
#include "game/rules_host/rules_host.hpp"
#include "support/stand_in_art.hpp"

namespace {

using velmora::json;
using velmora::Vec2;

// The session with a fresh local state; actions are dropped.
class BenchSession final : public velmora::HabitatSession {
public:
    BenchSession()
        : rules_(velmora::DataDir(VELMORA_SOURCE_DIR "/data"), velmora::seeded_uniform(1),
                 velmora::seeded_crypto(1)) {
        game_ = rules_.fresh(now());
    }
    const velmora::Rules& rules() const override { return rules_; }
    const json& state() const override { return game_; }
    std::int64_t now() const override { return 1'700'020'000; }
    bool motion() const override { return true; }
    void action(const std::string&, const json&) override {}
    std::int64_t ticks_ms() const override { return 0; }
    Vec2 direction_keys() const override { return {}; }
    json& game() { return game_; }

private:
    velmora::Rules rules_;
    json game_;
};

// Sixteen pieces of every role and texture spread over the floor, turned and sized variously.
void furnish(json& state) {
    const char* items[] = {"stone3", "stone4", "plant1", "plant2", "wood1", "stone1", "gear4", "wood3",
                           "wood10", "plant3", "wood6",  "stone2", "gear3", "plant6", "wood0", "plant4"};
    json& tank = state["tanks"]["pond"];
    for (int i = 0; i < 16; ++i) {
        std::string item = items[i];
        std::string art = item.rfind("plant", 0) == 0 ? "plant" : (item.rfind("wood", 0) == 0 ? "wood" : "rock");
        tank.push_back(json{{"item", item},
                            {"art", art},
                            {"x", 0.14 + 0.72 * ((i * 7) % 16) / 15.0},
                            {"y", 0.3 + 0.55 * ((i * 5) % 16) / 15.0},
                            {"angle", (i * 30) % 360},
                            {"size_pct", 60 + (i * 17) % 120}});
    }
    json t{{"uuid", "1-77"}, {"species", "N01"}, {"seed", 77}, {"bold", 0.5}, {"explore", 0.6}, {"slot", "pond"}};
    state["turtles"]["N01"] = t;
    state["active"] = "N01";
}

struct Frame {
    BenchSession session;
    kit::TextureCache textures{"/nonexistent"};
    velmora::Habitat view{session, textures, velmora::seeded_random(5), &velmora::art::STAND_INS};
    kit::Canvas ground, surface;
    std::vector<std::pair<Vec2, double>> ripples;
    std::vector<Vec2> pellets;

    Frame() {
        furnish(session.game());
        view.set_rect(0, 0, 1280, 720);
        view.configure(false, "N01", velmora::HabitatMode::Watch);
        for (int k = 0; k < 10; ++k) ripples.push_back({{0.2 + 0.06 * k, 0.5 + 0.02 * k}, 0.1 * k});
        for (int k = 0; k < 5; ++k) pellets.push_back({0.55 + 0.01 * k, 0.62});
    }
    // Keeps the scene as full as the figure asks: ripples would age out and pellets be eaten.
    void refill(long frame) {
        if (frame % 240 == 0) view.scene().trail.direct({frame % 480 == 0 ? 0.8 : 0.2, 0.7}, true);
        view.scene().ripples = ripples;
        view.scene().pellets = pellets;
    }
    void step() {
        view.update(1.0 / 60);
        ground.clear();
        surface.clear();
        view.draw_ground(ground);
        view.draw_surface(surface);
    }
};

void BM_HabitatFrame16Pieces10Ripples5Pellets(benchmark::State& state) {
    Frame f;
    long frame = 0;
    for (auto _ : state) {
        f.refill(frame++);
        f.step();
        benchmark::DoNotOptimize(f.surface.command_count());
    }
    state.counters["commands"] = double(f.ground.command_count() + f.surface.command_count());
}
BENCHMARK(BM_HabitatFrame16Pieces10Ripples5Pellets)->Unit(benchmark::kMicrosecond);

// The same frame, then both canvases turned into the frame's triangles as the window would draw them.
void BM_HabitatFrameWithTessellation(benchmark::State& state) {
    Frame f;
    kit::Atlas atlas{1024, 1};
    kit::TextEngine text{atlas};
    kit::DrawList list;
    kit::Painter painter(list, atlas, text);
    long frame = 0;
    for (auto _ : state) {
        f.refill(frame++);
        f.step();
        painter.begin(1280, 720, {0, 0, 0, 1});
        f.ground.draw(painter);
        f.surface.draw(painter);
        benchmark::DoNotOptimize(list.triangle_count());
    }
    state.counters["triangles"] = double(list.triangle_count());
    state.counters["batches"] = double(list.commands.size());
}
BENCHMARK(BM_HabitatFrameWithTessellation)->Unit(benchmark::kMicrosecond);

void BM_HabitatPieceAt16Pieces(benchmark::State& state) {
    Frame f;
    std::vector<Vec2> points;
    for (int k = 0; k < 64; ++k) points.push_back({0.1 + 0.8 * ((k * 37) % 64) / 63.0, 0.25 + 0.65 * ((k * 11) % 64) / 63.0});
    for (Vec2 p : points) f.view.piece_at(p);  // the opacity masks are made once, before the timing
    std::size_t k = 0, hits = 0;
    for (auto _ : state) {
        int i = f.view.piece_at(points[k++ % points.size()]);
        hits += i >= 0;
        benchmark::DoNotOptimize(i);
    }
    state.counters["hit_share"] = double(hits) / double(k);
}
BENCHMARK(BM_HabitatPieceAt16Pieces)->Unit(benchmark::kMicrosecond);

// The shaders' fill cost: a 1920 × 1080 frame covered by the background through the water shader, or
// by a plain picture for comparison, and the turtle sprite at the size the scene draws it. Each frame
// is timed twice: on the GPU's own clock (a GL_TIME_ELAPSED query around the frame's draw calls, the
// counter gpu_ms) and by the wall clock to the GPU's finish. On Mesa's software rasteriser these
// figures are far above a real GPU's, so the ratio to the plain picture is the figure to read.
struct Gl {
    std::unique_ptr<kit::Window> window;
    void(APIENTRY* finish)() = nullptr;  // GL 1.0: no PFN type in the extension header
    PFNGLGENQUERIESPROC gen_queries = nullptr;
    PFNGLBEGINQUERYPROC begin_query = nullptr;
    PFNGLENDQUERYPROC end_query = nullptr;
    PFNGLGETQUERYOBJECTUI64VPROC query_result = nullptr;
    GLuint query = 0;
    Gl() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        kit::WindowOptions o;
        o.width = 1920, o.height = 1080;
        o.hidden = true;
        o.vsync = false;
        window = kit::Window::open(o);
        if (!window) return;
        finish = reinterpret_cast<void(APIENTRY*)()>(SDL_GL_GetProcAddress("glFinish"));
        gen_queries = reinterpret_cast<PFNGLGENQUERIESPROC>(SDL_GL_GetProcAddress("glGenQueries"));
        begin_query = reinterpret_cast<PFNGLBEGINQUERYPROC>(SDL_GL_GetProcAddress("glBeginQuery"));
        end_query = reinterpret_cast<PFNGLENDQUERYPROC>(SDL_GL_GetProcAddress("glEndQuery"));
        query_result = reinterpret_cast<PFNGLGETQUERYOBJECTUI64VPROC>(SDL_GL_GetProcAddress("glGetQueryObjectui64v"));
        if (gen_queries && begin_query && end_query && query_result) gen_queries(1, &query);
    }
    // The frame drawn, in GPU nanoseconds when the timer query is there (0 otherwise).
    std::uint64_t timed_render() {
        if (query) begin_query(GL_TIME_ELAPSED, query);
        window->render();
        // Finished inside the query: llvmpipe rasterises a frame only when it is flushed, so a
        // query that ended first would time the recording and not the drawing.
        finish();
        if (query) end_query(GL_TIME_ELAPSED);
        GLuint64 ns = 0;
        if (query) query_result(query, GL_QUERY_RESULT, &ns);
        return ns;
    }
};

Gl& gl_context() {
    static Gl gl;
    return gl;
}

void fill(benchmark::State& state, std::shared_ptr<kit::Material> material, bool sprite) {
    Gl& gl = gl_context();
    if (!gl.window || !gl.finish) {
        state.SkipWithError("no GL context");
        return;
    }
    gl.window->ui().root().clear_children();
    kit::Image turtle = velmora::art::stand_in_species("N01");
    auto tex = kit::Texture::from_image(sprite ? velmora::swimmer_sheet(turtle, velmora::art::parts_mask(turtle))
                                               : velmora::art::stand_in_background("room"));
    auto* pic = gl.window->ui().root().add<kit::Picture>(tex);
    pic->fit = sprite ? kit::Fit::Stretch : kit::Fit::Cover;
    pic->material = material;
    if (sprite) pic->set_rect(800, 500, 444, 333);  // 0.231 of the width, as the tank draws a turtle
    else pic->set_rect(0, 0, 1920, 1080);
    gl.timed_render();
    float t = 0;
    std::uint64_t gpu_ns = 0;
    for (auto _ : state) {
        if (material) material->set(sprite ? "phase" : "u_time", t += 0.016f);
        gpu_ns += gl.timed_render();
    }
    state.counters["gpu_ms"] = benchmark::Counter(double(gpu_ns) / 1e6 / double(state.iterations()));
    gl.window->ui().root().clear_children();
}

void BM_PlainPicture1080p(benchmark::State& state) { fill(state, nullptr, false); }
BENCHMARK(BM_PlainPicture1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WaterShader1080p(benchmark::State& state) {
    auto m = std::make_shared<kit::Material>(velmora::shaders::water());
    m->set("season_tint", kit::Color{1, 1, 1, 1});
    m->set("evening", 0.f);
    m->set("motion", 1.f);
    fill(state, m, false);
}
BENCHMARK(BM_WaterShader1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SwimmerSprite1080p(benchmark::State& state) {
    auto m = std::make_shared<kit::Material>(velmora::shaders::swimmer());
    for (const char* name : {"variation", "flipper", "side_neck", "land", "reach"}) m->set(name, 0.f);
    m->set("immersion", 0.78f);
    m->set("stroke", 1.f);
    fill(state, m, true);
}
BENCHMARK(BM_SwimmerSprite1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainSprite1080p(benchmark::State& state) { fill(state, nullptr, true); }
BENCHMARK(BM_PlainSprite1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fixed scenes: the furnished tank with ripples and pellets, the same tank in the editor with a
// piece selected, and the nature world with its sites and the explorer.
void write_shots(const std::string& prefix) {
    Gl& gl = gl_context();
    if (!gl.window) {
        std::fprintf(stderr, "bench_habitat: no GL context for the pictures\n");
        return;
    }
    gl.window->textures().set_root(VELMORA_PACKAGE_DIR);
    struct Scene {
        const char* name;
        bool nature;
        velmora::HabitatMode mode;
    };
    for (Scene sc : {Scene{"tank", false, velmora::HabitatMode::Watch}, Scene{"editor", false, velmora::HabitatMode::Edit},
                     Scene{"nature", true, velmora::HabitatMode::Watch}}) {
        BenchSession session;
        furnish(session.game());
        kit::Ui& ui = gl.window->ui();
        ui.root().clear_children();
        auto* view = ui.root().add<velmora::Habitat>(session, gl.window->textures(), velmora::seeded_random(5));
        view->set_rect(0, 0, 1920, 1080);
        view->configure(sc.nature, "N01", sc.mode);
        if (sc.mode == velmora::HabitatMode::Edit) view->select(3);
        for (int k = 0; k < 90; ++k) ui.update(1.0 / 60);
        for (int k = 0; k < 6; ++k) view->scene().ripples.push_back({{0.2 + 0.1 * k, 0.55 + 0.03 * k}, 0.2 * k});
        view->feed();
        ui.update(1.0 / 60);
        gl.window->render();
        if (auto img = gl.window->read_pixels()) img->save_png(prefix + "-" + sc.name + ".png");
        ui.root().clear_children();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* shot = std::getenv("BENCH_HABITAT_SHOT")) write_shots(shot);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
