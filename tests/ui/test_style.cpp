// The style kit: palette, colour rules, what each builder makes and how buttons look per state;
// and a screenshot of a small page of builders drawn offscreen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/assert.hpp"
#include "kit/window.hpp"
#include "ui/style.hpp"

using kit::BoxStyle;
using kit::ButtonState;
using kit::Color;

namespace {

struct NullPlatform : kit::Platform {
    void start_text_input(const kit::Rect&, kit::KeyboardType) override {}
    void stop_text_input() override {}
    void set_clipboard(const std::string&) override {}
    std::string clipboard() override { return {}; }
    void set_cursor(kit::Cursor) override {}
};

class Style : public ::testing::Test {
protected:
    NullPlatform platform;
    kit::Atlas atlas{1024, 2};
    kit::TextEngine engine{atlas};
    kit::TextureCache textures{VELMORA_TEST_DIR};  // no icons here: every icon is missing
    kit::Ui ui{platform, engine, atlas, textures};
    kit::Widget* root() { return &ui.root(); }
    void SetUp() override { ui.resize({1280, 720}); }
};

// `within` is 1e-3 for colours worked out by hand to four places.
void expect_color(Color got, Color want, const char* what, float within = 1e-5f) {
    EXPECT_NEAR(got.r, want.r, within) << what;
    EXPECT_NEAR(got.g, want.g, within) << what;
    EXPECT_NEAR(got.b, want.b, within) << what;
    EXPECT_NEAR(got.a, want.a, within) << what;
}

}  // namespace

TEST(Palette, HoldsTheElevenColours) {
    expect_color(style::WHITE, Color{255 / 255.f, 252 / 255.f, 242 / 255.f, 1}, "WHITE is a warm white");
    expect_color(style::INK, Color::hex("#203e34"), "INK");
    expect_color(style::CLEAR, Color{0, 0, 0, 0}, "CLEAR");
    expect_color(style::NO_TINT, Color{1, 1, 1, 1}, "no tint");
    EXPECT_EQ(Color::parse("#fffcf1ed")->a, 0xed / 255.f);
    EXPECT_FALSE(Color::parse("#12345"));
    EXPECT_FALSE(Color::parse("#gg0000"));
}

TEST(Palette, LightenAndDarkenWorkPerChannelAndKeepOpacity) {
    Color c{0.5f, 0.f, 1.f, 0.4f};
    expect_color(style::lighten(c, 0.12f), Color{0.56f, 0.12f, 1.f, 0.4f}, "lighten 12 %");
    expect_color(style::darken(c, 0.09f), Color{0.455f, 0.f, 0.91f, 0.4f}, "darken 9 %");
}

TEST_F(Style, NegativeSizesBecomeZero) {
    auto* a = style::area(root(), {5, 6, -10, 20});
    EXPECT_EQ(a->size, (kit::Vec2{0, 20}));
    EXPECT_EQ(a->position, (kit::Vec2{5, 6}));
    auto* l = style::label(root(), "x", {0, 0, 10, -3});
    EXPECT_EQ(l->size.y, 0);
    auto* b = style::button(root(), "x", "", {0, 0, -1, -1});
    EXPECT_EQ(b->size, (kit::Vec2{0, 0}));
}

TEST_F(Style, ContainersPanelsLabelsAndPicturesArePassThrough) {
    auto* b = style::button(root(), "投喂", "", {0, 0, 200, 100});
    style::area(root(), {0, 0, 200, 100});
    style::panel(root(), {0, 0, 200, 100}, style::WHITE, 10, style::EDGE);
    style::label(root(), "标题", {0, 0, 200, 100});
    style::para(root(), "段落", {0, 0, 200, 100});
    style::icon(root(), "turtle", 0, 0, 100);
    style::line(root(), 0, 50, 200);
    style::chip(root(), "水栖", 0, 0, 200);
    EXPECT_EQ(ui.hit({50, 50}), b);
}

