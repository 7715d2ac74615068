// The scene's post chain after the lighting: the HDR object (exposure and tone mapping of
// "lighting"), the desktop or mobile bloom with the tone-mapping values its bright pass reads,
// the final pass into "final" (its job is the scene's "final"), the compute motion blur and the
// depth of field with the set-up it was built with. The effect objects are null until their Init
// step creates them. Everything runs on the test's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qxc/vector.h"
#include "scene5/bloom.h"
#include "scene5/compute_motion_blur.h"
#include "scene5/dof.h"
#include "scene5/hdr_processor.h"
#include "scene5/scene5.h"

namespace VTRL {

class PostChain
{
public:
    explicit PostChain(Scene5& scene);

    // Init's steps: "final" at the viewport, without blending or depth test; later the bloom (the tone-mapping values first) and the motion blur on "final",
    // "gbuffer_velocity" and "gbuffer_depth".
    void CreateFinalJob();
    // The HDR object for the viewport, with the luminance values of the file loaded in the
    // predefined adaptation mode.
    void CreateHdr(int32_t adaptation_mode, const std::string& luminance_file);
    void CreateBloom();
    void CreateMotionBlur();
    // Nothing when the depth of field is set up with the variant of switch 18; else the set-up
    // is made anew and, once the effects exist, the object with it.
    void SetupDepthOfField();
    const DepthOfFieldSetup* GetDepthOfField() const { return m_depth_of_field ? &*m_depth_of_field : nullptr; }

    // Animate's step: the motion blur's rule for the shot, with switch 16.
    void Animate();
    // The viewport of "final"; the tier's kernel sizes for the new viewport: the bloom's, then those of the motion blur
    // and the depth of field.
    void ResizeFinalJob(int32_t width, int32_t height);
    void ResizeHdr(int32_t width, int32_t height);
    void ResizeBloom(int32_t width, int32_t height);
    void ResizeMotionBlurAndDepthOfField(int32_t x, int32_t y, int32_t width, int32_t height);
    // The shader registrations and renderer reloads, one list entry per effect object that
    // exists, in the order bloom, depth of field, motion blur.
    void AddHdrReloads(std::vector<std::function<void(ShaderFactory&)>>& registrations,
                       std::vector<std::function<void()>>& reloads);
    void AddBloomReloads(std::vector<std::function<void(ShaderFactory&)>>& registrations,
                         std::vector<std::function<void()>>& reloads);
    void AddDepthOfFieldReloads(std::vector<std::function<void(ShaderFactory&)>>& registrations,
                                std::vector<std::function<void()>>& reloads);
    void AddMotionBlurReloads(std::vector<std::function<void(ShaderFactory&)>>& registrations,
                              std::vector<std::function<void()>>& reloads);

    // The frame's stages, as Scene5's operations of the same names describe them.
    void ComputeAdaptation(uint32_t command_buffer);
    void RenderBloom(uint32_t command_buffer);
    void RenderFinal(uint32_t command_buffer);
    void PrepareMotionBlur(uint32_t command_buffer);
    void RenderMotionBlur(uint32_t command_buffer);
    void RenderDepthOfField(uint32_t command_buffer);

    // The warm-up's parts: the motion blur's passes, its enabling for the warm frame, and one
    // depth-of-field pass per render target with the shot's kernel.
    void WarmUpMotionBlur(uint32_t command_buffer);
    void EnableMotionBlurForWarmUp();
    void SetDepthOfFieldKernelForWarmUp(int32_t scaled_size);
    void RunDepthOfFieldForWarmUp(uint32_t command_buffer, uint32_t render_target);

    HDRProcessor* GetHDR() const { return m_hdr.get(); }
    Bloom* GetBloom() const { return m_bloom.get(); }
    ComputeMotionBlur* GetMotionBlur() const { return m_motion_blur.get(); }
    DOF* GetDOF() const { return m_depth_of_field_object.get(); }
    // What the mesh draws give as "velocity_params"; null without the motion blur.
    const QXC::Vector4* GetVelocityParams() const;

private:
    void CreateDepthOfField();
    void UpdateBloomToneMapping();
    bool IsMotionBlurActive() const;
    std::vector<const uint32_t*> BloomOutputs() const;
    void TransitionBloomOutputs();
    void BindBloomTextures(UniformValues& values) const;

    Scene5& m_scene;
    std::unique_ptr<HDRProcessor> m_hdr;
    // Refreshed from the HDR object before the bloom records.
    BloomToneMapping m_tone_mapping;
    std::unique_ptr<Bloom> m_bloom;
    std::unique_ptr<ComputeMotionBlur> m_motion_blur;
    std::optional<DepthOfFieldSetup> m_depth_of_field;
    std::unique_ptr<DOF> m_depth_of_field_object;
    // Set by the bloom's creation: the depth of field is built only once the effects exist.
    bool m_effects_created = false;
};

}  // namespace VTRL
