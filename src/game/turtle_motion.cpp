// The turtle's motion: legs along Bézier curves, roaming, visits choreographed by the piece's role,
// and the choices between them.
#include "game/turtle_motion.hpp"

#include <algorithm>
#include <numbers>
#include <random>
#include <stdexcept>

namespace velmora {

// assets/scene_shapes.json as built into the program (the build writes it into a generated source).
extern const char SCENE_SHAPES_TEXT[];

namespace {

constexpr double DEG = std::numbers::pi / 180.0;

double smooth(double a, double b, double x) {
    double s = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return s * s * (3.0 - 2.0 * s);
}

double lerp(double u, double v, double w) {
    return u + (v - u) * w;
}
Vec2 lerp(Vec2 u, Vec2 v, double w) {
    return u + (v - u) * w;
}

double sign(double x) {
    return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
}

Vec2 bezier(const std::vector<Vec2>& p, double t) {
    double u = 1.0 - t;
    return p[0] * (u * u * u) + p[1] * (3.0 * u * u * t) + p[2] * (3.0 * u * t * t) + p[3] * (t * t * t);
}

Vec2 centre(const json& q) {
    return {as_real(get(q, "x"), 0.5), as_real(get(q, "y"), 0.5)};
}

bool is_bank(const json& q) {
    return is_true(get(q, "bank"));
}

const json& profile_value(const json& cfg, const char* group, const char* key) {
    return get(get(cfg, group), key);
}

class EntropyRandom final : public MotionRandom {
public:
    EntropyRandom() { reseed(); }
    void reseed() override {
        std::random_device rd;
        engine_.seed((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    }
    double unit() override { return dist_(engine_); }

private:
    std::mt19937_64 engine_;
    std::uniform_real_distribution<double> dist_{0.0, 1.0};
};

class SeededRandom final : public MotionRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : seed_(seed), engine_(seed) {}
    void reseed() override { engine_.seed(seed_); }
    double unit() override { return dist_(engine_); }

private:
    std::uint64_t seed_;
    std::mt19937_64 engine_;
    std::uniform_real_distribution<double> dist_{0.0, 1.0};
};

Vec2 pair_of(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        throw std::runtime_error("scene shapes: " + where + " must be a pair of numbers");
    return {v[0].get<double>(), v[1].get<double>()};
}

WaterShape read_shape(const json& record, const std::string& where, const WaterShape* fallback = nullptr) {
    const json& water = get(record, "water");
    WaterShape shape;
    const json& walk = get(record, "walk");
    if (walk.is_object()) {
        Vec2 wx = pair_of(get(walk, "x"), where + ".walk.x"), wy = pair_of(get(walk, "y"), where + ".walk.y");
        shape.walk_low = {wx.x, wy.x};
        shape.walk_high = {wx.y, wy.y};
    } else if (fallback) {
        shape.walk_low = fallback->walk_low;
        shape.walk_high = fallback->walk_high;
    }
    Vec2 xs = pair_of(get(water, "x"), where + ".water.x"), ys = pair_of(get(water, "y"), where + ".water.y");
    shape.low = {xs.x, ys.x};
    shape.high = {xs.y, ys.y};
    const json& rises = get(water, "rises");
    if (rises.is_array())
        for (std::size_t i = 0; i < rises.size(); ++i) {
            std::string at = where + ".water.rises[" + std::to_string(i) + "]";
            shape.rises.push_back(
                {pair_of(get(rises[i], "from"), at + ".from"), pair_of(get(rises[i], "to"), at + ".to")});
        }
    const json& bank = get(record, "bank");
    if (bank.is_object()) {
        shape.has_bank = true;
        shape.bank = pair_of(get(bank, "at"), where + ".bank.at");
        shape.bank_exit = pair_of(get(bank, "exit"), where + ".bank.exit");
        shape.bank_piece = json{{"item", "stone3"},  {"art", "rock"},     {"angle", 0},
                                {"x", shape.bank.x}, {"y", shape.bank.y}, {"bank", true}};
    }
    return shape;
}

struct SceneShapes {
    WaterShape fallback;
    std::map<std::string, WaterShape, std::less<>> scenes;
};

// Parsed once: the text is part of the program, so a fault in it is our build's, found by the first
// test that moves a turtle.
const SceneShapes& scene_shapes() {
    static const SceneShapes shapes = [] {
        json all = json::parse(SCENE_SHAPES_TEXT);
        SceneShapes out;
        out.fallback = read_shape(get(all, "default"), "default");
        const json& scenes = get(all, "scenes");
        if (scenes.is_object())
            for (auto it = scenes.begin(); it != scenes.end(); ++it)
                out.scenes.emplace(it.key(), read_shape(it.value(), "scenes." + it.key(), &out.fallback));
        return out;
    }();
    return shapes;
}

}  // namespace

const WaterShape& WaterShape::of(const std::string& background) {
    const SceneShapes& all = scene_shapes();
    auto it = all.scenes.find(background);
    return it == all.scenes.end() ? all.fallback : it->second;
}

std::unique_ptr<MotionRandom> entropy_random() {
    return std::make_unique<EntropyRandom>();
}
std::unique_ptr<MotionRandom> seeded_random(std::uint64_t seed) {
    return std::make_unique<SeededRandom>(seed);
}

json Motion::bank() const {
    return WaterShape::of(background).bank_piece;
}

Motion::Motion(std::unique_ptr<MotionRandom> source) : rng(source ? std::move(source) : entropy_random()) {}

std::string Motion::cooldown_key(const json& q) {
    return as_text(get(q, "item")) + "(" + as_text(get(q, "x")) + ", " + as_text(get(q, "y")) + ")";
}

bool Motion::same_attraction(const json& a, const json& b) {
    // The state keeps its keys in order, but a piece re-read from a server reply may list them
    // differently; only the contents decide whether it is the piece the turtle set out to visit.
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !same_attraction(it.value(), *other)) return false;
        }
        return true;
    }
    return a == b;
}