TEST_F(Style, PanelsGetABorderOnlyWhenTheEdgeShows) {
    auto* with = style::panel(root(), {0, 0, 10, 10}, style::WHITE, 15, style::EDGE);
    auto* without = style::panel(root(), {0, 0, 10, 10}, style::WHITE, 15);
    EXPECT_EQ(with->style.border_width, 1);
    EXPECT_EQ(without->style.border_width, 0);
    EXPECT_EQ(with->style.radius, 15);
    EXPECT_EQ(with->style.corner_segments, 10);
}

TEST_F(Style, LabelsAndParagraphsUseTheirFontsAndDefaults) {
    auto* l = style::label(root(), "苔 湾", {0, 0, 100, 30});
    EXPECT_EQ(l->font, style::SANS);
    EXPECT_EQ(l->font_size, 18);
    expect_color(l->color, style::INK, "label colour");
    EXPECT_FALSE(l->wrap);
    EXPECT_EQ(l->valign, kit::VAlign::Centre);
    auto* serif = style::label(root(), "苔 湾", {0, 0, 100, 30}, style::text::display.right());
    EXPECT_EQ(serif->font, style::SERIF);
    EXPECT_EQ(serif->align, kit::Align::Right);
    auto* p = style::para(root(), "文字", {0, 0, 100, 30});
    EXPECT_TRUE(p->wrap);
    EXPECT_EQ(p->font, style::SANS);
    EXPECT_EQ(p->font_size, 16);
    EXPECT_EQ(p->line_spacing, 1);
    EXPECT_EQ(p->valign, kit::VAlign::Top);
    expect_color(p->color, style::SOFT, "paragraph colour");
}

TEST_F(Style, AParagraphStaysInSansWhateverTextStyleItIsGiven) {
    auto* p = style::para(root(), "文字", {0, 0, 100, 30}, style::text::heading.centred());
    EXPECT_EQ(p->font, style::SANS);
    EXPECT_EQ(p->font_size, style::text::heading.size);
    EXPECT_EQ(p->align, kit::Align::Centre);
    EXPECT_TRUE(p->wrap);
}

TEST_F(Style, ALabelTooWideShowsItsBeginningAndAnEllipsis) {
    if (!engine.available(style::SANS)) GTEST_SKIP() << "no font";
    auto* l = style::label(root(), "自然市集今日收购水草与石块", {0, 0, 90, 30});
    const auto& layout = l->layout(engine, 1.5f);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_TRUE(layout.lines[0].starts_with("自然"));
    EXPECT_TRUE(layout.lines[0].ends_with("…"));
    EXPECT_LE(layout.widths[0], 90 * 1.5f);
}

