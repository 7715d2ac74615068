// The scene's transparency work: the half-resolution depth chain ("depth_downsample::0" .. "::4",
// which the SSAO and the half-resolution depth of field read too), the half-resolution
// transparency job "transp::render" with its blur "transp::blur", and the forward composite of
// the transparent meshes and of "half_res_transp". The light shafts and particles that draw into
// the half-resolution job are the scene's. The blur is null until Init creates it, and only
// exists with "half_res_transp". Everything runs on the test's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "scene5/scene5.h"
#include "scene5/separable_blur.h"

namespace VTRL {

class TransparencyStage
{
public:
    explicit TransparencyStage(Scene5& scene);

    // Init's steps: the depth chain's jobs with "depth_half_texture", "transp::render" with
    // "half_res_transp", and later the transparency blur of "half_res_transp" at half the
    // viewport.
    void CreateJobs();
    void CreateBlur();
    // The jobs' viewports, then (with the other effects) the blur.
    void ResizeJobs(int32_t width, int32_t height);
    void Resize(int32_t width, int32_t height);
    void AddBlurReloads(std::vector<std::function<void(ShaderFactory&)>>& registrations,
                        std::vector<std::function<void()>>& reloads);

    // Animate's step: whether the frame has half-resolution transparent work (switch 11 or 19).
    void UpdateForFrame();
    bool HasTransparentWork() const { return m_has_transparent_work; }

    void DownsampleDepth(uint32_t command_buffer);
    // The half-resolution work: false, with nothing queued, without it or its job and targets;
    // else the depth chain and "half_res_transp" are queued for the job (the caller adds its own
    // transitions and flushes).
    bool TransitionHalfResInputs();
    // Begins "transp::render" and returns it.
    uint32_t BeginHalfRes(uint32_t command_buffer);
    // With switch 20: ends the job, runs the blur's first pass and opens its second, which is
    // returned for the rest of the half-resolution work; else the job.
    uint32_t BlurHalfRes(uint32_t command_buffer, uint32_t job);
    // The transparent bucket through the scene's mesh list, then the composite of the
    // half-resolution result.
    void RenderTransparent(uint32_t job);

    FragmentBlur* GetBlur() const { return m_blur.get(); }
    // The transparency blur's output with switches 11 and 20, else "half_res_transp".
    const uint32_t* HalfResTransparencyResult() const;

private:
    Scene5& m_scene;
    std::unique_ptr<FragmentBlur> m_blur;
    bool m_has_transparent_work = false;
};

}  // namespace VTRL
