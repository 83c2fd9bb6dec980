#version 450
#extension GL_GOOGLE_include_directive : require
// Shadow pass: stores the depth along the light's view (and its square),
// marking the texel as covered.
#include "common.glsl"

layout(location = 0) in float v_lightDepth;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_depth;

void main() {
    // Cut-out texels cast no shadow, as they are not drawn either.
    if (texture(t0, v_uv).a < 0.5) discard;
    o_depth = vec4(v_lightDepth, v_lightDepth * v_lightDepth, 0.0, 1.0);
}
