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
// except that the knocked-down Dezuv's body sphere lies where he lies (and a
// second one keeps the place where he will stand up).
//
// The stick carries three spheres along its length on its grip bone, so
// they sweep with the swing. Walls and fences are closed boxes of vertical
// faces whose normals point away from the solid. The game keeps the wall
// contact with the largest value, which for a sphere and a face is its
// distance from the face: a body that reached two faces of one solid would be
// pushed along the farther one. So every solid is deep enough that a body
// whose centre has come a step past its near face still cannot reach its far
// face: the fence slab keeps its inner face at the pickets and reaches far
// out behind them (under the bank, where nobody walks).
//
// A sphere meets a face only where its centre lies over the face, so at a
// corner that stands out into the field (the hut's four, the fence's two ends
// on the field's side) a body could come up to the very edge unseen and then
// step deep into the solid. Each such corner holds a post: spheres of
// CORNER_POST_RADIUS, inside the corner and touching both faces, which meet a
// body before its centre reaches the corner and push it away from the post.
// The post is wider than Dezuv's body, so that a swing that touches Dezuv and
// a post at once still counts as a hit on Dezuv (the sphere pair's value,
// rA / (rA + rB), is the larger for the smaller partner).
//
// The field is a floor fan with a rim whose slope is steep enough to be a
// wall. Under the rim the floor goes on at ground level out to the rim's far
// edge, so that a step that ends on the bank (and is refused for the wall)
// still has a floor under it; and the rim's wall goes on below the ground as
// a vertical skirt, so that the bank holds even a body that has sunk.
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
constexpr float FENCE_SLAB_HALF_THICKNESS = 0.14f;  // the slab's inner face, towards the field
constexpr float FENCE_SLAB_OUTER = 0.55f;           // its outer face, behind the fence
constexpr float CORNER_POST_RADIUS = 0.3f;          // world units
constexpr float HUT_SCALE = 1.6f, HUT_W = 1.0f;     // the scene's scale of the hut
constexpr float FENCE_SCALE = 1.1f, FENCE_W = 1.1f; // and of every fence section
constexpr float RIM_SKIRT_DEPTH = 3.0f;             // the rim's wall below the ground
constexpr float FENCE_SLAB_HALF_LENGTH = 0.72f;

void BuildMabuColliders(CColliderSet* set);
void BuildStickColliders(CColliderSet* set);
void BuildDezuvColliders(CColliderSet* set, bool knockedDown);
void BuildFieldColliders(CColliderSet* set);
void BuildHutColliders(CColliderSet* set);
void BuildFenceColliders(CColliderSet* set);

}  // namespace assetgen
