/*
 * Builds and frees the CPU side of colliders. A collider owns its geometry unless m_isShared is
 * set. A shared copy, made by CreateSharedCopy for MakeInstanceOf, points at the source's mesh
 * records, float arrays, polygons and weights, and owns only its world-space records. BuildRecords
 * turns the stored indices and float arrays into CColliderVertex records, or into the two points
 * of a primitive.
 */
#include "assets/CColliderSet.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// Copies up to three floats of tuple `index` of `source` (x, y, z); what the
// source lacks stays zero. Indices come from files, so Tuple() bounds them.
void CopyPosition(const CFloatArray* source, int64_t index, float out[3]) {
    if (source == nullptr) return;
    const float* tuple = source->Tuple(index);
    if (tuple == nullptr) return;
    std::copy_n(tuple, std::min(source->TupleSize(), 3), out);
}

void CopyBonePairs(const CBoneWeight* table, int32_t rowCount, int64_t row, CBoneWeight out[BONE_PAIRS_PER_ROW]) {
    const CBoneWeight* pairs = FindWeightsRow(table, rowCount, row);
    if (pairs != nullptr) std::copy_n(pairs, BONE_PAIRS_PER_ROW, out);
}

int32_t IndexAt(const CArray* indices, int64_t i, int32_t fallback) {
    const int32_t* index = indices->GetAs<int32_t>(i);
    return index ? *index : fallback;
}

// The () value-initializes the records, so every one starts zeroed. A count of zero or less gives
// null instead of an empty array.
CColliderVertex* NewRecords(int64_t count) { return count > 0 ? new CColliderVertex[count]() : nullptr; }

}  // namespace

CColliderPolygon::CColliderPolygon()
    : m_vertexSourceId{},
      m_normalSourceId{},
      m_vertexIndices(CArray::Create(sizeof(int32_t))),
      m_normalIndices(CArray::Create(sizeof(int32_t))),
      m_recordCount(0) {}

CColliderPolygon::~CColliderPolygon() {
    m_vertexIndices->Destroy();
    m_normalIndices->Destroy();
}

// Delegates to the shared constructor for the common field values, then makes the collider an
// owner with its own empty arrays.
CCollider::CCollider() : CCollider(CShared{}) {
    m_isShared = 0;
    m_floatArrays = CreatePointerArray();
    m_polygons = CreatePointerArray();
}

CCollider::CCollider(CShared)
    : m_id{},
      m_isShared(1),
      m_bindShapeMatrix{},
      m_vertexCount(0),
      m_meshVertices(nullptr),
      m_worldMeshVertices(nullptr),
      m_floatArrays(nullptr),
      m_polygons(nullptr),
      m_weights(nullptr),
      m_points{},
      m_worldPoints{},
      m_weightCount(0),
      m_type(COLLIDER_TYPE_NONE),
      m_cornerCount(0),
      m_radius(0.0f) {
    SetIdentity(m_bindShapeMatrix);
}

CCollider::~CCollider() {
    delete[] m_worldMeshVertices;
    // World records always belong to the collider itself. Everything freed after this line belongs
    // to the source when the collider is shared, so freeing it here would free it twice.
    if (m_isShared) return;
    delete[] m_meshVertices;
    DestroyOwningArray<CFloatArray>(m_floatArrays);
    DestroyOwningArray<CColliderPolygon>(m_polygons);
    delete[] m_weights;
}

void CCollider::FreeRecords() {
    delete[] m_meshVertices;
    delete[] m_worldMeshVertices;
    m_meshVertices = nullptr;
    m_worldMeshVertices = nullptr;
    m_cornerCount = 0;
}

void CCollider::BuildRecords() {
    if (m_isShared) return;
    // Freeing first lets a rebuild replace the old records without leaking them. m_cornerCount
    // drops to 0 and only BuildMeshRecords sets it again.
    FreeRecords();
    if (IsPrimitive())
        BuildPrimitivePoints();
    else
        BuildMeshRecords();
}

