// Vertex side of the shadow lookup: where a vertex lies in the light's view
// (in the shadow window) and its depth along the light's view.
// Normal offset: the receiver is looked up a little off its surface, more so
// where the surface turns from the light, which removes acne without
// detaching shadows from their casters; a small depth bias does the rest.
// Both results are affine in the position, so they interpolate exactly.
void ShadowCoordinates(vec3 worldPosition, vec3 normal, out vec4 lightClip, out float lightDepth) {
    vec3 toLight = normalize(g_lights[0].xyz - worldPosition);
    // Both faces are drawn and either may be lit: offset towards the light.
    float facing = dot(normal, toLight);
    vec3 towardsLight = facing < 0.0 ? -normal : normal;
    float ndl = min(abs(facing), 1.0);
    vec4 view = vec4(worldPosition + towardsLight * (0.02 + 0.04 * (1.0 - ndl)), 1.0) * g_lightView;
    lightClip = ShadowWindowClip(view * g_lightProj);
    lightDepth = view.z - 0.015;
}
