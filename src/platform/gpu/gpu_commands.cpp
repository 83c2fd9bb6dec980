// platform::gpu: recording, submitting and waiting for a frame's commands.
#include "platform/gpu/gpu_state.h"

#include <algorithm>
#include <cassert>

namespace platform::gpu {

namespace detail {

// Waits for a submitted frame's fence before destroying anything, because the GPU may still be
// executing the command buffer; destroying the pool frees that buffer too. Each handle is checked
// on its own because CreateCommandList can give up partway, leaving the later handles null.
CCommandState::~CCommandState() {
    if (!m_owner) return;
    VkDevice device = m_owner->m_device;
    if (m_submitted) vkWaitForFences(device, 1, &m_fence, VK_TRUE, UINT64_MAX);
    if (m_fence) vkDestroyFence(device, m_fence, nullptr);
    if (m_queries) vkDestroyQueryPool(device, m_queries, nullptr);
    if (m_pool) vkDestroyCommandPool(device, m_pool, nullptr);
}

}  // namespace detail

using namespace detail;

namespace {

// The layout, access mask and pipeline stages that stand for one ImageUse; Transition builds both
// sides of its barrier from a pair of these.
struct CUseInfo {
    VkImageLayout m_layout;
    VkAccessFlags m_access;
    VkPipelineStageFlags m_stages;
};

// Target splits into depth and colour attachment layouts. Sampled textures use GENERAL and sampled
// targets SHADER_READ_ONLY, the same layouts SetTexture and Begin declare in their descriptors.
// Sampled covers vertex as well as fragment shaders, so a barrier also orders reads in vertex
// shaders.
CUseInfo InfoFor(ImageUse use, bool depth, bool texture) {
    switch (use) {
    case ImageUse::Target:
        if (depth)
            return {VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                    VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                    VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT};
        return {VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT};
    case ImageUse::Sampled:
        return {texture ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_SHADER_READ_BIT,
                VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT};
    case ImageUse::CopySource:
        return {VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT};
    }
    // Reached only for a value outside the enum: a zero layout (UNDEFINED), no access and no
    // stages.
    return {};
}

// ClearUndrawn becomes a Vulkan clear here; BeginPass replaces that with DONT_CARE only when the
// clear is done by drawing, so elsewhere it has the same content as Clear.
VkAttachmentLoadOp ToVk(LoadOp op) {
    switch (op) {
    case LoadOp::Load: return VK_ATTACHMENT_LOAD_OP_LOAD;
    case LoadOp::Clear: return VK_ATTACHMENT_LOAD_OP_CLEAR;
    case LoadOp::DontCare: return VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    case LoadOp::ClearUndrawn: return VK_ATTACHMENT_LOAD_OP_CLEAR;
    }
    return VK_ATTACHMENT_LOAD_OP_DONT_CARE;
}

}  // namespace

CCommandList::CCommandList(std::unique_ptr<CCommandState> state) : m_state(std::move(state)) {}
CCommandList::~CCommandList() = default;

// One pool per command list with a single primary buffer, so Begin can reset the whole pool at
// once. The fence starts unsignalled; Wait resets it after each wait. On failure the partly built
// state is destroyed, and its destructor frees what was already made.
std::unique_ptr<CCommandList> CDevice::CreateCommandList() {
    CDeviceState& device = *m_state;
    auto state = std::make_unique<CCommandState>();
    state->m_owner = &device;
    VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pool.queueFamilyIndex = device.m_queueFamily;
    if (vkCreateCommandPool(device.m_device, &pool, nullptr, &state->m_pool) != VK_SUCCESS) return nullptr;
    VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    alloc.commandPool = state->m_pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    if (vkAllocateCommandBuffers(device.m_device, &alloc, &state->m_commands) != VK_SUCCESS) return nullptr;
    VkFenceCreateInfo fence{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    if (vkCreateFence(device.m_device, &fence, nullptr, &state->m_fence) != VK_SUCCESS) return nullptr;
    // Timestamps only where the device reports a tick period; a failed query pool leaves m_queries
    // null, which makes Timestamp and ReadTimestamps do nothing instead of failing the list.
    if (device.m_timestampPeriod > 0) {
        VkQueryPoolCreateInfo queries{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
        queries.queryType = VK_QUERY_TYPE_TIMESTAMP;
        queries.queryCount = MAX_TIMESTAMPS;
        if (vkCreateQueryPool(device.m_device, &queries, nullptr, &state->m_queries) != VK_SUCCESS)
            state->m_queries = VK_NULL_HANDLE;
    }
    return std::unique_ptr<CCommandList>(new CCommandList(std::move(state)));
}

// The assertion enforces Wait between frames: the pool is reset here, and the buffer must not
// still be in flight. RecordTextureLayouts is recorded before any of the frame's own commands.
void CCommandList::Begin() {
    CCommandState& s = *m_state;
    assert(!s.m_recording && !s.m_submitted && "wait for the previous frame before recording the next");
    vkResetCommandPool(s.m_owner->m_device, s.m_pool, 0);
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(s.m_commands, &begin);
    RecordTextureLayouts(*s.m_owner, s.m_commands);
    // Queries must be reset before they are written again, and m_marksWritten is cleared so
    // ReadTimestamps accepts only marks from this frame.
    if (s.m_queries) vkCmdResetQueryPool(s.m_commands, s.m_queries, 0, MAX_TIMESTAMPS);
    s.m_marksWritten = 0;
    s.m_recording = true;
    s.m_inPass = false;
    CDeviceState& device = *s.m_owner;
    // Every register starts on the device's default uniform buffer (all of it) and default
    // texture, so a draw that sets only some registers still pushes valid descriptors for all of
    // them.
    for (auto& uniform : s.m_uniforms)
        uniform = {device.m_defaultUniform->State().m_buffer, 0, device.m_defaultUniform->Size()};
    for (auto& texture : s.m_textures)
        texture = {VK_NULL_HANDLE, device.m_defaultTexture->State().m_view, VK_IMAGE_LAYOUT_GENERAL};
    s.m_bindingsDirty = true;
}

namespace {

// The part of (x, y, width, height) inside bounds.
VkRect2D ClipToRect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, const VkRect2D& bounds) {
    // 64-bit arithmetic keeps x + width from wrapping. Example: bounds (10, 10, 100x50) and
    // rectangle (5, 20, 30x100) give x0 10, y0 20, x1 35, y1 60, so (10, 20, 25x40). A rectangle
    // wholly outside gives zero width or height, because x1 is clamped to at least x0.
    const auto left = static_cast<std::uint64_t>(bounds.offset.x), top = static_cast<std::uint64_t>(bounds.offset.y);
    const std::uint64_t right = left + bounds.extent.width, bottom = top + bounds.extent.height;
    const std::uint64_t x0 = std::clamp<std::uint64_t>(x, left, right), y0 = std::clamp<std::uint64_t>(y, top, bottom);
    const std::uint64_t x1 = std::clamp<std::uint64_t>(std::uint64_t{x} + width, x0, right);
    const std::uint64_t y1 = std::clamp<std::uint64_t>(std::uint64_t{y} + height, y0, bottom);
    return {{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0)},
            {static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)}};
}

// The part of (x, y, width, height) inside an area of areaWidth x areaHeight from (0, 0).
VkRect2D ClipToSize(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, std::uint32_t areaWidth,
                    std::uint32_t areaHeight) {
    return ClipToRect(x, y, width, height, {{0, 0}, {areaWidth, areaHeight}});
}

// The pass's render area: its own, inside the pass, or all of the pass.
VkRect2D RenderArea(const CPassDesc& pass) {
    // Zero area width or height means the whole pass; otherwise the area is clipped to the pass's
    // size, so an area reaching past it is cut at the edge.
    if (pass.m_areaWidth == 0 || pass.m_areaHeight == 0) return {{0, 0}, {pass.m_width, pass.m_height}};
    return ClipToSize(pass.m_areaX, pass.m_areaY, pass.m_areaWidth, pass.m_areaHeight, pass.m_width, pass.m_height);
}

}  // namespace

