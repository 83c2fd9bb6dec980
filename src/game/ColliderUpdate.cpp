/*
 * Recomputes a collider set's world-space shapes and bounding volume from its owning render model.
 * UpdateColliderSet builds one CShapeTransform per collider from the owner's world, rotation and
 * bone palette plus the collider's bind-shape matrix. UpdateCollider then moves the collider's
 * points or mesh corners through it while CBoundsBuilder grows an axis-aligned box. Unweighted
 * colliders take a rigid path through the premultiplied bind-world and bind-rotation matrices;
 * weighted ones go through bind, then skin, then world. A non-finite input anywhere, a missing
 * owner or an overflowing diagonal leaves every bound NaN, which BoundsAreUsable rejects.
 */
#include "game/ColliderUpdate.h"

#include "render/CRenderModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The running bounds of one update, and a probe that turns NaN as soon as
// any coordinate or radius that went in was not finite (x * 0 is 0 for every
// finite x and NaN otherwise).
struct CBoundsBuilder {
    // The box starts inverted, min above max, so that points within ±1000 replace each side on
    // their first Extend.
    float m_min[3] = {1000.0f, 1000.0f, 1000.0f};
    float m_max[3] = {-1000.0f, -1000.0f, -1000.0f};
    float m_probe = 0.0f;

    void Extend(const float point[3], float radius) {
        for (int axis = 0; axis < 3; ++axis) {
            // Both point − radius and point + radius go into min and max, so a negative radius
            // still yields a proper interval.
            const float low = point[axis] - radius;
            const float high = point[axis] + radius;
            m_min[axis] = std::min({m_min[axis], low, high});
            m_max[axis] = std::max({m_max[axis], low, high});
            // Each term is 0 for finite input, so the probe stays exactly 0 until a NaN or
            // infinity arrives, after which it stays NaN.
            m_probe += point[axis] * 0.0f;
        }
        m_probe += radius * 0.0f;
    }
};

// The per-collider matrices of the vertex transform.
struct CShapeTransform {
    CMatrix m_bind;           // bind-shape matrix, row-vector form
    CMatrix m_world;          // owner's m_world
    CMatrix m_rotation;       // owner's m_rotation
    CMatrix m_bindWorld;      // m_bind x m_world: a whole unskinned position in one step
    CMatrix m_bindRotation;   // m_bind x m_rotation: a whole unskinned normal in one step
    const CArray* m_palette;  // CRenderBone*
    int64_t m_paletteCount;   // the entries a pair may name: as many as the shaders receive
    bool m_mayBeSkinned;      // the collider has weights and the palette has entries beyond bone 0
};

void Transform3(const float in[3], float w, const CMatrix& m, float out[4]) {
    const float row[4] = {in[0], in[1], in[2], w};
    matrix::TransformRow(row, m, out);
}

// Sum of weight x (vector x m_finalMatrix) over the pairs that apply; false
// when none did.
bool Skin(const float in[4], const CBoneWeight pairs[BONE_PAIRS_PER_ROW], const CArray& palette, int64_t paletteCount,
          float out[4]) {
    // The weighted sum is built apart from out and copied at the end, so callers may pass the same
    // array as in and out; when no pair applies, out is left as it was.
    bool skinned = false;
    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < BONE_PAIRS_PER_ROW; ++i) {
        int64_t entry;
        if (!SkinningPairApplies(pairs[i].m_boneIndex, pairs[i].m_weight, paletteCount, &entry)) continue;
        float moved[4];
        matrix::TransformRow(in, palette.PointerAt<CRenderBone>(entry)->m_finalMatrix, moved);
        for (int c = 0; c < 4; ++c) sum[c] += pairs[i].m_weight * moved[c];
        skinned = true;
    }
    if (skinned) std::copy_n(sum, 4, out);
    return skinned;
}

bool HasApplicablePair(const CColliderVertex& vertex, int64_t paletteCount) {
    for (const CBoneWeight& pair : vertex.m_bones) {
        int64_t entry;
        if (SkinningPairApplies(pair.m_boneIndex, pair.m_weight, paletteCount, &entry)) return true;
    }
    return false;
}

