/*
 * Implements the widgets' input handling, layout and drawing. Positions and sizes are kept in
 * widget units, while text is measured in whole pixels at the painter's current scale and divided
 * back by that scale to be placed. Input handlers change plain state that the next draw reads, and
 * a few values travel the other way: the text field's draw leaves its scale and scroll offset for
 * pointer hits, and the label's layout leaves its height for content_size(). Programmatic setters
 * for the slider and drop-down change the value silently, while user actions also run the
 * callbacks. The drop-down's list is owned by the Ui overlay, so the two hold raw pointers to each
 * other that must be cleared together.
 */
#include "kit/widgets.hpp"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {
int pixel_size(float units, float px_per_unit) {
    return std::max(1, int(std::lround(units * px_per_unit)));
}
}  // namespace

// ---- Label ------------------------------------------------------------------------------------

void Label::set_text(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    if (ui()) ui()->request_frame();
}

// Returns the cached layout while its inputs are unchanged. Widths and heights in it are pixels,
// and the reference points at a member, so a later call with other inputs overwrites what it
// shows.
const TextLayout& Label::layout(TextEngine& engine, float s) {
    const int px = pixel_size(font_size, s);
    const float width = size.x * s, spacing = line_spacing * s;
    // Compared field by field: building a key would copy the text on every frame.
    if (key_.px == px && key_.width == width && key_.spacing == spacing && key_.wrap == wrap &&
        key_.ellipsis == ellipsis && key_.max_lines == max_lines && key_.text == text_ && key_.font == font)
        return layout_;
    key_ = LayoutKey{text_, font, px, width, spacing, wrap, ellipsis, max_lines};
    // Kept so content_size(), which has no painter, can turn the pixel height back into units.
    laid_out_scale_ = s;
    const LayoutKey& key = key_;
    TextLayout out;
    out.px = key.px;
    MeasureFn measure = engine.measurer(font, out.px);
    if (wrap) {
        // A width of zero or less goes in as 0, which stands for no width limit, as in the branch
        // below. The line limit reaches the engine only when wrapping.
        out.lines = engine.lines(font, out.px, text_, {key.width > 0 ? key.width : 0, max_lines});
    } else {
        out.lines = engine.lines(font, out.px, text_, {0, 0});  // explicit newlines only
        if (ellipsis && key.width > 0)
            for (auto& l : out.lines) l = ellipsize(l, key.width, measure);
    }
    for (const auto& l : out.lines) out.widths.push_back(measure(l));
    out.line_height = float(engine.line_height(font, out.px)) + key.spacing;
    // The spacing is part of line_height but none follows the last line, so one is taken off:
    // three 20 px lines with 4 px spacing give 24 * 3 - 4 = 68.
    out.height = out.lines.empty() ? 0 : out.line_height * float(out.lines.size()) - key.spacing;
    layout_ = std::move(out);
    return layout_;
}

// Grows the height to fit the text but never shrinks it: a 90 px layout made at scale 1.5 is 60
// units, so a box 40 high reports 60. Until a layout has been made it is just the widget's size.
Vec2 Label::content_size() const {
    if (laid_out_scale_ <= 0) return size;
    return {size.x, std::max(size.y, layout_.height / laid_out_scale_)};
}

void Label::draw(Painter& p) {
    if (text_.empty() || color.a <= 0) return;
    float s = p.transform().mean_scale();
    if (s <= 0) return;
    const TextLayout& l = layout(p.text(), s);
    float box_w = size.x * s, box_h = size.y * s;
    // Worked out in pixels. Text taller than the box gives a negative y: centred text then
    // overhangs top and bottom equally, and bottom-aligned text overhangs the top.
    float y = valign == VAlign::Top      ? 0
              : valign == VAlign::Centre ? (box_h - l.height) / 2
                                         : box_h - l.height;
    // The outline size is its full width across a stroke, as in common engines: half on each side.
    int outline_px = outline_size > 0 ? std::max(1, int(std::lround(outline_size * s / 2))) : 0;
    // y advances in the loop header, so an empty line skipped by continue still takes up its
    // height.
    for (std::size_t i = 0; i < l.lines.size(); ++i, y += l.line_height) {
        if (l.lines[i].empty()) continue;
        float x = align == Align::Left     ? 0
                  : align == Align::Centre ? (box_w - l.widths[i]) / 2
                                           : box_w - l.widths[i];
        // The outline goes down first so the fill covers its inner half. Its run starts further
        // left and up by outline_px: a size of 4 at scale 1.5 is 3 px.
        if (outline_px > 0)
            if (const auto* o = p.text().render(font, l.px, l.lines[i], outline_px))
                p.text_run(*o, {(x - float(outline_px)) / s, (y - float(outline_px)) / s}, outline_color);
        if (const auto* run = p.text().render(font, l.px, l.lines[i]))
            p.text_run(*run, {x / s, y / s}, color);
    }
}

// ---- Picture ----------------------------------------------------------------------------------

