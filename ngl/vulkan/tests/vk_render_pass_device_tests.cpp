// Render-pass plans created on lavapipe: the validation layer accepts each of them.
#include "vk_fixture.h"
#include "vk_render_pass.h"

namespace {

using VulkanRenderPassTest = VulkanBackendTest;

// Builds render passes from planned jobs on a real device and expects the validation layer to stay
// silent about each one. Every case is turned into a job descriptor and a matching texture list,
// planned with PlanRenderPass, and copied into a VkRenderPassCreateInfo. The render pass is
// created and destroyed at once, as nothing is drawn with it. Messages are checked inside the
// loop, so a complaint is reported under the label of the case.
TEST_F(VulkanRenderPassTest, ThePlansCreateRenderPassesTheValidationLayerAccepts)
{
    const VkFormat colour = VK_FORMAT_R8G8B8A8_UNORM;
    // The depth format is taken from the instance, so the cases use the one the back end works
    // with on this device.
    const VkFormat depth = Instance().m_depth24_format;
    struct Case
    {
        const char* label;
        std::vector<int32_t> loads;
        std::vector<VkFormat> formats;
        std::vector<std::vector<int32_t>> usages;
    };
    // Loads and formats hold one entry per attachment and must have equal length. Usages hold one
    // list per subpass, and each inner list again has one entry per attachment.
    const Case cases[] = {
        {"colour and depth", {NGL_LOAD_CLEAR, NGL_LOAD_CLEAR}, {colour, depth},
         {{NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT}}},
        {"three subpasses", {NGL_LOAD_KEEP}, {colour},
         {{NGL_COLOR_ATTACHMENT}, {NGL_COLOR_ATTACHMENT}, {NGL_COLOR_ATTACHMENT}}},
        {"colour then input", {NGL_LOAD_CLEAR, NGL_LOAD_DISCARD}, {colour, colour},
         {{NGL_COLOR_ATTACHMENT, NGL_SHADER_RESOURCE}, {NGL_READ_ONLY_INPUT_ATTACHMENT, NGL_COLOR_ATTACHMENT}}},
        {"preserved colour", {NGL_LOAD_CLEAR, NGL_LOAD_CLEAR}, {colour, colour},
         {{NGL_COLOR_ATTACHMENT, NGL_COLOR_ATTACHMENT}, {NGL_COLOR_ATTACHMENT_WRITE_ONLY, NGL_COLOR_ATTACHMENT}}},
        {"depth read as input", {NGL_LOAD_CLEAR, NGL_LOAD_CLEAR}, {colour, depth},
         {{NGL_COLOR_ATTACHMENT, NGL_DEPTH_ATTACHMENT},
          {NGL_COLOR_ATTACHMENT, NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NGL_job_descriptor job;
        std::vector<VULKAN::VK_attachment_texture> textures;
        for (size_t j = 0; j < c.loads.size(); ++j) {
            NGL_attachment attachment;
            attachment.m_texture = int32_t(j + 1);
            attachment.m_load_action = c.loads[j];
            job.m_attachments.push_back(attachment);
            textures.push_back({c.formats[j], {}});
        }
        for (const auto& usages : c.usages)
            job.m_subpasses.push_back({c.label, usages});
        VULKAN::VK_render_pass_plan plan;
        // An assertion stops the test here, so a refused plan is never handed to Vulkan.
        ASSERT_TRUE(VULKAN::PlanRenderPass(job, textures, plan));
        // Kept in a local because info.pSubpasses points into it until the create call returns.
        const auto subpasses = plan.Descriptions();
        VkRenderPassCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
        info.attachmentCount = uint32_t(plan.m_attachments.size());
        info.pAttachments = plan.m_attachments.data();
        info.subpassCount = uint32_t(subpasses.size());
        info.pSubpasses = subpasses.data();
        info.dependencyCount = uint32_t(plan.m_dependencies.size());
        info.pDependencies = plan.m_dependencies.data();
        VkRenderPass render_pass = VK_NULL_HANDLE;
        EXPECT_EQ(vkCreateRenderPass(Instance().m_device, &info, nullptr, &render_pass), VK_SUCCESS);
        // Vulkan ignores a null handle here, so this also holds after a failed creation.
        vkDestroyRenderPass(Instance().m_device, render_pass, nullptr);
        EXPECT_EQ(ValidationMessages(), std::vector<std::string>{});
    }
}

}  // namespace
