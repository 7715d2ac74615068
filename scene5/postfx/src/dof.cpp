/*
 * Runs the effect as a chain of full-screen draws in which each stage samples the texture the
 * stage before has drawn. Init creates the textures, passes, jobs and shaders and must come before
 * Render, which uses the blur passes without a check. The setters only store values; Render reads
 * them and hands them on, so a change shows in the next frame. SelectTarget picks the frame target
 * and its matching job for the final draw.
 */
#include "scene5/dof.h"

#include <algorithm>

#include "ngl/ngl_table.h"
#include "postfx_jobs.h"
#include "scene5/separable_blur.h"
#include "scene5/shader_factory.h"
#include "scene5/shader_uniforms.h"
#include "scene5/shapes.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {
namespace {

using postfx::Slot;

constexpr int kVertical = 1;
constexpr int kHorizontal = 0;
// Used for the textures and also handed to both blur passes, so a pass and the texture it draws
// into agree.
constexpr NGL_format kFormat = NGL_R8_G8_B8_A8_UNORM;

// Shared by all DOF objects: the last Init decides what IsPortraitMode returns, while each
// object's apply shader keeps the define from its own Init.
bool g_portrait_mode = false;

// 1081 becomes 540, and 1 stays 1 instead of dropping to 0, so no texture gets an empty side.
uint32_t Halved(uint32_t size)
{
    return std::max(size >> 1, 1u);
}

// The textures made from this are drawn into by one stage and sampled by the next, hence
// renderable.
NGL_texture_descriptor TextureDescriptor(const std::string& name, uint32_t width, uint32_t height)
{
    NGL_texture_descriptor descriptor;
    descriptor.m_name = name;
    descriptor.m_type = NGL_TEXTURE_2D;
    descriptor.m_format = kFormat;
    descriptor.m_wrap_mode = 1;
    descriptor.m_filter = 1;
    descriptor.m_num_levels = 1;
    descriptor.m_num_array = 1;
    descriptor.m_is_renderable = true;
    descriptor.m_width = width;
    descriptor.m_height = height;
    descriptor.m_depth = 1;
    descriptor.m_sample_count = 1;
    std::fill(std::begin(descriptor.m_clear_value), std::end(descriptor.m_clear_value), 0.0f);
    return descriptor;
}

// The texture id stays the same, so the passes and jobs that hold it remain connected.
void ResizeTo(uint32_t texture, uint32_t width, uint32_t height)
{
    const int32_t size[3] = {static_cast<int32_t>(width), static_cast<int32_t>(height), 0};
    ::ResizeTexture(1, &texture, size);
}

// Both settings are made before the caller runs Init on the pass. Three channels are blurred
// although the texture format has four.
std::unique_ptr<SeparableBlur> MakePass()
{
    auto pass = std::make_unique<SeparableBlur>();
    pass->SetPrecision("half");
    pass->SetChannels(3);
    return pass;
}

}  // namespace

DOF::DOF() = default;

// Also works when Init never ran: the passes are null, the job list is empty and m_half_res is
// false.
DOF::~DOF()
{
    DeleteRenderers();
}

bool DOF::IsPortraitMode()
{
    return g_portrait_mode;
}

