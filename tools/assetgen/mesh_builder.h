// CMeshBuilder: low-poly meshes for the generated models, built from simple
// solids (ellipsoids, tubes, boxes, cones, free triangles) and turned into the
// engine's own geometry records.
//
// A solid is added in the builder's current state: material, vertex colour
// (or a colour function of the model-space position, for soft shading), the
// skinning (one bone, or a function giving up to two bones per position) and
// a placement matrix (row vectors, as everywhere in the engine). Texture
// coordinates follow the engine's image orientation: v = 0 is the bottom row
// of the picture, v = 1 the top.
//
// The renderer builds one vertex per position index, so every distinct
// corner (position, normal, colour, texture coordinate, weights) gets its own
// position here; identical corners are shared. FillGeometry writes the
// result as one CGeometry of a CModelData: float arrays for positions,
// normals, colours and texture coordinates, one polygon block per material
// (all four index streams equal) and the weights table. Bone indices are
// palette positions; palette entry 0 never skins (the engine's rule), so
// skinned parts name bones from 1 upward.
//
// Deterministic: no hashing by address, no unordered containers in output.
#pragma once

#include "assets/CModelData.h"
#include "core/Matrix.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace assetgen {

struct CVec3 {
    float x, y, z;
};

inline CVec3 operator+(CVec3 a, CVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline CVec3 operator-(CVec3 a, CVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline CVec3 operator*(CVec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(CVec3 a, CVec3 b);
CVec3 Cross(CVec3 a, CVec3 b);
float Length(CVec3 a);
CVec3 Normalize(CVec3 a);  // zero stays zero
CVec3 Lerp(CVec3 a, CVec3 b, float t);

// Row-vector transforms of points (w 1) and directions (w 0).
CVec3 TransformPoint(CVec3 p, const CMatrix& m);
CVec3 TransformDirection(CVec3 d, const CMatrix& m);

struct CRgba {
    float r, g, b, a;
};

// Up to two (bone, weight) pairs; bone -1 is unused.
struct CSkin {
    int m_bone[2];
    float m_weight[2];
};
inline CSkin RigidSkin(int bone) { return CSkin{{bone, -1}, {1.0f, 0.0f}}; }

struct CMeshVertex {
    CVec3 m_position;
    CVec3 m_normal;
    CRgba m_color;
    float m_uv[2];
    CSkin m_skin;
};

// How a round solid takes its texture coordinates.
enum class UvMapping {
    Spherical,  // u around the solid's own z axis (0.5 facing `m_uvFront`), v from bottom to top
    Swatch,     // one fixed coordinate for every corner (a plain patch of an atlas)
    Planar,     // u, v from model-space positions: (dot(p, m_uAxis), dot(p, m_vAxis)) + offset
    Box,        // flat faces: the two model-space axes across the face's main normal axis, times m_boxScale
};

struct CUvRule {
    UvMapping m_mapping = UvMapping::Swatch;
    float m_swatch[2] = {0.5f, 0.5f};
    CVec3 m_uvFront = {1, 0, 0};  // spherical: the direction (solid space) that gets u = 0.5
    CVec3 m_uAxis = {1, 0, 0};
    CVec3 m_vAxis = {0, 1, 0};
    float m_offset[2] = {0, 0};
    float m_boxScale = 1.0f;
};

class CMeshBuilder {
public:
    // Materials are named; polygon blocks come out in the order materials were first used.
    void SetMaterial(const std::string& name);
    void SetColor(CRgba color);
    // Colour by model-space position (after placement); overrides SetColor until cleared.
    void SetColorFunction(std::function<CRgba(CVec3 position, CVec3 normal)> function);
    void SetSkin(CSkin skin);
    // Skin by model-space position; overrides SetSkin until cleared.
    void SetSkinFunction(std::function<CSkin(CVec3 position)> function);
    void SetPlacement(const CMatrix& placement);  // applied to every later solid
    void SetUv(const CUvRule& rule);
    void ClearFunctions();

    // An ellipsoid around the origin of its placement, radii (rx, ry, rz):
    // `rings` bands from bottom to top, `segments` around; smooth normals.
    void AddEllipsoid(CVec3 centre, CVec3 radii, int rings, int segments);
    // A tube from a to b with end radii; closed ends when `caps`; smooth sides.
    void AddTube(CVec3 a, CVec3 b, float radiusA, float radiusB, int segments, bool caps);
    // An axis-aligned box (in placement space) with flat faces; uv per face by the planar rule.
    void AddBox(CVec3 minimum, CVec3 maximum);
    // A flat-shaded triangle (counter-clockwise seen from the front).
    void AddTriangle(CVec3 a, CVec3 b, CVec3 c);
    // A triangle with explicit normals and texture coordinates (model space after placement).
    void AddCorners(const std::array<CMeshVertex, 3>& corners);

    // The current colour / skin for a model-space position.
    CMeshVertex MakeVertex(CVec3 position, CVec3 normal, float u, float v) const;

    int64_t VertexCount() const { return static_cast<int64_t>(m_vertices.size()); }
    int64_t TriangleCount() const;
    // Bounds of every position added so far.
    void Bounds(CVec3* minimum, CVec3* maximum) const;

    // Appends the mesh as one geometry (`id`) to the model.
    void FillGeometry(CModelData* model, const std::u16string& id) const;

private:
    int AddVertex(const CMeshVertex& vertex);
    void AddIndexedTriangle(const CMeshVertex& a, const CMeshVertex& b, const CMeshVertex& c);
    void Uv(CVec3 local, CVec3 model, float out[2], CVec3 normal = {0, 0, 1}) const;

    std::vector<CMeshVertex> m_vertices;
    std::map<std::vector<float>, int> m_vertexLookup;
    std::vector<std::string> m_materialOrder;
    std::map<std::string, std::vector<int>> m_indices;
    std::string m_material = "default";
    CRgba m_color = {1, 1, 1, 1};
    std::function<CRgba(CVec3, CVec3)> m_colorFunction;
    CSkin m_skin = RigidSkin(-1);
    std::function<CSkin(CVec3)> m_skinFunction;
    CMatrix m_placement = matrix::Identity();
    CUvRule m_uv;
};

// Model-level records the generators share.
void SetModelText(CText* text, const std::u16string& value);
void AddTexture(CModelData* model, const std::u16string& id, const std::u16string& fileName);
// A material with white diffuse (the texture and vertex colours give the colour).
void AddMaterial(CModelData* model, const std::u16string& name, const std::u16string& textureId, float ambient,
                 float specular);

}  // namespace assetgen
