// Stand-in pictures drawn with signed distances: each shape is filled with one antialiased pass over
// its bounding box, composited "over" in straight alpha. They are made once per view and only where a
// packaged picture is missing, so clarity wins over speed here.
#include "support/stand_in_art.hpp"

#include "game/species_layout.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace velmora::art {
namespace {

struct P {
    double x = 0, y = 0;
};
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator*(P a, double k) { return {a.x * k, a.y * k}; }
double dot(P a, P b) { return a.x * b.x + a.y * b.y; }
double len(P a) { return std::hypot(a.x, a.y); }

struct Rgb {
    double r = 0, g = 0, b = 0;
};
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb shade(Rgb c, double k) {
    return k >= 0 ? mix(c, {1, 1, 1}, k) : mix(c, {0, 0, 0}, -k);
}
Rgb hex(std::uint32_t v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }

// A small value noise, enough to give stone, bark and water floors some grain.
double hash(int x, int y, int seed) {
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xffffff) / double(0xffffff);
}
double noise(double x, double y, int seed) {
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    double fx = x - xi, fy = y - yi;
    double ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
    double a = hash(xi, yi, seed), b = hash(xi + 1, yi, seed), c = hash(xi, yi + 1, seed), d = hash(xi + 1, yi + 1, seed);
    return a + (b - a) * ux + (c - a) * uy + (a - b - c + d) * ux * uy;
}
double grain(double x, double y, int seed) {
    return 0.55 * noise(x, y, seed) + 0.3 * noise(x * 2.1, y * 2.1, seed + 1) + 0.15 * noise(x * 4.3, y * 4.3, seed + 2);
}

std::uint32_t text_hash(const std::string& s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char ch : s) h = (h ^ ch) * 16777619u;
    return h;
}

// Signed distances (negative inside), in pixels.
double ellipse(P p, P c, P r) {
    P q{(p.x - c.x) / r.x, (p.y - c.y) / r.y};
    double k = len(q);
    return (k - 1.0) * std::min(r.x, r.y);
}
// A segment a→b whose radius runs from ra to rb.
double taper(P p, P a, P b, double ra, double rb) {
    P ab = b - a;
    double h = std::clamp(dot(p - a, ab) / std::max(1e-9, dot(ab, ab)), 0.0, 1.0);
    return len(p - (a + ab * h)) - (ra + (rb - ra) * h);
}

class Sketch {
public:
    Sketch(int w, int h) {
        img.width = w;
        img.height = h;
        img.rgba.assign(std::size_t(w) * h * 4, 0);
    }

    // Fills where sdf < 0 with colour(x, y) and opacity `alpha`, within the box [x0, x1) × [y0, y1),
    // and nothing below the row `floor_y` (the foot line of decor).
    void fill(const std::function<double(P)>& sdf, const std::function<Rgb(P)>& colour, double alpha = 1.0,
              double x0 = 0, double y0 = 0, double x1 = 1e9, double y1 = 1e9, double floor_y = 1e9) {
        int ix0 = std::max(0, int(x0)), iy0 = std::max(0, int(y0));
        int ix1 = std::min(img.width, int(std::ceil(x1))), iy1 = std::min(img.height, int(std::ceil(std::min(y1, floor_y))));
        for (int y = iy0; y < iy1; ++y)
            for (int x = ix0; x < ix1; ++x) {
                P p{x + 0.5, y + 0.5};
                double cover = std::clamp(0.5 - sdf(p), 0.0, 1.0) * std::clamp(floor_y - y, 0.0, 1.0);
                if (cover <= 0) continue;
                blend(x, y, colour(p), cover * alpha);
            }
    }

    void blend(int x, int y, Rgb c, double a) {
        std::uint8_t* d = img.rgba.data() + (std::size_t(y) * img.width + x) * 4;
        double da = d[3] / 255.0;
        double oa = a + da * (1 - a);
        if (oa <= 0) return;
        auto ch = [&](int i, double s) {
            double dst = d[i] / 255.0;
            d[i] = std::uint8_t(std::lround(std::clamp((s * a + dst * da * (1 - a)) / oa, 0.0, 1.0) * 255));
        };
        ch(0, c.r), ch(1, c.g), ch(2, c.b);
        d[3] = std::uint8_t(std::lround(std::clamp(oa, 0.0, 1.0) * 255));
    }

    kit::Image img;
};

// ---- decor ------------------------------------------------------------------------------------