void Motion::reset(const json& profile, const json& individual, bool wild, std::string setting) {
    cfg = profile;
    outdoor = wild;
    background = std::move(setting);
    bold = as_real(get(individual, "bold"), 0.5);
    curiosity = as_real(get(individual, "explore"), 0.52);
    rng->reseed();
    pos = wild ? Vec2{0.57, 0.59} : Vec2{0.51, 0.61};
    heading = {1.0, 0.0};
    dry = 0.0;
    clock = 0.0;
    cooldown.clear();
    splashes.clear();
    last_area = -1;
    roam();
}

double Motion::distance(Vec2 a, Vec2 b) const {
    return ((a - b) * METRIC).length();
}

Vec2 Motion::safe_water(Vec2 p) const {
    const WaterShape& shape = WaterShape::of(background);
    Vec2 q = p.clamped(shape.low, shape.high);
    // Where the background's dry land reaches down into the box (the room's upper corners), the water
    // only begins below it.
    for (const WaterShape::Rise& r : shape.rises)
        q.y = std::max(q.y, lerp(r.from.y, r.to.y, smooth(r.from.x, r.to.x, q.x)));
    return q;
}

void Motion::step(std::string name, std::string label, Vec2 point, double rate, double wait, double land,
                  double bend) {
    route.push_back(Leg{std::move(name), std::move(label), point.clamped(LOW, HIGH), rate, wait, land, bend});
}

void Motion::start_leg() {
    if (route.empty()) return;
    Leg leg = std::move(route.front());
    route.erase(route.begin());
    phase = leg.phase;
    activity = leg.label;
    start_dry = dry;
    target_dry = leg.dry;
    elapsed = 0.0;

    Vec2 delta = (leg.point - pos) * METRIC;
    double length = delta.length();
    legs = leg.rate;
    duration = leg.wait > 0.0 ? leg.wait : std::max(0.35, length / std::max(0.001, leg.rate));

    Vec2 bow = delta.orthogonal() * leg.bend;
    Vec2 departure = delta * 0.31;
    // A turtle already facing forward leaves along the way it faces instead of pivoting on the spot.
    if (heading.dot(delta) > 0.0 && length > 0.045)
        departure = lerp(departure, heading * (length * 0.29), 0.58);
    path = {pos, (pos + (departure + bow) / METRIC).clamped(LOW, HIGH),
            (leg.point + (delta * -0.33 + bow) / METRIC).clamped(LOW, HIGH), leg.point};

    if (phase == "climb" || phase == "weave" || phase == "dip" || phase == "surface") splashes.push_back(pos);
}

