// The collision shapes of every generated model (.cdr content), designed
// against the game's rules. Positions are model units (the scene's x, y, z
// scale applies); radii are scaled by the scene's fourth scale component w
// (Mabu 0.35, the stick 0.3, Dezuv 0.3, the hut 1.0, the fence 1.1).
//
// Standing: the game lifts Mabu to 0.4 above his floor contact and Dezuv to
// 0.6 below his. A sphere whose centre lies above a floor reports a contact
// point above itself (the centre moved away from the plane), which would
// lift a character further each tick; a capsule whose axis crosses the floor
// reports the crossing point, which lies on the floor. So each character
// stands on a thin vertical capsule that reaches just below his sole line
// (by a small margin) and high enough that the fall from the spawn height
// lands with the axis across the ground; a sphere round the body meets walls,
// fences and the other characters. Neither collider follows the skin: the
// characters stand upright on the same shapes whatever their clip does,
// except that the knocked-down Dezuv's body sphere lies where he lies.
//
// The stick carries three spheres along its length on its grip bone, so
// they sweep with the swing. Walls and fences are meshes of vertical faces
// whose normals point away from the solid (the fence is a slab thicker than
// any character's body radius, so a body touches one face at a time and is
// pushed back out on the side it came from); the field is a floor fan with a
// rim whose slope is steep enough to be a wall.
#pragma once

#include "assets/CColliderSet.h"

namespace assetgen {

// Collider dimensions the checks and tests refer to (model units).
constexpr float FOOT_MARGIN = 0.01f;             // how far the standing capsules reach below the soles
constexpr float MABU_CAPSULE_TOP_Z = 1.86f;       // 1.05 world units above the ground at rest
constexpr float MABU_BODY_Z = -0.1f;
constexpr float MABU_BODY_RADIUS = 0.6f;
constexpr float DEZUV_CAPSULE_RISE = 4.2f;       // from the sole line up: 1.05 world units
constexpr float DEZUV_BODY_RISE = 1.2f;
constexpr float DEZUV_BODY_RADIUS = 0.9f;
constexpr float STANDING_CAPSULE_RADIUS = 0.02f;
constexpr float FENCE_SLAB_HALF_THICKNESS = 0.14f;
constexpr float FENCE_SLAB_HALF_LENGTH = 0.72f;

void BuildMabuColliders(CColliderSet* set);
void BuildStickColliders(CColliderSet* set);
void BuildDezuvColliders(CColliderSet* set, bool knockedDown);
void BuildFieldColliders(CColliderSet* set);
void BuildHutColliders(CColliderSet* set);
void BuildFenceColliders(CColliderSet* set);

}  // namespace assetgen
