#pragma once
// The one place where the look of the game is decided: the palette, the two fonts and a builder for
// each kind of widget the screens use. Every builder creates one widget, styles it, attaches it to
// the parent at a position and size in the parent's design units, and returns it. Stateless.
#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>

#include "kit/widgets.hpp"

namespace style {

using kit::Color;

// A player text with its numbers put in by a printf pattern ("第 %lld 天", "%.1f 游戏克"): whole
// numbers are given as long long (%lld), others as double.
template <class... Numbers>
std::string formatted(const char* pattern, Numbers... numbers) {
    static_assert(sizeof...(Numbers) > 0 && (std::is_arithmetic_v<Numbers> && ...));
    auto widened = [](auto n) {
        if constexpr (std::is_integral_v<decltype(n)>)
            return static_cast<long long>(n);
        else
            return static_cast<double>(n);
    };
    char text[256];
    std::snprintf(text, sizeof text, pattern, widened(numbers)...);
    return text;
}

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

using kit::Rect;

kit::Widget* at(kit::Widget* parent, std::unique_ptr<kit::Widget> widget, Rect place);
template <class W>
W* at(kit::Widget* parent, std::unique_ptr<W> widget, Rect place) {
    return static_cast<W*>(at(parent, std::unique_ptr<kit::Widget>(std::move(widget)), place));
}

kit::Widget* area(kit::Widget* parent, Rect place);
kit::Panel* panel(kit::Widget* parent, Rect place, Color colour, float radius = 0, Color edge = CLEAR);

enum class Align { Left, Centre, Right };
enum class Face { Sans, Serif };

// How a label's text looks: size, colour, face and alignment in its box. Screens start from one of
// the presets below and change what differs (`text::caption.sized(15).centred()`).
struct TextStyle {
    float size = 18;
    Color colour = INK;
    Face face = Face::Sans;
    Align align = Align::Left;

    constexpr TextStyle sized(float s) const { return {s, colour, face, align}; }
    constexpr TextStyle in(Color c) const { return {size, c, face, align}; }
    constexpr TextStyle aligned(Align a) const { return {size, colour, face, a}; }
    constexpr TextStyle centred() const { return aligned(Align::Centre); }
    constexpr TextStyle right() const { return aligned(Align::Right); }
    constexpr bool operator==(const TextStyle&) const = default;
};

namespace text {
inline constexpr TextStyle body{18, INK};                                // plain labels
inline constexpr TextStyle value{16, INK};                               // values beside their keys
inline constexpr TextStyle caption{14, SOFT};                            // small notes under a name
inline constexpr TextStyle key{15, SOFT};                                // keys of key-value rows
inline constexpr TextStyle note{14, MUTED};                              // secondary text, scientific names
inline constexpr TextStyle empty{17, MUTED, Face::Sans, Align::Centre};  // what an empty list says
inline constexpr TextStyle good{16, GREEN};                              // good values, chip text
inline constexpr TextStyle on_dark{14, WHITE};                           // text on deep fills
inline constexpr TextStyle name{18, INK, Face::Serif};                   // names in lists and cards
inline constexpr TextStyle heading{22, INK, Face::Serif};                // section headings
inline constexpr TextStyle title{24, INK, Face::Serif};                  // titles of panels and cards
inline constexpr TextStyle display{27, INK, Face::Serif};    // the large heading of a card or notice
inline constexpr TextStyle subtitle{15, SOFT, Face::Serif};  // the line under a title
inline constexpr TextStyle paragraph{16, SOFT};              // wrapped paragraphs
inline constexpr TextStyle paragraph_small{15, SOFT};        // notes beside an icon, fine print
}  // namespace text

kit::Label* label(kit::Widget* parent, const std::string& text, Rect place,
                  TextStyle look = style::text::body);
// Always in SANS, wrapped at word boundaries, aligned to the top of its box.
kit::Label* para(kit::Widget* parent, const std::string& text, Rect place,
                 TextStyle look = style::text::paragraph);

kit::TextureRef tex(const std::string& icon_id);
kit::Picture* picture(kit::Widget* parent, kit::TextureRef texture, Rect place, Color tint = NO_TINT);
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

kit::Button* button(kit::Widget* parent, const std::string& text, const std::string& icon_id, Rect place,
                    std::function<void()> action = nullptr, ButtonKind kind = ButtonKind::Plain,
                    float size = 16);

kit::Panel* line(kit::Widget* parent, float x, float y, float w, float height = 1, Color colour = EDGE);
kit::Panel* chip(kit::Widget* parent, const std::string& text, float x, float y, float w, Color fill = MINT,
                 Color text_colour = GREEN);

// The five state boxes of a button from its fill and border: hovered lightens the fill by 12 %,
// pressed darkens it by 9 % (a clear fill shows MINT instead); disabled looks like normal.
void fill_states(kit::Button* b, Color fill, Color border, float border_width);

// The fill, text colour and border of a button kind.
struct Kind {
    Color fill, text, border;
    float border_width;
};
Kind kind_of(ButtonKind kind);

// The tooltip look of the whole game.
void install(kit::Ui& ui);

}  // namespace style
