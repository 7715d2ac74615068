// Scene5's post effects: the desktop or mobile bloom, the SSAO and transparency blurs, the compute
// motion blur and the depth of field, created in Init, updated in Animate, recorded by the
// frame's stages, resized and reloaded with the scene.
#include "scene5_post_effects.h"

#include <algorithm>

#include "ngl/ngl_table.h"
#include "qxc/camera.h"
#include "scene5/environment.h"
#include "scene5/hdr_processor.h"
#include "scene5/scene5.h"
#include "scene5/shader_uniforms.h"
#include "vtrl/transitions.h"

namespace VTRL {

namespace {

constexpr int32_t kShaderRead = 6;
constexpr uint32_t kAllChannels = 15;
// The desktop bloom's levels; the mobile bloom's levels and ring taps.
constexpr uint32_t kFullBloomLevels = 4;
constexpr uint32_t kMobileBloomLevels = 5;
constexpr uint32_t kMobileDownTaps = 15;
constexpr uint32_t kMobileUpTaps = 8;
// The index is the bloom level. Four desktop levels fill all four names, while the mobile bloom
// has a single output and uses only the first.
constexpr const char* kBloomTextureSlots[] = {"bloom_texture0", "bloom_texture1", "bloom_texture2",
                                              "bloom_texture3"};

// Clamps before the cast, because a negative size would wrap to a huge unsigned one: -1 becomes 0
// instead of 4294967295.
uint32_t Positive(int32_t value)
{
    return static_cast<uint32_t>(std::max(value, 0));
}

// Returned by value. Callers keep the result in a named local because the render calls take its
// address.
QXC::Vector4 DepthParameters(const QXC::Camera& camera)
{
    return QXC::Vector4(camera.depthA, camera.depthB, camera.depthNear, camera.depthFar);
}

}  // namespace

void Scene5::InitPostEffects()
{
    // The struct has to exist before UpdateBloomToneMapping, which returns early without it.
    // Assigning it also destroys all effects of an earlier call, along with anything that still
    // points into them.
    m_post_effects = std::make_unique<Scene5PostEffects>();
    Scene5PostEffects& effects = *m_post_effects;
    const int32_t width = viewportWidth;
    const int32_t height = viewportHeight;
    UpdateBloomToneMapping();

    // The switch is read only here; later code asks the bloom for its Variant() instead, so
    // flipping the switch has no effect on an existing bloom. At 1920x1080 the mobile bloom starts
    // at 480x270 and the desktop one at 960x540.
    if (IsRenderSwitchOn(RenderSwitches::kMobileBloom)) {
        effects.bloom = std::make_unique<Bloom>(BloomVariant::kMobile);
        // The bloom is handed the address of tone_mapping, the same struct UpdateBloomToneMapping
        // rewrites. It sits inside the heap-allocated effects, so that address holds until
        // m_post_effects is replaced.
        effects.bloom->InitMobile(m_shapes.get(), &effects.tone_mapping, Positive(width) / 4, Positive(height) / 4,
                                  kMobileBloomLevels, kMobileDownTaps, kMobileUpTaps, NGL_R8_G8_B8_A8_UNORM);
    } else {
        effects.bloom = std::make_unique<Bloom>(BloomVariant::kFull);
        effects.bloom->InitFull(m_shapes.get(), &effects.tone_mapping, Positive(width) >> 1, Positive(height) >> 1,
                                kFullBloomLevels, Positive(m_effect_sizes.scaled_bloom_size), NGL_R8_G8_B8_A8_UNORM);
    }

    // Occlusion is a single value, hence one channel and an R8 target, at half the viewport size
    // in each direction.
    effects.ssao_blur = std::make_unique<FragmentBlur>();
    effects.ssao_blur->SetChannels(1);
    effects.ssao_blur->SetPrecision("half");
    effects.ssao_blur->Init("ssao::blur", m_shapes.get(), m_targets.ssao, width / 2, height / 2,
                            Positive(m_effect_sizes.scaled_ssao_blur_size), NGL_R8_UNORM, 1);

    effects.motion_blur = std::make_unique<ComputeMotionBlur>();
    effects.motion_blur->Init(m_shapes.get(), Positive(width), Positive(height),
                              Positive(m_effect_sizes.motion_blur_value));
    // The motion blur reads full-resolution targets, which is why its size above is not halved.
    effects.motion_blur->SetInputs(m_targets.final, m_targets.gbuffer_velocity, m_targets.gbuffer_depth);

    SetupDepthOfField();

    // Without a half-resolution target there is nothing to blur, so the pointer stays null and the
    // code that uses this blur tests for that. Four channels in a float format keep alpha and
    // values above 1, both needed when the result is composited.
    if (m_targets.half_res_transp != 0) {
        effects.transparency_blur = std::make_unique<FragmentBlur>();
        effects.transparency_blur->SetChannels(4);
        effects.transparency_blur->SetPrecision("float");
        effects.transparency_blur->Init("transp::blur", m_shapes.get(), m_targets.half_res_transp, width / 2,
                                        height / 2, Positive(m_effect_sizes.scaled_transparency_blur_size),
                                        NGL_R16_G16_B16_A16_FLOAT, 1);
    }
}

// Builds the depth of field from the stored setup. It does nothing until both the effects and the
// setup exist, so it may be called early without harm.
void Scene5::CreateDepthOfField()
{
    if (!m_post_effects || !m_depth_of_field)
        return;
    const DepthOfFieldSetup& setup = *m_depth_of_field;
    // The new object is initialised in a local and then moved in, replacing and destroying any
    // earlier one. Pointers obtained from GetDOF before this call are invalid afterwards.
    auto dof = std::make_unique<DOF>();
    dof->Init(m_shapes.get(), Positive(setup.width), Positive(setup.height), setup.portrait,
              Positive(setup.kernel_size), setup.input_texture, setup.render_targets, setup.half_resolution);
    m_post_effects->depth_of_field = std::move(dof);
}

// Copies the current exposure and tone curve from the HDR object into the struct the bloom was
// given. If either object is missing, the previous values stay in place.
void Scene5::UpdateBloomToneMapping()
{
    if (!m_post_effects || !m_hdr)
        return;
    BloomToneMapping& values = m_post_effects->tone_mapping;
    values.exposure_mode = m_hdr->GetExposureMode();
    values.exposure_buffer = m_hdr->GetExposureBuffer();
    // The getters return bare float arrays: two values are read from the manual exposure and four
    // from each curve array, so those lengths must hold.
    const float* manual = m_hdr->GetManualExposure();
    values.manual_exposure = QXC::Vector2(manual[0], manual[1]);
    const float* abcd = m_hdr->GetAbcd();
    const float* efw_tau = m_hdr->GetEfwTau();
    values.abcd = QXC::Vector4(abcd[0], abcd[1], abcd[2], abcd[3]);
    values.efw_tau = QXC::Vector4(efw_tau[0], efw_tau[1], efw_tau[2], efw_tau[3]);
    values.tonemap_white = *m_hdr->GetTonemapWhite();
    // The HDR object keeps threshold and intensity; the bright pass reads four floats.
    values.bloom_parameters =
        QXC::Vector4(m_hdr->GetBloomParameters()[0], m_hdr->GetBloomParameters()[1], 0.0f, 0.0f);
}

void Scene5::AnimatePostEffects()
{
    if (!m_post_effects)
        return;
    // UpdateForShot is skipped while the switch is off, so the motion blur then keeps the state of
    // its last update.
    if (m_post_effects->motion_blur && IsRenderSwitchOn(RenderSwitches::kMotionBlur))
        m_post_effects->motion_blur->UpdateForShot(*this);
}

// Passes the new viewport size to each effect that exists. The scaled kernel sizes are read from
// m_effect_sizes and not computed here, so the caller has to refresh them first.
void Scene5::ResizePostEffects(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!m_post_effects)
        return;
    Scene5PostEffects& effects = *m_post_effects;
    if (effects.bloom) {
        // The tier's size (9 per 1080 lines) for the new height.
        const uint32_t kernel = Positive(m_effect_sizes.scaled_bloom_size);
        // The divisors must match those in InitPostEffects, a quarter for mobile and a half for
        // desktop, or a resize would change the bloom's resolution relative to the screen.
        if (effects.bloom->Variant() == BloomVariant::kMobile)
            effects.bloom->ResizeMobile(kernel, Positive(width) / 4, Positive(height) / 4);
        else
            effects.bloom->ResizeFull(kernel, Positive(width) >> 1, Positive(height) >> 1);
    }
    if (effects.ssao_blur)
        effects.ssao_blur->Resize(Positive(m_effect_sizes.scaled_ssao_blur_size), width / 2, height / 2);
    if (effects.transparency_blur)
        effects.transparency_blur->Resize(Positive(m_effect_sizes.scaled_transparency_blur_size), width / 2,
                                          height / 2);
    if (effects.motion_blur)
        effects.motion_blur->Setup(Positive(width), Positive(height));
    if (effects.depth_of_field) {
        // Portrait swaps the two sides, so a 1080x1920 viewport reaches the depth of field as
        // 1920x1080. The offset x, y is passed unswapped.
        const bool portrait = m_portrait_mode;
        effects.depth_of_field->Resize(Positive(m_effect_sizes.scaled_depth_of_field_size), x, y,
                                       Positive(portrait ? height : width), Positive(portrait ? width : height));
    }
}

