/*
 * Loads the Vulkan loader at run time, creates a short-lived instance and turns each physical
 * device into a record of names, versions, features, limits and extensions. Control runs from
 * collectVulkanInfo through collectVulkanInfoFrom, which owns the instance, to describeDevices,
 * which makes the Vulkan queries per device. describeVulkanDevice and the add functions make no
 * Vulkan calls; they only convert structures that are already filled. Device handles belong to the
 * instance, so all reading has to end before it is destroyed. A missing loader or a Vulkan error
 * is logged and leaves hasVulkan as it was.
 */
#include "vulkan_info_collector.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <hexrt/log.h>

#include "systeminfo/api_collectors.h"

namespace sysinf {
namespace {

// The system's Vulkan loader.
constexpr const char* kLoaderLibrary = "libvulkan.so.1";
// Floor for the recorded push constant size, in bytes. 128 is the least that the Vulkan
// specification allows a device to offer, so a smaller reported value, such as 0, is recorded as
// 128.
constexpr uint32_t kMinPushConstantsSize = 128;
// Used for the application, engine and requested API version alike. Packed, it is (1 << 22) | (0
// << 12) | 3 = 4194307.
constexpr uint32_t kVersion103 = VK_MAKE_VERSION(1, 0, 3);

// The loader's entry points: the program binds the loader at run time, so that a machine without
// one still runs.
struct VulkanEntryPoints {
    // The pointers start as null and stay null when their symbol is not found, which is what
    // isComplete tests. An entry point added here also has to be added to resolveEntryPoints and
    // isComplete.
    PFN_vkCreateInstance createInstance = nullptr;
    PFN_vkDestroyInstance destroyInstance = nullptr;
    PFN_vkEnumeratePhysicalDevices enumeratePhysicalDevices = nullptr;
    PFN_vkGetPhysicalDeviceProperties getProperties = nullptr;
    PFN_vkGetPhysicalDeviceFeatures getFeatures = nullptr;
    PFN_vkEnumerateInstanceExtensionProperties enumerateInstanceExtensions = nullptr;
    PFN_vkEnumerateDeviceExtensionProperties enumerateDeviceExtensions = nullptr;
};

// The function type is deduced from the field that is passed, while the symbol is given as text.
// The compiler cannot check that the two belong together, so each call must pair a name with the
// field of the same function. dlsym returns null for an unknown name, and fn then becomes null.
template <typename Fn>
void resolve(void* library, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(library, name));
}

// All or nothing: with one entry point absent the whole collection is given up, so the code after
// this test can call each pointer without checking it again.
bool isComplete(const VulkanEntryPoints& vk) {
    return vk.createInstance && vk.destroyInstance && vk.enumeratePhysicalDevices && vk.getProperties &&
           vk.getFeatures && vk.enumerateInstanceExtensions && vk.enumerateDeviceExtensions;
}

// Takes an open library handle; the caller handles the case of no library by using an empty
// VulkanEntryPoints instead. The symbols are core functions of Vulkan 1.0, which the loader
// exports by name, so no instance is needed to look them up.
VulkanEntryPoints resolveEntryPoints(void* library) {
    VulkanEntryPoints vk;
    resolve(library, "vkCreateInstance", vk.createInstance);
    resolve(library, "vkDestroyInstance", vk.destroyInstance);
    resolve(library, "vkEnumeratePhysicalDevices", vk.enumeratePhysicalDevices);
    resolve(library, "vkGetPhysicalDeviceProperties", vk.getProperties);
    resolve(library, "vkGetPhysicalDeviceFeatures", vk.getFeatures);
    resolve(library, "vkEnumerateInstanceExtensionProperties", vk.enumerateInstanceExtensions);
    resolve(library, "vkEnumerateDeviceExtensionProperties", vk.enumerateDeviceExtensions);
    return vk;
}

// The switch works on the plain integer, so a number that the enumeration does not declare is also
// handled and ends in the default text.
const char* deviceTypeText(VkPhysicalDeviceType type) {
    switch (static_cast<int>(type)) {
    case 0: return "OTHER";
    case 1: return "INTEGRATED_GPU";
    case 2: return "DISCRETE_GPU";
    case 3: return "VIRTUAL_GPU";
    case 4: return "CPU";
    default: return "UNKNOWN_DEVICE";
    }
}

// The count-then-array pattern of the extension queries; empty when the count query fails, the
// count is 0, or the array query answers anything but success or VK_INCOMPLETE.
template <typename Query>
TextList queryExtensions(Query query) {
    // The first call passes no array and only asks for the number of entries, which sizes the
    // array for the second call.
    uint32_t count = 0;
    if (query(&count, nullptr) != VK_SUCCESS || count == 0)
        return {};
    std::vector<VkExtensionProperties> extensions(count, VkExtensionProperties{});
    // On input count is the capacity of the array, on output the number of entries written.
    // VK_INCOMPLETE means that more extensions exist now than the array can hold, and the entries
    // that did fit are kept.
    const VkResult result = query(&count, extensions.data());
    if (result != VK_SUCCESS && result != VK_INCOMPLETE)
        return {};
    // The list may have shrunk between the two calls. If the first call said 12 and the second
    // wrote 10, the last two elements are still zeroed and are cut off here.
    if (count != 0 && count < extensions.size())
        extensions.resize(count);
    return vulkanExtensionTexts(extensions);
}

// The pattern must take a string and then an integer, in that order: the name of the result and
// its number. The number keeps a result readable for which vkResultName has no name.
void logFailure(const char* pattern, VkResult result) {
    hexrt::log::Logger::log(hexrt::log::Warning, pattern, vkResultName(result), static_cast<int32_t>(result));
}

// Appends one record per device and sets hasVulkan only after the last of them. The early returns
// leave both the device list and the flag untouched. The instance must stay alive during the call
// and is not destroyed here; that is the caller's task, also when this function throws.
void describeDevices(SystemInfo& info, const VulkanEntryPoints& vk, VkInstance instance) {
    uint32_t count = 0;
    VkResult result = vk.enumeratePhysicalDevices(instance, &count, nullptr);
    if (result != VK_SUCCESS) {
        logFailure("Failed to query the number of physical devices present: %s (%d)\n", result);
        return;
    }
    // Having no device is a valid answer to a call that succeeded, so it needs its own test. The
    // shared log pattern still wants a result, and VK_SUCCESS makes the line end in "VK_SUCCESS
    // (0)".
    if (count == 0) {
        logFailure("Couldn't detect any device present with Vulkan support: %s (%d)\n", VK_SUCCESS);
        return;
    }
    std::vector<VkPhysicalDevice> devices(count, VK_NULL_HANDLE);
    result = vk.enumeratePhysicalDevices(instance, &count, devices.data());
    // Stricter than queryExtensions: VK_INCOMPLETE, the answer when a device has appeared since
    // the count was taken, also ends the collection here.
    if (result != VK_SUCCESS) {
        logFailure("Failed to enumerate physical devices present: %s (%d)\n", result);
        return;
    }
    // The second call has written the number of handles it filled into count, so the loop follows
    // that number and not the size of the vector.
    for (uint32_t i = 0; i < count; ++i) {
        VkPhysicalDeviceProperties properties{};
        VkPhysicalDeviceFeatures features{};
        vk.getProperties(devices[i], &properties);
        vk.getFeatures(devices[i], &features);
        // The loop index becomes the device's position in the record, so it follows the order in
        // which the loader lists the devices.
        VulkanDeviceInfo device = describeVulkanDevice(i, properties, features);
        // The null layer name asks for the extensions of the Vulkan implementation and of
        // implicitly enabled layers. The answer does not depend on the device, yet each record
        // gets its own list, so a record can be read by itself.
        device.instanceExtensions = queryExtensions([&](uint32_t* n, VkExtensionProperties* p) {
            return vk.enumerateInstanceExtensions(nullptr, n, p);
        });
        // The lambda captures by reference, including the loop's device, which is fine because
        // queryExtensions calls it before returning and does not keep it.
        device.deviceExtensions = queryExtensions([&](uint32_t* n, VkExtensionProperties* p) {
            return vk.enumerateDeviceExtensions(devices[i], nullptr, n, p);
        });
        info.vulkan.devices.push_back(device);
    }
    info.hasVulkan = true;
}

} // namespace

