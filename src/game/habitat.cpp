// The habitat view: configuring the scene from the game state, running its frames, drawing the ground
// and surface canvases, and carrying out what the gestures mean.
#include "game/habitat.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "game/shaders/scene_light.hpp"
#include "game/shaders/swimmer.hpp"
#include "game/shaders/water.hpp"

namespace velmora {
namespace {

constexpr double PI = std::numbers::pi;

double lerp(double u, double v, double w) { return u + (v - u) * w; }

kit::Vec2 kv(Vec2 v) { return {float(v.x), float(v.y)}; }
Vec2 vv(kit::Vec2 v) { return {v.x, v.y}; }
kit::Affine ka(const Affine& t) {
    return {float(t.x.x), float(t.x.y), float(t.y.x), float(t.y.y), float(t.origin.x), float(t.origin.y)};
}
kit::Color rgba(double r, double g, double b, double a) { return {float(r), float(g), float(b), float(a)}; }
kit::Color mix(kit::Color a, kit::Color b, double t) {
    auto m = [t](float u, float v) { return float(u + (v - u) * t); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

const std::string& text_of(const json& v) {
    static const std::string none;
    return v.is_string() ? v.get_ref<const std::string&>() : none;
}

// An outlined ellipse about `centre`, in the canvas's current transform: one quad whose edge the
// shader finds, where a ring of 48 line segments cost a hundred triangles.
void oval(kit::Canvas& canvas, Vec2 centre, Vec2 radii, kit::Color colour, double width = 1.3) {
    canvas.oval(kv(centre), kv(radii), colour, float(width));
}

// Filled discs squashed vertically about their common centre: the soft shadows under pieces and the turtle.
void squashed_discs(kit::Canvas& canvas, Vec2 centre, double squash, std::initializer_list<double> radii, kit::Color colour) {
    canvas.set_transform(kit::Affine::translate(kv(centre)) * kit::Affine::scale(1.f, float(squash)));
    for (double r : radii) canvas.disc({0, 0}, float(r), colour);
    canvas.set_transform({});
}

const kit::Color PELLET = kit::Color::hex("#74502c");
const kit::Color PELLET_LIGHT = kit::Color::hex("#e9c98a");
const kit::Color UNDERWATER = kit::Color::hex("#e8efdf");
const kit::Color SHELTERED = kit::Color::hex("#9bad96");

}  // namespace

// ---- the session's defaults ----------------------------------------------------------------------

std::int64_t HabitatSession::ticks_ms() const { return std::int64_t(SDL_GetTicks64()); }

Vec2 HabitatSession::direction_keys() const {
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    if (!keys || count <= SDL_SCANCODE_UP) return {};
    return {double(keys[SDL_SCANCODE_RIGHT]) - double(keys[SDL_SCANCODE_LEFT]),
            double(keys[SDL_SCANCODE_DOWN]) - double(keys[SDL_SCANCODE_UP])};
}

// ---- construction ----------------------------------------------------------------------------

Habitat::Habitat(HabitatSession& session, kit::TextureCache& textures, std::unique_ptr<MotionRandom> random,
                 const StandInArt* stand_ins)
    : session_(session), scene_(std::move(random)), looks_(textures, stand_ins) {
    // The view takes the pointer itself; nothing under it sees the gestures, and its layers do not
    // compete for them.
    pointer = kit::PointerMode::Take;
    wants_touch = true;
    cursor = kit::Cursor::Crosshair;
    clip = true;

    water_ = std::make_shared<kit::Material>(shaders::water());
    water_->set("season_tint", kit::Color{1, 1, 1, 1});
    water_->set("evening", 0.f);
    water_->set("motion", 1.f);
    water_->set("u_time", 0.f);
    swimmer_ = std::make_shared<kit::Material>(shaders::swimmer());
    for (const char* name : {"variation", "flipper", "side_neck", "immersion", "phase", "stroke", "land", "reach"})
        swimmer_->set(name, 0.f);
    // The decor shares its batches with the shadows and rings drawn between the pieces.
    lit_ = std::make_shared<kit::Material>(shaders::lit_sprite(), true);
    for (const auto& m : {water_, swimmer_, lit_}) {
        m->set("season_tint", light_.season_tint);
        m->set("evening", light_.evening);
    }

    layers_ = add<kit::Widget>();
    layers_->pointer = kit::PointerMode::Ignore;
    background_ = layers_->add<kit::Picture>();
    background_->fit = kit::Fit::Cover;
    background_->material = water_;
    ground_ = layers_->add<kit::Canvas>();
    ground_->on_redraw = [this](kit::Canvas& c) { draw_ground(c); };
    turtle_ = layers_->add<kit::Picture>();
    turtle_->fit = kit::Fit::Stretch;
    turtle_->material = swimmer_;
    turtle_->visible = false;
    surface_ = layers_->add<kit::Canvas>();
    surface_->on_redraw = [this](kit::Canvas& c) { draw_surface(c); };
}

Habitat::~Habitat() = default;

// ---- reading the game ------------------------------------------------------------------------

const json& Habitat::pieces() const {
    static const json none = json::array();
    if (scene_.outdoor || !configured_) return none;
    const json& list = get(get(session_.state(), "tanks"), area_key_);
    return list.is_array() ? list : none;
}

const json& Habitat::env() const {
    // Gate mode holds no state; the scene then sees the water every tank starts with.
    static const json fresh = json{{"waste", 0.15}, {"light", true}, {"flow", 0.32}};
    const json& s = session_.state();
    if (!s.is_object() || !has(s, "tanks")) return fresh;
    const json& kept = get(get(s, "environments"), Rules::slot(s));
    if (kept.is_object()) return kept;
    made_env_ = Rules::environment_of(s);
    return made_env_;
}

const json& Habitat::profile() const { return session_.rules().species_record(scene_.sid); }

Vec2 Habitat::view_size() const { return vv(size); }

Vec2 Habitat::scene_uv(kit::Vec2 local) const {
    Vec2 vs = view_size();
    Vec2 in_layers = vv(layers_->local_transform().inverse().apply(local));
    return {vs.x > 0 ? in_layers.x / vs.x : 0.0, vs.y > 0 ? in_layers.y / vs.y : 0.0};
}

bool Habitat::resting_winter() const {
    const json& s = session_.state();
    const Rules& rules = session_.rules();
    bool has_state = s.is_object() && has(s, "tanks");
    return !scene_.outdoor && has_state && rules.winter_plan(s) == "平稳越冬" &&
           is_true(get(profile(), "brumation_eligibility")) && rules.season(s, session_.now()) == 3;
}

SceneInput Habitat::input(Vec2 keys) const {
    return SceneInput{pieces(), env(), session_.motion(), resting_winter(), keys};
}

// ---- configuring -----------------------------------------------------------------------------

void Habitat::configure(bool is_nature, const std::string& species_id, HabitatMode interaction) {
    const json& s = session_.state();
    const Rules& rules = session_.rules();
    bool has_state = s.is_object() && has(s, "tanks");

    std::string key = is_nature ? std::to_string(as_int(get(s, "region"))) : Rules::slot(s);
    bool new_scene = !configured_ || is_nature != scene_.outdoor || key != area_key_;
    configured_ = true;
    scene_.outdoor = is_nature;
    area_key_ = key;

    // The editor only exists in the tank.
    HabitatMode wanted = interaction == HabitatMode::Edit && !is_nature ? HabitatMode::Edit : HabitatMode::Watch;
    if (wanted != scene_.mode || new_scene) {
        cancel_gesture();
        if (!(wanted == HabitatMode::Edit && !new_scene)) scene_.selected = -1;
        scene_.mode = wanted;
    }

    std::string art;
    if (is_nature) {
        const json& regions = get(rules.catalog, "regions");
        std::int64_t r = as_int(get(s, "region"));
        if (regions.is_array() && r >= 0 && r < std::int64_t(regions.size())) art = as_text(get(regions[std::size_t(r)], "art"));
    } else {
        std::string kind = as_text(get(s, "habitat"));
        if (kind.empty()) kind = key.substr(0, key.find('~'));
        const json& entry = get(get(rules.catalog, "habitats"), kind);
        if (entry.is_array() && entry.size() > 1) art = as_text(entry[1]);
    }
    if (new_scene || !background_->texture || art != world_bg_) {
        world_bg_ = art;
        background_->texture = looks_.background(art);
    }
    if (new_scene) scene_.start_scene();

    const json& prof = rules.species_record(species_id);
    const json& individual = get(get(s, "turtles"), species_id);
    static const json nobody = json::object();
    const json& who = individual.is_object() ? individual : nobody;
    std::string owner = as_text(get(who, "uuid"));
    if (species_id != scene_.sid || new_scene || owner != scene_owner_) {
        scene_.sid = species_id;
        set_up_turtle(prof, who, owner);
    } else if (!animal_ && !prof.is_null()) {
        // The picture was not there at the last look (the browser fetches each when first
        // wanted): it takes the turtle's place once it is, without restarting its swim.
        std::string path = as_text(get(prof, "art"));
        Vec2 picture;
        std::tie(animal_, picture) = looks_.species_sheet(path.empty() ? "assets/art/species/" + species_id + ".webp" : path, species_id);
        scene_.sprite.picture = animal_ ? picture : Vec2{};
        scene_.has_picture = animal_ != nullptr;
        turtle_->texture = animal_;
    }

    if (scene_.selected >= int(pieces().size())) scene_.selected = -1;

    // An empty tank of a player whose turtles live elsewhere shows no turtle; before the first
    // adoption the turtle the main screen passes swims there to welcome the player.
    const json& turtles = get(s, "turtles");
    bool has_turtles = turtles.is_object() && !turtles.empty();
    scene_.turtle_visible = is_nature || !(as_text(get(s, "active")).empty() && has_turtles);

    static const std::array<kit::Color, 4> TINTS{kit::Color{1, 1, 1, 1}, kit::Color::hex("#fffbea"),
                                                 kit::Color::hex("#ffeacb"), kit::Color::hex("#e8f0ff")};
    std::int64_t now = session_.now();
    int season = has_state ? std::clamp(rules.season(s, now), 0, 3) : 0;
    // One light for every layer: the water, the turtle, the decor, and (drawn as flat colour) the
    // shadows, rings and the explorer.
    light_ = shaders::SceneLight{TINTS[std::size_t(season)], HabitatScene::evening_at(now, env()) ? 1.f : 0.f};
    for (const auto& m : {water_, swimmer_, lit_}) {
        m->set("season_tint", light_.season_tint);
        m->set("evening", light_.evening);
    }
    water_->set("motion", session_.motion() ? 1.f : 0.f);

    layout();
}

void Habitat::set_up_turtle(const json& prof, const json& individual, const std::string& owner) {
    scene_owner_ = owner;
    const std::string& sid = scene_.sid;
    std::string path = as_text(get(prof, "art"));
    Vec2 picture;
    if (!prof.is_null())
        std::tie(animal_, picture) = looks_.species_sheet(path.empty() ? "assets/art/species/" + sid + ".webp" : path, sid);
    else
        animal_ = nullptr;  // no such species: nothing to draw
    scene_.sprite.picture = animal_ ? picture : Vec2{};
    scene_.has_picture = animal_ != nullptr;
    turtle_->texture = animal_;
    scene_.start_turtle(sid, prof, individual, world_bg_);
    swimmer_->set("variation", float(HabitatScene::variation_of(individual, sid)));
    swimmer_->set("flipper", scene_.gait == "flipper" ? 1.f : 0.f);
    swimmer_->set("side_neck", scene_.gait == "side" ? 1.f : 0.f);
}

// ---- layout ----------------------------------------------------------------------------------

void Habitat::set_zoom(double value) {
    if (scene_.set_zoom(value)) layout();
}

void Habitat::layout() {
    Vec2 vs = view_size();
    layers_->set_rect(0, 0, float(vs.x), float(vs.y));
    layers_->pivot = kv(vs * 0.5);
    layers_->scale = float(scene_.zoom);
    for (kit::Widget* w : {static_cast<kit::Widget*>(background_), static_cast<kit::Widget*>(ground_),
                           static_cast<kit::Widget*>(surface_)})
        w->set_rect(0, 0, float(vs.x), float(vs.y));
    arrange_animal();
    redraw();
    laid_out_ = vs;
}

void Habitat::redraw() {
    ground_->queue_redraw();
    surface_->queue_redraw();
}

// ---- every frame -----------------------------------------------------------------------------

void Habitat::frame(double dt) {
    // The kit updates only what is attached and visible: off screen the scene is frozen.
    if (!ui() || !visible_in_tree()) return;
    if (view_size() != laid_out_) layout();
    update(dt);
    // The scene moves every frame it is on screen: the loop draws on demand, so it asks each time.
    if (!scene_.sid.empty()) ui()->request_frame();
}

void Habitat::draw(kit::Painter&) {
    // The main screen may resize the view after the frame's update; lay out before the layers draw.
    if (view_size() != laid_out_) layout();
}

void Habitat::update(double dt) {
    if (scene_.sid.empty()) return;
    if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;

    Vec2 vs = view_size();
    if (gestures_.long_press(dt, context(), [&](Vec2 uv) { return scene_.near_turtle(uv, vs); })) {
        scene_.age += dt;  // the frame still counts; the rest of its update is skipped
        inspected.emit(scene_.sid);
        return;
    }

    // The explorer's keys steer only while watching, and not while a text field has the keyboard.
    Vec2 keys;
    if (scene_.outdoor && scene_.mode == HabitatMode::Watch) {
        kit::Widget* focused = ui() ? ui()->focused() : nullptr;
        bool typing = focused && std::string(focused->type_name()) == "text_field";
        if (!typing) keys = session_.direction_keys();
    }
    StepResult done = scene_.step(dt, input(keys));
    set_stroke(done.stroke);
    arrange_animal();
    water_->set("u_time", float(scene_.age));
    redraw();
    if (!done.reached.empty()) reached.emit(done.reached);
}

void Habitat::move_turtle(double dt) { set_stroke(scene_.move_turtle(dt, input())); }

void Habitat::set_stroke(const SwimmerStroke& stroke) {
    swimmer_->set("phase", stroke.phase);
    swimmer_->set("stroke", stroke.stroke);
    swimmer_->set("land", stroke.land);
    swimmer_->set("reach", stroke.reach);
}

void Habitat::arrange_animal() {
    if (!animal_) {
        turtle_->visible = false;
        return;
    }
    const Motion& trail = scene_.trail;
    scene_.place_turtle(view_size(), scene_.sprite.picture, session_.motion());
    const TurtleSprite& sp = scene_.sprite;
    Vec2 drawn = sp.picture * sp.scale;
    turtle_->set_rect(float(sp.pos.x - drawn.x / 2), float(sp.pos.y - drawn.y / 2), float(drawn.x), float(drawn.y));
    turtle_->mirror_x = scene_.face < 0;
    turtle_->image_rotation = float(scene_.body_turn);
    turtle_->tint = trail.phase == "shelter" ? SHELTERED : mix(UNDERWATER, kit::Color{1, 1, 1, 1}, trail.dry);
    // It fades as its shelter closes over it, and back as it comes out.
    turtle_->tint.a = float(scene_.turtle_opacity());
    turtle_->visible = scene_.turtle_visible;
    swimmer_->set("immersion", scene_.immersion());
}

// ---- what other screens ask for ----------------------------------------------------------------

void Habitat::feed() {
    if (scene_.sid.empty()) return;
    scene_.feed();
    redraw();
}

void Habitat::approach(const std::string& activity) {
    scene_.approach(activity);
    redraw();
}

void Habitat::preview_size(int percent) {
    if (scene_.mode != HabitatMode::Edit || scene_.selected < 0 || scene_.selected >= int(pieces().size())) return;
    scene_.preview_pct = std::clamp(percent, Rules::MIN_DECOR_PCT, Rules::MAX_DECOR_PCT);
    scale_previewed.emit(scene_.preview_pct);
    redraw();
}

void Habitat::end_preview() {
    scene_.preview_pct = 0;
    redraw();
}

void Habitat::select(int piece) {
    scene_.selected = piece;
    redraw();
}

void Habitat::cancel_gesture() {
    gestures_.cancel();
    scene_.preview_pct = 0;
    redraw();
}

int Habitat::piece_at(Vec2 uv) const {
    return looks_.piece_at(uv, pieces(), view_size(), scene_, gestures_, session_.motion());
}

void Habitat::tap(Vec2 uv) {
    const json& list = pieces();
    TapOutcome done = scene_.tap(uv, view_size(), [this](Vec2 at) { return piece_at(at); }, list, env());
    redraw();
    if (done == TapOutcome::Deselected) selected_piece.emit(-1);
    if (done == TapOutcome::Inspected) inspected.emit(scene_.sid);
}

// ---- gestures --------------------------------------------------------------------------------

GestureContext Habitat::context() const {
    GestureContext c;
    c.mode = scene_.mode;
    c.selected = scene_.selected;
    c.preview_pct = scene_.preview_pct;
    c.zoom = scene_.zoom;
    c.pieces = &pieces();
    c.piece_at = [this](Vec2 uv) { return piece_at(uv); };
    c.ticks_ms = session_.ticks_ms();
    return c;
}

void Habitat::carry_out(const Intents& intents) {
    using K = Intent::Kind;
    for (const Intent& i : intents) {
        switch (i.kind) {
            case K::Tap: tap(i.at); break;
            case K::Select:
                scene_.selected = i.piece;
                redraw();
                selected_piece.emit(i.piece);
                break;
            case K::Drag:
            case K::DragEnded: redraw(); break;
            case K::Move: {
                // Sent unclamped: the decor rules clamp the spot and refuse one too close to another piece.
                std::string item = text_of(get(pieces()[std::size_t(i.piece)], "item"));
                session_.action("decor", json{{"mode", "move"}, {"index", i.piece}, {"item", item}, {"x", i.at.x}, {"y", i.at.y}});
                break;
            }
            case K::Released: selected_piece.emit(i.piece); break;
            case K::Scale: preview_size(i.percent); break;
            case K::RequestScale: scale_requested.emit(i.percent); break;
            case K::EndPreview: end_preview(); break;
            case K::Zoom: set_zoom(i.value); break;
        }
    }
}

void Habitat::touch(kit::TouchEvent& e) {
    using Phase = kit::TouchEvent::Phase;
    using Finger = HabitatGestures::Finger;
    Finger phase = e.phase == Phase::Down ? Finger::Down
                   : e.phase == Phase::Move ? Finger::Move
                   : e.phase == Phase::Up   ? Finger::Up
                                            : Finger::Cancel;
    carry_out(gestures_.touch(phase, e.finger, Vec2{e.local.x, e.local.y}, context()));
}

bool Habitat::wheel(kit::WheelEvent& e) {
    Intents out;
    bool consumed = gestures_.wheel(e.dy, context(), out);
    carry_out(out);
    return consumed;
}

bool Habitat::pointer_down(kit::PointerEvent& e) {
    Intents out;
    bool consumed = gestures_.press(e.button, scene_uv(e.local), context(), out);
    carry_out(out);
    return consumed;
}

void Habitat::pointer_move(kit::PointerEvent& e) { carry_out(gestures_.move(scene_uv(e.local), context())); }

void Habitat::pointer_up(kit::PointerEvent& e) { carry_out(gestures_.release(e.button, scene_uv(e.local), context())); }

void Habitat::pointer_cancel() { carry_out(gestures_.lose_pointer()); }

// ---- decor poses and drawing ---------------------------------------------------------------------

Affine Habitat::piece_pose(int i) const {
    const json& list = pieces();
    if (i < 0 || i >= int(list.size())) return Affine{};
    const json& q = list[std::size_t(i)];
    return looks_.pose_of(i, q, looks_.texture_for(q).get(), view_size(), scene_, gestures_, session_.motion());
}

void Habitat::draw_piece(kit::Canvas& canvas, int i) const {
    const json& list = pieces();
    if (i < 0 || i >= int(list.size())) return;
    const json& q = list[std::size_t(i)];
    const auto& tex = looks_.texture_for(q);
    if (!tex) return;  // an art name outside the five decor textures cannot be drawn
    Vec2 ts{double(tex->width()), double(tex->height())};
    Affine t = looks_.pose_of(i, q, tex.get(), view_size(), scene_, gestures_, session_.motion());
    double w = t.x.length() * ts.x;
    Vec2 anchor = t.apply(pose::foot(q, ts));

    // The contact shadow, soft at its rim and darkest where the piece touches down.
    bool tuft = text_of(get(q, "art")) == "plant";
    ContactShadow shadow = contact_shadow(t, ts, pose::foot(q, ts), tuft);
    // The oval is the unit disc under the transform of its two half-axes.
    canvas.set_transform(ka(Affine{shadow.along, shadow.across, shadow.centre}));
    for (double grow : {1.0, 0.82, 0.62})
        canvas.disc({0, 0}, float(grow), light_.apply(rgba(0.03, 0.1, 0.08, 0.13)));
    canvas.set_transform({});
    if (text_of(get(q, "art")) != "plant")
        oval(canvas, anchor, {0.49 * w, 0.051 * w}, light_.apply(rgba(0.92, 0.97, 0.78, 0.35)), 1.0);

    canvas.set_transform(ka(t));
    canvas.texture(tex, {1, 1, 1, 1}, lit_);
    canvas.set_transform({});

    if (scene_.editing() && i == scene_.selected) {
        Vec2 radii{std::max(37.0, 0.55 * w), std::max(15.0, 0.152 * w)};
        oval(canvas, anchor, radii, kit::Color::hex("#244b42bb"), 4.0);
        oval(canvas, anchor, radii, kit::Color::hex("#fff1bf"), 2.0);
        // The marker sits where the piece faces: far side at 0°, right at 90°, near side at 180°.
        double a = pose::bearing(q) - PI / 2.0;
        Vec2 d{std::cos(a), std::sin(a)};
        Vec2 p = d.orthogonal();
        Vec2 c = anchor + d * radii;
        canvas.disc(kv(c), 10.f, kit::Color::hex("#234d3f"));
        canvas.polygon({kv(c + d * 7.0), kv(c - d * 4.0 + p * 5.0), kv(c - d * 4.0 - p * 5.0)}, kit::Color::hex("#fff1bf"));
    }
}

void Habitat::draw_ground(kit::Canvas& canvas) const {
    if (scene_.sid.empty()) return;
    for (int i : scene_.draw_order(pieces())) {
        if (i == HabitatScene::TURTLE_SLOT) break;
        draw_piece(canvas, i);
    }
    if (scene_.turtle_shown()) {
        double dry = scene_.trail.dry;
        const TurtleSprite& sp = scene_.sprite;
        Vec2 centre = sp.pos + Vec2{0.0, sp.picture.y * sp.scale.y * lerp(0.32, 0.23, dry)};
        double r = 0.32 * drawn_width();
        // Darker as the turtle leaves the water.
        squashed_discs(canvas, centre, 0.24, {r * 1.2, r * 1.08, r * 0.96, r * 0.84, r * 0.72},
                       light_.apply(rgba(0.09, 0.2, 0.15, (0.032 + 0.05 * dry) * scene_.turtle_opacity())));
    }
}

void Habitat::draw_surface(kit::Canvas& canvas) const {
    if (scene_.sid.empty()) return;
    Vec2 vs = view_size();
    const Motion& trail = scene_.trail;
    // The turtle's wake and waterline belong to its own depth: drawn before the pieces in front of it,
    // and not at all while its shelter hides it.
    bool motion = session_.motion();
    const double age = scene_.age;
    const TurtleSprite& sp = scene_.sprite;
    bool wake = scene_.turtle_shown() && scene_.wake_shown();
    if (motion && wake && trail.effort > 0.15 && trail.dry < 0.45 && !scene_.editing()) {
        double f = 0.52 * age - std::floor(0.52 * age);
        Vec2 c = sp.pos - trail.heading * (0.35 * scene_.body_width) + Vec2{0.0, 7.0};
        oval(canvas, c, {7 + 29 * f, 2 + 6 * f}, light_.apply(rgba(0.94, 1, 0.88, 0.38 * (1 - f))), 1.0);
    }
    if (motion && wake && trail.phase != "shelter" && trail.dry < 0.27) {
        double s = drawn_width();
        double e = scene_.face < 0 ? -1.0 : 1.0;
        Vec2 contact = sp.pos + Vec2{0.14 * s * e, 0.18 * s};
        std::vector<kit::Vec2> line;
        line.reserve(13);
        for (int j = 0; j <= 12; ++j) {
            double t = j / 12.0;
            line.push_back(kv(contact + Vec2{(t - 0.5) * 0.33 * s, 2 * std::sin(PI * t) + 0.6 * std::sin(1.4 * age + 2 * t)}));
        }
        canvas.polyline(std::move(line), 1.1f, light_.apply(rgba(0.85, 0.96, 0.78, 0.33)));
    }

    std::vector<int> order = scene_.draw_order(pieces());
    for (auto it = std::find(order.begin(), order.end(), HabitatScene::TURTLE_SLOT); it != order.end(); ++it)
        if (*it != HabitatScene::TURTLE_SLOT) draw_piece(canvas, *it);

    for (const auto& [at, t] : scene_.ripples) {
        double f = t / HabitatScene::RIPPLE_LIFE;
        oval(canvas, at * vs, {7 + 39 * f, 2 + 11 * f}, light_.apply(rgba(1, 0.98, 0.83, 0.75 * (1 - f))), 1.3);
    }

    for (Vec2 p : scene_.pellets) {
        Vec2 c = p * vs;
        canvas.disc(kv(c), 3.2f, light_.apply(PELLET));
        canvas.disc(kv(c + Vec2{-0.8, -1.0}), 1.f, light_.apply(PELLET_LIGHT));
    }

    if (scene_.outdoor) {
        for (std::size_t k = 0; k < scene_.sites.size(); ++k) {
            Vec2 c = scene_.sites[k] * vs;
            canvas.disc(kv(c), 17.f, kit::Color::hex("#294d40db"));
            oval(canvas, c, {17, 17}, kit::Color::hex("#f4eaca"), 1.4);
            if (const auto& icon = looks_.icon(k)) {
                canvas.set_transform(kit::Affine::translate(kv(c)) *
                                     kit::Affine::scale(18.f / float(icon->width()), 18.f / float(icon->height())));
                canvas.texture(icon, kit::Color::hex("#fffbe7"));
                canvas.set_transform({});
            }
        }
        draw_explorer(canvas, scene_.walker * vs);
    }
}

void Habitat::draw_explorer(kit::Canvas& canvas, Vec2 position) const {
    // The explorer stands in the same light as the turtle and the water.
    auto lit = [this](const char* hex) { return light_.apply(kit::Color::hex(hex)); };
    canvas.set_transform(kit::Affine::translate(kv(position)) * kit::Affine::scale(0.98f, 0.98f));
    oval(canvas, {0, 7}, {12, 3}, lit("#35545465"), 3.0);
    const kit::Color legs = lit("#414e42");
    canvas.polyline({{-3, -7}, {-5, 7}}, 4.f, legs);
    canvas.polyline({{3, -6}, {6, 6}}, 4.f, legs);
    canvas.polygon({{-6, -17}, {5, -17}, {8, -2}, {-6, -2}}, lit("#a7784b"));
    canvas.polyline({{5, -14}, {-3, -3}}, 2.f, lit("#ead5a2"));
    canvas.disc({0, -20}, 10.f, lit("#6d5e43"));
    canvas.disc({0, -21}, 9.f, lit("#d5ba7f"));
    canvas.disc({0, -22}, 5.f, lit("#b4965b"));
    canvas.set_transform({});
}

}  // namespace velmora
