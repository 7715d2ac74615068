/*
 * Turns the lit image into the finished one through a chain of effects that share the scene's
 * targets, switches and effect sizes. In a frame ComputeAdaptation measures the lighting target,
 * RenderBloom draws its glow from that target, and RenderFinal combines both into the final
 * target. The motion blur reads the final target, and the depth of field reads the blur's output
 * or, while the blur is inactive, the final target itself. At creation the HDR object supplies the
 * bloom's first values, and CreateBloom has to precede the building of the depth-of-field object.
 */
#include "post_chain.h"

#include <algorithm>

#include "draw_values.h"
#include "ngl/ngl_table.h"
#include "one_target_job.h"
#include "qxc/camera.h"
#include "scene5/environment.h"
#include "scene5/hdr_adaptation.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {

namespace {

constexpr int32_t kShaderRead = 6;
constexpr uint32_t kAllChannels = 15;
// The HDR object measures the luminance of every fourth pixel in each direction.
constexpr int32_t kHdrDownsample = 4;
constexpr int32_t kColorAttachment = NGL_COLOR_ATTACHMENT;
// The desktop bloom's levels; the mobile bloom's levels and ring taps.
constexpr uint32_t kFullBloomLevels = 4;
constexpr uint32_t kMobileBloomLevels = 5;
constexpr uint32_t kMobileDownTaps = 15;
constexpr uint32_t kMobileUpTaps = 8;
// The position in this array ties a name to an output: BindBloomTextures gives output i the name
// at index i. The full bloom uses one name per level, the mobile bloom only the first.
// BloomOutputs stops at the array's length, so a fifth full level would stay unbound until a name
// is added here.
constexpr const char* kBloomTextureSlots[] = {"bloom_texture0", "bloom_texture1", "bloom_texture2",
                                              "bloom_texture3"};

// The uniform-table slots of the final pass, looked up once.
struct FinalSlots
{
    int32_t view_pos = FindUniformSlot("view_pos");
    int32_t view_dir = FindUniformSlot("view_dir");
    int32_t vp_inv = FindUniformSlot("vp_inv");
    int32_t depth_parameters = FindUniformSlot("depth_parameters");
    int32_t lighting_texture = FindUniformSlot("lighting_texture");
    int32_t inv_resolution = FindUniformSlot("inv_resolution");
    int32_t color_correction = FindUniformSlot("color_correction");
    int32_t sharpen_filter = FindUniformSlot("sharpen_filter");
    int32_t fog_color = FindUniformSlot("fog_color");
    int32_t fog_parameters1 = FindUniformSlot("fog_parameters1");
    int32_t fog_parameters2 = FindUniformSlot("fog_parameters2");
    int32_t hdr_abcd = FindUniformSlot("hdr_abcd");
    int32_t hdr_efw_tau = FindUniformSlot("hdr_efw_tau");
    int32_t hdr_tonemap_white = FindUniformSlot("hdr_tonemap_white");
    int32_t hdr_exposure = FindUniformSlot("hdr_exposure");
    int32_t bloom_parameters = FindUniformSlot("bloom_parameters");
};

// The function-local static does the lookups at the first call, so they do not depend on the order
// in which static objects of the program are set up. The numbers are then kept until the program
// ends, so a slot must not move afterwards.
const FinalSlots& Slots()
{
    static const FinalSlots slots;
    return slots;
}

// Packs the camera's depth values in the order the blur and the depth of field receive them.
// Callers keep the result in a local and pass its address, so that local has to last until the
// effect's call returns.
QXC::Vector4 DepthParameters(const QXC::Camera& camera)
{
    return QXC::Vector4(camera.depthA, camera.depthB, camera.depthNear, camera.depthFar);
}

}  // namespace

PostChain::PostChain(Scene5& scene) : m_scene(scene) {}

