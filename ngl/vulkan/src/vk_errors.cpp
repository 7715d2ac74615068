/*
 * Turns Vulkan results and validation-layer reports into lines for NGL_log_callback. VkCheck takes
 * the result of a call, while the layers run DebugReportCallback, which names the severity through
 * DebugReportPrefix.
 */
#include "vk_errors.h"

#include <cstdio>
#include <string>

#include "ngl/ngl_table.h"

namespace VULKAN {

bool VkCheck(VkResult result, int line, const char* func)
{
    // Positive status codes such as VK_INCOMPLETE count as failures here too, so a caller that
    // accepts one has to test for it first.
    if (result == VK_SUCCESS)
        return true;
    NGL_log_callback("glVkError: %d line: %d func: %s", static_cast<int>(result), line, func);
    return false;
}

const char* DebugReportPrefix(VkDebugReportFlagsEXT flags, char* buffer, unsigned size)
{
    std::string prefix;
    if (flags & VK_DEBUG_REPORT_INFORMATION_BIT_EXT)
        prefix += " INFO ";
    if (flags & VK_DEBUG_REPORT_WARNING_BIT_EXT)
        prefix += " WARNING ";
    if (flags & VK_DEBUG_REPORT_PERFORMANCE_WARNING_BIT_EXT)
        prefix += " PERFORMANCE WARNING ";
    if (flags & VK_DEBUG_REPORT_ERROR_BIT_EXT)
        prefix += " ERROR ";
    if (flags & VK_DEBUG_REPORT_DEBUG_BIT_EXT)
        prefix += " DEBUG ";
    if (prefix.empty())
        prefix = " UNKNOWN ";
    std::snprintf(buffer, size, "%s", prefix.c_str());
    return buffer;
}

VKAPI_ATTR VkBool32 VKAPI_CALL DebugReportCallback(VkDebugReportFlagsEXT flags, VkDebugReportObjectTypeEXT /*type*/,
                                                   uint64_t /*object*/, size_t /*location*/, int32_t /*code*/,
                                                   const char* layer_prefix, const char* message, void* /*user*/)
{
    // All five prefixes together take 50 characters and a terminator, so 96 holds any combination.
    char prefix[96];
    NGL_log_callback("[%s] Validation layer: %s Message: %s", DebugReportPrefix(flags, prefix, sizeof prefix),
                     layer_prefix, message);
    // VK_FALSE lets the Vulkan call that raised the report go ahead.
    return VK_FALSE;
}

}  // namespace VULKAN
