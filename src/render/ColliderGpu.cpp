#include "render/ColliderGpu.h"

#include "assets/CColliderSet.h"
#include "render/CRenderer.h"

#include <cstring>

namespace gpu = platform::gpu;

namespace {

constexpr std::size_t CONSTANT_BUFFER_BYTES = 256;
constexpr std::size_t SHAPE_BUFFER_BYTES = 12288;

// A zeroed constant buffer with a slot of its own (none when the heap is full).
gpu::CBuffer* MakeConstantBuffer(CRenderer& renderer, std::size_t bytes, void** mapped, uint32_t* slot) {
    std::unique_ptr<gpu::CBuffer> buffer = renderer.m_device->CreateBuffer(bytes, gpu::BufferUse::Uniform);
    if (!buffer) return nullptr;
    std::memset(buffer->Mapped(), 0, bytes);
    *mapped = buffer->Mapped();
    uint64_t allocated = 0;
    if (renderer.m_descriptors->Allocate(&allocated)) {
        renderer.m_descriptors->SetBuffer(allocated, *buffer, 0, bytes);
        *slot = static_cast<uint32_t>(allocated);
    }
    return buffer.release();
}

void FreeConstantBuffer(CColliderSet& set, gpu::CBuffer*& buffer, void*& mapped, uint32_t slot) {
    if (!buffer) return;
    if (set.m_descriptors && set.m_descriptors->Get(slot).m_buffer == buffer) set.m_descriptors->Free(slot);
    delete buffer;
    buffer = nullptr;
    mapped = nullptr;
}

}  // namespace

bool BuildColliderGpu(CRenderer& renderer, CColliderSet& set) {
    if (!renderer.HasDevice()) return false;
    set.m_descriptors = renderer.m_descriptors.get();
    for (int64_t c = 0; c < set.m_colliders->m_count; ++c) {
        CCollider* collider = set.m_colliders->PointerAt<CCollider>(c);
        // Shared colliders draw the blocks of their source.
        if (!collider || collider->m_isShared || collider->IsPrimitive() || !collider->m_meshVertices) continue;
        int64_t first = 0;
        for (int64_t b = 0; b < collider->m_polygons->m_count; ++b) {
            CColliderPolygon* block = collider->m_polygons->PointerAt<CColliderPolygon>(b);
            if (!block || block->m_vertexBuffer) continue;
            int64_t count = block->m_recordCount;
            if (count < 0 || first + count > collider->m_cornerCount) break;  // records the build did not make
            std::size_t bytes = static_cast<std::size_t>(count) * sizeof(CColliderVertex);
            std::unique_ptr<gpu::CBuffer> buffer = renderer.m_device->CreateBuffer(bytes, gpu::BufferUse::Vertex);
            if (buffer) {
                if (bytes > 0) std::memcpy(buffer->Mapped(), collider->m_meshVertices + first, bytes);
                block->m_vertexBufferView = CVertexBufferView{0, static_cast<uint32_t>(bytes), sizeof(CColliderVertex)};
                block->m_vertexBuffer = buffer.release();
            }
            first += count;
        }
    }
    set.m_constantBuffer =
        MakeConstantBuffer(renderer, CONSTANT_BUFFER_BYTES, &set.m_constantBufferData, &set.m_constantBufferSlot);
    if (set.NeedsShapeBuffer())
        set.m_shapeBuffer = MakeConstantBuffer(renderer, SHAPE_BUFFER_BYTES, &set.m_shapeBufferData, &set.m_shapeBufferSlot);
    return true;
}

void ReleaseColliderGpu(CColliderSet& set) {
    for (int64_t c = 0; c < set.m_colliders->m_count; ++c) {
        CCollider* collider = set.m_colliders->PointerAt<CCollider>(c);
        if (!collider || collider->m_isShared || !collider->m_polygons) continue;
        for (int64_t b = 0; b < collider->m_polygons->m_count; ++b) {
            CColliderPolygon* block = collider->m_polygons->PointerAt<CColliderPolygon>(b);
            if (!block || !block->m_vertexBuffer) continue;
            delete block->m_vertexBuffer;
            block->m_vertexBuffer = nullptr;
            block->m_vertexBufferView = CVertexBufferView{};
        }
    }
    FreeConstantBuffer(set, set.m_constantBuffer, set.m_constantBufferData, set.m_constantBufferSlot);
    FreeConstantBuffer(set, set.m_shapeBuffer, set.m_shapeBufferData, set.m_shapeBufferSlot);
}