// Queues one step per existing effect that drops its renderers. The lambdas refer to the effects
// struct, not to a local, so the list must be run before m_post_effects is replaced.
void Scene5::AddPostEffectReloads(std::vector<std::function<void()>>& reloads)
{
    if (!m_post_effects)
        return;
    Scene5PostEffects& effects = *m_post_effects;
    if (effects.bloom)
        reloads.push_back([&effects] { effects.bloom->DeleteRenderers(); });
    // The pointer is read when the step runs, not when it is queued, so a depth of field recreated
    // in between is the one that gets handled.
    if (effects.depth_of_field)
        reloads.push_back([&effects] { effects.depth_of_field->DeleteRenderers(); });
    if (effects.ssao_blur)
        reloads.push_back([&effects] { effects.ssao_blur->DeleteRenderers(); });
    if (effects.motion_blur)
        reloads.push_back([&effects] { effects.motion_blur->DeleteRenderers(); });
    if (effects.transparency_blur)
        reloads.push_back([&effects] { effects.transparency_blur->DeleteRenderers(); });
}

// Queues the matching registration steps under the same tests and in the same order as
// AddPostEffectReloads, so each effect that loses its renderers also registers its shaders again.
// The same lifetime rule applies to the captured struct.
void Scene5::AddPostEffectRegistrations(std::vector<std::function<void(ShaderFactory&)>>& registrations)
{
    if (!m_post_effects)
        return;
    Scene5PostEffects& effects = *m_post_effects;
    if (effects.bloom)
        registrations.push_back([&effects](ShaderFactory& factory) { effects.bloom->RegisterShaders(factory); });
    if (effects.depth_of_field)
        registrations.push_back(
            [&effects](ShaderFactory& factory) { effects.depth_of_field->RegisterShaders(factory); });
    if (effects.ssao_blur)
        registrations.push_back([&effects](ShaderFactory& factory) { effects.ssao_blur->RegisterShaders(factory); });
    if (effects.motion_blur)
        registrations.push_back([&effects](ShaderFactory& factory) { effects.motion_blur->RegisterShaders(factory); });
    if (effects.transparency_blur)
        registrations.push_back(
            [&effects](ShaderFactory& factory) { effects.transparency_blur->RegisterShaders(factory); });
}

