// The water and swimmer shaders on real GL contexts (Mesa's offscreen EGL driver), in both shading
// dialects, and the whole scene drawn in a kit window. Each case skips when no such context can be made.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "support/stand_in_art.hpp"
#include "game/shaders/scene_light.hpp"
#include "game/shaders/swimmer.hpp"
#include "game/shaders/water.hpp"
#include "habitat_fixture.hpp"
#include "kit/gl_renderer.hpp"
#include "kit/painter.hpp"
#include "kit/window.hpp"

using namespace velmora;

namespace {

// A hidden SDL window with a GL 3.3 core or GLES 3.0 context of its own, made current.
class Context {
public:
    // Stops at the first step that fails and leaves the later members null, which ok() then
    // reports. Callers must check ok() before they draw.
    explicit Context(bool gles) {
        // The last argument 0 keeps a video driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        video_ = true;
        // SDL keeps these attributes for the whole process, so what an earlier Context asked for
        // is cleared before this one sets its own.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window_ = SDL_CreateWindow("shaders", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) return;
        context_ = SDL_GL_CreateContext(window_);
        if (context_) SDL_GL_MakeCurrent(window_, context_);
    }
    // The order matters: the renderer's GL objects need the context to be released, the context
    // belongs to the window, and the window needs the video subsystem.
    ~Context() {
        renderer.reset();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        // SDL counts the starts of a subsystem, so it is quit just when this object's own start
        // succeeded.
        if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool ok() const { return context_ != nullptr; }

    // Draws one picture through a material over the whole target and reads the frame back.
    kit::Image draw(const std::shared_ptr<kit::Texture>& tex, const std::shared_ptr<kit::Material>& material,
                    kit::Color tint = {1, 1, 1, 1}) {
        // Made at the first draw and not in the constructor, where there may be no context to
        // build on. Until then renderer is null, so errors() can be read only after a draw.
        if (!renderer) renderer = std::make_unique<kit::GlRenderer>(gles_of_context());
        kit::DrawList list;
        kit::Painter p(list, atlas, text);
        p.begin(W, H, {0, 0, 0, 1});
        p.image(tex->region_for(atlas, W, H), {0, 0, float(W), float(H)}, {0, 0, 1, 1}, tint, material);
        renderer->draw(list);
        auto img = renderer->read_pixels();
        // A failed read gives an empty picture, which px and differing must not be handed.
        return img ? *img : kit::Image{};
    }
    // Reads back the profile set in the constructor. That setting is shared by the process, so the
    // answer fits the Context made last, and the tests keep only one alive at a time.
    bool gles_of_context() const {
        int profile = 0;
        SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
        return profile == SDL_GL_CONTEXT_PROFILE_ES;
    }

    static constexpr int W = 384, H = 288;
    std::unique_ptr<kit::GlRenderer> renderer;
    // Must stay declared before text, which is built from it.
    kit::Atlas atlas{512, 1};
    kit::TextEngine text{atlas};

private:
    bool video_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

// Rows lie one after another with four bytes a pixel: in a picture 384 wide, pixel (2, 1) starts
// at byte (384 + 2) * 4 = 1544. There is no bounds check, so x and y must lie inside the picture.
std::array<int, 4> px(const kit::Image& img, int x, int y) {
    const std::uint8_t* p = img.rgba.data() + (std::size_t(y) * img.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The mean brightness from 0 to 255, with green weighing most and alpha left out. An empty picture
// gives 0 / 0, which is NaN and fails any comparison made with it.
double mean_luma(const kit::Image& img) {
    double sum = 0;
    for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4)
        sum += 0.299 * img.rgba[i] + 0.587 * img.rgba[i + 1] + 0.114 * img.rgba[i + 2];
    return sum / double(img.width * img.height);
}

// Counts the pixels from (x0, y0) up to but not including (x1, y1) whose red, green and blue
// differences add up to more than tol. With the default 6, a change of 2 in each channel still
// counts as equal. Alpha is ignored, and both pictures must cover the rectangle.
int differing(const kit::Image& a, const kit::Image& b, int x0, int y0, int x1, int y1, int tol = 6) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            auto p = px(a, x, y), q = px(b, x, y);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > tol) ++n;
        }
    return n;
}

// The stand-in turtle as the view hands it to the swimmer shader: beside the mask read from its layout.
std::shared_ptr<kit::Texture> stand_in_sheet() {
    kit::Image picture = art::stand_in_species("N01");
    return kit::Texture::from_image(swimmer_sheet(picture, art::parts_mask(picture)));
}

// Makes a new material at each call, so a test can change one uniform without touching another's
// picture.
std::shared_ptr<kit::Material> swimmer_at(float phase, float stroke) {
    auto m = std::make_shared<kit::Material>(shaders::swimmer());
    // Everything but the stroke and its phase is held at zero, so two pictures differ only by what
    // a test sets on purpose.
    for (const char* name : {"variation", "flipper", "side_neck", "immersion", "land", "reach"}) m->set(name, 0.f);
    m->set("phase", phase);
    m->set("stroke", stroke);
    return m;
}

// The defaults, no evening and a white tint, leave motion and time as the only things that vary.
std::shared_ptr<kit::Material> water_with(float motion, float time, float evening = 0, kit::Color tint = {1, 1, 1, 1}) {
    auto m = std::make_shared<kit::Material>(shaders::water());
    m->set("season_tint", tint);
    m->set("evening", evening);
    m->set("motion", motion);
    m->set("u_time", time);
    return m;
}

}  // namespace

