// The HDR exposure of the frame. Two compute passes measure the luminance of the rendered HDR
// image: "hdr::reduction_pass1" reduces it to 64 partial sums of log-luminance in 8 x 8 work
// groups of 16 x 8 threads, and "hdr::reduction_pass2" turns them, in one work group of 64, into
// the exposure buffer's single element (EV, linear exposure, adapted luminance, this frame's
// average luminance), either at once (automatic) or adapting over time (adaptive). The processor
// also prepares the filmic tone-mapping constants of the shot, and can record the adapted
// luminance of every frame into a luminance file and play such a file back so that runs repeat.
//
// Owned by the scene; used on the thread that owns the graphics context. The graphics layer
// keeps owning the buffers, jobs and shader codes: the destructor releases nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "scene5/hdr_values.h"

namespace VTRL {

class SceneBase;
class ShaderDescriptor;
class ShaderFactory;

class HDRProcessor
{
public:
    // Exposure modes of HDRValues::exposure_mode.
    static constexpr int32_t kManual = 0;
    static constexpr int32_t kAutomatic = 1;
    static constexpr int32_t kAdaptive = 2;
    static constexpr int32_t kPredefined = 3;

    // The reduction: 8 x 8 work groups of 16 x 8 threads, one partial value per work group.
    static constexpr uint32_t kDispatchX = 8;
    static constexpr uint32_t kDispatchY = 8;
    static constexpr uint32_t kWorkgroupX = 16;
    static constexpr uint32_t kWorkgroupY = 8;
    static constexpr uint32_t kValueCount = kDispatchX * kDispatchY;
    // Element sizes of the two storage buffers, in bytes.
    static constexpr uint32_t kValueBytes = 4;
    static constexpr uint32_t kExposureBytes = 16;

    // Every id 0, no scene, `last_time` -1, the HDRValues defaults.
    HDRProcessor();

    // Stores the scene (read for its camera-cut track and its save-luminance setting; may be
    // null), the size and the downsample factor, takes the save mode from the scene, computes the
    // sample counts, builds the reduction shader, creates the values and
    // exposure buffers (registered with the state tracker), the two compute jobs and the two
    // exposure shaders; the automatic one is in use.
    void Init(SceneBase* scene, int32_t width, int32_t height, int32_t downsample);
    // New sample counts for the size and a reduction shader with their defines.
    void Resize(int32_t width, int32_t height);
    // Save mode (the scene's "hdr_save_luminance_values") records the adapted luminance of every
    // frame instead of playing it back.
    bool IsSaveMode() const { return m_save_mode; }

    // The frame's values at the animation time: chooses the mode and shader of this frame and
    // derives the exposure and tone-mapping constants.
    void Update(const HDRValues& values, int32_t time_ms);
    // Records the two passes into the command buffer; nothing in manual mode. In save mode the
    // previous frame's adapted luminance is read back first and stored under `last_time`.
    void ComputeHDR(uint32_t command_buffer);
    void SetInputTexture(uint32_t texture) { m_input_texture = texture; }
    // The next adaptive frame starts anew (automatic).
    void ResetAdaptation() { m_last_time = -1; }
    // Both jobs rebuild their pipelines at their next dispatch.
    void ReloadShaders();
    // The reduction and both exposure shaders registered again (a reload may collect the
    // scene's shaders into a new factory); the mode's shader stays in use.
    void RegisterShaders(ShaderFactory& factory);
    // One automatic and one adaptive pass, each in its own submitted command buffer; they are no
    // frames, so save mode records nothing for them. The mode and its shader stay as they were.
    void WarmUp(uint32_t command_buffer, uint32_t input_texture);

    // Playback: reads a luminance file through the data paths. Nothing in save mode.
    void LoadLuminanceValues(const std::string& name);
    // Save mode: writes the recorded values under the write path. Nothing otherwise.
    void SaveLuminanceValues(const std::string& name);
    // "scene5_luminance_values_" + tier + ".bin".
    static std::string LuminanceFileName(const std::string& tier);

    // The filmic curve of the values' six curve constants at x.
    static float FilmicCurve(const HDRValues& values, float x);

