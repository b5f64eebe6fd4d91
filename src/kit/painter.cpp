#include "kit/painter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kit {

std::uint32_t pack(Color c) {
    auto byte = [](float v) { return std::uint32_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
}

namespace {

constexpr float AA = 1.0f;  // feather width in pixels

Vec2 normalized(Vec2 v) {
    float len = v.length();
    return len > 0 ? v / len : Vec2{0, 0};
}

// Drops consecutive points closer than a hundredth of a pixel (and a closing duplicate).
void dedupe(std::span<const Vec2> in, std::vector<Vec2>& out, bool closed) {
    out.clear();
    for (Vec2 p : in)
        if (out.empty() || distance(out.back(), p) > 0.01f) out.push_back(p);
    if (closed)
        while (out.size() > 1 && distance(out.front(), out.back()) <= 0.01f) out.pop_back();
}

float signed_area(const std::vector<Vec2>& p) {
    float a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) a += cross(p[i], p[(i + 1) % p.size()]);
    return a / 2;
}

// Miter offset direction at each point, scaled so that offsetting by it moves each adjacent edge
// by one unit (clamped at very sharp corners).
void miter_normals(const std::vector<Vec2>& p, bool closed, float outward_sign, std::vector<Vec2>& out) {
    std::size_t n = p.size();
    out.assign(n, {});
    std::size_t segments = closed ? n : n - 1;
    std::vector<Vec2> edge(segments);
    for (std::size_t i = 0; i < segments; ++i) {
        Vec2 d = normalized(p[(i + 1) % n] - p[i]);
        edge[i] = Vec2{d.y, -d.x} * outward_sign;
    }
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 a, b;
        if (closed) {
            a = edge[(i + n - 1) % n];
            b = edge[i];
        } else {
            a = edge[i == 0 ? 0 : i - 1];
            b = edge[i == n - 1 ? n - 2 : i];
        }
        Vec2 dm = (a + b) * 0.5f;
        float d2 = dot(dm, dm);
        if (d2 > 1e-6f) dm = dm * std::min(1.f / d2, 25.f);
        out[i] = dm;
    }
}

bool point_in_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    float d1 = cross(b - a, p - a), d2 = cross(c - b, p - b), d3 = cross(a - c, p - c);
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// Ear clipping of a simple polygon; returns triangles as index triples.
void triangulate(const std::vector<Vec2>& p, std::vector<std::uint32_t>& tris) {
    tris.clear();
    std::size_t n = p.size();
    if (n < 3) return;
    // A strictly convex outline (every disc and ellipse) is clipped from its first vertex on, each
    // ear fanning from the last one: the same triangles, without the search for ears, which costs
    // the square of the points (discs have up to 256).
    {
        const float sign = signed_area(p) >= 0 ? 1.f : -1.f;
        bool convex = true;
        for (std::size_t k = 0; k < n && convex; ++k) {
            const Vec2 a = p[(k + n - 1) % n], b = p[k], c = p[(k + 1) % n];
            convex = cross(b - a, c - b) * sign > 0;
        }
        if (convex) {
            const auto last = std::uint32_t(n - 1);
            for (std::uint32_t k = 0; k + 3 < n; ++k) tris.insert(tris.end(), {last, k, k + 1});
            tris.insert(tris.end(), {last - 2, last - 1, last});
            return;
        }
    }
    std::vector<std::uint32_t> idx(n);
    for (std::size_t i = 0; i < n; ++i) idx[i] = std::uint32_t(i);
    float sign = signed_area(p) >= 0 ? 1.f : -1.f;
    std::size_t guard = 0;
    while (idx.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (std::size_t k = 0; k < idx.size(); ++k) {
            std::uint32_t i0 = idx[(k + idx.size() - 1) % idx.size()], i1 = idx[k],
                          i2 = idx[(k + 1) % idx.size()];
            Vec2 a = p[i0], b = p[i1], c = p[i2];
            if (cross(b - a, c - b) * sign <= 0) continue;  // reflex or flat
            bool inside = false;
            for (std::uint32_t j : idx)
                if (j != i0 && j != i1 && j != i2 && point_in_triangle(p[j], a, b, c)) {
                    inside = true;
                    break;
                }
            if (inside) continue;
            tris.insert(tris.end(), {i0, i1, i2});
            idx.erase(idx.begin() + std::ptrdiff_t(k));
            clipped = true;
            break;
        }
        if (!clipped) break;  // not simple: give up on the rest rather than loop
    }
    if (idx.size() == 3) tris.insert(tris.end(), {idx[0], idx[1], idx[2]});
}

}  // namespace