void CCommandList::Transition(CImage& image, ImageUse use, bool keepContent) {
    CCommandState& s = *m_state;
    CImageState& target = image.State();
    assert(s.m_recording && !s.m_inPass);
    bool depth = target.m_format == Format::D32;
    // A target used as a target again still needs its earlier writes ordered
    // before the next pass writes it; other uses that do not change need nothing.
    if (use == target.m_use && use != ImageUse::Target && target.m_layout != VK_IMAGE_LAYOUT_UNDEFINED) return;
    // Both sides come from the tracked use, so the barrier waits for the stages and accesses of
    // the previous use before those of the next.
    CUseInfo from = InfoFor(target.m_use, depth, target.m_isTexture);
    CUseInfo to = InfoFor(use, depth, target.m_isTexture);
    VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    // An image never transitioned has no earlier access to wait for: no source access, and the top
    // of the pipe as its source stage.
    bool fresh = target.m_layout == VK_IMAGE_LAYOUT_UNDEFINED;
    barrier.srcAccessMask = fresh ? 0 : from.m_access;
    barrier.dstAccessMask = to.m_access;
    // UNDEFINED as the old layout lets the driver drop the content, which is what keepContent
    // false allows.
    barrier.oldLayout = fresh || !keepContent ? VK_IMAGE_LAYOUT_UNDEFINED : target.m_layout;
    barrier.newLayout = to.m_layout;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = target.m_image;
    // D32 is the only depth format, so only it takes the depth aspect; one mip and one layer,
    // matching the images the device creates.
    barrier.subresourceRange = {depth ? VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT)
                                      : VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT),
                                0, 1, 0, 1};
    VkPipelineStageFlags srcStages = fresh ? VkPipelineStageFlags(VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT) : from.m_stages;
    vkCmdPipelineBarrier(s.m_commands, srcStages, to.m_stages, 0, 0, nullptr, 0, nullptr, 1, &barrier);
    // The use is tracked when the barrier is recorded, not when it runs, so BeginPass's assertion
    // and the next Transition see it at once.
    target.m_layout = to.m_layout;
    target.m_use = use;
}