void stone(Sketch& s, P c, P r, Rgb base, double floor_y, int seed) {
    auto sdf = [=](P p) {
        double wob = 0.07 * std::min(r.x, r.y) * (noise(p.x / 23.0, p.y / 23.0, seed) - 0.5);
        return ellipse(p, c, r) + wob;
    };
    auto col = [=](P p) {
        double top = std::clamp((c.y - p.y) / r.y * 0.5 + 0.5, 0.0, 1.0);
        double g = grain(p.x / 9.0, p.y / 9.0, seed);
        return shade(mix(shade(base, -0.35), shade(base, 0.25), top), (g - 0.5) * 0.35);
    };
    s.fill(sdf, col, 1.0, c.x - r.x - 4, c.y - r.y - 4, c.x + r.x + 4, c.y + r.y + 4, floor_y);
}

kit::Image rock() {
    Sketch s(280, 210);
    double fy = 210 * 0.85;
    stone(s, {108, 128}, {78, 56}, hex(0x8a8f86), fy, 3);
    stone(s, {186, 146}, {62, 44}, hex(0x9a9a8c), fy, 5);
    stone(s, {146, 90}, {48, 38}, hex(0x7f877f), fy, 7);
    return s.img;
}

void bark(Sketch& s, P a, P b, double ra, double rb, double floor_y, int seed) {
    Rgb base = hex(0x6b4f33);
    P n{-(b.y - a.y), b.x - a.x};
    double nl = len(n);
    n = n * (1.0 / nl);
    auto col = [=](P p) {
        double across = dot(p - a, n) / std::max(ra, rb);
        double g = grain(p.x / 5.0, p.y / 14.0, seed);
        return shade(mix(shade(base, 0.2), shade(base, -0.4), std::clamp(across * 0.5 + 0.5, 0.0, 1.0)), (g - 0.5) * 0.45);
    };
    s.fill([=](P p) { return taper(p, a, b, ra, rb); }, col, 1.0, std::min(a.x, b.x) - ra - 2,
           std::min(a.y, b.y) - ra - 2, std::max(a.x, b.x) + ra + 2, std::max(a.y, b.y) + ra + 2, floor_y);
}

kit::Image wood() {
    Sketch s(320, 190);
    double fy = 190 * 0.85;
    bark(s, {36, 138}, {284, 120}, 22, 15, fy, 11);
    bark(s, {200, 124}, {262, 58}, 9, 4, fy, 12);
    bark(s, {110, 132}, {72, 70}, 8, 3, fy, 13);
    return s.img;
}

kit::Image plant() {
    Sketch s(220, 280);
    double fy = 280 * 0.85;
    P root{110, fy - 2};
    for (int k = 0; k < 9; ++k) {
        double f = (k + 0.5) / 9.0 - 0.5;
        double h = 150 + 70 * std::cos(f * 2.6) + 18 * hash(k, 1, 21);
        P tip{root.x + f * 190 + 20 * (hash(k, 2, 21) - 0.5), root.y - h};
        P mid{root.x + f * 80, root.y - h * 0.55};
        Rgb leaf = mix(hex(0x4f7a3a), hex(0x86a955), hash(k, 3, 21));
        auto col = [=](P p) { return shade(leaf, 0.25 * std::clamp((root.y - p.y) / h, 0.0, 1.0) - 0.1); };
        s.fill([=](P p) { return std::min(taper(p, root, mid, 5.5, 4.5), taper(p, mid, tip, 4.5, 0.6)); }, col, 1.0,
               std::min({root.x, mid.x, tip.x}) - 8, tip.y - 8, std::max({root.x, mid.x, tip.x}) + 8, root.y + 8, fy);
    }
    return s.img;
}

kit::Image hide() {
    Sketch s(300, 230);
    double fy = 230 * 0.85;
    stone(s, {150, 126}, {132, 84}, hex(0x7d8076), fy, 31);
    // The cave mouth: dark, opaque, so the turtle is hidden while it rests inside.
    auto mouth = [](P p) { return ellipse(p, {156, 170}, {56, 44}); };
    s.fill(mouth, [](P p) { return mix(hex(0x141b17), hex(0x2c342d), std::clamp((p.y - 126) / 60.0, 0.0, 1.0)); }, 1.0,
           96, 122, 216, 216, fy);
    stone(s, {70, 100}, {44, 34}, hex(0x8c8d80), fy, 33);
    return s.img;
}