void PostChain::CreateFinalJob()
{
    // The texture id goes in by value, so the final target has to exist before this runs. Blending
    // is disabled below, so what RenderFinal draws replaces the old pixels instead of mixing with
    // them.
    const uint32_t job = GenJobWithOneTarget("final", m_scene.m_targets.final, 0, kAttachmentOverwrite);
    SetJobViewport(job, m_scene.viewportWidth, m_scene.viewportHeight);
    ::BlendState(job, 0, NGL_BLEND_DISABLED, kAllChannels);
    ::DepthState(job, NGL_DEPTH_DISABLED, 0);
    m_scene.m_jobs.final = job;
}

void PostChain::ResizeFinalJob(int32_t width, int32_t height)
{
    // A resize before CreateFinalJob is ignored without loss, since the job takes the scene's
    // current viewport when it is made.
    if (m_scene.m_jobs.final)
        ResizeJobViewport(*m_scene.m_jobs.final, width, height);
}

void PostChain::CreateHdr(int32_t adaptation_mode, const std::string& luminance_file)
{
    m_hdr = std::make_unique<HDRProcessor>();
    m_hdr->Init(&m_scene, m_scene.viewportWidth, m_scene.viewportHeight, kHdrDownsample);
    // The file name matters in the predefined mode alone; in another mode it is ignored and the
    // HDR object starts without loaded values.
    if (adaptation_mode == kAdaptationPredefined)
        m_hdr->LoadLuminanceValues(luminance_file);
}

void PostChain::ResizeHdr(int32_t width, int32_t height)
{
    if (m_hdr)
        m_hdr->Resize(width, height);
}

void PostChain::AddHdrReloads(std::vector<std::function<void(ShaderFactory&)>>& registrations,
                              std::vector<std::function<void()>>& reloads)
{
    if (!m_hdr)
        return;
    // The lambda captures the chain, not the HDR object, and looks the member up when it runs. The
    // null check above happens only at collection, so the chain and its HDR object must still
    // exist when the lists are worked through.
    registrations.push_back([this](ShaderFactory& factory) { m_hdr->RegisterShaders(factory); });
    reloads.push_back([this] { m_hdr->ReloadShaders(); });
}

void PostChain::CreateBloom()
{
    // Opens the gate in CreateDepthOfField, which builds nothing while this is false.
    m_effects_created = true;
    const int32_t width = m_scene.viewportWidth;
    const int32_t height = m_scene.viewportHeight;
    // The values are filled in before their address goes to the bloom below, so its Init does not
    // meet unset ones when an HDR object exists.
    UpdateBloomToneMapping();
    Shapes* shapes = m_scene.m_shapes.get();
    if (m_scene.IsRenderSwitchOn(RenderSwitches::kMobileBloom)) {
        m_bloom = std::make_unique<Bloom>(BloomVariant::kMobile);
        // The mobile bloom starts at a quarter of the viewport in each direction, the full one at
        // half: 1920 x 1080 gives 480 x 270 or 960 x 540. ResizeBloom repeats these divisors, so a
        // change here has to be made there too.
        m_bloom->InitMobile(shapes, &m_tone_mapping, Positive(width) / 4, Positive(height) / 4, kMobileBloomLevels,
                            kMobileDownTaps, kMobileUpTaps, NGL_R8_G8_B8_A8_UNORM);
    } else {
        m_bloom = std::make_unique<Bloom>(BloomVariant::kFull);
        m_bloom->InitFull(shapes, &m_tone_mapping, Positive(width) >> 1, Positive(height) >> 1, kFullBloomLevels,
                          Positive(m_scene.GetEffectSizes().scaled_bloom_size), NGL_R8_G8_B8_A8_UNORM);
    }
}

void PostChain::CreateMotionBlur()
{
    const Scene5RenderTargets& targets = m_scene.m_targets;
    m_motion_blur = std::make_unique<ComputeMotionBlur>();
    m_motion_blur->Init(m_scene.m_shapes.get(), Positive(m_scene.viewportWidth), Positive(m_scene.viewportHeight),
                        Positive(m_scene.GetEffectSizes().motion_blur_value));
    // The final target is the blur's colour input, not its output. The result is a texture of the
    // blur's own, which RenderDepthOfField fetches through GetOutputTexture.
    m_motion_blur->SetInputs(targets.final, targets.gbuffer_velocity, targets.gbuffer_depth);
}

