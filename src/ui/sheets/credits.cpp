#include "ui/sheets/credits.hpp"

#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "game/rules/json.hpp"
#include "ui/main.hpp"
#include "ui/sheets/parts.hpp"
#include "platform/utf8_path.hpp"
#include "ui/style.hpp"

namespace velmora {

namespace {

// The title, the paragraph on how the game is made, and the licences scrolling below them.
constexpr float BODY_W = SheetParts::BODY_W;
constexpr style::Rect HEADLINE{0, 0, BODY_W, 44};
constexpr style::Rect ABOUT{0, 50, BODY_W, 72};
constexpr float LICENCES_Y = 132, SCROLL_BAR = 20;
constexpr style::TextStyle LICENCE = style::text::paragraph.sized(13);

std::string read_text(const std::string& path) {
    std::ifstream in(utf8_path(path), std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The licence block of the libraries the game is built on, as the asset build packaged it.
std::string platform_licences(const std::string& credits_json) {
    const std::string text = read_text(credits_json);
    if (text.empty()) return {};
    const json credits = json::parse(text, nullptr, false);
    return as_text(get(credits, "text"));
}

// The licences shown, read once: the packaged files do not change while the game runs, and the sheet
// is built again on every change of state.
const std::string& licence_text(const kit::TextureCache& packaged) {
    static const std::string text = [&packaged] {
        std::string all = platform_licences(packaged.resolve("assets/credits.json"));
        for (const char* font_licence : {"assets/fonts/OFL.txt", "assets/fonts/OFL-Sans.txt"}) {
            const std::string licence = read_text(packaged.resolve(font_licence));
            if (licence.empty()) continue;
            if (!all.empty()) all += "\n\n";
            all += licence;
        }
        return all;
    }();
    return text;
}

}  // namespace

void CreditsSheet::draw(const SheetContext& c, kit::Widget* body) {
    style::label(body, "苔湾   Turtle Velmora", HEADLINE, style::text::name.sized(28));

    SDL_version sdl;
    SDL_GetVersion(&sdl);
    char about[512];
    std::snprintf(
        about, sizeof about,
        "本作运行于自研界面层与 SDL %d.%d.%d（OpenGL 绘制）。字体采用 Noto SC 系列的衬线体 Noto Serif CJK SC "
        "与无衬线体 Noto Sans CJK SC。环境、物种与造景插画由本作的程序化 SVG 生成器绘制，经 librsvg "
        "栅格化。交互、动画与音效均为本作原创。",
        int(sdl.major), int(sdl.minor), int(sdl.patch));
    style::para(body, about, ABOUT, style::text::paragraph_small);

    const kit::TextureCache& packaged = c.host.ui.textures();
    const std::string& text = licence_text(packaged);

    auto scroll = std::make_unique<kit::ScrollArea>();
    kit::ScrollArea* area =
        style::at(body, std::move(scroll), {0, LICENCES_Y, BODY_W, SheetParts::BODY_H - LICENCES_Y});
    // The wrapped block grows to its laid-out height; the scroll area measures it from there.
    style::para(&area->content(), text, {0, 0, BODY_W - SCROLL_BAR, 10}, LICENCE);
}

}  // namespace velmora
