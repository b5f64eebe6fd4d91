#include "kit/widget.hpp"

#include "kit/assert.hpp"

#include <SDL.h>

#include <algorithm>

namespace kit {

// ---- Widget -----------------------------------------------------------------------------------

Widget::~Widget() {
    if (ui_) ui_->forget(this);
}

void Widget::set_ui(Ui* ui) {
    if (ui_ && ui_ != ui) ui_->forget(this);
    ui_ = ui;
    for (auto& c : children_) c->set_ui(ui);
}

Widget* Widget::attach(std::unique_ptr<Widget> child) {
    if (!child) return nullptr;
    if (child->parent_) {
        // Re-parenting a widget another tree still holds would leave two owners.
        child->detach().release();
    }
    Widget* raw = child.get();
    raw->parent_ = this;
    raw->set_ui(ui_);
    children_.push_back(std::move(child));
    if (ui_) ui_->request_frame();
    return raw;
}

std::unique_ptr<Widget> Widget::detach() {
    if (!parent_) return nullptr;
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == this; });
    if (it == siblings.end()) return nullptr;
    std::unique_ptr<Widget> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    if (ui_) ui_->request_frame();
    set_ui(nullptr);
    return self;
}

void Widget::move_to(Widget* new_parent) {
    VELMORA_ASSERT(new_parent, "Widget::move_to(nullptr): give the parent to move to, or detach() the widget");
    VELMORA_ASSERT(parent_, "Widget::move_to() on a detached widget: attach() it, move_to() only moves within trees");
    if (!new_parent || !parent_) return;
    for (const Widget* a = new_parent; a; a = a->parent_)
        if (a == this) return;  // into its own subtree would cut it off the tree
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == this; });
    if (it == siblings.end()) return;
    std::unique_ptr<Widget> self = std::move(*it);
    siblings.erase(it);
    parent_ = new_parent;
    new_parent->children_.push_back(std::move(self));
    if (new_parent->ui_ != ui_) set_ui(new_parent->ui_);
}

void Widget::clear_children() {
    // Moved out first so that widgets dying now see a consistent parent.
    auto doomed = std::move(children_);
    children_.clear();
    doomed.clear();
}

Affine Widget::local_transform() const {
    if (rotation == 0) {
        Vec2 t = position + pivot - pivot * scale;
        return {scale, 0, 0, scale, t.x, t.y};
    }
    return Affine::translate(position + pivot) * Affine::rotate(rotation) * Affine::scale(scale, scale) *
           Affine::translate(-pivot);
}

Affine Widget::world_transform() const {
    Affine t = local_transform();
    for (const Widget* p = parent_; p; p = p->parent_) t = p->local_transform() * t;
    return t;
}

