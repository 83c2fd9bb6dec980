/*
 * Writes the keys that geometries and colliders share through CFormatWriter, in the form
 * VertexDataBlocks reads them. WriteGeometryHead writes the id, vertex count and bind shape
 * matrix, then calls WriteFloatArray for each array. WriteIndexLine and WriteWeights write nothing
 * for an empty list or table, so no key for them appears in the file.
 */
#include "assets/VertexDataWriter.h"

namespace assets {

void WriteGeometryHead(CFormatWriter& out, const CText& id, int32_t vertexCount, const float* bindShapeMatrix,
                       const CArray* floatArrays) {
    out.KeyName("GEOMETRY_ID", id, "geometry id");
    out.KeyInt("VERTEX_COUNT", vertexCount);
    out.Key("BIND_SHAPE_MATRIX");
    out.FloatLine(bindShapeMatrix, 16);
    // Null entries of the collection are skipped.
    for (int64_t i = 0; i < floatArrays->m_count; ++i)
        if (const CFloatArray* array = floatArrays->PointerAt<CFloatArray>(i)) WriteFloatArray(out, *array);
}

void WriteFloatArray(CFormatWriter& out, const CFloatArray& array) {
    out.Key("FLOAT_ARRAY_BEGIN");
    out.KeyName("FLOAT_ARRAY_ID", array.m_id, "float array id");
    const int tupleSize = array.TupleSize();
    const int64_t tuples = array.m_values ? array.m_values->m_count : 0;
    // Same rule as the reader's. Any other array gets only its id, which reads back as an array
    // without values.
    if (tupleSize >= 2 && tupleSize <= 4 && tuples >= 1) {
        out.KeyInt("FLOAT_ARRAY_FLOAT_COUNT", tupleSize);
        out.KeyInt("FLOAT_ARRAY_COUNT", tuples);
        out.Key("FLOAT_ARRAY");
        out.FloatLine(reinterpret_cast<const float*>(array.m_values->m_data), tuples * tupleSize);
    }
    out.Key("FLOAT_ARRAY_END");
}

void WriteIndexLine(CFormatWriter& out, std::string_view key, const CArray* indices) {
    if (indices == nullptr || indices->m_count < 1) return;
    out.KeyInt(key, indices->m_count);
    out.IntLine(reinterpret_cast<const int32_t*>(indices->m_data), indices->m_count);
}

void WriteWeights(CFormatWriter& out, const CBoneWeight* table, int32_t rowCount) {
    if (table == nullptr || rowCount < 1) return;
    out.Key("WEIGHTS_BEGIN");
    out.KeyInt("WEIGHTS_SIZE", rowCount);
    // Always 8, the row width, so every stored pair is written, including unused (0, 0) ones, and
    // each reads back into its own slot.
    out.KeyInt("APPLY_BONE_NUM", BONE_PAIRS_PER_ROW);
    std::string& text = out.Text();
    const int64_t pairs = int64_t{rowCount} * BONE_PAIRS_PER_ROW;
    bool inexact = false;
    for (int64_t i = 0; i < pairs; ++i) {
        if (i > 0) text.push_back(' ');
        float written = CFormatWriter::FileBoneIndex(table[i].m_boneIndex);
        // Tests whether the reader's added 0.00001 restores the stored float exactly. One mismatch
        // in the table gives a single note.
        inexact = inexact || written + 0.00001f != table[i].m_boneIndex;
        CFormatWriter::AppendFloat(text, written);
        text.push_back(' ');
        CFormatWriter::AppendFloat(text, table[i].m_weight);
    }
    text.push_back('\n');
    out.Key("WEIGHTS_END");
    if (inexact) out.Note("a bone index of a weights table reads back only approximately");
}

}  // namespace assets
