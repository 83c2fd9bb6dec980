// What .mdl geometries and .cdr colliders share: the keys common to both
// blocks, float arrays, index lines and weights tables. Written once for both
// readers.
//
// Float array block (FLOAT_ARRAY_ID, FLOAT_ARRAY_FLOAT_COUNT s,
// FLOAT_ARRAY_COUNT c, FLOAT_ARRAY and its value line, FLOAT_ARRAY_END):
// FLOAT_ARRAY is acted on only after both counts; it gives c tuples of s
// floats, numbers missing from the line counting 0 and extra numbers ignored.
// Values are kept only for s of 2, 3 or 4 and c of at least 1; otherwise the
// array has no values (an empty array of 4-byte entries). A later FLOAT_ARRAY
// in the same block replaces the values of an earlier one.
//
// Index line (VERTEX_INDEX_COUNT k and the other index counts): k below 1
// ignores the key; otherwise every integer of the next line is appended,
// however many there are (k only limits the line's length).
//
// Weights block (WEIGHTS_SIZE n, APPLY_BONE_NUM p and its value line,
// WEIGHTS_END): APPLY_BONE_NUM with n and p of at least 1 makes a table of n
// rows of 8 (bone index, weight) pairs; the line holds p pairs per vertex.
// Pairs past the eighth of a vertex are dropped (a row has room for 8). Each
// of the first min(p, 8) pairs of every row is stored with 0.00001 added to
// the bone index (in 32-bit float arithmetic), missing numbers counting 0;
// pairs a row does not describe stay (0, 0). The row count always equals the
// rows of the table (0 without a table); a later table replaces an earlier one.
//
// Separators inside these blocks: space, '<', '>' (no square brackets).
#pragma once

#include "assets/CModelData.h"
#include "assets/KeyLines.h"

#include <memory>
#include <string_view>

namespace assets {

// The fields that .mdl geometries and .cdr colliders have in common.
struct CGeometryFields {
    CText& m_id;
    int32_t& m_vertexCount;
    float* m_bindShapeMatrix;  // 16 floats
    CArray* m_floatArrays;     // CFloatArray*
    CBoneWeight*& m_weights;
    int32_t& m_weightCount;
};

// Handles a key that geometries and colliders share (GEOMETRY_ID,
// VERTEX_COUNT, BIND_SHAPE_MATRIX, FLOAT_ARRAY_BEGIN, WEIGHTS_BEGIN) with its
// value line or sub-block. False for any other key.
bool ReadGeometryKey(CLineReader& lines, const CKeyLine& keyLine, const CGeometryFields& fields);

// Reads the lines after FLOAT_ARRAY_BEGIN through FLOAT_ARRAY_END; null when
// the block is cut off by the end of the input.
std::unique_ptr<CFloatArray> ReadFloatArrayBlock(CLineReader& lines);

// Handles an index-count key whose value is `countValue`: reads the index line
// into `indices` and returns how many indices it appended (0 when ignored).
int64_t ReadIndexLine(CLineReader& lines, std::string_view countValue, CArray* indices);

// Reads the lines after WEIGHTS_BEGIN through WEIGHTS_END into a weights
// table of `rowCount` rows (see above). False when cut off by the end of the input.
bool ReadWeightsBlock(CLineReader& lines, CBoneWeight*& table, int32_t& rowCount);

}  // namespace assets
