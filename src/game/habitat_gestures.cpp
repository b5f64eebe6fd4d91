// The habitat gestures. A single finger reaches the view as the platform's emulated mouse, so taps,
// drags and long presses are read from mouse events alone and two-finger gestures from touch events.
#include "game/habitat_gestures.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/rules/rules.hpp"

namespace velmora {

// ---- touch -------------------------------------------------------------------------------------

Intents HabitatGestures::touch(Finger phase, std::int64_t finger, Vec2 px, const GestureContext& c) {
    Intents out;
    bool lifted = phase == Finger::Up || phase == Finger::Cancel;
    if (lifted) {
        touch_points_.erase(finger);
        if (pinch_piece_ >= 0 && touch_points_.size() < 2) {
            mute_mouse_until_ = c.ticks_ms + MUTE_MS;
            bool request = pinch_piece_ == c.selected && phase != Finger::Cancel && c.preview_pct > 0;
            pinch_piece_ = -1;
            if (request)
                out.push_back({Intent::Kind::RequestScale, {}, c.selected, c.preview_pct});
            else
                out.push_back({Intent::Kind::EndPreview});
        }
    } else {
        touch_points_[finger] = px;
    }

    if (touch_points_.size() == 2) {
        Vec2 a = touch_points_.begin()->second, b = std::next(touch_points_.begin())->second;
        double d = (a - b).length();
        if (c.mode == HabitatMode::Edit && c.selected >= 0 && c.selected < c.piece_count()) {
            if (pinch_piece_ < 0) {
                pinch_piece_ = c.selected;
                pinch_initial_ = int(as_int(get((*c.pieces)[std::size_t(c.selected)], "size_pct"), 100));
                pinch_start_ = std::max(12.0, d);
            }
            out.push_back(
                {Intent::Kind::Scale, {}, c.selected, int(std::lround(pinch_initial_ * d / pinch_start_))});
        } else if (pinch_distance_ != 0.0) {
            out.push_back({Intent::Kind::Zoom, {}, -1, 0, c.zoom * d / pinch_distance_});
        }
        pinch_distance_ = d;
        // The platform turns the fingers into mouse events too; for a moment those are not a press.
        mute_mouse_until_ = c.ticks_ms + MUTE_MS;
        down_ = false;
        if (dragging_ >= 0) {
            out.push_back({Intent::Kind::DragEnded, {}, dragging_});
            dragging_ = -1;  // back to its stored place, no move
        }
    } else {
        pinch_distance_ = 0.0;
    }
    return out;
}

// ---- mouse -------------------------------------------------------------------------------------

bool HabitatGestures::wheel(double dy, const GestureContext& c, Intents& out) {
    if (muted(c.ticks_ms)) return true;
    if (dy > 0)
        out.push_back({Intent::Kind::Zoom, {}, -1, 0, c.zoom + WHEEL_STEP});
    else if (dy < 0)
        out.push_back({Intent::Kind::Zoom, {}, -1, 0, c.zoom - WHEEL_STEP});
    else
        return false;
    return true;
}

bool HabitatGestures::press(int button, Vec2 uv, const GestureContext& c, Intents& out) {
    if (muted(c.ticks_ms)) return true;
    if (button != 1) return false;
    down_ = true;
    held_ = 0.0;
    start_ = uv;
    pointer_uv_ = uv;
    if (c.mode == HabitatMode::Edit) {
        int hit = c.piece_at(start_);
        dragging_ = hit;
        if (hit >= 0) {
            const json& q = (*c.pieces)[std::size_t(hit)];
            drag_uv_ = {as_real(get(q, "x"), 0.5), as_real(get(q, "y"), 0.5)};
            grab_offset_ = drag_uv_ - start_;
            out.push_back({Intent::Kind::Select, drag_uv_, hit});
        }
    }
    return true;
}

Intents HabitatGestures::move(Vec2 uv, const GestureContext& c) {
    if (muted(c.ticks_ms)) return {};
    pointer_uv_ = uv;
    if (dragging_ < 0) return {};
    drag_uv_ = (pointer_uv_ + grab_offset_).clamped({0.08, 0.2}, {0.92, 0.88});
    return {{Intent::Kind::Drag, drag_uv_, dragging_}};
}

Intents HabitatGestures::release(int button, Vec2 uv, const GestureContext& c) {
    if (muted(c.ticks_ms) || button != 1 || !down_) return {};
    down_ = false;
    pointer_uv_ = uv;
    Intents out;
    if (c.mode == HabitatMode::Edit && dragging_ >= 0) {
        int i = dragging_;
        dragging_ = -1;
        out.push_back({Intent::Kind::DragEnded, {}, i});
        if ((uv - start_).length() > 0.012 && i < c.piece_count())
            out.push_back({Intent::Kind::Move, uv + grab_offset_, i});
        out.push_back({Intent::Kind::Released, {}, i});
    } else if ((uv - start_).length() <= 0.04) {
        out.push_back({Intent::Kind::Tap, uv});
    }
    return out;
}

Intents HabitatGestures::lose_pointer() {
    down_ = false;
    if (dragging_ < 0) return {};
    int i = dragging_;
    dragging_ = -1;
    return {{Intent::Kind::DragEnded, {}, i}};
}

bool HabitatGestures::long_press(double dt, const GestureContext& c,
                                 const std::function<bool(Vec2)>& on_turtle) {
    if (!down_ || c.mode != HabitatMode::Watch) return false;
    held_ += dt;
    if (held_ > 0.56 && (pointer_uv_ - start_).length() <= 0.025 && on_turtle(start_)) {
        down_ = false;  // the coming release is no tap
        return true;
    }
    return false;
}

void HabitatGestures::cancel() {
    touch_points_.clear();
    down_ = false;
    dragging_ = -1;
    pinch_distance_ = 0.0;
    pinch_piece_ = -1;
}

}  // namespace velmora
