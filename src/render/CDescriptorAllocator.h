// CDescriptorAllocator: the slot table of the renderer's descriptor heap.
//
// Every shader-visible view the renderer keeps for the life of the program
// (the frame constant buffer, the five targets, every model's constant
// buffers and textures, the collider buffers) takes one slot, and passes bind
// views by slot. Allocate always hands out the lowest free slot, so start-up
// fills slots in creation order: 0 frame constants, 1 colour target,
// 2 overlay, 3 and 4 the character targets, 5 the shadow target; models
// follow in load order. Free gives a slot back for reuse.
//
// The table is bounded by the heap's size (HEAP_SLOTS): a full heap makes
// Allocate fail instead of handing out a slot the heap does not have.
//
// Threads: start-up and model loading on the main thread, binding on the
// frame tick; they never overlap (the timer starts after loading).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::gpu {
class CBuffer;
class CImage;
}  // namespace platform::gpu

// What a slot holds: a range of a constant buffer or an image to sample.
struct CDescriptor {
    const platform::gpu::CBuffer* m_buffer = nullptr;
    std::size_t m_offset = 0, m_size = 0;
    const platform::gpu::CImage* m_image = nullptr;
    // The image has texels below half alpha, which the passes cut out.
    bool m_cutouts = false;
};

class CDescriptorAllocator {
public:
    static constexpr std::uint64_t HEAP_SLOTS = 1000;

    CDescriptorAllocator() : m_used(HEAP_SLOTS, 0), m_descriptors(HEAP_SLOTS) {}

    // The lowest free slot, marked used and emptied; false when the heap is full.
    bool Allocate(std::uint64_t* slot);
    // Frees a used slot; slots outside the heap or already free are ignored.
    void Free(std::uint64_t slot);
    bool IsUsed(std::uint64_t slot) const { return slot < HEAP_SLOTS && m_used[slot] != 0; }

    void SetBuffer(std::uint64_t slot, const platform::gpu::CBuffer& buffer, std::size_t offset, std::size_t size);
    void SetImage(std::uint64_t slot, const platform::gpu::CImage& image, bool cutouts = false);
    // What the slot holds; an empty descriptor for a free or unknown slot.
    const CDescriptor& Get(std::uint64_t slot) const;

private:
    std::vector<std::uint8_t> m_used;  // 1 per used slot
    std::vector<CDescriptor> m_descriptors;
};
