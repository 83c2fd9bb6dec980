#version 450
#extension GL_GOOGLE_include_directive : require
// Shadow pass: stores the caster's depth as the light's projection maps it
// (the depth test keeps the nearest); the lookup compares receivers with it.
#include "common.glsl"

// CUTOUTS: the material's texture has texels below half alpha, which are
// left out. Without them the pipeline leaves the test out, and the device
// may then test and write depth before shading (much cheaper on a CPU
// device). (Constant 1 is the vertex side's SKINNED.)
layout(constant_id = 0) const bool CUTOUTS = true;

layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 o_depth;

void main() {
    // Cut-out texels cast no shadow, as they are not drawn either.
    if (CUTOUTS && texture(t0, v_uv).a < 0.5) discard;
    o_depth = vec4(gl_FragCoord.z, 0.0, 0.0, 1.0);
}
