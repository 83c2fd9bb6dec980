/*
 * Reads the keys and sub-blocks that geometry and collider blocks share, charging every allocation
 * to the read's budget. ReadGeometryKey handles one key. It sets the id and vertex count, reads
 * the 16-float bind shape line, or passes FLOAT_ARRAY_BEGIN and WEIGHTS_BEGIN to
 * ReadFloatArrayBlock and ReadWeightsBlock, which use ReadBlock to loop until their end key. Value
 * arrays and weights tables are built fresh and swapped in only when complete, and the charge of
 * what they replace is then released. A refused charge leaves the earlier values in place.
 */
#include "assets/VertexDataBlocks.h"

#include "core/NumberScan.h"
#include "assets/RecordBudget.h"
#include "assets/TextValues.h"
#include "core/Numbers.h"

#include <algorithm>

namespace assets {

namespace {

// Added to every kept bone index after parsing, in 32-bit float arithmetic.
constexpr float BONE_INDEX_BIAS = 0.00001f;
// Caps the BIND_SHAPE_MATRIX value line at 2047 bytes.
constexpr CLineLimit BIND_SHAPE_LINE_LIMIT = LimitInBytes(2047);

// The FLOAT_ARRAY key with both counts known: its value line becomes the
// array's values. The count is charged to the budget before anything is
// allocated, so a huge count in a small file ends the read instead.
void ReadFloatValues(CLineReader& lines, CFloatArray& array, int32_t tupleSize, int32_t tupleCount) {
    // Widened before multiplying because two int32 counts can overflow: 4 * 1,000,000,000 is 4e9.
    int64_t floatCount = int64_t{tupleSize} * tupleCount;
    std::string_view line;
    // The value line is read even when its values will be dropped, so the following key starts
    // after it.
    if (!lines.ReadLine(line, LimitPer128Bytes(floatCount))) return;
    bool keepsValues = tupleSize >= 2 && tupleSize <= 4 && tupleCount >= 1;

    // An array that keeps nothing still gets an empty CArray of 4-byte records. A later
    // FLOAT_ARRAY without usable counts therefore replaces earlier values with none.
    CArray* values = CArray::Create(keepsValues ? tupleSize * int64_t{sizeof(float)} : int64_t{sizeof(float)});
    if (!lines.Charge(Footprint(values))) {
        values->Destroy();
        return;
    }
    if (keepsValues) {
        // Adds tupleCount zero-filled tuples and charges them first. For s 3 and c 1000, that is
        // 1000 records of 12 bytes, or 3000 floats.
        if (!AppendCharged(lines, values, nullptr, tupleCount)) {
            values->Destroy();
            return;
        }
        float* out = reinterpret_cast<float*>(values->m_data);
        // ParseFloats stops at floatCount, and the fill zeroes what a short line lacks. For 2
        // tuples of 3, five numbers give x y z u v 0.
        int64_t read = ParseFloats(line, out, floatCount);
        std::fill(out + read, out + floatCount, 0.0f);
    }
    // Footprint of a null array is 0, so a first FLOAT_ARRAY releases nothing here.
    lines.Release(Footprint(array.m_values));
    array.m_values->Destroy();
    array.m_values = values;
}

// The line holds p pairs per vertex; the first eight of each vertex land in
// its row. Numbers missing from the line count 0, so every described pair
// still gets the bias on its bone index.
void ReadWeightsTable(CLineReader& lines, int32_t rows, int32_t pairsPerVertex, CBoneWeight*& table,
                      int32_t& rowCount) {
    std::string_view line;
    if (!lines.ReadLine(line, LimitPer128Bytes(int64_t{rows} * pairsPerVertex))) return;
    // The charge is n rows of 8 pairs whatever p is. For n 1000, it is 8000 pairs.
    if (!lines.Charge(HeapBytes(int64_t{rows} * BONE_PAIRS_PER_ROW * int64_t{sizeof(CBoneWeight)}))) return;
    // Value-initialised, so pairs a row does not describe stay (0, 0).
    CBoneWeight* fresh = new CBoneWeight[int64_t{rows} * BONE_PAIRS_PER_ROW]();

    const int64_t numbersPerVertex = 2 * int64_t{pairsPerVertex};
    // Only the first 16 numbers (8 pairs) of a vertex are kept. With p 10, numbers 17 to 20 of
    // each vertex are scanned and dropped.
    const int64_t keptNumbers = std::min<int64_t>(numbersPerVertex, 2 * BONE_PAIRS_PER_ROW);
    int64_t vertex = 0;
    int64_t number = 0;  // position within the vertex's numbers
    numbers::ScanFloats(line, [&](float value) {
        if (number < keptNumbers) {
            // Even positions are bone indices and odd ones weights. Number 5 is the weight of pair
            // 2.
            CBoneWeight& pair = fresh[vertex * BONE_PAIRS_PER_ROW + number / 2];
            (number % 2 == 0 ? pair.m_boneIndex : pair.m_weight) = value;
        }
        if (++number == numbersPerVertex) {
            number = 0;
            ++vertex;
        }
        // The scan stops after the last row, so extra numbers on the line are ignored.
        return vertex < rows;
    });
    // The bias goes on every kept pair of every row, even where the line ran short, so a missing
    // index reads as 0.00001.
    for (int64_t row = 0; row < rows; ++row)
        for (int64_t pair = 0; pair < keptNumbers / 2; ++pair)
            fresh[row * BONE_PAIRS_PER_ROW + pair].m_boneIndex += BONE_INDEX_BIAS;

    // The old charge uses the old row count, so rowCount must be updated only after this release.
    if (table != nullptr) lines.Release(HeapBytes(int64_t{rowCount} * BONE_PAIRS_PER_ROW * int64_t{sizeof(CBoneWeight)}));
    delete[] table;
    table = fresh;
    rowCount = rows;
}

}  // namespace

std::unique_ptr<CFloatArray> ReadFloatArrayBlock(CLineReader& lines) {
    std::unique_ptr<CFloatArray> array = NewRecord<CFloatArray>(lines);
    if (!array) return nullptr;
    int32_t tupleSize = 0;
    int32_t tupleCount = 0;
    bool sizeSeen = false;
    bool countSeen = false;
    bool ended = ReadBlock(lines, DATA_SEPARATORS, "FLOAT_ARRAY_END", [&](const CKeyLine& keyLine) {
        if (keyLine.m_key == "FLOAT_ARRAY_ID") {
            AssignText(array->m_id, keyLine.m_value);
        } else if (keyLine.m_key == "FLOAT_ARRAY_FLOAT_COUNT") {
            tupleSize = numbers::ParseInt(keyLine.m_value);
            sizeSeen = true;
        } else if (keyLine.m_key == "FLOAT_ARRAY_COUNT") {
            tupleCount = numbers::ParseInt(keyLine.m_value);
            countSeen = true;
        } else if (keyLine.m_key == "FLOAT_ARRAY" && sizeSeen && countSeen) {
            ReadFloatValues(lines, *array, tupleSize, tupleCount);
        }
    });
    // A block cut off by the end of the input gives null, and the unique_ptr frees the partly read
    // array.
    return ended ? std::move(array) : nullptr;
}

int64_t ReadIndexLine(CLineReader& lines, std::string_view countValue, CArray* indices) {
    int32_t count = numbers::ParseInt(countValue);
    std::string_view line;
    // A count below 1 leaves the next line unread.
    if (count < 1 || !lines.ReadLine(line, LimitPer128Bytes(count))) return 0;
    int64_t before = indices->m_count;
    // Every integer on the line is appended whatever the count said. The return is the number
    // actually appended.
    AppendInts(lines, line, indices);
    return indices->m_count - before;
}

bool ReadWeightsBlock(CLineReader& lines, CBoneWeight*& table, int32_t& rowCount) {
    int32_t rows = 0;
    return ReadBlock(lines, DATA_SEPARATORS, "WEIGHTS_END", [&](const CKeyLine& keyLine) {
        if (keyLine.m_key == "WEIGHTS_SIZE") {
            rows = numbers::ParseInt(keyLine.m_value);
        } else if (keyLine.m_key == "APPLY_BONE_NUM") {
            int32_t pairsPerVertex = numbers::ParseInt(keyLine.m_value);
            // A table is made only if WEIGHTS_SIZE came before APPLY_BONE_NUM. Otherwise rows is
            // still 0 and the value line is not read here.
            if (rows >= 1 && pairsPerVertex >= 1) ReadWeightsTable(lines, rows, pairsPerVertex, table, rowCount);
        }
    });
}

bool ReadGeometryKey(CLineReader& lines, const CKeyLine& keyLine, const CGeometryFields& fields) {
    std::string_view key = keyLine.m_key;
    if (key == "GEOMETRY_ID") {
        AssignText(fields.m_id, keyLine.m_value);
    } else if (key == "VERTEX_COUNT") {
        fields.m_vertexCount = numbers::ParseInt(keyLine.m_value);
    } else if (key == "BIND_SHAPE_MATRIX") {
        ReadFloatLine(lines, fields.m_bindShapeMatrix, 16, BIND_SHAPE_LINE_LIMIT);
    } else if (key == "FLOAT_ARRAY_BEGIN") {
        std::unique_ptr<CFloatArray> array = ReadFloatArrayBlock(lines);
        // The pointer is released from the unique_ptr only once it is stored in the collection. If
        // that append is refused, the array is freed here.
        if (array && AppendPointerCharged(lines, fields.m_floatArrays, array.get())) array.release();
    } else if (key == "WEIGHTS_BEGIN") {
        ReadWeightsBlock(lines, fields.m_weights, fields.m_weightCount);
    } else {
        // Nothing else is read for an unknown key, so the caller can try its own keys.
        return false;
    }
    return true;
}

}  // namespace assets
