// CRenderModel's GPU side: textures, vertex and index buffers, the material
// and object constant blocks with their descriptor slots, the collider set's
// GPU half, and Draw.
#include "assets/CModelData.h"
#include "platform/gdi/image.h"
#include "render/CRenderModel.h"
#include "render/ColliderGpu.h"
#include "render/CRenderer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t MATERIAL_BUFFER_BYTES = 256;
constexpr std::size_t OBJECT_BLOCK_BYTES = 22608;
// Constant-buffer views cover whole multiples of 256 bytes.
constexpr std::size_t OBJECT_BUFFER_BYTES = (OBJECT_BLOCK_BYTES + 255) / 256 * 256;

// The head of the object block; MAX_GPU_PALETTE_BONES skinning matrices follow.
struct CObjectBlockHead {
    float m_param[4];  // m_objectParam; w carries the palette's size for the skinning rule
    CMatrix m_bindShape;
    CMatrix m_world;
    CMatrix m_rotation;
};
static_assert(sizeof(CObjectBlockHead) == 208);
static_assert(sizeof(CObjectBlockHead) + MAX_GPU_PALETTE_BONES * sizeof(CMatrix) == OBJECT_BLOCK_BYTES);

struct CMaterialBlock {
    float m_diffuse[4];
    float m_ambient[4];
    float m_specular[4];
    float m_params[4];  // model factor, 0, 0, 0
};
static_assert(sizeof(CMaterialBlock) == 64);

}  // namespace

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
    m_materialBlock = renderer.CreateConstantBlock(MATERIAL_BUFFER_BYTES);
    m_objectBlock = renderer.CreateConstantBlock(OBJECT_BUFFER_BYTES);
    for (int64_t i = 0; i < m_meshes->m_count; ++i) {
        CRenderMesh* mesh = Mesh(i);
        if (!mesh) continue;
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
    m_materialBlock = renderer.CreateConstantBlock(MATERIAL_BUFFER_BYTES);
    m_objectBlock = renderer.CreateConstantBlock(OBJECT_BUFFER_BYTES);
    m_hasGpu = true;
    return true;
}

bool CRenderModel::BuildColliderGpu(CRenderer& renderer, const CColliderSet& colliders) {
    auto gpuHalf = std::make_unique<CColliderGpu>();
    if (!gpuHalf->Build(renderer, colliders)) return false;
    m_colliderGpu = std::move(gpuHalf);
    return true;
}

void CRenderModel::Draw(CRenderer& renderer) const {
    using Register = CRenderer::ConstantRegister;
    if (!m_hasGpu || !renderer.CanDraw()) return;
    int64_t paletteCount = std::min<int64_t>(m_bones->m_count, MAX_GPU_PALETTE_BONES);
    for (int64_t i = 0; i < m_meshes->m_count; ++i) {
        const CRenderMesh* mesh = Mesh(i);
        if (!mesh || !mesh->m_vertexBuffer) continue;
        // Bound at the block's full size; only the palette's entries are written.
        uint8_t* object = renderer.BindConstants(Register::Object, OBJECT_BLOCK_BYTES);
        if (!object) return;  // this frame's ring is full: the rest is left out
        CObjectBlockHead head;
        std::memcpy(head.m_param, m_objectParam, sizeof head.m_param);
        head.m_param[3] = static_cast<float>(paletteCount);
        head.m_bindShape = matrix::Transpose(mesh->m_bindShapeMatrix);
        head.m_world = matrix::Transpose(m_world);
        head.m_rotation = matrix::Transpose(m_rotation);
        std::memcpy(object, &head, sizeof head);
        CMatrix* bones = reinterpret_cast<CMatrix*>(object + sizeof head);
        for (int64_t b = 0; b < paletteCount; ++b) {
            const CRenderBone* bone = Bone(b);
            bones[b] = bone ? matrix::Transpose(bone->m_finalMatrix) : matrix::Identity();
        }
        renderer.SetVertexBuffer(*mesh->m_vertexBuffer);
        renderer.SetSkinned(paletteCount > 1);

        for (std::size_t part = 0; part < mesh->m_indexBuffers.size(); ++part) {
            const auto& indices = mesh->m_indexBuffers[part];
            const CRenderMaterial* material = mesh->Material(static_cast<int64_t>(part));
            if (!indices || indices->Size() == 0) continue;
            uint8_t* constants = renderer.BindConstants(Register::Material, MATERIAL_BUFFER_BYTES);
            if (!constants) return;
            CMaterialBlock block{};
            if (material) {
                std::memcpy(block.m_diffuse, material->m_diffuse, sizeof block.m_diffuse);
                std::memcpy(block.m_ambient, material->m_ambient, sizeof block.m_ambient);
                std::memcpy(block.m_specular, material->m_specular, sizeof block.m_specular);
            }
            block.m_params[0] = m_modelFactor;
            std::memcpy(constants, &block, sizeof block);
            // A material without a texture is drawn in its plain colours, not
            // with whichever texture the previous draw left bound.
            if (material && material->m_textureSlot != NO_TEXTURE_SLOT)
                renderer.BindTexture(CRenderer::TextureRegister::Material, material->m_textureSlot);
            else
                renderer.BindPlainTexture(CRenderer::TextureRegister::Material);
            renderer.DrawIndexed(*indices);
        }
    }
}