kit::Image timber() {
    Sketch s(360, 210);
    double fy = 210 * 0.70;
    // A flat plank stage seen from above at a slant; its lower band holds only a faint reflection.
    auto deck = [](P p) {
        double d = taper(p, {40, 104}, {320, 92}, 40, 34);
        return d;
    };
    auto col = [](P p) {
        double g = grain(p.x / 18.0, p.y / 3.0, 41);
        double plank = std::fmod(std::fabs(p.y - 0.043 * p.x) / 16.0, 1.0);
        Rgb base = mix(hex(0x8a6440), hex(0xa67c52), g);
        return shade(base, plank < 0.1 ? -0.3 : (p.y < 90 ? 0.12 : -0.05));
    };
    s.fill(deck, col, 1.0, 0, 40, 360, 150, fy);
    s.fill([](P p) { return ellipse(p, {180, 158}, {150, 12}); }, [](P) { return hex(0xa6c2b0); }, 0.1, 0, 140, 360, 175);
    return s.img;
}

// ---- the turtle -------------------------------------------------------------------------------

// A limb drawn out of its pivot in the shared layout (game/species_layout.hpp), in pixels of a
// 768 × 576 picture; a stand-in is drawn at half that.
struct Part {
    P root;
    double angle_deg;
    double length, width;
};
Part limb_of(const layout::Part& part, double length, double width) {
    return {{part.x, part.y}, part.angle_deg, length, width};
}
using layout::A;
using layout::CX;
using layout::CY;

kit::Image turtle(const std::string& id) {
    const double k = 0.5;  // stand-in scale
    Sketch s(int(768 * k), int(576 * k));
    std::uint32_t h = text_hash(id);
    auto pick = [&](int shift) { return double((h >> shift) & 255) / 255.0; };
    Rgb shell = mix(hex(0x4e4129), hex(0x6d6a3a), pick(0));
    Rgb skin = mix(hex(0x5f6448), hex(0x747a50), pick(8));
    Rgb stripe = mix(hex(0xd8cf7a), hex(0xe0a850), pick(16));

    auto limb = [&](Part part, bool far) {
        double a = part.angle_deg * std::numbers::pi / 180.0;
        P dir{std::cos(a), std::sin(a)};
        P r = part.root * k;
        P wrist = r + dir * (part.length * 0.62 * k);
        P tip = r + dir * (part.length * k);
        Rgb c = far ? shade(skin, -0.18) : skin;
        double ra = part.width * 0.5 * k, rw = part.width * 0.34 * k, rh = part.width * 0.5 * k;
        // An arm widening into a webbed hand, darker toward the claws.
        auto sdf = [=](P p) { return std::min(taper(p, r, wrist, ra, rw), taper(p, wrist, tip - dir * rh * 0.6, rh, rh * 0.55)); };
        s.fill(sdf, [=](P p) { return shade(c, 0.14 - 0.3 * std::clamp(len(p - r) / (part.length * k), 0.0, 1.0)); }, 1.0,
               std::min(r.x, tip.x) - ra - 4, std::min(r.y, tip.y) - ra - 4, std::max(r.x, tip.x) + ra + 4,
               std::max(r.y, tip.y) + ra + 4);
        P across{-dir.y, dir.x};
        for (int toe = -1; toe <= 1; ++toe) {
            P claw = tip - dir * (rh * 0.35) + across * (toe * rh * 0.55);
            s.fill([=](P p) { return len(p - claw) - 1.6; }, [=](P) { return shade(c, -0.55); }, 0.9, claw.x - 3, claw.y - 3,
                   claw.x + 3, claw.y + 3);
        }
    };
    limb(limb_of(layout::HIND_FAR, 96, 54), true);
    limb(limb_of(layout::FRONT_FAR, 104, 50), true);
    limb(limb_of(layout::TAIL, 70, 34), false);
    // head and neck, with the yellow stripes of a pond turtle
    {
        P root = P{layout::HEAD.x - 20, layout::HEAD.y} * k;
        P head = P{layout::HEAD.x + 104, layout::HEAD.y + 2} * k;
        auto sdf = [=](P p) { return std::min(taper(p, root, head, 32 * k, 24 * k), ellipse(p, head + P{8 * k, 0}, P{42 * k, 30 * k})); };
        s.fill(sdf,
               [=](P p) {
                   double across = (p.y - head.y) / (30 * k);
                   double stripe_band = std::fabs(std::sin(across * 4.2 + 0.4));
                   Rgb base = mix(shade(skin, 0.12), shade(skin, -0.2), std::clamp(across * 0.5 + 0.5, 0.0, 1.0));
                   return stripe_band > 0.9 && p.x < head.x + 22 * k ? mix(base, stripe, 0.75) : base;
               },
               1.0, root.x - 34 * k, head.y - 40 * k, head.x + 56 * k, head.y + 40 * k);
        P eye = head + P{22 * k, -9 * k};
        s.fill([=](P p) { return len(p - eye) - 5.0 * k; }, [](P) { return hex(0x1d1a10); }, 1.0, eye.x - 8, eye.y - 8,
               eye.x + 8, eye.y + 8);
        s.fill([=](P p) { return len(p - eye - P{-1.2, -1.2}) - 1.4 * k; }, [](P) { return Rgb{1, 1, 0.9}; }, 0.8, eye.x - 6,
               eye.y - 6, eye.x + 6, eye.y + 6);
    }
    limb(limb_of(layout::HIND_NEAR, 112, 62), false);
    limb(limb_of(layout::FRONT_NEAR, 122, 58), false);
    // the shell: rim, carapace and scute seams, lit from the upper left
    P c = P{CX, CY - 8} * k;
    P rim{A * k, 124 * k};
    s.fill([=](P p) { return ellipse(p, c + P{0, 10 * k}, rim); }, [=](P) { return shade(shell, -0.45); }, 1.0, c.x - rim.x - 2,
           c.y - rim.y - 2, c.x + rim.x + 2, c.y + rim.y + 14 * k);
    s.fill([=](P p) { return ellipse(p, c, rim * 0.97); },
           [=](P p) {
               P d{(p.x - c.x) / rim.x, (p.y - c.y) / rim.y};
               double light = std::clamp(0.55 - 0.45 * d.x * 0.3 - 0.6 * d.y, 0.0, 1.0);
               double g = grain(p.x / 6.0, p.y / 6.0, int(h & 1023));
               // scute seams: a central row and the costal rows either side
               double seam = std::min({std::fabs(d.y) < 0.34 ? std::fabs(std::fmod(d.x * 2.5 + 10.25, 1.0) - 0.5) : 1.0,
                                       std::fabs(std::fabs(d.y) - 0.34), std::fabs(len(d) - 0.86)});
               Rgb base = mix(shade(shell, -0.25), shade(shell, 0.28), light);
               base = shade(base, (g - 0.5) * 0.25);
               return seam < 0.03 ? shade(base, -0.5) : base;
           },
           1.0, c.x - rim.x - 2, c.y - rim.y - 2, c.x + rim.x + 2, c.y + rim.y + 2);
    return s.img;
}

