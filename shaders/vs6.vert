#version 450
#extension GL_GOOGLE_include_directive : require
// Character pass: skinned geometry, as the scenery pass sees it.
//
// SILHOUETTE (constant 2): the pass that draws where scenery hides the
// character. Each vertex is moved along its line of sight towards the eye by
// SILHOUETTE_MARGIN, which leaves it where it is on screen but lets the
// behind-only depth test pass only where the character lies more than that
// behind the scenery, not where its feet merely touch the ground.
#include "common.glsl"
#include "skinning.glsl"
#include "shadowcoords.glsl"

layout(constant_id = 2) const bool SILHOUETTE = false;
const float SILHOUETTE_MARGIN = 0.35;

layout(location = 0) out vec3 v_world;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec2 v_uv;
layout(location = 3) out vec4 v_color;
layout(location = 4) out vec3 v_viewNormal;
layout(location = 5) out float v_viewDepth;
layout(location = 6) out vec4 v_shadowTexel;

void main() {
    vec4 world;
    vec3 normal;
    SkinnedWorld(world, normal);
    vec4 view = world * g_view;
    if (SILHOUETTE && view.z > 1.0) view.xyz *= max(view.z - SILHOUETTE_MARGIN, 1.0) / view.z;
    gl_Position = view * g_proj;
    v_world = world.xyz;
    v_normal = normal;
    v_uv = a_texcoord;
    v_color = a_color;
    v_viewNormal = (vec4(normal, 0.0) * g_view).xyz;
    v_viewDepth = view.z;
    ShadowCoordinates(world.xyz, normal, v_shadowTexel);
}
