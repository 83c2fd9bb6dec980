// platform::gpu: buffers, textures, render targets and pipelines.
#include "platform/gpu/gpu_state.h"

#include <cstring>

namespace platform::gpu {

namespace detail {

// A state whose m_owner is unset owns nothing. Creators set m_owner right after allocating the
// state, so an early nullptr return in CreateBuffer frees whatever had already been created here.
CBufferState::~CBufferState() {
    if (!m_owner) return;
    VkDevice device = m_owner->m_device;
    if (m_buffer) vkDestroyBuffer(device, m_buffer, nullptr);
    if (m_memory) vkFreeMemory(device, m_memory, nullptr);  // unmaps too
}

// Teardown runs in reverse of creation: view, image, then memory. A texture first drops its queued
// layout move, so a later command buffer never records a barrier on a destroyed image.
CImageState::~CImageState() {
    if (!m_owner) return;
    VkDevice device = m_owner->m_device;
    if (m_isTexture && m_image) ForgetTextureLayout(*m_owner, m_image);
    if (m_view) vkDestroyImageView(device, m_view, nullptr);
    if (m_image) vkDestroyImage(device, m_image, nullptr);
    if (m_memory) vkFreeMemory(device, m_memory, nullptr);
}

CPipelineState::~CPipelineState() {
    if (m_owner && m_pipeline) vkDestroyPipeline(m_owner->m_device, m_pipeline, nullptr);
}

}  // namespace detail

using namespace detail;

namespace {

// Picks a type the resource allows (memoryTypeBits) with all required flags, favouring preferred;
// VK_NULL_HANDLE when no type fits or the allocation fails.
VkDeviceMemory Allocate(CDeviceState& device, const VkMemoryRequirements& needs, VkMemoryPropertyFlags required,
                        VkMemoryPropertyFlags preferred) {
    std::int32_t type = device.FindMemoryType(needs.memoryTypeBits, required, preferred);
    if (type < 0) return VK_NULL_HANDLE;
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = needs.size;
    info.memoryTypeIndex = static_cast<std::uint32_t>(type);
    VkDeviceMemory memory = VK_NULL_HANDLE;
    if (vkAllocateMemory(device.m_device, &info, nullptr, &memory) != VK_SUCCESS) return VK_NULL_HANDLE;
    return memory;
}

// Only D32 counts as depth; this choice sets the view aspect and the target usage.
bool IsDepth(Format format) { return format == Format::D32; }

}  // namespace

namespace detail {

// The lock keeps this push and the swap in RecordTextureLayouts from interleaving.
void QueueTextureLayout(CDeviceState& device, VkImage image) {
    std::lock_guard<std::mutex> lock(device.m_pendingLock);
    device.m_pendingTextures.push_back(image);
}

void ForgetTextureLayout(CDeviceState& device, VkImage image) {
    std::lock_guard<std::mutex> lock(device.m_pendingLock);
    // std::erase removes every copy of the handle; an image that was never queued leaves the list
    // unchanged.
    std::erase(device.m_pendingTextures, image);
}

// Fresh linear textures go from their preinitialised layout to the general
// layout in which the CPU writes them and shaders sample them. The CPU's
// writes made before the submission are visible to it.
void RecordTextureLayouts(CDeviceState& device, VkCommandBuffer commands) {
    // Swapping the list out under the lock empties it for new textures and lets the barriers be
    // built without holding the lock.
    std::vector<VkImage> images;
    {
        std::lock_guard<std::mutex> lock(device.m_pendingLock);
        images.swap(device.m_pendingTextures);
    }
    if (images.empty()) return;
    // One barrier per queued image: three textures created since the last command list give three
    // barriers in one vkCmdPipelineBarrier call.
    std::vector<VkImageMemoryBarrier> barriers(images.size(), VkImageMemoryBarrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER});
    for (std::size_t i = 0; i < images.size(); ++i) {
        VkImageMemoryBarrier& barrier = barriers[i];
        barrier.srcAccessMask = VK_ACCESS_HOST_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
        barrier.oldLayout = VK_IMAGE_LAYOUT_PREINITIALIZED;
        barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = images[i];
        barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    }
    // Waits on host writes and holds back the vertex and fragment stages, the two shader stages
    // the layer's pipelines have.
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_HOST_BIT,
                         VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, nullptr, 0,
                         nullptr, static_cast<std::uint32_t>(barriers.size()), barriers.data());
}

}  // namespace detail

