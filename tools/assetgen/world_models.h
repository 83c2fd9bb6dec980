// The world's models: the field, the hut and one fence section. Model units
// are world units before the scene's scale (the field 1, the hut 1.6, the
// fence 1.1); +z is up.
//
// Field: flat ground at z = 0 around FIELD_CENTRE (the middle of the fence
// ring), closed by a raised rim whose slope is steep enough to count as a
// wall, then meadows and hills with trees that only frame the view. The rim
// follows the fence ring a little outside it (RIM_BEHIND_FENCE from the
// fence's collision slab: too narrow for anyone to walk round behind the
// fence) and bulges out into a meadow pocket beyond the ring's opening, so
// whoever leaves through the opening finds the rim and comes back in. The
// ground is a fan of FIELD_SEGMENTS triangles turned by FIELD_ANGLE_OFFSET so
// that no edge runs through a spawn point.
//
// Hut: its footprint (model units) lies between HUT_MIN and HUT_MAX; placed
// at (0, -0.8) with scale 1.6 it keeps 0.64 from the player's spawn point at
// the origin and far from the enemy's at (-1, 2).
//
// Fence section: posts, two rails and pickets along the model's y axis from
// -FENCE_HALF_LENGTH to +FENCE_HALF_LENGTH, centred on the origin, the ring's
// inside towards -x; the scene chains eighteen of them.
#pragma once

#include "mesh_builder.h"

namespace assetgen {

constexpr CVec3 FIELD_CENTRE{-1.0f, 0.5f, 0.0f};
constexpr float RIM_BEHIND_FENCE = 0.25f;
constexpr float OPENING_POCKET_RADIUS = 6.3f;  // the rim's distance from FIELD_CENTRE beyond the opening
constexpr float RIM_RUN = 0.35f;     // horizontal run of the rim's slope
constexpr float RIM_HEIGHT = 0.9f;
constexpr float RIM_TOP_WIDTH = 0.6f;
constexpr int FIELD_SEGMENTS = 48;
constexpr float FIELD_ANGLE_OFFSET = 5.3f;  // degrees

constexpr float HUT_MIN_X = -0.95f, HUT_MAX_X = 0.95f;
constexpr float HUT_MIN_Y = -1.35f, HUT_MAX_Y = 0.1f;
constexpr float HUT_WALL_TOP = 0.9f;

constexpr float FENCE_HALF_LENGTH = 0.7f;

// Corner k (0 .. FIELD_SEGMENTS, wrapping) of the field's rings at a radius and height.
CVec3 FieldRingPoint(int segment, float radius, float z);
// The distance of the rim's foot from FIELD_CENTRE at corner k.
float RimFootRadius(int segment);

void BuildFieldModel(CModelData* model);
void BuildHutModel(CModelData* model);
void BuildFenceModel(CModelData* model);

}  // namespace assetgen
