#version 450
#extension GL_GOOGLE_include_directive : require
// Collider overlay: translucent green shapes, shaded by their facing.
#include "common.glsl"

layout(location = 0) in vec3 v_normal;
layout(location = 0) out vec4 o_color;

void main() {
    vec3 n = dot(v_normal, v_normal) > 0.0 ? normalize(v_normal) : vec3(0.0, 0.0, 1.0);
    float shade = 0.6 + 0.4 * abs(n.z);
    o_color = vec4(vec3(0.2, 0.9, 0.4) * shade, 0.35);
}
