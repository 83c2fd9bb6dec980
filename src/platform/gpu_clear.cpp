// platform::gpu: clearing colour targets by drawing.
//
// Mesa's CPU device fills float texels (RGBA32F, RGBA16F, R32F) one library
// call per texel when a pass clears them, which makes clearing the large float targets
// the most expensive part of a frame. A full-viewport triangle that writes
// the clear colour fills the same texels with the same values through the
// device's vectorised shading, on all its threads. Other devices and formats
// keep the pass's own clear.
#include "platform/gpu_state.h"

#include "gpu_shaders/clear_far_vert.h"
#include "gpu_shaders/clear_vert.h"
#include "gpu_shaders/clear_frag1.h"
#include "gpu_shaders/clear_frag2.h"

namespace platform::gpu::detail {

namespace {

// Wraps one SPIR-V blob in a shader module; bytes is the blob's size in bytes, and failure gives a
// null handle that the caller tests.
VkShaderModule Module(VkDevice device, const std::uint32_t* code, std::size_t bytes) {
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = bytes;
    info.pCode = code;
    VkShaderModule module = VK_NULL_HANDLE;
    if (vkCreateShaderModule(device, &info, nullptr, &module) != VK_SUCCESS) return VK_NULL_HANDLE;
    return module;
}

VkPipeline CreateClearPipeline(CDeviceState& device, const CClearKey& key) {
    // The push-constant layout is made once per device, on the first pipeline built, and every
    // clear pipeline shares it. If creating it fails, nothing is stored and the next call tries
    // again.
    if (!device.m_clearLayout) {
        // Room for one RGBA float colour per possible target. DrawClear pushes exactly this many
        // bytes, so the two sizes must change together.
        VkPushConstantRange range{VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(float) * 4 * MAX_COLOR_TARGETS};
        VkPipelineLayoutCreateInfo layout{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
        layout.pushConstantRangeCount = 1;
        layout.pPushConstantRanges = &range;
        if (vkCreatePipelineLayout(device.m_device, &layout, nullptr, &device.m_clearLayout) != VK_SUCCESS)
            return VK_NULL_HANDLE;
    }
    // The vertex shader variant depends only on m_undrawnOnly, which also turns on the depth test
    // below.
    VkShaderModule vertex = key.m_undrawnOnly
                                ? Module(device.m_device, CLEAR_FAR_VERTEX_CODE, sizeof CLEAR_FAR_VERTEX_CODE)
                                : Module(device.m_device, CLEAR_VERTEX_CODE, sizeof CLEAR_VERTEX_CODE);
    // Any colour count other than 2 takes the one-target fragment shader.
    VkShaderModule fragment = key.m_colorCount == 2
                                  ? Module(device.m_device, CLEAR_FRAGMENT2_CODE, sizeof CLEAR_FRAGMENT2_CODE)
                                  : Module(device.m_device, CLEAR_FRAGMENT1_CODE, sizeof CLEAR_FRAGMENT1_CODE);
    VkPipeline pipeline = VK_NULL_HANDLE;
    // If either module failed, no pipeline is built, but the module that did succeed is still
    // destroyed below.
    if (vertex && fragment) {
        VkPipelineShaderStageCreateInfo stages[2]{};
        stages[0].sType = stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
        stages[0].module = vertex;
        stages[0].pName = "main";
        stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
        stages[1].module = fragment;
        stages[1].pName = "main";
        // Vertex input is left empty: the draw binds no vertex buffers, so the shader makes the
        // triangle's positions itself.
        VkPipelineVertexInputStateCreateInfo input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
        VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
        assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
        viewport.viewportCount = viewport.scissorCount = 1;
        VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
        raster.polygonMode = VK_POLYGON_MODE_FILL;
        // With no culling, the triangle's winding does not matter.
        raster.cullMode = VK_CULL_MODE_NONE;
        raster.lineWidth = 1.0f;
        VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
        multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
        VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
        // Undrawn texels are those whose depth still holds the cleared far plane.
        depth.depthTestEnable = key.m_undrawnOnly;
        // The EQUAL compare applies only when the test is on. Depth writes stay off, because the
        // struct is zero-filled, so a clear never changes depth.
        depth.depthCompareOp = VK_COMPARE_OP_EQUAL;
        // The array is zero-filled, so blending is off. A target whose bit is clear in m_clearMask
        // gets write mask 0 and keeps its texels. For example, mask 0b01 with two targets writes
        // target 0 only. Different masks per attachment need independent blend, which
        // ClearsByDrawing requires.
        VkPipelineColorBlendAttachmentState blend[MAX_COLOR_TARGETS]{};
        for (std::uint32_t i = 0; i < key.m_colorCount; ++i)
            blend[i].colorWriteMask = (key.m_clearMask & (1u << i)) ? VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                                                                          VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT
                                                                    : 0;
        VkPipelineColorBlendStateCreateInfo blending{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
        blending.attachmentCount = key.m_colorCount;
        blending.pAttachments = blend;
        // Viewport and scissor are dynamic, so one pipeline serves every target size. DrawClear
        // does not set them, so the caller must set them before calling it.
        VkDynamicState dynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
        VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
        dynamic.dynamicStateCount = 2;
        dynamic.pDynamicStates = dynamicStates;
        // The pipeline is built for dynamic rendering with no render pass. The colour formats come
        // from the key, and the depth format is fixed at D32_SFLOAT when m_hasDepth is set.
        VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
        rendering.colorAttachmentCount = key.m_colorCount;
        rendering.pColorAttachmentFormats = key.m_formats;
        rendering.depthAttachmentFormat = key.m_hasDepth ? VK_FORMAT_D32_SFLOAT : VK_FORMAT_UNDEFINED;
        VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
        info.pNext = &rendering;
        info.stageCount = 2;
        info.pStages = stages;
        info.pVertexInputState = &input;
        info.pInputAssemblyState = &assembly;
        info.pViewportState = &viewport;
        info.pRasterizationState = &raster;
        info.pMultisampleState = &multisample;
        info.pDepthStencilState = &depth;
        info.pColorBlendState = &blending;
        info.pDynamicState = &dynamic;
        info.layout = device.m_clearLayout;
        if (vkCreateGraphicsPipelines(device.m_device, device.m_pipelineCache, 1, &info, nullptr, &pipeline) != VK_SUCCESS)
            pipeline = VK_NULL_HANDLE;
    }
    // The modules are no longer needed once the pipeline exists, or once building it has failed.
    if (vertex) vkDestroyShaderModule(device.m_device, vertex, nullptr);
    if (fragment) vkDestroyShaderModule(device.m_device, fragment, nullptr);
    return pipeline;
}

// Only the first m_colorCount formats are compared, so whatever lies beyond them in m_formats does
// not split the cache.
bool SameKey(const CClearKey& a, const CClearKey& b) {
    if (a.m_colorCount != b.m_colorCount || a.m_clearMask != b.m_clearMask || a.m_hasDepth != b.m_hasDepth ||
        a.m_undrawnOnly != b.m_undrawnOnly)
        return false;
    for (std::uint32_t i = 0; i < a.m_colorCount; ++i)
        if (a.m_formats[i] != b.m_formats[i]) return false;
    return true;
}

}  // namespace

// Drawing is chosen only on a CPU device, for RGBA32F, RGBA16F or R32F, and only when independent
// blend is available.
bool ClearsByDrawing(const CDeviceState& device, Format format) {
    bool isFloat = format == Format::RGBA32F || format == Format::RGBA16F || format == Format::R32F;
    return device.m_info.m_isCpu && isFloat && device.m_independentBlend;
}

bool DrawClear(CDeviceState& device, VkCommandBuffer commands, const CClearKey& key,
               const float colors[MAX_COLOR_TARGETS][4]) {
    VkPipeline pipeline = VK_NULL_HANDLE;
    // This is a linear scan of a fixed set of slots; a slot with a null pipeline is empty.
    for (const CClearPipeline& cached : device.m_clearPipelines)
        if (cached.m_pipeline && SameKey(cached.m_key, key)) pipeline = cached.m_pipeline;
    if (!pipeline) {
        pipeline = CreateClearPipeline(device, key);
        if (!pipeline) return false;
        // The new pipeline goes into the first empty slot, and clearing the local handle marks it
        // as stored.
        for (CClearPipeline& slot : device.m_clearPipelines)
            if (!slot.m_pipeline) {
                slot = CClearPipeline{key, pipeline};
                pipeline = VK_NULL_HANDLE;  // kept in the cache
                break;
            }
        // When no slot is free, the pipeline is destroyed and false is returned, just as when
        // creation fails.
        if (pipeline) {  // the cache is full: use it once
            vkDestroyPipeline(device.m_device, pipeline, nullptr);
            return false;
        }
        // The list is searched again to get back the handle that was just stored.
        for (const CClearPipeline& cached : device.m_clearPipelines)
            if (SameKey(cached.m_key, key)) pipeline = cached.m_pipeline;
    }
    // The bind, push and draw are recorded into commands. They must fall inside rendering whose
    // attachments match the key's formats.
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    vkCmdPushConstants(commands, device.m_clearLayout, VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                       sizeof(float) * 4 * MAX_COLOR_TARGETS, colors);
    // Three vertices and one instance make the single full-viewport triangle.
    vkCmdDraw(commands, 3, 1, 0, 0);
    return true;
}

// Destroys every cached pipeline and the shared layout. The handles are left unchanged, so this
// belongs at the end of the device's life.
void DestroyClearPipelines(CDeviceState& device) {
    for (CClearPipeline& cached : device.m_clearPipelines)
        if (cached.m_pipeline) vkDestroyPipeline(device.m_device, cached.m_pipeline, nullptr);
    if (device.m_clearLayout) vkDestroyPipelineLayout(device.m_device, device.m_clearLayout, nullptr);
}

}  // namespace platform::gpu::detail
