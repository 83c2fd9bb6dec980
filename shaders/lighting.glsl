// Lighting shared by the scenery and the character passes (fragment side):
// one light at g_lights[0] and a sky/ground ambient, with shadows looked up
// in the shadow map, whose first channel holds the depth of the nearest
// caster as the light's projection maps it (0..1): the shadow target or the
// shadow pass's depth buffer (compact formats). Both are cleared to 1, the
// far plane, so uncovered texels cast nothing.

// Shadow factor in 0..1 (1 = fully lit) at a point whose place in the shadow
// target is shadowTexel (from ShadowCoordinates in the vertex shader).
// The device computes every branch of a shader on a CPU device, so the tests
// that leave the point lit are folded into one choice at the end.
float ShadowFactor(vec4 shadowTexel) {
    vec2 t = shadowTexel.xy / shadowTexel.w;
    // The receiver's depth (biased towards the light, along the light's
    // view) as the light's projection maps it, the way the shadow pass
    // stored its casters'.
    float lightDepth = shadowTexel.z;
    float depth = (lightDepth * g_lightProj[2][2] + g_lightProj[2][3]) / (lightDepth * g_lightProj[3][2] + g_lightProj[3][3]);
    // Behind the light, outside its view (the drawn corner), or beyond its
    // far plane, nothing was stored.
    bool outside = shadowTexel.w <= 0.0 || any(lessThanEqual(t, vec2(0.0))) || any(greaterThanEqual(t, g_shadowTexels.xy)) ||
                   depth >= 1.0;
    // The last half texel of the corner is held at its last texel's centre,
    // where the filter gives the texels past it no weight: below the scale
    // of 100 % they hold nothing this frame drew (at 100 % the sampler's
    // clamp to the edge would give the same).
    t = min(t, g_shadowTexels.xy - 0.5);
    vec2 f = fract(t - 0.5);
    // Percentage-closer filtering over the four nearest texels (one gather
    // of their depths), weighted bilinearly: edges come out smooth at about
    // one screen pixel, since the shadow window gives a texel about that much
    // of the ground near the camera.
    vec4 depths = textureGather(t2, t * g_shadowTexels.zw, 0);  // (0, 1), (1, 1), (1, 0), (0, 0)
    vec4 visible = vec4(greaterThanEqual(depths, vec4(depth)));
    float lit = mix(mix(visible.w, visible.z, f.x), mix(visible.x, visible.y, f.x), f.y);
    return outside ? 1.0 : lit;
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
