#include "kit/gl_renderer.hpp"

#include "kit/gl.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kit {

namespace {

const char* VERTEX_BODY = R"(
uniform vec2 u_viewport;
in vec2 a_pos;
in vec2 a_uv;
in vec4 a_color;
in vec2 a_local;
in vec2 a_box;
in vec2 a_half;
in vec4 a_shape;
in vec4 a_border;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_local;
out vec2 v_box;
out vec2 v_half;
out vec4 v_shape;
out vec4 v_border;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_local = a_local;
    v_box = a_box;
    v_half = a_half;
    v_shape = a_shape;
    v_border = a_border;
    vec2 ndc = a_pos / u_viewport * 2.0 - 1.0;
    gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
)";

const char* FRAGMENT_HEAD = R"(
uniform sampler2D u_texture;
in vec2 v_uv;
in vec4 v_color;
in vec2 v_local;
in vec2 v_box;
in vec2 v_half;
in vec4 v_shape;
in vec4 v_border;
out vec4 frag_color;
)";

// Textures hold premultiplied colour; vertex colours are straight. v_shape is (kind, corner radius,
// border width, edge fade) with the kinds of kit::Shape: 0 picture, 1 flat colour, 2 rounded box,
// 3 ellipse. Boxes and ellipses find their anti-aliased edge, border and the soft fall-off of shadows
// from their distance to the edge, so each costs one quad however round it is. Shapes never sample
// the texture: they draw the same in every program and join any batch.
const char* SHAPE_COLOR = R"(
vec4 shape_color() {
    vec4 c = vec4(v_color.rgb * v_color.a, v_color.a);
    if (v_shape.x < 1.5) return c;
    float d;
    if (v_shape.x < 2.5) {
        float r = v_shape.y;
        vec2 q = abs(v_box) - v_half + vec2(r);
        d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    } else {
        // Distance to an ellipse to first order (exact for a circle), good within a few pixels of it.
        vec2 r = max(v_half, vec2(0.01));
        float k0 = length(v_box / r);
        float k1 = max(length(v_box / (r * r)), 1e-6);
        d = k0 * (k0 - 1.0) / k1;
    }
    float outer;
    if (v_shape.w > 1.0) {
        outer = clamp(1.0 - d / v_shape.w, 0.0, 1.0);
        outer = outer * outer * (3.0 - 2.0 * outer);
    } else {
        outer = clamp(0.5 - d, 0.0, 1.0);
    }
    if (v_shape.z > 0.0) {
        float inside = clamp(0.5 - (d + v_shape.z), 0.0, 1.0);
        c = mix(vec4(v_border.rgb * v_border.a, v_border.a), c, inside);
    }
    return c * outer;
}
)";

const char* PLAIN_MAIN = R"(
void main() {
    if (v_shape.x < 0.5)
        frag_color = texture(u_texture, v_uv) * vec4(v_color.rgb * v_color.a, v_color.a);
    else
        frag_color = shape_color();
}
)";

const char* MATERIAL_HELPERS = R"(
vec4 texel(vec2 uv) {
    vec4 t = texture(u_texture, uv);
    return t.a > 0.0 ? vec4(t.rgb / t.a, t.a) : vec4(0.0);
}
)";

const char* MATERIAL_MAIN = R"(
void main() {
    vec4 c = shade();
    frag_color = vec4(c.rgb * c.a, c.a);
}
)";

const char* MATERIAL_WITH_SHAPES_MAIN = R"(
void main() {
    if (v_shape.x >= 0.5) {
        frag_color = shape_color();
        return;
    }
    vec4 c = shade();
    frag_color = vec4(c.rgb * c.a, c.a);
}
)";

std::string shader_log(unsigned id, bool program) {
    int len = 0;
    program ? glGetProgramiv(id, GL_INFO_LOG_LENGTH, &len) : glGetShaderiv(id, GL_INFO_LOG_LENGTH, &len);
    std::string log(std::size_t(std::max(len, 1)), '\0');
    program ? glGetProgramInfoLog(id, len, nullptr, log.data())
            : glGetShaderInfoLog(id, len, nullptr, log.data());
    return log;
}

}  // namespace