Bloom* Scene5::GetBloom() const
{
    return m_post_effects ? m_post_effects->bloom.get() : nullptr;
}

FragmentBlur* Scene5::GetSsaoBlur() const
{
    return m_post_effects ? m_post_effects->ssao_blur.get() : nullptr;
}

// Null before InitPostEffects and also after it when there was no half-resolution target, so
// callers have to test it.
FragmentBlur* Scene5::GetTransparencyBlur() const
{
    return m_post_effects ? m_post_effects->transparency_blur.get() : nullptr;
}

ComputeMotionBlur* Scene5::GetMotionBlur() const
{
    return m_post_effects ? m_post_effects->motion_blur.get() : nullptr;
}

DOF* Scene5::GetDOF() const
{
    return m_post_effects ? m_post_effects->depth_of_field.get() : nullptr;
}

const QXC::Vector4* Scene5::GetVelocityParams() const
{
    const ComputeMotionBlur* motion_blur = GetMotionBlur();
    return motion_blur ? motion_blur->GetVelocityParams() : nullptr;
}

// Returns the address of a texture handle, never null: the blur's output when the blur runs,
// otherwise the raw SSAO target. The choice uses the same switch as BlurSsao, so a reader is not
// pointed at an output that was not rendered.
const uint32_t* Scene5::SsaoResult() const
{
    const FragmentBlur* blur = GetSsaoBlur();
    return blur && IsRenderSwitchOn(RenderSwitches::kSsaoBlur) ? blur->GetOutputTextureAddress() : &m_targets.ssao;
}

