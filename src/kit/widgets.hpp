#pragma once
// The kit's widgets: panel, label (also wrapped paragraphs), picture (also shader sprites), button,
// text field, slider, drop-down list, scroll area and canvas.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/widget.hpp"

namespace kit {

// A box drawn from a style; pass-through unless asked otherwise.
class Panel : public Widget {
public:
    Panel() { pointer = PointerMode::Ignore; }
    explicit Panel(BoxStyle s) : style(s) { pointer = PointerMode::Ignore; }
    BoxStyle style;
    const char* type_name() const override { return "panel"; }
    void draw(Painter& p) override { p.box({0, 0, size.x, size.y}, style); }
};

enum class Align { Left, Centre, Right };
enum class VAlign { Top, Centre, Bottom };

// Text laid out for one pixel size: what a label draws.
struct TextLayout {
    std::vector<std::string> lines;
    std::vector<float> widths;  // pixels
    int px = 0;                 // font pixel size
    float line_height = 0;      // pixels, extra spacing included
    float height = 0;           // pixels of all lines
};

// One line of text (cut with an ellipsis when too wide) or, with `wrap`, a paragraph.
class Label : public Widget {
public:
    Label() { pointer = PointerMode::Ignore; }
    explicit Label(std::string t) : Label() { text_ = std::move(t); }

    void set_text(std::string t);
    std::string text() const override { return text_; }
    const char* type_name() const override { return wrap ? "paragraph" : "label"; }

    Font font;
    float font_size = 16;  // own units
    Color color{0, 0, 0, 1};
    Align align = Align::Left;
    VAlign valign = VAlign::Centre;
    bool wrap = false;
    bool ellipsis = true;    // single lines only; paragraphs use max_lines
    int max_lines = 0;       // paragraphs: 0 for no limit
    float line_spacing = 0;  // extra units between lines
    float outline_size = 0;  // units across (half of it on each side of a glyph's edge); 0 for none
    Color outline_color{0, 0, 0, 1};

    // The layout at a given scale (pixels per unit), cached until something it depends on changes.
    const TextLayout& layout(TextEngine& engine, float px_per_unit);
    void draw(Painter& p) override;
    Vec2 content_size() const override;  // as last laid out

private:
    std::string text_;
    float laid_out_scale_ = 0;
    TextLayout layout_;
    struct LayoutKey {
        std::string text;
        Font font;
        int px = -1;
        float width = -1, spacing = 0;
        bool wrap = false, ellipsis = false;
        int max_lines = 0;
        bool operator==(const LayoutKey&) const = default;
    } key_;
};

enum class Fit { Contain, Cover, Stretch };

// A textured rectangle: fitted inside its box or covering it, tinted, mirrored, rotated about its
// centre, optionally through a shader material (sprites of the habitat scene).
class Picture : public Widget {
public:
    Picture() { pointer = PointerMode::Ignore; }
    explicit Picture(std::shared_ptr<Texture> t) : Picture() { texture = std::move(t); }
    const char* type_name() const override { return "picture"; }

    std::shared_ptr<Texture> texture;
    std::string source;  // packaged path, loaded through the texture cache when `texture` is unset
    Fit fit = Fit::Contain;
    Color tint{1, 1, 1, 1};
    bool mirror_x = false, mirror_y = false;
    float image_rotation = 0;  // radians, about the box centre
    std::shared_ptr<Material> material;
    std::string icon_id;  // the icon it shows, for drivers

    // Where the texture lands in own units and which part of it shows.
    struct Placement {
        Rect dest;
        Rect uv;
    };
    std::optional<Placement> placement() const;
    void draw(Painter& p) override;

private:
    bool looked_up_ = false;
};

enum class ButtonState { Normal, Hover, Pressed, HoverPressed, Disabled };

class Button : public Widget {
public:
    Button() { cursor = Cursor::Hand; }
    const char* type_name() const override { return "button"; }
    std::string text() const override { return label; }
    bool focusable() const override { return true; }

    std::string label;
    std::shared_ptr<Texture> icon;
    std::string icon_path;  // loaded through the texture cache when `icon` is unset
    std::string icon_id;    // for drivers
    Font font;
    float font_size = 16;
    Color text_color{0, 0, 0, 1};
    Color icon_tint{1, 1, 1, 1};
    std::array<BoxStyle, 5> styles{};  // by ButtonState
    BoxStyle focus_style;
    bool has_focus_style = false;
    float margin_left = 3, margin_right = 3, margin_top = 0, margin_bottom = 0;
    float icon_gap = 8;        // from the icon to the text; the two are centred together
    float icon_max_width = 0;  // 0: the icon's natural width
    bool toggle_mode = false;
    bool toggled = false;
    bool main_action = false;  // the action a screen offers first (the keyboard may start here)
    std::function<void()> on_press;

