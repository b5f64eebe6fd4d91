// The habitat gestures: pointer, wheel and touch events in, the player's intents out.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "game/habitat_scene.hpp"

namespace velmora {

// One thing the player meant by an event, for the view to carry out.
struct Intent {
    enum class Kind {
        Tap,           // a tap at `at`
        Select,        // a press on piece `piece` in the editor, while the pointer is still down
        Drag,          // piece `piece` is held at `at` (where it is drawn and hit for now)
        DragEnded,     // the held piece goes back to its stored place, no move
        Move,          // put piece `piece` at `at` (unclamped: the decor rules clamp it)
        Released,      // the press that held piece `piece` ended, moved or not
        Scale,         // show the selected piece `piece` at `percent` for now
        RequestScale,  // the pinch ended with a preview showing: save the size `percent`
        EndPreview,    // the pinch ended without a request: drop the preview
        Zoom,          // zoom the scene to `value`
    };
    Kind kind = Kind::Tap;
    Vec2 at{};
    int piece = -1;
    int percent = 0;
    double value = 0.0;
    bool operator==(const Intent&) const = default;
};
using Intents = std::vector<Intent>;

// What the gestures read of the scene while they read an event.
struct GestureContext {
    HabitatMode mode = HabitatMode::Watch;
    int selected = -1;
    int preview_pct = 0;
    double zoom = 1.0;
    const json* pieces = nullptr;       // the current tank's decor list
    std::function<int(Vec2)> piece_at;  // the piece under a scene point, or −1
    std::int64_t ticks_ms = 0;          // a monotonic clock, for the mouse mute
    int piece_count() const { return pieces ? int(pieces->size()) : 0; }
};

// Turns the habitat view's pointer, wheel and touch events into intents: taps, long presses, drags of
// decor pieces, two-finger pinches and zoom steps. It owns the gesture in progress (the press, the held
// piece, the fingers down, the pinch and the mouse mute after one) and nothing else; it draws nothing
// and changes no scene. Pointer positions are scene fractions; finger positions are view pixels.
class HabitatGestures {
public:
    static constexpr std::int64_t MUTE_MS = 350;
    static constexpr double WHEEL_STEP = 0.12;

    enum class Finger { Down, Move, Up, Cancel };
    // A finger went down, moved, lifted or was cancelled by the system.
    Intents touch(Finger phase, std::int64_t finger, Vec2 px, const GestureContext& c);
    // The wheel: consumed unless it did not turn (dy 0).
    bool wheel(double dy, const GestureContext& c, Intents& out);
    // A mouse button: consumed for the left one, and for every button while the mouse is muted.
    bool press(int button, Vec2 uv, const GestureContext& c, Intents& out);
    Intents move(Vec2 uv, const GestureContext& c);
    Intents release(int button, Vec2 uv, const GestureContext& c);
    // The system took the pointer away: the press and any drag end, without a move.
    Intents lose_pointer();
    // Once per frame while watching: a press held still on the turtle for 0.56 s inspects it.
    // `on_turtle` says whether a scene point lies on the turtle.
    bool long_press(double dt, const GestureContext& c, const std::function<bool(Vec2)>& on_turtle);
    // Forget every finger and end any press, drag and pinch.
    void cancel();

    bool down() const { return down_; }
    Vec2 start() const { return start_; }
    // The piece held by a drag, −1 for none, and where it is drawn meanwhile.
    int dragging() const { return dragging_; }
    Vec2 drag_uv() const { return drag_uv_; }
    int pinch_piece() const { return pinch_piece_; }
    double pinch_distance() const { return pinch_distance_; }
    double pinch_start() const { return pinch_start_; }
    std::size_t fingers() const { return touch_points_.size(); }
    bool muted(std::int64_t ticks_ms) const { return ticks_ms < mute_mouse_until_; }

private:
    bool down_ = false;
    Vec2 start_;
    double held_ = 0.0;
    Vec2 pointer_uv_;  // where the pointer was last seen
    int dragging_ = -1;
    Vec2 drag_uv_;
    Vec2 grab_offset_;
    std::map<std::int64_t, Vec2> touch_points_;
    double pinch_distance_ = 0.0;
    int pinch_piece_ = -1;
    int pinch_initial_ = 100;
    double pinch_start_ = 0.0;
    std::int64_t mute_mouse_until_ = 0;
};

}  // namespace velmora
