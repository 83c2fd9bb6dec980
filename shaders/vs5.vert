#version 450
#extension GL_GOOGLE_include_directive : require
// Shadow pass: skinned geometry seen from the light, through the shadow window.
#include "common.glsl"
#include "skinning.glsl"

layout(location = 0) out vec2 v_uv;

void main() {
    vec4 world;
    vec3 normal;
    SkinnedWorld(world, normal);
    gl_Position = ShadowWindowClip((world * g_view) * g_proj);
    v_uv = a_texcoord;
}
