// The GL renderer on a real context (Mesa's offscreen EGL driver): a small tree is drawn and a few
// pixels are checked. Skips when no GL context can be made on this machine.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

#include "kit/widgets.hpp"
#include "kit/window.hpp"

using namespace kit;

namespace {

const Font NOTO_SANS{{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2}, {}};

class Gl : public ::testing::Test {
protected:
    std::unique_ptr<Window> window;
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        WindowOptions o;
        o.width = 320, o.height = 200;
        o.hidden = true;
        o.vsync = false;
        o.clear = {0, 0, 1, 1};
        std::string why;
        window = Window::open(o, &why);
        if (!window) GTEST_SKIP() << "no GL context: " << why;
    }
    std::array<int, 4> px(const Image& img, int x, int y) {
        const std::uint8_t* p = img.rgba.data() + (std::size_t(y) * img.width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    static bool near(std::array<int, 4> a, std::array<int, 3> b, int tol = 3) {
        return std::abs(a[0] - b[0]) <= tol && std::abs(a[1] - b[1]) <= tol && std::abs(a[2] - b[2]) <= tol;
    }
};

}  // namespace

TEST_F(Gl, DrawsBoxesRoundedCornersTextAndPicturesWhereTheyBelong) {
    Ui& ui = window->ui();
    auto* frame = ui.root().add<Widget>();
    frame->set_rect(10, 10, 200, 120);
    frame->scale = 1.5f;  // 300 x 180 pixels
    auto* panel = frame->add<Panel>(BoxStyle{{1, 0, 0, 1}, 20, {0, 0, 0, 1}, 2});
    panel->set_rect(0, 0, 100, 60);
    Image img;
    img.width = img.height = 2;
    img.rgba = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    auto* pic = frame->add<Picture>(Texture::from_image(img));
    pic->set_rect(120, 0, 40, 40);
    auto* label = frame->add<Label>("苔湾 Turtle");
    label->font = NOTO_SANS;
    label->font_size = 16;
    label->color = {1, 1, 1, 1};
    label->set_rect(0, 70, 200, 30);
    auto* sprite = frame->add<Picture>();
    sprite->material =
        std::make_shared<Material>("uniform vec4 tint_colour; vec4 shade() { return tint_colour; }");
    sprite->material->set("tint_colour", Color{1, 1, 0, 1});
    sprite->set_rect(170, 0, 20, 20);

    window->render();
    auto shot = window->read_pixels();
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width, 320);
    shot->save_png("/tmp/kit_gl_smoke.png");

    EXPECT_TRUE(near(px(*shot, 10 + 75, 10 + 45), {255, 0, 0})) << "inside the red panel";
    EXPECT_TRUE(near(px(*shot, 11, 11), {0, 0, 255})) << "the rounded corner leaves the clear colour";
    EXPECT_TRUE(near(px(*shot, 10 + 75, 10 + 1), {0, 0, 0}, 60)) << "the border along the top edge";
    EXPECT_TRUE(near(px(*shot, 10 + 210, 10 + 30), {0, 255, 0})) << "the picture";
    EXPECT_TRUE(near(px(*shot, 10 + 262, 10 + 15), {255, 255, 0})) << "the shader material";
    int bright = 0;  // white text over the blue clear colour
    for (int y = 10 + 105; y < 10 + 150; ++y)
        for (int x = 10; x < 200; ++x)
            if (px(*shot, x, y)[0] > 200) ++bright;
    EXPECT_GT(bright, 50) << "the label's glyphs";
}

TEST_F(Gl, RoundedClipsCutChildrenAtTheCorners) {
    auto* clip = window->ui().root().add<Widget>();
    clip->set_rect(20, 20, 100, 100);
    clip->clip = true;
    clip->clip_radius = 30;
    auto* inner = clip->add<Panel>(BoxStyle{{1, 1, 1, 1}});
    inner->set_rect(-50, -50, 300, 300);
    window->render();
    auto shot = window->read_pixels();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(near(px(*shot, 70, 70), {255, 255, 255}));
    EXPECT_TRUE(near(px(*shot, 21, 21), {0, 0, 255})) << "outside the rounded corner";
    EXPECT_TRUE(near(px(*shot, 150, 70), {0, 0, 255})) << "outside the clip";
}

TEST_F(Gl, EllipsesUnderTurnedAndSquashedTransformsFillAndRingTheirOwnOutline) {
    auto* canvas = window->ui().root().add<Canvas>();
    canvas->set_rect(0, 0, 320, 200);
    canvas->on_redraw = [](Canvas& c) {
        // A disc of radius 1 under a 90° turn of the axes (60, 0) and (0, 15): an ellipse 30 wide and 120
        // tall.
        c.set_transform(Affine::translate({80, 100}) * Affine::rotate(1.5707964f) * Affine::scale(60, 15));
        c.disc({0, 0}, 1, {1, 0, 0, 1});
        c.set_transform({});
        c.oval({220, 100}, {70, 20}, {1, 1, 1, 1}, 3);
    };
    window->render();
    auto shot = window->read_pixels();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(near(px(*shot, 80, 100), {255, 0, 0})) << "the filled centre";
    EXPECT_TRUE(near(px(*shot, 80, 45), {255, 0, 0})) << "inside, near the end of the long axis";
    EXPECT_TRUE(near(px(*shot, 80, 35), {0, 0, 255})) << "past the long axis";
    EXPECT_TRUE(near(px(*shot, 100, 100), {0, 0, 255})) << "past the short axis";
    EXPECT_TRUE(near(px(*shot, 220, 80), {255, 255, 255}, 40)) << "the ring on the top of its outline";
    EXPECT_TRUE(near(px(*shot, 290, 100), {255, 255, 255}, 40)) << "the ring at the end of its long axis";
    EXPECT_TRUE(near(px(*shot, 220, 100), {0, 0, 255})) << "an outline leaves its middle empty";
    EXPECT_TRUE(near(px(*shot, 220, 72), {0, 0, 255})) << "and the outside";
}

