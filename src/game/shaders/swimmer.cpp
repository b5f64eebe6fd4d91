// The swimmer shader. Its texture is the species picture with the picture's part mask beside it (the
// view's swimmer sheet). Every picture shares one layout, so each limb, the head and the tail are
// swung about fixed pivots under the shell; the mask says which part a pixel belongs to, so a limb
// carries only its own pixels, the shell stays on top of the limb roots, and a limb that swings away
// leaves clear water behind. The swing grows with the distance from the pivot, which a rotation about
// the pivot keeps, so a pixel knows its weight before it knows where it comes from and limbs bend
// from the root like paddles rather than turning as boards.
//
// Cost: a pixel tries at most two parts, those on its side of the shell (a limb, and the head or the
// tail), so it reads the mask three times and the picture three times, plus four reads that filter the
// picture and soften its edge under water; shell pixels read the mask once and the picture five
// times. No loops over the screen (the four filter taps are the only loop, unrolled).
#include "game/shaders/swimmer.hpp"

#include "game/shaders/scene_light.hpp"

#include "game/species_layout.hpp"

namespace velmora::shaders {

const std::string& swimmer() {
    // The layout's constants come first, from the art pipeline (game/species_layout.hpp), then the
    // scene's light.
    static const std::string source = std::string(layout::SWIMMER_GLSL) + scene_light_glsl() + R"GLSL(
uniform float variation;
uniform float flipper;
uniform float side_neck;
uniform float immersion;
uniform float phase;
uniform float stroke;
uniform float land;
uniform float reach;

// Every rate of the phase below is a multiple of 1/4, so the view may send the phase modulo 8π and
// the strokes stay smooth however long the turtle has been swimming.

// The texel of the mask half under a layout point: alpha 1 on the turtle, red = part code × PART_STEP.
vec4 part_at(vec2 p, vec2 pic) {
    ivec2 t = ivec2(clamp(p / LAYOUT, vec2(0.0), vec2(0.9999)) * pic);
    return texelFetch(u_texture, ivec2(t.x + int(pic.x), t.y), 0);
}
float code_of(vec4 m) { return floor(m.r * (255.0 / PART_STEP) + 0.5); }

// The picture half at a layout point, kept off the mask half beside it.
vec4 picture_at(vec2 p, vec2 pic) {
    vec2 uv = p / LAYOUT;
    uv.x = clamp(uv.x, 0.5 / pic.x, 1.0 - 0.5 / pic.x);
    return texel(vec2(0.5 * uv.x, uv.y));
}

// Where the pixel at p comes from when the part leaving the body at `pivot` is swung by `swing`
// radians: not at all up to `root` pixels from the pivot, fully from `tip` on.
vec2 bent(vec2 p, vec2 pivot, float swing, float root, float tip) {
    vec2 d = p - pivot;
    float a = -swing * smoothstep(root, tip, length(d));
    float c = cos(a), s = sin(a);
    return pivot + vec2(c * d.x - s * d.y, s * d.x + c * d.y);
}

// The colour a part brings from its source q: only its own pixels, never the shell or another part
// that lies there.
vec4 carried(vec2 q, float code, vec2 pic) {
    vec4 m = part_at(q, pic);
    return m.a > 0.5 && abs(code_of(m) - code) < 0.5 ? picture_at(q, pic) : vec4(0.0);
}

// Straight-alpha "over".
vec4 over(vec4 top, vec4 under) {
    float a = top.a + under.a * (1.0 - top.a);
    return a > 0.0 ? vec4((top.rgb * top.a + under.rgb * under.a * (1.0 - top.a)) / a, a) : vec4(0.0);
}

// A stroke with a quicker power sweep than recovery.
float beat(float x) {
    return sin(x) + 0.22 * sin(2.0 * x);
}

vec4 shade() {
    vec2 sheet = vec2(textureSize(u_texture, 0));
    vec2 pic = vec2(0.5 * sheet.x, sheet.y);
    vec2 p = v_uv * LAYOUT;
    // Derivatives are taken here, before any branch, where every pixel of a quad still runs.
    vec2 footprint = fwidth(p);
    float facing = dFdx(v_uv.x) < 0.0 ? -1.0 : 1.0;

    float var = clamp(variation, 0.0, 1.0);
    float ph = phase + var * 6.2832;
    float amp = clamp(stroke, 0.0, 1.0) * (0.85 + 0.3 * var);
    float fl = step(0.5, flipper);

    vec4 here = part_at(p, pic);
    bool shell = here.a > 0.5 && code_of(here) < 0.5;
    vec4 c;
    vec2 src = p;
    if (shell) {
        // The shell is rigid and drawn over the limb roots.
        c = picture_at(p, pic);
    } else {
        // Paddlers stroke in diagonal pairs; flipper swimmers beat both fore-flippers together and
        // steer with small hind strokes. Far-side limbs sweep the mirrored way.
        bool front = p.x > SHELL.x;
        bool near_side = p.y > SHELL.y;
        float limb_amp = front ? mix(0.5, 0.6, fl) : mix(0.4, 0.2, fl);
        float offset = front ? (near_side ? 0.0 : mix(3.1416, 0.0, fl)) : (near_side ? mix(3.1416, 1.5708, fl) : mix(0.0, 1.5708, fl));
        float swing = amp * limb_amp * beat(ph + offset) * (near_side ? 1.0 : -1.0);
        vec2 pivot = front ? (near_side ? FRONT_NEAR : FRONT_FAR) : (near_side ? HIND_NEAR : HIND_FAR);
        float code = front ? (near_side ? 2.0 : 3.0) : (near_side ? 4.0 : 5.0);
        float tip = front ? mix(95.0, 170.0, fl) : 90.0;
        vec2 qa = bent(p, pivot, swing, 26.0, tip);
        vec4 ca = carried(qa, code, pic);

        // The head bobs, a side-neck sweeps it sideways, and it stretches forward when it reaches;
        // the tail wags slowly.
        vec2 qb;
        if (front) {
            float head_swing = 0.06 * amp * sin(0.5 * ph) + side_neck * (0.10 + 0.08 * amp) * sin(0.25 * ph + 1.3);
            float stretch = clamp(reach, 0.0, 1.0) * (15.0 + 4.0 * sin(0.5 * ph));
            qb = bent(p, HEAD, head_swing, 36.0, 150.0) - HEAD_DIR * stretch * smoothstep(34.0, 120.0, length(p - HEAD));
        } else {
            qb = bent(p, TAIL, 0.22 * amp * sin(0.5 * ph + 0.7), 18.0, 70.0);
        }
        vec4 cb = carried(qb, front ? 1.0 : 6.0, pic);
        bool first = ca.a >= cb.a;
        // The soft rim and shadow painted around the shell stay where they are, under what moves;
        // those around the limbs go with the limbs' own edge.
        float near_shell = 1.0 - smoothstep(1.02, 1.16, length((p - SHELL) / SHELL_RADII));
        vec4 ground = here.a < 0.5 && near_shell > 0.0 ? picture_at(p, pic) * vec4(1.0, 1.0, 1.0, near_shell) : vec4(0.0);
        vec4 part = first ? ca : cb;
        c = over(part, ground);
        src = part.a > 0.0 ? (first ? qa : qb) : p;
    }

    // The picture is drawn much smaller than it is painted, so four taps at the corners of the pixel's
    // footprint filter the fine grain that would otherwise sparkle as the turtle moves; under water
    // they spread a little wider and the silhouette softens into the water. Averaged
    // with premultiplied colour, so the clear ground at the edge brings no dark fringe. Only what is
    // drawn is filtered, around where it came from: clear pixels stay clear, or the taps would bring
    // back a limb from where it was before it swung away.
    float wet = clamp(immersion, 0.0, 1.0);
    vec2 e = max((0.5 + 0.4 * wet) * footprint, 0.5 * LAYOUT / pic);
    if (c.a > 0.0) {
        vec4 sum = 0.4 * vec4(c.rgb * c.a, c.a);
        for (int k = 0; k < 4; ++k) {
            vec2 corner = vec2(k == 1 || k == 2 ? -e.x : e.x, k < 2 ? e.y : -e.y);
            vec4 t = picture_at(src + corner, pic);
            sum += 0.15 * vec4(t.rgb * t.a, t.a);
        }
        c = vec4(sum.rgb / sum.a, sum.a);
    }

    // Each individual's own shade: warmer or cooler, a little more or less contrast in its markings.
    float luma = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    c.rgb *= vec3(1.0 + 0.06 * (var - 0.5), 1.0, 1.0 - 0.07 * (var - 0.5));
    c.rgb = mix(vec3(luma), c.rgb, 0.9 + 0.2 * var);

    // Water light: greener, softer contrast, a faint band of light moving across the back.
    vec2 toward = (p - SHELL) / SHELL_RADII;
    float inside = length(toward);
    float shell_top = shell ? 1.0 - smoothstep(0.5, 0.95, inside) : 0.0;
    c.rgb = mix(c.rgb, c.rgb * vec3(0.80, 0.93, 0.92) + vec3(0.010, 0.035, 0.045), 0.7 * wet);
    c.rgb = mix(c.rgb, vec3(0.33, 0.40, 0.36), 0.08 * wet);
    float band = 0.5 + 0.5 * sin(0.038 * (p.x + 0.6 * p.y) - 0.5 * ph);
    c.rgb += wet * 0.05 * band * band * shell_top * vec3(0.85, 1.0, 0.9);

    // Out of the water the light, from the upper left of the screen as in the art, catches the
    // upper flank of the carapace and glints on the skin. A sprite mirrored to face left runs its
    // picture backwards across the screen, so the light turns with it.
    float lit = smoothstep(-0.2, 0.9, dot(toward / max(inside, 0.0001), vec2(-0.55 * facing, -0.83)));
    float gloss = smoothstep(0.25, 0.8, luma) * lit * (shell ? 1.0 - smoothstep(0.3, 0.9, inside) : 0.35);
    c.rgb += clamp(land, 0.0, 1.0) * (0.15 * gloss + 0.03 * shell_top) * vec3(1.0, 0.97, 0.88);

    // Last, the light of the whole scene: the season and the evening, as on the water around it.
    return vec4(clamp(scene_light(clamp(c.rgb, 0.0, 1.0) * v_color.rgb), 0.0, 1.0), c.a * v_color.a);
}
)GLSL";
    return source;
}

}  // namespace velmora::shaders