GlRenderer::GlRenderer(bool gles) : gles_(gles) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    description_ = std::string(gles ? "OpenGL ES " : "OpenGL ") + (version ? version : "?") + " (" +
                   (renderer ? renderer : "?") + ")";
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const auto stride = GLsizei(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, rgba)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, lx)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, bx)));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, hw)));
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, shape)));
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, border_rgba)));
    plain_ = build(PLAIN_MAIN, false, true);
    graveyard_ = std::make_shared<std::vector<unsigned>>();
    std::weak_ptr<std::vector<unsigned>> weak = graveyard_;
    release_ = std::make_shared<std::function<void(unsigned)>>([weak](unsigned id) {
        if (auto g = weak.lock()) g->push_back(id);
    });
}

GlRenderer::~GlRenderer() {
    collect_garbage();
    *release_ = nullptr;  // textures outliving the renderer must not reach into a dead context
    for (auto& [src, p] : materials_)
        if (p.id) glDeleteProgram(p.id);
    if (plain_.id) glDeleteProgram(plain_.id);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
}

GlRenderer::Program GlRenderer::build(const std::string& fragment_body, bool material, bool shapes) {
    std::string head = gles_ ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    std::string vs = head + VERTEX_BODY;
    std::string fs = head + FRAGMENT_HEAD + SHAPE_COLOR +
                     (material ? std::string(MATERIAL_HELPERS) + fragment_body +
                                     (shapes ? MATERIAL_WITH_SHAPES_MAIN : MATERIAL_MAIN)
                               : fragment_body);
    auto compile = [&](GLenum kind, const std::string& src) -> unsigned {
        unsigned s = glCreateShader(kind);
        const char* p = src.c_str();
        glShaderSource(s, 1, &p, nullptr);
        glCompileShader(s);
        int ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            errors_.push_back(shader_log(s, false));
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    Program prog;
    unsigned v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
    if (v && f) {
        unsigned id = glCreateProgram();
        glAttachShader(id, v);
        glAttachShader(id, f);
        glBindAttribLocation(id, 0, "a_pos");
        glBindAttribLocation(id, 1, "a_uv");
        glBindAttribLocation(id, 2, "a_color");
        glBindAttribLocation(id, 3, "a_local");
        glBindAttribLocation(id, 4, "a_box");
        glBindAttribLocation(id, 5, "a_half");
        glBindAttribLocation(id, 6, "a_shape");
        glBindAttribLocation(id, 7, "a_border");
        glLinkProgram(id);
        int ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (ok) {
            prog.id = id;
            prog.viewport = glGetUniformLocation(id, "u_viewport");
            prog.texture = glGetUniformLocation(id, "u_texture");
        } else {
            errors_.push_back(shader_log(id, true));
            glDeleteProgram(id);
        }
    }
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    if (!prog.id)
        std::fprintf(stderr, "velmora kit: shader failed to build: %s\n",
                     errors_.empty() ? "?" : errors_.back().c_str());
    return prog;
}

GlRenderer::Program* GlRenderer::program_for(const Material* material) {
    if (!material) return &plain_;
    const std::string key = (material->draws_shapes() ? "S" : "P") + material->source();
    auto it = materials_.find(key);
    if (it == materials_.end())
        it = materials_.emplace(key, build(material->source(), true, material->draws_shapes())).first;
    return it->second.id ? &it->second : &plain_;
}

void GlRenderer::upload(GpuTexture& t) {
    if (t.handle && !t.dirty()) return;
    if (!t.handle) {
        glGenTextures(1, &t.handle);
        t.release = release_;
        t.upload_all = true;
    }
    glBindTexture(GL_TEXTURE_2D, t.handle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (t.upload_all) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        t.mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t.pixels().empty() ? nullptr : t.pixels().data());
        if (t.mipmapped && !t.mipmaps().empty()) {
            int w = t.width(), h = t.height(), level = 0;
            for (const auto& m : t.mipmaps()) {
                w = std::max(1, w / 2), h = std::max(1, h / 2);
                glTexImage2D(GL_TEXTURE_2D, ++level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, m.data());
            }
        } else if (t.mipmapped) {
            glGenerateMipmap(GL_TEXTURE_2D);
        }
    } else if (t.dirty() && !t.pixels().empty()) {
        auto r = t.dirty_region();
        glPixelStorei(GL_UNPACK_ROW_LENGTH, t.width());
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.w, r.h, GL_RGBA, GL_UNSIGNED_BYTE,
                        t.pixels().data() + (std::size_t(r.y) * t.width() + r.x) * 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        if (t.mipmapped) glGenerateMipmap(GL_TEXTURE_2D);
    }
    t.mark_uploaded();
}

