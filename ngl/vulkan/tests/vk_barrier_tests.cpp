// Barrier ranges and image barriers, without a device.
#include <gtest/gtest.h>

#include "vk_barriers.h"

namespace {

// A row gives the input of MergeTextureBarriers and the ranges it must return. Both lists are
// compared position by position, so the order of the barriers and of the resulting ranges is part
// of the expectation.
struct MergeCase
{
    const char* name;
    std::vector<NGL_texture_barrier> barriers;  // texture 2 is a cube
    // Braces fill a range as texture, old state, new state, first level, level count, first layer,
    // layer count. {1, 0, 6, 0, 3, 0, 1} is therefore texture 1 going from state 0 to 6, levels 0
    // to 2, layer 0.
    std::vector<VULKAN::VK_barrier_range> expected;
};

// Lives in the unnamed namespace, where argument-dependent lookup from inside gtest's templates
// does not reach. The test therefore writes a == b itself within EXPECT_TRUE instead of handing
// the ranges to EXPECT_EQ.
bool operator==(const VULKAN::VK_barrier_range& a, const VULKAN::VK_barrier_range& b)
{
    return a.m_texture == b.m_texture && a.m_old_state == b.m_old_state && a.m_new_state == b.m_new_state &&
           a.m_first_level == b.m_first_level && a.m_level_count == b.m_level_count &&
           a.m_first_layer == b.m_first_layer && a.m_layer_count == b.m_layer_count;
}

// texture, level, layer, face, old, new
NGL_texture_barrier B(int32_t texture, int32_t level, int32_t layer, int32_t face, int32_t old_state = 0,
                      int32_t new_state = 6)
{
    // The default states 0 and 6 are equal for barriers that leave them out, so in those rows only
    // the texture and the subresource decide whether two barriers join.
    return {texture, level, layer, face, old_state, new_state};
}

TEST(VulkanBarrierMerge, SubresourcesBecomeRanges)
{
    // Cube faces are flattened to image layers as layer * 6 + face: layer 1 with faces 0 and 1
    // gives 6 and 7, hence first layer 6, count 2. A range has to stay a full rectangle of levels
    // and layers. With levels 0 and 1 of layer 0 already joined, adding level 0 of layer 1 would
    // also cover level 1 of layer 1, which no barrier named, so it starts a range of its own.
    const MergeCase cases[] = {
        {"three levels of one layer become one range", {B(1, 0, 0, 0), B(1, 1, 0, 0), B(1, 2, 0, 0)},
         {{1, 0, 6, 0, 3, 0, 1}}},
        {"six faces of a cube become one range of six layers",
         {B(2, 0, 0, 0), B(2, 0, 0, 1), B(2, 0, 0, 2), B(2, 0, 0, 3), B(2, 0, 0, 4), B(2, 0, 0, 5)},
         {{2, 0, 6, 0, 1, 0, 6}}},
        {"a cube's second layer starts at image layer 6", {B(2, 0, 1, 0), B(2, 0, 1, 1)}, {{2, 0, 6, 0, 1, 6, 2}}},
        {"layers of a plain texture become one range", {B(1, 0, 0, 0), B(1, 0, 1, 0)}, {{1, 0, 6, 0, 1, 0, 2}}},
        {"a skipped level starts a new range", {B(1, 0, 0, 0), B(1, 2, 0, 0)},
         {{1, 0, 6, 0, 1, 0, 1}, {1, 0, 6, 2, 1, 0, 1}}},
        {"other states do not merge", {B(1, 0, 0, 0, 0, 6), B(1, 1, 0, 0, 3, 6)},
         {{1, 0, 6, 0, 1, 0, 1}, {1, 3, 6, 1, 1, 0, 1}}},
        {"other textures do not merge", {B(1, 0, 0, 0), B(3, 1, 0, 0)}, {{1, 0, 6, 0, 1, 0, 1}, {3, 0, 6, 1, 1, 0, 1}}},
        {"a range of levels does not grow by a layer", {B(1, 0, 0, 0), B(1, 1, 0, 0), B(1, 0, 1, 0)},
         {{1, 0, 6, 0, 2, 0, 1}, {1, 0, 6, 0, 1, 1, 1}}},
        {"unknown old states merge like known ones", {B(1, 0, 0, 0, -1, 0), B(1, 1, 0, 0, -1, 0)},
         {{1, -1, 0, 0, 2, 0, 1}}},
    };
    for (const MergeCase& c : cases) {
        // The merge learns from this callback which textures are cubes. Texture 2 is the only one,
        // matching the rows above that use faces.
        const auto ranges = VULKAN::MergeTextureBarriers(c.barriers, [](int32_t texture) { return texture == 2; });
        EXPECT_EQ(ranges.size(), c.expected.size()) << c.name;
        // The size check before this does not stop the test, so the loop ends at the shorter list
        // and a wrong count cannot index past either vector.
        for (size_t i = 0; i < std::min(ranges.size(), c.expected.size()); ++i)
            EXPECT_TRUE(ranges[i] == c.expected[i]) << c.name << ", range " << i;
    }
}

TEST(VulkanBarrierMerge, ImageBarrierTakesLayoutsAccessAndStagesFromTheStates)
{
    struct Case
    {
        const char* name;
        int32_t old_state, new_state;
        // Layout the texture holds before the call. The old layout of the barrier comes from here,
        // not from the old state, which is why an unknown old state still gives a usable barrier.
        VkImageLayout recorded;
        VkImageLayout old_layout, new_layout;
        VkAccessFlags source_access, destination_access;
        VkPipelineStageFlags source_stages, destination_stages;
    };
    // TextureBarrier adds its stages to the masks it is given, so these starting bits remain in
    // the expected values. A state that is unknown adds nothing: old state -1 leaves the source
    // mask at top alone.
    const VkPipelineStageFlags top = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, bottom = VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
    // Old states -1 and 42 both give source access 0. An unknown new state falls back to the
    // general layout with destination access 0 and leaves the destination mask at bottom.
    const Case cases[] = {
        {"colour target to sampled", 0, 6, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
         VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
         VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT,
         top | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, bottom | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT},
        {"unknown old state keeps the recorded layout", -1, 9, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL, 0,
         VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT, top, bottom | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT},
        {"an out-of-range old state is unknown too", 42, 3, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_UNDEFINED,
         VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, 0,
         VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, top,
         bottom | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT},
        {"unknown new state goes to general without access", 6, -1, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL, VK_ACCESS_SHADER_READ_BIT, 0,
         top | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, bottom},
    };
    for (const Case& c : cases) {
        VULKAN::VK_texture texture;
        texture.m_layout = c.recorded;
        // Set afresh for every case: the masks accumulate, and bits from an earlier case would
        // otherwise show up in the next comparison.
        VkPipelineStageFlags source = top, destination = bottom;
        const VkImageMemoryBarrier barrier =
            VULKAN::TextureBarrier({1, c.old_state, c.new_state, 0, 1, 0, 1}, texture, source, destination);
        EXPECT_EQ(barrier.oldLayout, c.old_layout) << c.name;
        EXPECT_EQ(barrier.newLayout, c.new_layout) << c.name;
        EXPECT_EQ(barrier.srcAccessMask, c.source_access) << c.name;
        EXPECT_EQ(barrier.dstAccessMask, c.destination_access) << c.name;
        EXPECT_EQ(source, c.source_stages) << c.name;
        EXPECT_EQ(destination, c.destination_stages) << c.name;
        // The call also writes the new layout back to the texture. A following barrier on the same
        // texture takes its old layout from there, so skipping this update would make it start
        // from a stale one.
        EXPECT_EQ(texture.m_layout, c.new_layout) << c.name << ": the recorded layout follows";
    }
}

// The mark changes how the read-only depth state is translated for one barrier: the source access
// names an input attachment read in place of a shader read. The barrier that uses the mark clears
// it.
TEST(VulkanBarrierMerge, InputAttachmentMarkIsConsumedOnce)
{
    VULKAN::VK_texture depth;
    depth.m_aspect = VK_IMAGE_ASPECT_DEPTH_BIT;
    depth.m_input_attachment_mark = true;
    // The stage masks are needed for the call but are not checked here, so they start empty.
    VkPipelineStageFlags source = 0, destination = 0;
    const VULKAN::VK_barrier_range range = {1, NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE, NGL_DEPTH_ATTACHMENT,
                                            0, 1, 0, 1};
    const VkImageMemoryBarrier first = VULKAN::TextureBarrier(range, depth, source, destination);
    EXPECT_EQ(first.srcAccessMask, VkAccessFlags(VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
                                                 VK_ACCESS_INPUT_ATTACHMENT_READ_BIT));
    EXPECT_FALSE(depth.m_input_attachment_mark);
    // Same range and same texture as before. With the mark gone, the source access is back to the
    // shader read.
    const VkImageMemoryBarrier second = VULKAN::TextureBarrier(range, depth, source, destination);
    EXPECT_EQ(second.srcAccessMask, VkAccessFlags(VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_SHADER_READ_BIT));
    // The aspect is taken from the texture's m_aspect; the range itself supplies only levels and
    // layers.
    EXPECT_EQ(first.subresourceRange.aspectMask, VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT));
}

}  // namespace
