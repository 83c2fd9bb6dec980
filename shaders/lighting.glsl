// Lighting shared by the scenery and the character passes (fragment side):
// one light at g_lights[0] and a sky/ground ambient, with shadows looked up
// in the shadow map, whose first channel holds the depth of the nearest
// caster as the light's projection maps it (0..1): the shadow target, where
// uncovered texels are cleared to 0, or the shadow pass's depth buffer
// (compact formats), where they are cleared to 1. Either way they cast nothing.

// Shadow factor in 0..1 (1 = fully lit) at a point whose position in the
// light's clip space is lightClip and whose depth along the light's view is
// lightDepth (both from ShadowCoordinates in the vertex shader).
float ShadowFactor(vec4 lightClip, float lightDepth) {
    if (lightClip.w <= 0.0) return 1.0;
    vec2 ndc = lightClip.xy / lightClip.w;
    if (abs(ndc.x) >= 1.0 || abs(ndc.y) >= 1.0) return 1.0;
    // Row 0 of the target is the top of the light's view (y up in clip space).
    // The receiver's depth (lightDepth is along the light's view, already
    // biased towards the light) as the light's projection maps it, the way
    // the shadow pass stored its casters'. Beyond the far plane nothing was stored.
    float depth = (lightDepth * g_lightProj[2][2] + g_lightProj[2][3]) / (lightDepth * g_lightProj[3][2] + g_lightProj[3][3]);
    if (depth >= 1.0) return 1.0;
    vec2 uv = vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
    vec2 size = vec2(textureSize(t2, 0));
    // Below the scale of 100 % the shadow pass drew into the target's top-left
    // corner. The last half texel of it is held at its last texel's centre,
    // where the filter gives the texels past the corner no weight: they hold
    // nothing this frame drew.
    if (g_shadowDrawn.x > 0.0 && g_shadowDrawn.x < 1.0) uv = min(uv * g_shadowDrawn.xy, g_shadowDrawn.xy - 0.5 / size);
    vec2 f = fract(uv * size - 0.5);
    // Percentage-closer filtering over the four nearest texels (one gather
    // of their depths), weighted bilinearly: edges come out smooth at about
    // one screen pixel, since the shadow window gives a texel about that much
    // of the ground near the camera. Depth 0 is an uncovered texel.
    vec4 depths = textureGather(t2, uv, 0);  // (0, 1), (1, 1), (1, 0), (0, 0)
    vec4 visible = vec4(greaterThanEqual(depths, vec4(depth))) + vec4(equal(depths, vec4(0.0)));
    visible = min(visible, vec4(1.0));
    return mix(mix(visible.w, visible.z, f.x), mix(visible.x, visible.y, f.x), f.y);
}

vec3 AmbientLight(vec3 n) {
    const vec3 sky = vec3(0.62, 0.66, 0.74);
    const vec3 ground = vec3(0.40, 0.36, 0.32);
    return mix(ground, sky, n.z * 0.5 + 0.5);
}

// The surface colour of a material at a texture coordinate, with the
// texture's alpha (cut-outs); vertex colours tint it when the model has them.
vec4 Albedo(vec2 uv, vec4 vertexColor) {
    vec4 texel = texture(t0, uv);
    vec4 albedo = vec4(g_diffuse.rgb * texel.rgb, texel.a);
    if (vertexColor.a > 0.0) albedo.rgb *= vertexColor.rgb;
    return albedo;
}