// Two clear keys: clear is drawn right after the pass begins, and fill, for ClearUndrawn, is drawn
// at EndPass. Example on the CPU device with depth cleared to 1.0: an RGBA32F ClearUndrawn target
// gets fill bit 0, an RGBA16F Clear target gets clear bit 1, and an RGBA8 target keeps Vulkan's
// own clear.
void CCommandList::BeginPass(const CPassDesc& pass) {
    CCommandState& s = *m_state;
    assert(s.m_recording && !s.m_inPass);
    VkRenderingAttachmentInfo colors[MAX_COLOR_TARGETS]{};
    CClearKey clear, fill;
    float clearColors[MAX_COLOR_TARGETS][4]{};
    fill.m_undrawnOnly = true;
    for (std::uint32_t i = 0; i < pass.m_colorCount && i < MAX_COLOR_TARGETS; ++i) {
        const CColorAttachment& color = pass.m_colors[i];
        assert(color.m_image && color.m_image->CurrentUse() == ImageUse::Target);
        colors[i].sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
        colors[i].imageView = color.m_image->State().m_view;
        colors[i].imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        colors[i].loadOp = ToVk(color.m_load);
        // Both keys get every attachment's format, so either clear pipeline matches the pass's
        // attachments, including the ones it does not write.
        clear.m_formats[i] = fill.m_formats[i] = ToVkFormat(color.m_image->GetFormat());
        bool byDrawing = ClearsByDrawing(*s.m_owner, color.m_image->GetFormat());
        // The fill tests depth for EQUAL to the cleared far plane, so it needs a depth target
        // cleared to exactly 1.0 by this pass. Without that, ClearUndrawn falls to the next branch
        // and the whole target is cleared by drawing.
        if (color.m_load == LoadOp::ClearUndrawn && byDrawing && pass.m_depth && pass.m_depthLoad == LoadOp::Clear &&
            pass.m_depthClear == 1.0f) {
            // Every texel is written, by a draw or by the fill at the end.
            colors[i].loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
            fill.m_clearMask |= 1u << i;
            for (int c = 0; c < 4; ++c) s.m_pendingFillColors[i][c] = color.m_clear[static_cast<std::size_t>(c)];
        } else if ((color.m_load == LoadOp::Clear || color.m_load == LoadOp::ClearUndrawn) && byDrawing) {
            // Every texel is written by the clear draw below.
            colors[i].loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
            // The colours are pushed as constants by the clear draw at the end of this method.
            clear.m_clearMask |= 1u << i;
            for (int c = 0; c < 4; ++c) clearColors[i][c] = color.m_clear[static_cast<std::size_t>(c)];
        }
        colors[i].storeOp = color.m_store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
        // Clear values are filled in even when loadOp ends up DONT_CARE; Vulkan ignores them then.
        for (int c = 0; c < 4; ++c) colors[i].clearValue.color.float32[c] = color.m_clear[static_cast<std::size_t>(c)];
    }
    VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    if (pass.m_depth) {
        depth.imageView = pass.m_depth->State().m_view;
        depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        depth.loadOp = ToVk(pass.m_depthLoad);
        depth.storeOp = pass.m_depthStore ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
        depth.clearValue.depthStencil = {pass.m_depthClear, 0};
    }
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = RenderArea(pass);
    info.layerCount = 1;
    info.colorAttachmentCount = pass.m_colorCount;
    info.pColorAttachments = colors;
    info.pDepthAttachment = pass.m_depth ? &depth : nullptr;
    // Dynamic rendering through the device's function pointer; no render pass objects are
    // involved.
    s.m_owner->m_beginRendering(s.m_commands, &info);
    s.m_inPass = true;
    // SetViewport, SetScissor, ClearRect and EndPass have only the command state, so the pass's
    // area, clear values and depth presence are kept here.
    s.m_passArea = info.renderArea;
    s.m_passColorCount = std::min<std::uint32_t>(pass.m_colorCount, MAX_COLOR_TARGETS);
    for (std::uint32_t i = 0; i < s.m_passColorCount; ++i)
        for (int c = 0; c < 4; ++c) s.m_passClears[i][c] = pass.m_colors[i].m_clear[static_cast<std::size_t>(c)];
    s.m_passHasDepth = pass.m_depth != nullptr;
    s.m_passDepthClear = pass.m_depthClear;
    // Called after m_inPass is set, so the scissor becomes the render area rather than the full
    // pass size.
    SetViewport(pass.m_width, pass.m_height);
    fill.m_colorCount = pass.m_colorCount;
    fill.m_hasDepth = pass.m_depth != nullptr;
    // Stored even with an empty mask; EndPass draws only when a bit is set.
    s.m_pendingFill = fill;
    // The clear draw binds its own pipeline and push constants before any caller draw, so the
    // caller's pipeline and bindings must be set again.
    if (clear.m_clearMask) {
        clear.m_colorCount = pass.m_colorCount;
        clear.m_hasDepth = pass.m_depth != nullptr;
        DrawClear(*s.m_owner, s.m_commands, clear, clearColors);
        s.m_bindingsDirty = true;  // the next draw binds its own pipeline and pushes again
    }
}

