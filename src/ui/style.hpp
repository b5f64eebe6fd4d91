#pragma once
// The one place where the look of the game is decided: the palette, the two fonts and a builder for
// each kind of widget the screens use. Every builder creates one widget, styles it, attaches it to
// the parent at a position and size in the parent's design units, and returns it. Stateless.
#include <functional>
#include <string>

#include "kit/widgets.hpp"

namespace style {

using kit::Color;

inline constexpr Color INK = Color::hex("#203e34");
inline constexpr Color GREEN = Color::hex("#315f4c");
inline constexpr Color DEEP = Color::hex("#234d3f");
inline constexpr Color SOFT = Color::hex("#5e7162");
inline constexpr Color MUTED = Color::hex("#687368");
inline constexpr Color EDGE = Color::hex("#d5d9c8");
inline constexpr Color PAPER = Color::hex("#f6f4e9");
inline constexpr Color WHITE = Color::hex("#fffcf2");
inline constexpr Color MINT = Color::hex("#e3eadb");
inline constexpr Color GOLD = Color::hex("#996e35");
inline constexpr Color CLEAR{0, 0, 0, 0};
inline constexpr Color NO_TINT{1, 1, 1, 1};  // pure white: leaves a texture unchanged

// The packaged fonts, falling back to the system's Noto CJK SC faces while the packaged files are
// not there (development checkouts before the fonts are built).
extern const kit::Font SERIF;
extern const kit::Font SANS;

// Each channel c becomes c + (1 - c) x amount / c x (1 - amount); opacity unchanged.
Color lighten(Color c, float amount);
Color darken(Color c, float amount);

kit::BoxStyle box(Color colour, float radius = 0, Color border = CLEAR, float border_width = 0);

kit::Widget* at(kit::Widget* parent, std::unique_ptr<kit::Widget> widget, float x, float y, float w, float h);
template <class W>
W* at(kit::Widget* parent, std::unique_ptr<W> widget, float x, float y, float w, float h) {
    return static_cast<W*>(at(parent, std::unique_ptr<kit::Widget>(std::move(widget)), x, y, w, h));
}

kit::Widget* area(kit::Widget* parent, float x, float y, float w, float h);
kit::Panel* panel(kit::Widget* parent, float x, float y, float w, float h, Color colour, float radius = 0,
                  Color edge = CLEAR);

enum class Align { Left, Centre, Right };
kit::Label* label(kit::Widget* parent, const std::string& text, float x, float y, float w, float h,
                  float size = 18, Color colour = INK, bool serif = false, Align align = Align::Left);
kit::Label* para(kit::Widget* parent, const std::string& text, float x, float y, float w, float h,
                 float size = 16, Color colour = SOFT);

kit::TextureRef tex(const std::string& icon_id);
kit::Picture* picture(kit::Widget* parent, kit::TextureRef texture, float x, float y, float w, float h,
                      Color tint = NO_TINT);
kit::Picture* icon(kit::Widget* parent, const std::string& icon_id, float x, float y, float side,
                   Color tint = GREEN);

// What a button is for, which decides its fill, text colour and border.
enum class ButtonKind {
    Plain,     // quiet actions, tool icons, paging arrows
    Primary,   // the main action of a panel or screen
    Active,    // the selected tab, filter or choice; a toggled-on tool
    Outlined,  // ordinary actions
    Glass,     // controls that float over the animated scene
    Warm,      // voucher notices
};

kit::Button* button(kit::Widget* parent, const std::string& text, const std::string& icon_id, float x,
                    float y, float w, float h, std::function<void()> action = nullptr,
                    ButtonKind kind = ButtonKind::Plain, float size = 16);

kit::Panel* line(kit::Widget* parent, float x, float y, float w, float height = 1, Color colour = EDGE);
kit::Panel* chip(kit::Widget* parent, const std::string& text, float x, float y, float w, Color fill = MINT,
                 Color text_colour = GREEN);

// The fill, text colour and border of a button kind.
struct Kind {
    Color fill, text, border;
    float border_width;
};
Kind kind_of(ButtonKind kind);

// The tooltip look of the whole game.
void install(kit::Ui& ui);

}  // namespace style
