/*
 * Measures the brightness of a rendered image on the GPU and turns it into an exposure, and
 * prepares the constants for tone mapping and bloom. Init has to come first, since it creates the
 * buffers, jobs and shaders. For a frame, Update settles the mode, picks the exposure shader and
 * fills the member arrays; ComputeHDR then records a reduction pass that writes the values buffer
 * and an exposure pass that reads it. The passes take their uniforms as pointers to members, so
 * the two calls share state instead of arguments. In save mode the exposure buffer is read back
 * before new passes are recorded.
 */
#include "scene5/hdr_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ngl/ngl_table.h"
#include "scene5/cc_track.h"
#include "scene5/scene_base.h"
#include "scene5/scene_log.h"
#include "scene5/shader_factory.h"
#include "scene5/shader_uniforms.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {
namespace {

constexpr const char* kReductionJobName = "hdr::reduction_pass1";
constexpr const char* kExposureJobName = "hdr::reduction_pass2";
constexpr const char* kReductionShaderFile = "hdr_reduction_pass1.shader";
constexpr const char* kExposureShaderFile = "hdr_reduction_pass2.shader";
// One thread for each partial value, so a single work group covers the whole values buffer.
constexpr uint32_t kExposureWorkgroupX = HDRProcessor::kValueCount;
constexpr int32_t kThreadCount = HDRProcessor::kWorkgroupX * HDRProcessor::kWorkgroupY;

// The slot of a uniform the passes bind; every name below is in the built-in table.
size_t Slot(const char* name)
{
    return static_cast<size_t>(FindUniformSlot(name));
}

uint32_t RegisterShader(const ShaderDescriptor& descriptor)
{
    ShaderFactory* factory = ShaderFactory::GetInstance();
    return factory ? factory->AddDescriptor(descriptor) : 0;
}

uint32_t GenComputeJob(const char* name)
{
    NGL_job_descriptor job;
    job.m_kind = 1;
    job.m_subpasses.push_back(NGL_subpass{name, {}});
    job.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
    job.m_user_data = ShaderFactory::GetInstance();
    return ::GenJob(job);
}

}  // namespace

HDRProcessor::HDRProcessor() = default;

void HDRProcessor::Init(SceneBase* scene, int32_t width, int32_t height, int32_t downsample)
{
    m_scene = scene;
    // Read once: a later change of the scene's setting does not reach this processor.
    m_save_mode = scene && scene->m_hdr_save_luminance_values;
    m_width = width;
    m_height = height;
    m_downsample = downsample;
    // The counts must be known before the reduction shader is described, because its defines are
    // derived from them.
    ComputeSampleCounts();
    BuildReductionShader();

    m_values_buffer = CreateStorageBuffer(kValueBytes, kValueCount);
    m_exposure_buffer = CreateStorageBuffer(kExposureBytes, 1);
    m_reduction_job = GenComputeJob(kReductionJobName);
    m_exposure_job = GenComputeJob(kExposureJobName);

    m_exposure_shader_auto = RegisterShader(ExposureDescriptor("EXPOSURE_AUTO"));
    m_exposure_shader_adaptive = RegisterShader(ExposureDescriptor("EXPOSURE_ADAPTIVE"));
    m_exposure_shader = m_exposure_shader_auto;
}

void HDRProcessor::RegisterShaders(ShaderFactory& factory)
{
    // Decided by id before the ids are overwritten below. The check against 0 keeps a processor
    // without registered shaders, where both ids are equal, on the automatic one.
    const bool adaptive = m_exposure_shader != 0 && m_exposure_shader == m_exposure_shader_adaptive;
    m_reduction_shader = factory.AddDescriptor(ReductionDescriptor());
    m_exposure_shader_auto = factory.AddDescriptor(ExposureDescriptor("EXPOSURE_AUTO"));
    m_exposure_shader_adaptive = factory.AddDescriptor(ExposureDescriptor("EXPOSURE_ADAPTIVE"));
    m_exposure_shader = adaptive ? m_exposure_shader_adaptive : m_exposure_shader_auto;
}

ShaderDescriptor HDRProcessor::ExposureDescriptor(const char* mode_define)
{
    ShaderDescriptor exposure(kExposureShaderFile);
    exposure.SetWorkgroupSize(kExposureWorkgroupX, 1, 1).AddDefine(mode_define);
    return exposure;
}

// Buffers and jobs stay as they are: the reduction has 64 work groups at any image size, so the
// values buffer never needs to grow.
void HDRProcessor::Resize(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
    ComputeSampleCounts();
    BuildReductionShader();
}

