#pragma once
// The painter turns widget drawing (boxes, discs, lines, polygons, pictures, text) into the frame's
// draw list. It owns the transform and clip stacks of one frame. Boxes, discs and ellipses are single
// quads whose edges the shader finds by distance; lines and polygons are anti-aliased by a one-pixel
// feathered rim in window pixels. Shapes read no texture, so they join whatever batch is open.
#include <memory>
#include <span>
#include <vector>

#include "kit/renderer.hpp"
#include "kit/text.hpp"
#include "kit/texture.hpp"

namespace kit {

// A flat box: fill, rounded corners, border on all four sides, optional soft shadow.
struct BoxStyle {
    Color fill = TRANSPARENT;
    float radius = 0;
    Color border = TRANSPARENT;
    float border_width = 0;
    Color shadow = TRANSPARENT;
    float shadow_size = 0;
    Vec2 shadow_offset{};
    int corner_segments = 10;
    bool operator==(const BoxStyle&) const = default;
    bool draws_anything() const {
        return fill.a > 0 || (border.a > 0 && border_width > 0) || (shadow.a > 0 && shadow_size > 0);
    }
};

class Painter {
public:
    Painter(DrawList& list, Atlas& atlas, TextEngine& text);

    void begin(int width, int height, Color clear);
    DrawList& list() { return list_; }
    Atlas& atlas() { return atlas_; }
    TextEngine& text() { return text_; }
    // Where widgets that name their picture by path find it at draw time (may be null).
    TextureCache* textures = nullptr;

    // Transforms map local units to window pixels; pushing multiplies onto the current one.
    void push_transform(const Affine& t);
    void pop_transform();
    const Affine& transform() const { return transforms_.back(); }

    // Clips to a local rectangle (its bounding box on screen), with rounded corners through the
    // stencil when radius > 0. Clips nest.
    void push_clip(const Rect& local, float radius = 0);
    void pop_clip();
    // False when a local rectangle lies wholly outside the current clip.
    bool may_show(const Rect& local) const;

    void box(const Rect& local, const BoxStyle& style);
    void disc(Vec2 centre, float radius, Color color);
    // An ellipse of half-axes `radii` about a local centre, under any affine transform: filled, and
    // outlined by a ring `ring_width` local units wide centred on its edge. One quad either way.
    void ellipse(Vec2 centre, Vec2 radii, Color fill, Color ring = TRANSPARENT, float ring_width = 0);
    void fill_polygon(std::span<const Vec2> points, Color color);  // any simple polygon
    void polyline(std::span<const Vec2> points, float width, Color color, bool closed = false);
    // A picture: region's sub-rectangle `uv` (0..1 of the region) drawn over the quad whose corners
    // are the local rectangle's, under the current transform.
    void image(const TextureRegion& region, const Rect& local, Rect uv, Color tint,
               const std::shared_ptr<Material>& material = nullptr);
    // Text rasterised at its real pixel size, placed with its top-left at a local point.
    void text_run(const TextEngine::Run& run, Vec2 local_top_left, Color color);

    // Window-pixel versions used by the above and by canvases.
    void fill_convex_px(std::span<const Vec2> px, Color color, bool antialias = true);

private:
    void emit(const std::shared_ptr<GpuTexture>& texture, const std::shared_ptr<Material>& material,
              std::uint32_t first, std::uint32_t count);
    const TextureRegion& solid();
    std::uint32_t add_vertex(Vec2 p, Vec2 uv, std::uint32_t rgba, Vec2 local = {});
    void add_flat(Vec2 p, std::uint32_t rgba);  // a vertex of a flat-coloured shape
    // Whether indices from `first` can extend the last command (same clip, contiguous).
    bool continues_last(std::uint32_t first) const;
    void emit_shape(std::uint32_t first, std::uint32_t count);
    // A quad measured by its distance field: corners in window pixels, their offsets from the shape's
    // centre along its own axes, and the rest of the vertex (kind, size, colours) from `look`.
    void shape_quad(const Vec2 (&px)[4], const Vec2 (&offset)[4], const Vertex& look);
    // An ellipse in window pixels: centre, unit direction of its first axis, half-axes, ring width.
    void ellipse_px(Vec2 centre, Vec2 axis, Vec2 half_px, float ring_px, Color fill, Color ring);
    void stroke_px(std::span<const Vec2> px, float width_px, Color color, bool closed);
    void box_quad(const Rect& quad, Vec2 centre, Vec2 half_px, float radius_px, float border_px,
                  float soft_px, Color fill, Color border);
    void rounded_path(const Rect& r, float radius, int segments, std::vector<Vec2>& out) const;

    DrawList& list_;
    Atlas& atlas_;
    TextEngine& text_;
    std::vector<Affine> transforms_;
    struct Clip {
        IRect scissor;
        int stencil;
        std::uint32_t first, count;  // the stencil shape's indices, to pop it
    };
    std::vector<Clip> clips_;
    std::size_t shapes_only_ = 0;  // 1 + index of the last command while it holds only shapes, else 0
    TextureRegion solid_;
    std::vector<Vec2> scratch_, scratch2_, scratch_normals_;
    std::vector<std::uint32_t> scratch_tris_;
};

std::uint32_t pack(Color c);

}  // namespace kit