// Both switches have to be on for the blurred output to be chosen; with either one off, readers
// get the unblurred half-resolution target.
const uint32_t* Scene5::HalfResTransparencyResult() const
{
    const FragmentBlur* blur = GetTransparencyBlur();
    return blur && IsRenderSwitchOn(RenderSwitches::kHalfResTransparency) &&
                   IsRenderSwitchOn(RenderSwitches::kTransparencyBlur)
               ? blur->GetOutputTextureAddress()
               : &m_targets.half_res_transp;
}

void Scene5::BlurSsao(uint32_t command_buffer)
{
    FragmentBlur* blur = GetSsaoBlur();
    if (!blur || IsRenderSwitchOff(RenderSwitches::kSsaoBlur))
        return;
    // The input is set again on each call, so the blur follows m_targets.ssao if that handle
    // changes after Init.
    blur->SetInputTexture(m_targets.ssao);
    blur->RenderVertical(command_buffer, 0, true);
    blur->RenderHorizontal(command_buffer, 0, true);
}

// Takes over an open job and returns the one the caller must go on drawing into and finally end.
// Without a blur that is the same job; otherwise the old job is ended here and must not be used
// again.
uint32_t Scene5::BlurHalfResTransparency(uint32_t command_buffer, uint32_t job)
{
    FragmentBlur* blur = GetTransparencyBlur();
    if (!blur || IsRenderSwitchOff(RenderSwitches::kTransparencyBlur))
        return job;
    ::End(job);
    blur->RenderVertical(command_buffer, 0, true);
    // The horizontal pass is asked for with false, unlike in BlurSsao, and its job is handed on so
    // that later draws land on top of the blurred image.
    const uint32_t second = blur->RenderHorizontal(command_buffer, 0, false);
    ::BlendState(second, 0, NGL_BLEND_ACCUMULATE_INV_SRC_ALPHA, kAllChannels);
    return second;
}

// Records the whole bloom for the frame, from the bright pass on the lighting target to the last
// blur. It is skipped when the filmic tonemapper is off, even if the bloom switch is on.
void Scene5::RenderBloom(uint32_t command_buffer)
{
    Bloom* bloom = GetBloom();
    if (!bloom || IsRenderSwitchOff(RenderSwitches::kFilmicTonemapper) || IsRenderSwitchOff(RenderSwitches::kBloom))
        return;
    // The exposure may have changed since the last frame, so the values are refreshed before the
    // bright pass is recorded.
    UpdateBloomToneMapping();
    bloom->SetColorCorrection(m_frame_constants.color_correction);
    const uint32_t levels = bloom->GetLevelCount();
    bloom->RenderBrightPass(command_buffer, m_targets.lighting);
    if (bloom->Variant() == BloomVariant::kMobile) {
        // Level 0 comes from the bright pass, so both loops start at 1: with 5 levels, steps 1 to
        // 4 go down and then steps 1 to 4 go up. All down steps must precede the up steps.
        for (uint32_t i = 1; i < levels; ++i)
            bloom->RenderDown(command_buffer, i);
        for (uint32_t i = 1; i < levels; ++i)
            bloom->RenderUp(command_buffer, i);
        return;
    }
    // Each step produces the next level, so 4 levels need steps 0, 1 and 2. Writing i + 1 < levels
    // also avoids the unsigned wrap that levels - 1 would give at 0.
    for (uint32_t i = 0; i + 1 < levels; ++i)
        bloom->RenderChainStep(command_buffer, i);
    // The blur is separable: each level gets its vertical pass before its horizontal one, whose
    // output is what BloomOutputs returns.
    for (uint32_t i = 0; i < levels; ++i)
        bloom->RenderLevelBlurVertical(command_buffer, i);
    for (uint32_t i = 0; i < levels; ++i)
        bloom->RenderLevelBlurHorizontal(command_buffer, i);
}

