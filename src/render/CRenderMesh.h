// CRenderMesh / CRenderMaterial: the drawable form of one CGeometry.
//
// CRenderModel::Build fills them on the CPU: one vertex array indexed by
// position index (one vertex per position of the geometry, not per corner),
// and per polygon data of the geometry one material and one index array with
// an entry per triangle corner. Every index names a vertex of m_vertices.
// The GPU side uploads m_vertices and each m_indexArrays entry into its own
// buffers and resolves m_textureIndex to a loaded texture; the CPU arrays stay
// here so that the upload can read them.
#pragma once

#include "core/CArray.h"
#include "platform/gpu/gpu.h"
#include "render/CSkinnedVertex.h"
#include "render/MeshReach.h"
#include "core/Matrix.h"

#include <cstdint>
#include <memory>
#include <vector>

struct CRenderMaterial {
    float m_diffuse[4];
    float m_ambient[4];
    float m_emission[4];
    float m_specular[4];
    // Position, in the model's m_textures, of the texture record whose m_id is
    // the material's m_textureName; -1 for no texture (no material, no
    // texture name, or a name that no texture record has).
    int32_t m_textureIndex;
    // Descriptor slot of the loaded texture; NO_TEXTURE_SLOT when the material
    // has none or its file did not load (set when the model goes to the GPU).
    uint32_t m_textureSlot;
};
constexpr uint32_t NO_TEXTURE_SLOT = 0xFFFFFFFFu;

struct CRenderMesh {
    CMatrix m_bindShapeMatrix;  // the geometry's bind-shape matrix, transposed
    CArray* m_materials;        // CRenderMaterial*, owned; one per polygon data
    std::vector<CSkinnedVertex> m_vertices;
    std::vector<std::vector<uint32_t>> m_indexArrays;  // parallel to m_materials
    // The GPU copies, made by CRenderModel::BuildGpu; empty before (and
    // without a device). Index buffers are parallel to m_indexArrays.
    std::unique_ptr<platform::gpu::CBuffer> m_vertexBuffer;
    CMeshReach m_reach;  // where m_vertices reach, measured with the upload
    std::vector<std::unique_ptr<platform::gpu::CBuffer>> m_indexBuffers;

    CRenderMesh() : m_bindShapeMatrix(matrix::Identity()), m_materials(CArray::Create(sizeof(CRenderMaterial*))) {}
    ~CRenderMesh() { DestroyOwningArray<CRenderMaterial>(m_materials); }
    CRenderMesh(const CRenderMesh&) = delete;
    CRenderMesh& operator=(const CRenderMesh&) = delete;

    CRenderMaterial* Material(int64_t i) const { return m_materials->PointerAt<CRenderMaterial>(i); }
};