TEST_F(Gl, ShapesJoinThePicturesBatchSoAPieceAndItsShadowsAreOneDraw) {
    Image img;
    img.width = img.height = 2;
    img.rgba.assign(16, 255);
    auto tex = Texture::from_image(img);
    auto* canvas = window->ui().root().add<Canvas>();
    canvas->set_rect(0, 0, 320, 200);
    canvas->on_redraw = [tex](Canvas& c) {
        for (int k = 0; k < 8; ++k) {
            c.set_transform(Affine::translate({20.f + 35 * k, 100}) * Affine::scale(1, 0.3f));
            c.disc({0, 0}, 14, {0, 0, 0, 0.2f});
            c.set_transform({});
            c.oval({20.f + 35 * k, 100}, {15, 4}, {1, 1, 1, 0.5f}, 1);
            c.polygon({{15.f + 35 * k, 60}, {25.f + 35 * k, 60}, {20.f + 35 * k, 70}}, {1, 1, 0, 1});
            c.set_transform(Affine::translate({20.f + 35 * k, 80}) * Affine::scale(10, 10));
            c.texture(tex);
            c.set_transform({});
        }
    };
    window->render();
    EXPECT_EQ(window->last_frame().commands.size(), 1u);
}

TEST_F(Gl, ABrokenMaterialDrawsPlainlyAndReportsItsError) {
    auto* sprite = window->ui().root().add<Picture>();
    sprite->material = std::make_shared<Material>("this is not GLSL");
    sprite->set_rect(0, 0, 50, 50);
    window->render();
    EXPECT_FALSE(window->renderer().errors().empty());
    EXPECT_TRUE(window->read_pixels());
}

TEST_F(Gl, TheFrameLoopRunsUpdatesThenEndOfFrameWorkThenCaptures) {
    FrameLoop loop(*window);
    std::vector<std::string> order;
    loop.on_frame([&](double dt) {
        order.push_back("update");
        EXPECT_DOUBLE_EQ(dt, 1.0 / 60);
        loop.at_frame_end([&] {
            order.push_back("rebuild");
            loop.at_frame_end([&] { order.push_back("next frame"); });
        });
    });
    std::optional<Image> captured;
    loop.capture_next_frame([&](std::optional<Image> img) {
        order.push_back("capture");
        captured = std::move(img);
    });
    loop.step(1.0 / 60);
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->width, 320);
    EXPECT_EQ(order, (std::vector<std::string>{"update", "rebuild", "capture"}));
    loop.step(1.0 / 60);
    EXPECT_EQ(order[3], "update");
    EXPECT_EQ(order[4], "next frame");
}

TEST_F(Gl, CapturesCropAndSaveAsJpeg) {
    window->render();
    auto shot = window->read_pixels();
    ASSERT_TRUE(shot);
    Image crop = shot->crop(300, 190, 100, 100);  // clipped to the image
    EXPECT_EQ(crop.width, 20);
    EXPECT_EQ(crop.height, 10);
    auto path = std::filesystem::temp_directory_path() / "kit_capture_test.jpg";
    ASSERT_TRUE(crop.save_jpeg(path.string(), 88));
    auto back = Image::load(path.string());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 20);
    std::filesystem::remove(path);
}

TEST_F(Gl, PauseAndCloseRequestsReachTheirHooks) {
    FrameLoop loop(*window);
    int background = 0, close_asked = 0;
    loop.on_background = [&] { ++background; };
    loop.on_close = [&] { return ++close_asked > 1; };  // refuses the first request
    SDL_Event e{};
    e.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_PushEvent(&e);
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    loop.step(1.0 / 60);
    EXPECT_EQ(background, 1);
    EXPECT_EQ(close_asked, 1);
    EXPECT_FALSE(loop.quitting());
    SDL_PushEvent(&e);
    loop.step(1.0 / 60);
    EXPECT_TRUE(loop.quitting());
}

TEST(GlEs, TheGlesDialectDrawsTheSame) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions o;
    o.width = 64, o.height = 64;
    o.hidden = true;
    o.vsync = false;
    o.gles_only = true;
    o.clear = {0, 0, 1, 1};
    std::string why;
    auto window = Window::open(o, &why);
    if (!window) GTEST_SKIP() << "no GLES context: " << why;
    ASSERT_TRUE(window->gles());
    auto* p = window->ui().root().add<Panel>(BoxStyle{{1, 0, 0, 1}, 8});
    p->set_rect(8, 8, 48, 48);
    auto* sprite = window->ui().root().add<Picture>();
    sprite->material =
        std::make_shared<Material>("uniform vec2 shift; vec4 shade() { return vec4(shift, 0.0, 1.0); }");
    sprite->material->set("shift", Vec2{0, 1});
    sprite->set_rect(28, 28, 8, 8);
    window->render();
    auto shot = window->read_pixels();
    ASSERT_TRUE(shot);
    EXPECT_GT(shot->rgba[(std::size_t(16) * 64 + 16) * 4], 250);      // red panel
    EXPECT_GT(shot->rgba[(std::size_t(32) * 64 + 32) * 4 + 1], 250);  // green material
    EXPECT_GT(shot->rgba[(std::size_t(1) * 64 + 1) * 4 + 2], 250);    // blue outside
    EXPECT_TRUE(window->renderer().errors().empty());
}
