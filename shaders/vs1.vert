#version 450
#extension GL_GOOGLE_include_directive : require
// Scenery pass: skinned geometry lit from the light position.
#include "common.glsl"
#include "skinning.glsl"
#include "shadowcoords.glsl"

layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec4 v_color;
layout(location = 2) out vec4 v_shadowTexel;
layout(location = 4) out vec3 v_viewNormal;
layout(location = 5) out vec3 v_toLight;
layout(location = 6) out float v_viewDepth;
layout(location = 7) out float v_highlight;

// The small highlight (Blinn, exponent 24 by repeated squaring), at the
// vertex: it is faint (the scenery's specular colour is a few percent), and
// here it spares every pixel two normalisations. A face turned from both
// the eye and the light is lit as its back, as the pixel stage does.
float Highlight(vec3 n, vec3 toLight, vec3 toEye) {
    if (dot(n, toLight) < 0.0 && dot(n, toEye) < 0.0) n = -n;
    float h = max(dot(normalize(toLight + toEye), n), 0.0);
    float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4;
    return h8 * h8 * h8;
}

void main() {
    vec4 world;
    vec3 normal;
    SkinnedWorld(world, normal);
    vec4 view = world * g_view;
    gl_Position = view * g_proj;
    v_uv = a_texcoord;
    v_color = a_color;
    ShadowCoordinates(world.xyz, normal, v_shadowTexel);
    // View space for the lighting, where the eye is the origin. The way to
    // the light is affine in the position, so it interpolates exactly.
    v_viewNormal = (vec4(normal, 0.0) * g_view).xyz;
    v_toLight = (vec4(g_lights[0].xyz, 1.0) * g_view).xyz - view.xyz;
    v_viewDepth = view.z;
    v_highlight = Highlight(normalize(v_viewNormal), normalize(v_toLight), normalize(-view.xyz));
}