// The fill must be drawn before rendering ends, while the depth attachment it tests is still
// bound. Clearing the mask keeps the next pass from repeating it.
void CCommandList::EndPass() {
    CCommandState& s = *m_state;
    assert(s.m_inPass);
    if (s.m_pendingFill.m_clearMask) {
        // A SetScissor call during the pass may have narrowed the scissor.
        vkCmdSetScissor(s.m_commands, 0, 1, &s.m_passArea);  // the fill reaches the whole area
        DrawClear(*s.m_owner, s.m_commands, s.m_pendingFill, s.m_pendingFillColors);
        s.m_pendingFill.m_clearMask = 0;
        s.m_bindingsDirty = true;
    }
    s.m_owner->m_endRendering(s.m_commands);
    s.m_inPass = false;
}

// A negative height with the origin at the bottom flips y. Example: height 600 sets y 600 and
// height -600, so clip y +1 lands on row 0, at the top.
void CCommandList::SetViewport(std::uint32_t width, std::uint32_t height) {
    CCommandState& s = *m_state;
    // Negative height: y grows upwards in clip space, as the shaders expect.
    VkViewport viewport{0.0f, static_cast<float>(height), static_cast<float>(width), -static_cast<float>(height), 0.0f, 1.0f};
    VkRect2D scissor = s.m_inPass ? s.m_passArea : VkRect2D{{0, 0}, {width, height}};
    vkCmdSetViewport(s.m_commands, 0, 1, &viewport);
    vkCmdSetScissor(s.m_commands, 0, 1, &scissor);
}