Rect Widget::window_rect() const {
    Affine t = world_transform();
    Vec2 c[4] = {t.apply({0, 0}), t.apply({size.x, 0}), t.apply({size.x, size.y}), t.apply({0, size.y})};
    float x0 = c[0].x, y0 = c[0].y, x1 = x0, y1 = y0;
    for (Vec2 p : c)
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Widget::visible_in_tree() const {
    for (const Widget* w = this; w; w = w->parent_)
        if (!w->visible) return false;
    return true;
}

// ---- Ui ---------------------------------------------------------------------------------------

Ui::Ui(Platform& platform, TextEngine& text, Atlas& atlas, TextureCache& textures)
    : platform_(platform), text_(text), atlas_(atlas), textures_(textures) {
    root_ = std::make_unique<Widget>();
    overlay_ = std::make_unique<Widget>();
    for (Widget* w : {root_.get(), overlay_.get()}) {
        w->pointer = PointerMode::Ignore;
        w->set_ui(this);
    }
}

Ui::~Ui() {
    destroying_ = true;
    retired_.clear();
    overlay_.reset();
    root_.reset();
}

void Ui::resize(Vec2 window_px) {
    root_->size = window_px;
    overlay_->size = window_px;
}

void Ui::release(Widget* w) {
    if (!w) return;
    const bool held = pressed_ == w ||
                      std::any_of(fingers_.begin(), fingers_.end(), [w](const auto& f) { return f.second == w; });
    forget(w);
    if (held) w->pointer_cancel();
}

void Ui::forget(Widget* w) {
    if (hovered_ == w) hovered_ = nullptr;
    if (pressed_ == w) pressed_ = nullptr;
    if (tooltip_for_ == w) tooltip_for_ = nullptr, tooltip_visible_ = false;
    if (focused_ == w) {
        focused_ = nullptr;
        if (!destroying_) platform_.stop_text_input();
    }
    if (first_stop_ == w) first_stop_ = nullptr;
    for (auto it = fingers_.begin(); it != fingers_.end();)
        it = it->second == w ? fingers_.erase(it) : std::next(it);
    // No recursion: widgets leaving the tree are each told (set_ui), and each dying one calls this.
}

Widget* Ui::hit_in(Widget* w, Vec2 px, const Affine& parent) const {
    if (!w->visible) return nullptr;
    Affine t = parent * w->local_transform();
    Vec2 local = t.inverse().apply(px);
    bool inside = w->hit(local);
    if (w->clip && !inside) return nullptr;
    for (auto it = w->children_.rbegin(); it != w->children_.rend(); ++it)
        if (Widget* h = hit_in(it->get(), px, t)) return h;
    return w->pointer == PointerMode::Take && inside ? w : nullptr;
}

Widget* Ui::hit(Vec2 px) const {
    if (Widget* h = hit_in(overlay_.get(), px, {})) return h;
    return hit_in(root_.get(), px, {});
}

void Ui::set_hovered(Widget* w) {
    if (w == hovered_) return;
    Widget* old = hovered_;
    hovered_ = w;
    request_frame();  // hover looks, and the tooltip that goes with the old one
    hover_time_ = 0;
    tooltip_visible_ = false;
    tooltip_for_ = nullptr;
    if (old) old->hover_changed(false);
    if (hovered_) hovered_->hover_changed(true);
    apply_cursor();
}

void Ui::apply_cursor() {
    Widget* w = pressed_ ? pressed_ : hovered_;
    Cursor c = w && w->enabled ? w->cursor : Cursor::Arrow;
    if (c != cursor_) {
        cursor_ = c;
        platform_.set_cursor(c);
    }
}

void Ui::pointer_down(Vec2 px, int button, bool from_touch, int clicks) {
    pointer_ = px;
    mouse_over_window_ = !from_touch;
    tooltip_visible_ = false;
    // A press outside an open pop-up closes it and goes no further.
    if (!overlay_->children_.empty() && !hit_in(overlay_.get(), px, {})) {
        overlay_->clear_children();
        return;
    }
    if (pressed_) {  // a second button while one is held: the first press ends
        pressed_->pointer_cancel();
        pressed_ = nullptr;
    }
    Widget* target = hit(px);
    set_hovered(target);
    if (button == 1) {
        // Clicking away from a text field takes its focus (and the on-screen keyboard) away.
        if (target && target->focus_on_click() && target->enabled)
            focus(target);
        else if (focused_ && focused_ != target)
            focus(nullptr);
    }
    if (!target || !target->enabled) return;
    PointerEvent ev{px, target->to_local(px), button, from_touch, clicks};
    if (target->pointer_down(ev) && pressed_ == nullptr && target->ui_ == this) {
        pressed_ = target;
        press_inside_ = true;
        press_at_ = px;
        press_from_touch_ = from_touch;
    }
    apply_cursor();
}

void Ui::pointer_move(Vec2 px, bool from_touch) {
    pointer_ = px;
    mouse_over_window_ = !from_touch;
    if (pressed_) {
        for (Widget* a = pressed_->parent_; a; a = a->parent_) {
            PointerEvent probe{px, a->to_local(px), 1, from_touch, 1};
            if (a->enabled && a->intercept_move(probe, press_at_)) {
                Widget* old = pressed_;
                pressed_ = a;
                old->pointer_cancel();
                break;
            }
        }
    }
    if (pressed_) {
        PointerEvent ev{px, pressed_->to_local(px), 1, from_touch, 1};
        press_inside_ = pressed_->hit(ev.local);
        pressed_->pointer_move(ev);
    }
    set_hovered(hit(px));
}

void Ui::pointer_up(Vec2 px, int button, bool from_touch) {
    pointer_ = px;
    if (pressed_) {
        Widget* w = pressed_;
        PointerEvent ev{px, w->to_local(px), button, from_touch, 1};
        press_inside_ = w->hit(ev.local) && hit(px) == w;
        w->pointer_up(ev);
        pressed_ = nullptr;
        press_inside_ = false;
    }
    // After a tap nothing stays hovered: a finger does not linger over the screen.
    set_hovered(from_touch ? nullptr : hit(px));
    apply_cursor();
}

void Ui::pointer_left() {
    mouse_over_window_ = false;
    if (!pressed_) set_hovered(nullptr);
}

bool Ui::wheel(Vec2 px, float dx, float dy) {
    for (Widget* w = hit(px); w; w = w->parent_) {
        WheelEvent ev{px, w->to_local(px), dx, dy};
        if (w->enabled && w->visible && w->wheel(ev)) return true;
    }
    return false;
}

void Ui::touch(TouchEvent::Phase phase, std::int64_t finger, Vec2 px) {
    Widget* target = nullptr;
    if (phase == TouchEvent::Phase::Down) {
        for (target = hit(px); target && !target->wants_touch; target = target->parent_) {
        }
        if (!target) return;
        fingers_[finger] = target;
    } else {
        auto it = fingers_.find(finger);
        if (it == fingers_.end()) return;
        target = it->second;
        if (phase != TouchEvent::Phase::Move) fingers_.erase(it);
    }
    TouchEvent ev{phase, finger, px, target->to_local(px)};
    target->touch(ev);
}

bool Ui::key(const KeyEvent& e) {
    if (e.key == Key::Escape && !overlay_->children_.empty()) {
        overlay_->clear_children();
        return true;
    }
    if (focused_ && focused_->enabled && focused_->key(e)) return true;
    if (e.key == Key::Tab) {
        focus_next((e.mods & MOD_SHIFT) != 0);
        return true;
    }
    return unhandled_key ? unhandled_key(e) : false;
}

void Ui::text_input(const std::string& s) {
    if (focused_) focused_->text_input(s);
}

void Ui::text_editing(const std::string& composition, int cursor) {
    if (focused_) focused_->text_editing(composition, cursor);
}

void Ui::focus(Widget* w) {
    if (w && (!w->focusable() || !w->enabled || w->ui_ != this)) return;
    if (w == focused_) return;
    Widget* old = focused_;
    focused_ = w;
    if (old) old->focus_changed(false);
    if (focused_ == w && w) w->focus_changed(true);
}

void Ui::collect_focusable(Widget& w, std::vector<Widget*>& out) const {
    if (!w.visible) return;
    if (w.focusable() && w.enabled) out.push_back(&w);
    for (auto& c : w.children_) collect_focusable(*c, out);
}

void Ui::focus_next(bool backwards) {
    std::vector<Widget*> all;
    collect_focusable(*root_, all);
    if (all.empty()) return;
    auto it = std::find(all.begin(), all.end(), focused_);
    std::size_t i;
    if (it == all.end() && first_stop_ && std::find(all.begin(), all.end(), first_stop_) != all.end())
        return focus(first_stop_);
    if (it == all.end())
        i = backwards ? all.size() - 1 : 0;
    else {
        std::size_t k = std::size_t(it - all.begin());
        i = backwards ? (k + all.size() - 1) % all.size() : (k + 1) % all.size();
    }
    focus(all[i]);
}

void Ui::update(double dt) {
    retired_.clear();
    std::function<void(Widget&)> walk = [&](Widget& w) {
        if (!w.visible) return;
        w.frame(dt);
        for (std::size_t i = 0; i < w.children_.size(); ++i) walk(*w.children_[i]);
    };
    walk(*root_);
    walk(*overlay_);
    // A rebuilt tree puts new widgets under a mouse that has not moved: they are hovered at once.
    if (mouse_over_window_ && !pressed_) set_hovered(hit(pointer_));
    const bool tooltip_was = tooltip_visible_;
    if (hovered_ && !hovered_->tooltip.empty() && !pressed_ && !press_from_touch_) {
        hover_time_ += dt;
        if (hover_time_ >= tooltip_style.delay) {
            tooltip_visible_ = true;
            tooltip_for_ = hovered_;
        } else {
            wake_in(tooltip_style.delay - hover_time_);
        }
    } else {
        tooltip_visible_ = false;
    }
    if (tooltip_visible_ != tooltip_was) request_frame();
}

void Ui::draw_tree(Painter& p, Widget& w) {
    if (!w.visible) return;
    p.push_transform(w.local_transform());
    bool clipped = w.clip;
    if (clipped) {
        Rect own{0, 0, w.size.x, w.size.y};
        if (!p.may_show(own)) {
            p.pop_transform();
            return;
        }
        p.push_clip(own, w.clip_radius);
    }
    w.draw(p);
    for (std::size_t i = 0; i < w.children_.size(); ++i) draw_tree(p, *w.children_[i]);
    w.draw_over(p);
    if (clipped) p.pop_clip();
    p.pop_transform();
}

void Ui::draw_tooltip(Painter& p) {
    if (!tooltip_visible_ || !tooltip_for_) return;
    const auto& st = tooltip_style;
    float s = tooltip_for_->world_transform().mean_scale();
    int px = std::max(1, int(std::lround(st.size * s)));
    const TextEngine::Run* run = text_.render(st.font, px, tooltip_for_->tooltip);
    if (!run) return;
    float pad = st.padding * s;
    Rect box{pointer_.x + 12 * s, pointer_.y + 20 * s, run->width + 2 * pad, run->height + pad};
    Vec2 win = window_size();
    if (box.right() > win.x) box.x = std::max(0.f, win.x - box.w);
    if (box.bottom() > win.y) box.y = std::max(0.f, pointer_.y - box.h - 4 * s);
    BoxStyle bs = st.box;
    bs.radius *= s;
    bs.border_width *= s;
    bs.shadow_size *= s;
    bs.shadow_offset = bs.shadow_offset * s;
    p.box(box, bs);
    p.text_run(*run, {box.x + pad, box.y + pad / 2}, st.text);
}

void Ui::draw(Painter& painter) {
    draw_tree(painter, *root_);
    draw_tree(painter, *overlay_);
    draw_tooltip(painter);
}

bool Ui::handle(const SDL_Event& e) {
    auto mouse_px = [&](int x, int y) { return Vec2{float(x), float(y)} * pixel_ratio_; };
    switch (e.type) {
        case SDL_MOUSEMOTION:
            pointer_move(mouse_px(e.motion.x, e.motion.y), e.motion.which == SDL_TOUCH_MOUSEID);
            return pressed_ != nullptr;
        case SDL_MOUSEBUTTONDOWN: {
            int b = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 3 : 2;
            pointer_down(mouse_px(e.button.x, e.button.y), b, e.button.which == SDL_TOUCH_MOUSEID,
                         e.button.clicks);
            return pressed_ != nullptr;
        }
        case SDL_MOUSEBUTTONUP: {
            int b = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 3 : 2;
            bool had = pressed_ != nullptr;
            pointer_up(mouse_px(e.button.x, e.button.y), b, e.button.which == SDL_TOUCH_MOUSEID);
            return had;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
            float dy = e.wheel.preciseY, dx = e.wheel.preciseX;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
            return wheel(pointer_, dx, dy);
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions come normalised to the window.
            Vec2 px{e.tfinger.x * window_size().x, e.tfinger.y * window_size().y};
            auto phase = e.type == SDL_FINGERDOWN ? TouchEvent::Phase::Down
                         : e.type == SDL_FINGERUP ? TouchEvent::Phase::Up
                                                  : TouchEvent::Phase::Move;
            touch(phase, std::int64_t(e.tfinger.fingerId), px);
            return true;
        }
        case SDL_KEYDOWN: {
            KeyEvent k;
            k.repeat = e.key.repeat != 0;
            SDL_Keymod m = SDL_Keymod(e.key.keysym.mod);
            k.mods = ((m & KMOD_SHIFT) ? MOD_SHIFT : 0u) | ((m & (KMOD_CTRL | KMOD_GUI)) ? MOD_CTRL : 0u) |
                     ((m & KMOD_ALT) ? MOD_ALT : 0u);
            switch (e.key.keysym.sym) {
                case SDLK_LEFT:
                    k.key = Key::Left;
                    break;
                case SDLK_RIGHT:
                    k.key = Key::Right;
                    break;
                case SDLK_UP:
                    k.key = Key::Up;
                    break;
                case SDLK_DOWN:
                    k.key = Key::Down;
                    break;
                case SDLK_ESCAPE:
                    k.key = Key::Escape;
                    break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    k.key = Key::Enter;
                    break;
                case SDLK_AC_BACK:
                    k.key = Key::Back;
                    break;
                case SDLK_TAB:
                    k.key = Key::Tab;
                    break;
                case SDLK_SPACE:
                    k.key = Key::Space;
                    break;
                case SDLK_BACKSPACE:
                    k.key = Key::Backspace;
                    break;
                case SDLK_DELETE:
                    k.key = Key::Delete;
                    break;
                case SDLK_HOME:
                    k.key = Key::Home;
                    break;
                case SDLK_END:
                    k.key = Key::End;
                    break;
                case SDLK_a:
                    k.key = Key::A;
                    break;
                case SDLK_c:
                    k.key = Key::C;
                    break;
                case SDLK_v:
                    k.key = Key::V;
                    break;
                case SDLK_x:
                    k.key = Key::X;
                    break;
                default:
                    k.key = Key::Other;
                    break;
            }
            return key(k);
        }
        case SDL_TEXTINPUT:
            text_input(e.text.text);
            return focused_ != nullptr;
        case SDL_TEXTEDITING:
            text_editing(e.edit.text, e.edit.start);
            return focused_ != nullptr;
        default:
            return false;
    }
}

}  // namespace kit
