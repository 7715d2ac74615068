// Planning the render pass of a general graphics job.
#include "ngl/ngl_table.h"
#include "vk_render_pass.h"

namespace VULKAN {
namespace {

// Any setting other than keep or clear discards the old contents, which also lets PlanRenderPass
// start the attachment from an undefined layout.
VkAttachmentLoadOp LoadOp(int32_t setting)
{
    switch (setting) {
    case NGL_LOAD_KEEP: return VK_ATTACHMENT_LOAD_OP_LOAD;
    case NGL_LOAD_CLEAR: return VK_ATTACHMENT_LOAD_OP_CLEAR;
    default: return VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    }
}

VkAttachmentStoreOp StoreOp(int32_t setting)
{
    return setting == NGL_STORE_KEEP ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
}

}  // namespace

// PlanRenderPass uses this for the layouts an attachment has on entering and leaving the pass.
// States that shaders write as storage have no case and get GENERAL, the layout storage images
// need.
VkImageLayout ResourceStateLayout(int32_t state)
{
    switch (state) {
    case NGL_COLOR_ATTACHMENT:
    case NGL_COLOR_ATTACHMENT_WRITE_ONLY: return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    case NGL_READ_ONLY_INPUT_ATTACHMENT:
    case NGL_SHADER_RESOURCE:
    case NGL_COMPUTE_SHADER_RESOURCE: return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    case NGL_DEPTH_ATTACHMENT: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    case NGL_READ_ONLY_DEPTH_ATTACHMENT:
    case NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
    default: return VK_IMAGE_LAYOUT_GENERAL;
    }
}

VkAccessFlags ResourceStateAccess(int32_t state)
{
    switch (state) {
    // The read bit covers blending, which reads the attachment; the write-only state leaves it
    // out.
    case NGL_COLOR_ATTACHMENT: return VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    case NGL_READ_ONLY_INPUT_ATTACHMENT: return VK_ACCESS_INPUT_ATTACHMENT_READ_BIT;
    case NGL_COLOR_ATTACHMENT_WRITE_ONLY: return VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    case NGL_DEPTH_ATTACHMENT:
        return VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    case NGL_READ_ONLY_DEPTH_ATTACHMENT: return VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT;
    case NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE:
        return VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_SHADER_READ_BIT;
    case NGL_SHADER_RESOURCE:
    case NGL_COMPUTE_SHADER_RESOURCE: return VK_ACCESS_SHADER_READ_BIT;
    case NGL_SHADER_RESOURCE_READ_WRITE:
    case NGL_COMPUTE_SHADER_UNORDERED_ACCESS: return VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT;
    default: return 0;
    }
}

// A result of 0 is not a usable stage mask by itself, so PlanRenderPass combines it with a fixed
// stage.
VkPipelineStageFlags ResourceStateStages(int32_t state)
{
    switch (state) {
    case NGL_COLOR_ATTACHMENT:
    case NGL_COLOR_ATTACHMENT_WRITE_ONLY: return VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    case NGL_READ_ONLY_INPUT_ATTACHMENT:
    case NGL_SHADER_RESOURCE:
    case NGL_SHADER_RESOURCE_READ_WRITE: return VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
    case NGL_DEPTH_ATTACHMENT:
    case NGL_READ_ONLY_DEPTH_ATTACHMENT: return VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    case NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE:
        return VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    case NGL_COMPUTE_SHADER_RESOURCE:
    case NGL_COMPUTE_SHADER_UNORDERED_ACCESS: return VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
    default: return 0;
    }
}

// The plan must outlive the result and keep its reference lists unchanged, since growing one could
// move the storage the descriptions point to. A copied plan needs its own call, as the old
// descriptions still point into the original.
std::vector<VkSubpassDescription> VK_render_pass_plan::Descriptions() const
{
    std::vector<VkSubpassDescription> descriptions(m_subpasses.size());
    for (size_t i = 0; i < descriptions.size(); ++i) {
        VkSubpassDescription& description = descriptions[i];
        description.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
        description.inputAttachmentCount = uint32_t(m_inputs[i].size());
        description.pInputAttachments = m_inputs[i].data();
        description.colorAttachmentCount = uint32_t(m_colors[i].size());
        description.pColorAttachments = m_colors[i].data();
        // A Vulkan subpass takes one depth attachment at most, so the first reference is used and
        // null stands for none.
        description.pDepthStencilAttachment = m_depths[i].empty() ? nullptr : &m_depths[i][0];
        description.preserveAttachmentCount = uint32_t(m_preserves[i].size());
        description.pPreserveAttachments = m_preserves[i].data();
    }
    return descriptions;
}

// Works in three passes: attachment descriptions with clear values, then the references of each
// subpass, then the dependencies between neighbours. Attachment numbers are indices into
// job.m_attachments throughout.
bool PlanRenderPass(const NGL_job_descriptor& job, const std::vector<VK_attachment_texture>& textures,
                    VK_render_pass_plan& plan)
{
    const size_t subpass_count = job.m_subpasses.size();
    if (subpass_count == 0 || subpass_count > kMaxSubpasses) {
        NGL_log_callback("!!!error: a job needs 1 to %u subpasses, %s has %u.", unsigned(kMaxSubpasses),
                         subpass_count ? job.m_subpasses[0].m_name.c_str() : "(unnamed)", unsigned(subpass_count));
        // Returns before the plan is reset, so a rejected job leaves the caller's plan as it was.
        return false;
    }
    plan = VK_render_pass_plan();
    const NGL_subpass& first = job.m_subpasses.front();
    const NGL_subpass& last = job.m_subpasses.back();
    bool any_clear = false;
    for (size_t j = 0; j < job.m_attachments.size(); ++j) {
        const NGL_attachment& attachment = job.m_attachments[j];
        VkAttachmentDescription description = {};
        // A list shorter than the attachments gives an undefined format and a zero clear value
        // instead of an out-of-range read.
        description.format = j < textures.size() ? textures[j].m_format : VK_FORMAT_UNDEFINED;
        description.samples = VK_SAMPLE_COUNT_1_BIT;
        description.loadOp = LoadOp(attachment.m_load_action);
        description.storeOp = StoreOp(attachment.m_store_action);
        description.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        description.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        // Contents that are not loaded need no layout of their own.
        description.initialLayout = description.loadOp == VK_ATTACHMENT_LOAD_OP_DONT_CARE
                                        ? VK_IMAGE_LAYOUT_UNDEFINED
                                        : ResourceStateLayout(NGL_attachment_usage(first, j));
        // The render pass moves the image to this layout when it ends, so whatever uses the image
        // next has to expect the layout of the last subpass's usage.
        description.finalLayout = ResourceStateLayout(NGL_attachment_usage(last, j));
        plan.m_attachments.push_back(description);
        // Vulkan indexes clear values by attachment number, so attachments that are not cleared
        // need an entry too: with only attachment 1 cleared, entry 0 is a filler.
        plan.m_clear_values.push_back(j < textures.size() ? textures[j].m_clear_value : VkClearValue{});
        any_clear = any_clear || attachment.m_load_action == NGL_LOAD_CLEAR;
    }
    if (!any_clear)
        plan.m_clear_values.clear();

    // Sized up front so that each list can be indexed by subpass, including subpasses that add
    // nothing to it.
    plan.m_inputs.resize(subpass_count);
    plan.m_colors.resize(subpass_count);
    plan.m_depths.resize(subpass_count);
    plan.m_preserves.resize(subpass_count);
    for (size_t i = 0; i < subpass_count; ++i) {
        const NGL_subpass& subpass = job.m_subpasses[i];
        VK_subpass record;
        record.m_name = subpass.m_name;
        for (size_t j = 0; j < job.m_attachments.size(); ++j) {
            const uint32_t index = uint32_t(j);
            // Sorts each attachment into the reference lists by its usage in this subpass. A usage
            // with no case leaves the attachment unreferenced, and Vulkan may then lose its
            // contents during the subpass.
            switch (NGL_attachment_usage(subpass, j)) {
            case NGL_COLOR_ATTACHMENT:
                // The reference and the record's index are added together, so both lists keep the
                // same order and length. PlanPipelineState builds one blend state for each
                // recorded index and depends on that.
                plan.m_colors[i].push_back({index, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
                record.m_color_attachments.push_back(index);
                break;
            case NGL_READ_ONLY_INPUT_ATTACHMENT:
                plan.m_inputs[i].push_back({index, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL});
                break;
            // Not bound as a colour output here: the preserve entry only keeps the contents intact
            // across a subpass that does not use them.
            case NGL_COLOR_ATTACHMENT_WRITE_ONLY: plan.m_preserves[i].push_back(index); break;
            case NGL_DEPTH_ATTACHMENT:
                plan.m_depths[i].push_back({index, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL});
                record.m_depth_attachments.push_back(index);
                break;
            case NGL_READ_ONLY_DEPTH_ATTACHMENT:
            case NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE:
                // The same image is depth attachment and shader input at once. Both references
                // must name the same layout, and the read-only one permits testing and reading
                // together.
                plan.m_inputs[i].push_back({index, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL});
                plan.m_depths[i].push_back({index, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL});
                record.m_depth_attachments.push_back(index);
                // The first subpass never marks an attachment. If several qualify, the last one
                // visited is kept.
                if (i > 0 && NGL_attachment_usage(subpass, j) == NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE)
                    plan.m_marked_attachment = int32_t(j);
                break;
            default: break;
            }
        }
        plan.m_subpasses.push_back(std::move(record));
    }

    // Depth read by a shader inside the pass is bound as an input attachment, so its shader read
    // bit is swapped for the input attachment one; the depth read bit stays. Other usages pass
    // through unchanged.
    const auto access = [](int32_t usage) {
        VkAccessFlags flags = ResourceStateAccess(usage);
        if (usage == NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE)
            flags = (flags & ~VkAccessFlags(VK_ACCESS_SHADER_READ_BIT)) | VK_ACCESS_INPUT_ATTACHMENT_READ_BIT;
        return flags;
    };
    // Links only neighbouring subpasses, so three subpasses give the dependencies 0 to 1 and 1 to
    // 2, and a single one gives none.
    for (size_t i = 1; i < subpass_count; ++i) {
        VkSubpassDependency dependency = {};
        dependency.srcSubpass = uint32_t(i - 1);
        dependency.dstSubpass = uint32_t(i);
        // These starting stages keep both masks non-zero when no attachment usage adds a stage.
        // They carry no memory access of their own.
        dependency.srcStageMask = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
        dependency.dstStageMask = VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
        // By region means a pixel waits only for the same region of the earlier subpass, which
        // suits input attachments because they read at the fragment's own position.
        dependency.dependencyFlags = VK_DEPENDENCY_BY_REGION_BIT;
        for (size_t j = 0; j < job.m_attachments.size(); ++j) {
            const int32_t before = NGL_attachment_usage(job.m_subpasses[i - 1], j);
            const int32_t after = NGL_attachment_usage(job.m_subpasses[i], j);
            // Merges all attachments into one dependency. A colour attachment that becomes an
            // input adds colour output with colour read and write on the source side, and fragment
            // shader with input attachment read on the destination side.
            dependency.srcStageMask |= ResourceStateStages(before);
            dependency.srcAccessMask |= access(before);
            dependency.dstStageMask |= ResourceStateStages(after);
            dependency.dstAccessMask |= access(after);
        }
        plan.m_dependencies.push_back(dependency);
    }
    return true;
}

}  // namespace VULKAN
