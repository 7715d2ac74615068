// The scene's lighting work: the deferred light volumes, the irradiance volumes of the visible
// probes with their normalisation, the image-based lighting, and the SSAO of the half-resolution
// depth with its blur "ssao::blur" and its application (its job is the scene's "ssao::ssao").
// The SSAO blur is null until Init creates it. Everything runs on the test's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "scene5/scene5.h"
#include "scene5/separable_blur.h"

namespace VTRL {

class LightingStage
{
public:
    explicit LightingStage(Scene5& scene);

    // Init's steps: "ssao::ssao" at half the viewport, and later the SSAO blur of "ssao".
    void CreateJob();
    void CreateSsaoBlur();
    // The job's viewport, then (with the other effects) the blur.
    void ResizeJob(int32_t width, int32_t height);
    void Resize(int32_t width, int32_t height);
    void AddSsaoBlurReloads(std::vector<std::function<void(ShaderFactory&)>>& registrations,
                            std::vector<std::function<void()>>& reloads);

    // The frame's stages, as Scene5's operations of the same names describe them.
    void RenderIrradianceVolumes(uint32_t job);
    void NormalizeIndirectLighting(uint32_t job);
    void RenderLights(uint32_t job);
    void RenderImageBasedLighting(uint32_t job);
    void RenderSSAO(uint32_t command_buffer);
    void ApplySSAO(uint32_t job);

    FragmentBlur* GetSsaoBlur() const { return m_ssao_blur.get(); }
    // The SSAO blur's output with switch 8, else "ssao".
    const uint32_t* SsaoResult() const;

private:
    // The "indirect lighting" values of the global-illumination object; null slots without it.
    void SetIrradianceVolumeInputs(UniformValues& values);
    void SetIrradianceProbeInputs(UniformValues& values, int32_t probe_index);
    void BlurSsao(uint32_t command_buffer);

    Scene5& m_scene;
    std::unique_ptr<FragmentBlur> m_ssao_blur;
    // What the irradiance volumes bind of the global-illumination object: the atlases and the SH
    // buffer range of the probe being drawn, {buffer, 256 x index, 144}.
    uint32_t m_gi_envmap_atlas = 0;
    uint32_t m_gi_sh_atlas = 0;
    uint32_t m_probe_sh_binding[3] = {0, 0, 0};
};

}  // namespace VTRL