void PostChain::SetupDepthOfField()
{
    const bool half_resolution = m_scene.IsRenderSwitchOn(RenderSwitches::kDepthOfFieldVariant);
    // Only the variant is compared, so a second call with the same switch is cheap and leaves the
    // object alone. A changed viewport or kernel size does not cause a rebuild here; those reach
    // the object through ResizeMotionBlurAndDepthOfField and RenderDepthOfField.
    if (m_depth_of_field && m_depth_of_field->half_resolution == half_resolution)
        return;
    const bool portrait = m_scene.m_portrait_mode;
    DepthOfFieldSetup setup;
    // In portrait mode the two sides change places: a viewport of 1080 x 1920 sets the effect up
    // as 1920 x 1080. The resize makes the same exchange, and both have to agree.
    setup.width = portrait ? m_scene.viewportHeight : m_scene.viewportWidth;
    setup.height = portrait ? m_scene.viewportWidth : m_scene.viewportHeight;
    setup.portrait = portrait;
    setup.kernel_size = m_scene.GetEffectSizes().depth_of_field_size;
    setup.input_texture = m_scene.m_targets.final;
    setup.render_targets = m_scene.m_render_targets;
    setup.half_resolution = half_resolution;
    m_depth_of_field = std::move(setup);
    CreateDepthOfField();
}

void PostChain::CreateDepthOfField()
{
    if (!m_effects_created || !m_depth_of_field)
        return;
    const DepthOfFieldSetup& setup = *m_depth_of_field;
    // The new object is initialised in a local and moved into the member afterwards. The member
    // therefore keeps the old object until the new one is complete, and the move then destroys the
    // old one, so for a moment both exist.
    auto dof = std::make_unique<DOF>();
    dof->Init(m_scene.m_shapes.get(), Positive(setup.width), Positive(setup.height), setup.portrait,
              Positive(setup.kernel_size), setup.input_texture, setup.render_targets, setup.half_resolution);
    m_depth_of_field_object = std::move(dof);
}

void PostChain::UpdateBloomToneMapping()
{
    const HDRProcessor* hdr = m_hdr.get();
    // Without an HDR object the values stay as the last call left them.
    if (!hdr)
        return;
    // Writes into the very object whose address the bloom was given at its Init. It has to be
    // updated in place and live as long as the bloom, not be swapped for another.
    BloomToneMapping& values = m_tone_mapping;
    values.exposure_mode = hdr->GetExposureMode();
    values.exposure_buffer = hdr->GetExposureBuffer();
    const float* manual = hdr->GetManualExposure();
    values.manual_exposure = QXC::Vector2(manual[0], manual[1]);
    const float* abcd = hdr->GetAbcd();
    const float* efw_tau = hdr->GetEfwTau();
    values.abcd = QXC::Vector4(abcd[0], abcd[1], abcd[2], abcd[3]);
    values.efw_tau = QXC::Vector4(efw_tau[0], efw_tau[1], efw_tau[2], efw_tau[3]);
    values.tonemap_white = *hdr->GetTonemapWhite();
    // The HDR object keeps threshold and intensity; the bright pass reads four floats.
    values.bloom_parameters = QXC::Vector4(hdr->GetBloomParameters()[0], hdr->GetBloomParameters()[1], 0.0f, 0.0f);
}

void PostChain::Animate()
{
    // With the switch off the shot's rule is not evaluated, which does no harm to the frame
    // because IsMotionBlurActive tests the same switch.
    if (m_motion_blur && m_scene.IsRenderSwitchOn(RenderSwitches::kMotionBlur))
        m_motion_blur->UpdateForShot(m_scene);
}

