// The scene's light. Evening is a linear change of colour (cooler and dimmer, with a faint blue
// floor), so a flat colour lit on the CPU matches the same colour lit in a shader.
#include "game/shaders/scene_light.hpp"

#include <algorithm>

namespace velmora::shaders {

const std::string& scene_light_glsl() {
    static const std::string source = R"GLSL(
uniform vec4 season_tint;
uniform float evening;

// A material never given a tint (alpha 0, as unset uniforms read) is drawn in plain daylight.
vec3 scene_light(vec3 rgb) {
    vec3 col = rgb * (season_tint.a > 0.0 ? season_tint.rgb : vec3(1.0));
    vec3 dusk = col * vec3(0.48, 0.56, 0.74) + vec3(0.010, 0.020, 0.050);
    return mix(col, dusk, clamp(evening, 0.0, 1.0));
}
)GLSL";
    return source;
}

kit::Color SceneLight::apply(kit::Color c) const {
    float night = std::clamp(evening, 0.f, 1.f);
    kit::Color tint = season_tint.a > 0.f ? season_tint : kit::Color{1, 1, 1, 1};
    auto one = [night](float v, float by, float scale, float floor) {
        float col = v * by;
        return std::clamp(col + (col * scale + floor - col) * night, 0.f, 1.f);
    };
    return {one(c.r, tint.r, 0.48f, 0.010f), one(c.g, tint.g, 0.56f, 0.020f), one(c.b, tint.b, 0.74f, 0.050f), c.a};
}

const std::string& lit_sprite() {
    static const std::string source = scene_light_glsl() + R"GLSL(
vec4 shade() {
    vec4 c = texel(v_uv) * v_color;
    return vec4(clamp(scene_light(c.rgb), 0.0, 1.0), c.a);
}
)GLSL";
    return source;
}

}  // namespace velmora::shaders