void Motion::abandon() {
    route.clear();
    focus = json();
    kind.clear();
    if (dry > 0.08) step("dip", "滑入水中", safe_water(pos + Vec2{0.035 * sign(heading.x), 0.14}), 0.06);
}

void Motion::roam() {
    abandon();
    double wanted = 0.15 + 0.19 * curiosity;
    Vec2 best;
    double best_score = 0.0;
    int best_cell = -1;
    for (int i = 0; i < 9; ++i) {
        double x = rng->uniform(0.15, 0.85);
        double y = rng->uniform(0.31, 0.84);
        Vec2 p = safe_water({x, y});
        double d = distance(pos, p);
        int cell = static_cast<int>(3.0 * p.x) + 3 * static_cast<int>(4.0 * p.y);
        double score = rng->uniform(0.0, 0.32) - std::abs(d - wanted);
        // Spread the roaming over the tank: a new cell is preferred, and a target next to the turtle is no
        // trip.
        if (cell == last_area) score -= 0.28;
        if (d < 0.105) score -= 0.5;
        if (i == 0 || score > best_score) {
            best = p;
            best_score = score;
            best_cell = cell;
        }
    }
    last_area = best_cell;

    std::string label = is_true(profile_value(cfg, "movement_profile", "bottom")) ? "底栖探索"
                        : as_text(get(cfg, "animation_profile")) == "flipper"     ? "鳍肢巡游"
                                                                                  : "水域探索";
    double rate = rng->uniform(0.032, 0.055);
    double bend = rng->uniform(-0.32, 0.32);
    step("roam", label, best, rate, 0.0, 0.0, bend);
    if (rng->uniform() < 0.38) step("idle", "水中静息", best, 0.0, rng->uniform(1.4, 4.3));
    start_leg();
}

bool Motion::light_on(const json& env) const {
    // A record that never switched the light has it on, as the tank starts.
    const json& light = get(env, "light");
    return !(light.is_boolean() && !light.get<bool>());
}

bool Motion::allowed(const std::string& item, const json& env) const {
    if (role(item) != "bask") return true;
    return as_text(get(cfg, "basking_behavior")) != "禁止陆栖晒背" &&
           as_text(get(cfg, "animation_profile")) != "flipper" && light_on(env) && !resting_winter &&
           as_real(get(env, "waste")) < 0.72;
}

std::vector<json> Motion::attractions(const json& pieces) const {
    std::vector<json> out;
    if (pieces.is_array()) out.assign(pieces.begin(), pieces.end());
    if (json b = bank(); !b.is_null()) out.push_back(std::move(b));
    return out;
}

double Motion::interest(const json& q, const std::string& r, const json& pieces, const json& env) const {
    double value = 0.55 + 0.36 * curiosity;
    if (r == "bask") {
        value = as_text(get(cfg, "basking_behavior")) == "偶尔晒背"  ? 0.32
                : as_text(get(cfg, "animation_profile")) == "slider" ? 0.99
                                                                     : 0.9;
    } else if (r == "cave") {
        value = (as_real(get(env, "waste")) > 0.72 || !light_on(env)) ? 0.99 : 0.94 - 0.49 * bold;
    } else if (r == "bed") {
        value = is_true(profile_value(cfg, "movement_profile", "bottom")) ? 0.96 : 0.56;
    } else if (r == "grass") {
        value = 0.7 + 0.28 * curiosity;
    }
    if (is_bank(q)) value *= (pieces.is_array() && !pieces.empty()) ? 0.58 : 0.9;
    // In winter rest the turtle keeps to its hiding places and has little interest in anything else.
    if (resting_winter && r != "cave") value *= 0.26;
    return value;
}