    // What the tone-mapping and bloom passes bind.
    uint32_t GetExposureBuffer() const { return m_exposure_buffer; }
    // "hdr_exposure": the exposure buffer's id when the mode is not manual, else the pair
    // (exposure, 2^exposure).
    const void* GetExposure() const;
    const float* GetTonemapWhite() const { return &m_tonemap_white; }
    const float* GetAbcd() const { return m_abcd; }
    const float* GetEfwTau() const { return m_efw_tau; }
    const float* GetBloomParameters() const { return m_bloom_parameters; }
    // The mode of the frame after Update's choice.
    int32_t GetExposureMode() const { return m_hdr.exposure_mode; }

    // State, for the scene and for tests.
    uint32_t GetValuesBuffer() const { return m_values_buffer; }
    uint32_t GetReductionJob() const { return m_reduction_job; }
    uint32_t GetExposureJob() const { return m_exposure_job; }
    uint32_t GetReductionShader() const { return m_reduction_shader; }
    uint32_t GetExposureShader() const { return m_exposure_shader; }
    uint32_t GetAutomaticShader() const { return m_exposure_shader_auto; }
    uint32_t GetAdaptiveShader() const { return m_exposure_shader_adaptive; }
    int32_t GetSamplesX() const { return m_samples_x; }
    int32_t GetSamplesY() const { return m_samples_y; }
    const float* GetTextureSamplesInv() const { return m_texture_samples_inv; }
    const float* GetAutoExposureValues() const { return m_auto_exposure_values; }
    const float* GetManualExposure() const { return m_manual_exposure; }
    float GetPredefinedLuminance() const { return m_predefined_luminance; }
    bool IsPredefinedActive() const { return m_predefined_active; }
    int32_t GetPredefinedFlag() const { return m_predefined_flag; }
    float GetDeltaTime() const { return m_delta_time; }
    int32_t GetLastTime() const { return m_last_time; }
    // Frame time in ms -> adapted luminance; -1 marks a frame without an adaptive measurement.
    const std::map<int32_t, float>& GetLuminanceValues() const { return m_luminance; }

private:
    void ComputeSampleCounts();
    void BuildReductionShader();
    ShaderDescriptor ReductionDescriptor() const;
    static ShaderDescriptor ExposureDescriptor(const char* mode_define);
    static uint32_t CreateStorageBuffer(uint32_t element_size, uint32_t count);
    // Stores the adapted luminance the exposure buffer holds (the previous frame's) under
    // `last_time`, or -1.
    void RecordLuminance();
    void RecordPasses(uint32_t command_buffer);

    SceneBase* m_scene = nullptr;
    int32_t m_downsample = 4;

    uint32_t m_reduction_shader = 0;
    uint32_t m_exposure_shader = 0;
    uint32_t m_exposure_shader_auto = 0;
    uint32_t m_exposure_shader_adaptive = 0;
    uint32_t m_reduction_job = 0;
    uint32_t m_exposure_job = 0;
    uint32_t m_input_texture = 0;

    float m_texture_samples_inv[2] = {0.0f, 0.0f};
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_samples_x = 1;
    int32_t m_samples_y = 1;
    // "NumWorkGroups" of the exposure pass.
    int32_t m_exposure_groups[4] = {1, 1, 1, 1};

    uint32_t m_values_buffer = 0;
    uint32_t m_exposure_buffer = 0;

    float m_delta_time = 0.0f;  // seconds
    int32_t m_last_time = -1;   // ms

    HDRValues m_hdr;
    bool m_save_mode = false;
    bool m_predefined_active = false;
    std::map<int32_t, float> m_luminance;

    float m_abcd[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_efw_tau[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_manual_exposure[2] = {0.0f, 1.0f};
    float m_auto_exposure_values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_tonemap_white = 1.0f;
    float m_bloom_parameters[2] = {0.0f, 0.0f};
    // -1: no recorded value, the adaptive pass starts from the exposure buffer's own.
    float m_predefined_luminance = -1.0f;
    int32_t m_predefined_flag = 0;
};

}  // namespace VTRL
