/*
 * Flattens render models into per-frame draw records. Add appends one CDrawObject per model, which
 * points at ranges of the shared m_palette, m_meshes and m_parts arrays through first/count pairs.
 * Clear empties them all before the next frame. The records keep raw pointers to the model's
 * vertex and index buffers and do not own them.
 */
#include "render/DrawList.h"

#include "render/CRenderModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void CDrawList::Clear() {
    m_scenery.clear();
    m_characters.clear();
    m_meshes.clear();
    m_parts.clear();
    m_palette.clear();
    m_colliderTriangles.clear();
}

void CDrawList::Add(Layer layer, const CRenderModel& model, const float* silhouette) {
    if (!model.m_hasGpu) return;
    CDrawObject object;
    // Only the first MAX_GPU_PALETTE_BONES bones are sent, so a 400-bone model yields 350.
    const auto paletteCount = static_cast<std::uint32_t>(std::min<int64_t>(model.m_bones->m_count, MAX_GPU_PALETTE_BONES));
    std::memcpy(object.m_head.m_param, model.m_objectParam, sizeof object.m_head.m_param);
    // The palette size overrides w of the copied parameters.
    object.m_head.m_param[3] = static_cast<float>(paletteCount);
    // A silhouette replaces only x, y and z, and only on the character layer; w keeps the palette
    // size.
    if (silhouette && silhouette[3] > 0.0f && layer == Layer::Characters) {
        std::memcpy(object.m_head.m_param, silhouette, 3 * sizeof(float));
        object.m_silhouette = true;
    }
    object.m_head.m_world = matrix::Transpose(model.m_world);
    object.m_head.m_rotation = matrix::Transpose(model.m_rotation);
    object.m_firstBone = static_cast<std::uint32_t>(m_palette.size());
    object.m_boneCount = paletteCount;
    // m_bones is scratch reused by each Add: it holds the untransposed matrices for AddMeshReach,
    // while m_palette gets the transposed ones. A missing bone counts as identity.
    m_bones.clear();
    for (std::uint32_t b = 0; b < paletteCount; ++b) {
        const CRenderBone* bone = model.Bone(b);
        m_bones.push_back(bone ? bone->m_finalMatrix : matrix::Identity());
        m_palette.push_back(matrix::Transpose(m_bones.back()));
    }
    object.m_firstMesh = static_cast<std::uint32_t>(m_meshes.size());
    for (int64_t i = 0; i < model.m_meshes->m_count; ++i) {
        const CRenderMesh* mesh = model.Mesh(i);
        // A mesh without a vertex buffer adds no record and does not widen the box.
        if (!mesh || !mesh->m_vertexBuffer) continue;
        CDrawMesh draw;
        AddMeshReach(mesh->m_reach, mesh->m_bindShapeMatrix, m_bones.data(), paletteCount, model.m_world, &object.m_box);
        draw.m_vertices = mesh->m_vertexBuffer.get();
        draw.m_bindShape = matrix::Transpose(mesh->m_bindShapeMatrix);
        draw.m_firstPart = static_cast<std::uint32_t>(m_parts.size());
        for (std::size_t p = 0; p < mesh->m_indexBuffers.size(); ++p) {
            const auto& indices = mesh->m_indexBuffers[p];
            // A skipped part still uses up its position p, so later parts look up the material of
            // their own position.
            if (!indices || indices->Size() == 0) continue;
            const CRenderMaterial* material = mesh->Material(static_cast<int64_t>(p));
            CDrawPart part;
            part.m_indices = indices.get();
            if (material) {
                std::memcpy(part.m_material.m_diffuse, material->m_diffuse, sizeof part.m_material.m_diffuse);
                std::memcpy(part.m_material.m_ambient, material->m_ambient, sizeof part.m_material.m_ambient);
                std::memcpy(part.m_material.m_specular, material->m_specular, sizeof part.m_material.m_specular);
            }
            part.m_material.m_params[0] = model.m_modelFactor;
            // A material without a texture is drawn in its plain colours, not
            // with whichever texture the previous draw left bound.
            part.m_textureSlot = material ? material->m_textureSlot : NO_TEXTURE_SLOT;
            m_parts.push_back(part);
        }
        // The mesh's parts are those appended since m_firstPart.
        draw.m_partCount = static_cast<std::uint32_t>(m_parts.size()) - draw.m_firstPart;
        m_meshes.push_back(draw);
    }
    object.m_meshCount = static_cast<std::uint32_t>(m_meshes.size()) - object.m_firstMesh;
    (layer == Layer::Scenery ? m_scenery : m_characters).push_back(object);
}