void TransformVertex(const CColliderVertex& in, const CShapeTransform& t, CColliderVertex* out) {
    float position[4];
    float normal[4];
    // A vertex with no applicable pair falls back to the combined matrices, which gives the same
    // result as multiplying by bind and then by world.
    if (!t.m_mayBeSkinned || !HasApplicablePair(in, t.m_paletteCount)) {
        Transform3(in.m_position, 1.0f, t.m_bindWorld, position);
        Transform3(in.m_normal, 0.0f, t.m_bindRotation, normal);
    } else {
        float bound[4];
        float boundNormal[4];
        // Normals carry w = 0 through bind and skin, so translations in the bind and bone matrices
        // leave them unchanged.
        Transform3(in.m_position, 1.0f, t.m_bind, bound);
        Transform3(in.m_normal, 0.0f, t.m_bind, boundNormal);
        Skin(bound, in.m_bones, *t.m_palette, t.m_paletteCount, bound);
        Skin(boundNormal, in.m_bones, *t.m_palette, t.m_paletteCount, boundNormal);
        matrix::TransformRow(bound, t.m_world, position);
        matrix::TransformRow(boundNormal, t.m_rotation, normal);
    }
    std::copy_n(position, 3, out->m_position);
    std::copy_n(normal, 3, out->m_normal);
}

// The common case of scenery: a mesh without weights. Every record goes
// through the two combined matrices, written out so that the loop stays
// free of calls; positions carry w = 1, normals w = 0.
void MoveRigidMesh(CCollider& collider, const CShapeTransform& t, CBoundsBuilder* bounds) {
    const float* m = t.m_bindWorld.m_elements;
    const float* r = t.m_bindRotation.m_elements;
    float lo[3] = {bounds->m_min[0], bounds->m_min[1], bounds->m_min[2]};
    float hi[3] = {bounds->m_max[0], bounds->m_max[1], bounds->m_max[2]};
    float probe = 0.0f;
    const CColliderVertex* in = collider.m_meshVertices;
    CColliderVertex* out = collider.m_worldMeshVertices;
    for (int32_t j = 0; j < collider.m_cornerCount; ++j) {
        const float* p = in[j].m_position;
        const float* n = in[j].m_normal;
        for (int c = 0; c < 3; ++c) {
            // Row-vector form: component c is the point dotted with column c of the 4x4 plus the
            // translation row m[12 + c]; normals omit that row because their w is 0.
            const float v = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
            out[j].m_position[c] = v;
            out[j].m_normal[c] = n[0] * r[c] + n[1] * r[4 + c] + n[2] * r[8 + c];
            lo[c] = std::min(lo[c], v);
            hi[c] = std::max(hi[c], v);
            // Only positions feed the probe and the box; normals are not checked.
            probe += v * 0.0f;
        }
    }
    for (int c = 0; c < 3; ++c) {
        bounds->m_min[c] = lo[c];
        bounds->m_max[c] = hi[c];
    }
    bounds->m_probe += probe;
}

void UpdateCollider(CCollider& collider, const CShapeTransform& t, float scaleW, CBoundsBuilder* bounds) {
    // The radius scales with the owner's fourth scale component; e.g. radius 0.5 at scaleW 2
    // around x = 3 extends the box over 2 to 4 on that axis.
    const float r = collider.m_radius * scaleW;
    switch (collider.m_type) {
        case COLLIDER_TYPE_SPHERE:
        case COLLIDER_TYPE_BOX:
            TransformVertex(collider.m_points[0], t, &collider.m_worldPoints[0]);
            bounds->Extend(collider.m_worldPoints[0].m_position, r);
            break;
        case COLLIDER_TYPE_CAPSULE:
        case COLLIDER_TYPE_RECT:
            for (int i = 0; i < 2; ++i) {
                TransformVertex(collider.m_points[i], t, &collider.m_worldPoints[i]);
                bounds->Extend(collider.m_worldPoints[i].m_position, r);
            }
            break;
        case COLLIDER_TYPE_MESH: {
            // A mesh without vertex arrays contributes nothing to the bounds.
            if (collider.m_meshVertices == nullptr || collider.m_worldMeshVertices == nullptr) break;
            if (!t.m_mayBeSkinned) {
                MoveRigidMesh(collider, t, bounds);
                break;
            }
            for (int32_t j = 0; j < collider.m_cornerCount; ++j) {
                TransformVertex(collider.m_meshVertices[j], t, &collider.m_worldMeshVertices[j]);
                // Mesh corners add no radius.
                bounds->Extend(collider.m_worldMeshVertices[j].m_position, 0.0f);
            }
            break;
        }
        default:
            break;
    }
}