Painter::Painter(DrawList& list, Atlas& atlas, TextEngine& text) : list_(list), atlas_(atlas), text_(text) {}

void Painter::begin(int width, int height, Color clear) {
    list_.reset(width, height, clear);
    transforms_.assign(1, Affine{});
    clips_.assign(1, Clip{{0, 0, width, height}, 0, 0, 0});
    solid_ = atlas_.white(0);
    shapes_only_ = 0;
}

void Painter::push_transform(const Affine& t) {
    transforms_.push_back(transforms_.back() * t);
}

void Painter::pop_transform() {
    if (transforms_.size() > 1) transforms_.pop_back();
}

std::uint32_t Painter::add_vertex(Vec2 p, Vec2 uv, std::uint32_t rgba, Vec2 local) {
    list_.vertices.push_back({p.x, p.y, uv.x, uv.y, rgba, local.x, local.y});
    return std::uint32_t(list_.vertices.size() - 1);
}

void Painter::add_flat(Vec2 p, std::uint32_t rgba) {
    Vertex v{p.x, p.y, 0, 0, rgba, 0, 0};
    v.shape = float(Shape::Flat);
    list_.vertices.push_back(v);
}

const TextureRegion& Painter::solid() {
    // Prefer the white block of the texture the last batch used, so solids join text batches.
    if (!list_.commands.empty()) {
        const auto& last = list_.commands.back().texture;
        if (last && last != solid_.gpu) {
            TextureRegion w = atlas_.white_for(last.get());
            if (w.gpu == last) solid_ = w;
        }
    }
    return solid_;
}

bool Painter::continues_last(std::uint32_t first) const {
    if (list_.commands.empty()) return false;
    const DrawCommand& last = list_.commands.back();
    const Clip& clip = clips_.back();
    return last.kind == DrawCommand::Kind::Triangles && last.scissor == clip.scissor &&
           last.stencil == clip.stencil && last.first + last.count == first;
}

void Painter::emit_shape(std::uint32_t first, std::uint32_t count) {
    if (count == 0) return;
    // A shape reads no texture and draws the same under every program that draws shapes: it joins
    // the open batch.
    if (continues_last(first) &&
        (!list_.commands.back().material || list_.commands.back().material->draws_shapes())) {
        list_.commands.back().count += count;
        return;
    }
    DrawCommand c;
    c.scissor = clips_.back().scissor;
    c.stencil = clips_.back().stencil;
    c.first = first;
    c.count = count;
    list_.commands.push_back(std::move(c));
    shapes_only_ = list_.commands.size();
}

void Painter::emit(const std::shared_ptr<GpuTexture>& texture, const std::shared_ptr<Material>& material,
                   std::uint32_t first, std::uint32_t count) {
    if (count == 0) return;
    const Clip& clip = clips_.back();
    if (continues_last(first)) {
        DrawCommand& last = list_.commands.back();
        if (shapes_only_ == list_.commands.size() && (!material || material->draws_shapes())) {
            // A batch of shapes alone takes the picture's texture and program.
            last.texture = texture;
            last.material = material;
            shapes_only_ = 0;
        }
        if (last.texture == texture && last.material == material) {
            last.count += count;
            return;
        }
    }
    DrawCommand c;
    c.texture = texture;
    c.material = material;
    c.scissor = clip.scissor;
    c.stencil = clip.stencil;
    c.first = first;
    c.count = count;
    list_.commands.push_back(std::move(c));
}

