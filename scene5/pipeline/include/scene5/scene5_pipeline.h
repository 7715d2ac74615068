// The newest scene as the harness creates it: Scene5 plus its two graphics jobs and the frame it
// records into the three command buffers the harness hands it.
//
// The deferred "main" job has seven attachments and three subpasses ("main" fills the G-buffer,
// "indirect lighting" and "direct lighting" accumulate into "lighting" and
// "indirect_light_weight"); the "forward" job draws into "lighting" over "gbuffer_depth". Per
// frame: buffer 1 the shadow maps, buffer 2 the global-illumination compute work, both ended and
// submitted here even when empty; buffer 3 the main and forward jobs and the post-processing,
// left open for the harness to present into, end and submit.
// Everything runs on the test's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "ngl/ngl.h"
#include "scene5/scene5.h"

namespace VTRL {

class Scene5Pipeline : public Scene5
{
public:
    static constexpr uint32_t kCommandBuffersPerFrame = 3;
    static constexpr uint32_t kFramesInRotation = 3;
    // The positions of "lighting" and "indirect_light_weight" among the colour outputs of the
    // two lighting subpasses.
    static constexpr int kLightingRtIndex = 0;
    static constexpr int kLightingWeightRtIndex = 1;

    Scene5Pipeline() = default;
    ~Scene5Pipeline() override;

    // "Init render pipeline 1...", Scene5's Init (a non-zero status is returned as it stands),
    // then the main and forward jobs at the viewport and the render-target defines.
    QXC::QXC_Status Init() override;
    // Scene5's reload, then both jobs rebuild their renderers at their next draws.
    void ReloadShaders() override;
    // Scene5's resize (the targets), then the viewport and scissor of both jobs.
    void Resize(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void GetCommandBufferConfiguration(uint32_t& count, uint32_t& sets) override;
    // Ids 0, 1 and 2 of the list; id 0 is also the scene's set-up command buffer.
    void SetCommandBuffers(const std::vector<uint32_t>& ids) override;
    // The third frame command buffer, left begun by ExecutePipeline.
    uint32_t GetLastCommandBuffer() override;
    void SetupShaderEnvironment(ShaderFactory& factory) override;
    void ExecutePipeline() override;
    // The G-buffer slots of the draw's values point at the frame's targets; the emissive slot
    // is left as it is.
    void GetFrameTargets(UniformValues& values) override;

    uint32_t GetMainJob() const { return m_main_job; }
    uint32_t GetForwardJob() const { return m_forward_job; }
    const NGL_job_descriptor& GetMainJobDescriptor() const { return m_main_descriptor; }
    const NGL_job_descriptor& GetForwardJobDescriptor() const { return m_forward_descriptor; }
    const std::vector<NGL_texture_barrier>& GetEntryTransitions() const { return m_entry_transitions; }
    const std::vector<NGL_texture_barrier>& GetFinalStates() const { return m_final_states; }
    // The value the G-buffer shaders read as "wireframe" (1 during the wireframe draw).
    float GetWireframeValue() const { return WireframeValue(); }

protected:
    // Called by ExecutePipeline after each stage has been recorded (the first two after their
    // command buffers are submitted), with the stage's name; for measurements (the frame-rate
    // benchmark times the stages from here). Does nothing.
    virtual void OnStageRecorded(const char* /*stage*/) {}

private:
    static void SetRenderTargetDefines(ShaderFactory& factory);
    void CreateMainJob(const int32_t* viewport);
    void CreateForwardJob(const int32_t* viewport);
    // Blend function f on colour attachments 0 to 7 of the job, all channels written.
    static void Blend(uint32_t job, NGL_blend_func func);
    // Steps of the third command buffer.
    void RecordEntryTransitions(uint32_t command_buffer);
    void RecordGBuffer();
    // The visible mesh buckets 0, 1 and 2 into the main job.
    void RenderGBufferBuckets();
    void RecordForwardTransitions(uint32_t command_buffer);

    uint32_t m_frame_command_buffers[kCommandBuffersPerFrame] = {0, 0, 0};
    uint32_t m_main_job = 0;
    uint32_t m_forward_job = 0;
    NGL_job_descriptor m_main_descriptor;
    NGL_job_descriptor m_forward_descriptor;
    std::vector<NGL_texture_barrier> m_entry_transitions;
    std::vector<NGL_texture_barrier> m_final_states;
};

}  // namespace VTRL
