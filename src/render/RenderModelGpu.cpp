// CRenderModel's GPU side: textures, vertex and index buffers, the material
// and object constant blocks with their descriptor slots, and Draw.
#include "assets/CModelData.h"
#include "platform/gdi/image.h"
#include "render/CRenderModel.h"
#include "render/CRenderer.h"

#include <algorithm>
#include <cstring>

namespace gpu = platform::gpu;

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

// An uploaded copy of data in a new host-visible buffer.
std::unique_ptr<gpu::CBuffer> Upload(gpu::CDevice& device, const void* data, std::size_t bytes, gpu::BufferUse use) {
    auto buffer = device.CreateBuffer(bytes, use);
    if (buffer && bytes > 0) std::memcpy(buffer->Mapped(), data, bytes);
    return buffer;
}

// A constant block of `bytes` with a slot of its own.
std::unique_ptr<gpu::CBuffer> MakeConstantBlock(CRenderer& renderer, std::size_t bytes, uint32_t* slot,
                                                uint8_t** mapped) {
    auto buffer = renderer.m_device->CreateBuffer(bytes, gpu::BufferUse::Uniform);
    if (!buffer) return nullptr;
    std::memset(buffer->Mapped(), 0, bytes);
    *mapped = buffer->Mapped();
    uint64_t allocated = 0;
    // A full heap leaves the view out; the block itself still works.
    if (renderer.m_descriptors->Allocate(&allocated)) {
        renderer.m_descriptors->SetBuffer(allocated, *buffer, 0, bytes);
        *slot = static_cast<uint32_t>(allocated);
    }
    return buffer;
}

}  // namespace

std::unique_ptr<gpu::CImage> CRenderModel::LoadTexture(CRenderer& renderer, std::u16string_view fileName,
                                                       uint64_t* slot) {
    if (!renderer.HasDevice()) return nullptr;
    platform::gdi::CBitmap image = platform::image::LoadImageFile(fileName);
    if (image.IsEmpty()) return nullptr;
    auto width = static_cast<uint32_t>(image.Width()), height = static_cast<uint32_t>(image.Height());
    auto texture = renderer.m_device->CreateTexture(width, height, gpu::Format::BGRA8);
    if (!texture) return nullptr;
    // 0xAARRGGBB words are B, G, R, A bytes; the bottom row goes first.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width * 4,
                    image.Row(static_cast<int32_t>(height - 1 - y)), static_cast<std::size_t>(width) * 4);
    if (!texture->Write(pixels) || !renderer.m_descriptors->Allocate(slot)) return nullptr;
    renderer.m_descriptors->SetImage(*slot, *texture);
    return texture;
}

