// The habitat scene model: what the tank and nature scene hold and how they move from frame to frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/rules/json.hpp"
#include "game/turtle_motion.hpp"

namespace velmora {

// How the player is using the scene: watching it, or furnishing the tank in the decor editor.
enum class HabitatMode { Watch, Edit };

// What a frame of the scene reads of the game; the view gathers it from the session.
struct SceneInput {
    const json& pieces;           // the current tank's decor list, empty in the nature world
    const json& env;              // the current tank's environment
    bool motion = true;           // the preference "水纹与肢体动画"
    bool resting_winter = false;  // the winter plan keeps the turtle resting
    Vec2 keys;                    // the direction keys held, zero while they steer nothing
};

// The swimmer shader's per-frame parameters, as the scene decides them.
struct SwimmerStroke {
    float phase = 0, stroke = 0, land = 0, reach = 0;
};

// Where the turtle sprite stands in view pixels (before the zoom), bob included.
struct TurtleSprite {
    Vec2 pos;      // the sprite's centre
    Vec2 scale;    // horizontal and vertical scale from picture pixels
    Vec2 picture;  // the species picture's own size; zero without a picture
    double drawn_width() const { return picture.x * scale.x; }
};

// What a frame did: the swimmer's stroke, and the activity the explorer reached (empty for none).
struct StepResult {
    SwimmerStroke stroke;
    std::string reached;
};

// What a tap did, for the view to announce.
enum class TapOutcome { Deselected, Visited, Inspected, Approached, Walked, Called };

// The scene model: the turtle's motion and pose, the explorer, ripples and pellets, the zoom and the
// editor's selection, stepped once per frame. It owns the motion object and draws nothing; it knows
// neither GL nor SDL, so it runs in the tests and the benchmarks without a window. Positions are scene
// fractions (x right, y down); sizes in pixels are the view's own, before its zoom.
class HabitatScene {
public:
    static constexpr double MIN_ZOOM = 1.0;
    static constexpr double MAX_ZOOM = 1.65;
    static constexpr double RIPPLE_LIFE = 1.5;
    static inline const std::array<const char*, 3> ACTIVITIES{"gather", "observe", "restore"};
    static constexpr Vec2 EXPLORER_HOME{0.48, 0.67};
    // Where the explorer's feet may not stand, in fractions of the view (after the zoom), and the
    // height they are moved to instead: the place caption at the bottom left, the status badge at the
    // top left and the focus button at the top right, with the explorer's own height allowed for.
    struct OverlayClearance {
        Vec2 low, high;
        double to_y;
    };
    static constexpr std::array<OverlayClearance, 3> OVERLAYS{{{{0.0, 0.8}, {0.36, 1.0}, 0.8},
                                                               {{0.0, 0.0}, {0.3, 0.2}, 0.2},
                                                               {{0.88, 0.0}, {1.0, 0.2}, 0.2}}};

    explicit HabitatScene(std::unique_ptr<MotionRandom> random);

    // A new scene (world or area changed): the explorer at home with no task, zoom 1, no selection,
    // no ripples, no pellets.
    void start_scene();
    // A new turtle of `species_id`: the motion's reset and roaming, limbs, facing, tilt, pellets, ripples.
    void start_turtle(const std::string& species_id, const json& profile, const json& individual,
                      const std::string& world_art);

    // One frame (after the view's long-press check): the clock, the turtle, the explorer, the ripples.
    StepResult step(double dt, const SceneInput& in);
    // The turtle's part of a frame: its motion, splashes, pellets, facing, tilt and limb cycle.
    SwimmerStroke move_turtle(double dt, const SceneInput& in);
    // Sizes and places the turtle for a view of `view` pixels and a picture of `picture` pixels.
    void place_turtle(Vec2 view, Vec2 picture, bool motion);
    // The swimmer shader's `immersion` for the turtle's gait and how dry it is.
    float immersion() const;

    // The nearest place to p (scene fractions) where the explorer may stand: on the dry ground of the
    // scene's walk shape (assets/scene_shapes.json) and clear of the view's captions.
    Vec2 walkable(Vec2 p) const;