// Collects the addresses of the textures the composite reads, in slot order. The list is empty
// without a bloom, and an entry stays valid only as long as the bloom does.
std::vector<const uint32_t*> Scene5::BloomOutputs() const
{
    std::vector<const uint32_t*> outputs;
    const Bloom* bloom = GetBloom();
    if (!bloom)
        return outputs;
    if (bloom->Variant() == BloomVariant::kMobile) {
        // The mobile chain ends in one texture, that of the last up step: index 4 with 5 levels.
        // The level count must be at least 1, as 0 would wrap.
        outputs.push_back(bloom->GetUpBlurOutputAddress(bloom->GetLevelCount() - 1));
    } else {
        // The second bound keeps the list no longer than the slot names, which BindBloomTextures
        // indexes with the same i.
        for (uint32_t i = 0; i < bloom->GetLevelCount() && i < std::size(kBloomTextureSlots); ++i)
            outputs.push_back(bloom->GetLevelBlurOutputAddress(i));
    }
    return outputs;
}

void Scene5::TransitionBloomOutputs()
{
    for (const uint32_t* output : BloomOutputs()) {
        // An output whose texture has not been created yet is left out, as there is nothing to
        // transition.
        if (output && *output != 0)
            Transitions::Get().TransitionTexture(*output, kShaderRead);
    }
}

void Scene5::BindBloomTextures(UniformValues& values) const
{
    const std::vector<const uint32_t*> outputs = BloomOutputs();
    for (size_t i = 0; i < outputs.size(); ++i) {
        const int32_t slot = FindUniformSlot(kBloomTextureSlots[i]);
        // An unknown uniform or an empty texture leaves the table entry as the caller had it. The
        // entry stores the output's address, so the bloom must outlive the use of the table.
        if (slot >= 0 && outputs[i] && *outputs[i] != 0)
            values[static_cast<size_t>(slot)] = outputs[i];
    }
}

// The one test shared by the tile passes, the blur and the input choice of the depth of field.
// They have to agree, or a later stage would read an output nobody wrote this frame.
bool Scene5::IsMotionBlurActive() const
{
    const ComputeMotionBlur* motion_blur = GetMotionBlur();
    return motion_blur && IsRenderSwitchOn(RenderSwitches::kMotionBlur) && motion_blur->IsEnabled();
}

void Scene5::PrepareMotionBlur(uint32_t command_buffer)
{
    if (!IsMotionBlurActive())
        return;
    ComputeMotionBlur& motion_blur = *GetMotionBlur();
    // These passes are recorded before RenderBlur, which relies on their per-tile velocities to
    // decide how far to blur.
    motion_blur.RunTileMax(command_buffer);
    motion_blur.RunNeighborMax(command_buffer);
}

void Scene5::RenderMotionBlur(uint32_t command_buffer)
{
    if (!IsMotionBlurActive() || !m_view_camera)
        return;
    const QXC::Vector4 depth_parameters = DepthParameters(*m_view_camera);
    GetMotionBlur()->RenderBlur(command_buffer, &depth_parameters);
}