namespace {

// A 2D view of the single mip level and layer; the aspect is depth for D32 and colour otherwise,
// since the view aspect must match the format.
VkImageView CreateView(CDeviceState& device, VkImage image, Format format) {
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = image;
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = ToVkFormat(format);
    info.subresourceRange = {IsDepth(format) ? VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT)
                                             : VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT),
                             0, 1, 0, 1};
    VkImageView view = VK_NULL_HANDLE;
    if (vkCreateImageView(device.m_device, &info, nullptr, &view) != VK_SUCCESS) return VK_NULL_HANDLE;
    return view;
}

// Vertex attributes are 32-bit floats only; a value outside the three cases gives
// VK_FORMAT_UNDEFINED.
VkFormat ToVkAttribute(AttributeFormat format) {
    switch (format) {
    case AttributeFormat::Float2: return VK_FORMAT_R32G32_SFLOAT;
    case AttributeFormat::Float3: return VK_FORMAT_R32G32B32_SFLOAT;
    case AttributeFormat::Float4: return VK_FORMAT_R32G32B32A32_SFLOAT;
    }
    return VK_FORMAT_UNDEFINED;
}

}  // namespace

CBuffer::CBuffer(std::unique_ptr<CBufferState> state) : m_state(std::move(state)) {}
CBuffer::~CBuffer() = default;
// The pointer into the whole buffer, mapped at creation and kept mapped until the state is
// destroyed.
std::uint8_t* CBuffer::Mapped() const { return m_state->m_mapped; }
std::size_t CBuffer::Size() const { return m_state->m_size; }

CImage::CImage(std::unique_ptr<CImageState> state) : m_state(std::move(state)) {}
CImage::~CImage() = default;
std::uint32_t CImage::Width() const { return m_state->m_width; }
std::uint32_t CImage::Height() const { return m_state->m_height; }
Format CImage::GetFormat() const { return m_state->m_format; }
ImageUse CImage::CurrentUse() const { return m_state->m_use; }

// pixels must hold exactly width times height pixels, tightly packed. Rows are copied one at a
// time because the image's row pitch may exceed the packed row: width 3 at 4 bytes per pixel gives
// rowBytes 12, and with a pitch of 16 the source advances 12 bytes per row and the image 16.
// Targets are not mapped, so they return false.
bool CImage::Write(std::span<const std::uint8_t> pixels) {
    CImageState& s = *m_state;
    std::size_t rowBytes = static_cast<std::size_t>(s.m_width) * BytesPerPixel(s.m_format);
    if (!s.m_mapped || pixels.size() != rowBytes * s.m_height) return false;
    for (std::uint32_t y = 0; y < s.m_height; ++y)
        std::memcpy(s.m_mapped + y * s.m_rowPitch, pixels.data() + y * rowBytes, rowBytes);
    return true;
}

// The reverse of Write, with the same size rule; an unmapped image returns false.
bool CImage::Read(std::span<std::uint8_t> pixels) const {
    const CImageState& s = *m_state;
    std::size_t rowBytes = static_cast<std::size_t>(s.m_width) * BytesPerPixel(s.m_format);
    if (!s.m_mapped || pixels.size() != rowBytes * s.m_height) return false;
    for (std::uint32_t y = 0; y < s.m_height; ++y)
        std::memcpy(pixels.data() + y * rowBytes, s.m_mapped + y * s.m_rowPitch, rowBytes);
    return true;
}

