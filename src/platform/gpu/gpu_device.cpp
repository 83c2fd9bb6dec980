// platform::gpu: instance, device choice, the shared binding layout.
#include "platform/gpu/gpu_state.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::gpu {

namespace detail {

// Maps each Format enumerator to the Vulkan format with the same channel order and type; a value
// outside the switch falls through to VK_FORMAT_UNDEFINED.
VkFormat ToVkFormat(Format format) {
    switch (format) {
    case Format::RGBA8: return VK_FORMAT_R8G8B8A8_UNORM;
    case Format::BGRA8: return VK_FORMAT_B8G8R8A8_UNORM;
    case Format::RGBA32F: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case Format::D32: return VK_FORMAT_D32_SFLOAT;
    case Format::RGBA16F: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case Format::R32F: return VK_FORMAT_R32_SFLOAT;
    }
    return VK_FORMAT_UNDEFINED;
}

// Scans the memory types allowed by the typeBits mask. The first type that has every required flag
// and every preferred flag wins at once; otherwise the first type with just the required flags is
// returned, and -1 if none has them. Example: typeBits 0b0110, type 1 has only the required flags
// and type 2 has both sets, so fallback becomes 1 but 2 is returned.
std::int32_t CDeviceState::FindMemoryType(std::uint32_t typeBits, VkMemoryPropertyFlags required,
                                          VkMemoryPropertyFlags preferred) const {
    std::int32_t fallback = -1;
    for (std::uint32_t i = 0; i < m_memory.memoryTypeCount; ++i) {
        if (!(typeBits & (1u << i))) continue;
        VkMemoryPropertyFlags flags = m_memory.memoryTypes[i].propertyFlags;
        if ((flags & required) != required) continue;
        if ((flags & preferred) == preferred) return static_cast<std::int32_t>(i);
        if (fallback < 0) fallback = static_cast<std::int32_t>(i);
    }
    return fallback;
}

// Teardown runs in reverse order of creation: device children, then the device, then the
// messenger, then the instance. Every Vulkan handle here is checked before it is destroyed, so a
// state left half built by a failed OpenDevice step can still be destroyed.
CDeviceState::~CDeviceState() {
    if (m_device) {
        // Waits for queued GPU work to finish so nothing still in flight uses the objects
        // destroyed below.
        vkDeviceWaitIdle(m_device);
        // The default resources are released while m_device, which they were created from, still
        // exists.
        m_defaultUniform.reset();
        m_defaultTexture.reset();
        DestroyClearPipelines(*this);
        if (m_pipelineCache) vkDestroyPipelineCache(m_device, m_pipelineCache, nullptr);
        if (m_pipelineLayout) vkDestroyPipelineLayout(m_device, m_pipelineLayout, nullptr);
        if (m_setLayout) vkDestroyDescriptorSetLayout(m_device, m_setLayout, nullptr);
        if (m_sampler) vkDestroySampler(m_device, m_sampler, nullptr);
        if (m_unfilteredSampler) vkDestroySampler(m_device, m_unfilteredSampler, nullptr);
        vkDestroyDevice(m_device, nullptr);
    }
    if (m_messenger) {
        // The messenger is an extension object, so its destroy function has to be looked up
        // through the instance that is still alive here.
        auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(m_instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy) destroy(m_instance, m_messenger, nullptr);
    }
    if (m_instance) vkDestroyInstance(m_instance, nullptr);
}

}  // namespace detail

using namespace detail;

namespace {

// This is a process-wide counter shared by every device. It is atomic because Vulkan may invoke
// the debug callback from whichever thread made the call being reported.
std::atomic<std::uint32_t> g_validationMessages{0};

VKAPI_ATTR VkBool32 VKAPI_CALL OnDebugMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                              VkDebugUtilsMessageTypeFlagsEXT type,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
    // Loader chatter (general warnings) is not a fault of ours; validation
    // findings and errors of any kind are.
    bool counts = (type & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT) ||
                  severity >= VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    if (counts) {
        g_validationMessages.fetch_add(1);
        std::fprintf(stderr, "gpu validation: %s\n", data && data->pMessage ? data->pMessage : "(no text)");
    }
    // Returning VK_FALSE tells Vulkan not to abort the call that triggered the message; the
    // message is only counted and printed.
    return VK_FALSE;
}