std::optional<Picture::Placement> Picture::placement() const {
    // Works out where the image lands in the box (units) and which part of the texture it shows
    // (fractions of its size). The default stretches the whole texture over the whole box.
    Rect box{0, 0, size.x, size.y};
    // An empty texture counts as none, which also keeps zero out of the divisions below. A
    // material can still fill the box without a texture.
    if (!texture || texture->width() <= 0 || texture->height() <= 0) {
        if (material) return Placement{box, {0, 0, 1, 1}};
        return std::nullopt;
    }
    float tw = float(texture->width()), th = float(texture->height());
    Placement pl{box, {0, 0, 1, 1}};
    if (fit == Fit::Contain) {
        // The smaller ratio makes the whole image fit: a 200x100 texture in a 100x100 box gets k =
        // 0.5 and is drawn 100x50, starting at y = 25.
        float k = std::min(size.x / tw, size.y / th);
        float dw = tw * k, dh = th * k;
        pl.dest = {(size.x - dw) / 2, (size.y - dh) / 2, dw, dh};
    } else if (fit == Fit::Cover && size.x > 0 && size.y > 0) {
        // The larger ratio fills the box and crops the rest: 200x100 in 100x100 gets k = 1, shows
        // 100x100 texels, and uv becomes {0.25, 0, 0.5, 1}.
        float k = std::max(size.x / tw, size.y / th);
        float vw = size.x / k, vh = size.y / k;  // the part of the texture that shows, in texels
        pl.uv = {(tw - vw) / 2 / tw, (th - vh) / 2 / th, vw / tw, vh / th};
    }
    // Mirroring starts at the far edge and runs backwards, so x 0.25 with w 0.5 becomes x 0.75
    // with w -0.5. Code that reads uv sizes must expect negative values.
    if (mirror_x) pl.uv = {pl.uv.right(), pl.uv.y, -pl.uv.w, pl.uv.h};
    if (mirror_y) pl.uv = {pl.uv.x, pl.uv.bottom(), pl.uv.w, -pl.uv.h};
    return pl;
}

void Picture::draw(Painter& p) {
    // The flag is set whatever the lookup returns, so a source that yields no texture is not asked
    // for again on every draw. Without a texture store the lookup waits for a later draw.
    if (!texture && !source.empty() && !looked_up_ && p.textures) {
        texture = p.textures->get(source);
        looked_up_ = true;
    }
    auto pl = placement();
    if (!pl || pl->dest.w <= 0 || pl->dest.h <= 0) return;
    float s = p.transform().mean_scale();
    TextureRegion region;
    if (texture) {
        // Vector art is rasterised for the pixels it covers, before any crop.
        float full_w = std::fabs(pl->dest.w / pl->uv.w), full_h = std::fabs(pl->dest.h / pl->uv.h);
        // The size asked for is that of the uncropped image: 100 units showing half the texture's
        // width mean 200 units in full, times s for pixels. fabs is there because mirroring makes
        // uv sizes negative.
        region = texture->region_for(p.atlas(), full_w * s, full_h * s);
        if (!region.valid() && !material) return;
    }
    bool rotated = image_rotation != 0;
    if (rotated) {
        Vec2 c{size.x / 2, size.y / 2};
        // Read from right to left: the box centre moves to the origin, the rotation happens there,
        // and the centre moves back. Without the two shifts the picture would swing around its
        // top-left corner.
        p.push_transform(Affine::translate(c) * Affine::rotate(image_rotation) * Affine::translate(-c));
    }
    p.image(region, pl->dest, pl->uv, tint, material);
    if (rotated) p.pop_transform();
}

// ---- Button -----------------------------------------------------------------------------------

bool Button::press_attempt() const {
    return ui() && ui()->pressed() == this;
}

// During a press the button previews what a release would leave: with the pointer over it, a
// toggled button shows Normal and an untoggled one Pressed. Once the pointer slides off, it shows
// its current toggled state again. The hover states apply only when no press is under way.
ButtonState Button::state() const {
    if (!enabled) return ButtonState::Disabled;
    bool hovering = ui() && ui()->hovered() == this;
    bool attempt = press_attempt();
    if (!attempt && hovering) return toggled ? ButtonState::HoverPressed : ButtonState::Hover;
    bool pressing = attempt ? (ui()->pointer_over_pressed() != toggled) : toggled;
    return pressing ? ButtonState::Pressed : ButtonState::Normal;
}

// Shared by pointer and keyboard. The toggle flips before the callback runs, so the callback reads
// the new value.
void Button::press() {
    if (!enabled) return;
    if (toggle_mode) toggled = !toggled;
    if (on_press) {
        auto action = on_press;  // the action may replace this button's callback
        action();
    }
}

bool Button::pointer_down(PointerEvent& e) {
    return e.button == 1;
}

// Releasing away from the button abandons the press, so nothing toggles and no callback runs.
void Button::pointer_up(PointerEvent& e) {
    if (e.button == 1 && ui() && ui()->pointer_over_pressed()) press();
}

// Auto-repeat is left out so that holding the key down presses once; the repeats are reported as
// unhandled.
bool Button::key(const KeyEvent& e) {
    if ((e.key == Key::Enter || e.key == Key::Space) && !e.repeat) {
        press();
        return true;
    }
    return false;
}

// Returns positions in units, from text measured in pixels at scale s. It divides by s, so s must
// be above zero; draw() checks that first.
Button::ContentLayout Button::content_layout(TextEngine& engine, float s) const {
    ContentLayout out;
    Rect content{margin_left, margin_top, size.x - margin_left - margin_right,
                 size.y - margin_top - margin_bottom};
    float iw = 0, ih = 0;
    if (icon) {
        iw = float(icon->width());
        ih = float(icon->height());
        if (icon_max_width > 0 && iw > icon_max_width) {
            // The height is scaled before the width is overwritten, since it needs the old width:
            // a 64x32 icon limited to 16 becomes 16x8.
            ih *= icon_max_width / iw;
            iw = icon_max_width;
        }
    }
    int px = pixel_size(font_size, s);
    out.text_width = label.empty() ? 0 : engine.measure(font, px, label) / s;
    float lh = float(engine.line_height(font, px)) / s;
    if (icon && label.empty()) {
        out.icon = {content.x + (content.w - iw) / 2, content.y + (content.h - ih) / 2, iw, ih};
    } else if (icon) {
        // Icon and text are one group, centred as the text alone would be, the icon `icon_gap`
        // before the text. A group wider than the box starts at its left edge, so the icon stays in.
        const float group = iw + icon_gap + out.text_width;
        // With 100 units of content width, a 20 wide icon, a gap of 4 and text 40 wide, the group
        // is 64, so the icon starts at 18 and the text at 42.
        const float left = content.x + std::max(0.0f, (content.w - group) / 2);
        out.icon = {left, content.y + (content.h - ih) / 2, iw, ih};
        out.text_at = {left + iw + icon_gap, content.y + (content.h - lh) / 2};
    } else {
        // There is no lower limit here: text wider than the content box overhangs it equally on
        // both sides.
        out.text_at = {content.x + (content.w - out.text_width) / 2, content.y + (content.h - lh) / 2};
    }
    return out;
}

