#version 450
#extension GL_GOOGLE_include_directive : require
// Scenery pass: skinned geometry lit from the light position.
#include "common.glsl"
#include "skinning.glsl"
#include "shadowcoords.glsl"

layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec4 v_color;
layout(location = 2) out vec4 v_lightClip;
layout(location = 3) out float v_lightDepth;
layout(location = 4) out vec3 v_viewPosition;
layout(location = 5) out vec3 v_viewNormal;
layout(location = 6) out vec3 v_viewLight;

void main() {
    vec4 world;
    vec3 normal;
    SkinnedWorld(world, normal);
    vec4 view = world * g_view;
    gl_Position = view * g_proj;
    v_uv = a_texcoord;
    v_color = a_color;
    ShadowCoordinates(world.xyz, normal, v_lightClip, v_lightDepth);
    // View space for the lighting, where the eye is the origin.
    v_viewPosition = view.xyz;
    v_viewNormal = (vec4(normal, 0.0) * g_view).xyz;
    v_viewLight = (vec4(g_lights[0].xyz, 1.0) * g_view).xyz;
}