// Returns string literals, so the caller has nothing to free and may keep the pointer.
const char* vkResultName(VkResult result) {
    // Going through a plain integer lets the labels be numbers, so the table does not depend on
    // which results the installed Vulkan header declares.
    switch (static_cast<int64_t>(result)) {
    case 0: return "VK_SUCCESS";
    case 1: return "VK_NOT_READY";
    case 2: return "VK_TIMEOUT";
    case 3: return "VK_EVENT_SET";
    case 4: return "VK_EVENT_RESET";
    case 5: return "VK_INCOMPLETE";
    case -1: return "VK_ERROR_OUT_OF_HOST_MEMORY";
    case -2: return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
    case -3: return "VK_ERROR_INITIALIZATION_FAILED";
    case -4: return "VK_ERROR_DEVICE_LOST";
    case -5: return "VK_ERROR_MEMORY_MAP_FAILED";
    case -6: return "VK_ERROR_LAYER_NOT_PRESENT";
    case -7: return "VK_ERROR_EXTENSION_NOT_PRESENT";
    case -8: return "VK_ERROR_FEATURE_NOT_PRESENT";
    case -9: return "VK_ERROR_INCOMPATIBLE_DRIVER";
    case -10: return "VK_ERROR_TOO_MANY_OBJECTS";
    case -11: return "VK_ERROR_FORMAT_NOT_SUPPORTED";
    case -12: return "VK_ERROR_FRAGMENTED_POOL";
    // Extension results follow a fixed scheme: 1000000000 plus 1000 times the extension number
    // less one, plus an offset, negative for errors. Swapchain is extension 2, so its out-of-date
    // error with offset 4 is -(1000000000 + 1000 + 4) = -1000001004.
    case -1000000000: return "VK_ERROR_SURFACE_LOST_KHR";
    case -1000000001: return "VK_ERROR_NATIVE_WINDOW_IN_USE_KHR";
    case 1000001003: return "VK_SUBOPTIMAL_KHR";
    case -1000001004: return "VK_ERROR_OUT_OF_DATE_KHR";
    case -1000003001: return "VK_ERROR_INCOMPATIBLE_DISPLAY_KHR";
    case -1000011001: return "VK_ERROR_VALIDATION_FAILED_EXT";
    default: return "UNKNOWN_VKRESULT_VALUE";
    }
}