void Scene5::RenderDepthOfField(uint32_t command_buffer)
{
    DOF* dof = GetDOF();
    if (!dof || IsRenderSwitchOff(RenderSwitches::kDepthOfField) || !m_view_camera)
        return;
    // With no environment the parameters of the last SetParams call stay in force.
    if (const Environment* environment = GetEnvironment()) {
        const EnvironmentValues& values = environment->GetValues();
        DofParams params;
        params.range = values.dof_range;
        params.focus_range = values.dof_focus_range;
        params.function = values.dof_function;
        params.strength = values.dof_strength;
        dof->SetParams(params);
    }
    // Reads the motion-blurred image when there is one and the plain final image otherwise, so
    // this has to be recorded after RenderMotionBlur.
    dof->SetInputTexture(IsMotionBlurActive() ? *GetMotionBlur()->GetOutputTexture() : m_targets.final);
    // Set on each call, which also replaces the kernel size that SetUpDepthOfFieldForWarmUp may
    // have left behind.
    dof->SetKernelSize(Positive(m_effect_sizes.scaled_depth_of_field_size));
    // The depth of field selects its target by position in m_render_targets: if the current target
    // is the third entry, index 2 is selected. A target not in the list leaves the earlier
    // selection unchanged.
    const auto current = std::find(m_render_targets.begin(), m_render_targets.end(), m_current_render_target);
    if (current != m_render_targets.end())
        dof->SelectTarget(static_cast<uint32_t>(current - m_render_targets.begin()));
    const QXC::Vector4 depth_parameters = DepthParameters(*m_view_camera);
    const uint32_t depth = IsRenderSwitchOn(RenderSwitches::kDepthOfFieldVariant) ? m_targets.depth_half_texture
                                                                                  : m_targets.gbuffer_depth;
    dof->Render(command_buffer, &depth_parameters, depth, focusDistance);
}

// Exercises the motion blur before the first real frame. It animates with a fixed warm-up time and
// does not look at the switch, so the shaders are covered even if the effect is off.
void Scene5::WarmUpMotionBlur(uint32_t command_buffer)
{
    ComputeMotionBlur* motion_blur = GetMotionBlur();
    WarmupHelper* helper = GetWarmupHelper();
    if (!motion_blur || !helper)
        return;
    ComputeMotionBlur::WarmUpAnimate(*this, ComputeMotionBlur::kWarmUpTimeMs);
    motion_blur->WarmUpNeighborMax(*helper, command_buffer);
    motion_blur->WarmUpTileMax(*helper, command_buffer);
}

void Scene5::SetMotionBlurWarmUp(bool on)
{
    // Only switches the effect on; passing false leaves its state as it is.
    if (ComputeMotionBlur* motion_blur = GetMotionBlur(); motion_blur && on)
        motion_blur->SetEnabled(true);
}

// Only the scaled size matters here. The next RenderDepthOfField sets the frame's own size again.
void Scene5::SetUpDepthOfFieldForWarmUp(int32_t /*size*/, int32_t scaled_size)
{
    if (DOF* dof = GetDOF())
        dof->SetKernelSize(Positive(scaled_size));
}

void Scene5::RunDepthOfFieldForWarmUp(uint32_t command_buffer, uint32_t render_target)
{
    DOF* dof = GetDOF();
    // During warm-up there may be no view camera yet, so the active camera stands in.
    const QXC::Camera* camera = m_view_camera ? m_view_camera : activeCamera;
    if (!dof || !camera)
        return;
    const auto target = std::find(m_render_targets.begin(), m_render_targets.end(), render_target);
    if (target != m_render_targets.end())
        dof->SelectTarget(static_cast<uint32_t>(target - m_render_targets.begin()));
    const QXC::Vector4 depth_parameters = DepthParameters(*camera);
    // Uses full-resolution depth and a fixed focus distance of 1.0, whatever the variant switch
    // says. Parameters and input texture are not set here, so whatever the object already holds is
    // used.
    dof->Render(command_buffer, &depth_parameters, m_targets.gbuffer_depth, 1.0f);
}

}  // namespace VTRL
