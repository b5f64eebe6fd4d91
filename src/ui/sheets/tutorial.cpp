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

}  // namespace

void TutorialSheet::draw(const SheetContext& c, kit::Widget* body) {
    for (std::size_t i = 0; i < std::size(TUTORIAL); ++i) {
        const Step& step = TUTORIAL[i];
        const float y = 4 + 76 * float(i);
        kit::Panel* tile = style::panel(body, 0, y + 4, 52, 52, style::MINT, 12);
        style::icon(tile, step.icon, 13, 13, 26, style::GREEN);
        style::label(body, step.title, 72, y, 400, 30, 20, style::INK, true);
        style::label(body, step.text, 72, y + 31, SheetParts::BODY_W - 72, 26, 15, style::MUTED);
    }
    MainScreen* h = &c.host;
    style::button(
        body, "返回龟房", "home", 0, 392, 170, 46, [h] { h->go("龟房"); }, style::ButtonKind::Primary);
}

}  // namespace velmora