bool CRenderModel::BuildGpu(CRenderer& renderer, const CModelData* model) {
    if (!renderer.HasDevice() || model == nullptr || m_hasGpu) return false;
    gpu::CDevice& device = *renderer.m_device;
    m_descriptors = renderer.m_descriptors.get();
    // Textures in record order; a file that does not load is skipped, and the
    // materials naming it go without.
    std::vector<uint32_t> slotOfRecord(static_cast<std::size_t>(model->m_textures->m_count), NO_TEXTURE_SLOT);
    for (int64_t k = 0; k < model->m_textures->m_count; ++k) {
        const CTexture* record = model->m_textures->PointerAt<CTexture>(k);
        uint64_t slot = 0;
        auto texture = record ? LoadTexture(renderer, record->m_fileName.View(), &slot) : nullptr;
        if (!texture) continue;
        m_textures.push_back(std::move(texture));
        m_textureSlots.push_back(slot);
        slotOfRecord[static_cast<std::size_t>(k)] = static_cast<uint32_t>(slot);
    }
    m_materialConstants = MakeConstantBlock(renderer, MATERIAL_BUFFER_BYTES, &m_materialSlot, &m_materialConstantsMapped);
    m_objectConstants = MakeConstantBlock(renderer, OBJECT_BUFFER_BYTES, &m_objectSlot, &m_objectConstantsMapped);
    for (int64_t i = 0; i < m_meshes->m_count; ++i) {
        CRenderMesh* mesh = Mesh(i);
        if (!mesh) continue;
        mesh->m_vertexBuffer = Upload(device, mesh->m_vertices.data(), mesh->m_vertices.size() * sizeof(CSkinnedVertex),
                                      gpu::BufferUse::Vertex);
        for (const std::vector<uint32_t>& indices : mesh->m_indexArrays)
            mesh->m_indexBuffers.push_back(
                Upload(device, indices.data(), indices.size() * sizeof(uint32_t), gpu::BufferUse::Index));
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
    m_descriptors = renderer.m_descriptors.get();
    m_materialConstants = MakeConstantBlock(renderer, MATERIAL_BUFFER_BYTES, &m_materialSlot, &m_materialConstantsMapped);
    m_objectConstants = MakeConstantBlock(renderer, OBJECT_BUFFER_BYTES, &m_objectSlot, &m_objectConstantsMapped);
    m_hasGpu = true;
    return true;
}

void CRenderModel::ReleaseGpu() {
    if (!m_descriptors) return;
    // Every instance gives back its two block slots; textures belong to the owner.
    if (m_materialConstants) m_descriptors->Free(m_materialSlot);
    if (m_objectConstants) m_descriptors->Free(m_objectSlot);
    if (m_shared == 0)
        for (uint64_t slot : m_textureSlots) m_descriptors->Free(slot);
    m_descriptors = nullptr;
}

void CRenderModel::Draw(CRenderer& renderer) const {
    if (!m_hasGpu || !renderer.CanDraw()) return;
    gpu::CCommandList& commands = renderer.Commands();
    int64_t paletteCount = std::min<int64_t>(m_bones->m_count, MAX_GPU_PALETTE_BONES);
    std::size_t objectBytes = sizeof(CObjectBlockHead) + static_cast<std::size_t>(paletteCount) * sizeof(CMatrix);
    for (int64_t i = 0; i < m_meshes->m_count; ++i) {
        const CRenderMesh* mesh = Mesh(i);
        if (!mesh || !mesh->m_vertexBuffer) continue;
        // Bound at the block's full size; only the palette's entries are written.
        uint8_t* object = renderer.BindConstants(2, OBJECT_BLOCK_BYTES);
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
        if (m_objectConstantsMapped) std::memcpy(m_objectConstantsMapped, object, objectBytes);
        commands.SetVertexBuffer(*mesh->m_vertexBuffer);

        for (std::size_t part = 0; part < mesh->m_indexBuffers.size(); ++part) {
            const auto& indices = mesh->m_indexBuffers[part];
            const CRenderMaterial* material = mesh->Material(static_cast<int64_t>(part));
            if (!indices || indices->Size() == 0) continue;
            uint8_t* constants = renderer.BindConstants(1, MATERIAL_BUFFER_BYTES);
            if (!constants) return;
            CMaterialBlock block{};
            if (material) {
                std::memcpy(block.m_diffuse, material->m_diffuse, sizeof block.m_diffuse);
                std::memcpy(block.m_ambient, material->m_ambient, sizeof block.m_ambient);
                std::memcpy(block.m_specular, material->m_specular, sizeof block.m_specular);
            }
            block.m_params[0] = m_modelFactor;
            std::memcpy(constants, &block, sizeof block);
            if (m_materialConstantsMapped) std::memcpy(m_materialConstantsMapped, &block, sizeof block);
            // A material without a texture is drawn in its plain colours, not
            // with whichever texture the previous draw left bound.
            if (material && material->m_textureSlot != NO_TEXTURE_SLOT)
                renderer.BindTextureSlot(0, material->m_textureSlot);
            else
                renderer.BindPlainTexture(0);
            commands.SetIndexBuffer(*indices);
            renderer.DrawIndexed(static_cast<uint32_t>(indices->Size() / sizeof(uint32_t)));
        }
    }
}