// The kernel is read from the scene's effect sizes, not worked out from the height passed in.
// Those sizes have to be refreshed for the new viewport before this call, or the bloom keeps the
// old kernel at the new resolution.
void PostChain::ResizeBloom(int32_t width, int32_t height)
{
    if (!m_bloom)
        return;
    // The tier's size (9 per 1080 lines) for the new height.
    const uint32_t kernel = Positive(m_scene.GetEffectSizes().scaled_bloom_size);
    if (m_bloom->Variant() == BloomVariant::kMobile)
        m_bloom->ResizeMobile(kernel, Positive(width) / 4, Positive(height) / 4);
    else
        m_bloom->ResizeFull(kernel, Positive(width) >> 1, Positive(height) >> 1);
}

void PostChain::ResizeMotionBlurAndDepthOfField(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const EffectSizes& sizes = m_scene.GetEffectSizes();
    if (m_motion_blur)
        m_motion_blur->Setup(Positive(width), Positive(height));
    if (m_depth_of_field_object) {
        const bool portrait = m_scene.m_portrait_mode;
        m_depth_of_field_object->Resize(Positive(sizes.scaled_depth_of_field_size), x, y,
                                        Positive(portrait ? height : width), Positive(portrait ? width : height));
    }
}

void PostChain::AddBloomReloads(std::vector<std::function<void(ShaderFactory&)>>& registrations,
                                std::vector<std::function<void()>>& reloads)
{
    if (!m_bloom)
        return;
    registrations.push_back([this](ShaderFactory& factory) { m_bloom->RegisterShaders(factory); });
    reloads.push_back([this] { m_bloom->DeleteRenderers(); });
}

void PostChain::AddDepthOfFieldReloads(std::vector<std::function<void(ShaderFactory&)>>& registrations,
                                       std::vector<std::function<void()>>& reloads)
{
    if (!m_depth_of_field_object)
        return;
    // Goes through the member at call time, so if SetupDepthOfField has replaced the object since
    // the lists were filled, the new one is reached and not a destroyed one.
    registrations.push_back([this](ShaderFactory& factory) { m_depth_of_field_object->RegisterShaders(factory); });
    reloads.push_back([this] { m_depth_of_field_object->DeleteRenderers(); });
}

void PostChain::AddMotionBlurReloads(std::vector<std::function<void(ShaderFactory&)>>& registrations,
                                     std::vector<std::function<void()>>& reloads)
{
    if (!m_motion_blur)
        return;
    registrations.push_back([this](ShaderFactory& factory) { m_motion_blur->RegisterShaders(factory); });
    reloads.push_back([this] { m_motion_blur->DeleteRenderers(); });
}

const QXC::Vector4* PostChain::GetVelocityParams() const
{
    return m_motion_blur ? m_motion_blur->GetVelocityParams() : nullptr;
}

void PostChain::ComputeAdaptation(uint32_t command_buffer)
{
    HDRProcessor* hdr = m_hdr.get();
    if (m_scene.IsRenderSwitchOff(RenderSwitches::kFilmicTonemapper) || !hdr)
        return;
    // The input is set before each run, so a lighting target with a new id is picked up in the
    // next frame.
    hdr->SetInputTexture(m_scene.m_targets.lighting);
    hdr->ComputeHDR(command_buffer);
}

void PostChain::RenderBloom(uint32_t command_buffer)
{
    Bloom* bloom = m_bloom.get();
    if (!bloom || m_scene.IsRenderSwitchOff(RenderSwitches::kFilmicTonemapper) ||
        m_scene.IsRenderSwitchOff(RenderSwitches::kBloom))
        return;
    // Repeated each frame because exposure and tone-mapping values can change from shot to shot.
    // It has to come before the bright pass, which reads them.
    UpdateBloomToneMapping();
    bloom->SetColorCorrection(m_scene.GetFrameConstants().color_correction);
    const uint32_t levels = bloom->GetLevelCount();
    bloom->RenderBrightPass(command_buffer, m_scene.m_targets.lighting);
    if (bloom->Variant() == BloomVariant::kMobile) {
        // Level 0 is the bright pass's own, so both loops start at 1. With 5 levels the order is
        // down 1, 2, 3, 4 and then up 1, 2, 3, 4; the last up step is the output that BloomOutputs
        // hands on.
        for (uint32_t i = 1; i < levels; ++i)
            bloom->RenderDown(command_buffer, i);
        for (uint32_t i = 1; i < levels; ++i)
            bloom->RenderUp(command_buffer, i);
        return;
    }
    // A step leads from one level to the next, so 4 levels need steps 0, 1 and 2. Writing the test
    // as i + 1 < levels also keeps it right for 0 levels, where levels - 1 would wrap round to a
    // huge unsigned number. All levels are filled before the blurs start, vertical first and
    // horizontal second.
    for (uint32_t i = 0; i + 1 < levels; ++i)
        bloom->RenderChainStep(command_buffer, i);
    for (uint32_t i = 0; i < levels; ++i)
        bloom->RenderLevelBlurVertical(command_buffer, i);
    for (uint32_t i = 0; i < levels; ++i)
        bloom->RenderLevelBlurHorizontal(command_buffer, i);
}

