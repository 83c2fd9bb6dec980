// MeshBuilder: turns one CGeometry of a CModelData into a CRenderMesh, on the
// CPU (CRenderModel::Build calls it once per geometry).
//
// The vertex array is indexed by position index: a corner's vertex (position,
// weights row, normal, colour, summed texture coordinates) is stored at its
// position index, so a later corner with the same position index overwrites
// an earlier one and both draw it. Each polygon data gives one material and
// one index array with an entry per corner.
//
// The geometry may come from a hostile file, so nothing here trusts it: an
// index outside its source, a missing source, or a position index without a
// weights row gives zero fields. m_vertexCount is a claim, not a size: the
// vertex array holds at most MAX_MESH_VERTICES vertices, and all the meshes
// of one model together hold at most ModelVertexBudget vertices, a number in
// proportion to the corners the file really lists (a position index costs the
// file two bytes, a vertex 112), so a count far above what the corners can
// use cannot make a small file take gigabytes, however many geometries it
// repeats the count in. Meshes are served in geometry order; a well-formed
// model, whose vertices are all used by corners, never reaches the budget.
// A corner whose position index lies outside the vertex array is drawn
// with one all-zero vertex appended after the array (the value an
// out-of-range vertex fetch reads as on the GPU), so every index names a
// vertex that exists.
#pragma once

#include <cstdint>

class CModelData;
struct CGeometry;
struct CRenderMesh;

// 2^20 vertices (117 MB of vertex data): far above any model of the game.
constexpr int64_t MAX_MESH_VERTICES = int64_t{1} << 20;
// Vertices every model may hold beyond one per corner, for meshes with
// positions that no corner uses (7 MB of vertex data).
constexpr int64_t MODEL_VERTEX_FLOOR = int64_t{1} << 16;

// How many vertices the meshes of `model` may hold together:
// MODEL_VERTEX_FLOOR plus the model's corner count.
int64_t ModelVertexBudget(const CModelData& model);

// A new mesh; the caller owns it. Its vertices are taken from `vertexBudget`
// (start from ModelVertexBudget and pass the rest on to the next mesh).
CRenderMesh* BuildRenderMesh(const CModelData& model, const CGeometry& geometry, int64_t& vertexBudget);
