/*
 * Makes the decisions of device and swapchain setup as functions of their arguments, without
 * calling Vulkan: which device matches a text, which wanted names are available, and which format,
 * image count, extent and present mode to take. Two further functions turn layout changes into
 * barrier masks and clip scissor rectangles to what Vulkan accepts. No state is shared between
 * them; the one link is that the result of ParseDeviceSelection feeds SelectionMatches, which is
 * meant to be asked per device. Several choices are logged as they are made.
 */
#include "vk_choices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ngl/ngl_table.h"

namespace VULKAN {

// Splits "name;index" at the last separator, so a name may itself contain one: "A;B;3" gives the
// name "A;B" and index 3. Without a separator, or with nothing after it, the whole text is the
// name and no index is set.
DeviceSelection ParseDeviceSelection(const std::string& text)
{
    DeviceSelection selection;
    const size_t separator = text.rfind(';');
    if (separator == std::string::npos || separator + 1 == text.size()) {
        selection.name = text;
        return selection;
    }
    selection.name = text.substr(0, separator);
    selection.has_index = true;
    // Parsing stops at the first character that is not a digit, and text without a leading number
    // yields index 0.
    selection.index = static_cast<uint32_t>(std::strtoul(text.c_str() + separator + 1, nullptr, 10));
    return selection;
}

// Each part left out matches everything, so an empty selection accepts any device, and ";2"
// accepts whatever device sits at position 2. When both are given, both must match.
bool SelectionMatches(const DeviceSelection& selection, const char* device_name, uint32_t position)
{
    const bool name_matches = selection.name.empty() || selection.name == device_name;
    const bool index_matches = !selection.has_index || selection.index == position;
    return name_matches && index_matches;
}

// The result keeps the order of the wanted list and its pointers, so the strings behind that list
// must outlive the result. Names that are not available are dropped without a message.
std::vector<const char*> KeepAvailable(const std::vector<const char*>& wanted,
                                       const std::vector<std::string>& available)
{
    std::vector<const char*> kept;
    for (const char* name : wanted) {
        if (std::find(available.begin(), available.end(), name) != available.end())
            kept.push_back(name);
    }
    return kept;
}

SurfaceFormatChoice ChooseSurfaceFormat(const std::vector<VkSurfaceFormatKHR>& formats)
{
    SurfaceFormatChoice choice;
    // In Vulkan a single undefined entry means the surface has no preference, so a format can be
    // picked freely; the color space keeps its default.
    if (formats.size() == 1 && formats[0].format == VK_FORMAT_UNDEFINED) {
        choice.format = VK_FORMAT_B8G8R8A8_UNORM;
        return choice;
    }
    static const VkFormat preferred[] = {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8_UNORM,
                                         VK_FORMAT_B8G8R8_UNORM};
    // Preference is the outer loop, so it outranks the order of the surface's list: for BGRA at 0
    // and RGBA at 1 the choice is RGBA, logged as #1.
    for (VkFormat wanted : preferred) {
        for (size_t i = 0; i < formats.size(); ++i) {
            if (formats[i].format == wanted) {
                choice.format = wanted;
                choice.color_space = formats[i].colorSpace;
                NGL_log_callback("selected format: #%u\n", static_cast<unsigned>(i));
                return choice;
            }
        }
    }
    NGL_log_callback("Error: none of the available surface formats are supported\n");
    NGL_log_callback("Supported formats:\n");
    for (VkFormat wanted : preferred)
        NGL_log_callback("%d\n", static_cast<int>(wanted));
    // Without a match the choice goes back with its default values, and the log is the only other
    // sign of failure.
    return choice;
}

uint32_t ChooseImageCount(uint32_t min_count, uint32_t max_count)
{
    // Aims for at least two images. A minimum of 3 gives 3, a minimum of 1 gives 2, and only a
    // maximum of exactly 1 forces a single image. A maximum of 0 means no limit in Vulkan and so
    // also leads to 2.
    uint32_t count = min_count > 2 ? min_count : (max_count == 1 ? 1 : 2);
    NGL_log_callback("Chosen Image Count: %u\n", count);
    if (count < 2)
        NGL_log_callback("Error: Image Count <= 1\n");
    return count;
}

// Takes the surface's own size where it has one and the given size otherwise, then limits it to
// the supported range. A requested width of 5000 with a maximum of 4096 becomes 4096.
VkExtent2D ChooseExtent(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t width, uint32_t height)
{
    VkExtent2D extent = capabilities.currentExtent;
    // This width is Vulkan's marker for a surface whose size is set by the swapchain.
    if (extent.width == 0xFFFFFFFFu)
        extent = {width, height};
    // std::clamp is undefined when the upper bound lies below the lower one; taking the larger of
    // the two as upper bound rules that out, and the minimum wins in that case.
    extent.width = std::clamp(extent.width, capabilities.minImageExtent.width,
                              std::max(capabilities.minImageExtent.width, capabilities.maxImageExtent.width));
    extent.height = std::clamp(extent.height, capabilities.minImageExtent.height,
                               std::max(capabilities.minImageExtent.height, capabilities.maxImageExtent.height));
    return extent;
}

VkPresentModeKHR ChoosePresentMode(const std::vector<VkPresentModeKHR>& modes)
{
    std::string line = "presentModes: " + std::to_string(modes.size()) + ": ";
    for (size_t i = 0; i < modes.size(); ++i)
        line += "#" + std::to_string(i) + " - " + std::to_string(static_cast<unsigned>(modes[i])) + ",";
    NGL_log_callback("%s\n", line.c_str());
    const bool immediate = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_IMMEDIATE_KHR) != modes.end();
    // FIFO is the one mode Vulkan requires every presentable surface to support, so the fallback
    // needs no search.
    return immediate ? VK_PRESENT_MODE_IMMEDIATE_KHR : VK_PRESENT_MODE_FIFO_KHR;
}

