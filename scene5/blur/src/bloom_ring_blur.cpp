/*
 * Blurs with taps on circles around the centre instead of a pass per axis, for the down and up
 * steps of a bloom chain. Init works out the tap offsets and one common weight, writes them into
 * the shader as defines, and makes the output texture with one job per mip level. Each Render call
 * then moves the inputs to reading and the output to colour attachment before it draws. The
 * upsampling blur shares the storing, building, viewport and drawing code of the downsampling one
 * and differs in its inputs and in using two rings.
 */
#include "scene5/bloom_ring_blur.h"

#include <algorithm>
#include <cmath>

#include "full_screen_pass.h"
#include "ngl/ngl_table.h"
#include "scene5/gauss.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_factory.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {

// Spreads n - 1 taps evenly on a circle; the caller adds the centre as the nth. Below 2 there is
// no ring, and the early return also prevents a division by zero for n 1 and an unsigned wrap for
// n 0.
std::vector<QXC::Vector2> RingTaps(uint32_t n, float radius)
{
    std::vector<QXC::Vector2> taps;
    if (n < 2)
        return taps;
    const uint32_t m = n - 1;
    const float step = 6.283184f / static_cast<float>(m);
    for (uint32_t k = 0; k < m; ++k) {
        // The ring is turned by 2 / m of a step. For n 5, m is 4 and a step is a quarter turn, so
        // the first tap lies at half a step, 45 degrees, which is about (0.707, 0.707) times the
        // radius. With sine in x, angles count from the y axis.
        const float angle = (static_cast<float>(k) + 2.0f / static_cast<float>(m)) * step;
        taps.emplace_back(std::sin(angle) * radius, std::cos(angle) * radius);
    }
    return taps;
}

// Has to run before BuildShaderAndJobs, which takes the name, size, format and level count from
// these members.
void BloomDownsampleBlur::Store(const Shapes* shapes, uint32_t width, uint32_t height, NGL_format format,
                                uint32_t level_count, const std::string& name)
{
    m_shapes = shapes;
    m_width = width;
    m_height = height;
    m_format = format;
    m_level_count = level_count;
    m_name = name;
    m_ring_output = 0;
}

void BloomDownsampleBlur::InitDownsample(const Shapes* shapes, uint32_t input_texture, uint32_t width, uint32_t height,
                                         uint32_t n, NGL_format format, uint32_t level_count, const std::string& name)
{
    Store(shapes, width, height, format, level_count, name);
    m_input_texture = input_texture;
    n = std::max(n, 1u);
    m_tap_count = std::max(n, 2u);
    // All taps weigh the same, so n weights sum to 1 and brightness is kept: for n 5, the centre
    // and four ring taps at 0.2 each.
    m_tap_weight = 1.0f / static_cast<float>(n);
    m_tap_offsets = {QXC::Vector2(0.0f, 0.0f)};
    const std::vector<QXC::Vector2> ring = RingTaps(n, kDownsampleRadius);
    m_tap_offsets.insert(m_tap_offsets.end(), ring.begin(), ring.end());
    BuildShaderAndJobs("bloom_downsample_blur.frag", n);
    UpdateViewports();
}

// Expects the tap weight and offsets to be set. The descriptor is kept as a member so that
// RegisterShaders can hand it to a new factory without working out the taps again.
void BloomDownsampleBlur::BuildShaderAndJobs(const std::string& fragment_shader, uint32_t n)
{
    m_descriptor = ShaderDescriptor("gauss_blur_fs.vert", fragment_shader);
    m_descriptor.AddDefine("LOD_LEVEL_COUNT", static_cast<int>(m_level_count));
    m_descriptor.AddDefine("MAX_KS", 64);
    m_descriptor.AddDefine("KS", static_cast<int>(n));
    m_descriptor.AddHalfDefine("GAUSS_WEIGHT", m_tap_weight);
    m_descriptor.AddDefine("PACKED_GAUSS_OFFSETS", FormatFloat2List(m_tap_offsets));
    m_shader = ShaderCode(m_descriptor);

    m_ring_output =
        GenTargetTexture(TargetDescriptor(m_name + "::blur", m_format, 3, m_level_count, m_width, m_height));
    // Resize goes through m_output_texture while drawing uses m_ring_output, so both must hold the
    // same id.
    m_output_texture = m_ring_output;

    m_jobs.clear();
    for (uint32_t level = 0; level < m_level_count; ++level)
        m_jobs.push_back(GenFullScreenJob(m_name + "::blur_" + std::to_string(level), m_ring_output, level));
}