// Returns the addresses of the texture ids, not the ids, because the uniform table stores
// pointers. The list is empty without a bloom, and its order decides which sampler name each
// texture gets.
std::vector<const uint32_t*> PostChain::BloomOutputs() const
{
    std::vector<const uint32_t*> outputs;
    const Bloom* bloom = m_bloom.get();
    if (!bloom)
        return outputs;
    if (bloom->Variant() == BloomVariant::kMobile) {
        // Matches the last up step of RenderBloom: index 4 for 5 levels. The level count has to be
        // at least 1, since the subtraction is unsigned.
        outputs.push_back(bloom->GetUpBlurOutputAddress(bloom->GetLevelCount() - 1));
    } else {
        for (uint32_t i = 0; i < bloom->GetLevelCount() && i < std::size(kBloomTextureSlots); ++i)
            outputs.push_back(bloom->GetLevelBlurOutputAddress(i));
    }
    return outputs;
}

void PostChain::TransitionBloomOutputs()
{
    for (const uint32_t* output : BloomOutputs()) {
        // A null address or an id of 0 means that there is no texture to move to the read state;
        // BindBloomTextures skips the same entries.
        if (output && *output != 0)
            Transitions::Get().TransitionTexture(*output, kShaderRead);
    }
}

void PostChain::BindBloomTextures(UniformValues& values) const
{
    const std::vector<const uint32_t*> outputs = BloomOutputs();
    for (size_t i = 0; i < outputs.size(); ++i) {
        const int32_t slot = FindUniformSlot(kBloomTextureSlots[i]);
        // A negative slot means the name is not in the uniform table, and using it as an index
        // would run outside the table. What is stored is the address held by the bloom, so the
        // bloom must stay alive until the draw has been made.
        if (slot >= 0 && outputs[i] && *outputs[i] != 0)
            values[static_cast<size_t>(slot)] = outputs[i];
    }
}

