/*
 * Uploads each mesh collider's polygon blocks to the GPU, one vertex buffer per block, and makes
 * the set's constant blocks. FindBlock then finds a block's buffer by collider and block position.
 * Build reads each collider's corner records as consecutive runs, one run per block, so the
 * blocks' record counts split m_meshVertices from the front.
 */
#include "render/ColliderGpu.h"

#include "assets/CColliderSet.h"
#include "platform/gpu/gpu.h"
#include "render/CRenderer.h"

namespace {

constexpr std::size_t CONSTANT_BUFFER_BYTES = 256;
constexpr std::size_t SHAPE_BUFFER_BYTES = 12288;

}  // namespace

CColliderGpu::CColliderGpu() = default;
CColliderGpu::~CColliderGpu() = default;

bool CColliderGpu::Build(CRenderer& renderer, const CColliderSet& set) {
    if (!renderer.HasDevice()) return false;
    for (int64_t c = 0; c < set.m_colliders->m_count; ++c) {
        const CCollider* collider = set.m_colliders->PointerAt<CCollider>(c);
        // Shared colliders draw the blocks of their source.
        if (!collider || collider->m_isShared || collider->IsPrimitive() || !collider->m_meshVertices) continue;
        // Start of the current block's run: record counts of 6 then 9 give block 0 records 0–5 and
        // block 1 records 6–14.
        int64_t first = 0;
        for (int64_t b = 0; b < collider->m_polygons->m_count; ++b) {
            const CColliderPolygon* block = collider->m_polygons->PointerAt<CColliderPolygon>(b);
            if (!block) continue;
            int64_t count = block->m_recordCount;
            // Stopping here leaves this block and every later block of the collider without a
            // buffer.
            if (count < 0 || first + count > collider->m_cornerCount) break;  // records the build did not make
            std::size_t bytes = static_cast<std::size_t>(count) * sizeof(CColliderVertex);
            auto buffer = renderer.CreateVertexBuffer(collider->m_meshVertices + first, bytes);
            // A failed upload adds no entry, yet first still advances, so later blocks keep their
            // offsets.
            if (buffer)
                m_blocks.push_back(CBlockBuffer{c, b, std::move(buffer), static_cast<uint32_t>(bytes), sizeof(CColliderVertex)});
            first += count;
        }
    }
    m_constants = renderer.CreateConstantBlock(CONSTANT_BUFFER_BYTES);
    if (set.NeedsShapeBuffer()) m_shapes = renderer.CreateConstantBlock(SHAPE_BUFFER_BYTES);
    return true;
}

const CColliderGpu::CBlockBuffer* CColliderGpu::FindBlock(std::int64_t collider, std::int64_t block) const {
    for (const CBlockBuffer& entry : m_blocks)
        if (entry.m_collider == collider && entry.m_block == block) return &entry;
    return nullptr;
}