CPipeline::CPipeline(std::unique_ptr<CPipelineState> state) : m_state(std::move(state)) {}
CPipeline::~CPipeline() = default;

// Every buffer lives in host-visible, coherent memory and stays mapped, so the CPU reaches it with
// no flushes. A failure after vkCreateBuffer returns nullptr, and the discarded state frees what
// was made.
std::unique_ptr<CBuffer> CDevice::CreateBuffer(std::size_t size, BufferUse use) {
    CDeviceState& device = *m_state;
    auto state = std::make_unique<CBufferState>();
    state->m_owner = &device;
    state->m_size = size;
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // Vulkan forbids a buffer of size zero, so an empty request gets 4 bytes while m_size still
    // reports 0.
    info.size = size > 0 ? size : 4;
    switch (use) {
    case BufferUse::Vertex: info.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT; break;
    case BufferUse::Index: info.usage = VK_BUFFER_USAGE_INDEX_BUFFER_BIT; break;
    case BufferUse::Uniform: info.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT; break;
    // Readback buffers serve only as copy destinations; the CPU reads them through the mapping.
    case BufferUse::Readback: info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT; break;
    }
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vkCreateBuffer(device.m_device, &info, nullptr, &state->m_buffer) != VK_SUCCESS) return nullptr;
    VkMemoryRequirements needs;
    vkGetBufferMemoryRequirements(device.m_device, state->m_buffer, &needs);
    // What the CPU reads back wants cached memory; what it only writes does not care.
    VkMemoryPropertyFlags preferred = use == BufferUse::Readback ? VK_MEMORY_PROPERTY_HOST_CACHED_BIT : 0;
    state->m_memory = Allocate(device, needs, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                               preferred);
    if (!state->m_memory) return nullptr;
    vkBindBufferMemory(device.m_device, state->m_buffer, state->m_memory, 0);
    void* mapped = nullptr;
    if (vkMapMemory(device.m_device, state->m_memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS) return nullptr;
    state->m_mapped = static_cast<std::uint8_t*>(mapped);
    return std::unique_ptr<CBuffer>(new CBuffer(std::move(state)));
}

