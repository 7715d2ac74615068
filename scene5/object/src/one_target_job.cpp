/*
 * Builds jobs that draw into one level of one texture through a single subpass, and sets the
 * rectangle they draw in after creation or a resize.
 */
#include "one_target_job.h"

#include <algorithm>

#include "ngl/ngl_table.h"
#include "scene5/shader_factory.h"

namespace VTRL {

uint32_t GenJobWithOneTarget(const std::string& name, uint32_t texture, int32_t level, int load_action)
{
    NGL_job_descriptor job;
    job.m_kind = 0;
    NGL_attachment attachment;
    attachment.m_texture = static_cast<int32_t>(texture);
    attachment.m_level = level;
    attachment.m_load_action = load_action;
    attachment.m_store_action = NGL_STORE_KEEP;
    job.m_attachments.push_back(attachment);
    job.m_subpasses.push_back(NGL_subpass{name, {NGL_COLOR_ATTACHMENT}});
    job.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
    return ::GenJob(job);
}

void SetJobViewport(uint32_t job, int32_t width, int32_t height)
{
    const int32_t rect[4] = {0, 0, width, height};
    ::ViewportScissor(job, rect, rect);
}

void ResizeJobViewport(uint32_t job, int32_t width, int32_t height)
{
    // Only this path clamps: a size of 0 x 720 becomes 1 x 720, while SetJobViewport passes on
    // what it gets unchanged.
    SetJobViewport(job, std::max(width, 1), std::max(height, 1));
}

}  // namespace VTRL
