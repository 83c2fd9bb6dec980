// Collider update: moves the shapes of a collider set to the pose and
// placement of its owner render model and recomputes the set's bounds.
//
// Every tick, after an object's render model is posed, the frame tick calls
// UpdateColliderSet on the object's current collider set; characters call it
// again after they move an object. Each collider's model-space records
// (m_points, m_meshVertices) become world-space records (m_worldPoints,
// m_worldMeshVertices):
//
//   1. through the bind-shape matrix (held in file order; used in row-vector
//      form, as the drawn mesh uses it);
//   2. skinned with the owner's palette (CRenderModel::m_bones, m_finalMatrix)
//      by the rule the vertex shaders follow (SkinningPairApplies): a pair
//      counts when its bone index, truncated, is at least 1 and names a
//      palette entry (of the first MAX_GPU_PALETTE_BONES, all the shaders
//      receive) and its weight is above 1e-7; the weighted sum replaces the
//      vector when at least one pair counted;
//   3. positions by the owner's m_world (all four components as they are),
//      normals (directions, w 0) by its m_rotation.
//
// The bounds are the box around every sphere and box point +- r, every
// capsule and rect point +- r and every mesh position, with r the collider's
// radius times the owner's collision scale (m_scale[3]). A set without
// colliders keeps the box from (1000, 1000, 1000) to (-1000, -1000, -1000):
// centre 0, radius about 1732.
//
// A set without an owner, or one whose pose, placement, scale or geometry
// gives a coordinate that is not finite, gets NaN bounds: BoundsAreUsable is
// then false and the collision test leaves the set out, so a broken pose
// never produces a contact.
//
// Writes only into records that exist since the set was built: no allocation.
// Timer thread, under the scene lock.
#pragma once

#include "assets/CColliderSet.h"

// Moves every shape of `set` and recomputes its bounds. Returns true.
bool UpdateColliderSet(CColliderSet* set);

// False for bounds that the collision test must not use (see above).
bool BoundsAreUsable(const CColliderSet& set);

// The skinning rule shared with the vertex shaders: does the pair (bone index
// as stored, weight) take part for a palette of `paletteCount` entries, and
// which entry does it name.
inline bool SkinningPairApplies(float boneIndex, float weight, int64_t paletteCount, int64_t* entry) {
    // Compared before truncating: converting a NaN or out-of-range float to an
    // integer is undefined.
    if (!(boneIndex >= 1.0f) || !(boneIndex < static_cast<float>(paletteCount)) || !(weight > 1e-7f)) return false;
    *entry = static_cast<int64_t>(boneIndex);
    return *entry >= 1 && *entry < paletteCount;
}
