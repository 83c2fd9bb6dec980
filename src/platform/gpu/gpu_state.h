// platform::gpu internals: the Vulkan objects behind the public handles.
// Included only by the gpu_*.cpp files of this layer.
#pragma once

#include "platform/gpu/gpu.h"

#include <vulkan/vulkan.h>

#include <mutex>
#include <string>
#include <vector>


namespace platform::gpu::detail {

// The passes whose float targets are cleared by drawing (gpu_clear.cpp).
struct CClearKey {
    std::uint32_t m_colorCount = 0;
    VkFormat m_formats[MAX_COLOR_TARGETS]{};
    std::uint32_t m_clearMask = 0;  // bit per attachment the draw writes
    bool m_hasDepth = false;
    bool m_undrawnOnly = false;     // at the far plane, where the depth still equals 1.0
};
struct CClearPipeline {
    CClearKey m_key;
    VkPipeline m_pipeline = VK_NULL_HANDLE;
};

struct CDeviceState {
    VkInstance m_instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT m_messenger = VK_NULL_HANDLE;
    VkPhysicalDevice m_physical = VK_NULL_HANDLE;
    VkDevice m_device = VK_NULL_HANDLE;
    VkQueue m_queue = VK_NULL_HANDLE;
    std::uint32_t m_queueFamily = 0;
    VkPhysicalDeviceMemoryProperties m_memory{};
    VkSampler m_sampler = VK_NULL_HANDLE, m_unfilteredSampler = VK_NULL_HANDLE;
    VkDescriptorSetLayout m_setLayout = VK_NULL_HANDLE;
    VkPipelineLayout m_pipelineLayout = VK_NULL_HANDLE;
    PFN_vkCmdPushDescriptorSetKHR m_pushDescriptorSet = nullptr;
    PFN_vkCmdBeginRenderingKHR m_beginRendering = nullptr;
    PFN_vkCmdEndRenderingKHR m_endRendering = nullptr;
    CDeviceInfo m_info;
    // What registers read before anything else is bound: zeros, and one
    // transparent-black texel. Shaders then never see an unwritten binding.
    std::unique_ptr<CBuffer> m_defaultUniform;
    std::unique_ptr<CImage> m_defaultTexture;