void Painter::push_clip(const Rect& local, float radius) {
    const Affine& t = transform();
    Vec2 corners[4] = {t.apply(local.pos()), t.apply({local.right(), local.y}),
                       t.apply({local.right(), local.bottom()}), t.apply({local.x, local.bottom()})};
    float x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    for (Vec2 c : corners)
        x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
    const Clip& parent = clips_.back();
    int ix0 = std::max(parent.scissor.x, int(std::floor(x0 + 0.001f)));
    int iy0 = std::max(parent.scissor.y, int(std::floor(y0 + 0.001f)));
    int ix1 = std::min(parent.scissor.x + parent.scissor.w, int(std::ceil(x1 - 0.001f)));
    int iy1 = std::min(parent.scissor.y + parent.scissor.h, int(std::ceil(y1 - 0.001f)));
    Clip c{{ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0)}, parent.stencil, 0, 0};
    float radius_px = radius * t.mean_scale();
    if (radius_px >= 0.5f && c.scissor.w > 0 && c.scissor.h > 0) {
        rounded_path(local, radius, 10, scratch_);
        const TextureRegion& w = solid();
        std::uint32_t base = std::uint32_t(list_.vertices.size());
        for (Vec2 p : scratch_) add_vertex(t.apply(p), w.uv.pos(), 0xFFFFFFFFu);
        std::uint32_t first = std::uint32_t(list_.indices.size());
        for (std::uint32_t i = 1; i + 1 < scratch_.size(); ++i)
            list_.indices.insert(list_.indices.end(), {base, base + i, base + i + 1});
        c.first = first;
        c.count = std::uint32_t(list_.indices.size()) - first;
        DrawCommand cmd;
        cmd.kind = DrawCommand::Kind::StencilPush;
        cmd.texture = w.gpu;
        cmd.scissor = c.scissor;
        cmd.stencil = parent.stencil;
        cmd.first = c.first;
        cmd.count = c.count;
        list_.commands.push_back(cmd);
        c.stencil = parent.stencil + 1;
    }
    clips_.push_back(c);
}

void Painter::pop_clip() {
    if (clips_.size() <= 1) return;
    Clip c = clips_.back();
    clips_.pop_back();
    if (c.count > 0) {
        DrawCommand cmd;
        cmd.kind = DrawCommand::Kind::StencilPop;
        cmd.texture = solid_.gpu;
        cmd.scissor = c.scissor;
        cmd.stencil = c.stencil;
        cmd.first = c.first;
        cmd.count = c.count;
        list_.commands.push_back(cmd);
    }
}

bool Painter::may_show(const Rect& local) const {
    const Affine& t = transform();
    Vec2 corners[4] = {t.apply(local.pos()), t.apply({local.right(), local.y}),
                       t.apply({local.right(), local.bottom()}), t.apply({local.x, local.bottom()})};
    float x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    for (Vec2 c : corners)
        x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
    const IRect& s = clips_.back().scissor;
    return x1 > s.x && y1 > s.y && x0 < s.x + s.w && y0 < s.y + s.h && s.w > 0 && s.h > 0;
}

namespace {

// The four quarter circles of a rounded rectangle, clockwise from the top right: 4 × (segments + 1)
// points, whatever the radius.
void corner_arcs(const Rect& r, float radius, int segments, std::vector<Vec2>& out) {
    const float pi = std::numbers::pi_v<float>;
    const Vec2 centres[4] = {{r.right() - radius, r.y + radius},
                             {r.right() - radius, r.bottom() - radius},
                             {r.x + radius, r.bottom() - radius},
                             {r.x + radius, r.y + radius}};
    const float start[4] = {-pi / 2, 0, pi / 2, pi};
    for (int k = 0; k < 4; ++k)
        for (int s = 0; s <= segments; ++s) {
            const float a = start[k] + (pi / 2) * float(s) / float(segments);
            out.push_back(centres[k] + Vec2{std::cos(a), std::sin(a)} * radius);
        }
}

}  // namespace

