#include "render/SlotResources.h"

#include "platform/gpu.h"
#include "render/CDescriptorAllocator.h"

#include <utility>

CSlotLease::CSlotLease(CSlotLease&& other) noexcept
    : m_descriptors(std::exchange(other.m_descriptors, nullptr)), m_slot(other.m_slot) {}

CSlotLease& CSlotLease::operator=(CSlotLease&& other) noexcept {
    if (this != &other) {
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

CConstantBlock::CConstantBlock() = default;
CConstantBlock::CConstantBlock(std::unique_ptr<platform::gpu::CBuffer> buffer, CSlotLease slot)
    : m_buffer(std::move(buffer)), m_slot(std::move(slot)) {}
CConstantBlock::CConstantBlock(CConstantBlock&&) noexcept = default;
CConstantBlock::~CConstantBlock() = default;

CConstantBlock& CConstantBlock::operator=(CConstantBlock&& other) noexcept {
    if (this != &other) {
        m_slot.Release();  // before the buffer it names
        m_buffer = std::move(other.m_buffer);
        m_slot = std::move(other.m_slot);
    }
    return *this;
}

std::size_t CConstantBlock::Size() const { return m_buffer ? m_buffer->Size() : 0; }
std::uint8_t* CConstantBlock::Mapped() const { return m_buffer ? m_buffer->Mapped() : nullptr; }

CGpuTexture::CGpuTexture() = default;
CGpuTexture::CGpuTexture(std::unique_ptr<platform::gpu::CImage> image, CSlotLease slot)
    : m_image(std::move(image)), m_slot(std::move(slot)) {}
CGpuTexture::CGpuTexture(CGpuTexture&&) noexcept = default;
CGpuTexture::~CGpuTexture() = default;

CGpuTexture& CGpuTexture::operator=(CGpuTexture&& other) noexcept {
    if (this != &other) {
        m_slot.Release();
        m_image = std::move(other.m_image);
        m_slot = std::move(other.m_slot);
    }
    return *this;
}