void HDRProcessor::ComputeSampleCounts()
{
    // A zero factor would divide by zero; it measures at full resolution instead.
    const int32_t downsample = std::max(1, m_downsample);
    // The dispatch has 8 * 16 = 128 threads across and 8 * 8 = 64 down, and each thread takes
    // samples_x * samples_y samples. An image of 600 x 300 gives 4 x 4 at factor 1 and 1 x 1 at
    // factor 4. Images smaller than the thread grid still get one sample per thread.
    m_samples_x = std::max(1, m_width / 128 / downsample);
    m_samples_y = std::max(1, m_height / 64 / downsample);
    // The product of the pair is one over the total number of samples: with 4 x 4 per thread,
    // 1/512 * 1/256 = 1/131072.
    m_texture_samples_inv[0] = 1.0f / static_cast<float>(m_samples_x * 128);
    m_texture_samples_inv[1] = 1.0f / static_cast<float>(m_samples_y * 64);
}

void HDRProcessor::BuildReductionShader()
{
    m_reduction_shader = RegisterShader(ReductionDescriptor());
}

ShaderDescriptor HDRProcessor::ReductionDescriptor() const
{
    const float width = static_cast<float>(m_width);
    const float height = static_cast<float>(m_height);
    const float samples_x = static_cast<float>(m_samples_x);
    const float samples_y = static_cast<float>(m_samples_y);

    // The steps below are in pixels and nest. For a width of 600 and 4 samples, threads lie
    // 600/512 = 1.171875 apart, 16 of them make one iteration step of 18.75, and 4 iterations make
    // one work group step of 75, so the groups tile the image without overlap.
    ShaderDescriptor descriptor(kReductionShaderFile);
    descriptor.SetWorkgroupSize(kWorkgroupX, kWorkgroupY, 1)
        .AddDefine("HDR_WIDTH", m_width)
        .AddDefine("HDR_HEIGHT", m_height)
        .AddDefine("HDR_DISPATCH_X", static_cast<int>(kDispatchX))
        .AddDefine("HDR_DISPATCH_Y", static_cast<int>(kDispatchY))
        .AddDefine("HDR_WG_SIZE_X", static_cast<int>(kWorkgroupX))
        .AddDefine("HDR_WG_SIZE_Y", static_cast<int>(kWorkgroupY))
        .AddDefine("HDR_THREAD_STEP_X", width / (samples_x * 128.0f))
        .AddDefine("HDR_THREAD_STEP_Y", height / (samples_y * 64.0f))
        .AddDefine("HDR_WG_STEP_X", width * 0.125f)
        .AddDefine("HDR_WG_STEP_Y", height * 0.125f)
        .AddDefine("HDR_ITERATION_STEP_X", width / (samples_x * 8.0f))
        .AddDefine("HDR_ITERATION_STEP_Y", height / (samples_y * 8.0f))
        .AddDefine("HDR_SAMPLE_COUNT_X", m_samples_x)
        .AddDefine("HDR_SAMPLE_COUNT_Y", m_samples_y)
        .AddDefine("THREAD_COUNT", kThreadCount);
    return descriptor;
}

uint32_t HDRProcessor::CreateStorageBuffer(uint32_t element_size, uint32_t count)
{
    NGL_vertex_descriptor layout;
    layout.m_stride = element_size;
    layout.m_unordered_access = true;
    uint32_t buffer = 0;
    ::GenVertexBuffer(buffer, layout, count, nullptr);
    // The passes change the buffer's state through the tracker by id, and RecordLuminance asks it
    // for the current state.
    Transitions::Get().RegisterBuffer(buffer, layout);
    return buffer;
}

float HDRProcessor::FilmicCurve(const HDRValues& v, float x)
{
    const float a = v.shoulder_strength;
    const float b = v.linear_strength;
    const float c = v.linear_angle;
    const float d = v.toe_strength;
    const float e = v.toe_numerator;
    const float f = v.toe_denominator;
    // At x = 0 the fraction is d * e / (d * f) = e / f, so the subtraction makes the curve start
    // at zero.
    return (x * (a * x + c * b) + d * e) / (x * (a * x + b) + d * f) - e / f;
}

