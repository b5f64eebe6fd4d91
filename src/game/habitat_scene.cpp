// The habitat scene model: starting scenes and turtles, the per-frame animation of the turtle, the
// explorer, ripples and pellets, feeding, taps, and which decor stands in front of the turtle.
#include "game/habitat_scene.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/decor_pose.hpp"
#include "game/rules/rules.hpp"
#include "game/shaders/swimmer.hpp"

namespace velmora {
namespace {

constexpr double PI = std::numbers::pi;

double smooth(double a, double b, double x) {
    double s = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return s * s * (3.0 - 2.0 * s);
}
double sign(double x) {
    return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
}

const std::string& text_of(const json& v) {
    static const std::string none;
    return v.is_string() ? v.get_ref<const std::string&>() : none;
}

}  // namespace

HabitatScene::HabitatScene(std::unique_ptr<MotionRandom> random) : trail(std::move(random)) {}

// ---- starting afresh -------------------------------------------------------------------------------

void HabitatScene::start_scene() {
    walker = destination = EXPLORER_HOME;
    explorer_placed = false;
    task.clear();
    zoom = 1.0;
    selected = -1;
    ripples.clear();
    pellets.clear();
}

void HabitatScene::start_turtle(const std::string& species_id, const json& profile, const json& individual,
                                const std::string& world_art) {
    sid = species_id;
    pellets.clear();
    sheltered = 0.0;
    shelter = json();
    ripples.clear();
    gait = as_text(get(profile, "animation_profile"), "pond");
    trail.reset(profile, individual, outdoor, world_art);
    face = 1.0;
    body_turn = 0.0;
    current_behavior = trail.activity;
}

bool HabitatScene::evening_at(std::int64_t now, const json& env) {
    const json& light = get(env, "light");
    if (light.is_boolean() && !light.get<bool>()) return true;
    std::int64_t local = (now + 8 * 3600) % Rules::DAY;
    if (local < 0) local += Rules::DAY;
    std::int64_t hour = local / 3600;
    return hour >= 19 || hour < 6;
}

double HabitatScene::variation_of(const json& individual, const std::string& species_id) {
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

// ---- every frame -------------------------------------------------------------------------------------

StepResult HabitatScene::step(double dt, const SceneInput& in) {
    age += dt;
    StepResult done;
    done.stroke = move_turtle(dt, in);
    if (outdoor) done.reached = move_explorer(dt, in.keys);
    for (auto& r : ripples) r.second += dt;
    std::erase_if(ripples, [](const auto& r) { return r.second > RIPPLE_LIFE; });
    return done;
}

SwimmerStroke HabitatScene::move_turtle(double dt, const SceneInput& in) {
    trail.resting_winter = in.resting_winter;
    if (!editing()) trail.advance(dt, in.pieces, in.env);  // in the editor the turtle stays where it is
    current_behavior = trail.activity;

    for (Vec2 p : trail.splashes) ripples.push_back({p, 0.0});
    trail.splashes.clear();

    const std::string& phase = trail.phase;
    ease_shelter(dt, in.pieces);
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
    double force = editing() ? 0.0 : trail.effort;
    double rest = phase == "bask" || phase == "shelter" ? 0.06 : 0.16;
    swim_phase += dt * cadence * (rest + 0.96 * force);

    SwimmerStroke s;
    // Sent modulo the strokes' period: a float keeps its precision there after hours of swimming.
    s.phase = in.motion ? float(std::fmod(swim_phase, shaders::PHASE_PERIOD)) : 0.f;
    s.stroke = in.motion ? float(std::min(1.0, rest + 0.83 * force)) : 0.f;
    s.land = float(trail.dry);
    s.reach = phase == "eat" || phase == "peek" || phase == "nose" || phase == "climb" ? 1.f : 0.f;
    return s;
}

void HabitatScene::place_turtle(Vec2 view, Vec2 picture, bool motion) {
    double width = std::min(0.231 * view.x, 0.485 * view.y);
    if (outdoor) width *= 0.6;
    if (gait == "flipper") width *= 1.13;
    if (gait == "musk" || gait == "mud") width *= 0.87;
    body_width = width * Motion::perspective(trail.pos.y);

    double factor = body_width / std::max(1.0, picture.x);
    sprite.picture = picture;
    // Swimming toward or away from the viewer the turtle looks narrower.
    sprite.scale = {factor * (1.0 - 0.135 * std::abs(trail.heading.y)), factor};

    double rising = std::sin(PI * trail.dry);
    double lift = 0.043 * body_width * rising;
    if (motion)
        lift += body_width *
                (0.005 * std::sin(0.55 * swim_phase) + 0.009 * rising * std::abs(std::sin(swim_phase)));
    sprite.pos = trail.pos * view - Vec2{0.0, lift};
}

float HabitatScene::immersion() const {
    double wet = gait == "mud" || gait == "musk" || gait == "flipper" ? 0.95 : 0.78;
    return float(wet * (1.0 - trail.dry));
}

bool HabitatScene::near_turtle(Vec2 uv, Vec2 view) const {
    return turtle_shown() && ((uv - trail.pos) * view).length() <= 0.43 * sprite.drawn_width();
}

std::string HabitatScene::move_explorer(double dt, Vec2 keys) {
    // The scene's shape is known from its first frame: an explorer whose home is under water or a
    // caption starts on the nearest dry ground instead. After that it walks wherever it is sent,
    // and a zoom that brings a caption over its goal moves the goal, not the explorer at once.
    if (!explorer_placed) walker = walkable(walker);
    explorer_placed = true;
    destination = walkable(destination);
    if (mode == HabitatMode::Watch) {
        Vec2 d = keys;
        double l = d.length();
        if (l > 1.0) d = d / l, l = 1.0;
        if (l > 0.1) {
            destination = walkable(walker + d * 0.12);
            task.clear();
        }
    }
    Vec2 to = destination - walker;
    double dist = to.length(), most = 0.32 * dt;
    walker = dist <= most ? destination : walker + to * (most / dist);
    if (!task.empty() && (destination - walker).length() <= 0.005) {
        std::string done = task;
        task.clear();
        return done;
    }
    return {};
}

// ---- what the player asks for ------------------------------------------------------------------------

void HabitatScene::feed() {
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
}

void HabitatScene::approach(const std::string& activity) {
    task = activity;
    Vec2 site = activity == "gather" ? sites[0] : (activity == "observe" ? sites[1] : sites[2]);
    // A site out on the water is worked from the nearest dry ground.
    destination = walkable(site);
    ripples.push_back({site, 0.0});
}

Vec2 HabitatScene::walkable(Vec2 p) const {
    const WaterShape& shape = WaterShape::of(trail.background);
    Vec2 feet = p.clamped(shape.walk_low, shape.walk_high);
    // The view's captions lie over the scene, unzoomed; the explorer (about 0.08 of the view tall
    // above its feet) keeps out from under them at any zoom.
    Vec2 mid{0.5, 0.5};
    double z = std::max(zoom, MIN_ZOOM);
    Vec2 v = mid + (feet - mid) * z;
    for (const OverlayClearance& c : OVERLAYS)
        if (v.x >= c.low.x && v.x <= c.high.x && v.y >= c.low.y && v.y <= c.high.y) v.y = c.to_y;
    feet = mid + (v - mid) / z;
    return feet.clamped(shape.walk_low, shape.walk_high);
}

bool HabitatScene::set_zoom(double value) {
    if (!std::isfinite(value)) return false;
    zoom = std::clamp(value, MIN_ZOOM, MAX_ZOOM);
    return true;
}

TapOutcome HabitatScene::tap(Vec2 uv, Vec2 view, const std::function<int(Vec2)>& piece_at, const json& pieces,
                             const json& env) {
    if (editing()) {
        selected = -1;
        return TapOutcome::Deselected;
    }
    ripples.push_back({uv, 0.0});
    double off = ((uv - trail.pos) * view).length();

    if (!outdoor && turtle_visible && off > 0.23 * body_width) {
        int i = piece_at(uv);
        if (i >= 0) {
            const json& q = pieces[std::size_t(i)];
            if (trail.allowed(text_of(get(q, "item")), env)) {
                // Sent at once, whatever the cooldowns and the turtle's interest.
                trail.visit(q);
                pellets.clear();
                return TapOutcome::Visited;
            }
        }
    }
    if (turtle_visible && off <= 0.44 * sprite.drawn_width()) return TapOutcome::Inspected;
    if (outdoor) {
        for (std::size_t k = 0; k < sites.size(); ++k)
            if (((uv - sites[k]) * view).length() <= 28.0) {
                approach(ACTIVITIES[k]);
                return TapOutcome::Approached;
            }
        destination = walkable(uv);
        task.clear();
        return TapOutcome::Walked;
    }
    pellets.clear();
    trail.direct(uv, false);
    return TapOutcome::Called;
}

// ---- decor and the turtle ------------------------------------------------------------------------------

double HabitatScene::sway_of(int i, const json& q, Vec2 at, bool motion) const {
    if (!swaying(motion) || text_of(get(q, "art")) != "plant" ||
        Motion::role(text_of(get(q, "item"))) != "grass")
        return 0.0;
    // Grass waves gently all the time, and strongly while the turtle swims through it.
    double touch = 1.0 - smooth(0.01, 0.127 * pose::ratio(q), trail.distance(trail.pos, at));
    return 0.019 * std::sin(1.2 * age + i) + 0.092 * touch * std::sin(3.4 * age);
}

bool HabitatScene::hiding() const {
    if (trail.phase != "hide" && trail.phase != "shelter") return false;
    return !trail.focus.is_null() && Motion::role(text_of(get(trail.focus, "item"))) == "cave";
}

void HabitatScene::ease_shelter(double dt, const json& pieces) {
    if (hiding()) shelter = trail.focus;
    double step = std::max(dt, 0.0) / SHELTER_EASE;
    sheltered = std::clamp(sheltered + (hiding() ? step : -step), 0.0, 1.0);
    if (shelter.is_null() || sheltered > 0.0) return;
    // Out of sight no longer, the turtle keeps behind its shelter until it has swum clear of the
    // rock's face, so it never jumps in front of the stones it is crossing.
    bool present = false;
    if (pieces.is_array())
        for (const json& q : pieces) present = present || Motion::same_attraction(q, shelter);
    Vec2 foot{as_real(get(shelter, "x"), 0.5), as_real(get(shelter, "y"), 0.5)};
    Vec2 gap = trail.pos - foot;
    double reach = 0.11 * pose::ratio(shelter);
    if (!present || std::abs(gap.x) > reach || std::abs(gap.y) > 0.5 * reach) shelter = json();
}

double HabitatScene::turtle_opacity() const {
    double f = std::clamp(sheltered, 0.0, 1.0);
    return 1.0 - 0.85 * f * f * (3.0 - 2.0 * f);
}

bool HabitatScene::foreground_piece(const json& q) const {
    if (!turtle_visible) return false;
    // In its shelter, going in or coming out, the turtle is behind the rock: in the editor too.
    if (!shelter.is_null() && Motion::same_attraction(shelter, q)) return true;
    std::string r = Motion::role(text_of(get(q, "item")));
    bool focus = !trail.focus.is_null() && Motion::same_attraction(trail.focus, q);
    // The turtle on a stage is drawn over it.
    if (r == "bask" && (focus || trail.dry > 0.15)) return false;
    // Otherwise by ground points: a piece standing nearer the viewer than the turtle is in front.
    return as_real(get(q, "y"), 0.5) > trail.pos.y;
}

std::vector<int> HabitatScene::draw_order(const json& pieces) const {
    std::vector<int> back, front;
    int selected_piece = -1;
    int count = pieces.is_array() ? int(pieces.size()) : 0;
    for (int i = 0; i < count; ++i) {
        const json& q = pieces[std::size_t(i)];
        if (editing() && i == selected) selected_piece = i;
        else (foreground_piece(q) ? front : back).push_back(i);
    }
    // Within each side, back to front by the pieces' own ground points; equal ones keep list order.
    auto by_feet = [&](int a, int b) {
        return as_real(get(pieces[std::size_t(a)], "y"), 0.5) < as_real(get(pieces[std::size_t(b)], "y"), 0.5);
    };
    std::stable_sort(back.begin(), back.end(), by_feet);
    std::stable_sort(front.begin(), front.end(), by_feet);
    std::vector<int> order = back;
    order.push_back(TURTLE_SLOT);
    order.insert(order.end(), front.begin(), front.end());
    if (selected_piece >= 0) order.push_back(selected_piece);
    return order;
}

}  // namespace velmora
