// Single-pass ring-kernel blurs of the compact bloom. The downsampling blur averages a centre
// tap and a ring of taps of one texture into a smaller texture; the upsampling blur averages two
// textures, each with a centre tap and a ring, into a larger one. The tap pattern is a literal
// array of the fragment shader ("bloom_downsample_blur.frag", "bloom_upsample_blur.frag").
//
// Of the fragment-blur base only the name and the output texture are used; its two separable
// passes are never initialised. Textures and jobs belong to the graphics layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ngl/ngl.h"
#include "qxc/vector.h"
#include "scene5/separable_blur.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_uniforms.h"

namespace VTRL {

class Shapes;

// The taps of a ring of radius r for n taps in all (the centre one included): m = n - 1 taps at
// the angles (k + 2 / m) * (6.283184 / m), k = 0 .. m - 1, as (sin a * r, cos a * r).
std::vector<QXC::Vector2> RingTaps(uint32_t n, float radius);

class BloomDownsampleBlur : public FragmentBlur
{
public:
    static constexpr float kDownsampleRadius = 5.28f;

    ~BloomDownsampleBlur() override = default;

    // n taps: the centre and a ring of radius 5.28 texels of the input, each of weight 1 / n.
    // An n of 0 is taken as 1 (the centre tap alone).
    void InitDownsample(const Shapes* shapes, uint32_t input_texture, uint32_t width, uint32_t height, uint32_t n,
                        NGL_format format, uint32_t level_count, const std::string& name);
    uint32_t RenderDownsample(uint32_t command_buffer, uint32_t level);
    uint32_t GetOutput() const { return m_ring_output; }
    void DeleteRenderers() override;
    void RegisterShaders(ShaderFactory& factory) override;
    // ks is ignored: the output is resized and the viewports set again.
    void Resize(uint32_t ks, int width, int height) override;

    uint32_t Shader() const { return m_shader; }
    const std::vector<uint32_t>& Jobs() const { return m_jobs; }
    float TapWeight() const { return m_tap_weight; }
    const std::vector<QXC::Vector2>& TapOffsets() const { return m_tap_offsets; }
    uint32_t TapCount() const { return m_tap_count; }
    const std::vector<QXC::Vector2>& InverseSizes() const { return m_inverse_sizes; }

protected:
    void Store(const Shapes* shapes, uint32_t width, uint32_t height, NGL_format format, uint32_t level_count,
               const std::string& name);
    void BuildShaderAndJobs(const std::string& fragment_shader, uint32_t n);
    void UpdateViewports();
    // Begin, the quad with the uniforms and End of the level's job.
    uint32_t Draw(uint32_t command_buffer, uint32_t level, const UniformValues& uniforms);

    ShaderDescriptor m_descriptor;
    uint32_t m_shader = 0;
    uint32_t m_ring_output = 0;
    std::vector<uint32_t> m_jobs;
    float m_tap_weight = 0.0f;
    std::vector<QXC::Vector2> m_tap_offsets;
    const Shapes* m_shapes = nullptr;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    NGL_format m_format = NGL_NO_FORMAT;
    uint32_t m_level_count = 0;
    uint32_t m_input_texture = 0;
    std::vector<QXC::Vector2> m_inverse_sizes;
    uint32_t m_tap_count = 0;
};

class BloomUpsampleBlur : public BloomDownsampleBlur
{
public:
    static constexpr float kInnerRadius = 0.66f;
    static constexpr float kOuterRadius = 1.32f;

    ~BloomUpsampleBlur() override = default;

    // 2n taps of weight 0.5 / n: the centre and a ring of radius 0.66 over input a (the lower
    // resolution), then the centre and a ring of radius 1.32 over input b (the same resolution),
    // in texels of input a. An n of 0 is taken as 1.
    void InitUpsample(const Shapes* shapes, uint32_t input_a, uint32_t input_b, uint32_t width, uint32_t height,
                      uint32_t n, NGL_format format, uint32_t level_count, const std::string& name);
    uint32_t RenderUpsample(uint32_t command_buffer, uint32_t level);

    uint32_t InputA() const { return m_input_a; }
    uint32_t InputB() const { return m_input_b; }

private:
    uint32_t m_input_a = 0;
    uint32_t m_input_b = 0;
};

}  // namespace VTRL