void HDRProcessor::Update(const HDRValues& values, int32_t time_ms)
{
    m_hdr = values;
    int32_t mode = m_hdr.exposure_mode;
    // Recording needs measured frames, so predefined shots are measured adaptively; the same shot
    // settings can then serve the recording and the playback.
    if (m_save_mode && mode == kPredefined)
        mode = kAdaptive;

    if (mode == kAdaptive) {
        const CcTrack* track = m_scene ? m_scene->GetCcTrack() : nullptr;
        // Adapting needs an earlier frame that shows the same view. Without one, or at a camera
        // cut, the luminance is measured at once.
        if (m_last_time < 0 || (track && track->HasChanged())) {
            mode = kAutomatic;
        } else {
            // Milliseconds to seconds: times 40 and 80 give 0.04. A repeated time or a jump
            // backwards gives no positive step, and the frame falls back to automatic.
            m_delta_time = static_cast<float>(time_ms - m_last_time) * 0.001f;
            if (m_delta_time <= 0.0f)
                mode = kAutomatic;
        }
    }
    // Stored in every mode, so a shot that switches from manual to adaptive already has a previous
    // time.
    m_last_time = time_ms;

    if (m_save_mode) {
        m_predefined_active = false;
    } else {
        m_predefined_active = mode == kPredefined;
        m_predefined_flag = mode == kPredefined ? 1 : 0;
        if (mode == kPredefined) {
            // The time must equal a recorded one exactly. On a miss the value of the last hit
            // stays in place, or the initial -1.
            const auto found = m_luminance.find(time_ms);
            if (found != m_luminance.end())
                m_predefined_luminance = found->second;
            else if (!m_luminance.empty())
                SceneLog("Predefined luminance value missing for frame %d", time_ms);
            else
                SceneLog("Predefined luminance values missing for ALL frames");
            // A recorded -1 marks a frame that was measured automatically, so cuts repeat without
            // asking the track. Zero or more selects the adaptive pass, which then starts from the
            // recorded value.
            mode = m_predefined_luminance >= 0.0f ? kAdaptive : kAutomatic;
        }
    }
    if (mode == kAutomatic)
        m_exposure_shader = m_exposure_shader_auto;
    else if (mode == kAdaptive)
        m_exposure_shader = m_exposure_shader_adaptive;

    // By now the mode is no longer kPredefined: save mode made it adaptive, and playback made it
    // adaptive or automatic.
    if (mode == kAutomatic || mode == kAdaptive) {
        m_auto_exposure_values[0] = m_hdr.exposure_bias;
        // The limits arrive as EV and leave as linear factors: -2 gives 0.25 and 1 gives 2. The
        // lower bound of 0.001 takes over for a minimum below about -9.97.
        m_auto_exposure_values[1] = std::max(std::exp2(m_hdr.exposure_min), 0.001f);
        m_auto_exposure_values[2] = std::exp2(m_hdr.exposure_max);
    } else if (mode == kManual) {
        m_manual_exposure[0] = m_hdr.exposure;
        m_manual_exposure[1] = std::exp2(m_hdr.exposure);
        m_auto_exposure_values[0] = m_manual_exposure[0];
        m_auto_exposure_values[1] = m_manual_exposure[1];
    }

    m_abcd[0] = m_hdr.shoulder_strength;
    m_abcd[1] = m_hdr.linear_strength;
    m_abcd[2] = m_hdr.linear_angle;
    m_abcd[3] = m_hdr.toe_strength;
    m_efw_tau[0] = m_hdr.toe_numerator;
    m_efw_tau[1] = m_hdr.toe_denominator;
    m_efw_tau[2] = m_hdr.linear_white;
    m_efw_tau[3] = m_hdr.adaptation_speed;
    // The reciprocal scales the curve so that an input of linear_white comes out as 1.
    m_tonemap_white = 1.0f / FilmicCurve(m_hdr, m_hdr.linear_white);
    m_bloom_parameters[0] = m_hdr.bloom_threshold;
    m_bloom_parameters[1] = m_hdr.bloom_intensity;
    // The mode settled above replaces the shot's. ComputeHDR, RecordLuminance and GetExposure read
    // it from here.
    m_hdr.exposure_mode = mode;
}

// Runs before the frame's own passes are recorded, so the buffer still holds what the previous
// frame left. The entry is keyed by the current frame because that is the value its adaptive pass
// starts from: with frames at 0 and 40 ms, key 40 holds the result of frame 0.
void HDRProcessor::RecordLuminance()
{
    float luminance = -1.0f;
    if (m_hdr.exposure_mode == kAdaptive) {
        std::vector<uint8_t> bytes;
        const auto state = static_cast<NGL_resource_state>(Transitions::Get().GetBufferState(m_exposure_buffer));
        // The adapted luminance is the third of four floats, at byte 8. If the read fails the
        // entry stays -1, which playback treats as an automatic frame.
        if (::GetVertexBufferContent(m_exposure_buffer, state, &bytes) && bytes.size() >= kExposureBytes)
            std::memcpy(&luminance, bytes.data() + 2 * sizeof(float), sizeof luminance);
        else
            SceneLog("ComputeHDR - Can not read back exposure value!");
    }
    m_luminance[m_last_time] = luminance;
}

