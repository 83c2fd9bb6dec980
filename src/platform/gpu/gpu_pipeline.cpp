// platform::gpu: the fixed states every graphics pipeline of the layer shares.
#include "platform/gpu/gpu_state.h"

namespace platform::gpu::detail {

namespace {

// Returns VK_NULL_HANDLE both when the words fail IsPlausibleSpirv and when the driver refuses
// them, so callers test only the handle.
VkShaderModule CreateModule(VkDevice device, std::span<const std::uint32_t> code) {
    if (!IsPlausibleSpirv(code)) return VK_NULL_HANDLE;
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // Vulkan takes the size in bytes, not words: 100 SPIR-V words give a codeSize of 400.
    info.codeSize = code.size() * sizeof(std::uint32_t);
    info.pCode = code.data();
    VkShaderModule module = VK_NULL_HANDLE;
    if (vkCreateShaderModule(device, &info, nullptr, &module) != VK_SUCCESS) return VK_NULL_HANDLE;
    return module;
}

// Every fixed state is built on this stack frame and info points at it, so all of it must stay
// alive until vkCreateGraphicsPipelines returns; that is why the whole build happens in one
// function.
VkPipeline CreateFromModules(VkDevice device, VkPipelineCache cache, VkShaderModule vertex, VkShaderModule fragment,
                             const CGraphicsPipelineDesc& desc) {
    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0].sType = stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vertex;
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fragment;
    stages[0].pName = stages[1].pName = "main";
    // Both stages share one specialization block, so a constant ID gives the same value in the
    // vertex and the fragment shader.
    stages[0].pSpecializationInfo = stages[1].pSpecializationInfo = desc.m_specialization;
    VkPipelineVertexInputStateCreateInfo noInput{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = desc.m_topology;
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // One viewport and one scissor with no pointers: their values come from the dynamic states
    // below and are set per pass.
    viewport.viewportCount = viewport.scissorCount = 1;
    // Solid, both faces drawn, no depth bias, depth clipping on.
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_CLOCKWISE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineColorBlendStateCreateInfo blending{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    // A depth-only pipeline has m_colorCount 0, and then no blend attachment is read.
    blending.attachmentCount = desc.m_colorCount;
    blending.pAttachments = desc.m_blend;
    VkDynamicState dynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamicStates;
    // Chained through pNext, this takes the place of a render pass; the formats here must match
    // the attachments given when rendering begins.
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = desc.m_colorCount;
    rendering.pColorAttachmentFormats = desc.m_colorFormats;
    // Depth is always D32; without depth the format is undefined, which means no depth attachment.
    rendering.depthAttachmentFormat = desc.m_hasDepth ? VK_FORMAT_D32_SFLOAT : VK_FORMAT_UNDEFINED;

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.pNext = &rendering;
    info.stageCount = 2;
    info.pStages = stages;
    // A null m_vertexInput gives an empty state, with no bindings and no attributes.
    info.pVertexInputState = desc.m_vertexInput ? desc.m_vertexInput : &noInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &desc.m_depth;
    info.pColorBlendState = &blending;
    info.pDynamicState = &dynamic;
    info.layout = desc.m_layout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    if (vkCreateGraphicsPipelines(device, cache, 1, &info, nullptr, &pipeline) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    return pipeline;
}

}  // namespace

// Modules are needed only while the pipeline is built, so both are destroyed whatever the outcome;
// if one failed, the other is still destroyed and no pipeline is attempted.
VkPipeline CreateGraphicsPipeline(const CDeviceState& device, const CGraphicsPipelineDesc& desc) {
    VkShaderModule vertex = CreateModule(device.m_device, desc.m_vertexCode);
    VkShaderModule fragment = CreateModule(device.m_device, desc.m_fragmentCode);
    VkPipeline pipeline = vertex && fragment ? CreateFromModules(device.m_device, device.m_pipelineCache, vertex, fragment, desc) : VK_NULL_HANDLE;
    if (vertex) vkDestroyShaderModule(device.m_device, vertex, nullptr);
    if (fragment) vkDestroyShaderModule(device.m_device, fragment, nullptr);
    return pipeline;
}

}  // namespace platform::gpu::detail