// The design's colours of each kind in every state: the kind's own fill, that fill lightened by
// 12 % when hovered and darkened by 9 % when pressed (MINT and MINT darkened by 5 % for the clear
// fill of "plain"), worked out here channel by channel from the stated hex values.
TEST_F(Style, ButtonKindsChooseFillTextAndBorderForEveryState) {
    struct Case {
        const char* name;
        style::ButtonKind kind;
        Color fill, hover, pressed, text, border;
    };
    const Color mint_hover = Color::hex("#e3eadb");
    const Color mint_pressed{0.8457f, 0.8718f, 0.8159f, 1};
    const Case cases[] = {
        {"plain", style::ButtonKind::Plain, Color{0, 0, 0, 0}, mint_hover, mint_pressed, Color::hex("#5e7162"),
         Color{0, 0, 0, 0}},
        {"primary", style::ButtonKind::Primary, Color::hex("#234d3f"), Color{0.2408f, 0.3857f, 0.3374f, 1},
         Color{0.1249f, 0.2748f, 0.2248f, 1}, Color::hex("#fffcf2"), Color{0, 0, 0, 0}},
        {"active", style::ButtonKind::Active, Color::hex("#e3eadb"), Color{0.9034f, 0.9275f, 0.8758f, 1},
         Color{0.8101f, 0.8351f, 0.7815f, 1}, Color::hex("#234d3f"), Color{0, 0, 0, 0}},
        {"outlined", style::ButtonKind::Outlined, Color::hex("#fffcf2"), Color{1, 0.9896f, 0.9551f, 1},
         Color{0.91f, 0.8993f, 0.8636f, 1}, Color::hex("#203e34"), Color::hex("#d5d9c8")},
        {"glass", style::ButtonKind::Glass, Color::hex("#fffcf1ed"), Color{1, 0.9896f, 0.9517f, 0xed / 255.f},
         Color{0.91f, 0.8993f, 0.86f, 0xed / 255.f}, Color::hex("#234d3f"), Color{0, 0, 0, 0}},
        {"warm", style::ButtonKind::Warm, Color::hex("#f1e7d1"), Color{0.9517f, 0.9172f, 0.8413f, 1},
         Color{0.86f, 0.8244f, 0.7458f, 1}, Color::hex("#775a2e"), Color{0, 0, 0, 0}},
    };
    auto near = [](Color got, Color want, const char* what) { expect_color(got, want, what, 1e-3f); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* b = style::button(root(), "确定", "", {0, 0, 100, 40}, nullptr, c.kind);
        near(b->styles[std::size_t(ButtonState::Normal)].fill, c.fill, "normal");
        near(b->styles[std::size_t(ButtonState::Hover)].fill, c.hover, "hover");
        near(b->styles[std::size_t(ButtonState::HoverPressed)].fill, c.hover, "hover while pressed");
        near(b->styles[std::size_t(ButtonState::Pressed)].fill, c.pressed, "pressed");
        EXPECT_EQ(b->styles[std::size_t(ButtonState::Disabled)], b->styles[std::size_t(ButtonState::Normal)]);
        for (const BoxStyle& s : b->styles) {
            EXPECT_EQ(s.radius, 9);
            near(s.border, c.border, "border");
            EXPECT_EQ(s.border_width, c.border.a > 0 ? 1 : 0);
        }
        near(b->text_color, c.text, "text");
        near(b->icon_tint, c.text, "icon tint");
        EXPECT_EQ(b->focus_style.border_width, 2);
        near(b->focus_style.border, Color::hex("#ae8b53"), "focus ring");
        near(b->focus_style.fill, Color{0, 0, 0, 0}, "focus ring fill");
        EXPECT_EQ(b->cursor, kit::Cursor::Hand);
    }
}

TEST_F(Style, APlainButtonIsInvisibleUntilHoveredOrPressed) {
    auto* b = style::button(root(), "", "home", {0, 0, 40, 40});
    EXPECT_EQ(b->styles[std::size_t(b->state())].fill.a, 0);
    ui.pointer_move({20, 20});
    expect_color(b->styles[std::size_t(b->state())].fill, style::MINT, "hovered");
    ui.pointer_down({20, 20});
    expect_color(b->styles[std::size_t(b->state())].fill, Color{0.8457f, 0.8718f, 0.8159f, 1}, "pressed", 1e-3f);
}

TEST_F(Style, ADisabledButtonLooksEnabledAndIgnoresPresses) {
    int fired = 0;
    auto* b = style::button(
        root(), "刷新", "rotate", {0, 0, 100, 40}, [&] { ++fired; }, style::ButtonKind::Outlined);
    b->enabled = false;
    EXPECT_EQ(b->styles[std::size_t(b->state())], b->styles[std::size_t(ButtonState::Normal)]);
    ui.pointer_down({50, 20});
    ui.pointer_up({50, 20});
    EXPECT_EQ(fired, 0);
}