// Runs after the jobs exist, since it sets a viewport on each. Level sizes halve and stop at 1,
// which also keeps the divisions valid: 100 x 50 at level 2 is 25 x 12, with inverses 0.04 and
// about 0.083.
void BloomDownsampleBlur::UpdateViewports()
{
    m_inverse_sizes.assign(m_level_count, QXC::Vector2());
    for (uint32_t level = 0; level < m_level_count && level < m_jobs.size(); ++level) {
        const uint32_t w = std::max(1u, m_width >> level);
        const uint32_t h = std::max(1u, m_height >> level);
        SetViewport(m_jobs[level], 0, 0, static_cast<int>(w), static_cast<int>(h));
        m_inverse_sizes[level] = QXC::Vector2(1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
    }
}

uint32_t BloomDownsampleBlur::Draw(uint32_t command_buffer, uint32_t level, const UniformValues& uniforms)
{
    const uint32_t job = m_jobs.at(level);
    DrawQuad(job, command_buffer, m_shader, *m_shapes, uniforms, true);
    return job;
}

uint32_t BloomDownsampleBlur::RenderDownsample(uint32_t command_buffer, uint32_t level)
{
    Transitions::Get()
        .TransitionTexture(m_input_texture, NGL_SHADER_RESOURCE)
        .TransitionTexture(m_ring_output, NGL_COLOR_ATTACHMENT)
        .Flush(command_buffer);
    static const size_t kTexture = Slot("texture_unit0");
    static const size_t kLodLevel = Slot("gauss_lod_level");
    static const size_t kInvResolution = Slot("inv_resolution");
    const QXC::Vector2& inverse = m_inverse_sizes.at(level);
    // Half a texel of the output is one texel of an input twice as large: for an output 500 wide,
    // 0.5 / 500 equals 1 / 1000. The local must outlive the draw, as the uniform holds its
    // address.
    const QXC::Vector2 half_texel(0.5f * inverse.x, 0.5f * inverse.y);
    UniformValues uniforms{};
    uniforms[kTexture] = &m_input_texture;
    uniforms[kLodLevel] = &level;
    uniforms[kInvResolution] = &half_texel;
    return Draw(command_buffer, level, uniforms);
}

void BloomDownsampleBlur::DeleteRenderers()
{
    // The leading :: selects the graphics layer's function; without it the name would find this
    // member, which takes no job.
    for (uint32_t job : m_jobs)
        ::DeleteRenderers(job);
}

void BloomDownsampleBlur::RegisterShaders(ShaderFactory& factory)
{
    m_shader = factory.AddDescriptor(m_descriptor);
}

// The kernel size is ignored because the taps are fixed in the shader at Init; another tap count
// needs a new Init.
void BloomDownsampleBlur::Resize(uint32_t /*ks*/, int width, int height)
{
    const int32_t size[3] = {width, height, 0};
    ::ResizeTexture(1, &m_output_texture, size);
    // Clamped before the cast, as a negative int would turn into a huge unsigned size.
    m_width = static_cast<uint32_t>(std::max(1, width));
    m_height = static_cast<uint32_t>(std::max(1, height));
    UpdateViewports();
}

void BloomUpsampleBlur::InitUpsample(const Shapes* shapes, uint32_t input_a, uint32_t input_b, uint32_t width,
                                     uint32_t height, uint32_t n, NGL_format format, uint32_t level_count,
                                     const std::string& name)
{
    Store(shapes, width, height, format, level_count, name);
    m_input_a = input_a;
    m_input_b = input_b;
    n = std::max(n, 1u);
    m_tap_count = std::max(n, 2u);
    // Half of 1 / n, because the list holds 2n taps: centre and inner ring, then the centre again
    // and the outer ring. For n 5 that is 10 taps at 0.1, again summing to 1. The shader gets n,
    // not 2n, as KS, so the two runs must stay equally long and in this order.
    m_tap_weight = 0.5f / static_cast<float>(n);
    m_tap_offsets = {QXC::Vector2(0.0f, 0.0f)};
    const std::vector<QXC::Vector2> inner = RingTaps(n, kInnerRadius);
    m_tap_offsets.insert(m_tap_offsets.end(), inner.begin(), inner.end());
    m_tap_offsets.emplace_back(0.0f, 0.0f);
    const std::vector<QXC::Vector2> outer = RingTaps(n, kOuterRadius);
    m_tap_offsets.insert(m_tap_offsets.end(), outer.begin(), outer.end());
    BuildShaderAndJobs("bloom_upsample_blur.frag", n);
    UpdateViewports();
}

// Both inputs must have been drawn before this call; their transitions and that of the output are
// flushed together ahead of the draw.
uint32_t BloomUpsampleBlur::RenderUpsample(uint32_t command_buffer, uint32_t level)
{
    Transitions::Get()
        .TransitionTexture(m_input_a, NGL_SHADER_RESOURCE)
        .TransitionTexture(m_input_b, NGL_SHADER_RESOURCE)
        .TransitionTexture(m_ring_output, NGL_COLOR_ATTACHMENT)
        .Flush(command_buffer);
    static const size_t kTexture = Slot("texture_unit0");
    static const size_t kInput = Slot("input_texture");
    static const size_t kLodLevel = Slot("gauss_lod_level");
    static const size_t kInvResolution = Slot("inv_resolution");
    const float w = static_cast<float>(m_width);
    const QXC::Vector4 resolution(w / 2.0f, w / 2.0f, 2.0f / w, 2.0f / w);
    UniformValues uniforms{};
    uniforms[kTexture] = &m_input_a;
    uniforms[kInput] = &m_input_b;
    uniforms[kLodLevel] = &level;
    uniforms[kInvResolution] = &resolution;
    return Draw(command_buffer, level, uniforms);
}

}  // namespace VTRL
