// The turtle's motion through the habitat scene: where it swims, what it visits and how it moves there.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/rules/decor_roles.hpp"
#include "game/rules/json.hpp"

namespace velmora {

// A 2D vector of the scene: positions in scene fractions, metric vectors, pixels. Arithmetic is per axis.
struct Vec2 {
    double x = 0.0;
    double y = 0.0;

    constexpr Vec2() = default;
    constexpr Vec2(double ax, double ay) : x(ax), y(ay) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
    constexpr Vec2 operator/(Vec2 o) const { return {x / o.x, y / o.y}; }
    constexpr Vec2 operator*(double k) const { return {x * k, y * k}; }
    constexpr Vec2 operator/(double k) const { return {x / k, y / k}; }
    constexpr Vec2& operator+=(Vec2 o) { return *this = *this + o; }
    constexpr Vec2& operator-=(Vec2 o) { return *this = *this - o; }
    constexpr Vec2& operator*=(double k) { return *this = *this * k; }
    constexpr bool operator==(const Vec2&) const = default;

    constexpr double dot(Vec2 o) const { return x * o.x + y * o.y; }
    double length() const { return std::hypot(x, y); }
    // (y, −x): with the screen's y growing downward it points to the left of the direction of travel.
    constexpr Vec2 orthogonal() const { return {y, -x}; }
    // Each axis clamped into lo..hi.
    constexpr Vec2 clamped(Vec2 lo, Vec2 hi) const {
        return {x < lo.x ? lo.x : (x > hi.x ? hi.x : x), y < lo.y ? lo.y : (y > hi.y ? hi.y : y)};
    }
};

constexpr Vec2 operator*(double k, Vec2 v) {
    return v * k;
}

// Uniform random reals for the motion. The game's own reseeds itself from entropy on every reset;
// tests install a seeded one, which restarts its sequence on every reset, or one that scripts the draws.
class MotionRandom {
public:
    virtual ~MotionRandom() = default;
    virtual void reseed() = 0;
    virtual double unit() = 0;  // uniform in [0, 1)
    double uniform(double a = 0.0, double b = 1.0) { return a + (b - a) * unit(); }
};

std::unique_ptr<MotionRandom> entropy_random();
std::unique_ptr<MotionRandom> seeded_random(std::uint64_t seed);

// One piece of a plan: a move along a curve to `point`, or a wait in place when `rate` is 0.
struct Leg {
    std::string phase;
    std::string label;
    Vec2 point;         // already clamped into LOW..HIGH
    double rate = 0.0;  // metric distance per second at speed factor 1; 0 waits in place
    double wait = 0.0;  // seconds, used when above 0
    double dry = 0.0;   // the value `dry` reaches at the leg's end
    double bend = 0.0;  // how far the path bows sideways
};

// Where the turtle may swim on one scene background, and the bank it may climb out on there. The
// shapes come from assets/scene_shapes.json, built into the program; the art pipeline paints every
// background from the same file, so the painted water and the swimmable water cannot drift apart.
struct WaterShape {
    // A lift of the dry land's lower edge: y is at least the smooth step from from.y to to.y as x
    // runs from from.x to to.x.
    struct Rise {
        Vec2 from, to;
    };
    Vec2 low, high;  // the box every swimming point is clamped into
    std::vector<Rise> rises;
    bool has_bank = false;
    Vec2 bank;        // where the turtle climbs out to bask
    Vec2 bank_exit;   // where it slides back into the water
    json bank_piece;  // the bank as an attraction record; null where there is none
    // The box of dry ground the explorer's feet keep to in a nature scene.
    Vec2 walk_low{0.08, 0.34}, walk_high{0.92, 0.86};

    // The shape of a background art name; names the file does not list get its default shape.
    static const WaterShape& of(const std::string& background);
};

// The motion object: moves one turtle through the habitat scene and decides what it does next.
// It owns its plan (the legs still to run), its cooldowns and its random generator; it draws nothing.
class Motion {
public:
    static constexpr Vec2 METRIC{1.0, 0.52};
    static constexpr Vec2 LOW{0.12, 0.21};
    static constexpr Vec2 HIGH{0.88, 0.84};
    static inline const std::vector<std::string>& STAGES = velmora::STAGES;

    // The bank of the current background, where the turtle can climb out although no piece is there
    // ("room" has one); null where there is none.
    json bank() const;

    explicit Motion(std::unique_ptr<MotionRandom> source = entropy_random());

    // The scene's shared tables, kept in the rules library so that code without a motion object can use them.
    static std::string role(const std::string& item) { return velmora::role(item); }
    static std::string artwork(const std::string& item, const std::string& fallback) {
        return velmora::artwork(item, fallback);
    }
    static double prop_size(const json& q) { return velmora::prop_size(q); }
    static double perspective(double y) { return velmora::perspective(y); }

    void reset(const json& profile, const json& individual, bool wild, std::string setting);
    double distance(Vec2 a, Vec2 b) const;
    Vec2 safe_water(Vec2 p) const;
    void step(std::string name, std::string label, Vec2 point, double rate, double wait = 0.0,
              double land = 0.0, double bend = 0.0);
    void start_leg();
    void abandon();
    void roam();
    bool allowed(const std::string& item, const json& env) const;
    std::vector<json> attractions(const json& pieces) const;
    bool consider(const json& pieces, const json& env, bool nearby);
    void visit(const json& q);
    void direct(Vec2 point, bool food);
    void decide(const json& pieces, const json& env);
    void advance(double dt, const json& pieces, const json& env);  // once per frame

    // The key under which an attraction's cooldown is kept: its item id joined with its position.
    static std::string cooldown_key(const json& q);
    // Whether two attractions are the same: every field equal, whatever the order of the keys.
    static bool same_attraction(const json& a, const json& b);

    std::unique_ptr<MotionRandom> rng;
    Vec2 pos{0.51, 0.61};
    Vec2 heading{1.0, 0.0};
    std::string activity = "缓缓游动";
    std::string phase = "roam";
    json focus;  // null when nothing is visited
    std::string kind;
    json cfg;
    double bold = 0.5;
    double curiosity = 0.5;
    bool outdoor = false;
    std::string background;
    bool resting_winter = false;
    double dry = 0.0;
    double effort = 0.0;
    double clock = 0.0;
    double elapsed = 0.0;
    double duration = 0.0;
    std::vector<Vec2> path;
    std::vector<Leg> route;
    std::map<std::string, double> cooldown;
    int last_area = -1;
    double scan_in = 0.0;
    std::vector<Vec2> splashes;
    double start_dry = 0.0;
    double target_dry = 0.0;
    double legs = 0.0;

private:
    bool light_on(const json& env) const;
    double interest(const json& q, const std::string& r, const json& pieces, const json& env) const;
    void choreograph(const json& q, Vec2 c, double dir, Vec2 side, Vec2 front, Vec2 along, Vec2 exit);
};

}  // namespace velmora
