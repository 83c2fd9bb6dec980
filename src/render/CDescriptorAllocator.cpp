/*
 * Keeps a fixed table of HEAP_SLOTS descriptors with a used flag for each. Allocate scans from
 * slot 0 for the first free one, Free and the setters check the slot first, and Get returns a
 * shared empty descriptor for any slot not in use.
 */
#include "render/CDescriptorAllocator.h"

bool CDescriptorAllocator::Allocate(std::uint64_t* slot) {
    for (std::uint64_t i = 0; i < HEAP_SLOTS; ++i) {
        if (m_used[i]) continue;
        m_used[i] = 1;
        m_descriptors[i] = CDescriptor{};
        *slot = i;
        return true;
    }
    return false;
}

void CDescriptorAllocator::Free(std::uint64_t slot) {
    if (slot >= HEAP_SLOTS) return;
    m_used[slot] = 0;
    m_descriptors[slot] = CDescriptor{};
}

void CDescriptorAllocator::SetBuffer(std::uint64_t slot, const platform::gpu::CBuffer& buffer, std::size_t offset,
                                     std::size_t size) {
    // Setting a slot that was not allocated is ignored, so a freed slot is not filled by mistake.
    if (!IsUsed(slot)) return;
    m_descriptors[slot] = CDescriptor{&buffer, offset, size, nullptr};
}

void CDescriptorAllocator::SetImage(std::uint64_t slot, const platform::gpu::CImage& image, bool cutouts) {
    if (!IsUsed(slot)) return;
    m_descriptors[slot] = CDescriptor{nullptr, 0, 0, &image, cutouts};
}

const CDescriptor& CDescriptorAllocator::Get(std::uint64_t slot) const {
    static const CDescriptor empty{};
    return IsUsed(slot) ? m_descriptors[slot] : empty;
}
