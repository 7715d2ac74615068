/*
 * Carries a Vulkan pipeline cache from one run to the next through a disk cache. Open loads the
 * entry stored under the device's key and seeds the driver's cache with it if Fits accepts its
 * header. Close reads the cache back, applies the same test and stores the bytes under the same
 * key if they differ from what Open loaded. Open must come before Close, which relies on the
 * properties and bytes it kept.
 */
#include "vk_saved_pipelines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace VULKAN {

namespace {

// The fields of VkPipelineCacheHeaderVersionOne, read byte-wise: the data comes from a file.
constexpr size_t kHeaderBytes = 16 + VK_UUID_SIZE;

// The caller makes sure that four bytes exist at the offset; memcpy lets the offset be unaligned.
uint32_t Word(const std::string& data, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, data.data() + at, sizeof value);
    return value;
}

}  // namespace

bool VK_saved_pipelines::Fits(const std::string& data, const VkPhysicalDeviceProperties& device)
{
    // This comes first because the reads below reach up to byte 32.
    if (data.size() < kHeaderBytes)
        return false;
    const uint32_t header_size = Word(data, 0);
    // The header's own length must cover the 32 bytes compared here and not run past the data.
    return header_size >= kHeaderBytes && header_size <= data.size() &&
           Word(data, 4) == uint32_t(VK_PIPELINE_CACHE_HEADER_VERSION_ONE) && Word(data, 8) == device.vendorID &&
           Word(data, 12) == device.deviceID &&
           std::memcmp(data.data() + 16, device.pipelineCacheUUID, VK_UUID_SIZE) == 0;
}

std::string VK_saved_pipelines::KeyOf(const VkPhysicalDeviceProperties& device)
{
    char ids[64];
    // Fixed widths keep the fields apart: vendor 26 becomes 0000001a.
    std::snprintf(ids, sizeof ids, "vulkan pipelines %08x %08x %08x ", device.vendorID, device.deviceID,
                  device.driverVersion);
    std::string key = ids;
    for (uint8_t byte : device.pipelineCacheUUID) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        key += hex;
    }
    return key;
}

bool VK_saved_pipelines::Open(VkDevice device, const VkPhysicalDeviceProperties& properties, ngl::DiskCache& disk)
{
    m_properties = properties;
    std::optional<std::string> stored = disk.Load(KeyOf(properties));
    m_restored = stored && Fits(*stored, properties);
    // Kept after creation too, since Close compares against it; empty if nothing usable was
    // stored, so any valid data then counts as changed.
    m_loaded = m_restored ? std::move(*stored) : std::string();
    VkPipelineCacheCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO;
    info.initialDataSize = m_loaded.size();
    info.pInitialData = m_loaded.empty() ? nullptr : m_loaded.data();
    if (vkCreatePipelineCache(device, &info, nullptr, &m_cache) == VK_SUCCESS)
        return true;
    // A null handle makes a later Close return at once.
    m_cache = VK_NULL_HANDLE;
    m_restored = false;
    return false;
}

void VK_saved_pipelines::Close(VkDevice device, ngl::DiskCache& disk)
{
    if (m_cache == VK_NULL_HANDLE)
        return;
    size_t size = 0;
    std::string data;
    if (vkGetPipelineCacheData(device, m_cache, &size, nullptr) == VK_SUCCESS && size != 0) {
        data.resize(size);
        if (vkGetPipelineCacheData(device, m_cache, &size, data.data()) != VK_SUCCESS)
            data.clear();
        // The second call sets size to the bytes really written, which may be fewer than first
        // reported.
        data.resize(std::min(size, data.size()));
    }
    // A failed read leaves the data empty, which Fits rejects, so the stored entry is not
    // overwritten.
    if (Fits(data, m_properties) && data != m_loaded)
        disk.Store(KeyOf(m_properties), data);
    vkDestroyPipelineCache(device, m_cache, nullptr);
    m_cache = VK_NULL_HANDLE;
}

ngl::DiskCache& PipelineDiskCache()
{
    // The driver's data stands on its own (the header names the driver's build), so the stamp is
    // only the layout of the entries.
    static ngl::DiskCache cache = [] {
        const std::string folder = ngl::DiskCache::UserFolder();
        // Without a user folder the path stays empty instead of becoming /pipelines/vulkan at the
        // file system's root.
        return ngl::DiskCache(folder.empty() ? std::string() : folder + "/pipelines/vulkan", "vulkan pipeline cache 1",
                              ngl::DiskCache::kUserMaxBytes);
    }();
    return cache;
}

}  // namespace VULKAN