TEST(HabitatShaders, CompileAndLinkInBothDialects) {
    // Counts the dialects that got a context. The case is skipped only when neither did, so a
    // machine with one of them still tests that one.
    int made = 0;
    for (bool gles : {false, true}) {
        Context gl(gles);
        if (!gl.ok()) continue;
        ++made;
        // Both materials are drawn before errors() is read, so that one check covers both shaders.
        gl.draw(kit::Texture::from_image(art::stand_in_species("N01")), water_with(1, 2));
        gl.draw(stand_in_sheet(), swimmer_at(1, 1));
        EXPECT_TRUE(gl.renderer->errors().empty())
            << (gles ? "GLSL ES 3.00: " : "GLSL 3.30: ") << (gl.renderer->errors().empty() ? "" : gl.renderer->errors()[0]);
    }
    if (made == 0) GTEST_SKIP() << "no GL context on this machine";
}

TEST(HabitatShaders, SwimmerMovesTheLimbsAndKeepsTheShellStill) {
    Context gl(false);
    if (!gl.ok()) GTEST_SKIP() << "no GL context";
    auto tex = stand_in_sheet();
    // With a stroke of zero this is the rest position that the other frames are compared with.
    kit::Image still = gl.draw(tex, swimmer_at(0, 0));
    // The phases 1.5708 and 4.7124 are a quarter and three quarters of a cycle in radians, where a
    // sine stands at +1 and -1, so the two frames lie as far apart as a sine takes them.
    kit::Image beat = gl.draw(tex, swimmer_at(1.5708f, 1));
    kit::Image other = gl.draw(tex, swimmer_at(4.7124f, 1));
    // The picture is at its natural size: the shell's middle and the near fore-limb's reach.
    EXPECT_EQ(differing(still, beat, 150, 110, 200, 150), 0) << "the shell is rigid";
    // The rectangle holds 85 * 80 = 6800 pixels; more than 150 changed ones are well beyond
    // rounding noise at a few edges.
    EXPECT_GT(differing(still, beat, 215, 160, 300, 240), 150) << "the near fore-limb swings";
    EXPECT_GT(differing(beat, other, 215, 160, 300, 240), 150) << "and swings the other way half a cycle on";
    // The phase differs from the rest frame but the stroke is zero, so any changed pixel would
    // mean that the phase acts without the stroke.
    EXPECT_EQ(differing(still, gl.draw(tex, swimmer_at(1.5708f, 0)), 0, 0, Context::W, Context::H), 0)
        << "no stroke, no movement";
}

TEST(HabitatShaders, SwimmerMovesOnlyWhatThePartMaskCallsALimb) {
    Context gl(false);
    if (!gl.ok()) GTEST_SKIP() << "no GL context";
    kit::Image picture = art::stand_in_species("N01");
    kit::Image mask = art::parts_mask(picture);
    // The same picture with its near fore-limb marked as shell in the mask.
    kit::Image frozen = mask;
    // The mask names the part in its red channel: an opaque pixel with red 80 belongs to the near
    // fore-limb, and red 0 gives it to the shell.
    for (std::size_t i = 0; i + 3 < frozen.rgba.size(); i += 4)
        if (frozen.rgba[i + 3] == 255 && frozen.rgba[i] == 80) frozen.rgba[i] = 0;
    // Both sheets hold the same picture, so a difference in how they move can come only from the
    // mask.
    auto moving = kit::Texture::from_image(swimmer_sheet(picture, mask));
    auto held = kit::Texture::from_image(swimmer_sheet(picture, frozen));
    // The control for the check below: with the unchanged mask this rectangle does move, so
    // finding no change there later means something.
    EXPECT_GT(differing(gl.draw(moving, swimmer_at(0, 0)), gl.draw(moving, swimmer_at(1.5708f, 1)), 215, 160, 300, 240), 150);
    EXPECT_EQ(differing(gl.draw(held, swimmer_at(0, 0)), gl.draw(held, swimmer_at(1.5708f, 1)), 215, 160, 300, 240), 0)
        << "pixels the mask gives the shell stay where they are, whatever the layout says lies there";
}

