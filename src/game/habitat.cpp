// The habitat view: configuring the scene from the game state, the per-frame animation of the turtle,
// the explorer, ripples and pellets, and the drawing of the ground and surface canvases.
#include "game/habitat.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/habitat_art.hpp"
#include "game/shaders/swimmer.hpp"
#include "game/shaders/water.hpp"

namespace velmora {
namespace {

constexpr double PI = std::numbers::pi;

double smooth(double a, double b, double x) {
    double s = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return s * s * (3.0 - 2.0 * s);
}
double lerp(double u, double v, double w) { return u + (v - u) * w; }
double sign(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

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

// A closed antialiased ring through 48 points around `centre`, in the canvas's current transform.
void oval(kit::Canvas& canvas, Vec2 centre, Vec2 radii, kit::Color colour, double width = 1.3) {
    std::vector<kit::Vec2> pts;
    pts.reserve(48);
    for (int k = 0; k < 48; ++k) {
        double a = k * 2.0 * PI / 48.0;
        pts.push_back(kv(centre + Vec2{std::cos(a) * radii.x, std::sin(a) * radii.y}));
    }
    canvas.polyline(std::move(pts), float(width), colour, true);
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

template <class Make>
std::shared_ptr<kit::Texture> Habitat::picture(const std::string& path, bool keep_alpha, Make make) {
    if (auto t = textures_.get(path, keep_alpha)) return t;
    auto& stand_in = stand_ins_[path];
    if (!stand_in) stand_in = kit::Texture::from_image(make(), keep_alpha);
    return stand_in;
}

Habitat::Habitat(HabitatSession& session, kit::TextureCache& textures, std::unique_ptr<MotionRandom> random)
    : trail(std::move(random)), session_(session), textures_(textures) {
    // The view takes the pointer itself; nothing under it sees the gestures, and its layers do not
    // compete for them.
    pointer = kit::PointerMode::Take;
    wants_touch = true;
    cursor = kit::Cursor::Crosshair;
    clip = true;

    water = std::make_shared<kit::Material>(shaders::water());
    water->set("season_tint", kit::Color{1, 1, 1, 1});
    water->set("evening", 0.f);
    water->set("motion", 1.f);
    water->set("u_time", 0.f);
    swimmer = std::make_shared<kit::Material>(shaders::swimmer());
    for (const char* name : {"variation", "flipper", "side_neck", "immersion", "phase", "stroke", "land", "reach"})
        swimmer->set(name, 0.f);

    layers_ = add<kit::Widget>();
    layers_->pointer = kit::PointerMode::Ignore;
    background_ = layers_->add<kit::Picture>();
    background_->fit = kit::Fit::Cover;
    background_->material = water;
    ground_ = layers_->add<kit::Canvas>();
    ground_->on_redraw = [this](kit::Canvas& c) { draw_ground(c); };
    turtle_ = layers_->add<kit::Picture>();
    turtle_->fit = kit::Fit::Stretch;
    turtle_->material = swimmer;
    turtle_->visible = false;
    surface_ = layers_->add<kit::Canvas>();
    surface_->on_redraw = [this](kit::Canvas& c) { draw_surface(c); };

    for (const char* name : DECOR_TEXTURES)
        prop_textures[name] = picture(std::string("assets/art/decor/") + name + ".webp", true,
                                      [name] { return art::stand_in_decor(name); });
    const char* icons[3] = {"bag", "eye", "leaf"};
    for (int k = 0; k < 3; ++k)
        point_icons[std::size_t(k)] = picture(std::string("assets/icons/") + icons[k] + ".svg", false,
                                              [name = icons[k]] { return art::stand_in_icon(name); });
}

Habitat::~Habitat() = default;

// ---- reading the game ------------------------------------------------------------------------

const json& Habitat::pieces() const {
    static const json none = json::array();
    if (outdoor || !configured_) return none;
    const json& list = get(get(session_.state(), "tanks"), area_key);
    return list.is_array() ? list : none;
}

const json& Habitat::env() const {
    // Gate mode holds no state; the scene then sees the water every tank starts with.
    static const json fresh = json{{"waste", 0.15}, {"light", true}, {"flow", 0.32}};
    json& s = session_.state();
    if (!s.is_object() || !has(s, "tanks")) return fresh;
    return Rules::environment(s);
}

const json& Habitat::profile() const { return session_.rules().species_record(sid); }

Vec2 Habitat::view_size() const { return vv(size); }

Vec2 Habitat::scene_uv(kit::Vec2 local) const {
    Vec2 vs = view_size();
    Vec2 in_layers = vv(layers_->local_transform().inverse().apply(local));
    return {vs.x > 0 ? in_layers.x / vs.x : 0.0, vs.y > 0 ? in_layers.y / vs.y : 0.0};
}

const std::shared_ptr<kit::Texture>& Habitat::texture_for(const json& q) const {
    static const std::shared_ptr<kit::Texture> none;
    auto it = prop_textures.find(Motion::artwork(text_of(get(q, "item")), text_of(get(q, "art"))));
    return it == prop_textures.end() ? none : it->second;
}

double Habitat::drawn_width() const { return animal_ ? animal_size_.x * sprite_scale_.x : 0.0; }

bool Habitat::evening_at(std::int64_t now, const json& env) {
    const json& light = get(env, "light");
    if (light.is_boolean() && !light.get<bool>()) return true;
    std::int64_t local = (now + 8 * 3600) % Rules::DAY;
    if (local < 0) local += Rules::DAY;
    std::int64_t hour = local / 3600;
    return hour >= 19 || hour < 6;
}

double Habitat::variation_of(const json& individual, const std::string& species_id) {
    std::int64_t seed = 0;
    const json& given = get(individual, "seed");
    if (given.is_number()) {
        seed = as_int(given);
    } else {
        // FNV-1a: stable across runs and platforms, unlike std::hash.
        std::uint32_t h = 2166136261u;
        for (unsigned char ch : species_id) h = (h ^ ch) * 16777619u;
        seed = h;
    }
    std::int64_t m = ((seed % 83) + 83) % 83;
    return double(m) / 82.0;
}

// ---- configuring -----------------------------------------------------------------------------

void Habitat::configure(bool is_nature, const std::string& species_id, const std::string& interaction) {
    json& s = session_.state();
    const Rules& rules = session_.rules();
    bool has_state = s.is_object() && has(s, "tanks");

    std::string key = is_nature ? std::to_string(as_int(get(s, "region"))) : Rules::slot(s);
    bool new_scene = !configured_ || is_nature != outdoor || key != area_key;
    configured_ = true;
    outdoor = is_nature;
    area_key = key;

    // The editor only exists in the tank.
    std::string wanted = interaction == "edit" && !is_nature ? "edit" : "watch";
    if (wanted != mode || new_scene) {
        cancel_gesture();
        if (!(wanted == "edit" && !new_scene)) selected = -1;
        mode = wanted;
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
    if (new_scene || !background_->texture || art != world_bg) {
        world_bg = art;
        load_background(art);
    }
    if (new_scene) {
        walker = destination = {0.48, 0.67};
        task.clear();
        zoom = 1.0;
        selected = -1;
        ripples.clear();
        pellets.clear();
    }

    const json& prof = rules.species_record(species_id);
    const json& individual = get(get(s, "turtles"), species_id);
    static const json nobody = json::object();
    const json& who = individual.is_object() ? individual : nobody;
    std::string owner = as_text(get(who, "uuid"));
    if (species_id != sid || new_scene || owner != scene_owner) {
        sid = species_id;
        set_up_turtle(prof, who, owner);
    }

    if (selected >= int(pieces().size())) selected = -1;

    // An empty tank of a player whose turtles live elsewhere shows no turtle; before the first
    // adoption the turtle the main screen passes swims there to welcome the player.
    const json& turtles = get(s, "turtles");
    bool has_turtles = turtles.is_object() && !turtles.empty();
    turtle_visible_ = is_nature || !(as_text(get(s, "active")).empty() && has_turtles);

    static const std::array<kit::Color, 4> TINTS{kit::Color{1, 1, 1, 1}, kit::Color::hex("#fffbea"),
                                                 kit::Color::hex("#ffeacb"), kit::Color::hex("#e8f0ff")};
    std::int64_t now = session_.now();
    int season = has_state ? std::clamp(rules.season(s, now), 0, 3) : 0;
    water->set("season_tint", TINTS[std::size_t(season)]);
    water->set("evening", evening_at(now, env()) ? 1.f : 0.f);
    water->set("motion", session_.motion() ? 1.f : 0.f);

    layout();
}

void Habitat::load_background(const std::string& art) {
    background_->texture = picture("assets/art/" + art + ".webp", false, [art] { return art::stand_in_background(art); });
}

std::shared_ptr<kit::Texture> Habitat::species_sheet(const std::string& path) {
    // A few sheets are kept, so that going back and forth between the tank and the nature world does
    // not decode two pictures every time (about 15 ms here), while a player who looks at every
    // species does not keep them all on the GPU (3.5 MB each).
    constexpr std::size_t KEPT = 4;
    std::erase(sheet_order_, path);
    sheet_order_.push_back(path);
    if (sheet_order_.size() > KEPT) {
        sheets_.erase(sheet_order_.front());
        sheet_order_.erase(sheet_order_.begin());
    }
    auto& entry = sheets_[path];
    if (!entry.first) {
        // A picture that is missing or unreadable is drawn by hand; a mask that is missing is read
        // from the layout all the pictures share.
        auto picture = kit::Image::load(textures_.resolve(path));
        if (!picture) picture = art::stand_in_species(sid);
        std::string stem = path.substr(0, path.rfind('.'));
        auto mask = kit::Image::load(textures_.resolve(stem + ".parts.webp"));
        if (!mask) mask = art::parts_mask(*picture);
        entry.first = kit::Texture::from_image(art::swimmer_sheet(*picture, *mask));
        entry.second = {double(picture->width), double(picture->height)};
    }
    animal_size_ = entry.second;
    return entry.first;
}

void Habitat::set_up_turtle(const json& prof, const json& individual, const std::string& owner) {
    scene_owner = owner;
    pellets.clear();
    ripples.clear();
    std::string path = as_text(get(prof, "art"));
    if (!prof.is_null())
        animal_ = species_sheet(path.empty() ? "assets/art/species/" + sid + ".webp" : path);
    else
        animal_ = nullptr;  // no such species: nothing to draw
    turtle_->texture = animal_;
    gait = as_text(get(prof, "animation_profile"), "pond");
    trail.reset(prof, individual, outdoor, world_bg);
    swimmer->set("variation", float(variation_of(individual, sid)));
    swimmer->set("flipper", gait == "flipper" ? 1.f : 0.f);
    swimmer->set("side_neck", gait == "side" ? 1.f : 0.f);
    face = 1.0;
    body_turn = 0.0;
    current_behavior = trail.activity;
}

// ---- layout ----------------------------------------------------------------------------------

void Habitat::set_zoom(double value) {
    if (!std::isfinite(value)) return;
    zoom = std::clamp(value, MIN_ZOOM, MAX_ZOOM);
    layout();
}

void Habitat::layout() {
    Vec2 vs = view_size();
    layers_->set_rect(0, 0, float(vs.x), float(vs.y));
    layers_->pivot = kv(vs * 0.5);
    layers_->scale = float(zoom);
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
    if (!sid.empty()) ui()->request_frame();
}

void Habitat::draw(kit::Painter&) {
    // The main screen may resize the view after the frame's update; lay out before the layers draw.
    if (view_size() != laid_out_) layout();
}

void Habitat::update(double dt) {
    if (sid.empty()) return;
    if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
    age += dt;

    if (down && mode == "watch") {
        held += dt;
        if (held > 0.56 && (pointer_uv_ - start).length() <= 0.025 && turtle_shown() &&
            ((start - trail.pos) * view_size()).length() <= 0.43 * drawn_width()) {
            down = false;  // the coming release is no tap
            inspected.emit(sid);
            return;
        }
    }

    move_turtle(dt);
    if (outdoor) move_explorer(dt);
    for (auto& r : ripples) r.second += dt;
    std::erase_if(ripples, [](const auto& r) { return r.second > RIPPLE_LIFE; });
    arrange_animal();
    water->set("u_time", float(age));
    redraw();
}

void Habitat::move_turtle(double dt) {
    json& s = session_.state();
    const Rules& rules = session_.rules();
    const json& e = env();
    bool has_state = s.is_object() && has(s, "tanks");
    trail.resting_winter = !outdoor && has_state && rules.winter_plan(s) == "平稳越冬" &&
                           is_true(get(profile(), "brumation_eligibility")) && rules.season(s, session_.now()) == 3;

    if (mode != "edit") trail.advance(dt, pieces(), e);
    current_behavior = trail.activity;

    for (Vec2 p : trail.splashes) ripples.push_back({p, 0.0});
    trail.splashes.clear();

    const std::string& phase = trail.phase;
    if (phase == "eat") {
        // One pellet every quarter second of eating; each leaves a ripple where it lay.
        int keep = std::max(0, 5 - int(4.0 * trail.elapsed));
        while (int(pellets.size()) > keep) {
            ripples.push_back({pellets.back(), 0.0});
            pellets.pop_back();
        }
    } else if (phase != "feed" && phase != "dip") {
        pellets.clear();
    }

    Vec2 h = trail.heading;
    if (std::abs(h.x) > 0.14) face = sign(h.x);

    double target = std::clamp(0.48 * std::atan2(h.y, std::abs(h.x)), -0.59, 0.59);
    if (phase == "bask")
        target = -0.04;
    else if (phase == "climb")
        target -= 0.095 * std::sin(PI * trail.dry);
    else if (phase == "nose" || phase == "eat")
        target = 0.17 + 0.05 * std::sin(1.8 * swim_phase);
    else if (phase == "peek")
        target = -0.24;
    double turn = std::remainder(face * target - body_turn, 2.0 * PI);
    body_turn += turn * (1.0 - std::exp(-5.8 * dt));

    double cadence = gait == "flipper" ? 3.1 : (gait == "musk" || gait == "mud" ? 2.25 : 3.8);
    double force = mode == "edit" ? 0.0 : trail.effort;
    double rest = phase == "bask" || phase == "shelter" ? 0.06 : 0.16;
    swim_phase += dt * cadence * (rest + 0.96 * force);

    bool motion = session_.motion();
    // Sent modulo the strokes' period: a float keeps its precision there after hours of swimming.
    swimmer->set("phase", motion ? float(std::fmod(swim_phase, shaders::PHASE_PERIOD)) : 0.f);
    swimmer->set("stroke", motion ? float(std::min(1.0, rest + 0.83 * force)) : 0.f);
    swimmer->set("land", float(trail.dry));
    swimmer->set("reach", phase == "eat" || phase == "peek" || phase == "nose" || phase == "climb" ? 1.f : 0.f);
}

void Habitat::arrange_animal() {
    if (!animal_) {
        turtle_->visible = false;
        return;
    }
    Vec2 vs = view_size();
    double width = std::min(0.231 * vs.x, 0.485 * vs.y);
    if (outdoor) width *= 0.6;
    if (gait == "flipper") width *= 1.13;
    if (gait == "musk" || gait == "mud") width *= 0.87;
    body_width = width * Motion::perspective(trail.pos.y);

    double factor = body_width / std::max(1.0, animal_size_.x);
    // Swimming toward or away from the viewer the turtle looks narrower.
    sprite_scale_ = {factor * (1.0 - 0.135 * std::abs(trail.heading.y)), factor};

    double rising = std::sin(PI * trail.dry);
    double lift = 0.043 * body_width * rising;
    if (session_.motion())
        lift += body_width * (0.005 * std::sin(0.55 * swim_phase) + 0.009 * rising * std::abs(std::sin(swim_phase)));
    sprite_pos_ = trail.pos * vs - Vec2{0.0, lift};

    Vec2 drawn = animal_size_ * sprite_scale_;
    turtle_->set_rect(float(sprite_pos_.x - drawn.x / 2), float(sprite_pos_.y - drawn.y / 2), float(drawn.x), float(drawn.y));
    turtle_->mirror_x = face < 0;
    turtle_->image_rotation = float(body_turn);
    turtle_->tint = trail.phase == "shelter" ? SHELTERED : mix(UNDERWATER, kit::Color{1, 1, 1, 1}, trail.dry);
    turtle_->visible = turtle_visible_;
    double wet = gait == "mud" || gait == "musk" || gait == "flipper" ? 0.95 : 0.78;
    swimmer->set("immersion", float(wet * (1.0 - trail.dry)));
}

void Habitat::move_explorer(double dt) {
    kit::Widget* focused = ui() ? ui()->focused() : nullptr;
    bool typing = focused && std::string(focused->type_name()) == "text_field";
    if (mode == "watch" && !typing) {
        Vec2 d = session_.direction_keys();
        double l = d.length();
        if (l > 1.0) d = d / l, l = 1.0;
        if (l > 0.1) {
            destination = (walker + d * 0.12).clamped({0.08, 0.34}, {0.92, 0.86});
            task.clear();
        }
    }
    Vec2 to = destination - walker;
    double dist = to.length(), most = 0.32 * dt;
    walker = dist <= most ? destination : walker + to * (most / dist);
    if (!task.empty() && (destination - walker).length() <= 0.005) {
        std::string done = task;
        task.clear();
        reached.emit(done);
    }
}

// ---- what other screens ask for ----------------------------------------------------------------

void Habitat::feed() {
    if (sid.empty()) return;
    Vec2 at = trail.pos;
    // Near an edge the food always falls toward the middle.
    double side = at.x <= 0.31 ? 1.0 : (at.x >= 0.69 ? -1.0 : face);
    Vec2 aim = trail.safe_water(at + Vec2{0.153 * side, 0.049});
    trail.direct(aim, true);
    Vec2 bite = aim + Vec2{0.084 * side, -0.052} * Motion::perspective(aim.y);
    pellets.clear();
    for (int k = 0; k < 5; ++k) {
        double dx = trail.rng->uniform(-0.018, 0.018);
        double dy = trail.rng->uniform(-0.014, 0.014);
        pellets.push_back(bite + Vec2{dx, dy});
    }
    ripples.push_back({bite, 0.0});
    redraw();
}

void Habitat::approach(const std::string& activity) {
    task = activity;
    destination = activity == "gather" ? sites[0] : (activity == "observe" ? sites[1] : sites[2]);
    ripples.push_back({destination, 0.0});
    redraw();
}

// ---- decor poses and drawing ---------------------------------------------------------------------

bool Habitat::swaying() const { return mode == "watch" && session_.motion(); }

double Habitat::sway_of(int i, const json& q, Vec2 at, bool swaying) const {
    if (!swaying || text_of(get(q, "art")) != "plant" || Motion::role(text_of(get(q, "item"))) != "grass") return 0.0;
    // Grass waves gently all the time, and strongly while the turtle swims through it.
    double touch = 1.0 - smooth(0.01, 0.127 * pose::ratio(q), trail.distance(trail.pos, at));
    return 0.019 * std::sin(1.2 * age + i) + 0.092 * touch * std::sin(3.4 * age);
}

Affine Habitat::pose_of(int i, const json& q, const kit::Texture* tex, bool swaying) const {
    Vec2 ts = tex ? Vec2{double(tex->width()), double(tex->height())} : Vec2{1.0, 1.0};
    Vec2 at = dragging == i ? drag_uv : Vec2{as_real(get(q, "x"), 0.5), as_real(get(q, "y"), 0.5)};
    double preview = i == selected ? preview_pct : 0.0;
    return pose::project(q, ts, view_size(), at, preview, sway_of(i, q, at, swaying));
}

Affine Habitat::piece_pose(int i) const {
    const json& list = pieces();
    if (i < 0 || i >= int(list.size())) return Affine{};
    const json& q = list[std::size_t(i)];
    return pose_of(i, q, texture_for(q).get(), swaying());
}

bool Habitat::foreground_piece(const json& q) const {
    if (mode == "edit" || !turtle_visible_) return false;
    std::string r = Motion::role(text_of(get(q, "item")));
    bool focus = !trail.focus.is_null() && Motion::same_attraction(trail.focus, q);
    // The turtle on a stage is drawn over it.
    if (r == "bask" && (focus || trail.dry > 0.15)) return false;
    // Inside its cave the turtle is hidden behind the rock.
    if (r == "cave" && focus && (trail.phase == "hide" || trail.phase == "shelter")) return true;
    double k = r == "bed" || r == "bask" ? 0.069 : -0.015;
    return as_real(get(q, "y"), 0.5) >= trail.pos.y + k * pose::ratio(q);
}

void Habitat::draw_piece(kit::Canvas& canvas, int i) const {
    const json& list = pieces();
    if (i < 0 || i >= int(list.size())) return;
    const json& q = list[std::size_t(i)];
    const auto& tex = texture_for(q);
    if (!tex) return;  // an art name outside the five decor textures cannot be drawn
    Vec2 ts{double(tex->width()), double(tex->height())};
    Affine t = pose_of(i, q, tex.get(), swaying());
    double w = t.x.length() * ts.x;
    Vec2 anchor = t.apply(pose::foot(q, ts));

    squashed_discs(canvas, anchor, 0.21, {0.38 * w, 0.43 * w, 0.48 * w}, rgba(0.05, 0.18, 0.14, 0.072));
    if (text_of(get(q, "art")) != "plant") oval(canvas, anchor, {0.49 * w, 0.051 * w}, rgba(0.92, 0.97, 0.78, 0.35), 1.0);

    canvas.set_transform(ka(t));
    canvas.texture(tex);
    canvas.set_transform({});

    if (mode == "edit" && i == selected) {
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
    if (sid.empty()) return;
    const json& list = pieces();
    for (int i = 0; i < int(list.size()); ++i) {
        if (mode == "edit" && i == selected) continue;
        if (!foreground_piece(list[std::size_t(i)])) draw_piece(canvas, i);
    }
    if (turtle_shown()) {
        double dry = trail.dry;
        Vec2 centre = sprite_pos_ + Vec2{0.0, animal_size_.y * sprite_scale_.y * lerp(0.32, 0.23, dry)};
        double r = 0.32 * drawn_width();
        // Darker as the turtle leaves the water.
        squashed_discs(canvas, centre, 0.24, {r * 1.2, r * 1.08, r * 0.96, r * 0.84, r * 0.72},
                       rgba(0.09, 0.2, 0.15, 0.032 + 0.05 * dry));
    }
}

void Habitat::draw_surface(kit::Canvas& canvas) const {
    if (sid.empty()) return;
    Vec2 vs = view_size();
    const json& list = pieces();
    for (int i = 0; i < int(list.size()); ++i)
        if ((mode == "edit" && i == selected) || foreground_piece(list[std::size_t(i)])) draw_piece(canvas, i);

    for (const auto& [at, t] : ripples) {
        double f = t / RIPPLE_LIFE;
        oval(canvas, at * vs, {7 + 39 * f, 2 + 11 * f}, rgba(1, 0.98, 0.83, 0.75 * (1 - f)), 1.3);
    }

    bool motion = session_.motion();
    if (motion && turtle_shown() && trail.effort > 0.15 && trail.dry < 0.45 && mode != "edit") {
        double f = 0.52 * age - std::floor(0.52 * age);
        Vec2 c = sprite_pos_ - trail.heading * (0.35 * body_width) + Vec2{0.0, 7.0};
        oval(canvas, c, {7 + 29 * f, 2 + 6 * f}, rgba(0.94, 1, 0.88, 0.38 * (1 - f)), 1.0);
    }
    if (motion && turtle_shown() && trail.phase != "shelter" && trail.dry < 0.27) {
        double s = drawn_width();
        double e = face < 0 ? -1.0 : 1.0;
        Vec2 contact = sprite_pos_ + Vec2{0.14 * s * e, 0.18 * s};
        std::vector<kit::Vec2> line;
        line.reserve(13);
        for (int j = 0; j <= 12; ++j) {
            double t = j / 12.0;
            line.push_back(kv(contact + Vec2{(t - 0.5) * 0.33 * s, 2 * std::sin(PI * t) + 0.6 * std::sin(1.4 * age + 2 * t)}));
        }
        canvas.polyline(std::move(line), 1.1f, rgba(0.85, 0.96, 0.78, 0.33));
    }

    for (Vec2 p : pellets) {
        Vec2 c = p * vs;
        canvas.disc(kv(c), 3.2f, PELLET);
        canvas.disc(kv(c + Vec2{-0.8, -1.0}), 1.f, PELLET_LIGHT);
    }

    if (outdoor) {
        for (std::size_t k = 0; k < sites.size(); ++k) {
            Vec2 c = sites[k] * vs;
            canvas.disc(kv(c), 17.f, kit::Color::hex("#294d40db"));
            oval(canvas, c, {17, 17}, kit::Color::hex("#f4eaca"), 1.4);
            if (const auto& icon = point_icons[k]) {
                canvas.set_transform(kit::Affine::translate(kv(c)) *
                                     kit::Affine::scale(18.f / float(icon->width()), 18.f / float(icon->height())));
                canvas.texture(icon, kit::Color::hex("#fffbe7"));
                canvas.set_transform({});
            }
        }
        draw_explorer(canvas, walker * vs);
    }
}

void Habitat::draw_explorer(kit::Canvas& canvas, Vec2 position) const {
    canvas.set_transform(kit::Affine::translate(kv(position)) * kit::Affine::scale(0.98f, 0.98f));
    oval(canvas, {0, 7}, {12, 3}, kit::Color::hex("#35545465"), 3.0);
    const kit::Color legs = kit::Color::hex("#414e42");
    canvas.polyline({{-3, -7}, {-5, 7}}, 4.f, legs);
    canvas.polyline({{3, -6}, {6, 6}}, 4.f, legs);
    canvas.polygon({{-6, -17}, {5, -17}, {8, -2}, {-6, -2}}, kit::Color::hex("#a7784b"));
    canvas.polyline({{5, -14}, {-3, -3}}, 2.f, kit::Color::hex("#ead5a2"));
    canvas.disc({0, -20}, 10.f, kit::Color::hex("#6d5e43"));
    canvas.disc({0, -21}, 9.f, kit::Color::hex("#d5ba7f"));
    canvas.disc({0, -22}, 5.f, kit::Color::hex("#b4965b"));
    canvas.set_transform({});
}

}  // namespace velmora
