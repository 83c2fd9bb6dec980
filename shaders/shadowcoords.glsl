// Vertex side of the shadow lookup: where a vertex lies in the shadow
// target, in texels of the drawn corner (x right, y down from its top-left)
// times the light's clip w (xy, w), and its depth along the light's view (z).
// All four are affine in the position, so they interpolate exactly; the
// pixel stage divides by w once.
// Normal offset: the receiver is looked up a little off its surface, more so
// where the surface turns from the light, which removes acne without
// detaching shadows from their casters; a small depth bias does the rest.
void ShadowCoordinates(vec3 worldPosition, vec3 normal, out vec4 shadowTexel) {
    vec3 toLight = normalize(g_lights[0].xyz - worldPosition);
    // Both faces are drawn and either may be lit: offset towards the light.
    float facing = dot(normal, toLight);
    vec3 towardsLight = facing < 0.0 ? -normal : normal;
    float ndl = min(abs(facing), 1.0);
    vec4 view = vec4(worldPosition + towardsLight * (0.02 + 0.04 * (1.0 - ndl)), 1.0) * g_lightView;
    vec4 clip = ShadowWindowClip(view * g_lightProj);
    // Row 0 of the target is the top of the light's view (y up in clip space).
    vec2 corner = vec2(clip.x + clip.w, clip.w - clip.y) * 0.5 * g_shadowTexels.xy;
    shadowTexel = vec4(corner, view.z - 0.015, clip.w);
}
