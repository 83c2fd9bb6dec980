// WriteColliderFile: writes a collider set as a .cdr file that
// ReadColliderFile reads back into the same colliders.
//
// MODEL_ID (the set's name), then one GEOMETRY_BEGIN .. GEOMETRY_END block
// per collider in order: the geometry keys, float arrays and weights that
// .mdl geometries share (VertexDataWriter.h), COLLIDER_TYPE (left out for
// type 0, which is what the reader gives a missing key), R, and the polygon
// blocks with their two index lists. Written from the records as read: a set
// must not have been built (building rewrites m_cornerCount, which the reader
// derives from the index lists). Names changed to fit their lines are noted
// in `notes` (CFormatWriter).
//
// Any thread; the set is only read.
#pragma once

#include "assets/CColliderSet.h"
#include "assets/FormatWriter.h"

#include <string_view>

namespace assets {

// False when the file cannot be written.
bool WriteColliderFile(const CColliderSet& set, std::u16string_view fileName, CWriteNotes* notes = nullptr);

}  // namespace assets
