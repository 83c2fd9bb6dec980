#version 450
#extension GL_GOOGLE_include_directive : require
// Composite: the scenery (t0), the characters over it with an ink outline
// where their coverage, depth or normal breaks (t3, t4), and the overlay (t5)
// over everything. Targets and back buffer have the same size, so every
// lookup is an exact texel fetch.
#include "common.glsl"

layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 o_color;

const vec3 INK = vec3(0.10, 0.08, 0.12);

// 1 where a neighbour is uncovered or lies on another surface than the centre.
float EdgeTo(ivec2 at, vec4 centre) {
    if (texelFetch(t3, at, 0).a == 0.0) return 1.0;
    vec4 other = texelFetch(t4, at, 0);
    float depthBreak = abs(other.w - centre.w) > 0.04 * centre.w ? 1.0 : 0.0;
    float normalBreak = dot(other.xyz, centre.xyz) < 0.5 ? 1.0 : 0.0;
    return max(depthBreak, normalBreak);
}

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec3 color = texelFetch(t0, p, 0).rgb;
    vec4 character = texelFetch(t3, p, 0);
    if (character.a > 0.0) {
        ivec2 last = ivec2(g_screen.xy) - 1;
        vec4 centre = texelFetch(t4, p, 0);
        float edge = max(max(EdgeTo(clamp(p + ivec2(1, 0), ivec2(0), last), centre),
                             EdgeTo(clamp(p - ivec2(1, 0), ivec2(0), last), centre)),
                         max(EdgeTo(clamp(p + ivec2(0, 1), ivec2(0), last), centre),
                             EdgeTo(clamp(p - ivec2(0, 1), ivec2(0), last), centre)));
        color = mix(character.rgb, INK, edge * 0.85);
    }
    vec4 overlay = texelFetch(t5, p, 0);
    o_color = vec4(mix(color, overlay.rgb, overlay.a), 1.0);
}
