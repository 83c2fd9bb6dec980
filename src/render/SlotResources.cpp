/*
 * Moves and releases a descriptor slot lease and the resource that pairs one with an image. A
 * moved-from lease keeps no allocator pointer, so it frees nothing. Release nulls the pointer
 * after freeing, so a slot is given back at most once. A slot resource gives its slot back before
 * its image goes.
 */
#include "render/SlotResources.h"

#include "platform/gpu/gpu.h"
#include "render/CDescriptorAllocator.h"

#include <utility>

CSlotLease::CSlotLease(CSlotLease&& other) noexcept
    : m_descriptors(std::exchange(other.m_descriptors, nullptr)), m_slot(other.m_slot) {}

CSlotLease& CSlotLease::operator=(CSlotLease&& other) noexcept {
    if (this != &other) {
        // The slot held here is freed before the other's is taken, so assigning over a held lease
        // does not leak it.
        Release();
        m_descriptors = std::exchange(other.m_descriptors, nullptr);
        m_slot = other.m_slot;
    }
    return *this;
}

void CSlotLease::Release() {
    if (m_descriptors) m_descriptors->Free(m_slot);
    m_descriptors = nullptr;
}

template <class TResource> CSlotResource<TResource>::CSlotResource() = default;

template <class TResource>
CSlotResource<TResource>::CSlotResource(std::unique_ptr<TResource> resource, CSlotLease slot)
    : m_resource(std::move(resource)), m_slot(std::move(slot)) {}

template <class TResource> CSlotResource<TResource>::CSlotResource(CSlotResource&&) noexcept = default;

template <class TResource> CSlotResource<TResource>::~CSlotResource() {
    m_slot.Release();  // before the resource it names
}

template <class TResource> CSlotResource<TResource>& CSlotResource<TResource>::operator=(CSlotResource&& other) noexcept {
    if (this != &other) {
        // The old slot goes before the old image is replaced, in the same order the destructor
        // keeps.
        m_slot.Release();
        m_resource = std::move(other.m_resource);
        m_slot = std::move(other.m_slot);
    }
    return *this;
}

template class CSlotResource<platform::gpu::CImage>;

