/*
 * Builds and frees the plain records of a loaded model. Each constructor creates its CArray
 * collections sized for what they hold: 4-byte records for indices, floats and key times,
 * pointer-sized records for record lists, and 64 bytes for pose matrices. Each constructor also
 * sets its matrices to identity, and each destructor frees what its record owns. Lookups pass a
 * pointer array and a CText member to FindRecordByText. The model destructor frees the geometries,
 * materials, textures and animations, then the bones through a walk that reaches each bone once,
 * because bones can sit in both bone lists and in child lists.
 */
#include "assets/CModelData.h"

#include "core/RecordLookup.h"

#include <unordered_set>
#include <vector>

void SetIdentity(float matrix[16]) {
    // Indices 0, 5, 10 and 15 (i % 5 == 0) are the diagonal of a 4x4 matrix, so those four get 1
    // and the other twelve get 0.
    for (int i = 0; i < 16; ++i) matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

CArray* CreatePointerArray() { return CArray::Create(sizeof(void*)); }

CFloatArray::CFloatArray() : m_id{}, m_values(CArray::Create(sizeof(float))) {}
CFloatArray::~CFloatArray() { DestroyArray(m_values); }

int CFloatArray::TupleSize() const {
    // A record size below 8 bytes marks the 4-byte placeholder array, which reports 0. Otherwise
    // the size is divided by 4, so 12-byte records give 3 floats.
    if (m_values == nullptr || m_values->m_recordSize < 8) return 0;
    return static_cast<int>(m_values->m_recordSize / sizeof(float));
}

const float* CFloatArray::Tuple(int64_t i) const {
    // Guarding on TupleSize keeps a placeholder array from being read as tuples; the range check
    // on i is left to GetAs.
    if (TupleSize() == 0) return nullptr;
    return m_values->GetAs<float>(i);
}

CPolygonData::CPolygonData()
    : m_materialId{},
      m_vertexSourceId{},
      m_normalSourceId{},
      m_colorSourceId{},
      m_vertexIndices(CArray::Create(sizeof(int32_t))),
      m_normalIndices(CArray::Create(sizeof(int32_t))),
      m_texcoordIndices(CArray::Create(sizeof(int32_t))),
      m_colorIndices(CArray::Create(sizeof(int32_t))),
      m_texcoordSourceIds(nullptr) {}

CPolygonData::~CPolygonData() {
    DestroyArray(m_vertexIndices);
    DestroyArray(m_normalIndices);
    DestroyArray(m_texcoordIndices);
    DestroyArray(m_colorIndices);
    DestroyArray(m_texcoordSourceIds);
}

int64_t CPolygonData::TexcoordSourceCount() const {
    return m_texcoordSourceIds == nullptr ? 0 : m_texcoordSourceIds->m_count;
}

const CText* CPolygonData::TexcoordSourceId(int64_t i) const {
    return m_texcoordSourceIds == nullptr ? nullptr : m_texcoordSourceIds->GetAs<CText>(i);
}

void CPolygonData::AppendTexcoordSourceId(const CText& id) {
    if (m_texcoordSourceIds == nullptr) m_texcoordSourceIds = CArray::Create(sizeof(CText));
    m_texcoordSourceIds->Append(&id);
}

CGeometry::CGeometry()
    : m_id{},
      m_bindShapeMatrix{},
      m_vertexCount(0),
      m_floatArrays(CreatePointerArray()),
      m_polygons(CreatePointerArray()),
      m_weights(nullptr),
      m_weightCount(0) {
    // The initializer only zeroes the bind-shape matrix, so a geometry starts with identity here.
    SetIdentity(m_bindShapeMatrix);
}

CGeometry::~CGeometry() {
    // Float arrays and polygon blocks are owned records freed with their arrays; the weights table
    // is one block released with delete[].
    DestroyOwningArray<CFloatArray>(m_floatArrays);
    DestroyOwningArray<CPolygonData>(m_polygons);
    delete[] m_weights;
}

CFloatArray* CGeometry::FindFloatArray(std::u16string_view id) const { return FindFloatArrayIn(m_floatArrays, id); }

const CBoneWeight* CGeometry::WeightsRow(int64_t vertex) const { return FindWeightsRow(m_weights, m_weightCount, vertex); }

CFloatArray* FindFloatArrayIn(const CArray* floatArrays, std::u16string_view id) {
    return FindRecordByText(floatArrays, &CFloatArray::m_id, id);
}

const CBoneWeight* FindWeightsRow(const CBoneWeight* table, int32_t rowCount, int64_t row) {
    if (table == nullptr || row < 0 || row >= rowCount) return nullptr;
    // Each row is BONE_PAIRS_PER_ROW (8) pairs wide, so row 3 starts at table + 24. Negative rows
    // and rows at or past rowCount give null before any pointer arithmetic.
    return table + row * BONE_PAIRS_PER_ROW;
}

CBone::CBone()
    : m_id{}, m_name{}, m_jointMatrix{}, m_invBindMatrix{}, m_children(CreatePointerArray()), m_parent(nullptr), m_type(0) {
    SetIdentity(m_jointMatrix);
    SetIdentity(m_invBindMatrix);
}

// Only the children array is released; the child bones themselves are deleted by the model's bone
// walk.
CBone::~CBone() { DestroyArray(m_children); }

CAnimationTrack::CAnimationTrack()
    : m_target{}, m_bone(nullptr), m_keyTimes(CArray::Create(sizeof(float))), m_poseMatrices(CArray::Create(16 * sizeof(float))) {}

CAnimationTrack::~CAnimationTrack() {
    DestroyArray(m_keyTimes);
    DestroyArray(m_poseMatrices);
}

CAnimation::CAnimation() : m_id{}, m_tracks(CreatePointerArray()) {}
CAnimation::~CAnimation() { DestroyOwningArray<CAnimationTrack>(m_tracks); }

CModelData::CModelData()
    : m_modelId{},
      m_colliderFilePath{},
      m_geometries(CreatePointerArray()),
      m_materials(CreatePointerArray()),
      m_textures(CreatePointerArray()),
      m_boneRoots(CreatePointerArray()),
      m_bones(CreatePointerArray()),
      m_animations(CreatePointerArray()) {}

CModelData::~CModelData() {
    DestroyOwningArray<CGeometry>(m_geometries);
    DestroyOwningArray<CMaterial>(m_materials);
    DestroyOwningArray<CTexture>(m_textures);
    DestroyOwningArray<CAnimation>(m_animations);

    // A bone may be listed in both bone collections and reached again as a
    // child; collect every reachable bone once (iteratively: trees from files
    // can be deep) and free each exactly once.
    std::unordered_set<CBone*> seen;
    std::vector<CBone*> pending;
    for (CArray* list : {m_bones, m_boneRoots})
        for (int64_t i = 0; i < list->m_count; ++i) pending.push_back(list->PointerAt<CBone>(i));
    while (!pending.empty()) {
        CBone* bone = pending.back();
        pending.pop_back();
        // insert() reports false for a bone already seen, so a bone reached twice is neither
        // expanded again nor deleted twice. The same check stops a cycle in child links.
        if (bone == nullptr || !seen.insert(bone).second) continue;
        for (int64_t i = 0; i < bone->m_children->m_count; ++i) pending.push_back(bone->m_children->PointerAt<CBone>(i));
    }
    // Deleting only after the whole walk means no bone's m_children array is read after that bone
    // is gone.
    for (CBone* bone : seen) delete bone;
    // Both lists are now destroyed as plain arrays, since their bones were already freed through
    // the set.
    m_bones->Destroy();
    m_boneRoots->Destroy();
}

// Both bone lookups search only m_bones, so a bone held only in m_boneRoots or as a child is not
// found by them.
CBone* CModelData::FindBoneByName(std::u16string_view name) const { return FindRecordByText(m_bones, &CBone::m_name, name); }

CBone* CModelData::FindBoneById(std::u16string_view id) const { return FindRecordByText(m_bones, &CBone::m_id, id); }

CMaterial* CModelData::FindMaterial(std::u16string_view name) const {
    return FindRecordByText(m_materials, &CMaterial::m_name, name);
}

CTexture* CModelData::FindTexture(std::u16string_view id) const { return FindRecordByText(m_textures, &CTexture::m_id, id); }
