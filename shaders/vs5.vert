#version 450
#extension GL_GOOGLE_include_directive : require
// Shadow pass: skinned geometry seen from the light.
#include "common.glsl"
#include "skinning.glsl"

layout(location = 0) out float v_lightDepth;
layout(location = 1) out vec2 v_uv;

void main() {
    vec4 world;
    vec3 normal;
    SkinnedWorld(world, normal);
    vec4 view = world * g_view;
    gl_Position = view * g_proj;
    v_lightDepth = view.z;
    v_uv = a_texcoord;
}
