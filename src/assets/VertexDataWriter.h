// What the .mdl and .cdr writers share: the geometry keys common to both
// blocks, float arrays, index lines and weights tables, written as
// VertexDataBlocks.h reads them.
//
// A float array keeps its values only for 2, 3 or 4 floats per tuple and at
// least one tuple; an array without values is written with its id alone (the
// reader then gives it no values too). An index list is written with its own
// length as the count, a weights table as WEIGHTS_SIZE rows of
// APPLY_BONE_NUM 8 pairs, each bone index written so that the reader's added
// 0.00001 restores it (CFormatWriter::FileBoneIndex).
#pragma once

#include "assets/CModelData.h"
#include "assets/FormatWriter.h"

#include <string_view>

namespace assets {

// GEOMETRY_ID, VERTEX_COUNT and BIND_SHAPE_MATRIX, then every float array.
void WriteGeometryHead(CFormatWriter& out, const CText& id, int32_t vertexCount, const float* bindShapeMatrix,
                       const CArray* floatArrays);
void WriteFloatArray(CFormatWriter& out, const CFloatArray& array);
// "KEY k" and the line of k indices; nothing for an empty list.
void WriteIndexLine(CFormatWriter& out, std::string_view key, const CArray* indices);
// WEIGHTS_BEGIN .. WEIGHTS_END; nothing for a geometry without a table.
void WriteWeights(CFormatWriter& out, const CBoneWeight* table, int32_t rowCount);

}  // namespace assets