void Painter::rounded_path(const Rect& r, float radius, int segments, std::vector<Vec2>& out) const {
    out.clear();
    radius = std::clamp(radius, 0.f, std::min(r.w, r.h) / 2);
    if (radius <= 0 || segments <= 0) {
        out = {r.pos(), {r.right(), r.y}, {r.right(), r.bottom()}, {r.x, r.bottom()}};
        return;
    }
    corner_arcs(r, radius, segments, out);
}

void Painter::fill_convex_px(std::span<const Vec2> px, Color color, bool antialias) {
    if (color.a <= 0) return;
    dedupe(px, scratch2_, true);
    const auto& p = scratch2_;
    std::size_t n = p.size();
    if (n < 3) return;
    std::uint32_t col = pack(color), clear = pack(color.with_alpha(0));
    std::uint32_t base = std::uint32_t(list_.vertices.size());
    std::uint32_t first = std::uint32_t(list_.indices.size());
    if (!antialias) {
        for (Vec2 q : p) add_flat(q, col);
        for (std::uint32_t i = 1; i + 1 < n; ++i)
            list_.indices.insert(list_.indices.end(), {base, base + i, base + i + 1});
    } else {
        float sign = signed_area(p) >= 0 ? 1.f : -1.f;
        std::vector<Vec2>& normals = scratch_normals_;
        miter_normals(p, true, sign, normals);
        std::vector<std::uint32_t>& tris = scratch_tris_;
        triangulate(p, tris);
        for (std::size_t i = 0; i < n; ++i) {
            add_flat(p[i] - normals[i] * (AA * 0.5f), col);
            add_flat(p[i] + normals[i] * (AA * 0.5f), clear);
        }
        for (std::uint32_t t : tris) list_.indices.push_back(base + 2 * t);
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t j = (i + 1) % std::uint32_t(n);
            std::uint32_t ii = base + 2 * i, io = ii + 1, ji = base + 2 * j, jo = ji + 1;
            list_.indices.insert(list_.indices.end(), {ii, ji, jo, ii, jo, io});
        }
    }
    emit_shape(first, std::uint32_t(list_.indices.size()) - first);
}

void Painter::stroke_px(std::span<const Vec2> px, float width_px, Color color, bool closed) {
    if (color.a <= 0 || width_px <= 0) return;
    std::vector<Vec2> p;
    dedupe(px, p, closed);
    std::size_t n = p.size();
    if (n < 2 || (closed && n < 3)) return;
    if (width_px < 1) {
        // Hairlines keep one pixel of coverage and fade instead of thinning.
        color.a *= width_px;
        width_px = 1;
    }
    std::vector<Vec2> normals;
    miter_normals(p, closed, 1.f, normals);
    std::uint32_t col = pack(color), clear = pack(color.with_alpha(0));
    std::uint32_t base = std::uint32_t(list_.vertices.size());
    std::uint32_t first = std::uint32_t(list_.indices.size());
    float half = (width_px - AA) * 0.5f;
    bool thick = half > 0.01f;
    std::uint32_t per = thick ? 4 : 3;
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 dm = normals[i];
        if (thick) {
            add_flat(p[i] + dm * (half + AA), clear);
            add_flat(p[i] + dm * half, col);
            add_flat(p[i] - dm * half, col);
            add_flat(p[i] - dm * (half + AA), clear);
        } else {
            add_flat(p[i] + dm * AA, clear);
            add_flat(p[i], col);
            add_flat(p[i] - dm * AA, clear);
        }
    }
    std::size_t segments = closed ? n : n - 1;
    for (std::size_t s = 0; s < segments; ++s) {
        std::uint32_t a = base + std::uint32_t(s) * per, b = base + std::uint32_t((s + 1) % n) * per;
        for (std::uint32_t k = 0; k + 1 < per; ++k)
            list_.indices.insert(list_.indices.end(), {a + k, b + k, b + k + 1, a + k, b + k + 1, a + k + 1});
    }
    emit_shape(first, std::uint32_t(list_.indices.size()) - first);
}

