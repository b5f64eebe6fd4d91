#pragma once
// What the kit hands to the GPU: one frame's triangles in one vertex list, split into commands by
// texture, shader material, scissor and stencil clip; and the Renderer interface that draws it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/geometry.hpp"
#include "kit/texture.hpp"

namespace kit {

// What a vertex's pixels draw. Shapes (everything but pictures) never read the texture, so the
// painter lets them join the open batch of any texture (and of materials that draw shapes).
enum class Shape : std::uint8_t { Picture, Flat, Box, Ellipse };

struct Vertex {
    float x, y;          // window pixels, origin top-left
    float u, v;          // texture coordinates
    std::uint32_t rgba;  // straight-alpha colour (a box's fill), bytes r, g, b, a
    float lx, ly;        // position across the drawn quad, 0..1 (for materials)
    // Boxes and ellipses are drawn as one quad whose pixels measure their distance to the edge:
    float bx = 0, by = 0;  // pixel offset from the shape's centre, along the shape's own axes
    float hw = 0, hh = 0;  // half the box's size (an ellipse's half-axes) in pixels
    float shape = float(Shape::Picture);
    float radius = 0;  // a box's corner radius in pixels
    float border = 0;  // border (ring) width in pixels
    float soft = 1;    // width of the edge's fade in pixels (above 1 for shadows)
    std::uint32_t border_rgba = 0;
};

using Uniform = std::variant<float, Vec2, Color>;

// A per-pixel shader with named parameters. The source defines `vec4 shade()` returning a
// straight-alpha colour and may use: v_uv, v_local (0..1 across the quad), v_color (the tint),
// u_texture and texel(uv) (the texture's straight-alpha colour at uv), and its own uniforms.
class Material {
public:
    // `draws_shapes`: the program also draws the painter's shapes (boxes, ellipses, flat fills), so
    // they join its batches. Worth it for small sprites drawn among shapes (decor and its shadows);
    // a material that covers the screen leaves it off, as the extra branch costs on every pixel.
    explicit Material(std::string fragment_source, bool draws_shapes = false)
        : source_(std::move(fragment_source)), draws_shapes_(draws_shapes) {}
    const std::string& source() const { return source_; }
    bool draws_shapes() const { return draws_shapes_; }
    void set(const std::string& name, Uniform value) { uniforms_[name] = value; }
    const std::map<std::string, Uniform>& uniforms() const { return uniforms_; }
    std::optional<Uniform> get(const std::string& name) const {
        auto it = uniforms_.find(name);
        return it == uniforms_.end() ? std::nullopt : std::optional<Uniform>(it->second);
    }

private:
    std::string source_;
    bool draws_shapes_;
    std::map<std::string, Uniform> uniforms_;
};

struct IRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const IRect&) const = default;
};

struct DrawCommand {
    enum class Kind { Triangles, StencilPush, StencilPop };
    Kind kind = Kind::Triangles;
    std::shared_ptr<GpuTexture> texture;
    std::shared_ptr<Material> material;  // nullptr: the plain textured-and-tinted shader
    IRect scissor;                       // window pixels, top-left origin
    int stencil = 0;                     // draw where the stencil equals this (0: no stencil clip)
    std::uint32_t first = 0, count = 0;  // range in the index list
};

struct DrawList {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<DrawCommand> commands;
    int width = 0, height = 0;  // target size in pixels
    Color clear{0, 0, 0, 1};
    void reset(int w, int h, Color c) {
        vertices.clear(), indices.clear(), commands.clear();
        width = w, height = h, clear = c;
    }
    std::size_t triangle_count() const { return indices.size() / 3; }
};

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void draw(const DrawList& list) = 0;
    // The frame as drawn so far (before it is presented), rows top to bottom.
    virtual std::optional<Image> read_pixels() = 0;
    virtual std::string describe() const = 0;  // e.g. "OpenGL 4.5 core (llvmpipe)"
};

}  // namespace kit