void SetUnusableBounds(CColliderSet* set) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::fill_n(set->m_boundsCenter, 3, nan);
    std::fill_n(set->m_boundsMin, 3, nan);
    std::fill_n(set->m_boundsMax, 3, nan);
    set->m_boundsRadius = nan;
}

}  // namespace

bool UpdateColliderSet(CColliderSet* set) {
    const CRenderModel* owner = set->m_owner;
    // The result never signals failure; whether the bounds can be used is read through
    // BoundsAreUsable.
    if (owner == nullptr) {
        SetUnusableBounds(set);
        return true;
    }
    CShapeTransform t;
    t.m_world = owner->m_world;
    t.m_rotation = owner->m_rotation;
    t.m_palette = owner->m_bones;
    // Bone entries beyond MAX_GPU_PALETTE_BONES are not used, matching what the shaders receive.
    t.m_paletteCount = std::min<int64_t>(owner->m_bones->m_count, MAX_GPU_PALETTE_BONES);
    const float scaleW = owner->m_scale[3];

    CBoundsBuilder bounds;
    for (int64_t i = 0; i < set->m_colliders->m_count; ++i) {
        CCollider* collider = set->m_colliders->PointerAt<CCollider>(i);
        t.m_bind = matrix::FromModelMatrix(collider->m_bindShapeMatrix);
        t.m_bindWorld = matrix::Multiply(t.m_bind, t.m_world);
        t.m_bindRotation = matrix::Multiply(t.m_bind, t.m_rotation);
        // Weights alone are not enough: a palette holding only bone 0 keeps the collider on the
        // rigid path.
        t.m_mayBeSkinned = collider->m_weights != nullptr && t.m_paletteCount > 1;
        UpdateCollider(*collider, t, scaleW, &bounds);
    }
    // The negated comparison also catches NaN, which compares unequal to everything.
    if (!(bounds.m_probe == 0.0f)) {
        SetUnusableBounds(set);
        return true;
    }

    float diagonal[3];
    for (int axis = 0; axis < 3; ++axis) {
        set->m_boundsMin[axis] = bounds.m_min[axis];
        set->m_boundsMax[axis] = bounds.m_max[axis];
        set->m_boundsCenter[axis] = (bounds.m_min[axis] + bounds.m_max[axis]) / 2.0f;
        diagonal[axis] = bounds.m_max[axis] - bounds.m_min[axis];
    }
    // Example: min (0, 0, 0) and max (2, 2, 1) give center (1, 1, 0.5), diagonal length 3 and
    // radius 1.5.
    const double squared = static_cast<double>(diagonal[0] * diagonal[0] + diagonal[1] * diagonal[1] + diagonal[2] * diagonal[2]);
    set->m_boundsRadius = static_cast<float>(std::sqrt(squared)) / 2.0f;
    // Finite corners far apart can still overflow the diagonal.
    if (!std::isfinite(set->m_boundsRadius)) SetUnusableBounds(set);
    return true;
}

// Only the radius and center are checked; SetUnusableBounds sets both to NaN, so any set marked
// unusable fails here.
bool BoundsAreUsable(const CColliderSet& set) {
    return std::isfinite(set.m_boundsRadius) && std::isfinite(set.m_boundsCenter[0]) && std::isfinite(set.m_boundsCenter[1]) &&
           std::isfinite(set.m_boundsCenter[2]);
}