bool Motion::consider(const json& pieces, const json& env, bool nearby) {
    if (outdoor) return false;
    // The look around runs five times a second while roaming, so the attractions are walked in place
    // rather than copied, and the cheap reach test comes before the cooldown key is built.
    const json& here_bank = WaterShape::of(background).bank_piece;
    std::vector<const json*> all;
    if (pieces.is_array()) {
        all.reserve(pieces.size() + 1);
        for (const json& q : pieces) all.push_back(&q);
    }
    if (!here_bank.is_null()) all.push_back(&here_bank);

    const json* winner = nullptr;
    double best = 0.0;
    for (const json* q : all) {
        Vec2 c = centre(*q);
        double d = distance(pos, c);
        std::string item = as_text(get(*q, "item"));
        std::string r = role(item);
        if (nearby) {
            double reach = (r == "bask" || r == "cave") ? 0.158 : 0.118;
            if (d > reach * perspective(c.y) * std::sqrt(prop_size(*q))) continue;
        }
        std::string key = cooldown.empty() ? std::string() : cooldown_key(*q);
        auto cool = key.empty() ? cooldown.end() : cooldown.find(key);
        if (cool != cooldown.end() && clock < cool->second) continue;
        if (!allowed(item, env)) continue;
        double want = interest(*q, r, pieces, env);
        if (nearby && rng->uniform() > want) {
            cooldown[key.empty() ? cooldown_key(*q) : key] = clock + rng->uniform(7.0, 13.0);
            continue;
        }
        double score = want * (1.0 - d) + rng->uniform(0.0, 0.33);
        if (!winner || score > best) {
            winner = q;
            best = score;
        }
    }
    if (!winner) return false;
    visit(*winner);
    return true;
}

void Motion::visit(const json& q) {
    abandon();
    std::erase_if(cooldown, [&](const auto& entry) { return entry.second < clock; });
    focus = q;
    kind = role(as_text(get(q, "item")));
    bool on_bank = is_bank(q);

    Vec2 c = centre(q);
    // The turtle comes in on the dir side and leaves on the other; near the walls it always turns inward.
    double dir = pos.x < c.x ? 1.0 : -1.0;
    if (c.x < 0.19 || on_bank) dir = -1.0;
    if (c.x > 0.81) dir = 1.0;

    double r = perspective(c.y) * prop_size(q);
    double yaw = as_real(get(q, "angle"), 0.0) * DEG;
    double cy = std::cos(yaw), sy = std::sin(yaw);
    Vec2 side = Vec2{0.082 * dir * (0.6 + 0.4 * std::abs(cy)), 0.037 * dir * sy * sign(cy)} * r;
    Vec2 front = Vec2{0.0, 0.095} * r;
    Vec2 along = Vec2{0.078 * cy, 0.061 * sy} * r;
    if (along.x * dir < 0.0) along = -along;

    Vec2 entry = c - side + 0.55 * front;
    Vec2 exit = on_bank ? WaterShape::of(background).bank_exit : safe_water(c + 1.25 * side + 1.23 * front);

    if (distance(pos, c) > 0.132 * r)
        step("approach", "靠近造景", entry, 0.05, 0.0, 0.0, rng->uniform(-0.16, 0.16));
    choreograph(q, c, dir, side, front, along, exit);

    cooldown[cooldown_key(q)] = clock + rng->uniform(35.0, 56.0);
    start_leg();
}

void Motion::choreograph(const json& q, Vec2 c, double dir, Vec2 side, Vec2 front, Vec2 along, Vec2 exit) {
    if (kind == "bask") {
        Vec2 lip = c - 0.86 * side + 0.56 * front;
        Vec2 seat = c - (is_bank(q) ? 0.46 : 0.57) * front;
        if (distance(pos, lip) > 0.041) step("shore", "探向台边", lip, 0.041);
        step("climb", "攀上晒台", seat, 0.03, 0.0, 1.0, -0.11 * dir);
        step("bask", "停栖晒背", seat, 0.0, rng->uniform(6.8, 13.0), 1.0);
        step("dip", "滑入水中", exit, 0.066, 0.0, 0.0, 0.1 * dir);
    } else if (kind == "grass") {
        step("weave", "钻进草丛", c + 0.34 * along - 0.23 * front, 0.044, 0.0, 0.0, 0.31 * dir);
        step("peek", "叶间探头", c + 0.52 * along - 0.43 * front, 0.018);
        step("weave", "草间嬉游", c - 0.51 * along + 0.14 * front, 0.038, 0.0, 0.0, -0.54 * dir);
        step("surface", "拨叶游出", safe_water(c - 1.38 * side + front), 0.049);
    } else if (kind == "cave") {
        Vec2 nook = c + 0.19 * front;
        step("hide", "探入洞口", nook, 0.033);
        step("shelter", "隐蔽休息", nook, 0.0, rng->uniform(4.8, 10.3));
        step("surface", "探出洞口", exit, 0.038);
    } else if (kind == "root") {
        step("circle", "绕过沉木", c + 0.35 * along - 0.51 * front, 0.037, 0.0, 0.0, 0.27 * dir);
        step("surface", "沿木游出", exit, 0.041, 0.0, 0.0, 0.32 * dir);
    } else if (kind == "bed") {
        step("forage", "贴底搜寻", c - 0.43 * side + 0.65 * front, 0.032);
        step("nose", "探看石隙", c + 0.45 * side + 0.52 * front, 0.019, 0.0, 0.0, 0.29 * dir);
        step("surface", "沿滩离开", exit, 0.039);
    } else if (kind == "flow") {
        Vec2 hold = c - 0.62 * side + 0.3 * front;
        step("current", "逆流轻游", hold, 0.038);
        step("hover", "迎流悬停", hold, 0.0, 2.7);
        step("surface", "顺流滑行", exit, 0.067, 0.0, 0.0, 0.3);
    } else {
        step("inspect", "近旁探看", c - side + 0.28 * front, 0.031);
        step("surface", "侧身绕过", exit, 0.046, 0.0, 0.0, -0.3 * dir);
    }
}

