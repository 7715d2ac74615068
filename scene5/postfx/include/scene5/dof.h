// The depth of field: the scene's image blurred by a separable Gaussian (a vertical pass into
// "DOF::blur_v", a horizontal one into "DOF::blur_h") and blended with the sharp image by view
// distance in the full-screen pass "dof.vert"/"dof.frag", which writes the frame target being
// rendered. In half-resolution mode the image is first downsampled into "DOF::half_res" and
// blurred there. In portrait mode the scene's images are landscape and the frame targets
// portrait: the blur textures take the swapped size.
//
// Owned by the scene; used on the thread that owns the graphics context. The graphics layer
// keeps owning the textures, jobs and shader codes; the destructor only drops the pipelines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qxc/vector.h"
#include "scene5/shader_descriptor.h"

namespace VTRL {

class SeparableBlur;
class ShaderFactory;
class Shapes;

// The depth-of-field values of a shot, the environment's defaults.
struct DofParams
{
    float range = 0.0f;
    float focus_range = 0.0f;
    float function = 1.0f;
    uint32_t strength = 1;
};

class DOF
{
public:
    // What "dof_parameters" uses in place of a range or function below it.
    static constexpr float kMinParameter = 0.01f;

    DOF();
    virtual ~DOF();
    DOF(const DOF&) = delete;
    DOF& operator=(const DOF&) = delete;

    // The scene passes its viewport size (swapped when portrait), the shot's dof_strength as the
    // kernel size, the lit colour target, its frame targets and its half-resolution flag.
    void Init(const Shapes* shapes, uint32_t width, uint32_t height, bool portrait, uint32_t kernel_size,
              uint32_t input_texture, const std::vector<uint32_t>& targets, bool half_res);

    void SetParams(const DofParams& params) { m_params = params; }
    void SetInputTexture(uint32_t texture) { m_input_texture = texture; }
    void SetKernelSize(uint32_t kernel_size) { m_kernel_size = kernel_size; }
    // Frame target i and its apply job; out-of-range indices are ignored.
    void SelectTarget(uint32_t index);

    // Downsample (half resolution), vertical and horizontal blur, then the apply pass into the
    // selected target. `depth_parameters` is the camera's; `focus` its focus distance.
    void Render(uint32_t command_buffer, const QXC::Vector4* depth_parameters, uint32_t depth_texture, float focus);
    // The scene's resize: kernel size and the new viewport (halved in half-resolution mode).
    void Resize(uint32_t kernel_size, int32_t x, int32_t y, uint32_t width, uint32_t height);
    // The per-shot warm-up: for every kernel size, one submitted frame per frame target, so that
    // every kernel's shaders and pipelines exist before timing.
    void WarmUp(uint32_t command_buffer, const std::vector<uint32_t>& kernel_sizes,
                const QXC::Vector4* depth_parameters, uint32_t depth_texture);

    // The kernel size of a shot's dof_strength at a viewport height (given for 1080 lines).
    static uint32_t KernelSizeFor(uint32_t strength, uint32_t viewport_height) { return strength * viewport_height / 1080; }
    // The portrait flag of the last Init.
    static bool IsPortraitMode();

    bool IsHalfRes() const { return m_half_res; }
    const uint32_t* GetHalfResTexture() const { return &m_half_res_texture; }
    const uint32_t* GetInputTexture() const { return &m_input_texture; }
    const uint32_t* GetOutputTexture() const { return &m_blur_h_texture; }

    // Both passes, every apply job and the downsample job build their pipelines again.
    void DeleteRenderers();
    // The blur passes', the apply and the downsample shaders again in the factory (a reload into
    // a new factory); the codes are replaced by the factory's.
    void RegisterShaders(ShaderFactory& factory);

    // State, for the scene and for tests.
    const std::string& GetName() const { return m_name; }
    const DofParams& GetParams() const { return m_params; }
    const QXC::Vector4& GetDofParameters() const { return m_dof_parameters; }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    uint32_t GetKernelSize() const { return m_kernel_size; }
    uint32_t GetBlurVTexture() const { return m_blur_v_texture; }
    uint32_t GetBlurHTexture() const { return m_blur_h_texture; }
    uint32_t GetCurrentTarget() const { return m_current_target; }
    uint32_t GetCurrentApplyJob() const { return m_current_apply_job; }
    const std::vector<uint32_t>& GetApplyJobs() const { return m_apply_jobs; }
    uint32_t GetApplyShader() const { return m_apply_shader; }
    uint32_t GetDownsampleShader() const { return m_downsample_shader; }
    uint32_t GetDownsampleJob() const { return m_downsample_job; }
    SeparableBlur* VerticalPass() const { return m_vertical_pass.get(); }
    SeparableBlur* HorizontalPass() const { return m_horizontal_pass.get(); }

private:
    std::string m_name = "DOF";
    const Shapes* m_shapes = nullptr;
    bool m_half_res = false;
    DofParams m_params;
    QXC::Vector4 m_dof_parameters{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_kernel_size = 0;
    uint32_t m_input_texture = 0;
    uint32_t m_blur_v_texture = 0;
    uint32_t m_blur_h_texture = 0;
    std::unique_ptr<SeparableBlur> m_vertical_pass;
    std::unique_ptr<SeparableBlur> m_horizontal_pass;
    std::vector<uint32_t> m_targets;
    uint32_t m_current_target = 0;
    std::vector<uint32_t> m_apply_jobs;
    uint32_t m_current_apply_job = 0;
    uint32_t m_apply_shader = 0;
    ShaderDescriptor m_apply_descriptor;
    uint32_t m_half_res_texture = 0;
    uint32_t m_downsample_shader = 0;
    ShaderDescriptor m_downsample_descriptor;
    uint32_t m_downsample_job = 0;
    // The record bound as "gbuffer_depth_texture": {id, 0, 0, 0}.
    uint32_t m_depth_record[4] = {0, 0, 0, 0};
};

}  // namespace VTRL