TEST(HabitatShaders, SwimmerTintsUnderWaterAndShinesOnLand) {
    Context gl(false);
    if (!gl.ok()) GTEST_SKIP() << "no GL context";
    auto tex = stand_in_sheet();
    // Each of the three materials starts from the same rest position, and the other two change a
    // single uniform, so each comparison tests one effect.
    auto dry = swimmer_at(0, 0);
    auto wet = swimmer_at(0, 0);
    wet->set("immersion", 0.95f);
    auto basking = swimmer_at(0, 0);
    basking->set("land", 1.f);
    kit::Image a = gl.draw(tex, dry), b = gl.draw(tex, wet), c = gl.draw(tex, basking);
    // The point (175, 120) lies inside the area that the stroke leaves still, so it is shell in
    // both pictures.
    auto shell_a = px(a, 175, 120), shell_b = px(b, 175, 120);
    // Red minus green is compared because it falls when green gains on red, even if the whole
    // pixel also gets darker or lighter.
    EXPECT_LT(shell_b[0] - shell_b[1], shell_a[0] - shell_a[1]) << "under water the shell turns greener";
    EXPECT_GT(mean_luma(c), mean_luma(a)) << "a dry shell catches the light";
}

TEST(HabitatShaders, WaterIsStillWithoutMotionDarkAtNightAndTintedBySeason) {
    Context gl(false);
    if (!gl.ok()) GTEST_SKIP() << "no GL context";
    // Cropped to the size of the target, so one texel falls on one pixel.
    auto tex = kit::Texture::from_image(art::stand_in_background("room").crop(0, 0, Context::W, Context::H));
    // These two differ only in time, and the tolerance of 0 below asks for identical colours.
    kit::Image calm0 = gl.draw(tex, water_with(0, 0)), calm5 = gl.draw(tex, water_with(0, 5));
    EXPECT_EQ(differing(calm0, calm5, 0, 0, Context::W, Context::H, 0), 0) << "motion off: time changes nothing";
    kit::Image live0 = gl.draw(tex, water_with(1, 0)), live5 = gl.draw(tex, water_with(1, 5));
    // At least a tenth of the 110592 pixels must change, so a few flickering spots would not be
    // enough.
    EXPECT_GT(differing(live0, live5, 0, 0, Context::W, Context::H, 2), Context::W * Context::H / 10) << "the caustics move";
    // Motion and time are the same as in live0, which leaves the evening as the only difference.
    EXPECT_LT(mean_luma(gl.draw(tex, water_with(1, 0, 1))), 0.75 * mean_luma(live0)) << "evening is dimmer";
    // Motion is off, so the sampled pixel does not depend on where a caustic happens to fall. Blue
    // exceeds red by 23 in this tint and falls 52 short of it in the autumn one.
    auto winter = px(gl.draw(tex, water_with(0, 0, 0, kit::Color::hex("#e8f0ff"))), 200, 250);
    auto autumn = px(gl.draw(tex, water_with(0, 0, 0, kit::Color::hex("#ffeacb"))), 200, 250);
    EXPECT_GT(winter[2] - winter[0], autumn[2] - autumn[0]) << "winter light is bluer than autumn's";
}