void PostChain::RenderFinal(uint32_t command_buffer)
{
    const HDRProcessor* hdr = m_hdr.get();
    const QXC::Camera* camera = m_scene.GetViewCamera();
    const Scene5RenderTargets& targets = m_scene.m_targets;
    if (!m_scene.m_jobs.final || !camera || !hdr)
        return;
    // The HDR object's mode of this frame: automatic, adaptive and predefined bind the exposure
    // buffer as "hdr_exposure", manual binds the (exposure, 2^exposure) pair.
    const bool exposure_buffer = hdr->GetExposureMode() != HDRProcessor::kManual;
    // The state changes are collected first and recorded by one flush, ahead of Begin, so the
    // textures are already readable and the target writable when the job starts.
    Transitions& transitions = Transitions::Get();
    transitions.TransitionTexture(targets.final, kColorAttachment);
    transitions.TransitionTexture(targets.lighting, kShaderRead);
    TransitionBloomOutputs();
    if (exposure_buffer)
        transitions.TransitionBuffer(hdr->GetExposureBuffer(), kShaderRead);
    transitions.Flush(command_buffer);

    const FinalSlots& s = Slots();
    const FrameConstants& frame = m_scene.GetFrameConstants();
    // This array and the next are locals whose addresses go into the draw's values, so they have
    // to stay in scope until DrawShape below has returned.
    const float inv_resolution[2] = {frame.viewport_size.z, frame.viewport_size.w};
    // The bloom values are a four-float uniform; the HDR object keeps threshold and intensity.
    const float bloom_parameters[4] = {hdr->GetBloomParameters()[0], hdr->GetBloomParameters()[1], 0.0f, 0.0f};
    DrawValues values;
    // The frame's shared targets go in first and the pass's own values after them, so where both
    // name the same slot the later value counts.
    m_scene.GetFrameTargets(values.Values());
    values.Set(s.view_pos, &frame.view_position)
        .Set(s.view_dir, &frame.view_direction)
        .Set(s.vp_inv, &frame.inverse_view_projection)
        .Set(s.depth_parameters, camera)
        .Set(s.lighting_texture, &targets.lighting)
        .Set(s.inv_resolution, inv_resolution)
        .Set(s.color_correction, &frame.color_correction)
        .Set(s.sharpen_filter, &frame.sharpen_filter)
        .Set(s.fog_color, &frame.fog_color)
        .Set(s.fog_parameters1, &frame.fog_parameters1)
        .Set(s.fog_parameters2, &frame.fog_parameters2)
        .Set(s.hdr_abcd, hdr->GetAbcd())
        .Set(s.hdr_efw_tau, hdr->GetEfwTau())
        .Set(s.hdr_tonemap_white, hdr->GetTonemapWhite())
        .Set(s.hdr_exposure, hdr->GetExposure())
        .Set(s.bloom_parameters, bloom_parameters);
    BindBloomTextures(values.Values());

    // The shader follows what "hdr_exposure" is bound to: the measured-exposure shader reads the
    // exposure buffer; a frame in manual mode (switch 13 off, or a shot with manual exposure)
    // takes the manual-exposure shader, which reads the pair. The scene's adaptation setting only
    // chooses the HDR object's mode: a measured shot with adaptation disabled that took the
    // manual shader read the buffer id and the next fields as its pair, and drew black.
    const bool adaptive = m_scene.IsRenderSwitchOn(RenderSwitches::kFilmicTonemapper) && exposure_buffer;
    const SceneShaderCodes& codes = m_scene.m_shader_codes;
    const int32_t shader = adaptive ? codes.final : codes.final_manual_exposure;
    const uint32_t job = *m_scene.m_jobs.final;
    ::Begin(job, command_buffer);
    DrawShape(job, shader, m_scene.m_shapes->quad, NGL_CULL_NONE, values);
    ::End(job);
}

bool PostChain::IsMotionBlurActive() const
{
    // The one test shared by the tile passes, the blur and the depth of field. They have to agree:
    // if the blur were skipped while the depth of field took its output, it would show an image
    // left from another frame.
    return m_motion_blur && m_scene.IsRenderSwitchOn(RenderSwitches::kMotionBlur) && m_motion_blur->IsEnabled();
}

void PostChain::PrepareMotionBlur(uint32_t command_buffer)
{
    if (!IsMotionBlurActive())
        return;
    // The order is fixed, since the neighbour pass works on the maxima that the tile pass has just
    // written.
    m_motion_blur->RunTileMax(command_buffer);
    m_motion_blur->RunNeighborMax(command_buffer);
}

void PostChain::RenderMotionBlur(uint32_t command_buffer)
{
    const QXC::Camera* camera = m_scene.GetViewCamera();
    if (!IsMotionBlurActive() || !camera)
        return;
    const QXC::Vector4 depth_parameters = DepthParameters(*camera);
    m_motion_blur->RenderBlur(command_buffer, &depth_parameters);
}