TEST_F(Style, MarginsAndIconPlacementFollowTheButtonsContent) {
    auto svg = kit::Texture::from_svg("<svg/>", 24, 24);  // stands in for a packaged line icon
    struct Case {
        std::string text, icon;
        float margin, icon_max;
    };
    for (const Case& c : {Case{"投喂", "heart", 12, 20}, Case{"", "heart", 3, 22}, Case{"投喂", "", 3, 20}}) {
        SCOPED_TRACE(c.text + "/" + c.icon);
        auto* b =
            style::button(root(), c.text, c.icon, {0, 0, 131, 46}, nullptr, style::ButtonKind::Primary, 17);
        EXPECT_EQ(b->margin_left, c.margin);
        EXPECT_EQ(b->margin_right, c.margin);
        EXPECT_EQ(b->margin_top, 0);
        EXPECT_EQ(b->icon_max_width, c.icon_max);
        EXPECT_EQ(b->icon_gap, 8);
        EXPECT_EQ(b->font, style::SANS);
        EXPECT_EQ(b->font_size, 17);
        EXPECT_EQ(b->icon_id, c.icon);
        if (!c.icon.empty()) {
            EXPECT_EQ(b->icon_path, "assets/icons/" + c.icon + ".svg");
        }
        if (c.icon.empty()) continue;
        b->icon = svg;
        auto layout = b->content_layout(engine, 1);
        if (c.text.empty()) {
            EXPECT_FLOAT_EQ(layout.icon.x + layout.icon.w / 2, 131 / 2.f)
                << "an icon-only button centres its icon";
            EXPECT_FLOAT_EQ(layout.icon.w, 22);
        } else {
            EXPECT_FLOAT_EQ(layout.icon.w, 20);
            EXPECT_NEAR(layout.text_at.x, layout.icon.right() + 8, 1e-3) << "the icon 8 units before its text";
            EXPECT_NEAR(layout.icon.x - 12, 131 - 12 - (layout.text_at.x + layout.text_width), 1e-3)
                << "icon and text centred together";
        }
        EXPECT_FLOAT_EQ(layout.icon.y + layout.icon.h / 2, 23);
    }
}

TEST_F(Style, AMissingIconDrawsNothing) {
    auto* p = style::icon(root(), "no_such_icon", 0, 0, 20);
    EXPECT_EQ(p->texture, nullptr);
    EXPECT_FALSE(p->placement());
    expect_color(p->tint, style::GREEN, "icons are tinted green by default");
    kit::DrawList list;
    kit::Painter painter(list, atlas, engine);
    painter.textures = &textures;
    painter.begin(100, 100, {});
    ui.draw(painter);
    EXPECT_TRUE(list.commands.empty());
}

TEST_F(Style, TexNamesThePackagedIconAndIsReadOncePerPath) {
    EXPECT_EQ(style::tex("rotate_left").path, "assets/icons/rotate_left.svg");
    for (int i = 0; i < 5; ++i) style::icon(root(), "turtle", 0, 0, 20);
    EXPECT_EQ(textures.files_read(), 1u);
}

TEST_F(Style, PicturesFitByDefaultUntintedAndChipsCentreTheirLabelOneUnitHigher) {
    auto* p = style::picture(root(), kit::TextureRef{}, {0, 0, 10, 10});
    EXPECT_EQ(p->fit, kit::Fit::Contain);
    expect_color(p->tint, style::NO_TINT, "default tint");
    auto* chip = style::chip(root(), "水栖", 10, 20, 60);
    EXPECT_EQ(chip->size, (kit::Vec2{60, 25}));
    EXPECT_EQ(chip->style.radius, 6);
    expect_color(chip->style.fill, style::MINT, "chip fill");
    ASSERT_EQ(chip->children().size(), 1u);
    auto* text = dynamic_cast<kit::Label*>(chip->children()[0].get());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->position, (kit::Vec2{0, -1}));
    EXPECT_EQ(text->font_size, 13);
    EXPECT_EQ(text->align, kit::Align::Centre);
    expect_color(text->color, style::GREEN, "chip text");
    auto* rule = style::line(root(), 0, 5, 300);
    EXPECT_EQ(rule->size, (kit::Vec2{300, 1}));
    expect_color(rule->style.fill, style::EDGE, "rule line");
}

