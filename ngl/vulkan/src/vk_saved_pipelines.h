// The device's pipeline cache, kept between runs in the user's cache folder: every renderer builds
// its pipeline through it, and what the driver put into it is written back when the device ends.
#pragma once

#include <vulkan/vulkan.h>

#include <string>

#include "ngl/disk_cache.h"

namespace VULKAN {

class VK_saved_pipelines
{
public:
    // Whether the data is a pipeline cache this device can use: a whole version-one header of
    // the device's vendor, device and cache UUID. Anything else is never handed to the driver.
    static bool Fits(const std::string& data, const VkPhysicalDeviceProperties& device);
    // The key of the device's entry: vendor, device, driver version and cache UUID.
    static std::string KeyOf(const VkPhysicalDeviceProperties& device);

    // Makes the cache, with the stored entry of the device when it fits, else empty; false when
    // the driver makes none.
    bool Open(VkDevice device, const VkPhysicalDeviceProperties& properties, ngl::DiskCache& disk);
    // Stores what the cache holds when it changed since Open, then destroys it.
    void Close(VkDevice device, ngl::DiskCache& disk);

    VkPipelineCache Cache() const { return m_cache; }
    // Whether Open began from a stored entry.
    bool Restored() const { return m_restored; }

private:
    VkPipelineCache m_cache = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties m_properties = {};
    std::string m_loaded;
    bool m_restored = false;
};

// The user's store of pipeline caches (one entry per device and driver).
ngl::DiskCache& PipelineDiskCache();

}  // namespace VULKAN