    ButtonState state() const;
    void press();  // what a click or Enter does
    void draw(Painter& p) override;
    void draw_over(Painter& p) override;
    bool pointer_down(PointerEvent& e) override;
    void pointer_up(PointerEvent& e) override;
    bool key(const KeyEvent& e) override;
    // Where the icon and the first text pixel go, in own units (for tests and drivers).
    struct ContentLayout {
        Rect icon;
        Vec2 text_at;
        float text_width = 0;
    };
    ContentLayout content_layout(TextEngine& engine, float px_per_unit) const;

private:
    bool press_attempt() const;
    bool icon_looked_up_ = false;
};

// A one-line text field: placeholder, masking, a limit in characters, caret and selection, IME
// composition, the clipboard, Enter.
class TextField : public Widget {
public:
    TextField() { cursor = Cursor::Text; }
    ~TextField() override;
    const char* type_name() const override { return "text_field"; }
    std::string text() const override { return text_; }
    bool focusable() const override { return true; }
    bool focus_on_click() const override { return true; }

    void set_text(std::string t);  // cut to max_length; caret to the end
    std::string placeholder;
    bool masked = false;
    std::string mask_char = "\u2022";
    std::size_t max_length = 0;  // characters; 0 for no limit
    KeyboardType keyboard = KeyboardType::Default;
    Font font;
    float font_size = 16;
    Color text_color{0, 0, 0, 1};
    Color placeholder_color{0.4f, 0.4f, 0.4f, 1};
    Color caret_color{0, 0, 0, 1};
    Color selection_color{0.2f, 0.5f, 0.4f, 0.3f};
    BoxStyle style, focus_style;
    float margin_left = 9, margin_right = 9;
    std::function<void(const std::string&)> on_submit;
    std::function<void(const std::string&)> on_change;

    std::size_t caret() const { return caret_; }
    std::pair<std::size_t, std::size_t> selection() const;  // [begin, end) in characters
    const std::string& composition() const { return composition_; }
    std::string shown() const;  // the text as drawn: one mask character per character when masked
    void select_all();
    // Puts the selection's fixed end at `anchor` and the caret at `caret`, in characters, each held
    // within the text.
    void select(std::size_t anchor, std::size_t caret);
    void insert(const std::string& s);  // replaces the selection, respects max_length

    void draw(Painter& p) override;
    void frame(double dt) override;
    bool pointer_down(PointerEvent& e) override;
    void pointer_move(PointerEvent& e) override;
    bool key(const KeyEvent& e) override;
    void text_input(const std::string& s) override;
    void text_editing(const std::string& composition, int cursor) override;
    void focus_changed(bool focused) override;

private:
    std::size_t index_at(float local_x);
    void erase_selection();
    void changed();
    void update_ime_rect();
    std::string text_;
    std::size_t caret_ = 0, anchor_ = 0;
    std::string composition_;
    int composition_cursor_ = 0;
    double blink_ = 0;
    float scroll_px_ = 0;
    float last_px_per_unit_ = 1;
};

// A horizontal slider: drag or press on it to choose; it ignores the wheel and never takes focus.
class Slider : public Widget {
public:
    Slider() { cursor = Cursor::Hand; }
    const char* type_name() const override { return "slider"; }
    double min = 0, max = 100, step = 1;
    std::shared_ptr<Texture> knob;  // drawn at its natural size (in units), centred on the value
    Vec2 knob_size{16, 16};         // used when no texture is set
    BoxStyle track, fill, knob_style;
    float track_thickness = 6;
    std::function<void(double)> on_change;   // while the player moves it
    std::function<void(double)> on_release;  // when the player lets go

    double value() const { return value_; }
    void set_value(double v);  // quietly: no on_change
    void draw(Painter& p) override;
    bool pointer_down(PointerEvent& e) override;
    void pointer_move(PointerEvent& e) override;
    void pointer_up(PointerEvent& e) override;
    float knob_x() const;  // centre of the knob, own units

private:
    Vec2 knob_extent() const;
    double snap(double v) const;
    void drag_to(float local_x);
    double value_ = 0;
    bool dragging_ = false;
};

// A button that opens a list of choices under itself.
class DropDown : public Widget {
public:
    DropDown() { cursor = Cursor::Hand; }
    ~DropDown() override;
    const char* type_name() const override { return "drop_down"; }
    std::string text() const override {
        return selected_ >= 0 ? items_[std::size_t(selected_)] : std::string();
    }
    bool focusable() const override { return true; }

