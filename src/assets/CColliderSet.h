// Colliders: the collision shapes of one model, read from its .cdr file.
//
// A CColliderSet holds CCollider shapes of five kinds (sphere, box, capsule,
// rect, mesh). The model loader constructs the set, fills it with
// ReadColliderFile (ColliderFileReader.h) and then builds it; the collision
// update moves the shapes with the owner's pose every tick and tests them.
//
// Building has two halves. BuildRecords, here, derives the model-space vertex
// records: for a mesh collider one CColliderVertex per polygon corner, block
// after block (each block's m_recordCount says how many are its own); for a
// primitive (a collider without polygon blocks) the two defining points from
// the first two tuples of its first float array. The GPU half (a vertex buffer
// per polygon block, the set's constant buffer and, when NeedsShapeBuffer(),
// the shape buffer, each with a descriptor slot) lives on the render side
// (render/ColliderGpu.h), kept by the owning render model, and is made from
// these records after BuildRecords.
//
// Instances (fence sections sharing one fence's shapes): MakeInstanceOf gives a
// fresh set colliders with m_isShared 1 that refer to the source's geometry
// (mesh records, float arrays, polygon blocks, weights) and own only their
// world-space records. The source must be built first and must outlive its
// instances; destroying an instance leaves the source intact.
//
// Records are plain and start zeroed. Everything here runs on the loading
// thread, except that the collision update (game code, timer thread) writes
// the world-space records and the bounds.
#pragma once

#include "core/CArray.h"
#include "core/CText.h"
#include "assets/CModelData.h"

#include <cstdint>

// The one higher-layer type a set names: the render model that moves it.
class CRenderModel;

constexpr int32_t COLLIDER_TYPE_NONE = 0;
constexpr int32_t COLLIDER_TYPE_SPHERE = 1;
constexpr int32_t COLLIDER_TYPE_BOX = 2;
constexpr int32_t COLLIDER_TYPE_CAPSULE = 3;
constexpr int32_t COLLIDER_TYPE_RECT = 4;
constexpr int32_t COLLIDER_TYPE_MESH = 5;

// The unit of collider geometry, also the vertex format of the collider
// vertex buffers: 22 floats. Normals are zero for the points of primitives;
// the bone pairs are zero when the collider has no weights.
struct CColliderVertex {
    float m_position[3];
    float m_normal[3];
    CBoneWeight m_bones[BONE_PAIRS_PER_ROW];
};
static_assert(sizeof(CColliderVertex) == 88, "collider vertex buffers use an 88-byte stride");

// One index block of a mesh collider. The two index streams run in step.
struct CColliderPolygon {
    CText m_vertexSourceId;
    CText m_normalSourceId;
    CArray* m_vertexIndices;  // int32
    CArray* m_normalIndices;  // int32
    int32_t m_recordCount;    // corner records of this block

    CColliderPolygon();
    ~CColliderPolygon();
    CColliderPolygon(const CColliderPolygon&) = delete;
    CColliderPolygon& operator=(const CColliderPolygon&) = delete;
};

class CCollider {
public:
    CText m_id;
    int32_t m_isShared;  // 1: the geometry belongs to the source collider
    float m_bindShapeMatrix[16];
    int32_t m_vertexCount;
    CColliderVertex* m_meshVertices;       // m_cornerCount model-space records (shared by instances)
    CColliderVertex* m_worldMeshVertices;  // m_cornerCount world-space records (own)
    CArray* m_floatArrays;                 // CFloatArray*
    CArray* m_polygons;                    // CColliderPolygon*
    CBoneWeight* m_weights;                // m_weightCount rows of BONE_PAIRS_PER_ROW, or null
    CColliderVertex m_points[2];           // defining points of a primitive, model space
    CColliderVertex m_worldPoints[2];
    int32_t m_weightCount;
    int32_t m_type;  // COLLIDER_TYPE_*
    // Corners of all polygon blocks: the reader counts the indices it stores,
    // BuildRecords makes it the number of records it made.
    int32_t m_cornerCount;
    float m_radius;  // scaled at run time by the owner's uniform scale

    CCollider();
    ~CCollider();
    CCollider(const CCollider&) = delete;
    CCollider& operator=(const CCollider&) = delete;

    // Derives m_meshVertices (mesh) or m_points (primitive) and allocates the
    // zeroed world-space records. Does nothing for a shared collider.
    void BuildRecords();
    // A new collider with m_isShared 1 that refers to this one's geometry.
    CCollider* CreateSharedCopy() const;
    bool IsPrimitive() const { return m_polygons == nullptr || m_polygons->m_count == 0; }

private:
    struct CShared {};
    explicit CCollider(CShared);
    void BuildMeshRecords();
    void BuildPrimitivePoints();
    void FreeRecords();
};

class CColliderSet {
public:
    CText m_name;  // MODEL_ID of the .cdr file
    CRenderModel* m_owner;  // whose pose and scale move the shapes
    CArray* m_colliders;  // CCollider*, file order, owned
    float m_boundsCenter[3];
    float m_boundsMax[3];
    float m_boundsMin[3];
    float m_boundsRadius;

    CColliderSet();
    // Frees every collider.
    ~CColliderSet();
    CColliderSet(const CColliderSet&) = delete;
    CColliderSet& operator=(const CColliderSet&) = delete;

    // The CPU half of building: BuildRecords of every collider, in order.
    void BuildRecords();
    // True when a collider is a primitive, so the collider overlay needs the shape buffer.
    bool NeedsShapeBuffer() const;
    // Makes this freshly constructed set an instance of `source` moved by
    // `owner`: name and bounds copied, one shared collider per source collider.
    void MakeInstanceOf(const CColliderSet& source, CRenderModel* owner);
};