// Clipping to the render area keeps draws from reaching outside what the pass loads and stores.
void CCommandList::SetScissor(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    CCommandState& s = *m_state;
    assert(s.m_inPass);
    VkRect2D scissor = ClipToRect(x, y, width, height, s.m_passArea);
    vkCmdSetScissor(s.m_commands, 0, 1, &scissor);
}

// vkCmdClearAttachments works only inside a pass. Vulkan rejects clear rectangles with zero
// extent, hence the early return. Every colour attachment and the depth attachment are cleared,
// each to the value the pass began with.
void CCommandList::ClearRect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    CCommandState& s = *m_state;
    assert(s.m_inPass);
    VkClearRect rect{ClipToRect(x, y, width, height, s.m_passArea), 0, 1};
    if (rect.rect.extent.width == 0 || rect.rect.extent.height == 0) return;
    // Room for every colour target plus one depth attachment.
    VkClearAttachment clears[MAX_COLOR_TARGETS + 1]{};
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < s.m_passColorCount; ++i, ++count) {
        clears[count].aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        clears[count].colorAttachment = i;
        for (int c = 0; c < 4; ++c) clears[count].clearValue.color.float32[c] = s.m_passClears[i][c];
    }
    if (s.m_passHasDepth) {
        clears[count].aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
        clears[count].clearValue.depthStencil = {s.m_passDepthClear, 0};
        ++count;
    }
    vkCmdClearAttachments(s.m_commands, count, clears, 1, &rect);
}

void CCommandList::BindPipeline(const CPipeline& pipeline) {
    CCommandState& s = *m_state;
    vkCmdBindPipeline(s.m_commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.State().m_pipeline);
    s.m_bindingsDirty = true;  // a new pipeline starts from the bindings we keep, pushed again
}

// Only recorded here; the descriptor is pushed at the next draw. Aligning the offset to
// UniformAlignment is the caller's job.
void CCommandList::SetUniform(int reg, const CBuffer& buffer, std::size_t offset, std::size_t size) {
    CCommandState& s = *m_state;
    assert(reg >= 0 && reg < UNIFORM_REGISTERS);
    s.m_uniforms[reg] = {buffer.State().m_buffer, offset, size};
    s.m_bindingsDirty = true;
}