void Button::draw(Painter& p) {
    if (!icon && !icon_path.empty() && !icon_looked_up_ && p.textures) {
        icon = p.textures->get(icon_path);
        icon_looked_up_ = true;
    }
    // styles is indexed by the numeric value of ButtonState, so its entries must stay in the
    // enum's order.
    p.box({0, 0, size.x, size.y}, styles[std::size_t(state())]);
    float s = p.transform().mean_scale();
    if (s <= 0) return;
    ContentLayout cl = content_layout(p.text(), s);
    if (icon && cl.icon.w > 0) {
        TextureRegion r = icon->region_for(p.atlas(), cl.icon.w * s, cl.icon.h * s);
        if (r.valid()) p.image(r, cl.icon, {0, 0, 1, 1}, icon_tint);
    }
    if (!label.empty())
        if (const auto* run = p.text().render(font, pixel_size(font_size, s), label))
            p.text_run(*run, cl.text_at, text_color);
}

void Button::draw_over(Painter& p) {
    if (has_focus_style && ui() && ui()->focused() == this) p.box({0, 0, size.x, size.y}, focus_style);
}

// ---- TextField --------------------------------------------------------------------------------

TextField::~TextField() = default;

// Goes through insert(), so line breaks are dropped, max_length applies and on_change runs. If
// nothing is left to insert, the field ends up empty and on_change is not called.
void TextField::set_text(std::string t) {
    text_.clear();
    caret_ = anchor_ = 0;
    insert(t);
    if (ui()) ui()->request_frame();
}

// Returns the ordered range of character indexes, not bytes; caret_ may lie on either side of
// anchor_. Equal ends mean nothing is selected. Convert with utf8::offset_of() before touching
// text_.
std::pair<std::size_t, std::size_t> TextField::selection() const {
    return {std::min(caret_, anchor_), std::max(caret_, anchor_)};
}

void TextField::select_all() {
    anchor_ = 0;
    caret_ = utf8::count(text_);
}

// Both ends are limited to the text length, and the anchor may come after the caret.
void TextField::select(std::size_t anchor, std::size_t caret) {
    const std::size_t n = utf8::count(text_);
    anchor_ = std::min(anchor, n);
    caret_ = std::min(caret, n);
    blink_ = 0;
    if (ui()) ui()->request_frame();
}

// The mask is repeated once per character, so character indexes match text_ while byte offsets may
// not. Code that places the caret on screen must therefore take its offsets from this string.
std::string TextField::shown() const {
    if (!masked) return text_;
    std::string out;
    for (std::size_t i = 0, n = utf8::count(text_); i < n; ++i) out += mask_char;
    return out;
}

// Does not report the change. Callers run changed() themselves, which lets insert() replace a
// selection with a single notification.
void TextField::erase_selection() {
    auto [b, e] = selection();
    if (b == e) return;
    std::size_t ob = utf8::offset_of(text_, b), oe = utf8::offset_of(text_, e);
    text_.erase(ob, oe - ob);
    caret_ = anchor_ = b;
}

// Restarting the blink cycle keeps the caret visible right after an edit.
void TextField::changed() {
    blink_ = 0;
    if (on_change) on_change(text_);
}

// Replaces the selection with the text, up to max_length characters. With a limit of 5 and "bcd"
// selected in "abcde", pasting "wxyz" first leaves "ae", which has room for 3, so the result is
// "awxye" with the caret at 4.
void TextField::insert(const std::string& raw) {
    std::string s;
    for (char c : raw)
        if (c != '\n' && c != '\r') s += c;  // one line only: pasted line breaks go
    // Read before the erase, which makes caret and anchor equal.
    bool had_selection = caret_ != anchor_;
    erase_selection();
    if (max_length > 0) {
        std::size_t have = utf8::count(text_);
        std::size_t room = have >= max_length ? 0 : max_length - have;
        s = utf8::prefix(s, room);
    }
    if (s.empty()) {
        // Nothing went in, but the selected text is gone, and that is a change to report too.
        if (had_selection) changed();
        return;
    }
    text_.insert(utf8::offset_of(text_, caret_), s);
    caret_ += utf8::count(s);
    anchor_ = caret_;
    changed();
}

// Finds the caret position nearest to a widget-local x by measuring each prefix, as draw() does.
// With prefix widths 0, 10 and 22 and a target of 17, the distances are 17, 7 and 5, so it returns
// 2. A tie keeps the earlier position.
std::size_t TextField::index_at(float local_x) {
    if (!ui()) return caret_;
    // There is no painter during input, so this is the scale of the last draw; scroll_px_ is in
    // pixels at that scale too.
    float s = last_px_per_unit_;
    int px = pixel_size(font_size, s);
    std::string shown_text = shown();
    float target = (local_x - margin_left) * s + scroll_px_;
    std::size_t n = utf8::count(shown_text), best = 0;
    float best_d = std::fabs(target);
    for (std::size_t i = 1; i <= n; ++i) {
        float w = ui()->text().measure(font, px, utf8::prefix(shown_text, i));
        float d = std::fabs(target - w);
        if (d < best_d) best_d = d, best = i;
    }
    return best;
}