// Textures are linear, host-mapped images the CPU writes in place. Only BGRA8 and RGBA8 are
// accepted, and only when the device can sample that format with linear tiling.
std::unique_ptr<CImage> CDevice::CreateTexture(std::uint32_t width, std::uint32_t height, Format format) {
    CDeviceState& device = *m_state;
    if (width == 0 || height == 0 || (format != Format::BGRA8 && format != Format::RGBA8)) return nullptr;
    VkFormatProperties support;
    vkGetPhysicalDeviceFormatProperties(device.m_physical, ToVkFormat(format), &support);
    if (!(support.linearTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT)) return nullptr;
    auto state = std::make_unique<CImageState>();
    state->m_owner = &device;
    state->m_width = width;
    state->m_height = height;
    state->m_format = format;
    state->m_isTexture = true;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = ToVkFormat(format);
    info.extent = {width, height, 1};
    info.mipLevels = info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_LINEAR;
    info.usage = VK_IMAGE_USAGE_SAMPLED_BIT;
    info.initialLayout = VK_IMAGE_LAYOUT_PREINITIALIZED;
    VkImageFormatProperties limits;
    // Linear images may have limits of their own, so the size is checked against what the device
    // reports for exactly this format, tiling and usage.
    if (vkGetPhysicalDeviceImageFormatProperties(device.m_physical, info.format, info.imageType, info.tiling, info.usage,
                                                 0, &limits) != VK_SUCCESS ||
        width > limits.maxExtent.width || height > limits.maxExtent.height)
        return nullptr;
    if (vkCreateImage(device.m_device, &info, nullptr, &state->m_image) != VK_SUCCESS) return nullptr;
    VkMemoryRequirements needs;
    vkGetImageMemoryRequirements(device.m_device, state->m_image, &needs);
    // Host visibility is required for the mapping; device-local memory is favoured where a type
    // has both.
    state->m_memory = Allocate(device, needs, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                               VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (!state->m_memory) return nullptr;
    vkBindImageMemory(device.m_device, state->m_image, state->m_memory, 0);
    VkImageSubresource subresource{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
    VkSubresourceLayout layout;
    vkGetImageSubresourceLayout(device.m_device, state->m_image, &subresource, &layout);
    void* mapped = nullptr;
    if (vkMapMemory(device.m_device, state->m_memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS) return nullptr;
    // The mapping starts at the subresource's offset, and m_rowPitch keeps the driver's pitch for
    // Write and Read.
    state->m_mapped = static_cast<std::uint8_t*>(mapped) + layout.offset;
    state->m_rowPitch = layout.rowPitch;
    state->m_view = CreateView(device, state->m_image, format);
    if (!state->m_view) return nullptr;
    // The image is still preinitialised. Its move to general is queued for the next command list,
    // so m_layout already records general, the layout it has by the time later recorded commands
    // run.
    QueueTextureLayout(device, state->m_image);
    state->m_layout = VK_IMAGE_LAYOUT_GENERAL;
    state->m_use = ImageUse::Sampled;
    return std::unique_ptr<CImage>(new CImage(std::move(state)));
}

// Targets are GPU-only images with optimal tiling: there are no required memory flags,
// device-local memory is favoured, and nothing is mapped.
std::unique_ptr<CImage> CDevice::CreateTarget(std::uint32_t width, std::uint32_t height, Format format) {
    CDeviceState& device = *m_state;
    if (width == 0 || height == 0) return nullptr;
    auto state = std::make_unique<CImageState>();
    state->m_owner = &device;
    state->m_width = width;
    state->m_height = height;
    state->m_format = format;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = ToVkFormat(format);
    info.extent = {width, height, 1};
    info.mipLevels = info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    // A depth target may be sampled too (the shadow pass's, on a CPU device).
    info.usage = IsDepth(format) ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT
                                 : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                                       VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    // Starts undefined, and m_layout says so, so the first transition that uses it discards
    // whatever the memory held.
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (vkCreateImage(device.m_device, &info, nullptr, &state->m_image) != VK_SUCCESS) return nullptr;
    VkMemoryRequirements needs;
    vkGetImageMemoryRequirements(device.m_device, state->m_image, &needs);
    state->m_memory = Allocate(device, needs, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (!state->m_memory) return nullptr;
    vkBindImageMemory(device.m_device, state->m_image, state->m_memory, 0);
    state->m_view = CreateView(device, state->m_image, format);
    if (!state->m_view) return nullptr;
    state->m_layout = VK_IMAGE_LAYOUT_UNDEFINED;
    state->m_use = ImageUse::Target;
    return std::unique_ptr<CImage>(new CImage(std::move(state)));
}

// Translates the public description into a CGraphicsPipelineDesc whose pointers lead to arrays on
// this stack frame. They stay valid because CreateGraphicsPipeline finishes before this function
// returns.
std::unique_ptr<CPipeline> CDevice::CreatePipeline(const CPipelineDesc& desc) {
    CDeviceState& device = *m_state;
    // A pipeline draws into colour targets, or into depth alone.
    if ((desc.m_colorCount == 0 && !desc.m_hasDepth) || desc.m_colorCount > MAX_COLOR_TARGETS ||
        desc.m_attributeCount > MAX_VERTEX_ATTRIBUTES)
        return nullptr;
    CGraphicsPipelineDesc pipeline;
    pipeline.m_vertexCode = desc.m_vertexCode;
    pipeline.m_fragmentCode = desc.m_fragmentCode;
    VkSpecializationMapEntry entries[4];
    // Constant i has ID i and reads 4 bytes at offset 4*i; with three constants, dataSize is 12
    // and entries 0 to 2 are used.
    for (std::uint32_t i = 0; i < 4; ++i) entries[i] = {i, i * 4, 4};
    VkSpecializationInfo specialization{desc.m_constantCount, entries, desc.m_constantCount * 4u, desc.m_constants.data()};
    // Only counts from 1 to 4 fit the four entries; any other count leaves the stages
    // unspecialized.
    if (desc.m_constantCount > 0 && desc.m_constantCount <= 4) pipeline.m_specialization = &specialization;

    // All attributes come from binding 0, which advances m_vertexStride bytes per vertex;
    // attribute i is shader location i.
    VkVertexInputBindingDescription binding{0, desc.m_vertexStride, VK_VERTEX_INPUT_RATE_VERTEX};
    VkVertexInputAttributeDescription attributes[MAX_VERTEX_ATTRIBUTES]{};
    for (std::uint32_t i = 0; i < desc.m_attributeCount; ++i)
        attributes[i] = {i, 0, ToVkAttribute(desc.m_attributes[i].m_format), desc.m_attributes[i].m_offset};
    VkPipelineVertexInputStateCreateInfo input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    input.vertexBindingDescriptionCount = 1;
    input.pVertexBindingDescriptions = &binding;
    input.vertexAttributeDescriptionCount = desc.m_attributeCount;
    input.pVertexAttributeDescriptions = attributes;
    pipeline.m_vertexInput = &input;
    pipeline.m_topology =
        desc.m_topology == Topology::TriangleStrip ? VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    // Depth testing needs both a depth attachment and m_depthTest. With m_depthBehind, a fragment
    // passes only where it is farther than the stored depth (GREATER) and writes nothing, so the
    // buffer keeps the nearer surface.
    pipeline.m_depth.depthTestEnable = desc.m_hasDepth && desc.m_depthTest;
    pipeline.m_depth.depthWriteEnable = pipeline.m_depth.depthTestEnable && !desc.m_depthBehind;
    pipeline.m_depth.depthCompareOp = desc.m_depthBehind ? VK_COMPARE_OP_GREATER : VK_COMPARE_OP_LESS;
    VkPipelineColorBlendAttachmentState blend[MAX_COLOR_TARGETS]{};
    // All MAX_COLOR_TARGETS entries get the same state, and only the first m_colorCount are read.
    // Colour blends source-over (src*alpha + dst*(1-alpha)), alpha takes the source's value, and
    // every channel is written.
    for (auto& target : blend) {
        target.blendEnable = desc.m_blend;
        target.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
        target.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        target.colorBlendOp = VK_BLEND_OP_ADD;
        target.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
        target.dstAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
        target.alphaBlendOp = VK_BLEND_OP_ADD;
        target.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                                VK_COLOR_COMPONENT_A_BIT;
    }
    pipeline.m_blend = blend;
    VkFormat colorFormats[MAX_COLOR_TARGETS];
    for (std::uint32_t i = 0; i < desc.m_colorCount; ++i) colorFormats[i] = ToVkFormat(desc.m_colorFormats[i]);
    pipeline.m_colorCount = desc.m_colorCount;
    pipeline.m_colorFormats = colorFormats;
    pipeline.m_hasDepth = desc.m_hasDepth;
    // Every pipeline uses the device's single pipeline layout.
    pipeline.m_layout = device.m_pipelineLayout;

    auto state = std::make_unique<CPipelineState>();
    state->m_owner = &device;
    // A null handle means the shaders were not plausible SPIR-V or the device refused; the state
    // then destroys nothing and nullptr is returned.
    state->m_pipeline = CreateGraphicsPipeline(device, pipeline);
    if (!state->m_pipeline) return nullptr;
    return std::unique_ptr<CPipeline>(new CPipeline(std::move(state)));
}

}  // namespace platform::gpu
