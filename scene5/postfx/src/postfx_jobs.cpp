/*
 * Puts the calls an effect pass needs for its jobs, shaders and textures into a few free
 * functions. A job descriptor is filled with the shader factory's load callback and the factory
 * pointer read at that moment, then handed to the global GenJob, and the id that comes back is the
 * handle for the later depth and viewport calls.
 */
#include "postfx_jobs.h"

#include "ngl/ngl_table.h"
#include "scene5/shader_factory.h"
#include "scene5/shader_uniforms.h"
#include "ngl/transitions/transitions.h"

namespace VTRL::postfx {

size_t Slot(const char* name)
{
    return static_cast<size_t>(FindUniformSlot(name));
}

uint32_t RegisterShader(const ShaderDescriptor& descriptor)
{
    ShaderFactory* factory = ShaderFactory::GetInstance();
    return factory ? factory->AddDescriptor(descriptor) : 0;
}

namespace {

NGL_job_descriptor JobOfKind(int32_t kind, const std::string& name)
{
    NGL_job_descriptor job;
    job.m_kind = kind;
    job.m_subpasses.push_back(NGL_subpass{name, {}});
    job.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
    job.m_user_data = ShaderFactory::GetInstance();
    return job;
}

}  // namespace

uint32_t GenComputeJob(const std::string& name)
{
    return ::GenJob(JobOfKind(1, name));
}

uint32_t GenTargetJob(const std::string& name, uint32_t texture)
{
    NGL_job_descriptor job = JobOfKind(0, name);
    NGL_attachment attachment;
    attachment.m_texture = static_cast<int32_t>(texture);
    attachment.m_level = 0;
    attachment.m_load_action = NGL_LOAD_DISCARD;
    attachment.m_store_action = NGL_STORE_KEEP;
    job.m_attachments.push_back(attachment);
    // JobOfKind has already pushed the one subpass, so index 0 exists; its usage goes with the
    // single attachment added above.
    job.m_subpasses[0].m_usages.push_back(NGL_COLOR_ATTACHMENT);
    const uint32_t id = ::GenJob(job);
    ::DepthState(id, NGL_DEPTH_DISABLED, 0);
    return id;
}

void SetViewport(uint32_t job, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const int32_t rect[4] = {x, y, width, height};
    ::ViewportScissor(job, rect, rect);
}

uint32_t GenRegisteredTexture(NGL_texture_descriptor& descriptor)
{
    uint32_t texture = 0;
    ::GenTexture(texture, descriptor, nullptr);
    // Registration needs the id, which GenTexture writes through its reference argument, so it has
    // to come second.
    Transitions::Get().RegisterTexture(texture, descriptor);
    return texture;
}

}  // namespace VTRL::postfx