bool TextField::pointer_down(PointerEvent& e) {
    if (e.button != 1) return true;
    caret_ = anchor_ = index_at(e.local.x);
    // A double click selects everything, replacing the caret position just set.
    if (e.clicks >= 2) select_all();
    blink_ = 0;
    return true;
}

// The anchor stays where the press put it, so dragging extends the selection.
void TextField::pointer_move(PointerEvent& e) {
    caret_ = index_at(e.local.x);
    blink_ = 0;
}

// Returns whether the key was used up. Moves at either end of the text still count as used.
bool TextField::key(const KeyEvent& e) {
    bool shift = e.mods & MOD_SHIFT, ctrl = e.mods & MOD_CTRL;
    std::size_t n = utf8::count(text_);
    // With Shift the anchor stays behind and the selection grows or shrinks; without it the
    // selection collapses to the new caret.
    auto move = [&](std::size_t to) {
        caret_ = to;
        if (!shift) anchor_ = caret_;
        blink_ = 0;
    };
    if (!composition_.empty()) return e.key != Key::Tab && e.key != Key::Escape;  // the IME owns the keys
    switch (e.key) {
        case Key::Left:
            // Without Shift, an arrow first collapses a selection to its edge on that side and
            // does not step further.
            if (!shift && caret_ != anchor_)
                move(selection().first);
            else
                move(caret_ > 0 ? caret_ - 1 : 0);
            return true;
        case Key::Right:
            if (!shift && caret_ != anchor_)
                move(selection().second);
            else
                move(std::min(n, caret_ + 1));
            return true;
        case Key::Home:
            move(0);
            return true;
        case Key::End:
            move(n);
            return true;
        case Key::Backspace:
            // With nothing selected, the character before the caret is selected first, so both
            // cases erase through the same path. At index 0 nothing happens and on_change stays
            // quiet.
            if (caret_ == anchor_ && caret_ > 0) anchor_ = caret_ - 1;
            if (caret_ != anchor_) erase_selection(), changed();
            return true;
        case Key::Delete:
            if (caret_ == anchor_ && caret_ < n) anchor_ = caret_ + 1;
            if (caret_ != anchor_) erase_selection(), changed();
            return true;
        case Key::Enter:
            if (on_submit) {
                // Copied, as in Button::press(), so the callback can replace on_submit while it
                // runs.
                auto submit = on_submit;
                submit(text_);
            }
            return true;
        case Key::A:
            if (ctrl) select_all();
            return ctrl;
        case Key::C:
        case Key::X:
            // A masked field does not cut either, because the erase sits inside the same test as
            // the copy. The shortcut still counts as used.
            if (!ctrl) return false;
            // A masked field never hands its secret to the clipboard.
            if (!masked && caret_ != anchor_ && ui()) {
                auto [b, en] = selection();
                std::size_t ob = utf8::offset_of(text_, b), oe = utf8::offset_of(text_, en);
                ui()->platform().set_clipboard(text_.substr(ob, oe - ob));
                if (e.key == Key::X) erase_selection(), changed();
            }
            return true;
        case Key::V:
            if (!ctrl) return false;
            if (ui()) insert(ui()->platform().clipboard());
            return true;
        case Key::Space:
            return true;  // arrives as text input; keep it from pressing anything else
        default:
            return false;
    }
}

// Committed text takes the place of the composition, which must be emptied or it would be drawn
// beside the text and key() would go on holding back editing keys.
void TextField::text_input(const std::string& s) {
    composition_.clear();
    insert(s);
}

// The composition stays out of text_: draw() shows it at the caret, but on_change does not see it
// until it is committed.
void TextField::text_editing(const std::string& composition, int cursor) {
    composition_ = composition;
    composition_cursor_ = cursor;
    blink_ = 0;
}

void TextField::update_ime_rect() {
    if (!ui()) return;
    Rect r = window_rect();
    ui()->platform().start_text_input(r, masked ? KeyboardType::Password : keyboard);
}

// Losing focus drops an unfinished composition and collapses the selection onto the caret.
void TextField::focus_changed(bool focused) {
    blink_ = 0;
    if (focused) {
        update_ime_rect();
    } else {
        composition_.clear();
        anchor_ = caret_;
        if (ui()) ui()->platform().stop_text_input();
    }
}

void TextField::frame(double dt) {
    if (!ui() || ui()->focused() != this) return;
    // The caret blinks on a 1.06 s cycle: the loop wakes at each half to draw it on or off.
    const bool on = std::fmod(blink_, 1.06) < 0.53;
    // The phase is compared before and after the step. From 0.50 with dt 0.05 the clock passes
    // 0.53, so a redraw is requested, and the next wake is 0.53 - 0.02 = 0.51 s away.
    blink_ += dt;
    if ((std::fmod(blink_, 1.06) < 0.53) != on) ui()->request_frame();
    ui()->wake_in(0.53 - std::fmod(blink_, 0.53));
}