// One record per stored vertex index, block after block. The count comes from
// the indices actually stored, never from a count written in the file, so the
// records always match what the collision update walks.
void CCollider::BuildMeshRecords() {
    int64_t total = 0;
    for (int64_t b = 0; b < m_polygons->m_count; ++b)
        total += m_polygons->PointerAt<CColliderPolygon>(b)->m_vertexIndices->m_count;
    // The cap keeps the total within m_cornerCount. Once the cap is used up, the min with total -
    // next below gives later blocks fewer records, or none.
    total = std::min<int64_t>(total, INT32_MAX);
    m_cornerCount = static_cast<int32_t>(total);
    m_meshVertices = NewRecords(total);
    m_worldMeshVertices = NewRecords(total);

    int64_t next = 0;
    for (int64_t b = 0; b < m_polygons->m_count; ++b) {
        CColliderPolygon* block = m_polygons->PointerAt<CColliderPolygon>(b);
        const CFloatArray* positions = FindFloatArrayIn(m_floatArrays, block->m_vertexSourceId.View());
        const CFloatArray* normals = FindFloatArrayIn(m_floatArrays, block->m_normalSourceId.View());
        int64_t count = std::min(block->m_vertexIndices->m_count, total - next);
        for (int64_t j = 0; j < count; ++j) {
            CColliderVertex& record = m_meshVertices[next + j];
            // A missing index reads -1 and is passed on like any other index. The position index
            // also picks the weights row, so a corner with index 7 takes tuple 7 of the positions
            // and weights row 7.
            int32_t p = IndexAt(block->m_vertexIndices, j, -1);
            CopyPosition(positions, p, record.m_position);
            CopyPosition(normals, IndexAt(block->m_normalIndices, j, -1), record.m_normal);
            CopyBonePairs(m_weights, m_weightCount, p, record.m_bones);
        }
        block->m_recordCount = static_cast<int32_t>(count);
        next += count;
    }
}

// The first two tuples of the first float array; a primitive without a float
// array keeps its points at the origin.
void CCollider::BuildPrimitivePoints() {
    const CFloatArray* source = m_floatArrays->PointerAt<CFloatArray>(0);
    for (int i = 0; i < 2; ++i) {
        // Each point is reset first, so a rebuild leaves no value from an earlier build where the
        // new source lacks a component.
        m_points[i] = CColliderVertex{};
        CopyPosition(source, i, m_points[i].m_position);
        CopyBonePairs(m_weights, m_weightCount, i, m_points[i].m_bones);
    }
}

CCollider* CCollider::CreateSharedCopy() const {
    CCollider* copy = new CCollider(CShared{});
    copy->m_id = m_id;
    std::memcpy(copy->m_bindShapeMatrix, m_bindShapeMatrix, sizeof m_bindShapeMatrix);
    copy->m_vertexCount = m_vertexCount;
    copy->m_type = m_type;
    copy->m_radius = m_radius;
    copy->m_cornerCount = m_cornerCount;
    copy->m_weightCount = m_weightCount;
    std::copy_n(m_points, 2, copy->m_points);
    std::copy_n(m_worldPoints, 2, copy->m_worldPoints);
    copy->m_meshVertices = m_meshVertices;
    copy->m_floatArrays = m_floatArrays;
    copy->m_polygons = m_polygons;
    copy->m_weights = m_weights;
    // Each copy gets its own zeroed world records, sized by the source's corner count, because the
    // collision update writes world records per instance. The source must therefore be built
    // before it is copied.
    copy->m_worldMeshVertices = NewRecords(m_cornerCount);
    return copy;
}

CColliderSet::CColliderSet()
    : m_name{},
      m_owner(nullptr),
      m_colliders(CreatePointerArray()),
      m_boundsCenter{},
      m_boundsMax{},
      m_boundsMin{},
      m_boundsRadius(0.0f) {}

CColliderSet::~CColliderSet() {
    DestroyOwningArray<CCollider>(m_colliders);
}

void CColliderSet::BuildRecords() {
    for (int64_t i = 0; i < m_colliders->m_count; ++i) m_colliders->PointerAt<CCollider>(i)->BuildRecords();
}

bool CColliderSet::NeedsShapeBuffer() const {
    for (int64_t i = 0; i < m_colliders->m_count; ++i)
        if (m_colliders->PointerAt<CCollider>(i)->IsPrimitive()) return true;
    return false;
}

void CColliderSet::MakeInstanceOf(const CColliderSet& source, CRenderModel* owner) {
    assert(m_colliders->m_count == 0 && "an instance starts from a fresh set");
    m_name = source.m_name;
    m_owner = owner;
    // One shared copy per source collider, in order, so collider i of an instance matches collider
    // i of the source.
    for (int64_t i = 0; i < source.m_colliders->m_count; ++i)
        m_colliders->AppendPointer(source.m_colliders->PointerAt<CCollider>(i)->CreateSharedCopy());
    std::copy_n(source.m_boundsCenter, 3, m_boundsCenter);
    std::copy_n(source.m_boundsMax, 3, m_boundsMax);
    std::copy_n(source.m_boundsMin, 3, m_boundsMin);
    m_boundsRadius = source.m_boundsRadius;
}
