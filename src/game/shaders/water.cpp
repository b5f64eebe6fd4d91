// The water shader. Caustics are two warped wave trains whose crests meet in a bright web, drifting
// at different speeds so the web keeps re-forming; the background is read once, nudged by the slope
// of a slow swell for refraction. No loops, one texture read and no transcendental functions: the
// waves are parabolas, about a hundred plain operations a pixel.
#include "game/shaders/water.hpp"

#include "game/shaders/scene_light.hpp"

namespace velmora::shaders {

const std::string& water() {
    static const std::string source = scene_light_glsl() + R"GLSL(
uniform float motion;
uniform float u_time;

// Sine-like waves for two arguments at once, made of parabolas (within 0.06 of sin): a handful of
// plain operations where a sine costs several times more on small GPUs. Zero crossings and crests
// fall where the sine's do, so the pattern is the one a sine would draw.
vec2 wave(vec2 x) {
    vec2 f = fract(x * 0.1591549) * 2.0 - 1.0;
    return 4.0 * f * (abs(f) - 1.0);
}

// Wandering coordinates: p pushed about by a slow swell, so straight crest lines bend and drift.
vec2 drift(vec2 p, float t) {
    return p + 0.55 * wave(vec2(p.y * 0.83 + t * 0.61, p.x * 0.71 - t * 0.53 + 1.5708));
}
// Near 1 on the crest lines of a crossed wave train, 0 between them.
float crests(vec2 p) {
    vec2 w = wave(vec2(p.x, p.y * 0.93 + 0.4));
    return 1.0 - smoothstep(0.0, 0.33, abs(w.x * w.y));
}

vec4 shade() {
    vec2 size = vec2(textureSize(u_texture, 0));
    // The pattern is laid out in picture pixels, so it keeps its shape whatever the view's proportions.
    vec2 px = v_uv * size;
    float m = clamp(motion, 0.0, 1.0);
    float t = u_time * m;

    vec2 p = px / 58.0;
    // Refraction: the slope of a slow swell shifts the picture by up to about two of its pixels.
    vec2 slope = wave(vec2(p.x * 0.61 + p.y * 0.23 + t * 0.9 + 1.5708, p.y * 0.71 - p.x * 0.19 + t * 0.75));
    vec2 uv = v_uv + m * slope * (1.8 / size);
    vec4 c = texel(uv);

    // The main web is warped twice, so its lines meet in the knots real caustics have; a finer,
    // faster one drifts across it.
    vec2 q = drift(p, t);
    q += 0.30 * wave(vec2(q.y * 1.91 - t * 0.87, q.x * 1.73 + t * 0.79 + 1.5708));
    float web = crests(q) * 0.68 + crests(drift(p * 1.43 + vec2(5.2, 2.9), t * 1.27)) * 0.42;
    web = web * web;
    // Deeper in the scene (further down the picture) the light gathers more; the far wall gets little.
    float depth = smoothstep(0.08, 0.62, v_local.y);
    // Light gathers on what looks like lit water (blue-green over red) and only dapples the banks, so
    // the web follows the water of any picture without knowing where it is.
    float wet = smoothstep(-0.06, 0.10, c.b - 0.85 * c.r);
    float light = web * mix(0.18, 1.0, depth) * mix(0.55, 1.0, m) * mix(0.3, 1.0, wet);

    vec3 sun = vec3(1.0, 0.98, 0.86);
    vec3 col = c.rgb * (0.94 + 0.16 * light) + sun * 0.07 * light;

    // The season and the evening light the water as they light everything in the scene; at night the
    // caustics fade to a faint moonlit shimmer.
    float night = clamp(evening, 0.0, 1.0);
    col = scene_light(col) + night * vec3(0.55, 0.70, 1.0) * 0.025 * light;

    // A soft vignette keeps the eye in the middle of the tank.
    vec2 v = v_local - 0.5;
    col *= 1.0 - 0.22 * dot(v, v) * (1.0 + 0.5 * night);

    return vec4(clamp(col, 0.0, 1.0), c.a);
}
)GLSL";
    return source;
}

}  // namespace velmora::shaders