void HDRProcessor::ComputeHDR(uint32_t command_buffer)
{
    // Leaves before the recording step, so manual frames get no entry in the luminance map.
    if (m_hdr.exposure_mode == kManual)
        return;
    if (m_save_mode)
        RecordLuminance();
    RecordPasses(command_buffer);
}

void HDRProcessor::RecordPasses(uint32_t command_buffer)
{
    UniformValues values{};
    // The flush must precede the dispatch, so that the image is readable and the values buffer
    // writable when the threads run.
    Transitions::Get()
        .TransitionTexture(m_input_texture, NGL_COMPUTE_SHADER_RESOURCE)
        .TransitionBuffer(m_values_buffer, NGL_COMPUTE_SHADER_UNORDERED_ACCESS)
        .Flush(command_buffer);
    ::Begin(m_reduction_job, command_buffer);
    values[Slot("input_texture")] = &m_input_texture;
    values[Slot("values")] = &m_values_buffer;
    ::Dispatch(m_reduction_job, m_reduction_shader, kDispatchX, kDispatchY, 1, values.data());
    ::End(m_reduction_job);

    // The values buffer turns from output to input. Without this transition the second pass could
    // read partial sums the first has not finished writing.
    Transitions::Get()
        .TransitionBuffer(m_values_buffer, NGL_COMPUTE_SHADER_RESOURCE)
        .TransitionBuffer(m_exposure_buffer, NGL_COMPUTE_SHADER_UNORDERED_ACCESS)
        .Flush(command_buffer);
    ::Begin(m_exposure_job, command_buffer);
    // Cleared so that the first pass's input texture does not carry over into the second.
    values = {};
    values[Slot("values")] = &m_values_buffer;
    values[Slot("delta_time")] = &m_delta_time;
    values[Slot("texture_samples_inv")] = m_texture_samples_inv;
    values[Slot("hdr_abcd")] = m_abcd;
    values[Slot("hdr_efw_tau")] = m_efw_tau;
    values[Slot("hdr_auto_exposure_values")] = m_auto_exposure_values;
    values[Slot("hdr_exposure")] = &m_exposure_buffer;
    values[Slot("NumWorkGroups")] = m_exposure_groups;
    values[Slot("hdr_predefined_luminance")] = &m_predefined_luminance;
    ::Dispatch(m_exposure_job, m_exposure_shader, 1, 1, 1, values.data());
    ::End(m_exposure_job);
}

void HDRProcessor::ReloadShaders()
{
    ::DeleteRenderers(m_reduction_job);
    ::DeleteRenderers(m_exposure_job);
}

void HDRProcessor::WarmUp(uint32_t command_buffer, uint32_t input_texture)
{
    SetInputTexture(input_texture);
    // The frames after the warm-up run in the mode their own Update chooses; with the tone
    // mapper off there is no Update, and they stay in the mode of before.
    const int32_t mode = m_hdr.exposure_mode;
    const uint32_t shader = m_exposure_shader;
    const struct
    {
        int32_t mode;
        uint32_t shader;
    } kPasses[] = {{kAutomatic, m_exposure_shader_auto}, {kAdaptive, m_exposure_shader_adaptive}};
    // The automatic pass comes first, so the adaptive one finds a measured luminance in the
    // exposure buffer.
    for (const auto& pass : kPasses) {
        ::BeginCommandBuffer(command_buffer);
        m_hdr.exposure_mode = pass.mode;
        m_exposure_shader = pass.shader;
        // Called directly because ComputeHDR would add an entry to the luminance map in save mode.
        RecordPasses(command_buffer);
        ::EndCommandBuffer(command_buffer);
        ::SubmitCommandBuffer(command_buffer);
    }
    m_hdr.exposure_mode = mode;
    m_exposure_shader = shader;
}

const void* HDRProcessor::GetExposure() const
{
    // The result points to a buffer id or to two floats, so the caller has to tell them apart by
    // the mode. Both are members: the pointer lasts as long as the processor, and its contents
    // change with later Updates.
    if (m_hdr.exposure_mode != kManual)
        return &m_exposure_buffer;
    return m_manual_exposure;
}

}  // namespace VTRL
