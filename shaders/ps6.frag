#version 450
#extension GL_GOOGLE_include_directive : require
// Character pass: cel shading in three soft bands with a rim light, and the
// shadows of the scene. Target 0 takes the lit colour (alpha 1 = covered),
// target 1 the view-space normal and depth, from which the composite draws
// the outline.
#include "common.glsl"
#include "lighting.glsl"

// CUTOUTS: the material's texture has texels below half alpha, which are
// left out. Without them the pipeline leaves the test out, and the device
// may then test and write depth before shading (much cheaper on a CPU
// device). (Constant 1 is the vertex side's SKINNED.)
layout(constant_id = 0) const bool CUTOUTS = true;
// SILHOUETTE (constant 2): where scenery hides the character, a flat tint
// (the object's g_objectParam: colour, strength in alpha) over which the
// composite still draws the outline.
layout(constant_id = 2) const bool SILHOUETTE = false;
const float SILHOUETTE_STRENGTH = 0.6;

layout(location = 0) in vec3 v_world;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec2 v_uv;
layout(location = 3) in vec4 v_color;
layout(location = 4) in vec3 v_viewNormal;
layout(location = 5) in float v_viewDepth;
layout(location = 6) in vec4 v_shadowTexel;
layout(location = 0) out vec4 o_color;
layout(location = 1) out vec4 o_normalDepth;

void main() {
    vec4 albedo = Albedo(v_uv, v_color);
    if (CUTOUTS && albedo.a < 0.5) discard;
    vec3 viewNormal = normalize(v_viewNormal);
    if (SILHOUETTE) {
        o_color = vec4(g_objectParam.rgb, SILHOUETTE_STRENGTH);
        o_normalDepth = vec4(gl_FrontFacing ? viewNormal : -viewNormal, v_viewDepth);
        return;
    }
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing && viewNormal.z > 0.0) {
        n = -n;
        viewNormal = -viewNormal;
    }
    vec3 toLight = normalize(g_lights[0].xyz - v_world);
    float ndl = dot(n, toLight);
    float shadow = ndl > 0.0 ? ShadowFactor(v_shadowTexel) : 0.0;
    float band = smoothstep(0.0, 0.08, ndl * shadow) * 0.55 + smoothstep(0.45, 0.55, ndl * shadow) * 0.25;
    vec3 light = AmbientLight(n) * 0.7 + vec3(1.0, 0.96, 0.88) * band;
    // Rim: edges turned away from the camera catch a little light.
    float edge = 1.0 - clamp(-viewNormal.z, 0.0, 1.0);
    float rim = edge * edge * edge * 0.25;
    o_color = vec4(albedo.rgb * light + rim, 1.0);
    o_normalDepth = vec4(viewNormal, v_viewDepth);
}