    void feed();
    void approach(const std::string& activity);
    // Clamped to MIN_ZOOM..MAX_ZOOM; false for a value that is no number.
    bool set_zoom(double value);
    // A tap at uv in a view of `view` pixels. `piece_at` finds the piece under a point (or −1).
    TapOutcome tap(Vec2 uv, Vec2 view, const std::function<int(Vec2)>& piece_at, const json& pieces,
                   const json& env);

    // Whether a piece stands in front of the turtle (on the surface canvas) rather than behind it:
    // whichever's ground point (feet) lies nearer the viewer is in front, except that a turtle on a
    // stage is drawn over it and a turtle in (or just leaving) its shelter is behind it.
    bool foreground_piece(const json& q) const;
    // The decor and the turtle in the order they are drawn, back to front: piece indices, and
    // TURTLE_SLOT where the turtle (with its wake and waterline) goes. The editor's selected piece
    // comes last, over everything, so it can be handled.
    static constexpr int TURTLE_SLOT = -1;
    std::vector<int> draw_order(const json& pieces) const;
    // How far the turtle has gone into its shelter, 0 (out) to 1 (inside): it eases over SHELTER_EASE
    // seconds each way, and the turtle fades with it rather than popping behind the rock.
    static constexpr double SHELTER_EASE = 0.45;
    double sheltered = 0.0;
    json shelter;  // the piece the turtle hides in, kept until it has left it; null for none
    // Part of move_turtle: eases `sheltered` toward the turtle's hiding and lets go of `shelter` once
    // the turtle is out and clear of it (or the piece is gone from `pieces`).
    void ease_shelter(double dt, const json& pieces);
    // The turtle's opacity as its shelter hides it.
    double turtle_opacity() const;
    // Whether the turtle's wake ring and waterline show: not while its shelter hides it.
    bool wake_shown() const { return sheltered <= 0.0; }
    // How far grass piece i at `at` leans now, in radians: 0 for any other piece or while not swaying.
    double sway_of(int i, const json& q, Vec2 at, bool motion) const;
    // Grass sways only while watching, with the motion preference on.
    bool swaying(bool motion) const { return mode == HabitatMode::Watch && motion; }
    bool editing() const { return mode == HabitatMode::Edit; }
    // Whether a point (scene fractions) lies within 0.43 of the turtle's drawn width of it: a long press
    // there inspects it.
    bool near_turtle(Vec2 uv, Vec2 view) const;

    // The evening look: 19:00 to 05:59 at UTC+8, or the tank light off.
    static bool evening_at(std::int64_t now, const json& env);
    // (seed mod 83) ÷ 82 from the individual's seed, or from a stable hash of the species id.
    static double variation_of(const json& individual, const std::string& species_id);

    bool outdoor = false;
    HabitatMode mode = HabitatMode::Watch;
    std::string sid;  // species id of the shown turtle; empty until the first configure
    Motion trail;
    bool turtle_visible = true;
    bool has_picture = false;  // the species picture loaded: without one the turtle is not placed
    double face = 1.0;
    double body_width = 0.0;
    double body_turn = 0.0;
    TurtleSprite sprite;
    Vec2 walker = EXPLORER_HOME;
    Vec2 destination = EXPLORER_HOME;
    std::array<Vec2, 3> sites{Vec2{0.28, 0.74}, Vec2{0.58, 0.55}, Vec2{0.8, 0.72}};
    std::string task;
    bool explorer_placed = false;  // the explorer has been put on the scene's dry ground
    std::string current_behavior = "缓缓游动";
    double age = 0.0;
    double swim_phase = 0.0;
    std::string gait = "pond";
    int selected = -1;    // the editor's selected piece, −1 for none
    int preview_pct = 0;  // the size the selected piece is shown at for now, 0 for none
    double zoom = 1.0;
    std::vector<std::pair<Vec2, double>> ripples;  // position and age in seconds
    std::vector<Vec2> pellets;

    bool turtle_shown() const { return turtle_visible && has_picture; }

private:
    std::string move_explorer(double dt, Vec2 keys);
    bool hiding() const;  // going into or resting in a cave
};

}  // namespace velmora
