#include "ui/sheets/tutorial.hpp"

#include <iterator>

#include "ui/main.hpp"
#include "ui/sheets/parts.hpp"
#include "ui/style.hpp"

namespace velmora {

namespace {

struct Step {
    const char* icon;
    const char* title;
    const char* text;
};
constexpr Step TUTORIAL[] = {
    {"turtle", "选择伙伴", "在龟房右侧翻看三只初始伙伴，遇到喜欢的那只就点“领养”。"},
    {"feed", "投喂与观察", "点“投喂”后看它游向龟粮；轻点它的身体，可以细看头部花纹和背甲。"},
    {"plant", "布置生态缸", "把造景拖到合适的位置，再轻点晒台、水草或石洞，引导伙伴前去探索。"},
    {"compass", "走进自然", "在地图上轻点采集、观察或修复标记，小小调查员就会走过去。"},
    {"craft", "带回龟房", "制作台能把自然素材做成造景，素材和作品也可以交给自然市集。"},
};

// A step a row: the icon on its tile, the title, and the line of text under it; the way home below.
constexpr float STEPS_Y = 4, STEP = 76;
constexpr float TILE = 52, TILE_Y = 4, TILE_ICON = 26;
constexpr float TEXT_X = 72, TITLE_W = 400, TITLE_H = 30, LINE_Y = 31, LINE_H = 26;
constexpr style::Rect HOME{0, 392, 170, 46};

}  // namespace

void TutorialSheet::draw(const SheetContext& c, kit::Widget* body) {
    for (std::size_t i = 0; i < std::size(TUTORIAL); ++i) {
        const Step& step = TUTORIAL[i];
        const float y = STEPS_Y + STEP * float(i);
        kit::Panel* tile = style::panel(body, {0, y + TILE_Y, TILE, TILE}, style::MINT, 12);
        style::icon(tile, step.icon, (TILE - TILE_ICON) / 2, (TILE - TILE_ICON) / 2, TILE_ICON, style::GREEN);
        style::label(body, step.title, {TEXT_X, y, TITLE_W, TITLE_H}, style::text::name.sized(20));
        style::label(body, step.text, {TEXT_X, y + LINE_Y, SheetParts::BODY_W - TEXT_X, LINE_H},
                     style::text::note.sized(15));
    }
    MainScreen* h = &c.host;
    style::button(
        body, "返回龟房", "home", HOME, [h] { h->go("龟房"); }, style::ButtonKind::Primary);
}

}  // namespace velmora
