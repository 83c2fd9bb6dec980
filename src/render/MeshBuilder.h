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
// weights row gives zero fields; the vertex array holds at most
// MAX_MESH_VERTICES vertices whatever m_vertexCount claims; and a corner whose
// position index lies outside the vertex array is drawn with one all-zero
// vertex appended after the array (the value an out-of-range vertex fetch
// reads as on the GPU), so every index names a vertex that exists.
#pragma once

#include <cstdint>

class CModelData;
struct CGeometry;
struct CRenderMesh;

// 2^20 vertices (117 MB of vertex data): far above any model of the game.
constexpr int64_t MAX_MESH_VERTICES = int64_t{1} << 20;

// A new mesh; the caller owns it.
CRenderMesh* BuildRenderMesh(const CModelData& model, const CGeometry& geometry);