void Painter::shape_quad(const Vec2 (&px)[4], const Vec2 (&offset)[4], const Vertex& look) {
    std::uint32_t base = std::uint32_t(list_.vertices.size());
    for (int k = 0; k < 4; ++k) {
        Vertex v = look;
        v.x = px[k].x, v.y = px[k].y;
        v.bx = offset[k].x, v.by = offset[k].y;
        list_.vertices.push_back(v);
    }
    std::uint32_t first = std::uint32_t(list_.indices.size());
    list_.indices.insert(list_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    emit_shape(first, 6);
}

void Painter::box_quad(const Rect& quad, Vec2 centre, Vec2 half_px, float radius_px, float border_px,
                       float soft_px, Color fill, Color border) {
    const Affine& t = transform();
    float s = t.mean_scale();
    const Vec2 corners[4] = {
        quad.pos(), {quad.right(), quad.y}, {quad.right(), quad.bottom()}, {quad.x, quad.bottom()}};
    Vec2 px[4], offset[4];
    for (int k = 0; k < 4; ++k) px[k] = t.apply(corners[k]), offset[k] = (corners[k] - centre) * s;
    Vertex look{};
    look.rgba = pack(fill);
    look.hw = half_px.x, look.hh = half_px.y;
    look.shape = float(Shape::Box);
    look.radius = radius_px;
    look.border = border_px;
    look.soft = soft_px;
    look.border_rgba = pack(border);
    shape_quad(px, offset, look);
}

void Painter::ellipse_px(Vec2 centre, Vec2 axis, Vec2 half_px, float ring_px, Color fill, Color ring) {
    // The quad reaches a pixel and a half past the edge, room for its anti-aliased fade.
    const float margin = 1.5f;
    const Vec2 across{-axis.y, axis.x};
    const Vec2 reach{half_px.x + margin, half_px.y + margin};
    const Vec2 signs[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    Vec2 px[4], offset[4];
    for (int k = 0; k < 4; ++k) {
        offset[k] = {signs[k].x * reach.x, signs[k].y * reach.y};
        px[k] = centre + axis * offset[k].x + across * offset[k].y;
    }
    Vertex look{};
    look.rgba = pack(fill);
    look.hw = half_px.x, look.hh = half_px.y;
    look.shape = float(Shape::Ellipse);
    look.border = ring_px;
    look.border_rgba = pack(ring);
    shape_quad(px, offset, look);
}

void Painter::ellipse(Vec2 centre, Vec2 radii, Color fill, Color ring, float ring_width) {
    bool ringed = ring.a > 0 && ring_width > 0;
    if (!(fill.a > 0) && !ringed) return;
    const Affine& t = transform();
    // The ellipse's image under the transform is an ellipse whose half-axes are the singular values
    // of the transform's linear part times the radii (its columns scaled by them).
    const Vec2 m1{t.a * radii.x, t.b * radii.x}, m2{t.c * radii.y, t.d * radii.y};
    const float p = m1.x * m1.x + m2.x * m2.x, q = m1.x * m1.y + m2.x * m2.y, r = m1.y * m1.y + m2.y * m2.y;
    const float mid = (p + r) / 2, spread = std::sqrt((p - r) * (p - r) / 4 + q * q);
    const float major = std::sqrt(std::max(0.f, mid + spread)),
                minor = std::sqrt(std::max(0.f, mid - spread));
    const float angle = 0.5f * std::atan2(2 * q, p - r);
    if (!(major > 0)) return;
    float ring_px = ringed ? ring_width * t.mean_scale() : 0;
    if (ringed && ring_px < 1) {
        // Hairlines keep one pixel of coverage and fade instead of thinning, as strokes do.
        ring.a *= ring_px;
        ring_px = 1;
    }
    const Vec2 c = t.apply(centre);
    const float grow = ring_px / 2;  // a ring is centred on the edge
    const float out = major + grow + 2;
    const IRect& s = clips_.back().scissor;
    if (c.x + out <= s.x || c.y + out <= s.y || c.x - out >= s.x + s.w || c.y - out >= s.y + s.h) return;
    ellipse_px(c, {std::cos(angle), std::sin(angle)}, {major + grow, std::max(minor, 0.01f) + grow}, ring_px,
               ringed && !(fill.a > 0) ? ring.with_alpha(0) : fill, ringed ? ring : fill.with_alpha(0));
}

void Painter::box(const Rect& local, const BoxStyle& style) {
    if (local.w <= 0 || local.h <= 0 || !style.draws_anything()) return;
    float reach = style.shadow.a > 0 ? style.shadow_size + std::max(std::fabs(style.shadow_offset.x),
                                                                    std::fabs(style.shadow_offset.y))
                                     : 0;
    if (!may_show(
            {local.x - reach - 1, local.y - reach - 1, local.w + 2 * reach + 2, local.h + 2 * reach + 2}))
        return;
    const Affine& t = transform();
    if (std::fabs(t.a - t.d) < 1e-4f && std::fabs(t.b + t.c) < 1e-4f && t.mean_scale() > 0) {
        // A similarity (move, turn, uniform scale): the box is one quad measured by its distance field.
        float s = t.mean_scale();
        float radius = std::clamp(style.radius, 0.f, std::min(local.w, local.h) / 2);
        float margin = 1.5f / s;  // room for the anti-aliased edge
        if (style.shadow.a > 0 && style.shadow_size > 0) {
            Rect r{local.x + style.shadow_offset.x, local.y + style.shadow_offset.y, local.w, local.h};
            float grow = style.shadow_size + margin;
            box_quad({r.x - grow, r.y - grow, r.w + 2 * grow, r.h + 2 * grow}, r.centre(), r.size() * (s / 2),
                     radius * s, 0, std::max(1.01f, style.shadow_size * s), style.shadow, TRANSPARENT);
        }
        bool bordered = style.border.a > 0 && style.border_width > 0;
        if (style.fill.a > 0 || bordered) {
            float bw = bordered ? std::min(style.border_width, std::min(local.w, local.h) / 2) * s : 0;
            box_quad({local.x - margin, local.y - margin, local.w + 2 * margin, local.h + 2 * margin},
                     local.centre(), local.size() * (s / 2), radius * s, bw, 1, style.fill,
                     bordered ? style.border : style.fill.with_alpha(0));
        }
        return;
    }
    float scale = t.mean_scale();
    float radius = std::clamp(style.radius, 0.f, std::min(local.w, local.h) / 2);
    std::vector<Vec2> path, px;
    auto to_px = [&](const std::vector<Vec2>& in) {
        px.resize(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) px[i] = t.apply(in[i]);
    };
    if (style.shadow.a > 0 && style.shadow_size > 0) {
        // A soft shadow: solid under the box's own shape, fading to nothing `shadow_size` out.
        Rect inner{local.x + style.shadow_offset.x, local.y + style.shadow_offset.y, local.w, local.h};
        Rect outer{inner.x - style.shadow_size, inner.y - style.shadow_size, inner.w + 2 * style.shadow_size,
                   inner.h + 2 * style.shadow_size};
        const int segs = 10;
        std::vector<Vec2> ip, op;
        auto corner_path = [&](const Rect& r, float rad, std::vector<Vec2>& out) {
            // Always 4 * (segs + 1) points so inner and outer match point for point.
            out.clear();
            corner_arcs(r, rad, segs, out);
            for (Vec2& p : out) p = t.apply(p);
        };
        corner_path(inner, radius, ip);
        corner_path(outer, radius + style.shadow_size, op);
        std::uint32_t col = pack(style.shadow), clear = pack(style.shadow.with_alpha(0));
        std::uint32_t base = std::uint32_t(list_.vertices.size());
        std::uint32_t first = std::uint32_t(list_.indices.size());
        std::uint32_t n = std::uint32_t(ip.size());
        for (std::uint32_t i = 0; i < n; ++i) {
            add_flat(ip[i], col);
            add_flat(op[i], clear);
        }
        for (std::uint32_t i = 1; i + 1 < n; ++i)
            list_.indices.insert(list_.indices.end(), {base, base + 2 * i, base + 2 * (i + 1)});
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t j = (i + 1) % n;
            std::uint32_t ii = base + 2 * i, io = ii + 1, ji = base + 2 * j, jo = ji + 1;
            list_.indices.insert(list_.indices.end(), {ii, ji, jo, ii, jo, io});
        }
        emit_shape(first, std::uint32_t(list_.indices.size()) - first);
    }
    int segs = radius * scale >= 0.5f ? style.corner_segments : 0;
    if (style.fill.a > 0) {
        rounded_path(local, radius, segs, path);
        to_px(path);
        fill_convex_px(px, style.fill);
    }
    if (style.border.a > 0 && style.border_width > 0) {
        float bw = std::min(style.border_width, std::min(local.w, local.h) / 2);
        Rect mid = local.inset(bw / 2);
        rounded_path(mid, std::max(0.f, radius - bw / 2), segs, path);
        to_px(path);
        stroke_px(px, bw * scale, style.border, true);
    }
}

void Painter::disc(Vec2 centre, float radius, Color color) {
    if (radius <= 0 || color.a <= 0) return;
    ellipse(centre, {radius, radius}, color);
}

void Painter::fill_polygon(std::span<const Vec2> points, Color color) {
    std::vector<Vec2> px(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) px[i] = transform().apply(points[i]);
    fill_convex_px(px, color);  // triangulates by ear clipping, so concave shapes work too
}

void Painter::polyline(std::span<const Vec2> points, float width, Color color, bool closed) {
    std::vector<Vec2> px(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) px[i] = transform().apply(points[i]);
    stroke_px(px, width * transform().mean_scale(), color, closed);
}

void Painter::image(const TextureRegion& region, const Rect& local, Rect uv, Color tint,
                    const std::shared_ptr<Material>& material) {
    if (local.w == 0 || local.h == 0 || (!region.valid() && !material)) return;
    if (!may_show({std::min(local.x, local.right()), std::min(local.y, local.bottom()), std::fabs(local.w),
                   std::fabs(local.h)}))
        return;
    const Affine& t = transform();
    TextureRegion r = region.valid() ? region : solid();
    Rect ruv = r.uv;
    auto map = [&](float u, float v) { return Vec2{ruv.x + u * ruv.w, ruv.y + v * ruv.h}; };
    std::uint32_t col = pack(tint);
    std::uint32_t base = std::uint32_t(list_.vertices.size());
    add_vertex(t.apply(local.pos()), map(uv.x, uv.y), col, {0, 0});
    add_vertex(t.apply({local.right(), local.y}), map(uv.right(), uv.y), col, {1, 0});
    add_vertex(t.apply({local.right(), local.bottom()}), map(uv.right(), uv.bottom()), col, {1, 1});
    add_vertex(t.apply({local.x, local.bottom()}), map(uv.x, uv.bottom()), col, {0, 1});
    std::uint32_t first = std::uint32_t(list_.indices.size());
    list_.indices.insert(list_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    emit(r.gpu, material, first, 6);
}

void Painter::text_run(const TextEngine::Run& run, Vec2 local_top_left, Color color) {
    if (!run.region.valid() || color.a <= 0) return;
    const Affine& t = transform();
    {
        float s = t.mean_scale();
        if (s > 0 &&
            !may_show({local_top_left.x, local_top_left.y, float(run.width) / s, float(run.height) / s}))
            return;
    }
    Vec2 p = t.apply(local_top_left);
    Vec2 ax = normalized({t.a, t.b}), ay = normalized({t.c, t.d});
    if (t.axis_aligned()) p = {std::round(p.x), std::round(p.y)};  // crisp: texels on pixels
    Vec2 dx = ax * float(run.width), dy = ay * float(run.height);
    const Rect& uv = run.region.uv;
    std::uint32_t col = pack(color);
    std::uint32_t base = std::uint32_t(list_.vertices.size());
    add_vertex(p, uv.pos(), col);
    add_vertex(p + dx, {uv.right(), uv.y}, col);
    add_vertex(p + dx + dy, {uv.right(), uv.bottom()}, col);
    add_vertex(p + dy, {uv.x, uv.bottom()}, col);
    std::uint32_t first = std::uint32_t(list_.indices.size());
    list_.indices.insert(list_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    emit(run.region.gpu, nullptr, first, 6);
}

}  // namespace kit