    // A memory type with all of required's flags (and preferred's, when one has them).
    VkPipelineLayout m_clearLayout = VK_NULL_HANDLE;
    // One per pass layout that clears by drawing; a full cache would leave a
    // pass uncleared, so it holds every layout the renderer's passes use.
    CClearPipeline m_clearPipelines[12];
    double m_timestampPeriod = 0;  // nanoseconds per tick; 0 without timestamps
    bool m_independentBlend = false;  // enabled: targets of a pass may have their own write masks
    // Linear textures still in their preinitialised layout: the next command
    // list to begin moves them to the general layout first. Creating a texture
    // then never waits for the queue, which may be busy with a frame.
    std::mutex m_pendingLock;
    std::vector<VkImage> m_pendingTextures;
    // The pipeline cache kept on disk (gpu_pipeline_cache.cpp).
    VkPipelineCache m_pipelineCache = VK_NULL_HANDLE;
    std::string m_pipelineCachePath;      // empty: no place to keep it
    std::size_t m_pipelineCacheBytes = 0;  // what the file holds (read or last written)
    std::int32_t FindMemoryType(std::uint32_t typeBits, VkMemoryPropertyFlags required,
                                VkMemoryPropertyFlags preferred) const;
    ~CDeviceState();
};

struct CBufferState {
    CDeviceState* m_owner = nullptr;
    VkBuffer m_buffer = VK_NULL_HANDLE;
    VkDeviceMemory m_memory = VK_NULL_HANDLE;
    std::uint8_t* m_mapped = nullptr;
    std::size_t m_size = 0;
    ~CBufferState();
};

struct CImageState {
    CDeviceState* m_owner = nullptr;
    VkImage m_image = VK_NULL_HANDLE;
    VkDeviceMemory m_memory = VK_NULL_HANDLE;
    VkImageView m_view = VK_NULL_HANDLE;
    std::uint8_t* m_mapped = nullptr;  // linear textures written by the CPU
    VkDeviceSize m_rowPitch = 0;
    std::uint32_t m_width = 0, m_height = 0;
    Format m_format = Format::RGBA8;
    bool m_isTexture = false;
    VkImageLayout m_layout = VK_IMAGE_LAYOUT_UNDEFINED;
    ImageUse m_use = ImageUse::Target;
    ~CImageState();
};

struct CPipelineState {
    CDeviceState* m_owner = nullptr;
    VkPipeline m_pipeline = VK_NULL_HANDLE;
    ~CPipelineState();
};

struct CCommandState {
    CDeviceState* m_owner = nullptr;
    VkCommandPool m_pool = VK_NULL_HANDLE;
    VkCommandBuffer m_commands = VK_NULL_HANDLE;
    VkFence m_fence = VK_NULL_HANDLE;
    VkQueryPool m_queries = VK_NULL_HANDLE;  // timestamps; none where unsupported
    std::uint32_t m_marksWritten = 0;         // bit per mark written this frame
    bool m_recording = false;
    bool m_submitted = false;
    bool m_inPass = false;
    // The bindings of the next draw; pushed when they changed since the last one.
    VkDescriptorBufferInfo m_uniforms[UNIFORM_REGISTERS]{};
    VkDescriptorImageInfo m_textures[TEXTURE_REGISTERS]{};
    bool m_bindingsDirty = true;
    // A fill of the undrawn texels, drawn when the pass ends (ClearUndrawn).
    CClearKey m_pendingFill;
    float m_pendingFillColors[MAX_COLOR_TARGETS][4]{};
    // The open pass: its render area and what ClearRect sets its attachments to.
    VkRect2D m_passArea{};
    std::uint32_t m_passColorCount = 0;
    float m_passClears[MAX_COLOR_TARGETS][4]{};
    bool m_passHasDepth = false;
    float m_passDepthClear = 1.0f;
    ~CCommandState();
};

VkFormat ToVkFormat(Format format);

// What differs between the layer's graphics pipelines. Every one is solid,
// draws both faces, has one sample, takes its viewport and scissor per pass,
// and renders without render-pass objects (dynamic rendering); the shaders'
// entry points are "main".
struct CGraphicsPipelineDesc {
    std::span<const std::uint32_t> m_vertexCode;  // SPIR-V words
    std::span<const std::uint32_t> m_fragmentCode;
    const VkSpecializationInfo* m_specialization = nullptr;  // both stages; none when null
    const VkPipelineVertexInputStateCreateInfo* m_vertexInput = nullptr;  // none: no vertex input
    VkPrimitiveTopology m_topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineDepthStencilStateCreateInfo m_depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    const VkPipelineColorBlendAttachmentState* m_blend = nullptr;  // m_colorCount entries
    std::uint32_t m_colorCount = 1;
    const VkFormat* m_colorFormats = nullptr;  // m_colorCount entries
    bool m_hasDepth = false;                   // a D32 depth attachment
    VkPipelineLayout m_layout = VK_NULL_HANDLE;
};
// The pipeline, or VK_NULL_HANDLE when the code is not plausible SPIR-V or
// the device refuses.
VkPipeline CreateGraphicsPipeline(const CDeviceState& device, const CGraphicsPipelineDesc& desc);

// Whether the device clears targets of this format faster by drawing.
bool ClearsByDrawing(const CDeviceState& device, Format format);
// Draws the clear colours into the attachments of key.m_clearMask (the pass
// is open, viewport set); false when the pipeline cannot be had.
bool DrawClear(CDeviceState& device, VkCommandBuffer commands, const CClearKey& key,
               const float colors[MAX_COLOR_TARGETS][4]);
void DestroyClearPipelines(CDeviceState& device);

// The texture layout moves above: queue one, drop one (destroyed before any
// command list began), record all of them at the start of a command buffer.
void QueueTextureLayout(CDeviceState& device, VkImage image);
void ForgetTextureLayout(CDeviceState& device, VkImage image);
void RecordTextureLayouts(CDeviceState& device, VkCommandBuffer commands);

// Creates the device's pipeline cache from its file, when that file is one
// this driver wrote for this device; else empty.
void OpenPipelineCache(CDeviceState& device);
// Writes the cache to its file when it holds more than the file.
void SavePipelineCache(CDeviceState& device);

}  // namespace platform::gpu::detail