void GlRenderer::collect_garbage() {
    if (graveyard_ && !graveyard_->empty()) {
        glDeleteTextures(GLsizei(graveyard_->size()), graveyard_->data());
        graveyard_->clear();
    }
}

void GlRenderer::draw(const DrawList& list) {
    collect_garbage();
    width_ = list.width;
    height_ = list.height;
    glViewport(0, 0, list.width, list.height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClearColor(list.clear.r * list.clear.a, list.clear.g * list.clear.a, list.clear.b * list.clear.a,
                 list.clear.a);
    glClearStencil(0);
    glStencilMask(0xFF);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (list.commands.empty()) return;

    for (const auto& c : list.commands)
        if (c.texture) upload(*c.texture);

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.vertices.size() * sizeof(Vertex)), list.vertices.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list.indices.size() * sizeof(std::uint32_t)),
                 list.indices.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);

    const Program* current = nullptr;
    unsigned bound_texture = ~0u;
    IRect scissor{-1, -1, -1, -1};
    for (const auto& c : list.commands) {
        if (c.count == 0) continue;
        const Program* prog =
            c.kind == DrawCommand::Kind::Triangles ? program_for(c.material.get()) : &plain_;
        if (!prog->id) continue;
        if (prog != current) {
            glUseProgram(prog->id);
            glUniform2f(prog->viewport, float(list.width), float(list.height));
            glUniform1i(prog->texture, 0);
            current = prog;
        }
        if (c.material && prog != &plain_) {
            // Uniforms are set per command: several sprites may share one program with other values.
            auto& p = const_cast<Program&>(*prog);
            for (const auto& [name, value] : c.material->uniforms()) {
                auto it = p.uniforms.find(name);
                if (it == p.uniforms.end())
                    it = p.uniforms.emplace(name, glGetUniformLocation(p.id, name.c_str())).first;
                if (it->second < 0) continue;
                if (auto f = std::get_if<float>(&value))
                    glUniform1f(it->second, *f);
                else if (auto v = std::get_if<Vec2>(&value))
                    glUniform2f(it->second, v->x, v->y);
                else if (auto col = std::get_if<Color>(&value))
                    glUniform4f(it->second, col->r, col->g, col->b, col->a);
            }
        }
        unsigned tex = c.texture ? c.texture->handle : 0;
        if (tex != bound_texture) {
            glBindTexture(GL_TEXTURE_2D, tex);
            bound_texture = tex;
        }
        if (!(c.scissor == scissor)) {
            glScissor(c.scissor.x, list.height - (c.scissor.y + c.scissor.h), c.scissor.w, c.scissor.h);
            scissor = c.scissor;
        }
        switch (c.kind) {
            case DrawCommand::Kind::Triangles:
                if (c.stencil > 0) {
                    glEnable(GL_STENCIL_TEST);
                    glStencilFunc(GL_EQUAL, c.stencil, 0xFF);
                    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
                } else {
                    glDisable(GL_STENCIL_TEST);
                }
                break;
            case DrawCommand::Kind::StencilPush:
            case DrawCommand::Kind::StencilPop:
                glEnable(GL_STENCIL_TEST);
                glStencilFunc(GL_EQUAL, c.stencil, 0xFF);
                glStencilOp(GL_KEEP, GL_KEEP, c.kind == DrawCommand::Kind::StencilPush ? GL_INCR : GL_DECR);
                glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
                break;
        }
        glDrawElements(GL_TRIANGLES, GLsizei(c.count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(std::uintptr_t(c.first) * sizeof(std::uint32_t)));
        if (c.kind != DrawCommand::Kind::Triangles) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
}

std::optional<Image> GlRenderer::read_pixels() {
    if (width_ <= 0 || height_ <= 0) return std::nullopt;
    Image img;
    img.width = width_;
    img.height = height_;
    img.rgba.resize(std::size_t(width_) * height_ * 4);
    std::vector<std::uint8_t> raw(img.rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL rows run bottom to top.
    const std::size_t row = std::size_t(width_) * 4;
    for (int y = 0; y < height_; ++y)
        std::memcpy(img.rgba.data() + std::size_t(y) * row, raw.data() + std::size_t(height_ - 1 - y) * row,
                    row);
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

}  // namespace kit