void TextField::draw(Painter& p) {
    bool focused = ui() && ui()->focused() == this;
    p.box({0, 0, size.x, size.y}, focused ? focus_style : style);
    float s = p.transform().mean_scale();
    if (s <= 0) return;
    // Stored for index_at(), which needs the scale the text was last drawn at.
    last_px_per_unit_ = s;
    TextEngine& te = p.text();
    int px = pixel_size(font_size, s);
    float inner_w = std::max(0.f, size.x - margin_left - margin_right);
    float lh = float(te.line_height(font, px));
    float y = (size.y * s - lh) / 2 / s;
    p.push_clip({margin_left, 0, inner_w, size.y});
    std::string shown_text = shown();
    std::size_t caret_byte = utf8::offset_of(shown_text, caret_);
    std::string display = shown_text;
    // display is the text as seen, with the composition inserted at the caret. The byte offset
    // comes from shown_text, since mask characters may differ in length from the real ones.
    display.insert(caret_byte, composition_);
    if (display.empty()) {
        scroll_px_ = 0;
        if (!placeholder.empty())
            if (const auto* run = te.render(font, px, placeholder))
                p.text_run(*run, {margin_left, y}, placeholder_color);
    } else {
        // The input method's cursor counts from the start of the composition; a negative one is
        // taken as 0.
        std::size_t caret_in_display =
            caret_ + (composition_.empty() ? 0 : std::size_t(std::max(0, composition_cursor_)));
        float caret_px = te.measure(font, px, utf8::prefix(display, caret_in_display));
        float inner_px = inner_w * s;
        // Scrolls just enough to keep the caret in view, with 1 px for the caret itself: a caret
        // at 130 px in a 100 px field gives a scroll of 31 and is drawn at 99.
        if (caret_px - scroll_px_ > inner_px - 1) scroll_px_ = caret_px - inner_px + 1;
        if (caret_px - scroll_px_ < 0) scroll_px_ = caret_px;
        float total = te.measure(font, px, display);
        // After text is deleted this pulls the rest back, so no empty space stays on the right
        // while there is text hidden on the left.
        scroll_px_ = std::clamp(scroll_px_, 0.f, std::max(0.f, total - inner_px + 1));
        float x0 = margin_left - scroll_px_ / s;
        auto [b, e] = selection();
        // Drawn before the text so that it lies behind it. It is left out while composing, when
        // indexes into shown_text no longer match what is displayed.
        if (b != e && composition_.empty()) {
            float xb = te.measure(font, px, utf8::prefix(shown_text, b)) / s,
                  xe = te.measure(font, px, utf8::prefix(shown_text, e)) / s;
            p.box({x0 + xb, y, xe - xb, lh / s}, BoxStyle{selection_color});
        }
        if (const auto* run = te.render(font, px, display)) p.text_run(*run, {x0, y}, text_color);
        if (!composition_.empty()) {
            float cb = te.measure(font, px, utf8::prefix(display, caret_)) / s;
            float ce = te.measure(font, px, utf8::prefix(display, caret_ + utf8::count(composition_))) / s;
            p.box({x0 + cb, y + lh / s - 2 / s, ce - cb, 1 / s}, BoxStyle{text_color});
        }
        // The caret is one unit wide but at least one pixel: 2 px at scale 2, and still 1 px at
        // scale 0.5.
        if (focused && std::fmod(blink_, 1.06) < 0.53)
            p.box({x0 + caret_px / s, y + lh * 0.1f / s, std::max(1.f, s) / s, lh * 0.8f / s},
                  BoxStyle{caret_color});
    }
    // An empty field has no measured text, so its caret stands at the left margin, over the
    // placeholder.
    if (display.empty() && focused && std::fmod(blink_, 1.06) < 0.53)
        p.box({margin_left, y + lh * 0.1f / s, std::max(1.f, s) / s, lh * 0.8f / s}, BoxStyle{caret_color});
    p.pop_clip();
}

// ---- Slider -----------------------------------------------------------------------------------

Vec2 Slider::knob_extent() const {
    return knob ? Vec2{float(knob->width()), float(knob->height())} : knob_size;
}

// Steps are counted from min and the clamp comes last, so max can be reached even off the grid.
// With 0 to 10 in steps of 4, 9 becomes 8, while 10 rounds up to 12 and is clamped back to 10.
double Slider::snap(double v) const {
    double lo = std::min(min, max), hi = std::max(min, max);
    if (step > 0) v = min + std::round((v - min) / step) * step;
    return std::clamp(v, lo, hi);
}

// Unlike drag_to(), this does not run on_change.
void Slider::set_value(double v) {
    value_ = snap(v);
}

// Gives the x of the knob's centre, which travels from half a knob inside one end to half a knob
// inside the other: width 200, knob 20 and a middle value give 10 + 0.5 * 180 = 100.
float Slider::knob_x() const {
    float kw = knob_extent().x;
    double ratio = max > min ? (value_ - min) / (max - min) : 0;
    return kw / 2 + float(ratio) * std::max(0.f, size.x - kw);
}

// The reverse of knob_x(). The tiny lower limit on span avoids dividing by zero when the knob is
// as wide as the slider. on_change runs only when the snapped value differs, so small moves within
// one step stay quiet.
void Slider::drag_to(float local_x) {
    float kw = knob_extent().x, span = std::max(1e-6f, size.x - kw);
    double ratio = std::clamp(double((local_x - kw / 2) / span), 0.0, 1.0);
    double v = snap(min + ratio * (max - min));
    if (v != value_) {
        value_ = v;
        if (on_change) on_change(v);
    }
}

bool Slider::pointer_down(PointerEvent& e) {
    if (e.button != 1) return false;
    dragging_ = true;
    drag_to(e.local.x);
    return true;
}

void Slider::pointer_move(PointerEvent& e) {
    if (dragging_) drag_to(e.local.x);
}

// on_release follows every drag that began here, even if the value did not change.
void Slider::pointer_up(PointerEvent&) {
    if (!dragging_) return;
    dragging_ = false;
    if (on_release) on_release(value_);
}

