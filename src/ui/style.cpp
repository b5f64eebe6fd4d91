#include "ui/style.hpp"

#include <algorithm>

#include "kit/assert.hpp"

namespace style {

namespace {

// The Simplified Chinese face is index 2 of the Noto CJK collections.
kit::Font packaged_font(const char* packaged, const char* system_collection) {
    kit::Font f;
    f.face.path = packaged;
    f.face.index = 0;
    f.fallbacks.push_back(kit::FontFace{system_collection, 2});
    return f;
}

constexpr Color FOCUS_RING = Color::hex("#ae8b53");
constexpr float CHIP_H = 25;

// Packaged pictures are loaded as soon as the widget is in a tree, so that sizes are known at once;
// a widget built outside a tree loads its picture when first drawn.
void assign(kit::Picture* p, const kit::TextureRef& ref) {
    p->texture = ref.texture;
    p->source = ref.path;
    if (!p->texture && !ref.path.empty() && p->ui()) p->texture = p->ui()->textures().get(ref.path);
}

}  // namespace

const kit::Font SERIF =
    packaged_font("assets/fonts/FieldSerif.otf", "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc");
const kit::Font SANS =
    packaged_font("assets/fonts/FieldSans.otf", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");

Color lighten(Color c, float amount) {
    return {c.r + (1 - c.r) * amount, c.g + (1 - c.g) * amount, c.b + (1 - c.b) * amount, c.a};
}

Color darken(Color c, float amount) {
    return {c.r * (1 - amount), c.g * (1 - amount), c.b * (1 - amount), c.a};
}

kit::BoxStyle box(Color colour, float radius, Color border, float border_width) {
    kit::BoxStyle b;
    b.fill = colour;
    b.radius = radius;
    b.border = border;
    b.border_width = border_width;
    b.corner_segments = 10;
    return b;
}

kit::Widget* at(kit::Widget* parent, std::unique_ptr<kit::Widget> widget, Rect place) {
    VELMORA_ASSERT(parent, "style builder without a parent: build the widget inside the current tree");
    kit::Widget* raw = parent ? parent->attach(std::move(widget)) : widget.release();
    raw->position = place.pos();
    raw->size = {std::max(0.f, place.w), std::max(0.f, place.h)};
    return raw;
}

kit::Widget* area(kit::Widget* parent, Rect place) {
    auto a = std::make_unique<kit::Widget>();
    a->pointer = kit::PointerMode::Ignore;
    return at(parent, std::move(a), place);
}

kit::Panel* panel(kit::Widget* parent, Rect place, Color colour, float radius, Color edge) {
    auto p = std::make_unique<kit::Panel>(box(colour, radius, edge, edge.a > 0 ? 1.f : 0.f));
    p->pointer = kit::PointerMode::Ignore;
    return at(parent, std::move(p), place);
}

kit::Label* label(kit::Widget* parent, const std::string& text, Rect place, TextStyle look) {
    auto l = std::make_unique<kit::Label>(text);
    l->pointer = kit::PointerMode::Ignore;
    l->font = look.face == Face::Serif ? SERIF : SANS;
    l->font_size = look.size;
    l->color = look.colour;
    l->valign = kit::VAlign::Centre;
    l->align = look.align == Align::Left     ? kit::Align::Left
               : look.align == Align::Centre ? kit::Align::Centre
                                             : kit::Align::Right;
    l->ellipsis = true;
    return at(parent, std::move(l), place);
}

kit::Label* para(kit::Widget* parent, const std::string& text, Rect place, TextStyle look) {
    look.face = Face::Sans;
    kit::Label* l = label(parent, text, place, look);
    l->wrap = true;
    l->valign = kit::VAlign::Top;
    l->line_spacing = 1;
    return l;
}

kit::TextureRef tex(const std::string& icon_id) {
    return kit::TextureRef("assets/icons/" + icon_id + ".svg");
}

kit::Picture* picture(kit::Widget* parent, kit::TextureRef texture, Rect place, Color tint) {
    auto p = std::make_unique<kit::Picture>();
    p->pointer = kit::PointerMode::Ignore;
    p->fit = kit::Fit::Contain;
    p->tint = tint;
    kit::Picture* raw = at(parent, std::move(p), place);
    assign(raw, texture);
    return raw;
}

kit::Picture* icon(kit::Widget* parent, const std::string& icon_id, float x, float y, float side,
                   Color tint) {
    kit::Picture* p = picture(parent, tex(icon_id), {x, y, side, side}, tint);
    p->icon_id = icon_id;
    return p;
}

Kind kind_of(ButtonKind kind) {
    switch (kind) {
        case ButtonKind::Plain: return {CLEAR, SOFT, CLEAR, 0};
        case ButtonKind::Primary: return {DEEP, WHITE, CLEAR, 0};
        case ButtonKind::Active: return {MINT, DEEP, CLEAR, 0};
        case ButtonKind::Outlined: return {WHITE, INK, EDGE, 1};
        case ButtonKind::Glass: return {Color::hex("#fffcf1ed"), DEEP, CLEAR, 0};
        case ButtonKind::Warm: return {Color::hex("#f1e7d1"), Color::hex("#775a2e"), CLEAR, 0};
    }
    // Only a value cast from outside the enumeration gets here; it keeps the quiet look.
    VELMORA_ASSERT(false, "style::button() with no such ButtonKind: use Plain, Primary, Active, Outlined, Glass or Warm");
    return {CLEAR, SOFT, CLEAR, 0};
}

void fill_states(kit::Button* b, Color fill, Color border, float border_width) {
    const bool clear_fill = fill.a <= 0;
    const Color hover = clear_fill ? MINT : lighten(fill, 0.12f);
    const Color pressed = clear_fill ? darken(MINT, 0.05f) : darken(fill, 0.09f);
    using S = kit::ButtonState;
    b->styles[std::size_t(S::Normal)] = box(fill, 9, border, border_width);
    b->styles[std::size_t(S::Hover)] = box(hover, 9, border, border_width);
    b->styles[std::size_t(S::HoverPressed)] = box(hover, 9, border, border_width);
    b->styles[std::size_t(S::Pressed)] = box(pressed, 9, border, border_width);
    // Disabled looks like normal: a screen that disables a button changes its text instead.
    b->styles[std::size_t(S::Disabled)] = b->styles[std::size_t(S::Normal)];
}

kit::Button* button(kit::Widget* parent, const std::string& text, const std::string& icon_id, Rect place,
                    std::function<void()> action, ButtonKind kind, float size) {
    auto b = std::make_unique<kit::Button>();
    b->label = text;
    b->icon_id = icon_id;
    b->font = SANS;
    b->font_size = size;
    b->cursor = kit::Cursor::Hand;
    const Kind k = kind_of(kind);
    b->text_color = k.text;
    b->icon_tint = k.text;
    fill_states(b.get(), k.fill, k.border, k.border_width);
    b->focus_style = box(CLEAR, 9, FOCUS_RING, 2);
    b->has_focus_style = true;
    const bool both = !text.empty() && !icon_id.empty();
    b->margin_left = b->margin_right = both ? 12.f : 3.f;
    b->margin_top = b->margin_bottom = 0;
    b->icon_gap = 8;
    b->icon_max_width = text.empty() ? 22.f : 20.f;
    b->on_press = std::move(action);
    b->main_action = kind == ButtonKind::Primary;
    kit::Button* raw = at(parent, std::move(b), place);
    if (!icon_id.empty()) {
        raw->icon_path = tex(icon_id).path;
        if (raw->ui()) raw->icon = raw->ui()->textures().get(raw->icon_path);
    }
    return raw;
}

kit::Panel* line(kit::Widget* parent, float x, float y, float w, float height, Color colour) {
    return panel(parent, {x, y, w, height}, colour);
}

kit::Panel* chip(kit::Widget* parent, const std::string& text, float x, float y, float w, Color fill,
                 Color text_colour) {
    kit::Panel* p = panel(parent, {x, y, w, CHIP_H}, fill, 6);
    label(p, text, {0, -1, w, CHIP_H}, text::good.sized(13).in(text_colour).centred());
    return p;
}

void install(kit::Ui& ui) {
    kit::TooltipStyle t;
    t.font = SANS;
    t.size = 14;
    t.text = INK;
    t.box = box(WHITE, 6, EDGE, 1);
    t.box.shadow = Color::hex("#1739302a");
    t.box.shadow_size = 6;
    t.box.shadow_offset = {0, 2};
    t.padding = 9;
    t.delay = 0.5;
    ui.tooltip_style = t;
}

}  // namespace style
