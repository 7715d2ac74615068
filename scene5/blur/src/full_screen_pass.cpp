/*
 * Helpers that the blur and bloom passes share to draw a quad into one level of a texture. A pass
 * creates its target, makes a job for each level it writes, sets the viewport, and then calls
 * DrawQuad with a shader code and an array of uniform addresses indexed by Slot.
 */
#include "full_screen_pass.h"

#include <stdexcept>

#include "ngl/ngl_table.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_factory.h"
#include "scene5/shapes.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {

uint32_t GenFullScreenJob(const std::string& subpass_name, uint32_t texture, uint32_t level)
{
    NGL_job_descriptor job;
    job.m_kind = 0;
    NGL_attachment attachment;
    attachment.m_texture = static_cast<int32_t>(texture);
    attachment.m_level = static_cast<int32_t>(level);
    // The old contents are not loaded, so a pass must cover all the pixels it wants defined; the
    // result is kept for later passes to sample.
    attachment.m_load_action = NGL_LOAD_DISCARD;
    attachment.m_store_action = NGL_STORE_KEEP;
    job.m_attachments.push_back(attachment);
    job.m_subpasses.push_back(NGL_subpass{subpass_name, {NGL_COLOR_ATTACHMENT}});
    job.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
    return ::GenJob(job);
}

NGL_texture_descriptor TargetDescriptor(const std::string& name, NGL_format format, uint32_t filter,
                                        uint32_t level_count, uint32_t width, uint32_t height)
{
    NGL_texture_descriptor descriptor;
    descriptor.m_name = name;
    descriptor.m_type = NGL_TEXTURE_2D;
    descriptor.m_format = format;
    descriptor.m_wrap_mode = 1;
    descriptor.m_filter = filter;
    descriptor.m_num_levels = level_count;
    descriptor.m_num_array = 1;
    descriptor.m_is_renderable = true;
    descriptor.m_width = width;
    descriptor.m_height = height;
    descriptor.m_depth = 1;
    descriptor.m_sample_count = 1;
    for (float& value : descriptor.m_clear_value)
        value = 0.0f;
    return descriptor;
}

// Registration comes second because the id is known only after GenTexture; passes can then request
// transitions for the texture.
uint32_t GenTargetTexture(const NGL_texture_descriptor& descriptor)
{
    NGL_texture_descriptor copy = descriptor;
    uint32_t texture = 0;
    ::GenTexture(texture, copy, nullptr);
    Transitions::Get().RegisterTexture(texture, copy);
    return texture;
}

// The scissor equals the viewport, so nothing is drawn outside it.
void SetViewport(uint32_t job, int x, int y, int width, int height)
{
    const int32_t rect[4] = {x, y, width, height};
    ::ViewportScissor(job, rect, rect);
}

// Gives 0 when no factory exists yet; the caller's RegisterShaders can supply a real code later.
uint32_t ShaderCode(const ShaderDescriptor& descriptor)
{
    ShaderFactory* factory = ShaderFactory::GetInstance();
    return factory ? factory->AddDescriptor(descriptor) : 0;
}

void DrawQuad(uint32_t job, uint32_t command_buffer, uint32_t shader, const Shapes& shapes,
              const UniformValues& uniforms, bool end_job)
{
    // Copies the addresses only, so the caller's array stays unchanged, but the values behind it
    // must still be alive.
    UniformValues values = uniforms;
    ::Begin(job, command_buffer);
    ::Draw(job, NGL_TRIANGLES, shader, 1, &shapes.quad.vertex_buffer, shapes.quad.index_buffer, NGL_CULL_NONE,
           values.data());
    if (end_job)
        ::End(job);
}

size_t Slot(const char* name)
{
    const int32_t slot = FindUniformSlot(name);
    // Stops on an unknown name, since a negative slot cast to size_t would index far outside the
    // uniform array.
    if (slot < 0)
        throw std::logic_error(std::string("no uniform slot for ") + name);
    return static_cast<size_t>(slot);
}

}  // namespace VTRL