#if VELMORA_DEV_BUILD

namespace {
std::vector<std::string> reported;
void report(const char* message, const char*, int) { reported.emplace_back(message); }
}  // namespace

// Misuse that a release build papers over (a widget nobody owns, the "plain" look) is reported in
// a development build, naming the call.
TEST_F(Style, ABuilderWithoutAParentAndAButtonKindThatDoesNotExistAreReported) {
    reported.clear();
    const kit::AssertHook previous = kit::set_assert_hook(report);
    std::unique_ptr<kit::Widget> orphan(style::area(nullptr, {0, 0, 10, 10}));
    auto* b = style::button(root(), "确定", "", {0, 0, 100, 40}, nullptr, static_cast<style::ButtonKind>(42));
    kit::set_assert_hook(previous);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_NE(reported[0].find("without a parent"), std::string::npos) << reported[0];
    EXPECT_NE(reported[1].find("no such ButtonKind"), std::string::npos) << reported[1];
    expect_color(b->styles[std::size_t(ButtonState::Normal)].fill, Color{0, 0, 0, 0}, "the quiet look stays");
}

#endif

// A page of builders drawn on the offscreen GL driver, kept as /tmp/style_demo.png for a look.
TEST(StyleScreenshot, DrawsADemoPage) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    kit::WindowOptions o;
    o.width = 1280, o.height = 720;
    o.hidden = true;
    o.vsync = false;
    o.asset_root = std::string(VELMORA_SOURCE_DIR) + "/build/no-assets";
    std::string why;
    auto window = kit::Window::open(o, &why);
    if (!window) GTEST_SKIP() << "no GL context: " << why;
    style::install(window->ui());
    auto* frame = style::area(&window->ui().root(), {0, 0, 1280, 720});
    style::panel(frame, {0, 0, 1280, 720}, style::PAPER);
    style::panel(frame, {0, 0, 1280, 68}, style::WHITE);
    style::line(frame, 0, 68, 1280);
    style::panel(frame, {36, 14, 40, 40}, style::DEEP, 10);
    style::label(frame, "苔 湾", {86, 10, 120, 32}, style::text::display);
    style::label(frame, "TURTLE VELMORA", {86, 42, 140, 16}, style::text::caption.sized(10));
    const char* tabs[] = {"龟房", "自然", "图鉴", "手账"};
    for (int i = 0; i < 4; ++i)
        style::button(frame, tabs[i], "home", {640 - 224 + 111 * float(i), 14, 99, 40}, nullptr,
                      i == 0 ? style::ButtonKind::Active : style::ButtonKind::Plain, 17);
    style::label(frame, "1,234 TC", {1100, 18, 100, 32}, style::text::body.sized(17).right());
    auto* card = style::panel(frame, {36, 151, 600, 494}, style::WHITE, 15, style::EDGE);
    card->style.shadow = Color::hex("#1739304d");
    card->style.shadow_size = 23;
    card->style.shadow_offset = {0, 12};
    style::label(card, "我的生态缸", {24, 20, 300, 44}, style::text::name.sized(36));
    style::para(
        card,
        "在龟房或自然世界点“留影”，把当时的水光和伙伴收入手账。每只龟单独排名，同重并列。榜单每 30 秒更新。"
        "Turtle Velmora keeps words whole when they wrap.",
        {24, 80, 300, 160});
    style::label(card, "这一行文字太长了，放不下的部分会被省略号代替", {24, 250, 260, 30});
    const std::pair<const char*, style::ButtonKind> kinds[] = {
        {"primary", style::ButtonKind::Primary}, {"outlined", style::ButtonKind::Outlined},
        {"active", style::ButtonKind::Active},   {"glass", style::ButtonKind::Glass},
        {"warm", style::ButtonKind::Warm},       {"plain", style::ButtonKind::Plain}};
    for (int i = 0; i < 6; ++i)
        style::button(card, kinds[i].first, "", {24 + 95 * float(i), 300, 88, 46}, nullptr, kinds[i].second,
                      15);
    auto* focused =
        style::button(card, "聚焦", "", {24, 370, 131, 46}, nullptr, style::ButtonKind::Outlined, 17);
    window->ui().focus(focused);
    style::chip(card, "水栖", 180, 380, 60);
    style::chip(card, "温和", 247, 380, 60);
    auto* canvas = window->ui().root().add<kit::Canvas>();
    canvas->set_rect(700, 151, 540, 494);
    canvas->on_redraw = [](kit::Canvas& c) {
        c.disc({100, 100}, 40, Color::hex("#294d40db"));
        c.polyline({{20, 200}, {120, 160}, {220, 220}, {320, 170}}, 4, Color::hex("#a7784b"));
        c.polygon({{300, 40}, {420, 60}, {380, 120}, {340, 80}, {290, 110}}, Color::hex("#ead5a2"));
        c.set_transform(kit::Affine::translate({200, 320}) * kit::Affine::rotate(-0.3f) *
                        kit::Affine::scale(1, 0.5f));
        c.disc({0, 0}, 60, Color{0.05f, 0.18f, 0.14f, 0.3f});
        c.text({-40, -12}, "画布文字", style::SERIF, 24, style::INK);
    };
    auto* scroll = window->ui().root().add<kit::ScrollArea>();
    scroll->set_rect(1000, 450, 220, 150);
    style::para(&scroll->content(),
                "滚动区域里的长文本，\n一行又一行。\n第三行。\n第四行。\n第五行。\n第六行。\n第七行。",
                {0, 0, 200, 300}, style::text::paragraph);
    auto* activity = style::label(frame, "缓缓游动", {700, 600, 250, 40}, style::text::on_dark.right());
    activity->outline_size = 4;
    activity->outline_color = Color::hex("#284737");
    auto* field = window->ui().root().add<kit::TextField>();
    field->set_rect(700, 60 + 12, 0, 0);
    field->set_rect(660, 470, 300, 41);
    field->font = style::SANS;
    field->placeholder = "搜索商品";
    field->text_color = style::INK;
    field->placeholder_color = style::MUTED;
    field->caret_color = style::GREEN;
    field->style = style::box(style::PAPER, 7, style::EDGE, 1);
    field->focus_style = style::box(style::WHITE, 7, style::GREEN, 1);
    auto* secret = window->ui().root().add<kit::TextField>();
    secret->set_rect(660, 520, 300, 41);
    secret->font = style::SANS;
    secret->masked = true;
    secret->set_text("密码1234");
    secret->text_color = style::INK;
    secret->style = style::box(style::PAPER, 7, style::EDGE, 1);
    secret->focus_style = style::box(style::WHITE, 7, style::GREEN, 1);
    window->ui().focus(secret);
    auto* slider = window->ui().root().add<kit::Slider>();
    slider->set_rect(660, 570, 300, 24);
    slider->min = 40, slider->max = 200;
    slider->set_value(120);
    slider->track = style::box(style::EDGE, 4);
    slider->fill = style::box(style::GREEN, 4);
    slider->knob_style = style::box(style::WHITE, 8, style::GREEN, 2);
    auto* drop = window->ui().root().add<kit::DropDown>();
    drop->set_rect(980, 620, 240, 36);
    drop->font = style::SANS;
    drop->text_color = style::INK;
    drop->style = drop->hover_style = style::box(style::WHITE, 7, style::EDGE, 1);
    drop->set_items({"水草 ×2", "石块 ×1"});
    window->render();
    auto shot = window->read_pixels();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(shot->save_png("/tmp/style_demo.png"));
}