// Vulkan's booleans are 32-bit integers. Only 1, VK_TRUE, counts as supported; any other value is
// recorded as false.
void addVulkanFeature(VulkanDeviceInfo& device, const char* name, uint32_t value) {
    device.features.emplace_back(name, value == 1);
}
// Each add function appends to the list of its value type and does not look for an existing name,
// so a second call with the same name gives a second entry. Within a list, entries keep the order
// of the calls.
void addVulkanIntLimit(VulkanDeviceInfo& device, const char* name, int32_t value) {
    device.intLimits.emplace_back(name, value);
}
// A separate unsigned list keeps large values intact: 4294967295, a common answer for limits such
// as maxDrawIndexedIndexValue, would not fit the signed 32-bit list.
void addVulkanUIntLimit(VulkanDeviceInfo& device, const char* name, uint32_t value) {
    device.uintLimits.emplace_back(name, value);
}
// Callers pass VkDeviceSize or size_t values, which are unsigned and are converted to signed on
// the way in, so the range held unchanged ends at 2^63 - 1.
void addVulkanInt64Limit(VulkanDeviceInfo& device, const char* name, int64_t value) {
    device.int64Limits.emplace_back(name, value);
}
void addVulkanFloatLimit(VulkanDeviceInfo& device, const char* name, float value) {
    device.floatLimits.emplace_back(name, value);
}

// Keeps the order and the number of the input, so an empty vector gives an empty list. An entry
// named VK_KHR_swapchain with specVersion 70 becomes "VK_KHR_swapchain (ver. 70)".
TextList vulkanExtensionTexts(const std::vector<VkExtensionProperties>& extensions) {
    TextList texts;
    for (const VkExtensionProperties& extension : extensions) {
        // The name sits in a fixed-size array. strnlen stops at the end of that array even if no
        // terminator is found, so the copy cannot run past it.
        const std::string name(extension.extensionName,
                               strnlen(extension.extensionName, VK_MAX_EXTENSION_NAME_SIZE));
        texts.push_back(name + " (ver. " + std::to_string(extension.specVersion) + ")");
    }
    return texts;
}

