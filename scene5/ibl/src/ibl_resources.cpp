/*
 * Creates the two lighting textures along separate paths. The BRDF table is drawn by a one-subpass
 * job recorded into the caller's command buffer, which is not submitted here. The environment map
 * is decoded from its file into faces in memory, which are handed over when the texture is
 * created.
 */
#include "scene5/ibl_resources.h"

#include <algorithm>
#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/file.h"
#include "qxc/status.h"
#include "scene5/cubemap_file.h"
#include "scene5/scene_log.h"
#include "scene5/shader_factory.h"
#include "scene5/shader_uniforms.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {

uint32_t CreateIntegrateBRDF_LUT(uint32_t command_buffer, uint32_t vertex_buffer, uint32_t index_buffer, uint32_t size)
{
    ShaderFactory* factory = ShaderFactory::GetInstance();
    const uint32_t shader =
        factory ? factory->AddDescriptor(ShaderDescriptor("integrate_brdf.vert", "integrate_brdf.frag")) : 0;

    NGL_texture_descriptor descriptor;
    descriptor.m_name = "brdf_lut";
    descriptor.m_type = NGL_TEXTURE_2D;
    descriptor.m_format = NGL_R10_G10_B10_A2_UNORM;
    descriptor.m_width = size;
    descriptor.m_height = size;
    descriptor.m_num_levels = 1;
    descriptor.m_num_array = 1;
    descriptor.m_wrap_mode = 1;
    descriptor.m_filter = 1;
    descriptor.m_is_renderable = true;
    descriptor.m_clear_value[3] = 0.0f;
    uint32_t texture = 0;
    ::GenTexture(texture, descriptor, nullptr);
    // Registered before the two transitions below, which refer to the texture by its id alone.
    Transitions::Get().RegisterTexture(texture, descriptor);

    NGL_attachment attachment;
    attachment.m_texture = static_cast<int32_t>(texture);
    attachment.m_load_action = NGL_LOAD_CLEAR;
    attachment.m_store_action = NGL_STORE_KEEP;
    NGL_job_descriptor job_descriptor;
    job_descriptor.m_attachments = {attachment};
    job_descriptor.m_subpasses = {{"CreateIntegrateBRDF_LUT", {NGL_COLOR_ATTACHMENT}}};
    // The job gets the factory as user data beside the callback, so the shader code passed to Draw
    // has to come from this same factory.
    job_descriptor.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
    job_descriptor.m_user_data = factory;
    const uint32_t job = ::GenJob(job_descriptor);
    const int32_t viewport[4] = {0, 0, static_cast<int32_t>(size), static_cast<int32_t>(size)};
    ::ViewportScissor(job, viewport, viewport);
    ::DepthState(job, NGL_DEPTH_DISABLED, 0);

    // Both transitions stay outside Begin and End: the texture must be a colour attachment before
    // the pass writes it, and becomes readable by shaders only once the pass has ended.
    Transitions::Get().TransitionTexture(texture, NGL_COLOR_ATTACHMENT).Flush(command_buffer);
    ::Begin(job, command_buffer);
    UniformValues values{};
    ::Draw(job, NGL_TRIANGLES, shader, 1, &vertex_buffer, index_buffer, NGL_CULL_NONE, values.data());
    ::End(job);
    Transitions::Get().TransitionTexture(texture, NGL_SHADER_RESOURCE).Flush(command_buffer);
    return texture;
}

int32_t LoadCubemap(const std::string& name, uint32_t& texture, uint32_t& size)
{
    QXC::AssetFile file(name, true);
    if (file.GetError() != QXC::File::kOk || !file.Opened())
        return QXC::QXC_FILE_NOT_FOUND;
    // A negative length would turn into a huge size_t, so it is clamped to 0. An empty file is
    // then refused: its header keeps the 1 x 1, one-level defaults, which still call for 52 + 4
    // bytes.
    const auto length = static_cast<size_t>(std::max(file.GetLength(), 0));
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.GetBuffer());
    CubemapImages cube;
    if (!bytes || !ReadCubemapImages(bytes, length, cube)) {
        SceneLog("Invalid cubemap file: %s", name.c_str());
        return QXC::QXC_UNKNOWNERROR;
    }

    NGL_texture_descriptor descriptor;
    descriptor.m_name = name;
    descriptor.m_type = NGL_TEXTURE_CUBE;
    descriptor.m_format = NGL_R9_G9_B9_E5_SHAREDEXP;
    descriptor.m_wrap_mode = 1;
    descriptor.m_filter = 3;
    descriptor.m_num_levels = cube.mip_count;
    descriptor.m_num_array = 1;
    descriptor.m_width = cube.size;
    descriptor.m_height = cube.size;
    descriptor.m_clear_value[0] = 1.0f;
    // The id is held locally so that a refused texture leaves the caller's values as they were.
    uint32_t id = 0;
    if (!::GenTexture(id, descriptor, &cube.images))
        return QXC::QXC_UNKNOWNERROR;
    texture = id;
    size = cube.size;
    return QXC::QXC_OK;
}

}  // namespace VTRL
