#pragma once
// The steps of the Vulkan information collector, for the collector and its tests.

#include <vulkan/vulkan.h>

#include "systeminfo/api_records.h"
#include "systeminfo/system_info.h"

namespace sysinf {

// The registry's name of a result, "UNKNOWN_VKRESULT_VALUE" for others.
const char* vkResultName(VkResult result);

void addVulkanFeature(VulkanDeviceInfo& device, const char* name, uint32_t value);
void addVulkanIntLimit(VulkanDeviceInfo& device, const char* name, int32_t value);
void addVulkanUIntLimit(VulkanDeviceInfo& device, const char* name, uint32_t value);
void addVulkanInt64Limit(VulkanDeviceInfo& device, const char* name, int64_t value);
void addVulkanFloatLimit(VulkanDeviceInfo& device, const char* name, float value);

// The record of the device at enumeration `position` without its extensions.
VulkanDeviceInfo describeVulkanDevice(uint64_t position, const VkPhysicalDeviceProperties& properties,
                                      const VkPhysicalDeviceFeatures& features);

// "<name> (ver. <specVersion>)" per extension.
TextList vulkanExtensionTexts(const std::vector<VkExtensionProperties>& extensions);

// The collector over the loader library `loaderPath`.
void collectVulkanInfoFrom(SystemInfo& info, const char* loaderPath);

} // namespace sysinf
