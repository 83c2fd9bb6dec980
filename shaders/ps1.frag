#version 450
#extension GL_GOOGLE_include_directive : require
// Scenery pass: soft sky light plus the light source, filtered shadows, a
// small highlight and a haze that fades into the sky colour towards the far plane.
#include "common.glsl"
#include "lighting.glsl"

// CUTOUTS: the material's texture has texels below half alpha, which are
// left out. Without them the pipeline leaves the test out, and the device
// may then test and write depth before shading (much cheaper on a CPU
// device). (Constant 1 is the vertex side's SKINNED.)
layout(constant_id = 0) const bool CUTOUTS = true;

// Lit in view space, where the eye is the origin: fewer values to
// interpolate per pixel than world and view space together.
layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec4 v_color;
layout(location = 2) in vec4 v_shadowTexel;
layout(location = 4) in vec3 v_viewNormal;
layout(location = 5) in vec3 v_toLight;
layout(location = 6) in float v_viewDepth;
layout(location = 7) in float v_highlight;
layout(location = 0) out vec4 o_color;

void main() {
    vec4 albedo = Albedo(v_uv, v_color);
    // Cut-out texels (leaves, fence gaps) are left out rather than blended.
    if (CUTOUTS && albedo.a < 0.5) discard;
    vec3 n = normalize(v_viewNormal);
    vec3 toLight = normalize(v_toLight);
    // Both faces are drawn: a face seen from behind is lit as its back.
    if (!gl_FrontFacing && dot(n, toLight) < 0.0) n = -n;
    float ndl = max(dot(n, toLight), 0.0);
    float shadow = ndl > 0.0 ? ShadowFactor(v_shadowTexel) : 0.0;
    // Sky light, the sun where it reaches, and a soft fill that wraps past the
    // terminator, so that faces turned from the sun keep their shape. The sky
    // light wants the normal's world height: its part along the world's up.
    float fill = clamp((dot(n, toLight) + 0.4) / 1.4, 0.0, 1.0) * 0.18;
    vec3 worldUp = (vec4(0.0, 0.0, 1.0, 0.0) * g_view).xyz;
    vec3 light = AmbientLight(vec3(0.0, 0.0, dot(n, worldUp))) * 0.8 + vec3(1.0, 0.96, 0.88) * (0.8 * ndl * shadow + fill);
    vec3 color = albedo.rgb * light;
    // The small highlight, worked out at the vertices; the shadow takes it too.
    color += g_specular.rgb * v_highlight * shadow * 0.4;
    float haze = smoothstep(22.0, 50.0, v_viewDepth);
    o_color = vec4(mix(color, SKY_COLOR, haze * 0.85), 1.0);
}
