// CModelData: a model as read from disk, before anything reaches the GPU.
//
// Filled by the .mdl reader (ReadModelFile) and the COLLADA importer; .ani
// clips are appended by ReadAnimationFile. The render side (CRenderModel) and
// the collider builder read it. All records are plain: value-initialise them
// (new T()) so that every field starts zero, then give them their defaults;
// texts are CText (1024 UTF-16 units), matrices 16 floats in the order the
// source lists them (identity by default), collections CArray.
//
// Ownership: CModelData owns every record it reaches, each exactly once:
// geometries (with float arrays, polygon data and weights table), materials,
// textures, every bone of the tree (whether listed in m_bones, in m_boneRoots,
// in both, or only as somebody's child) and the clips with their tracks.
// A CAnimationTrack's m_bone points into the same model's bones.
//
// Cross-references are exact, case-sensitive text comparisons, first match wins.
#pragma once

#include "core/CArray.h"
#include "core/CText.h"

#include <cstdint>
#include <string_view>
#include <vector>

constexpr int BONE_PAIRS_PER_ROW = 8;

void SetIdentity(float matrix[16]);

struct CMaterial {
    float m_diffuse[4];
    float m_ambient[4];
    float m_emission[4];
    float m_specular[4];
    CText m_name;
    CText m_textureName;  // m_id of the CTexture used; empty for none
};

struct CTexture {
    CText m_id;
    CText m_fileName;  // relative to the model file's folder
    // The encoded image (PNG, JPEG) when the model file itself holds it (a
    // .glb, a data: URI); the renderer decodes these bytes instead of reading
    // m_fileName, which is then the name a converter writes them under.
    std::vector<uint8_t> m_imageBytes;
};

// One vertex data source. m_values has one entry per tuple: its record size is
// 8, 12 or 16 bytes for 2, 3 or 4 floats; a source of any other tuple size has
// an empty array of 4-byte entries.
struct CFloatArray {
    CText m_id;
    CArray* m_values;

    CFloatArray();
    ~CFloatArray();
    CFloatArray(const CFloatArray&) = delete;
    CFloatArray& operator=(const CFloatArray&) = delete;
    // Floats per tuple (2, 3 or 4), 0 for an array without values.
    int TupleSize() const;
    // Tuple i, or null when i lies outside the array.
    const float* Tuple(int64_t i) const;
};

// The triangle corners of one material. The index streams run in step: entry
// k of each belongs to corner k; a stream whose source is absent stays empty.
struct CPolygonData {
    CText m_materialId;
    CText m_vertexSourceId;
    CText m_normalSourceId;
    CText m_colorSourceId;
    CArray* m_vertexIndices;      // int32
    CArray* m_normalIndices;      // int32
    CArray* m_texcoordIndices;    // int32
    CArray* m_colorIndices;       // int32
    // CText records; null until the first id is appended. An array of texts
    // starts with room for 100 of them (200 KB), which most blocks (those
    // without texture coordinates) would hold for nothing.
    CArray* m_texcoordSourceIds;

    CPolygonData();
    ~CPolygonData();
    CPolygonData(const CPolygonData&) = delete;
    CPolygonData& operator=(const CPolygonData&) = delete;

    // The texture-coordinate source ids, whether or not the array exists yet.
    int64_t TexcoordSourceCount() const;
    const CText* TexcoordSourceId(int64_t i) const;  // null outside 0..count-1
    void AppendTexcoordSourceId(const CText& id);    // creates the array on first use
};

struct CBoneWeight {
    float m_boneIndex;  // position in CModelData::m_bones, held as a float
    float m_weight;
};

// One row of 8 bone pairs per vertex, in one block of m_weightCount rows.
struct CGeometry {
    CText m_id;
    float m_bindShapeMatrix[16];
    int32_t m_vertexCount;
    CArray* m_floatArrays;  // CFloatArray*
    CArray* m_polygons;     // CPolygonData*
    CBoneWeight* m_weights;  // m_weightCount rows of BONE_PAIRS_PER_ROW, or null
    int32_t m_weightCount;

    CGeometry();
    ~CGeometry();
    CGeometry(const CGeometry&) = delete;
    CGeometry& operator=(const CGeometry&) = delete;
    // The first float array with this id, or null.
    CFloatArray* FindFloatArray(std::u16string_view id) const;
    // Row `vertex` of the weights table, or null when there is no such row.
    const CBoneWeight* WeightsRow(int64_t vertex) const;
};

struct CBone {
    CText m_id;
    CText m_name;
    float m_jointMatrix[16];
    float m_invBindMatrix[16];
    CArray* m_children;  // CBone*, file order
    CBone* m_parent;
    int32_t m_type;  // 1 plain node, 2 joint, 0 other

    CBone();
    ~CBone();  // frees the children array, not the children (the model owns them)
    CBone(const CBone&) = delete;
    CBone& operator=(const CBone&) = delete;
};

struct CAnimationTrack {
    CText m_target;        // m_id of the animated bone
    CBone* m_bone;         // the bone of m_bones with that id, or null
    CArray* m_keyTimes;    // float
    CArray* m_poseMatrices;  // 16 floats per key

    CAnimationTrack();
    ~CAnimationTrack();
    CAnimationTrack(const CAnimationTrack&) = delete;
    CAnimationTrack& operator=(const CAnimationTrack&) = delete;
};

struct CAnimation {
    CText m_id;
    CArray* m_tracks;  // CAnimationTrack*, owned

    CAnimation();
    ~CAnimation();
    CAnimation(const CAnimation&) = delete;
    CAnimation& operator=(const CAnimation&) = delete;
};

class CModelData {
public:
    CText m_modelId;
    CText m_colliderFilePath;
    CArray* m_geometries;  // CGeometry*
    CArray* m_materials;   // CMaterial*
    CArray* m_textures;    // CTexture*
    CArray* m_boneRoots;   // CBone*, bones without a parent
    CArray* m_bones;       // CBone*, the skin palette
    CArray* m_animations;  // CAnimation*

    CModelData();
    ~CModelData();
    CModelData(const CModelData&) = delete;
    CModelData& operator=(const CModelData&) = delete;

    // The first bone of m_bones with this name / id; null for none or an empty text.
    CBone* FindBoneByName(std::u16string_view name) const;
    CBone* FindBoneById(std::u16string_view id) const;
    CMaterial* FindMaterial(std::u16string_view name) const;
    CTexture* FindTexture(std::u16string_view id) const;
};

// Allocates a CArray of pointers (record size 8).
CArray* CreatePointerArray();

// The first CFloatArray of an array of CFloatArray pointers with this id, or
// null. Geometries and colliders keep their vertex sources this way.
CFloatArray* FindFloatArrayIn(const CArray* floatArrays, std::u16string_view id);
// Row `row` of a weights table of `rowCount` rows, or null when the table is
// absent or has no such row (rows are indexed by vertex indices from files).
const CBoneWeight* FindWeightsRow(const CBoneWeight* table, int32_t rowCount, int64_t row);
