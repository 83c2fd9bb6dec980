// GPU resources that own a descriptor slot: a texture.
//
// The renderer makes them (CRenderer::CreateTexture); whoever holds one owns
// the image and its slot, and
// letting it go gives the slot back and frees the memory. They are movable,
// not copyable. An empty one (no device, or the memory could not be had)
// holds nothing and frees nothing.
//
// When the slot table is full the resource still works (a draw binds the
// image itself) but holds no slot: HasSlot() is false, and nothing
// is given back for it later.
//
// Lifetime: every one must go before the renderer that made it.
// Threads: made on the loading thread; freed where their owner goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CDescriptorAllocator;
namespace platform::gpu {
class CImage;
}  // namespace platform::gpu

// The slot part both resources share.
class CSlotLease {
public:
    CSlotLease() = default;
    CSlotLease(CDescriptorAllocator* descriptors, std::uint64_t slot) : m_descriptors(descriptors), m_slot(slot) {}
    CSlotLease(CSlotLease&& other) noexcept;
    CSlotLease& operator=(CSlotLease&& other) noexcept;
    ~CSlotLease() { Release(); }

    bool HasSlot() const { return m_descriptors != nullptr; }
    std::uint64_t Slot() const { return m_slot; }
    void Release();

private:
    CDescriptorAllocator* m_descriptors = nullptr;  // null: no slot held
    std::uint64_t m_slot = 0;
};

// A buffer or image together with its slot. The slot goes first when it
// goes: it names the resource.
template <class TResource> class CSlotResource {
public:
    CSlotResource();
    CSlotResource(std::unique_ptr<TResource> resource, CSlotLease slot);
    CSlotResource(CSlotResource&&) noexcept;
    CSlotResource& operator=(CSlotResource&&) noexcept;
    ~CSlotResource();

    bool IsEmpty() const { return m_resource == nullptr; }
    bool HasSlot() const { return m_slot.HasSlot(); }
    std::uint64_t Slot() const { return m_slot.Slot(); }

protected:
    const TResource* Resource() const { return m_resource.get(); }

private:
    std::unique_ptr<TResource> m_resource;
    CSlotLease m_slot;
};
extern template class CSlotResource<platform::gpu::CImage>;

// A texture the shaders sample, with a shader-resource view in its slot.
class CGpuTexture : public CSlotResource<platform::gpu::CImage> {
public:
    using CSlotResource::CSlotResource;
    const platform::gpu::CImage* Image() const { return Resource(); }
};