bool HasExtension(const std::vector<VkExtensionProperties>& list, const char* name) {
    for (const VkExtensionProperties& e : list)
        if (std::strcmp(e.extensionName, name) == 0) return true;
    return false;
}

// Uses the usual two-call enumeration: the first call gets the count, the second fills the list.
bool DebugUtilsAvailable() {
    std::uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> list(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, list.data());
    if (HasExtension(list, VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) return true;
    // The validation layer brings its own copy of the extension.
    count = 0;
    // Asks the validation layer for its extensions; this call fails when the layer is not
    // installed, and the function then reports debug utils as unavailable.
    if (vkEnumerateInstanceExtensionProperties("VK_LAYER_KHRONOS_validation", &count, nullptr) != VK_SUCCESS) return false;
    list.resize(count);
    vkEnumerateInstanceExtensionProperties("VK_LAYER_KHRONOS_validation", &count, list.data());
    return HasExtension(list, VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
}

VkDebugUtilsMessengerCreateInfoEXT MessengerInfo(CDeviceState* state) {
    VkDebugUtilsMessengerCreateInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    // Warnings are passed in so that OnDebugMessage can itself decide which ones to count.
    info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    info.pfnUserCallback = OnDebugMessage;
    info.pUserData = state;
    return info;
}

// Enables debug utils only when some source of the extension is present. A missing messenger is
// not fatal: instance creation still succeeds and m_messenger simply stays null.
bool CreateInstance(CDeviceState& state) {
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "Quellaret";
    app.pEngineName = "Quellaret";
    app.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &app;
    const char* extensions[] = {VK_EXT_DEBUG_UTILS_EXTENSION_NAME};
    bool debug = DebugUtilsAvailable();
    // Built outside the if because both the pNext chain and the later create call point at it, so
    // it must live until the end of the function.
    VkDebugUtilsMessengerCreateInfoEXT messenger = MessengerInfo(&state);
    if (debug) {
        info.enabledExtensionCount = 1;
        info.ppEnabledExtensionNames = extensions;
        info.pNext = &messenger;  // also reports on instance creation itself
    }
    if (vkCreateInstance(&info, nullptr, &state.m_instance) != VK_SUCCESS) return false;
    if (debug) {
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(state.m_instance, "vkCreateDebugUtilsMessengerEXT"));
        // If the function pointer cannot be found, no messenger is made and the destructor skips
        // destroying it.
        if (create) create(state.m_instance, &messenger, nullptr, &state.m_messenger);
    }
    return true;
}

// Describes one physical device that passed Qualifies, together with the graphics queue family to
// use on it.
struct CCandidate {
    VkPhysicalDevice m_device = VK_NULL_HANDLE;
    std::uint32_t m_queueFamily = 0;
    bool m_core13 = false;  // dynamic rendering is core; else through its extension
    // Ranks are 0 for a discrete GPU, 1 for an integrated GPU, 2 for any other kind and 3 for a
    // CPU device.
    int m_rank = 0;         // lower is preferred
};

// Whether device can serve us: a graphics queue, push descriptors, and
// rendering without render-pass objects.
bool Qualifies(VkPhysicalDevice device, CCandidate& candidate) {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(device, &props);
    // Devices below API version 1.2 are rejected before any further query.
    if (props.apiVersion < VK_API_VERSION_1_2) return false;
    std::uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> extensions(count);
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, extensions.data());
    candidate.m_core13 = props.apiVersion >= VK_API_VERSION_1_3;
    if (!HasExtension(extensions, VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME)) return false;
    // On 1.3 devices dynamic rendering is core, so the extension is only required on 1.2 devices.
    if (!candidate.m_core13 && !HasExtension(extensions, VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME)) return false;
    VkPhysicalDeviceDynamicRenderingFeatures dynamic{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES};
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    features.pNext = &dynamic;
    vkGetPhysicalDeviceFeatures2(device, &features);
    // The extension or core version alone is not enough; the feature bit must also be reported as
    // supported.
    if (!dynamic.dynamicRendering) return false;
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, families.data());
    // Only the first queue family with graphics support is used; the candidate is filled and
    // ranked only once such a family is found.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
            candidate.m_device = device;
            candidate.m_queueFamily = i;
            switch (props.deviceType) {
            case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: candidate.m_rank = 0; break;
            case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: candidate.m_rank = 1; break;
            case VK_PHYSICAL_DEVICE_TYPE_CPU: candidate.m_rank = 3; break;
            default: candidate.m_rank = 2; break;
            }
            return true;
        }
    }
    return false;
}

