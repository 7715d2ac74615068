// The decisions creation takes from the driver's answers, fed answers lavapipe never gives.
#include <gtest/gtest.h>

#include "vk_choices.h"
#include "vk_fixture.h"

namespace {

using VULKAN::DeviceSelection;

// The part after the last ';' is a position only if a number follows. In "a;b;2" the name keeps
// its inner ';' and becomes "a;b" with index 2. In "llvmpipe;" nothing follows, so the whole text,
// ';' included, is the name.
TEST(VulkanChoiceTest, DeviceSelectionSplitsAtTheLastSemicolon)
{
    struct Case
    {
        const char* text;
        const char* name;
        bool has_index;
        // Stays 0 when has_index is false, so the flag has to be consulted to tell "no position
        // given" from position 0.
        uint32_t index;
    };
    const Case cases[] = {
        {"", "", false, 0},
        {"llvmpipe", "llvmpipe", false, 0},
        {"llvmpipe;1", "llvmpipe", true, 1},
        {"a;b;2", "a;b", true, 2},
        {"llvmpipe;", "llvmpipe;", false, 0},  // a closing ';' belongs to the name
        {";0", "", true, 0},
    };
    for (const Case& test : cases) {
        const DeviceSelection selection = VULKAN::ParseDeviceSelection(test.text);
        EXPECT_EQ(selection.name, test.name) << test.text;
        EXPECT_EQ(selection.has_index, test.has_index) << test.text;
        EXPECT_EQ(selection.index, test.index) << test.text;
    }
}

TEST(VulkanChoiceTest, SelectionNeedsNameAndPosition)
{
    // With a position given, name and position must both match: "gpu" at 0 fails on the position
    // and "gpu2" at 1 on the name, since names are compared whole and not as prefixes.
    const DeviceSelection second = VULKAN::ParseDeviceSelection("gpu;1");
    EXPECT_FALSE(VULKAN::SelectionMatches(second, "gpu", 0));
    EXPECT_TRUE(VULKAN::SelectionMatches(second, "gpu", 1));
    EXPECT_FALSE(VULKAN::SelectionMatches(second, "gpu2", 1));
    EXPECT_TRUE(VULKAN::SelectionMatches(VULKAN::ParseDeviceSelection(""), "anything", 3));
    // The closing ';' became part of the name, so "gpu;" is compared with "gpu" and differs.
    EXPECT_FALSE(VULKAN::SelectionMatches(VULKAN::ParseDeviceSelection("gpu;"), "gpu", 0));
}

TEST(VulkanChoiceTest, SurfaceFormatRule)
{
    LoggedLines().clear();
    // This is a plain TEST without the fixture, so it empties the captured lines and installs the
    // capturing callback itself. The Logged checks below depend on both.
    NGL_log_callback = CaptureLog;
    const VkColorSpaceKHR srgb = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    const VkColorSpaceKHR other = VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT;

    // In Vulkan a single entry with an undefined format means that the surface has no preference,
    // so the choice is free and falls on B8G8R8A8_UNORM.
    VULKAN::SurfaceFormatChoice choice = VULKAN::ChooseSurfaceFormat({{VK_FORMAT_UNDEFINED, srgb}});
    EXPECT_EQ(choice.format, VK_FORMAT_B8G8R8A8_UNORM);
    std::string name;
    EXPECT_EQ(VULKAN::SystemColorFormat(choice.format, name), 8888);
    EXPECT_EQ(name, "unorm_bgra");

    // lavapipe on Xvfb: B8G8R8A8_SRGB, then B8G8R8A8_UNORM.
    choice = VULKAN::ChooseSurfaceFormat({{VK_FORMAT_B8G8R8A8_SRGB, srgb}, {VK_FORMAT_B8G8R8A8_UNORM, other}});
    // The first entry is passed over because it is the SRGB variant. The colour space is taken
    // from the chosen entry, here the extended one, and plays no part in the decision. The logged
    // "#1" is the zero-based position in the driver's list.
    EXPECT_EQ(choice.format, VK_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(choice.color_space, other);
    EXPECT_TRUE(Logged("selected format: #1\n"));

    choice = VULKAN::ChooseSurfaceFormat({{VK_FORMAT_B8G8R8_UNORM, srgb}, {VK_FORMAT_R8G8B8A8_UNORM, srgb}});
    EXPECT_EQ(choice.format, VK_FORMAT_R8G8B8A8_UNORM);

    // Clears the lines of the successful choices, so the messages checked next come from the
    // failing one.
    LoggedLines().clear();
    choice = VULKAN::ChooseSurfaceFormat({{VK_FORMAT_R16G16B16A16_SFLOAT, other}});
    // When no offered format is usable the function still returns a complete pair, R8G8B8A8_UNORM
    // with the nonlinear sRGB space, although the surface offered neither. The error line is the
    // sign that this fallback was taken.
    EXPECT_EQ(choice.format, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(choice.color_space, srgb);
    EXPECT_TRUE(Logged("Error: none of the available surface formats are supported\n"));
    EXPECT_TRUE(Logged("37\n"));  // R8G8B8A8_UNORM among the preferred formats listed

    EXPECT_EQ(VULKAN::SystemColorFormat(VK_FORMAT_R8G8B8_SRGB, name), 888);
    EXPECT_EQ(name, "unorm_srgb");
    // An unsupported format yields -1, and the name becomes its enum value in decimal, 97 for
    // R16G16B16A16_SFLOAT. The string is overwritten by the call, so nothing of the previous name
    // remains.
    EXPECT_EQ(VULKAN::SystemColorFormat(VK_FORMAT_R16G16B16A16_SFLOAT, name), -1);
    EXPECT_EQ(name, "97");
}

TEST(VulkanChoiceTest, ImageCountAndPresentMode)
{
    LoggedLines().clear();
    NGL_log_callback = CaptureLog;
    // The first argument is the wanted minimum and the second the upper limit. A minimum of 1 is
    // raised to 2 if the limit allows it, so (1, 8) gives 2, while (1, 1) has to stay at 1.
    EXPECT_EQ(VULKAN::ChooseImageCount(3, 3), 3u);
    EXPECT_EQ(VULKAN::ChooseImageCount(2, 8), 2u);
    EXPECT_EQ(VULKAN::ChooseImageCount(1, 8), 2u);
    // Has to come before the (1, 1) call, because the captured lines are not cleared in between
    // and that call logs this very error.
    EXPECT_FALSE(Logged("Error: Image Count <= 1\n"));
    EXPECT_EQ(VULKAN::ChooseImageCount(1, 1), 1u);
    EXPECT_TRUE(Logged("Error: Image Count <= 1\n"));

    // Immediate is taken when offered, otherwise FIFO. Mailbox is not chosen even when it is
    // listed first.
    EXPECT_EQ(VULKAN::ChoosePresentMode({VK_PRESENT_MODE_FIFO_KHR}), VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_EQ(VULKAN::ChoosePresentMode({VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_FIFO_KHR}),
              VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_EQ(VULKAN::ChoosePresentMode({VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR}),
              VK_PRESENT_MODE_IMMEDIATE_KHR);
    // The line holds the number of modes, then position and enum value of each: FIFO is 2 and
    // immediate is 0, in the order the driver listed them.
    EXPECT_TRUE(Logged("presentModes: 2: #0 - 2,#1 - 0,\n"));
}

TEST(VulkanChoiceTest, ExtentFollowsTheSurfaceOrTheRequest)
{
    VkSurfaceCapabilitiesKHR capabilities{};
    capabilities.currentExtent = {300, 200};
    capabilities.minImageExtent = {1, 1};
    capabilities.maxImageExtent = {4096, 4096};
    // The surface states its own size, 300 x 200, so the requested 64 x 64 is ignored.
    VkExtent2D extent = VULKAN::ChooseExtent(capabilities, 64, 64);
    EXPECT_EQ(extent.width, 300u);
    EXPECT_EQ(extent.height, 200u);

    // This special value means that the swapchain decides the size. The request is then used,
    // clamped separately per axis: 64 lies below the minimum width of 100 and above the maximum
    // height of 50, so one call covers both bounds.
    capabilities.currentExtent = {0xFFFFFFFFu, 0xFFFFFFFFu};
    capabilities.minImageExtent = {100, 1};
    capabilities.maxImageExtent = {4096, 50};
    extent = VULKAN::ChooseExtent(capabilities, 64, 64);
    EXPECT_EQ(extent.width, 100u);  // raised to the minimum
    EXPECT_EQ(extent.height, 50u);  // limited to the maximum
}

// SetImageBarrierMasks derives access and stage masks from the two layouts. Vulkan requires the
// stages to support the access they are paired with; a colour attachment write together with top
// of pipe would be invalid, as that stage performs no access.
TEST(VulkanChoiceTest, BarrierMasksNameStagesThatPerformTheAccess)
{
    struct Case
    {
        VkImageLayout from;
        VkImageLayout to;
        VkAccessFlags source_access;
        VkAccessFlags destination_access;
        VkPipelineStageFlags source_stages;
        VkPipelineStageFlags destination_stages;
    };
    // The source stage depends on the pair of layouts and not on the old one alone. Leaving the
    // colour attachment layout waits on the colour output stage when going to present, but on all
    // commands when going to a transfer source.
    const Case cases[] = {
        {VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, 0, VK_ACCESS_MEMORY_READ_BIT,
         VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT},
        {VK_IMAGE_LAYOUT_PREINITIALIZED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_ACCESS_HOST_WRITE_BIT,
         VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT},
        {VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT,
         VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_INPUT_ATTACHMENT_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
         VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT},
        // The table leaves top of pipe for these sources; they wait on every stage instead.
        {VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
         VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
         VK_PIPELINE_STAGE_TRANSFER_BIT},
        {VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_ACCESS_TRANSFER_READ_BIT,
         VK_ACCESS_MEMORY_READ_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT},
        {VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
         VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_MEMORY_READ_BIT,
         VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT},
    };
    for (const Case& test : cases) {
        VkImageMemoryBarrier barrier{};
        barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
        barrier.oldLayout = test.from;
        barrier.newLayout = test.to;
        // Default stages for the call. Unlike TextureBarrier, this function replaces them where it
        // knows better: for the preinitialized source the expected mask is the host stage alone,
        // without top of pipe.
        VkPipelineStageFlags source = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
        VkPipelineStageFlags destination = VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
        // Reads oldLayout and newLayout from the barrier, so these must be set first, and fills
        // the access masks in the same struct.
        VULKAN::SetImageBarrierMasks(source, destination, barrier);
        EXPECT_EQ(barrier.srcAccessMask, test.source_access) << test.from << " -> " << test.to;
        EXPECT_EQ(barrier.dstAccessMask, test.destination_access) << test.from << " -> " << test.to;
        EXPECT_EQ(source, test.source_stages) << test.from << " -> " << test.to;
        EXPECT_EQ(destination, test.destination_stages) << test.from << " -> " << test.to;
    }
}

// Vulkan does not accept negative scissor offsets, so ClipScissor moves the corner to 0 and
// shortens the extent by the part that was cut off, keeping the far edge where it was.
TEST(VulkanChoiceTest, ScissorKeepsTheVisiblePartOfTheRectangle)
{
    struct Case
    {
        // Given as x, y, width, height, all signed, so that a rectangle may start outside the
        // target or have a negative size.
        int32_t rectangle[4];
        VkRect2D scissor;
    };
    // For x -80 and width 480 the right edge is at 400, so the result is offset 0, width 400. It
    // is not cut to the 320 of the target, whose size the function is not given. With -50 and 30
    // the edge lies at -20 and the width becomes 0, not a huge unsigned number. In the last row
    // the width drops from 10 to 2, so that offset plus width is exactly INT32_MAX.
    const Case cases[] = {
        {{10, 20, 30, 40}, {{10, 20}, {30, 40}}},
        {{-80, -45, 480, 270}, {{0, 0}, {400, 225}}},  // a 480 x 270 mosaic centred in 320 x 180
        {{-50, 5, 30, 10}, {{0, 5}, {0, 10}}},        // wholly left of the target
        {{0, 0, -5, 7}, {{0, 0}, {0, 7}}},
        {{INT32_MAX - 2, 0, 10, 1}, {{INT32_MAX - 2, 0}, {2, 1}}},  // offset + size fits 32 bits
    };
    for (const Case& test : cases) {
        const VkRect2D scissor = VULKAN::ClipScissor(test.rectangle);
        // Adds the input rectangle to a failure message, because the comparisons below print only
        // single numbers.
        SCOPED_TRACE(testing::Message() << test.rectangle[0] << "," << test.rectangle[1] << " " << test.rectangle[2]
                                        << "x" << test.rectangle[3]);
        // VkRect2D is a plain C struct without operator==, so its members are compared one at a
        // time.
        EXPECT_EQ(scissor.offset.x, test.scissor.offset.x);
        EXPECT_EQ(scissor.offset.y, test.scissor.offset.y);
        EXPECT_EQ(scissor.extent.width, test.scissor.extent.width);
        EXPECT_EQ(scissor.extent.height, test.scissor.extent.height);
    }
}

}  // namespace
