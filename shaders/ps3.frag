#version 450
#extension GL_GOOGLE_include_directive : require
// Overlay picture: the texture in t0 tinted by the material colour, blended
// over the overlay target.
#include "common.glsl"

layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 o_color;

void main() {
    o_color = texture(t0, v_uv) * g_diffuse;
}