// Keeps the lowest-ranked qualifying device. Example: with an integrated GPU, a discrete GPU and a
// second discrete GPU enumerated in that order, the integrated one is taken first (rank 1), the
// first discrete replaces it (0 < 1), and the second discrete does not (0 < 0 is false).
bool ChooseDevice(CDeviceState& state, CCandidate& chosen) {
    std::uint32_t count = 0;
    if (vkEnumeratePhysicalDevices(state.m_instance, &count, nullptr) != VK_SUCCESS || count == 0) return false;
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(state.m_instance, &count, devices.data());
    const char* forced = std::getenv("QR_GPU_DEVICE");
    // QR_GPU_DEVICE=cpu skips every qualifying device that is not of CPU type; any value other
    // than "cpu" or "none" has no effect on the choice.
    bool cpuOnly = forced && std::strcmp(forced, "cpu") == 0;
    // "none" plays a machine without any device (the picture stays black).
    if (forced && std::strcmp(forced, "none") == 0) return false;
    bool found = false;
    for (VkPhysicalDevice device : devices) {
        CCandidate candidate;
        if (!Qualifies(device, candidate)) continue;
        if (cpuOnly && candidate.m_rank != 3) continue;
        // Enumeration order decides among devices of the same kind.
        if (!found || candidate.m_rank < chosen.m_rank) chosen = candidate;
        found = true;
    }
    return found;
}