namespace {

// The features, in declaration order.
#define SYSINF_VULKAN_FEATURE(name) {"features." #name, &VkPhysicalDeviceFeatures::name}
// Pairs the recorded name with a pointer to the member, both made from one macro argument, so text
// and field cannot drift apart. geometryShader, for example, gives "features.geometryShader" and
// &VkPhysicalDeviceFeatures::geometryShader. describeVulkanDevice walks the table, so a new
// feature needs only one more line here.
constexpr std::pair<const char*, VkBool32 VkPhysicalDeviceFeatures::*> kVulkanFeatures[] = {
    SYSINF_VULKAN_FEATURE(robustBufferAccess),
    SYSINF_VULKAN_FEATURE(fullDrawIndexUint32),
    SYSINF_VULKAN_FEATURE(imageCubeArray),
    SYSINF_VULKAN_FEATURE(independentBlend),
    SYSINF_VULKAN_FEATURE(geometryShader),
    SYSINF_VULKAN_FEATURE(tessellationShader),
    SYSINF_VULKAN_FEATURE(sampleRateShading),
    SYSINF_VULKAN_FEATURE(dualSrcBlend),
    SYSINF_VULKAN_FEATURE(logicOp),
    SYSINF_VULKAN_FEATURE(multiDrawIndirect),
    SYSINF_VULKAN_FEATURE(drawIndirectFirstInstance),
    SYSINF_VULKAN_FEATURE(depthClamp),
    SYSINF_VULKAN_FEATURE(depthBiasClamp),
    SYSINF_VULKAN_FEATURE(fillModeNonSolid),
    SYSINF_VULKAN_FEATURE(depthBounds),
    SYSINF_VULKAN_FEATURE(wideLines),
    SYSINF_VULKAN_FEATURE(largePoints),
    SYSINF_VULKAN_FEATURE(alphaToOne),
    SYSINF_VULKAN_FEATURE(multiViewport),
    SYSINF_VULKAN_FEATURE(samplerAnisotropy),
    SYSINF_VULKAN_FEATURE(textureCompressionETC2),
    SYSINF_VULKAN_FEATURE(textureCompressionASTC_LDR),
    SYSINF_VULKAN_FEATURE(textureCompressionBC),
    SYSINF_VULKAN_FEATURE(occlusionQueryPrecise),
    SYSINF_VULKAN_FEATURE(pipelineStatisticsQuery),
    SYSINF_VULKAN_FEATURE(vertexPipelineStoresAndAtomics),
    SYSINF_VULKAN_FEATURE(fragmentStoresAndAtomics),
    SYSINF_VULKAN_FEATURE(shaderTessellationAndGeometryPointSize),
    SYSINF_VULKAN_FEATURE(shaderImageGatherExtended),
    SYSINF_VULKAN_FEATURE(shaderStorageImageExtendedFormats),
    SYSINF_VULKAN_FEATURE(shaderStorageImageMultisample),
    SYSINF_VULKAN_FEATURE(shaderStorageImageReadWithoutFormat),
    SYSINF_VULKAN_FEATURE(shaderStorageImageWriteWithoutFormat),
    SYSINF_VULKAN_FEATURE(shaderUniformBufferArrayDynamicIndexing),
    SYSINF_VULKAN_FEATURE(shaderSampledImageArrayDynamicIndexing),
    SYSINF_VULKAN_FEATURE(shaderStorageBufferArrayDynamicIndexing),
    SYSINF_VULKAN_FEATURE(shaderStorageImageArrayDynamicIndexing),
    SYSINF_VULKAN_FEATURE(shaderClipDistance),
    SYSINF_VULKAN_FEATURE(shaderCullDistance),
    SYSINF_VULKAN_FEATURE(shaderFloat64),
    SYSINF_VULKAN_FEATURE(shaderInt64),
    SYSINF_VULKAN_FEATURE(shaderInt16),
    SYSINF_VULKAN_FEATURE(shaderResourceResidency),
    SYSINF_VULKAN_FEATURE(shaderResourceMinLod),
    SYSINF_VULKAN_FEATURE(sparseBinding),
    SYSINF_VULKAN_FEATURE(sparseResidencyBuffer),
    SYSINF_VULKAN_FEATURE(sparseResidencyImage2D),
    SYSINF_VULKAN_FEATURE(sparseResidencyImage3D),
    SYSINF_VULKAN_FEATURE(sparseResidency2Samples),
    SYSINF_VULKAN_FEATURE(sparseResidency4Samples),
    SYSINF_VULKAN_FEATURE(sparseResidency8Samples),
    SYSINF_VULKAN_FEATURE(sparseResidency16Samples),
    SYSINF_VULKAN_FEATURE(sparseResidencyAliased),
    SYSINF_VULKAN_FEATURE(variableMultisampleRate),
    SYSINF_VULKAN_FEATURE(inheritedQueries),
};
#undef SYSINF_VULKAN_FEATURE

// Images, buffers, allocations and descriptors.
void addVulkanResourceLimits(VulkanDeviceInfo& d, const VkPhysicalDeviceLimits& l) {
    // The names are written out by hand here, unlike those of the features, because the limits
    // differ in type and some are array elements. Text and member must be kept equal on each line,
    // and the add function must fit the member's type.
    addVulkanUIntLimit(d, "limits.maxImageDimension1D", l.maxImageDimension1D);
    addVulkanUIntLimit(d, "limits.maxImageDimension2D", l.maxImageDimension2D);
    addVulkanUIntLimit(d, "limits.maxImageDimension3D", l.maxImageDimension3D);
    addVulkanUIntLimit(d, "limits.maxImageDimensionCube", l.maxImageDimensionCube);
    addVulkanUIntLimit(d, "limits.maxImageArrayLayers", l.maxImageArrayLayers);
    addVulkanUIntLimit(d, "limits.maxTexelBufferElements", l.maxTexelBufferElements);
    addVulkanUIntLimit(d, "limits.maxUniformBufferRange", l.maxUniformBufferRange);
    addVulkanUIntLimit(d, "limits.maxStorageBufferRange", l.maxStorageBufferRange);
    // The one limit in this function that is not recorded as reported: a device giving 256 is
    // recorded with 256, one giving 64 with 128.
    addVulkanUIntLimit(d, "limits.maxPushConstantsSize", std::max<uint32_t>(l.maxPushConstantsSize, kMinPushConstantsSize));
    addVulkanUIntLimit(d, "limits.maxMemoryAllocationCount", l.maxMemoryAllocationCount);
    addVulkanUIntLimit(d, "limits.maxSamplerAllocationCount", l.maxSamplerAllocationCount);
    // Buffer granularity and sparse address space are VkDeviceSize, 64 bits wide, and the 32-bit
    // lists would cut them off: a sparse address space of 2^40 bytes would become 0.
    addVulkanInt64Limit(d, "limits.bufferImageGranularity", l.bufferImageGranularity);
    addVulkanInt64Limit(d, "limits.sparseAddressSpaceSize", l.sparseAddressSpaceSize);
    addVulkanUIntLimit(d, "limits.maxBoundDescriptorSets", l.maxBoundDescriptorSets);
    addVulkanUIntLimit(d, "limits.maxPerStageDescriptorSamplers", l.maxPerStageDescriptorSamplers);
    addVulkanUIntLimit(d, "limits.maxPerStageDescriptorUniformBuffers", l.maxPerStageDescriptorUniformBuffers);
    addVulkanUIntLimit(d, "limits.maxPerStageDescriptorStorageBuffers", l.maxPerStageDescriptorStorageBuffers);
    addVulkanUIntLimit(d, "limits.maxPerStageDescriptorSampledImages", l.maxPerStageDescriptorSampledImages);
    addVulkanUIntLimit(d, "limits.maxPerStageDescriptorStorageImages", l.maxPerStageDescriptorStorageImages);
    addVulkanUIntLimit(d, "limits.maxPerStageDescriptorInputAttachments", l.maxPerStageDescriptorInputAttachments);
    addVulkanUIntLimit(d, "limits.maxPerStageResources", l.maxPerStageResources);
    addVulkanUIntLimit(d, "limits.maxDescriptorSetSamplers", l.maxDescriptorSetSamplers);
    addVulkanUIntLimit(d, "limits.maxDescriptorSetUniformBuffers", l.maxDescriptorSetUniformBuffers);
    addVulkanUIntLimit(d, "limits.maxDescriptorSetUniformBuffersDynamic", l.maxDescriptorSetUniformBuffersDynamic);
    addVulkanUIntLimit(d, "limits.maxDescriptorSetStorageBuffers", l.maxDescriptorSetStorageBuffers);
    addVulkanUIntLimit(d, "limits.maxDescriptorSetStorageBuffersDynamic", l.maxDescriptorSetStorageBuffersDynamic);
    addVulkanUIntLimit(d, "limits.maxDescriptorSetSampledImages", l.maxDescriptorSetSampledImages);
    addVulkanUIntLimit(d, "limits.maxDescriptorSetStorageImages", l.maxDescriptorSetStorageImages);
    addVulkanUIntLimit(d, "limits.maxDescriptorSetInputAttachments", l.maxDescriptorSetInputAttachments);
}

// The shader stages, vertex input to compute.
void addVulkanShaderStageLimits(VulkanDeviceInfo& d, const VkPhysicalDeviceLimits& l) {
    addVulkanUIntLimit(d, "limits.maxVertexInputAttributes", l.maxVertexInputAttributes);
    addVulkanUIntLimit(d, "limits.maxVertexInputBindings", l.maxVertexInputBindings);
    addVulkanUIntLimit(d, "limits.maxVertexInputAttributeOffset", l.maxVertexInputAttributeOffset);
    addVulkanUIntLimit(d, "limits.maxVertexInputBindingStride", l.maxVertexInputBindingStride);
    addVulkanUIntLimit(d, "limits.maxVertexOutputComponents", l.maxVertexOutputComponents);
    addVulkanUIntLimit(d, "limits.maxTessellationGenerationLevel", l.maxTessellationGenerationLevel);
    addVulkanUIntLimit(d, "limits.maxTessellationPatchSize", l.maxTessellationPatchSize);
    addVulkanUIntLimit(d, "limits.maxTessellationControlPerVertexInputComponents", l.maxTessellationControlPerVertexInputComponents);
    addVulkanUIntLimit(d, "limits.maxTessellationControlPerVertexOutputComponents", l.maxTessellationControlPerVertexOutputComponents);
    addVulkanUIntLimit(d, "limits.maxTessellationControlPerPatchOutputComponents", l.maxTessellationControlPerPatchOutputComponents);
    addVulkanUIntLimit(d, "limits.maxTessellationControlTotalOutputComponents", l.maxTessellationControlTotalOutputComponents);
    addVulkanUIntLimit(d, "limits.maxTessellationEvaluationInputComponents", l.maxTessellationEvaluationInputComponents);
    addVulkanUIntLimit(d, "limits.maxTessellationEvaluationOutputComponents", l.maxTessellationEvaluationOutputComponents);
    addVulkanUIntLimit(d, "limits.maxGeometryShaderInvocations", l.maxGeometryShaderInvocations);
    addVulkanUIntLimit(d, "limits.maxGeometryInputComponents", l.maxGeometryInputComponents);
    addVulkanUIntLimit(d, "limits.maxGeometryOutputComponents", l.maxGeometryOutputComponents);
    addVulkanUIntLimit(d, "limits.maxGeometryOutputVertices", l.maxGeometryOutputVertices);
    addVulkanUIntLimit(d, "limits.maxGeometryTotalOutputComponents", l.maxGeometryTotalOutputComponents);
    addVulkanUIntLimit(d, "limits.maxFragmentInputComponents", l.maxFragmentInputComponents);
    addVulkanUIntLimit(d, "limits.maxFragmentOutputAttachments", l.maxFragmentOutputAttachments);
    addVulkanUIntLimit(d, "limits.maxFragmentDualSrcAttachments", l.maxFragmentDualSrcAttachments);
    addVulkanUIntLimit(d, "limits.maxFragmentCombinedOutputResources", l.maxFragmentCombinedOutputResources);
    addVulkanUIntLimit(d, "limits.maxComputeSharedMemorySize", l.maxComputeSharedMemorySize);
    // Array limits are recorded as one entry per element, with the index as part of the name,
    // because each list entry holds a single value.
    addVulkanUIntLimit(d, "limits.maxComputeWorkGroupCount[0]", l.maxComputeWorkGroupCount[0]);
    addVulkanUIntLimit(d, "limits.maxComputeWorkGroupCount[1]", l.maxComputeWorkGroupCount[1]);
    addVulkanUIntLimit(d, "limits.maxComputeWorkGroupCount[2]", l.maxComputeWorkGroupCount[2]);
    addVulkanUIntLimit(d, "limits.maxComputeWorkGroupInvocations", l.maxComputeWorkGroupInvocations);
    addVulkanUIntLimit(d, "limits.maxComputeWorkGroupSize[0]", l.maxComputeWorkGroupSize[0]);
    addVulkanUIntLimit(d, "limits.maxComputeWorkGroupSize[1]", l.maxComputeWorkGroupSize[1]);
    addVulkanUIntLimit(d, "limits.maxComputeWorkGroupSize[2]", l.maxComputeWorkGroupSize[2]);
}

// Precision, draws, samplers, viewports, framebuffers, sampling, timing and lines.
void addVulkanRasterLimits(VulkanDeviceInfo& d, const VkPhysicalDeviceLimits& l) {
    // This group mixes signed, unsigned, 64-bit and float members, so neighbours here can end up
    // in different lists. Declaration order therefore holds within each list, not across them.
    addVulkanUIntLimit(d, "limits.subPixelPrecisionBits", l.subPixelPrecisionBits);
    addVulkanUIntLimit(d, "limits.subTexelPrecisionBits", l.subTexelPrecisionBits);
    addVulkanUIntLimit(d, "limits.mipmapPrecisionBits", l.mipmapPrecisionBits);
    addVulkanUIntLimit(d, "limits.maxDrawIndexedIndexValue", l.maxDrawIndexedIndexValue);
    addVulkanUIntLimit(d, "limits.maxDrawIndirectCount", l.maxDrawIndirectCount);
    addVulkanFloatLimit(d, "limits.maxSamplerLodBias", l.maxSamplerLodBias);
    addVulkanFloatLimit(d, "limits.maxSamplerAnisotropy", l.maxSamplerAnisotropy);
    addVulkanUIntLimit(d, "limits.maxViewports", l.maxViewports);
    addVulkanUIntLimit(d, "limits.maxViewportDimensions[0]", l.maxViewportDimensions[0]);
    addVulkanUIntLimit(d, "limits.maxViewportDimensions[1]", l.maxViewportDimensions[1]);
    // The viewport bounds are floats and the lower one is normally negative, unlike the viewport
    // dimensions just above, which are unsigned.
    addVulkanFloatLimit(d, "limits.viewportBoundsRange[0]", l.viewportBoundsRange[0]);
    addVulkanFloatLimit(d, "limits.viewportBoundsRange[1]", l.viewportBoundsRange[1]);
    addVulkanUIntLimit(d, "limits.viewportSubPixelBits", l.viewportSubPixelBits);
    // minMemoryMapAlignment is a size_t in the Vulkan structure, not a VkDeviceSize, but it goes
    // to the same 64-bit list as the offset alignments below it.
    addVulkanInt64Limit(d, "limits.minMemoryMapAlignment", l.minMemoryMapAlignment);
    addVulkanInt64Limit(d, "limits.minTexelBufferOffsetAlignment", l.minTexelBufferOffsetAlignment);
    addVulkanInt64Limit(d, "limits.minUniformBufferOffsetAlignment", l.minUniformBufferOffsetAlignment);
    addVulkanInt64Limit(d, "limits.minStorageBufferOffsetAlignment", l.minStorageBufferOffsetAlignment);
    // The two lower texel offsets are signed because they are zero or less, for instance -8, while
    // their upper counterparts are unsigned. Hence the change of add function from line to line.
    addVulkanIntLimit(d, "limits.minTexelOffset", l.minTexelOffset);
    addVulkanUIntLimit(d, "limits.maxTexelOffset", l.maxTexelOffset);
    addVulkanIntLimit(d, "limits.minTexelGatherOffset", l.minTexelGatherOffset);
    addVulkanUIntLimit(d, "limits.maxTexelGatherOffset", l.maxTexelGatherOffset);
    addVulkanFloatLimit(d, "limits.minInterpolationOffset", l.minInterpolationOffset);
    addVulkanFloatLimit(d, "limits.maxInterpolationOffset", l.maxInterpolationOffset);
    addVulkanUIntLimit(d, "limits.subPixelInterpolationOffsetBits", l.subPixelInterpolationOffsetBits);
    addVulkanUIntLimit(d, "limits.maxFramebufferWidth", l.maxFramebufferWidth);
    addVulkanUIntLimit(d, "limits.maxFramebufferHeight", l.maxFramebufferHeight);
    addVulkanUIntLimit(d, "limits.maxFramebufferLayers", l.maxFramebufferLayers);
    // The sample count limits are bit masks, not counts. Each bit stands for the sample number of
    // its own value, so 1, 2, 4 and 8 samples together are recorded as 1 + 2 + 4 + 8 = 15.
    addVulkanUIntLimit(d, "limits.framebufferColorSampleCounts", l.framebufferColorSampleCounts);
    addVulkanUIntLimit(d, "limits.framebufferDepthSampleCounts", l.framebufferDepthSampleCounts);
    addVulkanUIntLimit(d, "limits.framebufferStencilSampleCounts", l.framebufferStencilSampleCounts);
    addVulkanUIntLimit(d, "limits.framebufferNoAttachmentsSampleCounts", l.framebufferNoAttachmentsSampleCounts);
    addVulkanUIntLimit(d, "limits.maxColorAttachments", l.maxColorAttachments);
    addVulkanUIntLimit(d, "limits.sampledImageColorSampleCounts", l.sampledImageColorSampleCounts);
    addVulkanUIntLimit(d, "limits.sampledImageIntegerSampleCounts", l.sampledImageIntegerSampleCounts);
    addVulkanUIntLimit(d, "limits.sampledImageDepthSampleCounts", l.sampledImageDepthSampleCounts);
    addVulkanUIntLimit(d, "limits.sampledImageStencilSampleCounts", l.sampledImageStencilSampleCounts);
    addVulkanUIntLimit(d, "limits.storageImageSampleCounts", l.storageImageSampleCounts);
    addVulkanUIntLimit(d, "limits.maxSampleMaskWords", l.maxSampleMaskWords);
    // A Vulkan boolean, recorded as the number 0 or 1 and not among the features. strictLines and
    // standardSampleLocations further down are treated the same way.
    addVulkanUIntLimit(d, "limits.timestampComputeAndGraphics", l.timestampComputeAndGraphics);
    addVulkanFloatLimit(d, "limits.timestampPeriod", l.timestampPeriod);
    addVulkanUIntLimit(d, "limits.maxClipDistances", l.maxClipDistances);
    addVulkanUIntLimit(d, "limits.maxCullDistances", l.maxCullDistances);
    addVulkanUIntLimit(d, "limits.maxCombinedClipAndCullDistances", l.maxCombinedClipAndCullDistances);
    addVulkanUIntLimit(d, "limits.discreteQueuePriorities", l.discreteQueuePriorities);
    addVulkanFloatLimit(d, "limits.pointSizeRange[0]", l.pointSizeRange[0]);
    addVulkanFloatLimit(d, "limits.pointSizeRange[1]", l.pointSizeRange[1]);
    addVulkanFloatLimit(d, "limits.lineWidthRange[0]", l.lineWidthRange[0]);
    addVulkanFloatLimit(d, "limits.lineWidthRange[1]", l.lineWidthRange[1]);
    addVulkanFloatLimit(d, "limits.pointSizeGranularity", l.pointSizeGranularity);
    addVulkanFloatLimit(d, "limits.lineWidthGranularity", l.lineWidthGranularity);
    addVulkanUIntLimit(d, "limits.strictLines", l.strictLines);
    addVulkanUIntLimit(d, "limits.standardSampleLocations", l.standardSampleLocations);
    addVulkanInt64Limit(d, "limits.optimalBufferCopyOffsetAlignment", l.optimalBufferCopyOffsetAlignment);
    addVulkanInt64Limit(d, "limits.optimalBufferCopyRowPitchAlignment", l.optimalBufferCopyRowPitchAlignment);
    addVulkanInt64Limit(d, "limits.nonCoherentAtomSize", l.nonCoherentAtomSize);
}

// These members are Vulkan booleans too and go to the unsigned list as 0 or 1. The
// "sparseProperties." prefix keeps them apart from the limits, which share that list.
void addVulkanSparseProperties(VulkanDeviceInfo& d, const VkPhysicalDeviceSparseProperties& sparse) {
    addVulkanUIntLimit(d, "sparseProperties.residencyStandard2DBlockShape", sparse.residencyStandard2DBlockShape);
    addVulkanUIntLimit(d, "sparseProperties.residencyStandard2DMultisampleBlockShape", sparse.residencyStandard2DMultisampleBlockShape);
    addVulkanUIntLimit(d, "sparseProperties.residencyStandard3DBlockShape", sparse.residencyStandard3DBlockShape);
    addVulkanUIntLimit(d, "sparseProperties.residencyAlignedMipSize", sparse.residencyAlignedMipSize);
    addVulkanUIntLimit(d, "sparseProperties.residencyNonResidentStrict", sparse.residencyNonResidentStrict);
}

} // namespace

