// CColliderGpu: the GPU half of a collider set — a vertex buffer per polygon
// block of every mesh collider the set owns (its corner records, 88 bytes
// each), the set's 256-byte constant block and, when a collider is a
// primitive, the 12288-byte shape block, each block with a descriptor slot.
// Only the collider overlay, which nothing switches on, would draw them.
//
// Use: model loading builds it right after the set's BuildRecords (or
// MakeInstanceOf), after the render model's own GPU half, so that slots
// follow in load order (CRenderModel::BuildColliderGpu keeps it in the render
// model that moves the set). Letting it go frees the buffers and gives the
// slots back. An instance set's colliders draw their source's blocks, so an
// instance's half holds only its two constant blocks. The buffers are copies:
// the set may go before its GPU half.
//
// Threads: the loading thread, like the rest of model loading.
#pragma once

#include "render/SlotResources.h"

#include <cstdint>
#include <memory>
#include <vector>

class CColliderSet;
class CRenderer;
namespace platform::gpu {
class CBuffer;
}

class CColliderGpu {
public:
    // One polygon block's corner records on the GPU.
    struct CBlockBuffer {
        std::int64_t m_collider = 0;  // position of the collider in the set
        std::int64_t m_block = 0;     // position of the block in the collider
        std::unique_ptr<platform::gpu::CBuffer> m_buffer;
        std::uint32_t m_size = 0;    // bytes
        std::uint32_t m_stride = 0;  // always sizeof(CColliderVertex)
    };

    CColliderGpu();
    ~CColliderGpu();
    CColliderGpu(const CColliderGpu&) = delete;
    CColliderGpu& operator=(const CColliderGpu&) = delete;

    // False (and nothing made) without a device.
    bool Build(CRenderer& renderer, const CColliderSet& set);
    // The buffer of block `block` of collider `collider`; null when that
    // block has none (a shared or primitive collider, or records the build
    // did not make).
    const CBlockBuffer* FindBlock(std::int64_t collider, std::int64_t block) const;

    std::vector<CBlockBuffer> m_blocks;  // in set order, block after block
    CConstantBlock m_constants;          // 256 bytes
    CConstantBlock m_shapes;             // 12288 bytes; empty without a primitive collider
};