// The number spells out the bits per channel and does not depend on channel order or sRGB
// encoding; those show only in the name. An unlisted format returns -1 with its numeric value as
// the name.
int32_t SystemColorFormat(VkFormat format, std::string& name)
{
    switch (format) {
    case VK_FORMAT_R8G8B8_UNORM: name = "unorm_rgb"; return 888;
    case VK_FORMAT_R8G8B8_SRGB: name = "unorm_srgb"; return 888;
    case VK_FORMAT_B8G8R8_UNORM: name = "unorm_bgr"; return 888;
    case VK_FORMAT_B8G8R8_SRGB: name = "unorm_sbgr"; return 888;
    case VK_FORMAT_R8G8B8A8_UNORM: name = "unorm_rgba"; return 8888;
    case VK_FORMAT_R8G8B8A8_SRGB: name = "unorm_srgba"; return 8888;
    case VK_FORMAT_B8G8R8A8_UNORM: name = "unorm_bgra"; return 8888;
    case VK_FORMAT_B8G8R8A8_SRGB: name = "unorm_sbgra"; return 8888;
    default: name = std::to_string(static_cast<int>(format)); return -1;
    }
}

// Fills in access masks and stages from the pair of old and new layout. The stage masks are both
// input and output: a pair that sets no stage keeps the caller's value, and an unlisted pair also
// keeps the caller's source access. The correction at the end therefore has to run after the
// switch.
void SetImageBarrierMasks(VkPipelineStageFlags& source_stages, VkPipelineStageFlags& destination_stages,
                          VkImageMemoryBarrier& barrier)
{
    const VkImageLayout old_layout = barrier.oldLayout;
    // The access mask is always replaced, the stage only when one is passed; leaving it out keeps
    // the caller's source stage.
    auto source = [&](VkAccessFlags access, VkPipelineStageFlags stages = 0) {
        barrier.srcAccessMask = access;
        if (stages)
            source_stages = stages;
    };
    // Used for the changes between presentation and color attachment, which transfer no queue
    // ownership.
    auto ignore_families = [&] {
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    };
    switch (barrier.newLayout) {
    // A general layout says nothing about the next use, so destination access and stage remain as
    // the caller set them.
    case VK_IMAGE_LAYOUT_GENERAL:
        switch (old_layout) {
        // Leaving the undefined layout discards the old contents, so there is no earlier write to
        // make available and the source access is 0.
        case VK_IMAGE_LAYOUT_UNDEFINED: source(0); break;
        case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL: source(VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT); break;
        case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL: source(VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT); break;
        case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL: source(VK_ACCESS_SHADER_READ_BIT); break;
        case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL: source(VK_ACCESS_TRANSFER_WRITE_BIT); break;
        // A preinitialized image was written by the host, and host writes are only covered when
        // the source stage is the host stage.
        case VK_IMAGE_LAYOUT_PREINITIALIZED: source(VK_ACCESS_HOST_WRITE_BIT, VK_PIPELINE_STAGE_HOST_BIT); break;
        default: break;
        }
        break;
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
        barrier.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        destination_stages = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        switch (old_layout) {
        case VK_IMAGE_LAYOUT_UNDEFINED: source(0); break;
        case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL: source(VK_ACCESS_SHADER_READ_BIT); break;
        case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL: source(VK_ACCESS_TRANSFER_READ_BIT); break;
        case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL: source(VK_ACCESS_TRANSFER_WRITE_BIT); break;
        case VK_IMAGE_LAYOUT_PREINITIALIZED: source(VK_ACCESS_HOST_WRITE_BIT, VK_PIPELINE_STAGE_HOST_BIT); break;
        case VK_IMAGE_LAYOUT_PRESENT_SRC_KHR:
            // Waiting at color output ties this transition to the stage where a frame's rendering
            // first touches the image.
            source(VK_ACCESS_MEMORY_READ_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
            ignore_families();
            break;
        default: break;
        }
        break;
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL:
        barrier.dstAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
        destination_stages = VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
        switch (old_layout) {
        case VK_IMAGE_LAYOUT_UNDEFINED:
        case VK_IMAGE_LAYOUT_GENERAL: source(0); break;
        case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL: source(VK_ACCESS_SHADER_READ_BIT); break;
        case VK_IMAGE_LAYOUT_PREINITIALIZED: source(VK_ACCESS_HOST_WRITE_BIT, VK_PIPELINE_STAGE_HOST_BIT); break;
        default: break;
        }
        break;
    case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL:
        // Covers both ways a fragment shader can read the image: as a sampled texture or as an
        // input attachment.
        barrier.dstAccessMask = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_INPUT_ATTACHMENT_READ_BIT;
        destination_stages = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
        switch (old_layout) {
        case VK_IMAGE_LAYOUT_UNDEFINED: source(0); break;
        case VK_IMAGE_LAYOUT_GENERAL: source(VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT); break;
        case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL: source(VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT); break;
        case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL: source(VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT); break;
        case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL: source(VK_ACCESS_TRANSFER_READ_BIT); break;
        case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL:
            // The copy that filled the image runs in the transfer stage, so the shader read waits
            // for exactly that stage, whatever the caller passed.
            source(VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
            break;
        default: break;
        }
        break;
    case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL:
        barrier.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        destination_stages = VK_PIPELINE_STAGE_TRANSFER_BIT;
        switch (old_layout) {
        case VK_IMAGE_LAYOUT_GENERAL: source(0); break;
        case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL: source(VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT); break;
        case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL:
            source(VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_INPUT_ATTACHMENT_READ_BIT);
            break;
        case VK_IMAGE_LAYOUT_PREINITIALIZED: source(VK_ACCESS_HOST_WRITE_BIT, VK_PIPELINE_STAGE_HOST_BIT); break;
        case VK_IMAGE_LAYOUT_PRESENT_SRC_KHR: source(VK_ACCESS_MEMORY_READ_BIT); break;
        default: break;
        }
        break;
    case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL:
        barrier.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        destination_stages = VK_PIPELINE_STAGE_TRANSFER_BIT;
        switch (old_layout) {
        case VK_IMAGE_LAYOUT_UNDEFINED: source(0); break;
        case VK_IMAGE_LAYOUT_PREINITIALIZED: source(VK_ACCESS_HOST_WRITE_BIT, VK_PIPELINE_STAGE_HOST_BIT); break;
        default: break;
        }
        break;
    case VK_IMAGE_LAYOUT_PRESENT_SRC_KHR:
        barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT;
        switch (old_layout) {
        case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
            source(VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
            // Nothing later in this queue has to wait for the image, so the destination is the
            // bottom of the pipe. Its memory-read access is exempt from the correction below, and
            // the stage stays.
            destination_stages = VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
            ignore_families();
            break;
        case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL: source(VK_ACCESS_TRANSFER_READ_BIT); break;
        default: break;
        }
        break;
    default: break;
    }
    // Top and bottom of pipe perform no memory access: a side that names an access there would be
    // refused by the validation layer, so it waits on every stage instead.
    if (barrier.srcAccessMask && (source_stages & (VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT | VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT)))
        source_stages = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    // Memory read is masked out first because Vulkan allows that access with any stage; the change
    // to the present layout relies on this.
    if ((barrier.dstAccessMask & ~VK_ACCESS_MEMORY_READ_BIT) &&
        (destination_stages & (VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT | VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT)))
        destination_stages = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
}

// Vulkan rejects negative scissor offsets and an offset plus extent beyond the signed 32-bit
// range. The rectangle holds x, y, width and height, and each axis is clipped on its own.
VkRect2D ClipScissor(const int32_t* rectangle)
{
    const auto clip = [](int32_t offset, int32_t size, int32_t& clipped_offset) {
        // The end is computed in 64 bits so that the sum cannot overflow, then capped: offset
        // 2147483600 with size 100 ends at 2147483647 and leaves 47. A negative size counts as 0.
        const int64_t end = std::min<int64_t>(int64_t(offset) + std::max(0, size), INT32_MAX);
        clipped_offset = std::max(0, offset);
        // The part before 0 is cut from the size, not shifted: offset -10 with size 100 gives
        // offset 0 and extent 90. A span wholly before 0, such as offset -50 with size 20, gives
        // extent 0.
        return uint32_t(std::max<int64_t>(0, end - clipped_offset));
    };
    VkRect2D scissor = {};
    scissor.extent.width = clip(rectangle[0], rectangle[2], scissor.offset.x);
    scissor.extent.height = clip(rectangle[1], rectangle[3], scissor.offset.y);
    return scissor;
}

}  // namespace VULKAN