// Every layer is lit by one rule: the decor shader and the swimmer darken at evening as the water
// does, and the flat colours the canvases light on the CPU match what the shader draws.
TEST(HabitatShaders, EveryLayerSharesTheWatersEveningAndSeason) {
    Context gl(false);
    if (!gl.ok()) GTEST_SKIP() << "no GL context";
    // One colour fills the whole picture, so neither the sampled point nor texture filtering can
    // affect the result.
    kit::Image flat;
    flat.width = Context::W, flat.height = Context::H;
    flat.rgba.assign(std::size_t(Context::W * Context::H * 4), 0);
    // The same colour as the bytes written below, 0xb4, 0x8a and 0x5a. The two must change
    // together, or the CPU and GPU results describe different paints.
    const kit::Color paint = kit::Color::hex("#b48a5a");
    for (std::size_t i = 0; i + 3 < flat.rgba.size(); i += 4) {
        flat.rgba[i] = 0xb4, flat.rgba[i + 1] = 0x8a, flat.rgba[i + 2] = 0x5a, flat.rgba[i + 3] = 255;
    }
    auto tex = kit::Texture::from_image(flat);
    // Covers no effect, evening alone, evening with a season tint and a tint alone, so a mistake
    // in how the two combine shows up apart from a mistake in either.
    for (auto [evening, tint] : {std::pair{0.f, kit::Color{1, 1, 1, 1}}, {1.f, kit::Color{1, 1, 1, 1}},
                                 {1.f, kit::Color::hex("#e8f0ff")}, {0.f, kit::Color::hex("#ffeacb")}}) {
        auto m = std::make_shared<kit::Material>(shaders::lit_sprite());
        m->set("season_tint", tint);
        m->set("evening", evening);
        auto got = px(gl.draw(tex, m), 50, 50);
        // The CPU's version of the same light. The tolerance of 2 steps out of 255 leaves room for
        // rounding to bytes.
        kit::Color want = shaders::SceneLight{tint, evening}.apply(paint);
        EXPECT_NEAR(got[0], want.r * 255, 2.0) << evening;
        EXPECT_NEAR(got[1], want.g * 255, 2.0) << evening;
        EXPECT_NEAR(got[2], want.b * 255, 2.0) << evening;
    }
    kit::Color dusk = shaders::SceneLight{{1, 1, 1, 1}, 1.f}.apply(paint);
    EXPECT_LT(dusk.r, 0.55f * paint.r) << "evening is cooler and dimmer";
    // Dividing by red takes the overall dimming out. For this paint the ratio starts at 90 / 180 =
    // 0.5, and it must rise at evening.
    EXPECT_GT(dusk.b / dusk.r, paint.b / paint.r);

    auto sheet = stand_in_sheet();
    auto day = swimmer_at(0, 0), night = swimmer_at(0, 0);
    // A white tint adds no colour of its own, so the darkening below comes from the evening.
    night->set("season_tint", kit::Color{1, 1, 1, 1});
    night->set("evening", 1.f);
    EXPECT_LT(mean_luma(gl.draw(sheet, night)), 0.75 * mean_luma(gl.draw(sheet, day))) << "the turtle darkens with the water";
}

// The whole view in a kit window: both worlds draw without shader errors, the turtle shows where it
// swims, and the pictures land in the test's temporary folder for a look.
TEST(HabitatScene, DrawsTheTankAndTheNatureWorld) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    kit::WindowOptions o;
    o.width = 640, o.height = 360;
    o.hidden = true;
    o.vsync = false;
    std::string why;
    auto window = kit::Window::open(o, &why);
    if (!window) GTEST_SKIP() << "no GL window: " << why;

    fakes::FakeSession session(VELMORA_SOURCE_DIR "/data");
    session.adopt("N01");
    session.piece("stone3", "rock", 0.3, 0.6);
    session.piece("plant3", "plant", 0.7, 0.55);
    // The UI root takes ownership of the view; the pointer kept here is only borrowed. The fixed
    // seed makes the random choices the same on every run.
    auto* view = static_cast<Habitat*>(
        window->ui().root().attach(std::make_unique<Habitat>(session, window->textures(), seeded_random(3), &art::STAND_INS)));
    view->set_rect(0, 0, 640, 360);
    view->configure(false, "N01", HabitatMode::Watch);
    // Half a second in steps of a sixtieth, so the scene has been updated before it is drawn.
    for (int k = 0; k < 30; ++k) window->ui().update(1.0 / 60);
    window->render();
    auto tank = window->read_pixels();
    ASSERT_TRUE(tank);
    // The text after the check is evaluated only when the check fails, so errors()[0] is never
    // read from an empty list.
    EXPECT_TRUE(window->renderer().errors().empty()) << window->renderer().errors()[0];

    // Rendered again without an update in between, so nothing has moved and the two frames differ
    // only by the turtle.
    view->turtle().visible = false;
    window->render();
    auto empty = window->read_pixels();
    // The position is a fraction of the view, so it is scaled by the window size to find the
    // pixel.
    Vec2 at = view->pos() * Vec2{640, 360};
    // The box around the turtle is 40 by 24, or 960 pixels, and more than 200 of them must differ.
    EXPECT_GT(differing(*tank, *empty, int(at.x) - 20, int(at.y) - 12, int(at.x) + 20, int(at.y) + 12), 200)
        << "the turtle is drawn where it swims";
    // Shown again, so that the nature picture is drawn with it.
    view->turtle().visible = true;

    session.game["region"] = 1;
    // The first argument switches the same view to the nature world; the region is set before it.
    view->configure(true, "N01", HabitatMode::Watch);
    for (int k = 0; k < 30; ++k) window->ui().update(1.0 / 60);
    window->render();
    auto nature = window->read_pixels();
    ASSERT_TRUE(nature);
    EXPECT_TRUE(window->renderer().errors().empty());

    // The files are for looking at and nothing compares them. A failed ASSERT above returns early,
    // so they are written only when both frames could be read.
    auto dir = std::filesystem::temp_directory_path() / "velmora_habitat";
    std::filesystem::create_directories(dir);
    tank->save_png((dir / "tank.png").string());
    nature->save_png((dir / "nature.png").string());
}