// Builds the record from its arguments alone, without a Vulkan call, so it can be run on
// structures filled by hand. The two extension lists are left empty here; describeDevices fills
// them in afterwards.
VulkanDeviceInfo describeVulkanDevice(uint64_t position, const VkPhysicalDeviceProperties& properties,
                                      const VkPhysicalDeviceFeatures& features) {
    VulkanDeviceInfo d;
    // The API version is packed into 32 bits: the patch number in the low 12, the minor number in
    // the 10 above them, the major number from bit 22 up. 4206797 gives 4206797 >> 22 = 1, then
    // (4206797 >> 12) & 0x3FF = 3 and 4206797 & 0xFFF = 205, so the text is "1.3.205".
    const uint32_t version = properties.apiVersion;
    d.apiVersionMajor = static_cast<int32_t>(version >> 22);
    d.apiVersionMinor = static_cast<int32_t>((version >> 12) & 0x3FF);
    d.apiVersion = std::to_string(d.apiVersionMajor) + "." + std::to_string(d.apiVersionMinor) + "." +
                   std::to_string(version & 0xFFF);
    // The length is bounded by the array's size, as for the extension names, so a name that fills
    // the whole array is still copied correctly.
    d.deviceName.assign(properties.deviceName, strnlen(properties.deviceName, VK_MAX_PHYSICAL_DEVICE_NAME_SIZE));
    // In this record major and minor are texts, not version numbers: the device name, and for
    // example "Vulkan 1.3.205". The numeric parts are in apiVersionMajor and apiVersionMinor. The
    // assignment to minor needs apiVersion, so it has to follow the lines that build it.
    d.major = d.deviceName;
    d.minor = "Vulkan " + d.apiVersion;
    // Kept as the raw number, without the split used for apiVersion, since each vendor may pack
    // its driver version in its own way.
    d.driverVersion = properties.driverVersion;
    d.deviceType = deviceTypeText(properties.deviceType);
    d.vendorID = properties.vendorID;
    d.deviceID = properties.deviceID;
    // This is the position passed in by the caller, not an identifier obtained from the driver. It
    // can change when the devices are listed in another order.
    d.luid = position;
    // The three texture compression features are stored twice: here as fields of their own and
    // again in the feature list filled below. Both use the same test against 1, so they agree.
    d.textureCompressionASTC_LDR = features.textureCompressionASTC_LDR == 1;
    d.textureCompressionETC2 = features.textureCompressionETC2 == 1;
    d.textureCompressionBC = features.textureCompressionBC == 1;

    // Applying the member pointer to the structure reads the field that belongs to the name, so
    // this one line serves the whole table.
    for (const auto& [name, member] : kVulkanFeatures) {
        addVulkanFeature(d, name, features.*member);
    }
    // The limits, in declaration order, each in the list of its type.
    addVulkanResourceLimits(d, properties.limits);
    // The order of these calls sets the order of the entries, because the groups append to the
    // same lists. Swapping two of them would change the order in the finished record.
    addVulkanShaderStageLimits(d, properties.limits);
    addVulkanRasterLimits(d, properties.limits);
    addVulkanSparseProperties(d, properties.sparseProperties);
    return d;
}

