// The scene's light: the season's tint and the evening look, one rule for every layer of the habitat
// (the water, the turtle, the decor, the explorer and every shadow), so the picture reads as one place
// at one time of day.
#pragma once

#include <string>

#include "kit/renderer.hpp"

namespace velmora::shaders {

// GLSL declaring the uniforms `season_tint` (colour) and `evening` (0 or 1) and the function
// `vec3 scene_light(vec3 rgb)` that lights a straight colour by them. Every scene shader starts with it.
const std::string& scene_light_glsl();

// The same light for what the canvases draw as flat colour (shadows, rings, the explorer); alpha is
// kept. It is the GLSL function's exact twin: the two are checked against each other on a GPU.
struct SceneLight {
    kit::Color season_tint{1, 1, 1, 1};
    float evening = 0.f;
    kit::Color apply(kit::Color c) const;
    bool operator==(const SceneLight&) const = default;
};

// A decor piece's shader: its picture, tinted, under the scene's light. Parameters `season_tint`
// and `evening`, as the water's.
const std::string& lit_sprite();

}  // namespace velmora::shaders
