/*
 * Checks the Vulkan collector at two levels. The collector tests go through the real loader and
 * expect a single llvmpipe device, or name an absent library to reach the failure path. The record
 * tests skip the loader: they fill Vulkan structures by hand and pass them to the conversion
 * functions, which makes rules visible that one real device would not show. Both levels look up
 * values by name in the record's pair lists.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "log_capture.h"
#include "systeminfo/api_collectors.h"
#include "vulkan_info_collector.h"

namespace sysinf {
namespace {

// Returns a pointer into the list, or null when the name is absent. It stays valid only while the
// list lives and is not changed, so it must be used before either happens.
template <typename Value>
const Value* find(const PairList<Value>& list, const std::string& name) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == name; });
    return it == list.end() ? nullptr : &it->second;
}

bool contains(const TextList& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

TEST(VulkanInfoCollector, DescribesTheLavapipeDevice) {
    LogCapture log;
    SystemInfo info;
    collectVulkanInfo(info);
    ASSERT_TRUE(info.hasVulkan);
    ASSERT_EQ(info.vulkan.devices.size(), 1u);
    const VulkanDeviceInfo& d = info.vulkan.devices[0];
    EXPECT_NE(d.deviceName.find("llvmpipe"), std::string::npos) << d.deviceName;
    // In this record major holds the device name and minor the text "Vulkan " plus the version;
    // neither is a number.
    EXPECT_EQ(d.major, d.deviceName);
    EXPECT_EQ(d.deviceType, "CPU");
    EXPECT_EQ(d.apiVersionMajor, 1);
    EXPECT_EQ(d.apiVersionMinor, 3);
    // Only the prefix is fixed, so the patch number may change with the driver.
    EXPECT_EQ(d.apiVersion.rfind("1.3.", 0), 0u) << d.apiVersion;
    EXPECT_EQ(d.minor, "Vulkan " + d.apiVersion);
    EXPECT_EQ(d.luid, 0u);
    EXPECT_TRUE(d.textureCompressionBC);
    EXPECT_FALSE(d.textureCompressionETC2);

    // The sizes catch a field dropped from or added to a list, which the lookups by name below
    // would not notice.
    EXPECT_EQ(d.features.size(), 55u);
    EXPECT_EQ(d.uintLimits.size(), 95u);
    EXPECT_EQ(d.intLimits.size(), 2u);
    EXPECT_EQ(d.int64Limits.size(), 9u);
    EXPECT_EQ(d.floatLimits.size(), 13u);
    EXPECT_EQ(d.features.front().first, "features.robustBufferAccess");
    EXPECT_EQ(d.uintLimits.back().first, "sparseProperties.residencyNonResidentStrict");
    // Stops the test when the name is missing, because the next line dereferences the result.
    ASSERT_NE(find(d.features, "features.geometryShader"), nullptr);
    EXPECT_TRUE(*find(d.features, "features.geometryShader"));
    ASSERT_NE(find(d.uintLimits, "limits.maxBoundDescriptorSets"), nullptr);
    EXPECT_EQ(*find(d.uintLimits, "limits.maxBoundDescriptorSets"), 8u);
    EXPECT_EQ(*find(d.uintLimits, "limits.maxPushConstantsSize"), 128u);
    EXPECT_EQ(*find(d.floatLimits, "limits.timestampPeriod"), 1.0f);
    EXPECT_LT(*find(d.intLimits, "limits.minTexelOffset"), 0);

    EXPECT_TRUE(contains(d.instanceExtensions, "VK_KHR_surface (ver. 25)"));
    EXPECT_FALSE(d.deviceExtensions.empty());
    // The extension's revision is left open; only its name and the start of the version text must
    // match.
    EXPECT_TRUE(std::any_of(d.deviceExtensions.begin(), d.deviceExtensions.end(),
                            [](const std::string& e) { return e.rfind("VK_KHR_swapchain (ver. ", 0) == 0; }));
    EXPECT_TRUE(log.contains("Initializing Vulkan"));
    EXPECT_EQ(log.countContaining("Couldn't"), 0u);
}

// Unlike the OpenGL collector, which leaves a filled record alone, this one adds the devices
// again. A caller who wants a single listing must start from a new record.
TEST(VulkanInfoCollector, AppendsOnEveryCallWithoutClearing) {
    SystemInfo info;
    collectVulkanInfo(info);
    collectVulkanInfo(info);
    ASSERT_EQ(info.vulkan.devices.size(), 2u);
    EXPECT_EQ(info.vulkan.devices[0], info.vulkan.devices[1]);
}

TEST(VulkanInfoCollector, AMissingLoaderLeavesTheRecordAlone) {
    LogCapture log;
    SystemInfo info;
    collectVulkanInfoFrom(info, "libvulkan-absent.so.1");
    EXPECT_FALSE(info.hasVulkan);
    EXPECT_TRUE(info.vulkan.devices.empty());
    // Comparing the whole list fixes the order of the two messages and rules out further ones
    // after the library fails to load.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Initializing Vulkan", "libvulkan-absent.so.1 missing!"}));
}

TEST(VulkanDeviceRecord, TakesTheReportedValuesWithTheirRules) {
    // Zeroed first, so fields the test does not set have known values, such as the false
    // textureCompressionBC checked below.
    VkPhysicalDeviceProperties properties{};
    VkPhysicalDeviceFeatures features{};
    // Vulkan packs the version as major << 22 | minor << 12 | patch: 0x400000 is major 1, 0x3000
    // is minor 3 and 0xD0 is patch 208.
    properties.apiVersion = 0x4030D0;
    // The driver version is passed on as the raw number, not split as the API version is.
    properties.driverVersion = 0x12345678;
    // Below the floor of 128 that the record applies, so 64 must come out as 128.
    properties.limits.maxPushConstantsSize = 64;
    properties.limits.minTexelOffset = -8;
    // A feature counts as present only when it equals 1, VK_TRUE. The 2 here must therefore read
    // as false, which a plain test for non-zero would get wrong.
    features.wideLines = 2;
    features.largePoints = 1;
    features.textureCompressionASTC_LDR = 1;

    const VulkanDeviceInfo d = describeVulkanDevice(1, properties, features);
    EXPECT_EQ(d.apiVersion, "1.3.208");
    EXPECT_EQ(d.minor, "Vulkan 1.3.208");
    EXPECT_EQ(d.driverVersion, 0x12345678u);
    // The luid is the index given as the first argument, not something read from the device.
    EXPECT_EQ(d.luid, 1u);
    EXPECT_EQ(*find(d.uintLimits, "limits.maxPushConstantsSize"), 128u);
    EXPECT_EQ(*find(d.intLimits, "limits.minTexelOffset"), -8);
    EXPECT_FALSE(*find(d.features, "features.wideLines"));
    EXPECT_TRUE(*find(d.features, "features.largePoints"));
    EXPECT_TRUE(d.textureCompressionASTC_LDR);
    EXPECT_FALSE(d.textureCompressionBC);

    // Above the floor the reported value passes unchanged, so 256 stays 256.
    properties.limits.maxPushConstantsSize = 256;
    // The pointer from find refers into a temporary record, which lives until the end of this full
    // expression. Storing the pointer for a later statement would leave it dangling.
    EXPECT_EQ(*find(describeVulkanDevice(0, properties, features).uintLimits, "limits.maxPushConstantsSize"), 256u);
}

TEST(VulkanDeviceRecord, NamesTheDeviceType) {
    // The last case lies just past the five defined types and must give the fallback text.
    const std::pair<int, const char*> cases[] = {
        {0, "OTHER"}, {1, "INTEGRATED_GPU"}, {2, "DISCRETE_GPU"}, {3, "VIRTUAL_GPU"}, {4, "CPU"}, {5, "UNKNOWN_DEVICE"}};
    for (const auto& [type, text] : cases) {
        VkPhysicalDeviceProperties properties{};
        properties.deviceType = static_cast<VkPhysicalDeviceType>(type);
        EXPECT_EQ(describeVulkanDevice(0, properties, {}).deviceType, text) << type;
    }
}

TEST(VulkanDeviceRecord, WritesExtensionsWithTheirVersions) {
    std::vector<VkExtensionProperties> extensions(2);
    // The name is a fixed-size array inside the structure; snprintf keeps to its bound and
    // terminates it.
    snprintf(extensions[0].extensionName, VK_MAX_EXTENSION_NAME_SIZE, "VK_KHR_surface");
    extensions[0].specVersion = 25;
    snprintf(extensions[1].extensionName, VK_MAX_EXTENSION_NAME_SIZE, "VK_KHR_xcb_surface");
    extensions[1].specVersion = 6;
    EXPECT_EQ(vulkanExtensionTexts(extensions),
              (TextList{"VK_KHR_surface (ver. 25)", "VK_KHR_xcb_surface (ver. 6)"}));
}

// The names are C strings, so these checks compare characters; EXPECT_EQ would compare the
// pointers.
TEST(VulkanResultNames, NameTheRegistrysValues) {
    EXPECT_STREQ(vkResultName(VK_SUCCESS), "VK_SUCCESS");
    EXPECT_STREQ(vkResultName(VK_INCOMPLETE), "VK_INCOMPLETE");
    EXPECT_STREQ(vkResultName(VK_ERROR_INCOMPATIBLE_DRIVER), "VK_ERROR_INCOMPATIBLE_DRIVER");
    EXPECT_STREQ(vkResultName(VK_ERROR_FRAGMENTED_POOL), "VK_ERROR_FRAGMENTED_POOL");
    EXPECT_STREQ(vkResultName(VK_SUBOPTIMAL_KHR), "VK_SUBOPTIMAL_KHR");
    EXPECT_STREQ(vkResultName(VK_ERROR_VALIDATION_FAILED_EXT), "VK_ERROR_VALIDATION_FAILED_EXT");
    EXPECT_STREQ(vkResultName(static_cast<VkResult>(-13)), "UNKNOWN_VKRESULT_VALUE");
}

} // namespace
} // namespace sysinf