// Takes the loader's path as a parameter, so another library, or one that does not exist, can be
// tried in place of the system's. The path must not be null, as the message for a missing loader
// builds a string from it.
void collectVulkanInfoFrom(SystemInfo& info, const char* loaderPath) {
    hexrt::log::Logger::log(hexrt::log::Info, "Initializing Vulkan");
    // The loader stays mapped once loaded, as if the program had linked it.
    void* library = dlopen(loaderPath, RTLD_NOW | RTLD_LOCAL);
    // Without a library the entry points are all null, so one test covers both an absent loader
    // and one that lacks a symbol. The two cases give the same log line.
    const VulkanEntryPoints vk = library ? resolveEntryPoints(library) : VulkanEntryPoints{};
    if (!isComplete(vk)) {
        hexrt::log::Logger::log(hexrt::log::Info, std::string(loaderPath) + " missing!");
        return;
    }

    // The empty braces zero the structure, which leaves pNext, the engine name and the other
    // members not set below at null or 0. Vulkan reads them, so they must not hold leftover
    // values.
    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "sysinfo";
    application.applicationVersion = kVersion103;
    application.engineVersion = kVersion103;
    application.apiVersion = kVersion103;
    // Zeroed as well, so the layer and extension counts are 0: the instance is created without
    // explicitly enabled layers or extensions, which is enough to read properties and features. It
    // points to application, which therefore has to live until createInstance returns.
    VkInstanceCreateInfo create{};
    create.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    create.pApplicationInfo = &application;
    VkInstance instance = VK_NULL_HANDLE;
    const VkResult result = vk.createInstance(&create, nullptr, &instance);
    // No instance exists after a failure, so this return has nothing to destroy.
    if (result != VK_SUCCESS) {
        logFailure("Couldn't create Vulkan instance: %s (%d)\n", result);
        return;
    }
    // Copying into the record can throw, for example when memory runs out. The instance is a plain
    // handle without a destructor, so it is destroyed by hand on this path before the exception
    // goes on to the caller.
    try {
        describeDevices(info, vk, instance);
    } catch (...) {
        vk.destroyInstance(instance, nullptr);
        throw;
    }
    // The normal path, which is also taken when describeDevices has logged an error and returned
    // early. By now the record holds only copied values, so nothing in it refers to the instance.
    vk.destroyInstance(instance, nullptr);
}

void collectVulkanInfo(SystemInfo& info) { collectVulkanInfoFrom(info, kLoaderLibrary); }

} // namespace sysinf
