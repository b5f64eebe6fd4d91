#include "ui/confirmation.hpp"

#include "ui/main.hpp"
#include "ui/style.hpp"

namespace velmora {

namespace {

constexpr float CARD_W = 500, CARD_H = 248, CARD_TOP = 190, PAD = 34;
constexpr float BUTTON_W = 180, BUTTON_H = 46, BUTTON_GAP = 16;
constexpr kit::Color VEIL{0.09f, 0.2f, 0.17f, 0.45f};

}  // namespace

kit::Button* draw_confirmation(MainScreen& host, const Confirmation& c) {
    kit::Panel* veil = style::panel(host.frame, {0, 0, host.width_ui, FRAME_HEIGHT}, VEIL);
    veil->pointer = kit::PointerMode::Take;
    kit::Panel* card = style::panel(veil, {(host.width_ui - CARD_W) / 2, CARD_TOP, CARD_W, CARD_H}, style::WHITE,
                                    24, style::EDGE);
    card->pointer = kit::PointerMode::Take;
    style::label(card, c.title, {PAD, 28, CARD_W - 2 * PAD, 40}, style::text::title);
    style::para(card, c.text, {PAD, 80, CARD_W - 2 * PAD, 72});
    const float buttons_w = 2 * BUTTON_W + BUTTON_GAP;
    const float x = (CARD_W - buttons_w) / 2, y = CARD_H - 30 - BUTTON_H;
    kit::Button* no = style::button(
        card, c.no, "", {x, y, BUTTON_W, BUTTON_H}, [&host] { host.answer(false); }, style::ButtonKind::Outlined, 17);
    kit::Button* yes = style::button(
        card, c.yes, "", {x + BUTTON_W + BUTTON_GAP, y, BUTTON_W, BUTTON_H}, [&host] { host.answer(true); },
        style::ButtonKind::Primary, 17);
    return c.start_on_yes ? yes : no;
}

}  // namespace velmora