// Everything the rest of the code needs from the chosen device is copied into the state here: the
// queue, memory properties, command entry points and limits. On a failure after vkCreateDevice,
// m_device is already set and is cleaned up by ~CDeviceState.
bool CreateLogicalDevice(CDeviceState& state, const CCandidate& chosen) {
    VkPhysicalDeviceDynamicRenderingFeatures dynamic{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES};
    dynamic.dynamicRendering = VK_TRUE;
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    // Features are passed through the pNext chain as VkPhysicalDeviceFeatures2, so
    // pEnabledFeatures stays null as Vulkan requires when that chain is used.
    features.pNext = &dynamic;
    // Clearing some targets of a pass by drawing and loading others writes
    // different masks per target: that needs independent blend states.
    VkPhysicalDeviceFeatures supported{};
    vkGetPhysicalDeviceFeatures(chosen.m_device, &supported);
    // Requests independent blending only if the device supports it; m_independentBlend later
    // records whether it was turned on.
    features.features.independentBlend = supported.independentBlend;

    float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = chosen.m_queueFamily;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    std::vector<const char*> extensions{VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME};
    // On a 1.2 device, dynamic rendering has to be enabled as an extension in addition to the
    // feature bit.
    if (!chosen.m_core13) extensions.push_back(VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME);
    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    info.pNext = &features;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    if (vkCreateDevice(chosen.m_device, &info, nullptr, &state.m_device) != VK_SUCCESS) return false;
    state.m_independentBlend = supported.independentBlend == VK_TRUE;
    state.m_physical = chosen.m_device;
    state.m_queueFamily = chosen.m_queueFamily;
    vkGetDeviceQueue(state.m_device, chosen.m_queueFamily, 0, &state.m_queue);
    vkGetPhysicalDeviceMemoryProperties(chosen.m_device, &state.m_memory);

    state.m_pushDescriptorSet = reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
        vkGetDeviceProcAddr(state.m_device, "vkCmdPushDescriptorSetKHR"));
    // Under core 1.3 the entry points carry no KHR suffix; both names resolve to functions with
    // the same signature, so one pointer type holds either.
    const char* begin = chosen.m_core13 ? "vkCmdBeginRendering" : "vkCmdBeginRenderingKHR";
    const char* end = chosen.m_core13 ? "vkCmdEndRendering" : "vkCmdEndRenderingKHR";
    state.m_beginRendering = reinterpret_cast<PFN_vkCmdBeginRenderingKHR>(vkGetDeviceProcAddr(state.m_device, begin));
    state.m_endRendering = reinterpret_cast<PFN_vkCmdEndRenderingKHR>(vkGetDeviceProcAddr(state.m_device, end));
    // These commands come from an extension or a newer core version and are called through
    // pointers, so a missing one makes device creation fail.
    if (!state.m_pushDescriptorSet || !state.m_beginRendering || !state.m_endRendering) return false;

    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(chosen.m_device, &props);
    state.m_info.m_name = props.deviceName;
    state.m_info.m_isCpu = props.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
    std::uint32_t alignment = static_cast<std::uint32_t>(props.limits.minUniformBufferOffsetAlignment);
    // The alignment is at least 256: a device reporting 64 gives 256, one reporting 1024 keeps
    // 1024.
    state.m_info.m_uniformAlignment = alignment > 256 ? alignment : 256;
    state.m_info.m_maxUniformRange = props.limits.maxUniformBufferRange;
    std::uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(chosen.m_device, &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> families(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(chosen.m_device, &familyCount, families.data());
    // A queue family with zero valid timestamp bits cannot write timestamps, so m_timestampPeriod
    // is then left unchanged.
    if (families[chosen.m_queueFamily].timestampValidBits > 0) state.m_timestampPeriod = props.limits.timestampPeriod;
    return true;
}

// The samplers (linear, wrapping; UNFILTERED_REGISTER's neither filters nor
// wraps: its texels stop at the edges) and the layout every pipeline shares: b0..b4 at bindings 0..4,
// t0..t5 at 5..10.
bool CreateBindingLayout(CDeviceState& state) {
    // The samplers must exist before the set layout, because they are fixed into it as immutable
    // samplers.
    VkSamplerCreateInfo sampler{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    sampler.magFilter = sampler.minFilter = VK_FILTER_LINEAR;
    sampler.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    sampler.addressModeU = sampler.addressModeV = sampler.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    // Plain trilinear filtering: a maximum anisotropy only matters to an
    // anisotropic filter, which this sampler is not.
    sampler.anisotropyEnable = VK_FALSE;
    sampler.maxAnisotropy = 1.0f;
    sampler.maxLod = VK_LOD_CLAMP_NONE;
    sampler.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    if (vkCreateSampler(state.m_device, &sampler, nullptr, &state.m_sampler) != VK_SUCCESS) return false;
    // The second sampler reuses the first description; only the filters, mipmap mode and address
    // modes change, so the LOD range and border color stay the same.
    sampler.magFilter = sampler.minFilter = VK_FILTER_NEAREST;
    sampler.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    sampler.addressModeU = sampler.addressModeV = sampler.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    if (vkCreateSampler(state.m_device, &sampler, nullptr, &state.m_unfilteredSampler) != VK_SUCCESS) return false;

    VkDescriptorSetLayoutBinding bindings[UNIFORM_REGISTERS + TEXTURE_REGISTERS]{};
    for (std::uint32_t i = 0; i < UNIFORM_REGISTERS + TEXTURE_REGISTERS; ++i) {
        bindings[i].binding = i;
        bindings[i].descriptorCount = 1;
        bindings[i].stageFlags = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
        if (i < UNIFORM_REGISTERS) {
            bindings[i].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        } else {
            bindings[i].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
            // Binding UNIFORM_REGISTERS + k serves texture register k, so only the binding of
            // texture register UNFILTERED_REGISTER gets the nearest, clamping sampler.
            bool unfiltered = i == UNIFORM_REGISTERS + UNFILTERED_REGISTER;
            bindings[i].pImmutableSamplers = unfiltered ? &state.m_unfilteredSampler : &state.m_sampler;
        }
    }
    VkDescriptorSetLayoutCreateInfo set{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    // With push descriptors no descriptor pool or set is allocated; bindings are written at record
    // time through m_pushDescriptorSet.
    set.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
    set.bindingCount = UNIFORM_REGISTERS + TEXTURE_REGISTERS;
    set.pBindings = bindings;
    if (vkCreateDescriptorSetLayout(state.m_device, &set, nullptr, &state.m_setLayout) != VK_SUCCESS) return false;
    VkPipelineLayoutCreateInfo layout{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layout.setLayoutCount = 1;
    layout.pSetLayouts = &state.m_setLayout;
    return vkCreatePipelineLayout(state.m_device, &layout, nullptr, &state.m_pipelineLayout) == VK_SUCCESS;
}

}  // namespace

// The default case covers the remaining formats, all 4 bytes per pixel: RGBA8, BGRA8, D32 and
// R32F.
std::uint32_t BytesPerPixel(Format format) {
    switch (format) {
    case Format::RGBA32F: return 16;
    case Format::RGBA16F: return 8;
    default: return 4;
    }
}

// Builds the device in a fixed order: instance, physical device, logical device, binding layout,
// then defaults. Any failure returns nullptr, and the unique_ptr then destroys whatever was built
// so far.
std::unique_ptr<CDevice> OpenDevice() {
    auto state = std::make_unique<CDeviceState>();
    if (!CreateInstance(*state)) return nullptr;
    CCandidate chosen;
    if (!ChooseDevice(*state, chosen)) return nullptr;
    if (!CreateLogicalDevice(*state, chosen)) return nullptr;
    if (!CreateBindingLayout(*state)) return nullptr;
    OpenPipelineCache(*state);
    // The state is moved into the CDevice first, because the default buffer and texture are
    // created through CDevice methods.
    std::unique_ptr<CDevice> device(new CDevice(std::move(state)));
    // Large enough for the biggest constant block a shader declares.
    constexpr std::size_t DEFAULT_UNIFORM_BYTES = 23040;
    CDeviceState& s = device->State();
    s.m_defaultUniform = device->CreateBuffer(DEFAULT_UNIFORM_BYTES, BufferUse::Uniform);
    s.m_defaultTexture = device->CreateTexture(1, 1, Format::RGBA8);
    if (!s.m_defaultUniform || !s.m_defaultTexture) return nullptr;
    // The default uniform buffer is zero-filled and the default texture is a single texel of
    // zeros, which in RGBA8 is transparent black.
    std::memset(s.m_defaultUniform->Mapped(), 0, DEFAULT_UNIFORM_BYTES);
    const std::uint8_t texel[4] = {0, 0, 0, 0};
    s.m_defaultTexture->Write(texel);
    return device;
}

CDevice::CDevice(std::unique_ptr<CDeviceState> state) : m_state(std::move(state)) {}
CDevice::~CDevice() = default;

const CDeviceInfo& CDevice::Info() const { return m_state->m_info; }
// Counts messages from every device since the process started, not just the ones from this device.
std::uint32_t ValidationMessageCount() { return g_validationMessages.load(); }
void CDevice::WaitIdle() { vkDeviceWaitIdle(m_state->m_device); }

// A cheap structural check, not a validator. It requires the SPIR-V magic number, at least one
// instruction after the five header words, an OpEntryPoint somewhere, and OpFunctionEnd as the
// last instruction.
bool IsPlausibleSpirv(std::span<const std::uint32_t> words) {
    constexpr std::uint32_t MAGIC = 0x07230203u, OP_ENTRY_POINT = 15, OP_FUNCTION_END = 56;
    constexpr std::size_t HEADER_WORDS = 5;
    if (words.size() <= HEADER_WORDS || words[0] != MAGIC) return false;
    bool hasEntryPoint = false;
    std::uint32_t lastOpcode = 0;
    for (std::size_t at = HEADER_WORDS; at < words.size();) {
        // The first word of each instruction holds its total word count in the high 16 bits and
        // its opcode in the low 16.
        std::uint32_t count = words[at] >> 16, opcode = words[at] & 0xFFFFu;
        // A zero count would never advance the loop, and a count running past the end would read
        // out of range. Example: with 20 words and an instruction at 18 claiming 3 words, 3 > 2,
        // so the input is rejected.
        if (count == 0 || count > words.size() - at) return false;
        hasEntryPoint = hasEntryPoint || opcode == OP_ENTRY_POINT;
        lastOpcode = opcode;
        at += count;
    }
    return hasEntryPoint && lastOpcode == OP_FUNCTION_END;
}

}  // namespace platform::gpu
