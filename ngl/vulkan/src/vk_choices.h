// The decisions creation takes from what the driver answers, apart from the driver calls, so
// that tests can feed them answers that lavapipe never gives.
#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>
#include <string>
#include <vector>

namespace VULKAN {

// "name[;index]": the part before the last ';' is the name and the part after it the index,
// unless that ';' ends the text, which is then the name as a whole.
struct DeviceSelection
{
    std::string name;  // empty: any name
    bool has_index = false;
    uint32_t index = 0;
};
DeviceSelection ParseDeviceSelection(const std::string& text);
bool SelectionMatches(const DeviceSelection& selection, const char* device_name, uint32_t position);

// Layers and extensions kept: each wanted name that is available, in wanted order.
std::vector<const char*> KeepAvailable(const std::vector<const char*>& wanted,
                                       const std::vector<std::string>& available);

struct SurfaceFormatChoice
{
    VkFormat format = VK_FORMAT_R8G8B8A8_UNORM;
    VkColorSpaceKHR color_space = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
};
// A single UNDEFINED entry gives B8G8R8A8_UNORM; otherwise the first of R8G8B8A8_UNORM,
// B8G8R8A8_UNORM, R8G8B8_UNORM, B8G8R8_UNORM that the surface lists, else the default. Logs.
SurfaceFormatChoice ChooseSurfaceFormat(const std::vector<VkSurfaceFormatKHR>& formats);

// The minimum when it is above 2, else 2, or 1 when the maximum is 1. max_count already holds
// the larger of the reported maximum and minimum. Logs the choice.
uint32_t ChooseImageCount(uint32_t min_count, uint32_t max_count);
VkExtent2D ChooseExtent(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t width, uint32_t height);
// IMMEDIATE when offered, else FIFO. Logs the modes.
VkPresentModeKHR ChoosePresentMode(const std::vector<VkPresentModeKHR>& modes);

// The value and name of property 29 for a swap-chain format: 888 or 8888 with its name, else -1
// and the VkFormat number.
int32_t SystemColorFormat(VkFormat format, std::string& name);

// The stage and access masks of a layout transition; the caller starts with source stages top of
// pipe, destination stages bottom of pipe and no access. Some transitions from or to PRESENT_SRC
// set the queue families to ignored.
void SetImageBarrierMasks(VkPipelineStageFlags& source_stages, VkPipelineStageFlags& destination_stages,
                          VkImageMemoryBarrier& barrier);

// The scissor of an x, y, width, height rectangle: the part between 0 and the largest 32-bit
// coordinate, which is all Vulkan accepts (a rectangle partly left of or above the target, as a
// mosaic centred in a smaller window is, keeps its visible part). Negative sizes count as 0.
VkRect2D ClipScissor(const int32_t* rectangle);

}  // namespace VULKAN
