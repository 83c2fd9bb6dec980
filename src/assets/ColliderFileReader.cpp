/*
 * Parses a .cdr text file into a CColliderSet by giving ReadKeyedFile a callback for top-level
 * keys. GEOMETRY_BEGIN opens a collider block through ReadRecordBlock. Inside it, each key is
 * first offered to the shared geometry reader and then checked against the collider-only keys.
 * POLYGON_DATA_BEGIN nests a polygon block inside the collider, and that block adds its vertex
 * index count to the collider it belongs to.
 */
#include "assets/ColliderFileReader.h"

#include "assets/KeyLines.h"
#include "assets/RecordBudget.h"
#include "assets/TextValues.h"
#include "core/Numbers.h"
#include "assets/VertexDataBlocks.h"
#include "platform/base/fs.h"

#include <algorithm>

namespace assets {

namespace {

// The comparisons are exact and case-sensitive; any other name, including a lowercase one, gives
// COLLIDER_TYPE_NONE.
int32_t ColliderType(std::string_view name) {
    if (name == "COLLIDER_TYPE_SPHERE") return COLLIDER_TYPE_SPHERE;
    if (name == "COLLIDER_TYPE_BOX") return COLLIDER_TYPE_BOX;
    if (name == "COLLIDER_TYPE_CAPSULE") return COLLIDER_TYPE_CAPSULE;
    if (name == "COLLIDER_TYPE_RECT") return COLLIDER_TYPE_RECT;
    if (name == "COLLIDER_TYPE_MESH") return COLLIDER_TYPE_MESH;
    return COLLIDER_TYPE_NONE;
}

void AddCorners(CCollider& collider, int64_t corners) {
    // The sum is taken in 64 bits and clamped rather than wrapped. For example, 2,147,483,000
    // corners plus 1,000 gives 2,147,483,647.
    collider.m_cornerCount = static_cast<int32_t>(std::min<int64_t>(collider.m_cornerCount + corners, INT32_MAX));
}

void ReadPolygonBlock(CLineReader& lines, CCollider& collider) {
    ReadRecordBlock<CColliderPolygon>(lines, DATA_SEPARATORS, "POLYGON_DATA_END", collider.m_polygons,
                                      [&](CColliderPolygon& block, const CKeyLine& keyLine) {
        std::string_view key = keyLine.m_key;
        std::string_view value = keyLine.m_value;
        // Only the vertex index list feeds the corner count; normal indices are stored but not
        // counted. Keys not listed here are ignored.
        if (key == "VERTEX_ID") AssignText(block.m_vertexSourceId, value);
        else if (key == "NORMAL_ID") AssignText(block.m_normalSourceId, value);
        else if (key == "VERTEX_INDEX_COUNT") AddCorners(collider, ReadIndexLine(lines, value, block.m_vertexIndices));
        else if (key == "NORMAL_INDEX_COUNT") ReadIndexLine(lines, value, block.m_normalIndices);
    });
}

void ReadColliderBlock(CLineReader& lines, CColliderSet& set) {
    ReadRecordBlock<CCollider>(lines, OUTER_SEPARATORS, "GEOMETRY_END", set.m_colliders,
                               [&](CCollider& collider, const CKeyLine& keyLine) {
        CGeometryFields fields{collider.m_id,          collider.m_vertexCount, collider.m_bindShapeMatrix,
                               collider.m_floatArrays, collider.m_weights,     collider.m_weightCount};
        std::string_view key = keyLine.m_key;
        // ReadGeometryKey gets the first look at every key. When it handles one, the collider keys
        // below are not checked for that line.
        if (ReadGeometryKey(lines, keyLine, fields)) return;
        if (key == "COLLIDER_TYPE") collider.m_type = ColliderType(keyLine.m_value);
        else if (key == "R") collider.m_radius = static_cast<float>(numbers::ParseFloat(keyLine.m_value));
        else if (key == "POLYGON_DATA_BEGIN") ReadPolygonBlock(lines, collider);
    });
}

}  // namespace

bool ReadColliderFile(CColliderSet* set, std::u16string_view fileName) {
    return ReadKeyedFile(fileName, [set](CLineReader& lines, const CKeyLine& keyLine) {
        // The model id is taken from the first token of the line after MODEL_ID, not from the key
        // line itself.
        if (keyLine.m_key == "MODEL_ID") ReadFirstTokenLine(lines, set->m_name);
        else if (keyLine.m_key == "GEOMETRY_BEGIN") ReadColliderBlock(lines, *set);
        // The callback returns true for every key, known or not.
        return true;
    });
}

}  // namespace assets
