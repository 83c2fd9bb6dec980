#version 450
#extension GL_GOOGLE_include_directive : require
// Collider overlay: collider vertices, already moved to their world pose on the CPU.
#include "common.glsl"

layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_pair0;
layout(location = 3) in vec2 a_pair1;
layout(location = 4) in vec2 a_pair2;
layout(location = 5) in vec2 a_pair3;
layout(location = 6) in vec2 a_pair4;
layout(location = 7) in vec2 a_pair5;
layout(location = 8) in vec2 a_pair6;
layout(location = 9) in vec2 a_pair7;
layout(location = 0) out vec3 v_normal;

void main() {
    vec4 world = vec4(a_position, 1.0) * g_world;
    gl_Position = (world * g_view) * g_proj;
    v_normal = a_normal;
}
