// Render-pass plans of general graphics jobs: layouts from the usage lists, load and store
// operations, clear values, subpass references and the dependencies between consecutive subpasses.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ngl/ngl_table.h"
#include "vk_render_pass.h"

using namespace VULKAN;

namespace {

// Checks the render pass plans made from job descriptors, without a device: attachment layouts and
// load operations, clear values, subpass references and dependencies. Job and Textures build the
// two inputs, PlanRenderPass fills a plan, and the tests read its fields or the Vulkan
// descriptions derived from it. Only the test of refused jobs installs CaptureLog, and it puts the
// earlier callback back when done. Messages are joined into one string there, because it searches
// for a fragment and not for a whole line.
std::string g_log;
void CaptureLog(const char* format, ...)
{
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    g_log += line;
}

// loads[j] belongs to attachment j, and usages[i][j] says how subpass i uses attachment j. Reading
// one column downwards therefore gives the life of one attachment through the pass. Subpasses are
// named by their index, such as "subpass 2".
NGL_job_descriptor Job(const std::vector<int32_t>& loads, const std::vector<std::vector<int32_t>>& usages)
{
    NGL_job_descriptor job;
    for (size_t j = 0; j < loads.size(); ++j) {
        NGL_attachment attachment;
        attachment.m_texture = int32_t(j + 1);
        attachment.m_load_action = loads[j];
        job.m_attachments.push_back(attachment);
    }
    for (size_t i = 0; i < usages.size(); ++i)
        job.m_subpasses.push_back({"subpass " + std::to_string(i), usages[i]});
    return job;
}

std::vector<VK_attachment_texture> Textures(size_t count)
{
    std::vector<VK_attachment_texture> textures(count);
    for (size_t j = 0; j < count; ++j) {
        textures[j].m_format = VK_FORMAT_R8G8B8A8_UNORM;
        // The red component carries the attachment's number, so a test can tell whose clear value
        // it finds.
        textures[j].m_clear_value.color.float32[0] = float(j);
    }
    return textures;
}

TEST(RenderPassPlan, OneSubpassHasNoDependencyAndLoadedAttachmentsNoClearValues)
{
    VK_render_pass_plan plan;
    ASSERT_TRUE(PlanRenderPass(Job({NGL_LOAD_KEEP, NGL_LOAD_KEEP}, {{NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT}}),
                               Textures(2), plan));
    EXPECT_TRUE(plan.m_dependencies.empty());
    EXPECT_TRUE(plan.m_clear_values.empty());
    ASSERT_EQ(plan.m_attachments.size(), 2u);
    EXPECT_EQ(plan.m_attachments[0].loadOp, VK_ATTACHMENT_LOAD_OP_LOAD);
    // A kept attachment must start in the layout of its first use. Starting from UNDEFINED would
    // let Vulkan drop the contents that the load operation is meant to keep.
    EXPECT_EQ(plan.m_attachments[0].initialLayout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(plan.m_attachments[1].initialLayout, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(plan.m_attachments[1].finalLayout, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(plan.m_subpasses[0].m_color_attachments, std::vector<uint32_t>{0});
    EXPECT_EQ(plan.m_subpasses[0].m_depth_attachments, std::vector<uint32_t>{1});
    const auto descriptions = plan.Descriptions();
    ASSERT_EQ(descriptions.size(), 1u);
    EXPECT_EQ(descriptions[0].colorAttachmentCount, 1u);
    // An assertion and not an expectation, because the next line reads through the pointer.
    ASSERT_NE(descriptions[0].pDepthStencilAttachment, nullptr);
    EXPECT_EQ(descriptions[0].pDepthStencilAttachment->attachment, 1u);
}

// Vulkan looks clear values up by attachment number, so clearing only attachment 1 still needs an
// entry for attachment 0. The list is therefore either empty, when nothing is cleared, or as long
// as the attachments.
TEST(RenderPassPlan, OneClearedAttachmentKeepsEveryClearValue)
{
    VK_render_pass_plan plan;
    ASSERT_TRUE(PlanRenderPass(Job({NGL_LOAD_KEEP, NGL_LOAD_CLEAR}, {{NGL_COLOR_ATTACHMENT, NGL_COLOR_ATTACHMENT}}),
                               Textures(2), plan));
    ASSERT_EQ(plan.m_clear_values.size(), 2u);
    // 1.0 is the red that Textures gave to attachment 1, which shows that the values were not
    // shifted or swapped.
    EXPECT_EQ(plan.m_clear_values[1].color.float32[0], 1.0f);
    EXPECT_EQ(plan.m_attachments[1].loadOp, VK_ATTACHMENT_LOAD_OP_CLEAR);
}

TEST(RenderPassPlan, ThreeSubpassesGiveTwoByRegionDependencies)
{
    VK_render_pass_plan plan;
    ASSERT_TRUE(PlanRenderPass(
        Job({NGL_LOAD_CLEAR}, {{NGL_COLOR_ATTACHMENT}, {NGL_COLOR_ATTACHMENT}, {NGL_COLOR_ATTACHMENT}}), Textures(1),
        plan));
    ASSERT_EQ(plan.m_dependencies.size(), 2u);
    // Each dependency joins a subpass to the next: 0 to 1, then 1 to 2. A pass with n subpasses
    // has n - 1 of them.
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(plan.m_dependencies[i].srcSubpass, i);
        EXPECT_EQ(plan.m_dependencies[i].dstSubpass, i + 1);
        EXPECT_EQ(plan.m_dependencies[i].dependencyFlags, VkDependencyFlags(VK_DEPENDENCY_BY_REGION_BIT));
    }
    EXPECT_EQ(plan.m_subpasses[2].m_name, "subpass 2");
}

TEST(RenderPassPlan, ColourThenInputEndsShaderReadableWithAColourToFragmentDependency)
{
    VK_render_pass_plan plan;
    ASSERT_TRUE(PlanRenderPass(Job({NGL_LOAD_CLEAR, NGL_LOAD_CLEAR},
                                   {{NGL_COLOR_ATTACHMENT, NGL_SHADER_RESOURCE},
                                    {NGL_READ_ONLY_INPUT_ATTACHMENT, NGL_COLOR_ATTACHMENT}}),
                               Textures(2), plan));
    // Attachment 0 is drawn to in the first subpass and read in the second, and the last use
    // decides the layout it ends in.
    EXPECT_EQ(plan.m_attachments[0].finalLayout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    ASSERT_EQ(plan.m_dependencies.size(), 1u);
    const VkSubpassDependency& dependency = plan.m_dependencies[0];
    EXPECT_TRUE(dependency.srcStageMask & VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    EXPECT_TRUE(dependency.srcAccessMask & VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
    EXPECT_TRUE(dependency.srcAccessMask & VK_ACCESS_COLOR_ATTACHMENT_READ_BIT);
    // Vulkan lets only fragment shaders read input attachments, so the colour written by subpass 0
    // must be visible at that stage of subpass 1.
    EXPECT_TRUE(dependency.dstStageMask & VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
    EXPECT_TRUE(dependency.dstAccessMask & VK_ACCESS_INPUT_ATTACHMENT_READ_BIT);
    // m_inputs is indexed by subpass, and the reference inside it names the attachment by its
    // number in the job.
    ASSERT_EQ(plan.m_inputs[1].size(), 1u);
    EXPECT_EQ(plan.m_inputs[1][0].attachment, 0u);
    EXPECT_EQ(plan.m_inputs[1][0].layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
}

// Layouts at the pass's ends follow the usage, including input and shader-resource uses; a
// don't-care load starts from UNDEFINED.
TEST(RenderPassPlan, EndLayoutsFollowTheUsage)
{
    struct Case
    {
        // First and last are the uses of attachment 0 in subpass 0 and subpass 1. The initial
        // layout is expected from the first and the final layout from the last.
        int32_t load, first, last;
        VkImageLayout initial, final;
    };
    // Read-write uses need GENERAL, since neither read-only layout allows shader writes. In the
    // last row the first use is a colour attachment, yet the start is UNDEFINED, because a
    // discarded attachment has no contents to keep.
    const Case cases[] = {
        {NGL_LOAD_KEEP, NGL_READ_ONLY_INPUT_ATTACHMENT, NGL_COLOR_ATTACHMENT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
         VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL},
        {NGL_LOAD_KEEP, NGL_SHADER_RESOURCE, NGL_SHADER_RESOURCE, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
        {NGL_LOAD_KEEP, NGL_SHADER_RESOURCE_READ_WRITE, NGL_COMPUTE_SHADER_UNORDERED_ACCESS, VK_IMAGE_LAYOUT_GENERAL,
         VK_IMAGE_LAYOUT_GENERAL},
        {NGL_LOAD_KEEP, NGL_READ_ONLY_DEPTH_ATTACHMENT, NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE,
         VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL},
        {NGL_LOAD_DISCARD, NGL_COLOR_ATTACHMENT, NGL_COMPUTE_SHADER_RESOURCE, VK_IMAGE_LAYOUT_UNDEFINED,
         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("usages " + std::to_string(c.first) + " then " + std::to_string(c.last));
        VK_render_pass_plan plan;
        // The second attachment gives every subpass a colour output.
        ASSERT_TRUE(PlanRenderPass(Job({c.load, NGL_LOAD_CLEAR},
                                       {{c.first, NGL_COLOR_ATTACHMENT}, {c.last, NGL_COLOR_ATTACHMENT}}),
                                   Textures(2), plan));
        EXPECT_EQ(plan.m_attachments[0].initialLayout, c.initial);
        EXPECT_EQ(plan.m_attachments[0].finalLayout, c.final);
    }
}

TEST(RenderPassPlan, ADepthReadAsInputAfterTheFirstSubpassIsMarked)
{
    VK_render_pass_plan plan;
    ASSERT_TRUE(PlanRenderPass(Job({NGL_LOAD_CLEAR, NGL_LOAD_CLEAR},
                                   {{NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT},
                                    {NGL_COLOR_ATTACHMENT, NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE}}),
                               Textures(2), plan));
    // The mark is the attachment's number in the job, here 1 for the depth.
    EXPECT_EQ(plan.m_marked_attachment, 1);
    // The depth is referenced twice in subpass 1, as an input and as the depth attachment. Vulkan
    // requires both references to name the same layout, so both have to be the read-only one.
    EXPECT_EQ(plan.m_inputs[1].at(0).layout, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL);
    EXPECT_EQ(plan.m_depths[1].at(0).layout, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL);
    // Read as input attachment, not as a sampled resource.
    EXPECT_TRUE(plan.m_dependencies[0].dstAccessMask & VK_ACCESS_INPUT_ATTACHMENT_READ_BIT);
    EXPECT_FALSE(plan.m_dependencies[0].dstAccessMask & VK_ACCESS_SHADER_READ_BIT);
}

TEST(RenderPassPlan, RefusesJobsWithoutSubpassesOrWithMoreThanEight)
{
    // The callback is global and shared with other tests, so it is saved here and restored at the
    // end. The checks between are expectations, not assertions, because an assertion that fails
    // would return before the restore.
    const NGL_log_function previous = NGL_log_callback;
    NGL_log_callback = CaptureLog;
    VK_render_pass_plan plan;
    g_log.clear();
    // Nine subpasses are one more than allowed, and the message has to contain the count. The call
    // with eight further down shows that the limit itself is still accepted.
    EXPECT_FALSE(PlanRenderPass(Job({NGL_LOAD_CLEAR}, std::vector<std::vector<int32_t>>(9, {NGL_COLOR_ATTACHMENT})),
                                Textures(1), plan));
    EXPECT_NE(g_log.find("9"), std::string::npos) << g_log;
    // Without this clear, text logged for the nine subpasses could satisfy the search for the
    // error of the empty job.
    g_log.clear();
    EXPECT_FALSE(PlanRenderPass(Job({NGL_LOAD_CLEAR}, {}), Textures(1), plan));
    EXPECT_NE(g_log.find("!!!error"), std::string::npos) << g_log;
    EXPECT_TRUE(PlanRenderPass(Job({NGL_LOAD_CLEAR}, std::vector<std::vector<int32_t>>(8, {NGL_COLOR_ATTACHMENT})),
                               Textures(1), plan));
    NGL_log_callback = previous;
}

}  // namespace