void Slider::draw(Painter& p) {
    float y = (size.y - track_thickness) / 2;
    p.box({0, y, size.x, track_thickness}, track);
    float kx = knob_x();
    p.box({0, y, kx, track_thickness}, fill);
    Vec2 k = knob_extent();
    Rect kr{kx - k.x / 2, (size.y - k.y) / 2, k.x, k.y};
    if (knob) {
        float s = p.transform().mean_scale();
        TextureRegion r = knob->region_for(p.atlas(), k.x * s, k.y * s);
        if (r.valid()) p.image(r, kr, {0, 0, 1, 1}, {1, 1, 1, 1});
    } else {
        p.box(kr, knob_style);
    }
}

// ---- DropDown ---------------------------------------------------------------------------------

// The open list of a drop-down, living in the Ui's overlay.
class DropDownList : public Widget {
public:
    explicit DropDownList(DropDown* o) : owner(o) { cursor = Cursor::Hand; }
    // If the list is destroyed without close(), the drop-down must not keep pointing at it. After
    // close() owner is already null and this does nothing.
    ~DropDownList() override {
        if (owner) owner->popup_ = nullptr;
    }
    const char* type_name() const override { return "drop_down_list"; }
    // Not owned, and null once the drop-down has closed the list. A closed list may outlive that
    // moment, so its handlers test this first.
    DropDown* owner;
    int hovered_item = -1;
    // With rows 30 high, y = 65 is item 2; anything past the last row is -1. Negative y is
    // rejected beforehand because the conversion to int rounds toward zero and would turn a point
    // just above the list into item 0.
    int item_at(Vec2 local) const {
        if (!owner || local.x < 0 || local.x >= size.x || local.y < 0) return -1;
        int i = int(local.y / owner->item_height);
        return i < int(owner->items().size()) ? i : -1;
    }
    bool pointer_down(PointerEvent&) override { return true; }
    void pointer_move(PointerEvent& e) override { hovered_item = item_at(e.local); }
    void pointer_up(PointerEvent& e) override {
        int i = item_at(e.local);
        if (i >= 0 && owner) owner->chosen(i);  // destroys this list
    }
    // Looks the row up again each frame, so the highlight is right even if the pointer has not
    // moved. While the list is pressed, the row set by pointer_move() is kept.
    void frame(double) override {
        if (ui() && ui()->hovered() == this)
            hovered_item = item_at(to_local(ui()->pointer()));
        else if (!(ui() && ui()->pressed() == this))
            hovered_item = -1;
    }
    void draw(Painter& p) override {
        if (!owner) return;
        p.box({0, 0, size.x, size.y}, owner->list_style);
        float s = p.transform().mean_scale();
        int px = pixel_size(owner->font_size, s);
        const auto& items = owner->items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            Rect row{0, float(i) * owner->item_height, size.x, owner->item_height};
            // The selected row is highlighted only until the pointer is over some row.
            if (int(i) == hovered_item || (hovered_item < 0 && int(i) == owner->selected()))
                p.box(row.inset(2), owner->item_hover_style);
            std::string t =
                ellipsize(items[i], (size.x - 2 * owner->margin) * s, p.text().measurer(owner->font, px));
            float lh = float(p.text().line_height(owner->font, px)) / s;
            if (const auto* run = p.text().render(owner->font, px, t))
                p.text_run(*run, {owner->margin, row.y + (row.h - lh) / 2}, owner->text_color);
        }
    }
};

// Cuts the list's pointer back to this object, since the list can live on in the overlay or the
// retire queue.
DropDown::~DropDown() {
    close();
}

// Closes first because an open list reads the items from here. The first item becomes selected,
// without a callback.
void DropDown::set_items(std::vector<std::string> items) {
    close();
    items_ = std::move(items);
    selected_ = items_.empty() ? -1 : 0;
}

// An index out of range leaves the selection as it was, and on_select does not run.
void DropDown::select(int index) {
    if (index >= 0 && index < int(items_.size())) selected_ = index;
}

void DropDown::open() {
    if (popup_ || items_.empty() || !ui()) return;
    Affine t = world_transform();
    float s = t.mean_scale();
    Vec2 at = t.apply({0, size.y});
    float h = item_height * float(items_.size());
    // With a window 600 high, the bottom edge at 580 and a 90 high list at scale 1, 670 is too far
    // down. The list then starts its own height above the control, so its lower edge meets the
    // control's top.
    if (at.y + h * s > ui()->window_size().y) at = t.apply({0, -h});  // no room below: open upwards
    auto list = std::make_unique<DropDownList>(this);
    list->position = at;
    // The list hangs in the overlay, not under this widget, so it is given the widget's world
    // scale itself; its size stays in local units.
    list->scale = s;
    list->size = {size.x, h};
    popup_ = ui()->overlay().attach(std::move(list));
}

void DropDown::close() {
    if (!popup_) return;
    auto* list = static_cast<DropDownList*>(popup_);
    // Both links are cut before the list is detached, so its destructor, whenever it runs, cannot
    // clear the pointer to a list opened since.
    popup_ = nullptr;
    list->owner = nullptr;
    // Fetched while the list is still attached, because it is needed after detach().
    Ui* u = list->ui();
    auto gone = list->detach();
    // The list may be closing from inside its own click handler: let it die after the event.
    if (u) u->retire(std::move(gone));
}

// The list is closed and the selection updated before the callback, so the callback sees the final
// state and may open the list again. Picking the item already selected still runs on_select.
void DropDown::chosen(int index) {
    close();
    select(index);
    if (on_select) {
        auto cb = on_select;
        cb(index);
    }
}

bool DropDown::pointer_down(PointerEvent& e) {
    return e.button == 1;
}

