#include "ui/illustration_mat.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/style.hpp"

namespace velmora {

namespace {

constexpr int RING_SEGMENTS = 90;

std::vector<kit::Vec2> ring(kit::Vec2 centre, float radius) {
    std::vector<kit::Vec2> pts;
    pts.reserve(RING_SEGMENTS);
    for (int i = 0; i < RING_SEGMENTS; ++i) {
        const double a = 2 * std::numbers::pi * i / RING_SEGMENTS;
        pts.push_back({centre.x + radius * float(std::cos(a)), centre.y + radius * float(std::sin(a))});
    }
    return pts;
}

}  // namespace

std::vector<SpecimenMat::Stroke> SpecimenMat::marks(float w, float h) {
    std::vector<Stroke> out;
    const float r = std::min(0.32f * w, 0.43f * h);
    const kit::Vec2 centre{0.49f * w, 0.5f * h};
    for (float k : {0.8f, 1.05f}) out.push_back({ring(centre, k * r), 1, 0.36f, true});

    // The bottom ruler: every fourth tick, counting the first as tick 0, stands taller.
    int tick = 0;
    for (int x = 13; float(x) < w - 12; x += 15, ++tick) {
        const float top = tick % 4 == 0 ? h - 10 : h - 7;
        out.push_back({{{float(x), h - 5}, {float(x), top}}, 1, 0.7f, false});
    }
    for (int y = 18; float(y) < h - 20; y += 14) out.push_back({{{6, float(y)}, {10, float(y)}}, 1, 0.48f, false});
    return out;
}

void SpecimenMat::draw(kit::Painter& p) {
    p.box({0, 0, size.x, size.y}, style::box(paper, 10));
    for (const Stroke& s : marks(size.x, size.y)) p.polyline(s.points, s.width, accent.with_alpha(accent.a * s.opacity), s.closed);
}

SpecimenMat* specimen_mat(kit::Widget* parent, kit::Rect box) {
    return style::at(parent, std::make_unique<SpecimenMat>(), box);
}

}  // namespace velmora
