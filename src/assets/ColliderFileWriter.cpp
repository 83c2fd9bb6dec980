/*
 * Writes a CColliderSet as .cdr text, in the order ReadColliderFile reads it, into one
 * CFormatWriter that is saved once at the end. Geometry head lines, float arrays and weights go
 * through the VertexDataWriter helpers shared with .mdl geometries. The collider type, radius and
 * polygon blocks are written here.
 */
#include "assets/ColliderFileWriter.h"

#include "assets/VertexDataWriter.h"

namespace assets {
namespace {

// Returns null for any type without a name, and WriteCollider then leaves the COLLIDER_TYPE line
// out.
const char* ColliderTypeName(int32_t type) {
    switch (type) {
        case COLLIDER_TYPE_SPHERE: return "COLLIDER_TYPE_SPHERE";
        case COLLIDER_TYPE_BOX: return "COLLIDER_TYPE_BOX";
        case COLLIDER_TYPE_CAPSULE: return "COLLIDER_TYPE_CAPSULE";
        case COLLIDER_TYPE_RECT: return "COLLIDER_TYPE_RECT";
        case COLLIDER_TYPE_MESH: return "COLLIDER_TYPE_MESH";
        default: return nullptr;
    }
}

void WritePolygonBlock(CFormatWriter& out, const CColliderPolygon& block) {
    out.Key("POLYGON_DATA_BEGIN");
    // Empty source ids are left out; the reader leaves an id empty when its key is absent, so the
    // record reads back the same.
    if (!block.m_vertexSourceId.IsEmpty()) out.KeyName("VERTEX_ID", block.m_vertexSourceId, "float array id");
    if (!block.m_normalSourceId.IsEmpty()) out.KeyName("NORMAL_ID", block.m_normalSourceId, "float array id");
    WriteIndexLine(out, "VERTEX_INDEX_COUNT", block.m_vertexIndices);
    WriteIndexLine(out, "NORMAL_INDEX_COUNT", block.m_normalIndices);
    out.Key("POLYGON_DATA_END");
}

void WriteCollider(CFormatWriter& out, const CCollider& collider) {
    out.Key("GEOMETRY_BEGIN");
    WriteGeometryHead(out, collider.m_id, collider.m_vertexCount, collider.m_bindShapeMatrix, collider.m_floatArrays);
    if (const char* type = ColliderTypeName(collider.m_type)) {
        // The key and the type name share one line. The prefix goes straight into the text, and
        // Key adds the name and the newline, giving for example COLLIDER_TYPE COLLIDER_TYPE_BOX.
        out.Text().append("COLLIDER_TYPE ");
        out.Key(type);
    }
    out.KeyFloat("R", collider.m_radius);
    for (int64_t i = 0; i < collider.m_polygons->m_count; ++i)
        if (const CColliderPolygon* block = collider.m_polygons->PointerAt<CColliderPolygon>(i)) WritePolygonBlock(out, *block);
    WriteWeights(out, collider.m_weights, collider.m_weightCount);
    out.Key("GEOMETRY_END");
}

}  // namespace

bool WriteColliderFile(const CColliderSet& set, std::u16string_view fileName, CWriteNotes* notes) {
    CFormatWriter out(notes);
    // For a non-empty name, the value goes on the line after MODEL_ID, which is where the reader
    // looks for it.
    if (!set.m_name.IsEmpty()) {
        out.Key("MODEL_ID");
        out.NameLine(set.m_name, "model id");
    }
    for (int64_t i = 0; i < set.m_colliders->m_count; ++i)
        if (const CCollider* collider = set.m_colliders->PointerAt<CCollider>(i)) WriteCollider(out, *collider);
    return out.Save(fileName);
}

}  // namespace assets
