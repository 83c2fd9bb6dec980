// CRenderModel's GPU side: textures, and the vertex and index buffers of
// every mesh. What a frame draws of them is read into the draw list.
#include "assets/CModelData.h"
#include "platform/gdi/image.h"
#include "render/CRenderModel.h"
#include "render/CRenderer.h"

#include <cstring>

CGpuTexture CRenderModel::LoadTexture(CRenderer& renderer, const CTexture& record) {
    if (!renderer.HasDevice()) return {};
    // A model file that holds its images (a .glb) hands over their bytes.
    platform::gdi::CBitmap image = record.m_imageBytes.empty()
                                       ? platform::image::LoadImageFile(record.m_fileName.View())
                                       : platform::image::DecodeImage(record.m_imageBytes.data(), record.m_imageBytes.size());
    if (image.IsEmpty()) return {};
    auto width = static_cast<uint32_t>(image.Width()), height = static_cast<uint32_t>(image.Height());
    // 0xAARRGGBB words are B, G, R, A bytes; the bottom row goes first.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width * 4,
                    image.Row(static_cast<int32_t>(height - 1 - y)), static_cast<std::size_t>(width) * 4);
    return renderer.CreateTexture(width, height, pixels);
}

bool CRenderModel::BuildGpu(CRenderer& renderer, const CModelData* model) {
    if (!renderer.HasDevice() || model == nullptr || m_hasGpu) return false;
    // Textures in record order; a file that does not load is skipped, and the
    // materials naming it go without.
    std::vector<uint32_t> slotOfRecord(static_cast<std::size_t>(model->m_textures->m_count), NO_TEXTURE_SLOT);
    for (int64_t k = 0; k < model->m_textures->m_count; ++k) {
        const CTexture* record = model->m_textures->PointerAt<CTexture>(k);
        CGpuTexture texture = record ? LoadTexture(renderer, *record) : CGpuTexture();
        if (texture.IsEmpty()) continue;
        slotOfRecord[static_cast<std::size_t>(k)] = static_cast<uint32_t>(texture.Slot());
        m_textures.push_back(std::move(texture));
    }
    for (int64_t i = 0; i < m_meshes->m_count; ++i) {
        CRenderMesh* mesh = Mesh(i);
        if (!mesh) continue;
        mesh->m_reach = MeasureMeshReach(mesh->m_vertices);
        mesh->m_vertexBuffer =
            renderer.CreateVertexBuffer(mesh->m_vertices.data(), mesh->m_vertices.size() * sizeof(CSkinnedVertex));
        for (const std::vector<uint32_t>& indices : mesh->m_indexArrays)
            mesh->m_indexBuffers.push_back(renderer.CreateIndexBuffer(indices.data(), indices.size() * sizeof(uint32_t)));
        for (int64_t m = 0; m < mesh->m_materials->m_count; ++m) {
            CRenderMaterial* material = mesh->Material(m);
            if (material && material->m_textureIndex >= 0 &&
                static_cast<std::size_t>(material->m_textureIndex) < slotOfRecord.size())
                material->m_textureSlot = slotOfRecord[static_cast<std::size_t>(material->m_textureIndex)];
        }
    }
    m_hasGpu = true;
    return true;
}

bool CRenderModel::BuildInstanceGpu(CRenderer& renderer) {
    if (!renderer.HasDevice() || m_hasGpu) return false;
    m_hasGpu = true;
    return true;
}