void DropDown::pointer_up(PointerEvent& e) {
    if (e.button != 1 || !ui() || !ui()->pointer_over_pressed()) return;
    is_open() ? close() : open();
}

// Up and Down change the selection without opening the list, and report it as a pick would. At the
// first or last item the key is used up but nothing is reported.
bool DropDown::key(const KeyEvent& e) {
    if (e.key == Key::Enter || e.key == Key::Space) {
        is_open() ? close() : open();
        return true;
    }
    if ((e.key == Key::Up || e.key == Key::Down) && !items_.empty()) {
        int next = std::clamp(selected_ + (e.key == Key::Down ? 1 : -1), 0, int(items_.size()) - 1);
        if (next != selected_) chosen(next);
        return true;
    }
    return false;
}

void DropDown::draw(Painter& p) {
    bool hover = ui() && (ui()->hovered() == this || is_open());
    p.box({0, 0, size.x, size.y}, hover ? hover_style : style);
    float s = p.transform().mean_scale();
    if (s <= 0) return;
    int px = pixel_size(font_size, s);
    float arrow_w = 12;
    if (selected_ >= 0) {
        // The text gets what is left after both margins, the arrow and a gap of 6: with width 150
        // and margin 10 that is 150 - 20 - 12 - 6 = 112 units.
        std::string t = ellipsize(items_[std::size_t(selected_)], (size.x - 2 * margin - arrow_w - 6) * s,
                                  p.text().measurer(font, px));
        float lh = float(p.text().line_height(font, px)) / s;
        if (const auto* run = p.text().render(font, px, t))
            p.text_run(*run, {margin, (size.y - lh) / 2}, text_color);
    }
    float cx = size.x - margin - arrow_w / 2, cy = size.y / 2;
    std::vector<Vec2> chevron{{cx - 5, cy - 2.5f}, {cx, cy + 2.5f}, {cx + 5, cy - 2.5f}};
    p.polyline(chevron, 1.6f, text_color);
}

// ---- ScrollArea -------------------------------------------------------------------------------

// The strip along the area's right edge where presses go to the scroll bar rather than to the
// content under it. It lies over the content (the last child), so it is hit first, and only while
// the content overflows.
class ScrollArea::Bar final : public Widget {
public:
    explicit Bar(ScrollArea& area) : area_(area) {}
    const char* type_name() const override { return "scroll_bar"; }
    // The widget covers the whole area, so this test narrows it to the strip at the right. Its
    // origin is the area's own, which is why local can be compared with the area's size.
    bool hit(Vec2 local) const override {
        return area_.thumb().second > 0 && local.y >= 0 && local.y < area_.size.y &&
               local.x >= area_.size.x - area_.bar_grip && local.x < area_.size.x;
    }
    bool pointer_down(PointerEvent& e) override {
        area_.bar_down(e.local.y);
        return true;
    }
    void pointer_move(PointerEvent& e) override { area_.bar_drag(e.local.y); }
    void pointer_up(PointerEvent&) override { area_.bar_held_ = false; }
    // A cancelled press must clear the flag as well, or intercept_move() would go on refusing to
    // scroll.
    void pointer_cancel() override { area_.bar_held_ = false; }

private:
    ScrollArea& area_;
};

ScrollArea::ScrollArea() {
    clip = true;
    // The content is added before the bar, which has to remain the last child to be hit first.
    content_ = add<Widget>();
    content_->pointer = PointerMode::Ignore;
    bar_ = attach(std::make_unique<Bar>(*this));
}

// Takes the content's own height or the lowest bottom edge among its direct children, whichever is
// greater: a child at y 300, 100 high at scale 2, reaches 500.
float ScrollArea::content_height() const {
    float h = content_->size.y;
    for (const auto& c : content_->children())
        h = std::max(h, c->position.y + c->content_size().y * c->scale);
    return h;
}

// Keeps scroll_ between 0 and the overflow and moves the content to match. Changes to the scroll
// position belong here, so that the two stay in step.
void ScrollArea::set_scroll(float y) {
    float max_scroll = std::max(0.f, content_height() - size.y);
    scroll_ = std::clamp(y, 0.f, max_scroll);
    content_->position.y = -scroll_;
}

// Returns the thumb's top and height; a height of 0 means there is nothing to scroll, and hit()
// and draw_over() rely on that. An area 200 high with 800 of content gets a thumb of 50, and at
// scroll 300 of 600 its top is 150 * 0.5 = 75.
std::pair<float, float> ScrollArea::thumb() const {
    float ch = content_height();
    if (ch <= size.y || size.y <= 0) return {0.f, 0.f};
    float bar_h = std::min(size.y, std::max(24.f, size.y * size.y / ch));
    return {(size.y - bar_h) * (scroll_ / (ch - size.y)), bar_h};
}

void ScrollArea::bar_down(float y) {
    bar_held_ = true;
    auto [top, h] = thumb();
    thumb_dragged_ = y >= top && y < top + h;
    if (thumb_dragged_) {
        // Drags are measured from these starting values rather than added up move by move, so
        // overshooting an end and coming back keeps the thumb under the pointer.
        thumb_origin_y_ = y;
        drag_origin_scroll_ = scroll_;
    } else {
        // The track pages toward the press, keeping a little of the last page in sight.
        float page = std::max(size.y - wheel_step, size.y * 0.5f);
        set_scroll(scroll_ + (y < top ? -page : page));
    }
}

void ScrollArea::bar_drag(float y) {
    if (!thumb_dragged_) return;
    auto [top, h] = thumb();
    // In an area 200 high with 800 of content the thumb is 50 and the track 150, so 10 units of
    // pointer travel scroll 10 * 600 / 150 = 40. A thumb as tall as the area leaves no track to
    // divide by.
    float track = size.y - h;
    if (track <= 0) return;
    // The thumb follows the pointer: its travel over the track is the content's over its overflow.
    set_scroll(drag_origin_scroll_ + (y - thumb_origin_y_) * (content_height() - size.y) / track);
}

