#version 450
#extension GL_GOOGLE_include_directive : require
// Shadow pass: stores the caster's depth as the light's projection maps it
// (the depth test keeps the nearest); the lookup compares receivers with it.
#include "common.glsl"

layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 o_depth;

void main() {
    // Cut-out texels cast no shadow, as they are not drawn either.
    if (texture(t0, v_uv).a < 0.5) discard;
    o_depth = vec4(gl_FragCoord.z, 0.0, 0.0, 1.0);
}