void PostChain::RenderDepthOfField(uint32_t command_buffer)
{
    DOF* dof = m_depth_of_field_object.get();
    const QXC::Camera* camera = m_scene.GetViewCamera();
    if (!dof || m_scene.IsRenderSwitchOff(RenderSwitches::kDepthOfField) || !camera)
        return;
    // Without an environment the parameters of the last call stay in force.
    if (const Environment* environment = m_scene.GetEnvironment()) {
        const EnvironmentValues& values = environment->GetValues();
        DofParams params;
        params.range = values.dof_range;
        params.focus_range = values.dof_focus_range;
        params.function = values.dof_function;
        params.strength = values.dof_strength;
        dof->SetParams(params);
    }
    const Scene5RenderTargets& targets = m_scene.m_targets;
    // RenderMotionBlur has to be recorded earlier in the frame, as its output is the input here
    // while the blur is active. Both functions also give up without a camera, so that case cannot
    // leave this one reading an unwritten output.
    dof->SetInputTexture(IsMotionBlurActive() ? *m_motion_blur->GetOutputTexture() : targets.final);
    dof->SetKernelSize(Positive(m_scene.GetEffectSizes().scaled_depth_of_field_size));
    const std::vector<uint32_t>& render_targets = m_scene.m_render_targets;
    const auto current = std::find(render_targets.begin(), render_targets.end(), m_scene.m_current_render_target);
    // The effect knows its targets by their index in the list given at its creation, so the
    // current id is turned into that index. An id that is not in the list leaves the earlier
    // selection.
    if (current != render_targets.end())
        dof->SelectTarget(static_cast<uint32_t>(current - render_targets.begin()));
    const QXC::Vector4 depth_parameters = DepthParameters(*camera);
    // The same switch chose half_resolution in SetupDepthOfField, so the depth texture has the
    // resolution the object was built for. SetupDepthOfField must follow a change of the switch.
    const uint32_t depth = m_scene.IsRenderSwitchOn(RenderSwitches::kDepthOfFieldVariant) ? targets.depth_half_texture
                                                                                          : targets.gbuffer_depth;
    dof->Render(command_buffer, &depth_parameters, depth, m_scene.focusDistance);
}

void PostChain::WarmUpMotionBlur(uint32_t command_buffer)
{
    WarmupHelper* helper = m_scene.GetWarmupHelper();
    if (!m_motion_blur || !helper)
        return;
    // Gives the blur a shot state at a fixed warm-up time, so that its passes can be recorded
    // before a real frame has been animated.
    ComputeMotionBlur::WarmUpAnimate(m_scene, ComputeMotionBlur::kWarmUpTimeMs);
    m_motion_blur->WarmUpNeighborMax(*helper, command_buffer);
    m_motion_blur->WarmUpTileMax(*helper, command_buffer);
}

void PostChain::EnableMotionBlurForWarmUp()
{
    if (m_motion_blur)
        m_motion_blur->SetEnabled(true);
}

void PostChain::SetDepthOfFieldKernelForWarmUp(int32_t scaled_size)
{
    if (m_depth_of_field_object)
        m_depth_of_field_object->SetKernelSize(Positive(scaled_size));
}

void PostChain::RunDepthOfFieldForWarmUp(uint32_t command_buffer, uint32_t render_target)
{
    DOF* dof = m_depth_of_field_object.get();
    // During the warm-up there may be no view camera yet, so the active camera stands in; with
    // neither, nothing is recorded.
    const QXC::Camera* camera = m_scene.GetViewCamera() ? m_scene.GetViewCamera() : m_scene.activeCamera;
    if (!dof || !camera)
        return;
    const std::vector<uint32_t>& render_targets = m_scene.m_render_targets;
    const auto target = std::find(render_targets.begin(), render_targets.end(), render_target);
    if (target != render_targets.end())
        dof->SelectTarget(static_cast<uint32_t>(target - render_targets.begin()));
    const QXC::Vector4 depth_parameters = DepthParameters(*camera);
    // Takes the full-size depth and a fixed focus distance of 1 whatever the variant and the shot,
    // as the pass is run for its warm-up and not for its picture.
    dof->Render(command_buffer, &depth_parameters, m_scene.m_targets.gbuffer_depth, 1.0f);
}

}  // namespace VTRL