void Motion::direct(Vec2 point, bool food) {
    abandon();
    Vec2 target = safe_water(point);
    double bend = rng->uniform(-0.12, 0.12);
    if (food) {
        step("feed", "正在觅食", target, 0.091, 0.0, 0.0, bend);
        step("eat", "水边进食", target, 0.0, 1.9);
    } else {
        step("call", "靠近水面", target, 0.068, 0.0, 0.0, bend);
    }
    start_leg();
}

void Motion::decide(const json& pieces, const json& env) {
    if (!outdoor) {
        bool furnished = pieces.is_array() && !pieces.empty();
        bool choose = as_real(get(env, "waste")) > 0.72 || rng->uniform() < (furnished ? 0.66 : 0.3);
        if (choose && consider(pieces, env, false)) return;
    }
    roam();
}

void Motion::advance(double dt, const json& pieces, const json& env) {
    // A stalled or backward clock must not run the turtle backwards along its curve.
    if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
    if (path.size() != 4) decide(pieces, env);  // advanced before any reset: start the first leg now

    clock += dt;
    scan_in -= dt;

    if (!focus.empty()) {
        bool present = is_bank(focus);
        if (!present && pieces.is_array())
            present = std::any_of(pieces.begin(), pieces.end(),
                                  [&](const json& q) { return same_attraction(q, focus); });
        if (!present || !allowed(as_text(get(focus, "item")), env)) roam();
    }

    if (phase == "roam" && scan_in <= 0.0) {
        scan_in = 0.21;
        consider(pieces, env, true);
    }

    double speed = 1.0;
    if (legs != 0.0) {
        speed = as_real(profile_value(cfg, "movement_profile", "speed"), 1.0) *
                (0.85 + 0.34 * as_real(get(env, "flow")));
        if (resting_winter && phase != "feed" && phase != "call") speed *= 0.38;
    }

    elapsed = std::min(duration, elapsed + dt * speed);
    double f = duration > 0.0 ? std::clamp(elapsed / duration, 0.0, 1.0) : 1.0;
    double t = lerp(f, smooth(0.0, 1.0, f), 0.81);

    Vec2 next = bezier(path, t);
    if (phase == "roam") next = lerp(next, safe_water(next), smooth(0.0, 0.55, t));
    dry = lerp(start_dry, target_dry, smooth(0.04, 0.94, f));

    Vec2 movement = (next - pos) * METRIC;
    double moved = movement.length();
    pos = next;
    if (moved > 0.000001) {
        double limit = dt * (phase == "weave" ? 3.2 : 2.25);
        double from = std::atan2(heading.y, heading.x);
        double turn = std::remainder(std::atan2(movement.y, movement.x) - from, 2.0 * std::numbers::pi);
        double to = from + std::clamp(turn, -limit, limit);
        heading = {std::cos(to), std::sin(to)};
    }

    double exertion = std::clamp(moved / std::max(dt * 0.054, 0.00001), 0.0, 1.2);
    if (phase == "hover") exertion = 0.47;
    if (phase == "climb") exertion = std::max(exertion, 0.58);
    effort += (exertion - effort) * (1.0 - std::exp(-6.0 * dt));

    if (elapsed >= duration) {
        if (phase == "dip") splashes.push_back(pos);
        if (!route.empty())
            start_leg();
        else
            decide(pieces, env);
    }
}

}  // namespace velmora