// The declared layout matches what Transition leaves a Sampled image in: GENERAL for textures,
// SHADER_READ_ONLY for targets.
void CCommandList::SetTexture(int reg, const CImage& image) {
    CCommandState& s = *m_state;
    assert(reg >= 0 && reg < TEXTURE_REGISTERS);
    const CImageState& state = image.State();
    s.m_textures[reg] = {VK_NULL_HANDLE, state.m_view,
                         state.m_isTexture ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    s.m_bindingsDirty = true;
}

// Vertex and index buffers are bound at once, to binding 0, outside the dirty tracking of
// registers.
void CCommandList::SetVertexBuffer(const CBuffer& buffer, std::size_t offset) {
    VkBuffer handle = buffer.State().m_buffer;
    VkDeviceSize at = offset;
    vkCmdBindVertexBuffers(m_state->m_commands, 0, 1, &handle, &at);
}

void CCommandList::SetIndexBuffer(const CBuffer& buffer, std::size_t offset) {
    vkCmdBindIndexBuffer(m_state->m_commands, buffer.State().m_buffer, offset, VK_INDEX_TYPE_UINT32);
}

namespace {

// Every call writes all registers: bindings 0 to 4 are b0 to b4, and bindings 5 to 10 are t0 to t5
// (t2 is binding 7). Unset registers carry Begin's defaults. Pushing skips descriptor pools, and
// the shared pipeline layout makes set 0 fit every pipeline.
void PushBindings(CCommandState& s) {
    if (!s.m_bindingsDirty) return;
    VkWriteDescriptorSet writes[UNIFORM_REGISTERS + TEXTURE_REGISTERS]{};
    for (std::uint32_t i = 0; i < UNIFORM_REGISTERS + TEXTURE_REGISTERS; ++i) {
        writes[i].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        writes[i].dstBinding = i;
        writes[i].descriptorCount = 1;
        if (i < UNIFORM_REGISTERS) {
            writes[i].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
            writes[i].pBufferInfo = &s.m_uniforms[i];
        } else {
            writes[i].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
            writes[i].pImageInfo = &s.m_textures[i - UNIFORM_REGISTERS];
        }
    }
    s.m_owner->m_pushDescriptorSet(s.m_commands, VK_PIPELINE_BIND_POINT_GRAPHICS, s.m_owner->m_pipelineLayout, 0,
                                   UNIFORM_REGISTERS + TEXTURE_REGISTERS, writes);
    s.m_bindingsDirty = false;
}

}  // namespace

// Bindings are pushed lazily, so several SetUniform or SetTexture calls before a draw cost one
// push.
void CCommandList::Draw(std::uint32_t vertexCount) {
    CCommandState& s = *m_state;
    assert(s.m_inPass);
    PushBindings(s);
    vkCmdDraw(s.m_commands, vertexCount, 1, 0, 0);
}

void CCommandList::DrawIndexed(std::uint32_t indexCount) {
    CCommandState& s = *m_state;
    assert(s.m_inPass);
    PushBindings(s);
    vkCmdDrawIndexed(s.m_commands, indexCount, 1, 0, 0, 0);
}

// The image must already be in CopySource use, outside a pass. The rectangle is clipped to the
// image, and each pixel (x, y) lands at byte (y * rowPixels + x) * pixel.
void CCommandList::CopyRectToBuffer(const CImage& image, CBuffer& buffer, std::uint32_t x, std::uint32_t y,
                                    std::uint32_t width, std::uint32_t height, std::uint32_t rowPixels) {
    CCommandState& s = *m_state;
    const CImageState& source = image.State();
    assert(source.m_use == ImageUse::CopySource && !s.m_inPass);
    const std::uint32_t pixel = BytesPerPixel(source.m_format);
    VkRect2D rect = ClipToSize(x, y, width, height, source.m_width, source.m_height);
    if (rect.extent.width == 0 || rect.extent.height == 0) return;
    const VkDeviceSize row = rowPixels;
    const auto right = static_cast<VkDeviceSize>(rect.offset.x) + rect.extent.width;
    const auto bottom = static_cast<VkDeviceSize>(rect.offset.y) + rect.extent.height;
    // Example: rowPixels 100, RGBA8 and rectangle (10, 20, 30x5) give right 40 and bottom 25; the
    // buffer needs (24 * 100 + 40) * 4 = 9760 bytes, and the copy starts at (20 * 100 + 10) * 4 =
    // 8040.
    if (right > row || buffer.Size() < ((bottom - 1) * row + right) * pixel) return;
    VkBufferImageCopy region{};
    region.bufferOffset = (static_cast<VkDeviceSize>(rect.offset.y) * row + static_cast<VkDeviceSize>(rect.offset.x)) * pixel;
    region.bufferRowLength = static_cast<std::uint32_t>(row);
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageOffset = {rect.offset.x, rect.offset.y, 0};
    region.imageExtent = {rect.extent.width, rect.extent.height, 1};
    vkCmdCopyImageToBuffer(s.m_commands, source.m_image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer.State().m_buffer, 1,
                           &region);
    // The CPU reads the buffer once the fence has signalled; a later copy
    // into the same buffer writes after this one.
    VkBufferMemoryBarrier barrier{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.buffer = buffer.State().m_buffer;
    barrier.size = VK_WHOLE_SIZE;
    vkCmdPipelineBarrier(s.m_commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
                         0, 0, nullptr, 1, &barrier, 0, nullptr);
}

// Skipped outside recording, without a query pool, or for a mark out of range. Bottom of pipe
// means every earlier command has finished.
void CCommandList::Timestamp(std::uint32_t mark) {
    CCommandState& s = *m_state;
    if (!s.m_queries || mark >= MAX_TIMESTAMPS || !s.m_recording) return;
    vkCmdWriteTimestamp(s.m_commands, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, s.m_queries, mark);
    s.m_marksWritten |= 1u << mark;
}

// Fails while a submission is still pending, so Wait must come first. Marks 0 to count-1 must all
// be written this frame: for count 3 the mask must hold 0b111.
bool CCommandList::ReadTimestamps(std::span<std::uint64_t> nanoseconds) {
    CCommandState& s = *m_state;
    std::uint32_t count = static_cast<std::uint32_t>(nanoseconds.size());
    if (!s.m_queries || count == 0 || count > MAX_TIMESTAMPS || s.m_submitted) return false;
    if ((s.m_marksWritten & ((1u << count) - 1)) != (1u << count) - 1) return false;
    std::uint64_t ticks[MAX_TIMESTAMPS];
    if (vkGetQueryPoolResults(s.m_owner->m_device, s.m_queries, 0, count, sizeof ticks, ticks, sizeof(std::uint64_t),
                              VK_QUERY_RESULT_64_BIT) != VK_SUCCESS)
        return false;
    // Tick differences from mark 0 times the device's tick period: ticks 1000 and 2000 at period
    // 2.0 give 0 and 2000 ns.
    for (std::uint32_t i = 0; i < count; ++i)
        nanoseconds[i] = static_cast<std::uint64_t>(static_cast<double>(ticks[i] - ticks[0]) * s.m_owner->m_timestampPeriod);
    return true;
}

// m_submitted is set only when the queue accepts the buffer; after a failed submit, Wait returns
// at once and Begin may record again.
void CCommandList::Submit() {
    CCommandState& s = *m_state;
    assert(s.m_recording && !s.m_inPass);
    vkEndCommandBuffer(s.m_commands);
    s.m_recording = false;
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &s.m_commands;
    s.m_submitted = vkQueueSubmit(s.m_owner->m_queue, 1, &submit, s.m_fence) == VK_SUCCESS;
}

// The fence is reset so the next Submit can signal it, and m_submitted is cleared whatever the
// result, so a lost device does not block the next Begin.
bool CCommandList::Wait() {
    CCommandState& s = *m_state;
    if (!s.m_submitted) return true;
    VkResult result = vkWaitForFences(s.m_owner->m_device, 1, &s.m_fence, VK_TRUE, UINT64_MAX);
    vkResetFences(s.m_owner->m_device, 1, &s.m_fence);
    s.m_submitted = false;
    return result == VK_SUCCESS;
}

// Negative timeouts become zero, a mere poll. Only a timeout counts as unfinished; device loss
// counts as finished. Nothing is reset here, so Wait is still needed before Begin.
bool CCommandList::Finished(std::chrono::nanoseconds timeout) {
    CCommandState& s = *m_state;
    if (!s.m_submitted) return true;
    const auto nanoseconds = static_cast<std::uint64_t>(std::max<std::chrono::nanoseconds::rep>(timeout.count(), 0));
    return vkWaitForFences(s.m_owner->m_device, 1, &s.m_fence, VK_TRUE, nanoseconds) != VK_TIMEOUT;
}

}  // namespace platform::gpu
