#version 450
#extension GL_GOOGLE_include_directive : require
// Composite: the scenery (t0), the characters over it with an ink outline
// where their coverage, depth or normal breaks (t3, t4), and the overlay (t5)
// over everything. Targets and back buffer have the same size, so every
// lookup is an exact texel fetch.
//
// The renderer knows whether anything was drawn into the character targets
// and the overlay this frame; when not, they hold their clear value (alpha 0,
// which changes nothing here) and the specialised pipeline skips reading them.
#include "common.glsl"

layout(constant_id = 0) const bool HAS_CHARACTERS = true;
layout(constant_id = 1) const bool HAS_OVERLAY = true;

layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 o_color;

const vec3 INK = vec3(0.10, 0.08, 0.12);

// Whether two character texels (view normal, view depth; depth 0 where
// uncovered) lie on different surfaces, or only one of them is covered.
bool Breaks(vec4 a, vec4 b) {
    if ((a.w > 0.0) != (b.w > 0.0)) return true;
    if (a.w == 0.0) return false;
    return abs(a.w - b.w) > 0.04 * min(a.w, b.w) || dot(a.xyz, b.xyz) < 0.5;
}

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec3 color = texelFetch(t0, p, 0).rgb;
    if (HAS_CHARACTERS) {
        vec4 character = texelFetch(t3, p, 0);
        color = mix(color, character.rgb, character.a);
        // The line runs along every break between this texel and its right
        // or lower neighbour, one pixel wide, inside or just outside the figure.
        ivec2 last = ivec2(g_screen.xy) - 1;
        vec4 here = texelFetch(t4, p, 0);
        vec4 right = texelFetch(t4, min(p + ivec2(1, 0), last), 0);
        vec4 below = texelFetch(t4, min(p + ivec2(0, 1), last), 0);
        // Lighter when the picture is drawn below the view's size and scaled
        // up, so that the widened line keeps the weight of one view pixel.
        float weight = g_screen.z > 0.0 ? g_screen.z : 1.0;
        float edge = (Breaks(here, right) || Breaks(here, below)) ? 0.85 * weight : 0.0;
        color = mix(color, INK, edge);
    }
    if (HAS_OVERLAY) {
        // The overlay pass blends source-over into transparent black, which
        // leaves its colour multiplied by its alpha already.
        vec4 overlay = texelFetch(t5, p, 0);
        color = color * (1.0 - overlay.a) + overlay.rgb;
    }
    o_color = vec4(color, 1.0);
}
