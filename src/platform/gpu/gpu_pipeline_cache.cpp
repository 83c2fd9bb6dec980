// platform::gpu: the pipeline cache kept on disk between runs.
//
// Building the pipelines is a large part of start-up on the CPU device; the
// driver's cache of the previous run spares most of it. The file lives in
// $XDG_CACHE_HOME/quellaret (else ~/.cache/quellaret), one per device. What
// is read is checked before the driver sees it: a size limit, and a header
// that names this very driver and device (vendor, device, cache UUID);
// anything else is ignored and the cache starts empty. It is written through
// a temporary file and a rename, so a crash or a second running copy never
// leaves a torn file, and only when the driver's data grew.
#include "platform/gpu/gpu_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform::gpu::detail {

namespace {

constexpr std::size_t MAX_CACHE_BYTES = 64u << 20;
constexpr std::size_t HEADER_BYTES = 16 + VK_UUID_SIZE;  // length, version, vendor, device, UUID

std::filesystem::path CacheDirectory() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "quellaret";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::filesystem::path(home) / ".cache" / "quellaret";
    return {};
}

std::filesystem::path CacheFile(const VkPhysicalDeviceProperties& props) {
    std::filesystem::path directory = CacheDirectory();
    if (directory.empty()) return {};
    char name[64];
    std::snprintf(name, sizeof name, "pipelines-%08x-%08x.bin", props.vendorID, props.deviceID);
    return directory / name;
}

std::uint32_t ReadWord(const std::uint8_t* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

// Whether data is a cache this driver wrote for this device.
bool MatchesDevice(const std::vector<std::uint8_t>& data, const VkPhysicalDeviceProperties& props) {
    if (data.size() < HEADER_BYTES) return false;
    std::uint32_t length = ReadWord(data.data()), version = ReadWord(data.data() + 4);
    return length >= HEADER_BYTES && length <= data.size() && version == VK_PIPELINE_CACHE_HEADER_VERSION_ONE &&
           ReadWord(data.data() + 8) == props.vendorID && ReadWord(data.data() + 12) == props.deviceID &&
           std::memcmp(data.data() + 16, props.pipelineCacheUUID, VK_UUID_SIZE) == 0;
}

std::vector<std::uint8_t> ReadCacheFile(const std::filesystem::path& path) {
    std::vector<std::uint8_t> data;
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > MAX_CACHE_BYTES) return data;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return data;
    data.resize(static_cast<std::size_t>(size));
    if (std::fread(data.data(), 1, data.size(), file) != data.size()) data.clear();
    std::fclose(file);
    return data;
}

}  // namespace

void OpenPipelineCache(CDeviceState& state) {
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(state.m_physical, &props);
    state.m_pipelineCachePath = CacheFile(props).string();
    std::vector<std::uint8_t> data;
    if (!state.m_pipelineCachePath.empty()) data = ReadCacheFile(state.m_pipelineCachePath);
    if (!MatchesDevice(data, props)) data.clear();
    VkPipelineCacheCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    info.initialDataSize = data.size();
    info.pInitialData = data.empty() ? nullptr : data.data();
    if (vkCreatePipelineCache(state.m_device, &info, nullptr, &state.m_pipelineCache) != VK_SUCCESS) {
        // A cache the driver refuses after all: start without one.
        info.initialDataSize = 0;
        info.pInitialData = nullptr;
        if (vkCreatePipelineCache(state.m_device, &info, nullptr, &state.m_pipelineCache) != VK_SUCCESS)
            state.m_pipelineCache = VK_NULL_HANDLE;
    }
    state.m_pipelineCacheBytes = data.size();
}

void SavePipelineCache(CDeviceState& state) {
    if (!state.m_pipelineCache || state.m_pipelineCachePath.empty()) return;
    std::size_t size = 0;
    if (vkGetPipelineCacheData(state.m_device, state.m_pipelineCache, &size, nullptr) != VK_SUCCESS) return;
    if (size <= state.m_pipelineCacheBytes || size > MAX_CACHE_BYTES) return;
    std::vector<std::uint8_t> data(size);
    if (vkGetPipelineCacheData(state.m_device, state.m_pipelineCache, &size, data.data()) != VK_SUCCESS) return;
    data.resize(size);
    std::filesystem::path path = state.m_pipelineCachePath;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::filesystem::path temporary = path;
    temporary += ".tmp" + std::to_string(static_cast<long>(getpid()));
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return;
    bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    written = std::fclose(file) == 0 && written;
    if (written) std::filesystem::rename(temporary, path, error);
    if (!written || error) std::filesystem::remove(temporary, error);
    else state.m_pipelineCacheBytes = data.size();
}

}  // namespace platform::gpu::detail

namespace platform::gpu {

void CDevice::SavePipelineCache() { detail::SavePipelineCache(*m_state); }

}  // namespace platform::gpu
