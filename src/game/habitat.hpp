// The habitat view: the kit widget that shows the scene model through its looks and feeds it gestures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/decor_pose.hpp"
#include "game/habitat_gestures.hpp"
#include "game/habitat_looks.hpp"
#include "game/habitat_scene.hpp"
#include "game/rules/json.hpp"
#include "game/rules/rules.hpp"
#include "game/shaders/scene_light.hpp"
#include "game/turtle_motion.hpp"
#include "kit/widgets.hpp"
#include "platform/signal.hpp"

namespace velmora {

// What the view reads from and sends to the session. The game passes Velmora's
// (game/habitat_link.hpp); tests pass one that holds its own state and clocks.
class HabitatSession {
public:
    virtual ~HabitatSession() = default;
    virtual const Rules& rules() const = 0;
    virtual const json& state() const = 0;    // the game state record; empty in gate mode
    virtual std::int64_t now() const = 0;     // game time, Unix seconds
    virtual bool motion() const = 0;          // the preference "水纹与肢体动画"
    // Velmora.action with its usual announcement; the view never waits for the reply.
    virtual void action(const std::string& op, const json& args) = 0;
    // Monotonic milliseconds, for the mouse mute after two-finger gestures. SDL's ticks by default.
    virtual std::int64_t ticks_ms() const;
    // The arrow keys held now, as (−1..1, −1..1), y down. SDL's keyboard state by default.
    virtual Vec2 direction_keys() const;
};

// The habitat view: a kit widget the main screen owns and re-attaches on every rebuild. It ties the
// scene model (habitat_scene), the gestures (habitat_gestures) and the looks (habitat_looks) to the
// session and to its layers (background, ground canvas, turtle sprite, surface canvas) with their two
// shader materials; it announces what the gestures mean through its notifications.
class Habitat : public kit::Widget {
public:
    // `textures` loads the packaged pictures (its root is the packaged folder); `random` drives the
    // turtle (tests pass a seeded one); `stand_ins` draws the pictures missing there (tests only).
    Habitat(HabitatSession& session, kit::TextureCache& textures,
            std::unique_ptr<MotionRandom> random = entropy_random(), const StandInArt* stand_ins = nullptr);
    ~Habitat() override;
    const char* type_name() const override { return "habitat"; }
    std::string text() const override { return scene_.current_behavior; }

    // ---- notifications ----
    Signal<const std::string&> inspected;  // species id of the turtle tapped or long-pressed
    Signal<int> selected_piece;            // piece index, or −1
    Signal<int> scale_previewed;           // percent 40..200
    Signal<int> scale_requested;           // percent 40..200
    Signal<const std::string&> reached;    // "gather", "observe" or "restore"

    // ---- what other screens call ----
    // The decor editor exists only in the tank: `mode` Edit in the nature world shows Watch.
    void configure(bool is_nature, const std::string& species_id, HabitatMode mode);
    void feed();
    void approach(const std::string& activity);
    void set_zoom(double value);
    void layout();
    void preview_size(int percent);
    // Ends the size preview, as the main screen does after saving or refusing a size.
    void end_preview();
    void select(int piece);
    void cancel_gesture();
    int piece_at(Vec2 uv) const;
    bool solid_pixel(const kit::Texture& tex, Vec2 pixel) const { return looks_.solid_pixel(tex, pixel); }
    void tap(Vec2 uv);

    // ---- what other screens read ----
    // The current tank's decor list, read live from the game state (so a local action that changes
    // a piece in place shows at once); empty in the nature world.
    const json& pieces() const;
    bool outdoor() const { return scene_.outdoor; }
    HabitatMode mode() const { return scene_.mode; }
    double zoom() const { return scene_.zoom; }
    int selected() const { return scene_.selected; }
    int preview_pct() const { return scene_.preview_pct; }
    const std::string& current_behavior() const { return scene_.current_behavior; }
    // A press that began in the view is in progress.
    bool down() const { return gestures_.down(); }
    Vec2 pos() const { return scene_.trail.pos; }
    bool turtle_visible() const { return scene_.turtle_visible; }
    // The turtle's drawn width in view pixels (before the zoom), foreshortening included.
    double drawn_width() const { return animal_ ? scene_.sprite.drawn_width() : 0.0; }

