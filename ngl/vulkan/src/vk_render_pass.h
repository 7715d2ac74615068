// The render pass of a general graphics job, planned from the job's attachments and subpass usage
// lists without the device: attachment descriptions, subpass references, dependencies between
// consecutive subpasses and clear values.
#pragma once

#include <vulkan/vulkan.h>

#include <string>
#include <vector>

#include "ngl/ngl.h"

namespace VULKAN {

inline constexpr size_t kMaxSubpasses = 8;

// The layout, access and stages of an NGL_resource_state; any other value GENERAL and none.
VkImageLayout ResourceStateLayout(int32_t state);
VkAccessFlags ResourceStateAccess(int32_t state);
VkPipelineStageFlags ResourceStateStages(int32_t state);

// What the plan needs of an attachment's texture.
struct VK_attachment_texture
{
    VkFormat m_format = VK_FORMAT_UNDEFINED;
    VkClearValue m_clear_value = {};
};

struct VK_subpass
{
    std::string m_name;
    std::vector<uint32_t> m_color_attachments;  // attachment indices, in attachment order
    std::vector<uint32_t> m_depth_attachments;
};

struct VK_render_pass_plan
{
    std::vector<VkAttachmentDescription> m_attachments;
    std::vector<std::vector<VkAttachmentReference>> m_inputs, m_colors, m_depths;  // per subpass
    std::vector<std::vector<uint32_t>> m_preserves;  // per subpass
    std::vector<VkSubpassDependency> m_dependencies;
    std::vector<VkClearValue> m_clear_values;  // empty when no attachment is cleared
    std::vector<VK_subpass> m_subpasses;
    int32_t m_marked_attachment = -1;  // a depth attachment read as input after the first subpass

    // The subpass descriptions, pointing into this plan.
    std::vector<VkSubpassDescription> Descriptions() const;
};

// Plans the pass of a graphics job; textures holds one entry per attachment. False, after a log
// line, for a job with no subpass or more than kMaxSubpasses.
bool PlanRenderPass(const NGL_job_descriptor& job, const std::vector<VK_attachment_texture>& textures,
                    VK_render_pass_plan& plan);

}  // namespace VULKAN