// ---- backgrounds ------------------------------------------------------------------------------

kit::Image background(const std::string& art) {
    const int w = 800, h = 450;
    kit::Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(std::size_t(w) * h * 4);
    std::uint32_t hsh = text_hash(art);
    Rgb far = hex(0x5f8f86), near = hex(0x87a886), wall = hex(0x43685f);
    if (art == "deep" || art == "river_wild") far = hex(0x1f4d63), near = hex(0x3b7088), wall = hex(0x173a4c);
    if (art == "mud" || art == "wild") far = hex(0x6b7550), near = hex(0x9a9264), wall = hex(0x545a3c);
    if (art == "tropical" || art == "lotus") far = hex(0x3f7e66), near = hex(0x7fae7e), wall = hex(0x2f5e4c);
    if (art == "estuary" || art == "estuary_wild") far = hex(0x6f8f8a), near = hex(0xb0b08c), wall = hex(0x56716c);
    Rgb bank = hex(0x9a9170), grass = hex(0x7b8a5e);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double u = (x + 0.5) / w, v = (y + 0.5) / h;
            double g = 0.7 * noise(x / 33.0, y / 22.0, int(hsh & 255)) + 0.3 * noise(x / 11.0, y / 7.0, 5);
            double pebble = noise(x / 7.5, y / 5.0, 77);
            Rgb c = v < 0.22 ? mix(wall, far, v / 0.22) : mix(far, near, std::pow((v - 0.22) / 0.78, 0.8));
            c = shade(c, (g - 0.5) * 0.22 + (pebble > 0.8 ? 0.08 : 0.0) * std::clamp((v - 0.3) * 2.0, 0.0, 1.0));
            if (art == "room") {
                // Dry land at the upper left and upper right, where the turtle cannot swim.
                double left = 0.74 - (0.74 - 0.32) * std::clamp((u - 0.1) / 0.34, 0.0, 1.0);
                double right = 0.32 + (0.57 - 0.32) * std::clamp((u - 0.62) / 0.3, 0.0, 1.0);
                double edge = std::min(v - (left - 0.06), v - (right - 0.07));
                if (edge < 0) c = mix(bank, grass, std::clamp(-edge * 6.0 + g * 0.4, 0.0, 1.0));
                else if (edge < 0.012) c = shade(bank, -0.2);
            }
            std::uint8_t* d = img.rgba.data() + (std::size_t(y) * w + x) * 4;
            d[0] = std::uint8_t(std::lround(std::clamp(c.r, 0.0, 1.0) * 255));
            d[1] = std::uint8_t(std::lround(std::clamp(c.g, 0.0, 1.0) * 255));
            d[2] = std::uint8_t(std::lround(std::clamp(c.b, 0.0, 1.0) * 255));
            d[3] = 255;
        }
    return img;
}

