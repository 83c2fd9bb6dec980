// What every shader of the renderer receives: the constant blocks b0..b3
// (b4 is declared by the binding layout but no pass binds it) and the
// texture registers t0, t2..t5. Matrices arrive in row-vector form:
// a point is transformed as `point * matrix`.

layout(std140, set = 0, binding = 0) uniform FrameBlock {
    mat4 g_world;        // identity
    mat4 g_view;         // of the pass: the light's in the shadow pass
    mat4 g_proj;
    mat4 g_lightView;
    mat4 g_lightProj;
    vec4 g_params[16];   // [0] = (1, 1, 1, 0.5)
    vec4 g_lights[16];   // [0].xyz = the light position
    vec4 g_reserved;
    vec4 g_screen;       // render width, height, outline weight (0 reads as 1)
};

layout(std140, set = 0, binding = 1) uniform MaterialBlock {
    vec4 g_diffuse;
    vec4 g_ambient;
    vec4 g_specular;
    vec4 g_materialParams;  // x = model factor
};

const int MAX_PALETTE_BONES = 350;
layout(std140, set = 0, binding = 2) uniform ObjectBlock {
    vec4 g_objectParam;  // w = number of palette entries
    mat4 g_bindShape;
    mat4 g_objectWorld;
    mat4 g_objectRotation;
    mat4 g_bones[MAX_PALETTE_BONES];
};

// The shadow window (b3): the part of the light's view that the shadow target
// holds. The camera fits it to what it can see, so that the target's texels
// are spent there: light clip x and y become (x - offset w) x scale. Stored
// as (scale - 1, offset), so that an unbound register (zeros) is the whole view.
// g_shadowTexels: the corner of the target that the shadow pass drew into,
// from its top-left (all of it at the scale of 100 %), as its width and
// height in texels (xy), and one over the target's width and height (zw).
// Zeros (an unbound register) look nothing up: everything is lit.
layout(std140, set = 0, binding = 3) uniform ShadowBlock {
    vec4 g_shadowWindow;
    vec4 g_shadowTexels;
};

vec4 ShadowWindowClip(vec4 lightClip) {
    vec2 scale = g_shadowWindow.xy + 1.0;
    return vec4((lightClip.xy - g_shadowWindow.zw * lightClip.w) * scale, lightClip.zw);
}

layout(set = 0, binding = 5) uniform sampler2D t0;   // material texture / colour target
layout(set = 0, binding = 7) uniform sampler2D t2;   // shadow target
layout(set = 0, binding = 8) uniform sampler2D t3;   // character target 0
layout(set = 0, binding = 9) uniform sampler2D t4;   // character target 1
layout(set = 0, binding = 10) uniform sampler2D t5;  // overlay target

// The colour the scenery target is cleared to; distant things fade into it.
const vec3 SKY_COLOR = vec3(0.8, 0.8, 0.8);
