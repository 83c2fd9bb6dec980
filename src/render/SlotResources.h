// GPU resources that own a descriptor slot: a constant block and a texture.
//
// The renderer makes them (CRenderer::CreateConstantBlock, CreateTexture);
// whoever holds one owns the buffer or image, its mapping and its slot, and
// letting it go gives the slot back and frees the memory. They are movable,
// not copyable. An empty one (no device, or the memory could not be had)
// holds nothing and frees nothing.
//
// When the slot table is full the resource still works (a draw binds the
// buffer or image itself) but holds no slot: HasSlot() is false, and nothing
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
class CBuffer;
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

// A host-visible constant buffer, zeroed at creation and mapped for its life,
// with a constant-buffer view of all of it in its slot.
class CConstantBlock {
public:
    CConstantBlock();
    CConstantBlock(std::unique_ptr<platform::gpu::CBuffer> buffer, CSlotLease slot);
    CConstantBlock(CConstantBlock&&) noexcept;
    CConstantBlock& operator=(CConstantBlock&&) noexcept;
    ~CConstantBlock();

    bool IsEmpty() const { return m_buffer == nullptr; }
    std::size_t Size() const;
    std::uint8_t* Mapped() const;
    bool HasSlot() const { return m_slot.HasSlot(); }
    std::uint64_t Slot() const { return m_slot.Slot(); }
    const platform::gpu::CBuffer* Buffer() const { return m_buffer.get(); }

private:
    // The slot goes first: it names the buffer.
    std::unique_ptr<platform::gpu::CBuffer> m_buffer;
    CSlotLease m_slot;
};

// A texture the shaders sample, with a shader-resource view in its slot.
class CGpuTexture {
public:
    CGpuTexture();
    CGpuTexture(std::unique_ptr<platform::gpu::CImage> image, CSlotLease slot);
    CGpuTexture(CGpuTexture&&) noexcept;
    CGpuTexture& operator=(CGpuTexture&&) noexcept;
    ~CGpuTexture();

    bool IsEmpty() const { return m_image == nullptr; }
    bool HasSlot() const { return m_slot.HasSlot(); }
    std::uint64_t Slot() const { return m_slot.Slot(); }
    const platform::gpu::CImage* Image() const { return m_image.get(); }

private:
    std::unique_ptr<platform::gpu::CImage> m_image;
    CSlotLease m_slot;
};