// ---- icons ------------------------------------------------------------------------------------

kit::Image icon(const std::string& name) {
    Sketch s(48, 48);
    auto white = [](P) { return Rgb{1, 1, 1}; };
    if (name == "bag") {
        s.fill([](P p) { return std::max(std::fabs(p.x - 24) - 14, std::fabs(p.y - 29) - 11) - 2; }, white);
        s.fill([](P p) { return std::fabs(len(p - P{24, 17}) - 7) - 2.2 + (p.y > 18 ? 100 : 0); }, white);
    } else if (name == "eye") {
        s.fill([](P p) { return std::max(ellipse(p, {24, 24}, {20, 11}), -(len(p - P{24, 24}) - 7)); }, white);
        s.fill([](P p) { return len(p - P{24, 24}) - 4; }, white);
    } else {
        s.fill([](P p) {
            P q{(p.x - 24) * 0.707 + (p.y - 24) * 0.707, -(p.x - 24) * 0.707 + (p.y - 24) * 0.707};
            return std::max(ellipse(q, {0, 0}, {18, 9}), -taper(q, {-16, 0}, {16, 0}, 1.2, 1.2));
        }, white);
    }
    return s.img;
}

}  // namespace

kit::Image stand_in_decor(const std::string& name) {
    if (name == "wood") return wood();
    if (name == "plant") return plant();
    if (name == "hide") return hide();
    if (name == "timber") return timber();
    return rock();
}

kit::Image stand_in_species(const std::string& species_id) { return turtle(species_id); }

kit::Image parts_mask(const kit::Image& picture) {
    // The layout in pixels of a 768 × 576 picture; other sizes are the same layout scaled. The pivots
    // are read as parts.json publishes them, to a tenth of a pixel, as the shader does.
    kit::Image m;
    m.width = picture.width;
    m.height = picture.height;
    m.rgba.assign(picture.rgba.size(), 0);
    double kx = layout::WIDTH / std::max(1, picture.width), ky = layout::HEIGHT / std::max(1, picture.height);
    const P shell{layout::SHELL_X, layout::SHELL_Y}, radii{layout::SHELL_RX, layout::SHELL_RY};
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            std::size_t i = (std::size_t(y) * m.width + x) * 4;
            if (picture.rgba[i + 3] == 0) continue;
            P p{(x + 0.5) * kx, (y + 0.5) * ky};
            m.rgba[i + 3] = 255;
            if (ellipse(p, shell, radii) <= 0) continue;  // the shell and body: code 0
            // The part on this side of the shell: head or tail along the axis, else a limb.
            bool front = p.x > shell.x, near = p.y > shell.y;
            double slope = std::fabs(p.y - shell.y) / std::max(1.0, std::fabs(p.x - shell.x));
            int code = slope < 0.2 ? (front ? 1 : 6) : (front ? (near ? 2 : 3) : (near ? 4 : 5));
            const layout::Part& part = layout::PARTS[code - 1];
            m.rgba[i] = std::uint8_t(code * layout::PART_STEP);
            m.rgba[i + 1] = std::uint8_t(std::clamp(len(p - P{part.x_px, part.y_px}) / part.reach, 0.0, 1.0) * 255.0 + 0.5);
        }
    return m;
}

kit::Image stand_in_background(const std::string& art) { return background(art); }
kit::Image stand_in_icon(const std::string& name) { return icon(name); }

}  // namespace velmora::art
