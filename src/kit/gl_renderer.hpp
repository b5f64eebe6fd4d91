#pragma once
// The OpenGL renderer: GL 3.3 core or GLES 3.0 (chosen by the context the window made), one vertex
// array, one stream buffer per frame, one shader for everything but materials.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/renderer.hpp"

namespace kit {

class GlRenderer final : public Renderer {
public:
    // Needs a current GL context; `gles` picks the shading language dialect.
    explicit GlRenderer(bool gles);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void draw(const DrawList& list) override;
    std::optional<Image> read_pixels() override;
    // Uploads a texture now rather than at its first drawing (pictures decoded in the background).
    void prepare(GpuTexture& texture) { upload(texture); }
    std::string describe() const override { return description_; }
    // Compile errors of materials, in the order met (a material that fails draws as a plain picture).
    const std::vector<std::string>& errors() const { return errors_; }

private:
    struct Program {
        unsigned id = 0;
        int viewport = -1, texture = -1;
        std::map<std::string, int> uniforms;
    };
    Program build(const std::string& fragment_body, bool material, bool shapes);
    Program* program_for(const Material* material);
    void upload(GpuTexture& texture);
    void collect_garbage();

    bool gles_;
    std::string description_;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    Program plain_;
    std::map<std::string, Program> materials_;
    std::shared_ptr<std::vector<unsigned>> graveyard_;
    std::shared_ptr<std::function<void(unsigned)>> release_;
    std::vector<std::string> errors_;
    int width_ = 0, height_ = 0;
};

}  // namespace kit
