// platform::gpu: clearing colour targets by drawing.
//
// Mesa's CPU device fills float texels (RGBA32F, RGBA16F, R32F) one library
// call per texel when a pass clears them, which makes clearing the large float targets
// the most expensive part of a frame. A full-viewport triangle that writes
// the clear colour fills the same texels with the same values through the
// device's vectorised shading, on all its threads. Other devices and formats
// keep the pass's own clear.
#include "platform/gpu/gpu_state.h"

#include "shaders/clear_far_vert.h"
#include "shaders/clear_vert.h"
#include "shaders/clear_frag1.h"
#include "shaders/clear_frag2.h"

namespace platform::gpu::detail {

namespace {

template <std::size_t N> std::span<const std::uint32_t> Words(const std::uint32_t (&code)[N]) { return code; }

VkPipeline CreateClearPipeline(CDeviceState& device, const CClearKey& key) {
    if (!device.m_clearLayout) {
        VkPushConstantRange range{VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(float) * 4 * MAX_COLOR_TARGETS};
        VkPipelineLayoutCreateInfo layout{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
        layout.pushConstantRangeCount = 1;
        layout.pPushConstantRanges = &range;
        if (vkCreatePipelineLayout(device.m_device, &layout, nullptr, &device.m_clearLayout) != VK_SUCCESS)
            return VK_NULL_HANDLE;
    }
    CGraphicsPipelineDesc pipeline;
    pipeline.m_vertexCode = key.m_undrawnOnly ? Words(CLEAR_FAR_VERTEX_CODE) : Words(CLEAR_VERTEX_CODE);
    pipeline.m_fragmentCode = key.m_colorCount == 2 ? Words(CLEAR_FRAGMENT2_CODE) : Words(CLEAR_FRAGMENT1_CODE);
    // Undrawn texels are those whose depth still holds the cleared far plane.
    pipeline.m_depth.depthTestEnable = key.m_undrawnOnly;
    pipeline.m_depth.depthCompareOp = VK_COMPARE_OP_EQUAL;
    VkPipelineColorBlendAttachmentState blend[MAX_COLOR_TARGETS]{};
    for (std::uint32_t i = 0; i < key.m_colorCount; ++i)
        blend[i].colorWriteMask = (key.m_clearMask & (1u << i)) ? VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                                                                      VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT
                                                                : 0;
    pipeline.m_blend = blend;
    pipeline.m_colorCount = key.m_colorCount;
    pipeline.m_colorFormats = key.m_formats;
    pipeline.m_hasDepth = key.m_hasDepth;
    pipeline.m_layout = device.m_clearLayout;
    return CreateGraphicsPipeline(device, pipeline);
}

bool SameKey(const CClearKey& a, const CClearKey& b) {
    if (a.m_colorCount != b.m_colorCount || a.m_clearMask != b.m_clearMask || a.m_hasDepth != b.m_hasDepth ||
        a.m_undrawnOnly != b.m_undrawnOnly)
        return false;
    for (std::uint32_t i = 0; i < a.m_colorCount; ++i)
        if (a.m_formats[i] != b.m_formats[i]) return false;
    return true;
}

}  // namespace

bool ClearsByDrawing(const CDeviceState& device, Format format) {
    bool isFloat = format == Format::RGBA32F || format == Format::RGBA16F || format == Format::R32F;
    return device.m_info.m_isCpu && isFloat && device.m_independentBlend;
}

bool DrawClear(CDeviceState& device, VkCommandBuffer commands, const CClearKey& key,
               const float colors[MAX_COLOR_TARGETS][4]) {
    VkPipeline pipeline = VK_NULL_HANDLE;
    for (const CClearPipeline& cached : device.m_clearPipelines)
        if (cached.m_pipeline && SameKey(cached.m_key, key)) pipeline = cached.m_pipeline;
    if (!pipeline) {
        pipeline = CreateClearPipeline(device, key);
        if (!pipeline) return false;
        for (CClearPipeline& slot : device.m_clearPipelines)
            if (!slot.m_pipeline) {
                slot = CClearPipeline{key, pipeline};
                pipeline = VK_NULL_HANDLE;  // kept in the cache
                break;
            }
        if (pipeline) {  // the cache is full: use it once
            vkDestroyPipeline(device.m_device, pipeline, nullptr);
            return false;
        }
        for (const CClearPipeline& cached : device.m_clearPipelines)
            if (SameKey(cached.m_key, key)) pipeline = cached.m_pipeline;
    }
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    vkCmdPushConstants(commands, device.m_clearLayout, VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                       sizeof(float) * 4 * MAX_COLOR_TARGETS, colors);
    vkCmdDraw(commands, 3, 1, 0, 0);
    return true;
}

void DestroyClearPipelines(CDeviceState& device) {
    for (CClearPipeline& cached : device.m_clearPipelines)
        if (cached.m_pipeline) vkDestroyPipeline(device.m_device, cached.m_pipeline, nullptr);
    if (device.m_clearLayout) vkDestroyPipelineLayout(device.m_device, device.m_clearLayout, nullptr);
}

}  // namespace platform::gpu::detail
