// The members of VkPhysicalDeviceFeatures by name, in declaration order.
#pragma once

#include <vulkan/vulkan.h>

namespace VULKAN {

// Pairs a feature's name with a pointer to its member, so that code can walk the features of any
// VkPhysicalDeviceFeatures value in a loop; CreateDevice logs them this way.
struct FeatureMember
{
    const char* name;
    // Holds no flag itself, only which member to read: with an object f, f.*member gives that
    // object's VkBool32.
    VkBool32 VkPhysicalDeviceFeatures::*member;
};

// One argument fills both fields, so text and member cannot drift apart: VULKAN_FEATURE(logicOp)
// becomes {"logicOp", &VkPhysicalDeviceFeatures::logicOp}. The macro is undefined right after the
// table to keep it out of the including files.
#define VULKAN_FEATURE(name) FeatureMember{#name, &VkPhysicalDeviceFeatures::name}
inline constexpr FeatureMember kFeatureMembers[] = {
    VULKAN_FEATURE(robustBufferAccess), VULKAN_FEATURE(fullDrawIndexUint32), VULKAN_FEATURE(imageCubeArray),
    VULKAN_FEATURE(independentBlend), VULKAN_FEATURE(geometryShader), VULKAN_FEATURE(tessellationShader),
    VULKAN_FEATURE(sampleRateShading), VULKAN_FEATURE(dualSrcBlend), VULKAN_FEATURE(logicOp),
    VULKAN_FEATURE(multiDrawIndirect), VULKAN_FEATURE(drawIndirectFirstInstance), VULKAN_FEATURE(depthClamp),
    VULKAN_FEATURE(depthBiasClamp), VULKAN_FEATURE(fillModeNonSolid), VULKAN_FEATURE(depthBounds),
    VULKAN_FEATURE(wideLines), VULKAN_FEATURE(largePoints), VULKAN_FEATURE(alphaToOne),
    VULKAN_FEATURE(multiViewport), VULKAN_FEATURE(samplerAnisotropy), VULKAN_FEATURE(textureCompressionETC2),
    VULKAN_FEATURE(textureCompressionASTC_LDR), VULKAN_FEATURE(textureCompressionBC),
    VULKAN_FEATURE(occlusionQueryPrecise), VULKAN_FEATURE(pipelineStatisticsQuery),
    VULKAN_FEATURE(vertexPipelineStoresAndAtomics), VULKAN_FEATURE(fragmentStoresAndAtomics),
    VULKAN_FEATURE(shaderTessellationAndGeometryPointSize), VULKAN_FEATURE(shaderImageGatherExtended),
    VULKAN_FEATURE(shaderStorageImageExtendedFormats), VULKAN_FEATURE(shaderStorageImageMultisample),
    VULKAN_FEATURE(shaderStorageImageReadWithoutFormat), VULKAN_FEATURE(shaderStorageImageWriteWithoutFormat),
    VULKAN_FEATURE(shaderUniformBufferArrayDynamicIndexing), VULKAN_FEATURE(shaderSampledImageArrayDynamicIndexing),
    VULKAN_FEATURE(shaderStorageBufferArrayDynamicIndexing), VULKAN_FEATURE(shaderStorageImageArrayDynamicIndexing),
    VULKAN_FEATURE(shaderClipDistance), VULKAN_FEATURE(shaderCullDistance), VULKAN_FEATURE(shaderFloat64),
    VULKAN_FEATURE(shaderInt64), VULKAN_FEATURE(shaderInt16), VULKAN_FEATURE(shaderResourceResidency),
    VULKAN_FEATURE(shaderResourceMinLod), VULKAN_FEATURE(sparseBinding), VULKAN_FEATURE(sparseResidencyBuffer),
    VULKAN_FEATURE(sparseResidencyImage2D), VULKAN_FEATURE(sparseResidencyImage3D),
    VULKAN_FEATURE(sparseResidency2Samples), VULKAN_FEATURE(sparseResidency4Samples),
    VULKAN_FEATURE(sparseResidency8Samples), VULKAN_FEATURE(sparseResidency16Samples),
    VULKAN_FEATURE(sparseResidencyAliased), VULKAN_FEATURE(variableMultisampleRate),
    VULKAN_FEATURE(inheritedQueries),
};
#undef VULKAN_FEATURE
// VkPhysicalDeviceFeatures consists of VkBool32 members alone, so its size gives their number: 55
// entries of 4 bytes make 220. A missing or extra entry stops the build; the check compares the
// count, not the names or their order.
static_assert(sizeof(kFeatureMembers) / sizeof(kFeatureMembers[0]) * sizeof(VkBool32) == sizeof(VkPhysicalDeviceFeatures),
              "every feature is listed");

}  // namespace VULKAN