    // ---- the parts, for tests and drivers ----
    HabitatScene& scene() { return scene_; }
    const HabitatScene& scene() const { return scene_; }
    const HabitatGestures& gestures() const { return gestures_; }
    const HabitatLooks& looks() const { return looks_; }

    // ---- the scene, frame by frame ----
    // One frame's work, run by the kit's update while the view is on screen.
    void update(double dt);
    void move_turtle(double dt);
    void arrange_animal();
    Affine piece_pose(int i) const;
    void draw_piece(kit::Canvas& canvas, int i) const;
    void draw_ground(kit::Canvas& canvas) const;
    void draw_surface(kit::Canvas& canvas) const;
    void draw_explorer(kit::Canvas& canvas, Vec2 position) const;

    // The shader materials, with the named parameters they were last given.
    const std::shared_ptr<kit::Material>& water() const { return water_; }
    const std::shared_ptr<kit::Material>& swimmer() const { return swimmer_; }
    const std::shared_ptr<kit::Material>& decor_material() const { return lit_; }
    // The season and evening every layer is drawn under, as configure last set them.
    const shaders::SceneLight& light() const { return light_; }

    // The layers, for tests and drivers.
    kit::Widget& layers() { return *layers_; }
    kit::Picture& background() { return *background_; }
    kit::Canvas& ground() { return *ground_; }
    kit::Picture& turtle() { return *turtle_; }
    kit::Canvas& surface() { return *surface_; }
    // The species picture's size in pixels (0 × 0 without a turtle).
    Vec2 picture_size() const { return animal_ ? scene_.sprite.picture : Vec2{}; }
    // The decor texture a piece is drawn with, or null when its art names none of the five.
    const kit::Texture* piece_texture(const json& q) const { return looks_.texture_for(q).get(); }
    std::size_t mask_count() const { return looks_.mask_count(); }

    // ---- kit ----
    void frame(double dt) override;
    void draw(kit::Painter& p) override;
    bool pointer_down(kit::PointerEvent& e) override;
    void pointer_move(kit::PointerEvent& e) override;
    void pointer_up(kit::PointerEvent& e) override;
    void pointer_cancel() override;
    bool wheel(kit::WheelEvent& e) override;
    void touch(kit::TouchEvent& e) override;

private:
    const json& env() const;
    // The water of a tank whose record the session has not made yet, as the rules would make it.
    mutable json made_env_;
    const json& profile() const;
    Vec2 view_size() const;
    Vec2 scene_uv(kit::Vec2 local) const;  // view units to scene fractions, undoing the zoom
    SceneInput input(Vec2 keys = {}) const;
    GestureContext context() const;
    void carry_out(const Intents& intents);
    void set_stroke(const SwimmerStroke& stroke);
    void redraw();
    void set_up_turtle(const json& profile, const json& individual, const std::string& owner);
    bool resting_winter() const;

    HabitatSession& session_;
    HabitatScene scene_;
    HabitatGestures gestures_;
    HabitatLooks looks_;
    bool configured_ = false;
    std::string area_key_;  // the current tank slot, or the region index as text
    std::string world_bg_;  // art name of the world background
    std::string scene_owner_;  // uuid of the individual shown, empty for none
    std::shared_ptr<kit::Texture> animal_;  // the swimmer sheet: picture and part mask side by side
    Vec2 laid_out_{-1.0, -1.0};
    std::shared_ptr<kit::Material> water_;
    std::shared_ptr<kit::Material> swimmer_;
    std::shared_ptr<kit::Material> lit_;  // the decor pieces' pictures
    shaders::SceneLight light_;

    kit::Widget* layers_ = nullptr;
    kit::Picture* background_ = nullptr;
    kit::Canvas* ground_ = nullptr;
    kit::Picture* turtle_ = nullptr;
    kit::Canvas* surface_ = nullptr;
};

}  // namespace velmora