    void set_items(std::vector<std::string> items);  // selects the first (or none when empty)
    const std::vector<std::string>& items() const { return items_; }
    int selected() const { return selected_; }
    void select(int index);  // quietly
    Font font;
    float font_size = 16;
    Color text_color{0, 0, 0, 1};
    BoxStyle style, hover_style, list_style, item_hover_style;
    float margin = 10;
    float item_height = 34;
    std::function<void(int)> on_select;

    bool is_open() const { return popup_ != nullptr; }
    void open();
    void close();
    void draw(Painter& p) override;
    bool pointer_down(PointerEvent& e) override;
    void pointer_up(PointerEvent& e) override;
    bool key(const KeyEvent& e) override;

private:
    friend class DropDownList;
    void chosen(int index);
    std::vector<std::string> items_;
    int selected_ = -1;
    Widget* popup_ = nullptr;
};

// A clipped viewport onto a taller content widget, scrolled by the wheel, by dragging the content
// or by its scroll bar: dragging the thumb scrolls in proportion, a press on the track pages.
class ScrollArea : public Widget {
public:
    ScrollArea();
    const char* type_name() const override { return "scroll_area"; }
    Widget& content() { return *content_; }
    float content_height() const;  // the content's size, or the extent of its children
    float scroll() const { return scroll_; }
    void set_scroll(float y);  // clamped
    float wheel_step = 48;
    float drag_threshold = 8;  // window pixels before a press becomes a drag
    Color bar_color{0.3f, 0.35f, 0.3f, 0.35f};
    float bar_grip = 14;  // own units at the right edge where the bar takes presses over the content
    // The thumb, own units: top and height; its height is 0 when the content fits.
    std::pair<float, float> thumb() const;

    bool wheel(WheelEvent& e) override;
    bool pointer_down(PointerEvent& e) override;
    void pointer_move(PointerEvent& e) override;
    bool intercept_move(PointerEvent& e, Vec2 press_window) override;
    void draw_over(Painter& p) override;
    void frame(double dt) override;

private:
    class Bar;
    friend class Bar;
    void bar_down(float y);
    void bar_drag(float y);

    Widget* content_;
    Widget* bar_;
    float scroll_ = 0;
    float drag_origin_scroll_ = 0;
    Vec2 drag_origin_;
    bool bar_held_ = false;       // a press on the bar, which the content drag must not take over
    bool thumb_dragged_ = false;  // that press grabbed the thumb (else it paged)
    float thumb_origin_y_ = 0;
};

// A drawing surface whose picture is recorded on request (queue_redraw) and replayed every frame:
// discs, polylines, polygons, text and textures, each under the transform set before it.
class Canvas : public Widget {
public:
    Canvas() { pointer = PointerMode::Ignore; }
    const char* type_name() const override { return "canvas"; }

    std::function<void(Canvas&)> on_redraw;
    void queue_redraw() { dirty_ = true; }

    // Recording, in own units, under the current transform.
    void clear();
    void set_transform(const Affine& t) { current_ = t; }
    void disc(Vec2 centre, float radius, Color color);
    void polyline(std::vector<Vec2> points, float width, Color color, bool closed = false);
    void polygon(std::vector<Vec2> points, Color color);
    void oval(Vec2 centre, Vec2 radii, Color color, float width);  // an outlined ellipse
    void text(Vec2 top_left, const std::string& s, const Font& font, float size, Color color);
    void texture(std::shared_ptr<Texture> tex, Color tint = {1, 1, 1, 1},
                 std::shared_ptr<Material> material = nullptr);  // centred on the origin
    std::size_t command_count() const { return commands_.size(); }

    void draw(Painter& p) override;

private:
    struct DiscCmd {
        Vec2 c;
        float r;
        Color color;
    };
    struct LineCmd {
        std::vector<Vec2> pts;
        float width;
        Color color;
        bool closed;
    };
    struct OvalCmd {
        Vec2 c, radii;
        Color color;
        float width;
    };
    struct PolyCmd {
        std::vector<Vec2> pts;
        Color color;
    };
    struct TextCmd {
        Vec2 at;
        std::string s;
        Font font;
        float size;
        Color color;
    };
    struct TexCmd {
        std::shared_ptr<Texture> tex;
        Color tint;
        std::shared_ptr<Material> material;
    };
    struct Command {
        Affine transform;
        std::variant<DiscCmd, LineCmd, OvalCmd, PolyCmd, TextCmd, TexCmd> what;
    };
    std::vector<Command> commands_;
    Affine current_;
    bool dirty_ = true;
};

}  // namespace kit
