// The swimmer shader: the turtle's limb strokes, immersion and dry sheen over its species picture.
#pragma once

#include <string>

namespace velmora::shaders {

// The body of a kit material (it defines `vec4 shade()`), valid as GLSL 3.30 core and GLSL ES 3.00.
// Its parameters: `variation`, `flipper`, `side_neck`, `immersion`, `phase`, `stroke`, `land`, `reach`,
// and the scene's light `season_tint` and `evening` (game/shaders/scene_light.hpp).
// The strokes repeat after a phase of 8π (PHASE_PERIOD), so the phase may be sent modulo that.
// Its texture is a swimmer sheet (game/habitat_looks.hpp): the species picture on the left half and its
// part mask (assets/README.md) on the right. The quad is drawn with texture coordinates 0..1 across the
// sheet, which the shader reads as the picture's own.
const std::string& swimmer();
inline constexpr double PHASE_PERIOD = 8.0 * 3.14159265358979323846;

}  // namespace velmora::shaders
