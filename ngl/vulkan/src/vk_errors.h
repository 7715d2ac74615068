// The back end's error-log convention and the validation layer's message sink.
#pragma once

#include <vulkan/vulkan.h>

namespace VULKAN {

// Logs "glVkError: %d line: %d func: %s" for a result other than success; true on success.
// The line is a number fixed per call site (the source line).
bool VkCheck(VkResult result, int line, const char* func);
#define VK_CHECK(call, func) ::VULKAN::VkCheck((call), __LINE__, (func))

// The debug-report callback: logs "[<prefix>] Validation layer: <layer> Message: <message>".
VKAPI_ATTR VkBool32 VKAPI_CALL DebugReportCallback(VkDebugReportFlagsEXT flags, VkDebugReportObjectTypeEXT type,
                                                   uint64_t object, size_t location, int32_t code,
                                                   const char* layer_prefix, const char* message, void* user);

// The prefix the callback prints for the flags: " INFO ", " WARNING ", " PERFORMANCE WARNING ",
// " ERROR ", " DEBUG " for each flag set, " UNKNOWN " for none.
const char* DebugReportPrefix(VkDebugReportFlagsEXT flags, char* buffer, unsigned size);

}  // namespace VULKAN
