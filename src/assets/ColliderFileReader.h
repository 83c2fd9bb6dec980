// ReadColliderFile: the reader of .cdr collider files.
//
// A .cdr file names its model (MODEL_ID) and holds one GEOMETRY_BEGIN ..
// GEOMETRY_END block per collider: GEOMETRY_ID, VERTEX_COUNT,
// BIND_SHAPE_MATRIX, COLLIDER_TYPE (COLLIDER_TYPE_SPHERE, _BOX, _CAPSULE,
// _RECT, _MESH; anything else is type 0), R (the radius), and the float array,
// polygon data and weights blocks that .mdl geometries use (VertexDataBlocks.h).
// A polygon block here has VERTEX_ID, NORMAL_ID, VERTEX_INDEX_COUNT and
// NORMAL_INDEX_COUNT; the vertex indices it stores add to m_cornerCount. A
// collider joins the set only at its GEOMETRY_END.
//
// The model loader calls it with the model's m_colliderFilePath and then builds
// the set (CColliderSet::BuildRecords). Loading thread.
#pragma once

#include "assets/CColliderSet.h"

#include <string_view>

namespace assets {

// False when the file cannot be opened (the set stays empty); otherwise reads
// the whole file and returns true.
bool ReadColliderFile(CColliderSet* set, std::u16string_view fileName);

}  // namespace assets
