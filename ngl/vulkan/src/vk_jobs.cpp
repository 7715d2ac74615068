// GenJob, Begin, NextSubpass, End and the life of a job's pass objects.
#include "vk_jobs.h"

#include <algorithm>

#include "ngl/ngl_ids.h"
#include "vk_errors.h"
#include "vk_instance.h"

namespace VULKAN {

namespace {

// Maps an attachment's load setting to Vulkan's load operation. A setting other than keep or clear
// falls to DONT_CARE, after which the attachment's old contents are undefined at the start of the
// pass.
VkAttachmentLoadOp LoadOp(int32_t setting)
{
    switch (setting) {
    case NGL_LOAD_KEEP: return VK_ATTACHMENT_LOAD_OP_LOAD;
    case NGL_LOAD_CLEAR: return VK_ATTACHMENT_LOAD_OP_CLEAR;
    default: return VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    }
}

// Reads the texture's four clear floats as a colour, or, for a texture that is not colour, takes
// only the first as depth and sets stencil to 0.
VkClearValue ClearValue(const VK_texture& texture)
{
    const float* value = texture.m_descriptor.m_clear_value;
    VkClearValue clear = {};
    if (texture.m_is_color)
        std::copy(value, value + 4, clear.color.float32);
    else
        clear.depthStencil = {value[0], 0};
    return clear;
}

// Size of one mip level: each side is halved per level and held at 1 or more, since a framebuffer
// side may not be 0. A 1024x16 texture at level 5 gives 32x1, because 16 >> 5 is 0.
VkExtent2D LevelExtent(uint32_t width, uint32_t height, int32_t level)
{
    // Shifting a 32-bit value by 32 or more, or by a negative count, is undefined in C++, so the
    // level is clamped first. This only keeps the arithmetic defined; CreateSubpasses still
    // refuses a negative level.
    const auto shift = static_cast<uint32_t>(std::clamp(level, 0, 31));
    return {std::max(1u, width >> shift), std::max(1u, height >> shift)};
}

// Makes a single-layer framebuffer. The views must be in the order of the render pass's
// attachments, because Vulkan matches the two by index.
bool CreateFramebuffer(VkRenderPass render_pass, const std::vector<VkImageView>& views, VkExtent2D extent,
                       VkFramebuffer& framebuffer, const char* func)
{
    VkFramebufferCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
    info.renderPass = render_pass;
    info.attachmentCount = uint32_t(views.size());
    info.pAttachments = views.data();
    info.width = extent.width;
    info.height = extent.height;
    info.layers = 1;
    if (VK_CHECK(vkCreateFramebuffer(Instance()->m_device, &info, nullptr, &framebuffer), func))
        return true;
    // Callers later pass this handle to vkDestroyFramebuffer, which accepts null, so a failed
    // creation must leave null and not an unspecified value.
    framebuffer = VK_NULL_HANDLE;
    return false;
}

// One framebuffer per swap-chain image, of the swap chain's size, which becomes the render area;
// the job's earlier framebuffers go. False, with none left, when one cannot be made.
bool CreateSwapchainFramebuffers(VK_instance& instance, VK_job& job)
{
    VK_pass& pass = job.m_passes[0];
    for (VkFramebuffer& framebuffer : job.m_framebuffers)
        vkDestroyFramebuffer(instance.m_device, framebuffer, nullptr);
    // The new swap chain may hold a different number of images than the old one, so the list is
    // resized here. Filling it with null lets the failure path below destroy the whole list,
    // including entries not reached yet.
    job.m_framebuffers.assign(instance.m_swapchain_views.size(), VK_NULL_HANDLE);
    // This handle may be a copy of one of the framebuffers just destroyed. Begin sets it again
    // from the list.
    pass.m_framebuffer = VK_NULL_HANDLE;
    pass.m_render_area.extent = instance.m_swapchain_extent;
    for (size_t i = 0; i < job.m_framebuffers.size(); ++i) {
        if (!CreateFramebuffer(pass.m_render_pass, {instance.m_swapchain_views[i]}, pass.m_render_area.extent,
                               job.m_framebuffers[i], "VULKAN::GenJob")) {
            for (VkFramebuffer& made : job.m_framebuffers)
                vkDestroyFramebuffer(instance.m_device, made, nullptr);
            // The list keeps its length with null entries, so that Begin can still index it by
            // image and finds null, on which it returns without starting the job.
            job.m_framebuffers.assign(job.m_framebuffers.size(), VK_NULL_HANDLE);
            return false;
        }
    }
    return true;
}

// A job that draws only into the swap chain: one colour attachment in the swap chain's format and
// one framebuffer per swap-chain image.
bool CreateSwapchainPass(VK_instance& instance, VK_job& job)
{
    const char* func = "VULKAN::GenJob";
    const NGL_attachment& attachment = job.m_descriptor.m_attachments[0];
    const VK_texture& screen = *instance.m_textures.Find(0);
    VK_pass& pass = job.m_passes[0];

    VkAttachmentDescription description = {};
    description.format = instance.m_color_format;
    description.samples = VK_SAMPLE_COUNT_1_BIT;
    description.loadOp = LoadOp(attachment.m_load_action);
    description.storeOp = attachment.m_store_action == NGL_STORE_KEEP ? VK_ATTACHMENT_STORE_OP_STORE
                                                                       : VK_ATTACHMENT_STORE_OP_DONT_CARE;
    description.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    description.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // The pass itself changes no layout: Begin moves the image to the colour attachment layout
    // beforehand, once per command buffer. Several swap-chain jobs can then follow one another on
    // the same image, and a job that keeps the contents loads what the one before it stored.
    description.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    description.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    // Pushed only when the attachment is cleared, because Begin takes a non-empty list as the sign
    // that entry 0 is to be refreshed from the screen's clear colour.
    if (attachment.m_load_action == NGL_LOAD_CLEAR)
        pass.m_clear_values.push_back(ClearValue(screen));

    const VkAttachmentReference colour = {0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass = {};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colour;
    // Kept beside the Vulkan description, which is gone after creation, so that CurrentSubpass has
    // a record to return. The 0 is the index of the pass's only attachment.
    VK_subpass record;
    record.m_name = job.m_descriptor.m_subpasses[0].m_name;
    record.m_color_attachments.push_back(0);
    pass.m_subpasses.push_back(record);

    VkRenderPassCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    info.attachmentCount = 1;
    info.pAttachments = &description;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    if (!VK_CHECK(vkCreateRenderPass(instance.m_device, &info, nullptr, &pass.m_render_pass), func)) {
        pass.m_render_pass = VK_NULL_HANDLE;
        return false;
    }
    if (!CreateSwapchainFramebuffers(instance, job))
        return false;
    job.m_swapchain = true;
    return true;
}

// Looks at the texture id alone, so an attachment on any level, layer or face of the texture
// counts.
bool NamesTexture(const NGL_job_descriptor& descriptor, uint32_t texture)
{
    return std::any_of(descriptor.m_attachments.begin(), descriptor.m_attachments.end(),
                       [texture](const NGL_attachment& attachment) { return attachment.m_texture == int32_t(texture); });
}

// Destroys both objects and nulls their handles. Begin relies on the null render pass to skip a
// job whose pass could not be rebuilt, and a second call on the same pass does nothing.
void DestroyPassObjects(VkDevice device, VK_pass& pass)
{
    vkDestroyFramebuffer(device, pass.m_framebuffer, nullptr);
    vkDestroyRenderPass(device, pass.m_render_pass, nullptr);
    pass.m_framebuffer = VK_NULL_HANDLE;
    pass.m_render_pass = VK_NULL_HANDLE;
}

// A rectangle that covered the whole old render area covers the whole new one.
void FollowRenderArea(int32_t* rect, VkExtent2D before, VkExtent2D after)
{
    // With an old area of 1280x720 and a new one of 1920x1080, {0, 0, 1280, 720} becomes {0, 0,
    // 1920, 1080}, while {0, 0, 640, 720} is a deliberate part of the area and stays as it is.
    if (rect[0] == 0 && rect[1] == 0 && rect[2] == int32_t(before.width) && rect[3] == int32_t(before.height)) {
        rect[2] = int32_t(after.width);
        rect[3] = int32_t(after.height);
    }
}

// Makes the job treat nothing as applied: the applied state is filled with -1 words, all requests
// are marked as changed and no renderer counts as bound. Needed whenever the command buffer, the
// render area or the renderers have changed under the job.
void ResetAppliedState(VK_job& job)
{
    std::fill_n(reinterpret_cast<int32_t*>(&job.m_applied_state), sizeof(NGL_pipeline_state) / sizeof(int32_t), -1);
    job.m_requested_changes = NGL_ALL_REQUESTED;
    job.ForgetKeyRequests();
    job.m_renderer_bound = false;
    job.m_far_viewport = false;
}

// Null when there is no instance as well as when the id names no job, so callers need one check
// for both.
VK_job* FindJob(uint32_t id)
{
    VK_instance* instance = Instance();
    return instance ? instance->m_jobs.Find(id) : nullptr;
}

}  // namespace

VK_job::VK_job(const NGL_job_descriptor& descriptor) : NGL_job(descriptor) {}

VK_job::~VK_job()
{
    // The renderers go first, while the device and the job's render pass still exist.
    m_renderers.clear();
    const VkDevice device = Instance()->m_device;
    vkDestroyQueryPool(device, m_statistics_pool, nullptr);
    vkDestroyQueryPool(device, m_occlusion_pool, nullptr);
    for (VkFramebuffer framebuffer : m_framebuffers)
        vkDestroyFramebuffer(device, framebuffer, nullptr);
    for (VK_pass& pass : m_passes) {
        vkDestroyRenderPass(device, pass.m_render_pass, nullptr);
        // In a swap-chain job the pass's framebuffer is a copy of one of the per-image handles
        // destroyed above, and destroying it again would be a double free. In other jobs the list
        // holds only nulls, so the pass's own framebuffer is destroyed here.
        if (std::find(m_framebuffers.begin(), m_framebuffers.end(), pass.m_framebuffer) == m_framebuffers.end())
            vkDestroyFramebuffer(device, pass.m_framebuffer, nullptr);
    }
}

// Clamps to the last record. The pass must hold at least one, since with none size() - 1 would
// wrap around; GenJob gives compute and swap-chain jobs exactly one.
const VK_subpass& VK_job::CurrentSubpass() const
{
    const std::vector<VK_subpass>& subpasses = m_passes[0].m_subpasses;
    return subpasses[std::min<size_t>(m_current_subpass, subpasses.size() - 1)];
}

// Works in three steps: it checks each attachment and collects its view, has PlanRenderPass lay
// out subpasses and dependencies, then creates the render pass and framebuffer. The pass must be
// fresh, because formats are appended to it. After a failed framebuffer the render pass stays in
// it, for the caller to destroy.
bool CreateSubpasses(std::vector<VK_pass>& passes, const NGL_job_descriptor& descriptor)
{
    const char* func = "VULKAN::CreateSubpasses";
    VK_instance& instance = *Instance();
    VK_pass& pass = passes[0];
    std::vector<VK_attachment_texture> textures;
    std::vector<VkImageView> views;
    // An unusable attachment does not end the loop, so that one call logs the problems of the
    // remaining attachments too.
    bool usable = true;
    for (const NGL_attachment& attachment : descriptor.m_attachments) {
        const VK_texture* texture = instance.m_textures.Find(uint32_t(attachment.m_texture));
        const char* job_name = descriptor.m_subpasses.empty() ? "" : descriptor.m_subpasses[0].m_name.c_str();
        if (!texture) {
            NGL_log_callback("!!!error: attachment texture %d of %s names no texture.", attachment.m_texture, job_name);
            return false;
        }
        if (attachment.m_texture == 0) {
            // The swap chain has one framebuffer per image, made only for a job of that one attachment.
            NGL_log_callback("!!!error: %s uses the screen with other attachments or subpasses.", job_name);
            return false;
        }
        const NGL_texture_descriptor& texture_descriptor = texture->m_descriptor;
        // Formats and clear values are collected in attachment order, which the plan, the
        // framebuffer views and the later comparison of formats in RebuildJobsUsing share.
        textures.push_back({texture->m_format, ClearValue(*texture)});
        pass.m_attachment_formats.push_back(texture->m_format);
        // Overwritten on each turn, so the last attachment decides the render area and the
        // framebuffer's size.
        pass.m_render_area.extent = LevelExtent(texture_descriptor.m_width, texture_descriptor.m_height, attachment.m_level);
        if (!texture_descriptor.m_is_renderable) {
            NGL_log_callback("not renderable\n");
            usable = false;
            continue;
        }
        const size_t levels = texture_descriptor.m_num_levels;
        // Views are indexed with the levels of one face or layer next to each other. Layer 2,
        // level 1 of an array with 4 levels is view 2 * 4 + 1 = 9.
        size_t index = 0;
        switch (texture_descriptor.m_type) {
        case NGL_TEXTURE_2D: index = size_t(attachment.m_level); break;
        case NGL_TEXTURE_CUBE: index = size_t(attachment.m_face) * levels + size_t(attachment.m_level); break;
        case NGL_TEXTURE_2D_ARRAY: index = size_t(attachment.m_layer) * levels + size_t(attachment.m_level); break;
        default: NGL_log_callback("Unknown texture type: %d", int(texture_descriptor.m_type)); break;
        }
        // Negative numbers need their own test, because the unsigned sum can wrap back into range:
        // face 1 with level -1 and 4 levels gives index 3, an existing view of another face.
        if (attachment.m_level < 0 || attachment.m_layer < 0 || attachment.m_face < 0 ||
            index >= texture->m_subresource_views.size()) {
            NGL_log_callback("!!!error: %s has no level %d, layer %d, face %d to render to.",
                             texture_descriptor.m_name.c_str(), attachment.m_level, attachment.m_layer, attachment.m_face);
            usable = false;
            continue;
        }
        views.push_back(texture->m_subresource_views[index]);
    }
    // Skipped attachments added no view, so the views would no longer line up with the render
    // pass's attachments.
    if (!usable)
        return false;

    VK_render_pass_plan plan;
    if (!PlanRenderPass(descriptor, textures, plan))
        return false;
    pass.m_clear_values = plan.m_clear_values;
    pass.m_subpasses = plan.m_subpasses;
    // The plan names the attachment by its index; End needs the texture's id, so it is translated
    // here. Without a marked attachment the field keeps its -1.
    if (plan.m_marked_attachment >= 0)
        pass.m_marked_texture = descriptor.m_attachments[size_t(plan.m_marked_attachment)].m_texture;

    // Held in a local because the create info only points at the descriptions, and they must live
    // until vkCreateRenderPass returns.
    const std::vector<VkSubpassDescription> subpasses = plan.Descriptions();
    VkRenderPassCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    info.attachmentCount = uint32_t(plan.m_attachments.size());
    info.pAttachments = plan.m_attachments.data();
    info.subpassCount = uint32_t(subpasses.size());
    info.pSubpasses = subpasses.data();
    info.dependencyCount = uint32_t(plan.m_dependencies.size());
    info.pDependencies = plan.m_dependencies.data();
    if (!VK_CHECK(vkCreateRenderPass(instance.m_device, &info, nullptr, &pass.m_render_pass), func)) {
        pass.m_render_pass = VK_NULL_HANDLE;
        return false;
    }
    return CreateFramebuffer(pass.m_render_pass, views, pass.m_render_area.extent, pass.m_framebuffer, func);
}

// Builds the job in a unique_ptr and hands it to the instance's list only once its pass exists. On
// refusal the job's destructor releases whatever was already created, and no id is used up.
uint32_t GenJob(const NGL_job_descriptor& descriptor)
{
    VK_instance& instance = *Instance();
    // The base constructor copies the descriptor and reports a missing shader callback.
    auto job = std::make_unique<VK_job>(descriptor);
    job->m_framebuffers.assign(instance.m_swapchain_length, VK_NULL_HANDLE);
    job->m_passes.resize(1);
    const std::vector<NGL_subpass>& subpasses = descriptor.m_subpasses;
    bool built = true;
    // Three kinds of job: compute gets one named record and no Vulkan pass; a single subpass
    // drawing only to texture 0 gets a framebuffer per swap-chain image; anything else goes
    // through CreateSubpasses, which refuses texture 0.
    if (job->IsCompute()) {
        VK_subpass record;
        record.m_name = job->Name();
        job->m_passes[0].m_subpasses.push_back(record);
    } else if (subpasses.size() == 1 && descriptor.m_attachments.size() == 1 && descriptor.m_attachments[0].m_texture == 0) {
        built = CreateSwapchainPass(instance, *job);
    } else {
        built = CreateSubpasses(job->m_passes, descriptor);
    }
    if (!built) {
        NGL_log_callback("!!!error: job %s was not created.", job->Name().c_str());
        return NGL_REFUSED_ID;
    }
    // Until ViewportScissor says otherwise, draws cover the render area.
    const VkExtent2D extent = job->m_passes[0].m_render_area.extent;
    // For a compute job the render area was never set, so both rectangles are all zeros.
    const int32_t area[4] = {0, 0, int32_t(extent.width), int32_t(extent.height)};
    std::copy(area, area + 4, job->m_requested_state.m_viewport);
    std::copy(area, area + 4, job->m_requested_state.m_scissor);
    // Ids are positions in the list, so its size before the append is the id this job is about to
    // get.
    job->m_id = instance.m_jobs.Size();
    return instance.m_jobs.Append(std::move(job));
}

// Ties the job to a command buffer, resets what it believes is bound there and, for graphics,
// opens the render pass. The early returns come before m_is_started is set, so if the job was not
// already started, NextSubpass and End do nothing after a Begin that gave up.
void Begin(uint32_t id, uint32_t command_buffer)
{
    VK_job* job = FindJob(id);
    if (!job || command_buffer >= kCommandBufferCount)
        return;
    VK_instance& instance = *Instance();
    // Named again below once the job is started.
    if (instance.m_drawing_job == job)
        instance.ForgetDrawingJob();
    VK_command_buffer& record = instance.m_command_buffers[command_buffer];
    // Kept in the job because NextSubpass and End receive only the job's id and record into this
    // same command buffer.
    job->m_command_buffer_number = command_buffer;
    job->m_command_buffer = record.m_command_buffer;
    job->m_rings = record.m_rings;

    VK_pass& pass = job->m_passes[0];
    // A pass whose texture was rebuilt into something it cannot render to (logged then).
    if (!job->IsCompute() && !pass.m_render_pass)
        return;
    // The image is acquired by the first swap-chain job that finds none acquired, and that job's
    // command buffer is the one marked to wait for it. While the image stays acquired, later jobs
    // draw into it without acquiring again.
    if (job->m_swapchain) {
        if (!instance.m_image_acquired) {
            if (!instance.AcquireImage())
                return;
            record.m_wait_for_image = true;
        }
        // The framebuffers are indexed by the acquired image's number, which need not equal the
        // number of the current back buffer.
        const uint32_t image_index = instance.m_backbuffers[instance.m_current_backbuffer].m_image_index;
        pass.m_framebuffer = job->m_framebuffers[image_index];
        // Its framebuffers could not be made on the swap chain the window has now (logged then).
        if (!pass.m_framebuffer)
            return;
        // The caller's rectangles are in the size it asked for the screen: the whole of that
        // is the whole of the swap chain, which follows the window.
        const VK_texture& screen = *instance.m_textures.Find(0);
        const VkExtent2D asked = {screen.m_descriptor.m_width, screen.m_descriptor.m_height};
        FollowRenderArea(job->m_requested_state.m_viewport, asked, pass.m_render_area.extent);
        FollowRenderArea(job->m_requested_state.m_scissor, asked, pass.m_render_area.extent);
        // The screen's clear colour may have changed since GenJob (CustomAction 200 to 202).
        if (!pass.m_clear_values.empty())
            pass.m_clear_values[0] = ClearValue(*instance.m_textures.Find(0));
        // Done once per command buffer, and before vkCmdBeginRenderPass, because the render pass
        // declares the colour attachment layout as the one it starts from.
        if (!record.m_swapchain_transitioned) {
            instance.TransitionImageLayout(record.m_command_buffer, instance.m_swapchain_images[image_index],
                                           VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                           VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1);
            record.m_swapchain_transitioned = true;
        }
    }

    job->m_current_subpass = 0;
    job->m_requested_state.m_subpass = 0;
    // Buffer bindings do not carry over from one command buffer to another, so the next draw must
    // bind again. Only m_bound is cleared in m_draw_buffers: the buffers found for the last ids
    // stay valid and save a lookup.
    job->m_bound_vertex_buffer = job->m_bound_index_buffer = VK_NULL_HANDLE;
    job->m_draw_buffers.m_bound = false;
    ResetAppliedState(*job);
    job->m_is_started = true;
    // Queries are reset outside the pass. Those already counted since BeginStatistic keep their
    // results: a job begun twice in one frame would otherwise wait for a query that never ends.
    if (instance.m_statistics_active && job->m_statistics_pool && job->m_query_counter < kQueryCount) {
        // With 300 queries already counted out of 2000, queries 300 to 1999 are reset and 0 to 299
        // keep their results.
        const uint32_t unused = kQueryCount - job->m_query_counter;
        vkCmdResetQueryPool(job->m_command_buffer, job->m_statistics_pool, job->m_query_counter, unused);
        if (job->m_occlusion_pool)
            vkCmdResetQueryPool(job->m_command_buffer, job->m_occlusion_pool, job->m_query_counter, unused);
        job->m_queries_reset = true;
    }
    // A compute job is now started, but it has no render pass to open and does not become the
    // drawing job.
    if (job->IsCompute())
        return;
    instance.m_drawing_job_id = id;
    instance.m_drawing_job = job;
    VkRenderPassBeginInfo begin = {};
    begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    begin.renderPass = pass.m_render_pass;
    begin.framebuffer = pass.m_framebuffer;
    begin.renderArea = pass.m_render_area;
    begin.clearValueCount = uint32_t(pass.m_clear_values.size());
    begin.pClearValues = pass.m_clear_values.data();
    vkCmdBeginRenderPass(job->m_command_buffer, &begin, VK_SUBPASS_CONTENTS_INLINE);
}

// Does nothing on the last subpass: with three subpasses the index goes from 0 to 1 to 2, and a
// further call finds 2 + 1 >= 3 and returns.
void NextSubpass(uint32_t id)
{
    VK_job* job = FindJob(id);
    // Moving past the last subpass would leave the render pass in an undefined state.
    if (!job || !job->m_is_started || job->IsCompute() || job->m_current_subpass + 1 >= job->m_passes[0].m_subpasses.size())
        return;
    ++job->m_current_subpass;
    // The subpass is part of the requested key, so the renderer has to be chosen anew. The change
    // did not come from a noted blend or depth request, hence ForgetKeyRequests, which stops the
    // next draw from treating it as a single known request.
    job->m_requested_state.m_subpass = int32_t(job->m_current_subpass);
    job->m_requested_changes |= NGL_KEY_REQUESTED;
    job->ForgetKeyRequests();
    vkCmdNextSubpass(job->m_command_buffer, VK_SUBPASS_CONTENTS_INLINE);
}

// Closes what Begin opened. Clearing m_is_started first makes a second End on the same job return
// early, so vkCmdEndRenderPass is not recorded twice for one pass.
void End(uint32_t id)
{
    VK_job* job = FindJob(id);
    if (!job || !job->m_is_started)
        return;
    job->m_is_started = false;
    if (Instance()->m_drawing_job == job)
        Instance()->ForgetDrawingJob();
    if (job->IsCompute())
        return;
    vkCmdEndRenderPass(job->m_command_buffer);
    const VK_pass& pass = job->m_passes[0];
    // Applies only to a pass of two or more subpasses in which a depth texture is read as an input
    // attachment; -1 means there is none. The texture is looked up by id again instead of through
    // a kept pointer.
    if (pass.m_subpasses.size() >= 2 && pass.m_marked_texture >= 0) {
        if (VK_texture* texture = Instance()->m_textures.Find(uint32_t(pass.m_marked_texture)))
            texture->m_input_attachment_mark = true;
    }
}

// Drops the job's renderers but leaves its pass and framebuffers alone. The applied state is reset
// because the renderer it counted as bound is gone.
void DeleteRenderers(uint32_t id)
{
    VK_job* job = FindJob(id);
    if (!job)
        return;
    // A renderer may still be used by a command buffer in flight.
    Instance()->WaitIdle();
    job->ClearRenderers();
    ResetAppliedState(*job);
}

// Only framebuffers and render area are replaced; each job keeps its render pass and renderers.
void RebuildSwapchainJobs()
{
    VK_instance& instance = *Instance();
    for (uint32_t id = 0; id < instance.m_jobs.Size(); ++id) {
        VK_job& job = *instance.m_jobs.Find(id);
        if (!job.m_swapchain)
            continue;
        VK_pass& pass = job.m_passes[0];
        // Must be read before CreateSwapchainFramebuffers, which overwrites the extent.
        const VkExtent2D before = pass.m_render_area.extent;
        if (!CreateSwapchainFramebuffers(instance, job))
            NGL_log_callback("!!!error: job %s has no framebuffers on the new swap chain; it is not begun until it has.",
                             job.Name().c_str());
        // Runs after a failure too, since the render area has already taken the new size.
        // Otherwise a full-size rectangle would no longer match the old area at the next rebuild
        // and would stop following it.
        FollowRenderArea(job.m_requested_state.m_viewport, before, pass.m_render_area.extent);
        FollowRenderArea(job.m_requested_state.m_scissor, before, pass.m_render_area.extent);
        ResetAppliedState(job);
    }
}

// A default VK_draw_buffers has the count kNoDraw, which equals neither 0 nor 1, so SameIds fails
// for the next draw and the buffers are looked up again.
void ForgetDrawBuffers()
{
    VK_instance& instance = *Instance();
    for (uint32_t id = 0; id < instance.m_jobs.Size(); ++id)
        instance.m_jobs.Find(id)->m_draw_buffers = VK_draw_buffers();
}

// Swap-chain jobs are left to RebuildSwapchainJobs, and compute jobs have no pass to rebuild.
void RebuildJobsUsing(uint32_t texture)
{
    VK_instance& instance = *Instance();
    for (uint32_t id = 0; id < instance.m_jobs.Size(); ++id) {
        VK_job& job = *instance.m_jobs.Find(id);
        if (job.IsCompute() || job.m_swapchain || !NamesTexture(job.m_descriptor, texture))
            continue;
        VK_pass& pass = job.m_passes[0];
        DestroyPassObjects(instance.m_device, pass);
        // Built into a separate pass so that the job's own formats and render area survive, both
        // for the comparisons below and, if this attempt fails, for a later one that succeeds.
        std::vector<VK_pass> rebuilt(1);
        if (!CreateSubpasses(rebuilt, job.m_descriptor)) {
            // CreateSubpasses can fail after making the render pass, and a VK_pass does not
            // destroy its handles itself. The job's own handles are already null, which keeps
            // Begin from starting it.
            DestroyPassObjects(instance.m_device, rebuilt[0]);
            NGL_log_callback("!!!error: job %s cannot use rebuilt texture %u; it is not begun until it can.",
                             job.Name().c_str(), texture);
            continue;
        }
        const VkExtent2D before = pass.m_render_area.extent;
        // Compared before the move below, which replaces the job's old formats.
        const bool same_formats = rebuilt[0].m_attachment_formats == pass.m_attachment_formats;
        pass = std::move(rebuilt[0]);
        FollowRenderArea(job.m_requested_state.m_viewport, before, pass.m_render_area.extent);
        FollowRenderArea(job.m_requested_state.m_scissor, before, pass.m_render_area.extent);
        // Pipelines work with any render pass of the same attachment formats.
        if (!same_formats)
            job.ClearRenderers();
        ResetAppliedState(job);
    }
}

}  // namespace VULKAN