void DOF::Init(const Shapes* shapes, uint32_t width, uint32_t height, bool portrait, uint32_t kernel_size,
               uint32_t input_texture, const std::vector<uint32_t>& targets, bool half_res)
{
    g_portrait_mode = portrait;
    m_shapes = shapes;
    m_kernel_size = kernel_size;
    m_input_texture = input_texture;
    m_targets = targets;
    m_half_res = half_res;
    // The working size of the blur. The apply jobs further down keep the full width and height
    // because they draw into the frame target.
    m_width = half_res ? Halved(width) : width;
    m_height = half_res ? Halved(height) : height;

    // With 1080x1920, portrait and half resolution, m_width and m_height are 540 and 960 while the
    // textures are 960x540.
    const uint32_t texture_width = portrait ? m_height : m_width;
    const uint32_t texture_height = portrait ? m_width : m_height;
    const int w = static_cast<int>(texture_width);
    const int h = static_cast<int>(texture_height);

    NGL_texture_descriptor blur_v = TextureDescriptor(m_name + "::blur_v", texture_width, texture_height);
    m_blur_v_texture = postfx::GenRegisteredTexture(blur_v);
    m_vertical_pass = MakePass();
    // The input is still 0. In half-resolution mode it is set further down, otherwise Render sets
    // it each frame.
    m_vertical_pass->Init(m_name + "::blur_v", kVertical, shapes, 0, m_blur_v_texture, w, h, kernel_size, kFormat, 1);

    NGL_texture_descriptor blur_h = TextureDescriptor(m_name + "::blur_h", texture_width, texture_height);
    m_blur_h_texture = postfx::GenRegisteredTexture(blur_h);
    m_horizontal_pass = MakePass();
    m_horizontal_pass->Init(m_name + "::blur_h", kHorizontal, shapes, m_blur_v_texture, m_blur_h_texture, w, h,
                            kernel_size, kFormat, 1);

    // Job i draws into target i, which SelectTarget relies on. Clearing keeps the indices aligned
    // if Init runs again.
    m_apply_jobs.clear();
    for (uint32_t target : m_targets) {
        const uint32_t job = postfx::GenTargetJob("dof_apply", target);
        postfx::SetViewport(job, 0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
        m_apply_jobs.push_back(job);
    }

    ShaderDescriptor apply("dof.vert", "dof.frag");
    apply.AddDefine("DOF_PORTRAIT_MODE", portrait ? 1 : 0);
    if (half_res) {
        apply.AddDefine("DOF_HALF_RES", 1);
        NGL_texture_descriptor half = TextureDescriptor(m_name + "::half_res", texture_width, texture_height);
        m_half_res_texture = postfx::GenRegisteredTexture(half);
        // In this mode Render leaves the vertical pass's input alone, so it has to be set here; a
        // changed input texture reaches the blur through the downsample draw.
        m_vertical_pass->SetInputTexture(m_half_res_texture);
        m_downsample_descriptor = ShaderDescriptor("downsample.vert", "downsample.frag");
        m_downsample_descriptor.AddDefine("LOD_MODE", 0);
        m_downsample_shader = postfx::RegisterShader(m_downsample_descriptor);
        m_downsample_job = postfx::GenTargetJob(m_name + "::downsample", m_half_res_texture);
        postfx::SetViewport(m_downsample_job, 0, 0, w, h);
    }
    // Copied only after the defines are complete, because RegisterShaders later registers this
    // stored copy.
    m_apply_descriptor = apply;
    m_apply_shader = postfx::RegisterShader(m_apply_descriptor);
    SelectTarget(0);
}

// Both lists have the same length, so one check covers them. With no targets, or an index too
// large, the earlier selection stays.
void DOF::SelectTarget(uint32_t index)
{
    if (index >= m_targets.size())
        return;
    m_current_target = m_targets[index];
    m_current_apply_job = m_apply_jobs[index];
}

void DOF::Render(uint32_t command_buffer, const QXC::Vector4* depth_parameters, uint32_t depth_texture, float focus)
{
    // The y component is not written and stays 0. The lower bounds act on the copy only: the
    // default range of 0 becomes 0.01 while m_params keeps its 0, and the default function of 1
    // passes unchanged.
    m_dof_parameters.x = focus + m_params.focus_range;
    m_dof_parameters.z = std::max(m_params.range, kMinParameter);
    m_dof_parameters.w = std::max(m_params.function, kMinParameter);
    // Passed on every frame, since SetKernelSize of this class only stores the number.
    m_vertical_pass->SetKernelSize(m_kernel_size);
    m_horizontal_pass->SetKernelSize(m_kernel_size);

    const uint32_t quad[1] = {m_shapes ? m_shapes->quad.vertex_buffer : 0};
    const uint32_t index_buffer = m_shapes ? m_shapes->quad.index_buffer : 0;
    if (m_half_res) {
        Transitions::Get()
            .TransitionTexture(m_half_res_texture, NGL_COLOR_ATTACHMENT)
            .TransitionTexture(m_input_texture, NGL_SHADER_RESOURCE)
            .Flush(command_buffer);
        UniformValues values{};
        values[Slot("input_texture")] = &m_input_texture;
        ::Begin(m_downsample_job, command_buffer);
        ::Draw(m_downsample_job, NGL_TRIANGLES, m_downsample_shader, 1, quad, index_buffer, NGL_CULL_NONE,
               values.data());
        ::End(m_downsample_job);
    } else {
        // Repeated every frame so that a texture given to SetInputTexture reaches the blur.
        m_vertical_pass->SetInputTexture(m_input_texture);
    }
    // Vertical goes first because the horizontal pass samples its output.
    m_vertical_pass->Render(command_buffer, 0, true);
    m_horizontal_pass->Render(command_buffer, 0, true);

    Transitions::Get()
        .TransitionTextureLevel(depth_texture, 0, NGL_SHADER_RESOURCE)
        .TransitionTexture(m_input_texture, NGL_SHADER_RESOURCE)
        .TransitionTexture(m_blur_h_texture, NGL_SHADER_RESOURCE)
        .TransitionTexture(m_current_target, NGL_COLOR_ATTACHMENT)
        .Flush(command_buffer);
    // The slot takes a pointer to a four-value record, so the id is written into the member and
    // not bound by itself.
    m_depth_record[0] = depth_texture;
    UniformValues values{};
    // Easy to mix up: dof_input_texture is the sharp image and input_texture the blurred one.
    values[Slot("dof_input_texture")] = &m_input_texture;
    values[Slot("input_texture")] = &m_blur_h_texture;
    values[Slot("gbuffer_depth_texture")] = m_depth_record;
    values[Slot("depth_parameters")] = depth_parameters;
    values[Slot("dof_parameters")] = &m_dof_parameters;
    ::Begin(m_current_apply_job, command_buffer);
    ::Draw(m_current_apply_job, NGL_TRIANGLES, m_apply_shader, 1, quad, index_buffer, NGL_CULL_NONE, values.data());
    ::End(m_current_apply_job);
}

// Textures, passes and jobs are kept; only their sizes, viewports and the kernel size change, so
// Init must have run.
void DOF::Resize(uint32_t kernel_size, int32_t x, int32_t y, uint32_t width, uint32_t height)
{
    m_kernel_size = kernel_size;
    m_width = m_half_res ? Halved(width) : width;
    m_height = m_half_res ? Halved(height) : height;
    const int w = static_cast<int>(m_width);
    const int h = static_cast<int>(m_height);
    ResizeTo(m_blur_v_texture, m_width, m_height);
    m_vertical_pass->Resize(kernel_size, 0, 0, w, h);
    ResizeTo(m_blur_h_texture, m_width, m_height);
    m_horizontal_pass->Resize(kernel_size, 0, 0, w, h);
    if (m_half_res) {
        ResizeTo(m_half_res_texture, m_width, m_height);
        postfx::SetViewport(m_downsample_job, x, y, w, h);
    }
    // These draw into the frame target and so take the size as passed in, not the halved one.
    for (uint32_t job : m_apply_jobs)
        postfx::SetViewport(job, x, y, static_cast<int32_t>(width), static_cast<int32_t>(height));
}

// Goes through each target because each has its own apply job. Afterwards the last kernel size and
// the last target are still selected, so the caller has to set the ones it wants before the next
// Render.
void DOF::WarmUp(uint32_t command_buffer, const std::vector<uint32_t>& kernel_sizes,
                 const QXC::Vector4* depth_parameters, uint32_t depth_texture)
{
    for (uint32_t kernel_size : kernel_sizes) {
        SetKernelSize(kernel_size);
        for (uint32_t j = 0; j < m_targets.size(); ++j) {
            ::BeginCommandBuffer(command_buffer);
            SelectTarget(j);
            Render(command_buffer, depth_parameters, depth_texture, 1.0f);
            ::EndCommandBuffer(command_buffer);
            ::SubmitCommandBuffer(command_buffer);
        }
    }
}

void DOF::DeleteRenderers()
{
    if (m_vertical_pass)
        m_vertical_pass->DeleteRenderers();
    if (m_horizontal_pass)
        m_horizontal_pass->DeleteRenderers();
    for (uint32_t job : m_apply_jobs)
        ::DeleteRenderers(job);
    // Job ids start at 0, so the id cannot tell whether a downsample job exists; the flag does.
    if (m_half_res)
        ::DeleteRenderers(m_downsample_job);
}

// Init creates both passes together, so testing the vertical one covers the horizontal one too.
// The stored descriptors keep the portrait and half-resolution defines.
void DOF::RegisterShaders(ShaderFactory& factory)
{
    // Nothing is registered before Init.
    if (!m_vertical_pass)
        return;
    m_vertical_pass->RegisterShaders(factory);
    m_horizontal_pass->RegisterShaders(factory);
    m_apply_shader = factory.AddDescriptor(m_apply_descriptor);
    if (m_half_res)
        m_downsample_shader = factory.AddDescriptor(m_downsample_descriptor);
}

}  // namespace VTRL