// Reports the event as unused when the content fits. At either end of the range it is still used
// up.
bool ScrollArea::wheel(WheelEvent& e) {
    if (content_height() <= size.y || e.dy == 0) return false;
    set_scroll(scroll_ - e.dy * wheel_step);
    return true;
}

bool ScrollArea::pointer_down(PointerEvent& e) {
    drag_origin_ = e.window;
    drag_origin_scroll_ = scroll_;
    return true;
}

// The content follows the pointer. Window pixels are divided by the world scale: 30 px upwards at
// scale 1.5 scroll 20 units further down.
void ScrollArea::pointer_move(PointerEvent& e) {
    float s = world_transform().mean_scale();
    if (s <= 0) return;
    set_scroll(drag_origin_scroll_ - (e.window.y - drag_origin_.y) / s);
}

// Takes over a press once it has moved vertically past the threshold, unless the bar holds it. It
// fills the same fields as pointer_down(), with the original press point, so the content catches
// up with the whole movement.
bool ScrollArea::intercept_move(PointerEvent& e, Vec2 press_window) {
    if (bar_held_ || content_height() <= size.y || std::fabs(e.window.y - press_window.y) <= drag_threshold)
        return false;
    drag_origin_ = press_window;
    drag_origin_scroll_ = scroll_;
    return true;
}

// Follows changes of the area's size: the content takes its width, and the bar must cover it
// exactly for hit() to work.
void ScrollArea::frame(double) {
    content_->size.x = size.x;
    bar_->set_rect(0, 0, size.x, size.y);
    set_scroll(scroll_);  // the content may have changed under us
}

void ScrollArea::draw_over(Painter& p) {
    auto [top, h] = thumb();
    if (h <= 0) return;
    p.box({size.x - 6, top, 4, h}, BoxStyle{bar_color, 2});
}

// ---- Canvas -----------------------------------------------------------------------------------

void Canvas::clear() {
    commands_.clear();
    // The transform is reset too, so recording starts from the canvas's own coordinates.
    current_ = {};
}

// Like the other recording calls, stores the current transform with the shape, so later transform
// changes leave it where it was.
void Canvas::disc(Vec2 centre, float radius, Color color) {
    commands_.push_back({current_, DiscCmd{centre, radius, color}});
}

void Canvas::polyline(std::vector<Vec2> points, float width, Color color, bool closed) {
    commands_.push_back({current_, LineCmd{std::move(points), width, color, closed}});
}

void Canvas::oval(Vec2 centre, Vec2 radii, Color color, float width) {
    commands_.push_back({current_, OvalCmd{centre, radii, color, width}});
}

void Canvas::polygon(std::vector<Vec2> points, Color color) {
    commands_.push_back({current_, PolyCmd{std::move(points), color}});
}

void Canvas::text(Vec2 top_left, const std::string& s, const Font& font, float size_units, Color color) {
    commands_.push_back({current_, TextCmd{top_left, s, font, size_units, color}});
}

void Canvas::texture(std::shared_ptr<Texture> tex, Color tint, std::shared_ptr<Material> material) {
    if (!tex && !material) return;
    commands_.push_back({current_, TexCmd{std::move(tex), tint, std::move(material)}});
}

void Canvas::draw(Painter& p) {
    if (dirty_) {
        // Cleared before the callback, so a request made during it survives until the next draw.
        // Without a callback the recorded commands are kept and simply replayed.
        dirty_ = false;
        if (on_redraw) {
            clear();
            on_redraw(*this);
        }
    }
    for (const auto& cmd : commands_) {
        p.push_transform(cmd.transform);
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, DiscCmd>) {
                    p.disc(c.c, c.r, c.color);
                } else if constexpr (std::is_same_v<T, LineCmd>) {
                    p.polyline(c.pts, c.width, c.color, c.closed);
                } else if constexpr (std::is_same_v<T, OvalCmd>) {
                    p.ellipse(c.c, c.radii, TRANSPARENT, c.color, c.width);
                } else if constexpr (std::is_same_v<T, PolyCmd>) {
                    p.fill_polygon(c.pts, c.color);
                } else if constexpr (std::is_same_v<T, TextCmd>) {
                    // Read after the command's own transform is pushed, so enlarged text is
                    // rendered at its final pixel size rather than stretched.
                    float s = p.transform().mean_scale();
                    if (s > 0)
                        if (const auto* run = p.text().render(c.font, pixel_size(c.size, s), c.s))
                            p.text_run(*run, c.at, c.color);
                } else {
                    // With a material alone the image is a 1x1 quad that the transform sizes.
                    float w = c.tex ? float(c.tex->width()) : 1, h = c.tex ? float(c.tex->height()) : 1;
                    // Each axis gets its own scale, so a 64x64 texture stretched 3 by 1 is
                    // requested at 192x64. A mean scale would make one axis too coarse.
                    float sx =
                        std::sqrt(p.transform().a * p.transform().a + p.transform().b * p.transform().b);
                    float sy =
                        std::sqrt(p.transform().c * p.transform().c + p.transform().d * p.transform().d);
                    TextureRegion r = c.tex ? c.tex->region_for(p.atlas(), w * sx, h * sy) : TextureRegion{};
                    p.image(r, {-w / 2, -h / 2, w, h}, {0, 0, 1, 1}, c.tint, c.material);
                }
            },
            cmd.what);
        p.pop_transform();
    }
}

}  // namespace kit
