// Skinning by the rule the collider update uses, so that what is drawn and
// what collides agree: the position goes through the bind-shape matrix, then
// every (bone index, weight) pair whose index, truncated, is at least 1 and
// names a palette entry, and whose weight is above 1e-7, adds weight x
// (position x bone matrix). When no pair counts, the vertex stays unskinned.
// Normals follow the same pairs as directions (w = 0), for lighting.
//
// SKINNED: false for objects whose palette has no entry a pair can name
// (fewer than two: entry 0 never counts), where no pair can count; the
// pipeline then leaves the pairs out, which spares a CPU device their work.
layout(constant_id = 1) const bool SKINNED = true;

layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_texcoord;
layout(location = 4) in vec2 a_bone0;
layout(location = 5) in vec2 a_bone1;
layout(location = 6) in vec2 a_bone2;
layout(location = 7) in vec2 a_bone3;
layout(location = 8) in vec2 a_bone4;
layout(location = 9) in vec2 a_bone5;
layout(location = 10) in vec2 a_bone6;
layout(location = 11) in vec2 a_bone7;

void AddPair(vec2 pair, vec4 position, vec4 normal, float paletteCount,
             inout vec4 sumPosition, inout vec4 sumNormal, inout bool skinned) {
    // Compared as floats first: a huge or negative index never becomes an int.
    if (pair.x >= 1.0 && pair.x < paletteCount && pair.y > 1e-7) {
        mat4 bone = g_bones[int(pair.x)];
        sumPosition += pair.y * (position * bone);
        sumNormal += pair.y * (normal * bone);
        skinned = true;
    }
}

// World position (w = 1) and world normal (unit) of the vertex.
void SkinnedWorld(out vec4 worldPosition, out vec3 worldNormal) {
    vec4 position = vec4(a_position, 1.0) * g_bindShape;
    vec4 normal = vec4(a_normal, 0.0) * g_bindShape;
    float paletteCount = min(g_objectParam.w, float(MAX_PALETTE_BONES));
    vec4 sumPosition = vec4(0.0), sumNormal = vec4(0.0);
    bool skinned = false;
    if (SKINNED) {
        AddPair(a_bone0, position, normal, paletteCount, sumPosition, sumNormal, skinned);
        AddPair(a_bone1, position, normal, paletteCount, sumPosition, sumNormal, skinned);
        AddPair(a_bone2, position, normal, paletteCount, sumPosition, sumNormal, skinned);
        AddPair(a_bone3, position, normal, paletteCount, sumPosition, sumNormal, skinned);
        AddPair(a_bone4, position, normal, paletteCount, sumPosition, sumNormal, skinned);
        AddPair(a_bone5, position, normal, paletteCount, sumPosition, sumNormal, skinned);
        AddPair(a_bone6, position, normal, paletteCount, sumPosition, sumNormal, skinned);
        AddPair(a_bone7, position, normal, paletteCount, sumPosition, sumNormal, skinned);
    }
    if (skinned) {
        position = sumPosition;
        normal = sumNormal;
    }
    worldPosition = (position * g_objectWorld) * g_world;
    vec3 n = (vec4(normal.xyz, 0.0) * g_objectRotation).xyz;
    worldNormal = dot(n, n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, 1.0);
}
