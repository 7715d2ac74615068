/*
 * Blurs a texture with a Gaussian split into a vertical and a horizontal full-screen pass, where
 * the second reads what the first wrote. The kernel is written out as shader statements, and the
 * resulting code is cached by kernel size and texture dimension. With one level the tap offsets
 * are baked for that dimension; with several, they are in texels and scaled at draw time by the
 * level's inverse size. Precision and channel count must be set before Init, and the vertical pass
 * must be rendered before the horizontal one.
 */
#include "scene5/separable_blur.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "full_screen_pass.h"
#include "ngl/ngl_table.h"
#include "scene5/gauss.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_factory.h"
#include "scene5/shapes.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {
namespace {

constexpr uint32_t kMinKernelSize = 2;

// Components written per texel of the output formats the blurs render into; other formats are
// treated as four-component.
int ComponentCount(NGL_format format)
{
    return format == NGL_R8_UNORM ? 1 : 4;
}

// Names the leading channels to blur; a count outside 1 to 3 reads all four.
const char* Swizzle(int channels)
{
    switch (channels) {
    case 1: return "x";
    case 2: return "xy";
    case 3: return "xyz";
    default: return "xyzw";
    }
}

std::string Fixed(float value)
{
    std::ostringstream text;
    // Fixed notation keeps a decimal point in the literal, so 1 is printed as 1.0000000000, and
    // ten digits preserve the small outer weights.
    text << std::fixed << std::setprecision(10) << value;
    return text.str();
}

}  // namespace

void SeparableBlur::Init(const std::string& name, int direction, const Shapes* shapes, uint32_t input_texture,
                         uint32_t output_texture, int width, int height, uint32_t ks, NGL_format output_format,
                         uint32_t level_count)
{
    m_name = name;
    m_direction = direction;
    m_shapes = shapes;
    m_width = width;
    m_height = height;
    m_level_count = level_count;
    m_input_texture = input_texture;
    m_output_texture = output_texture;

    // V is the parameter of the mask macros defined in BuildShader, so these strings are macro
    // bodies. The blur type follows the channel count: precision float with 3 channels gives
    // float3.
    switch (m_channels) {
    case 1: m_input_mask = "V.x"; m_blur_type = m_precision; break;
    case 2: m_input_mask = "V.xy"; m_blur_type = m_precision + "2"; break;
    case 3: m_input_mask = "V.xyz"; m_blur_type = m_precision + "3"; break;
    case 4: m_input_mask = "V"; m_blur_type = m_precision + "4"; break;
    default: m_input_mask.clear(); m_blur_type = m_precision; break;
    }
    const int components = ComponentCount(output_format);
    // If the target has as many components as are blurred, the value is written whole. Three
    // channels into a four-component target give texture type float4 and keep the mask V.xyz.
    m_output_mask = components == m_channels ? "V" : m_input_mask;
    m_texture_type = components == 1 ? m_precision : m_precision + std::to_string(components);

    m_ks = std::max(ks, kMinKernelSize);
    // The shader text depends on the direction, size, level count and type strings, so it is
    // requested after they are set.
    m_shader = GetShader(m_ks);

    m_jobs.clear();
    // One job per level, since a job's attachment is a fixed level of the output texture.
    for (uint32_t level = 0; level < m_level_count; ++level)
        m_jobs.push_back(GenFullScreenJob(m_name, m_output_texture, level));
    UpdateViewports();
}

void SeparableBlur::Resize(uint32_t ks, int viewport_x, int viewport_y, int width, int height)
{
    m_viewport_x = viewport_x;
    m_viewport_y = viewport_y;
    m_width = width;
    m_height = height;
    SetKernelSize(ks);
    UpdateViewports();
}

void SeparableBlur::SetKernelSize(uint32_t ks)
{
    // Raising before comparing means that requests for 0, 1 and 2 all count as the same kernel.
    const uint32_t raised = std::max(ks, kMinKernelSize);
    if (raised == m_ks)
        return;
    m_ks = raised;
    m_shader = GetShader(m_ks);
}

// Gives the size that offsets are divided by. Several levels use 1, which leaves offsets in texels
// so that one shader serves all levels. A single level uses the size along the blur: at 120x67 the
// horizontal pass gets 120 and the vertical pass 67.
uint32_t SeparableBlur::KeyDimension() const
{
    if (m_level_count > 1)
        return 1;
    return static_cast<uint32_t>(std::max(1, m_direction == 1 ? m_height : m_width));
}

// Looks up the code by kernel size and dimension and builds it on a miss, so returning to an
// earlier size costs no new descriptor. The key leaves out precision and channels, so cached
// entries hold only while those stay unchanged.
uint32_t SeparableBlur::GetShader(uint32_t ks)
{
    const std::pair<uint32_t, uint32_t> key{ks, KeyDimension()};
    if (auto found = m_shader_cache.find(key); found != m_shader_cache.end())
        return found->second;
    ShaderDescriptor descriptor;
    BuildShader(descriptor, ks, key.second);
    const uint32_t code = ShaderCode(descriptor);
    m_shader_cache.emplace(key, code);
    return code;
}

void SeparableBlur::RegisterShaders(ShaderFactory& factory)
{
    // The old code is kept aside because m_shader is overwritten inside the loop while later
    // entries still carry old codes.
    const uint32_t in_use = m_shader;
    for (auto& [key, code] : m_shader_cache) {
        ShaderDescriptor descriptor;
        BuildShader(descriptor, key.first, key.second);
        const uint32_t new_code = factory.AddDescriptor(descriptor);
        if (code == in_use)
            m_shader = new_code;
        code = new_code;
    }
}

// Turns the kernel into unrolled sampling statements plus the defines they rely on. For ks = 2 and
// dimension 1, five taps become three fetches at about -1.03, 0.25 and 2 texels, with weights of
// about 0.20, 0.79 and 0.01.
void SeparableBlur::BuildShader(ShaderDescriptor& descriptor, uint32_t ks, uint32_t dimension)
{
    const std::vector<float> taps = GaussWeights(ks, true);
    const std::vector<float> weights = PairGaussWeights(taps);
    // The pairing needs the unpaired taps, because a merged offset depends on the two separate
    // weights.
    const std::vector<float> offsets = PairGaussOffsets(dimension, ks, taps);
    const char* suffix = m_precision == "half" ? "h" : "";
    const bool vertical = m_direction == 1;
    const bool lod = m_level_count > 1;

    descriptor.AddDefine(vertical ? "VERTICAL" : "HORIZONTAL");
    descriptor.AddDefine("LOD_LEVEL_COUNT", static_cast<int>(m_level_count));
    descriptor.AddDefine("MAX_KS", 64);
    // Pairing 2 * ks + 1 taps leaves ks + 1 fetches, so a kernel of 9 defines KS as 10.
    descriptor.AddDefine("KS", static_cast<int>(ks + 1));

    std::string code;
    for (size_t i = 0; i < weights.size(); ++i) {
        const std::string w = Fixed(weights[i]) + suffix;
        const std::string o = Fixed(offsets[i]);
        // The single-level statement adds the baked offset to the texture coordinate directly. The
        // level form multiplies it by inv_resolution along the blur axis and samples the level
        // given by gauss_lod_level.
        if (!lod) {
            const std::string offset = vertical ? "float2(0.0, " + o + ")" : "float2(" + o + ", 0.0)";
            code += "s += " + w + " * INPUT_MASK(texture( texture_unit0, texcoord + " + offset + ")); ";
        } else {
            const std::string offset = vertical ? "float2(0.0, inv_resolution.y * " + o + ")"
                                                : "float2(inv_resolution.x * " + o + ", 0.0)";
            code += "color += " + w + " * textureLod( texture_unit0, texcoord + " + offset +
                    ", float(gauss_lod_level)).INPUT_SWIZZLE; ";
        }
    }

    descriptor.AddDefine("LOOP_UNROLL", "1");
    descriptor.AddDefine("UNROLLED_BLUR", code);
    descriptor.SetVertexShader("gauss_blur_fs.vert");
    descriptor.SetFragmentShader("gauss_blur_fs.frag");
    descriptor.AddDefine("BLUR_TYPE", m_blur_type);
    descriptor.AddDefine("PREC_TYPE", m_precision);
    descriptor.AddDefine("INPUT_MASK(V)", m_input_mask);
    descriptor.AddDefine("OUTPUT_MASK(V)", m_output_mask);
    descriptor.AddDefine("TEXTURE_TYPE", m_texture_type);
    descriptor.AddHeaderFile(lod ? "gauss_blur_fs_lod.h" : "gauss_blur_fs.h");
    // The level form reads the blurred channels by swizzle.
    if (lod)
        descriptor.AddDefine("INPUT_SWIZZLE", Swizzle(m_channels));
}

// Recomputes the viewport and inverse size of each level from the current size. It must run after
// a size change, or the level shader would step by the old texel size.
void SeparableBlur::UpdateViewports()
{
    m_inverse_sizes.assign(m_level_count, QXC::Vector2());
    for (uint32_t level = 0; level < m_level_count && level < m_jobs.size(); ++level) {
        // Shifting can reach 0, as with 5 >> 3; the lower bound of 1 avoids an empty viewport and
        // a division by zero below.
        const int w = std::max(1, m_width >> level);
        const int h = std::max(1, m_height >> level);
        SetViewport(m_jobs[level], m_viewport_x, m_viewport_y, w, h);
        m_inverse_sizes[level] = QXC::Vector2(1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
    }
}

uint32_t SeparableBlur::Render(uint32_t command_buffer, uint32_t level, bool end_job)
{
    // The shader samples the whole input texture, so with several levels every level of it must
    // be readable, not only the one blurred.
    Transitions& transitions = Transitions::Get();
    if (m_level_count > 1) {
        for (uint32_t l = 0; l < m_level_count; ++l)
            transitions.TransitionTextureLevel(m_input_texture, l, NGL_SHADER_RESOURCE);
    } else {
        transitions.TransitionTextureLevel(m_input_texture, level, NGL_SHADER_RESOURCE);
    }
    transitions.TransitionTextureLevel(m_output_texture, level, NGL_COLOR_ATTACHMENT).Flush(command_buffer);
    const uint32_t job = m_jobs.at(level);
    ::BlendState(job, 0, NGL_BLEND_DISABLED, 15);

    static const size_t kTexture = Slot("texture_unit0");
    static const size_t kLodLevel = Slot("gauss_lod_level");
    static const size_t kInvResolution = Slot("inv_resolution");
    UniformValues uniforms{};
    // The uniform table stores addresses: a member, the level parameter and an element of
    // m_inverse_sizes, which must all stay in place until DrawQuad returns.
    uniforms[kTexture] = &m_input_texture;
    // Single-level shaders have their offsets baked in, so they are given neither a level nor an
    // inverse size.
    if (m_level_count > 1) {
        uniforms[kLodLevel] = &level;
        uniforms[kInvResolution] = &m_inverse_sizes.at(level);
    }
    // With end_job unset the job stays open, and ending it is left to the caller.
    DrawQuad(job, command_buffer, m_shader, *m_shapes, uniforms, end_job);
    return job;
}

void SeparableBlur::DeleteRenderers()
{
    for (uint32_t job : m_jobs)
        ::DeleteRenderers(job);
}

FragmentBlur::FragmentBlur()
    : m_vertical_pass(std::make_unique<SeparableBlur>()), m_horizontal_pass(std::make_unique<SeparableBlur>())
{
}

FragmentBlur::~FragmentBlur() = default;

// Wires the two passes through an intermediate texture: input to intermediate by the vertical
// pass, intermediate to output by the horizontal one. Each target is created before the pass that
// writes it, because that pass attaches the texture to its jobs during Init.
void FragmentBlur::Init(const std::string& name, const Shapes* shapes, uint32_t input_texture, int width, int height,
                        uint32_t ks, NGL_format format, uint32_t level_count)
{
    m_name = name;
    const uint32_t filter = level_count > 1 ? 3 : 1;
    // Texture sizes are held to at least 1 here; the passes get the raw size and apply the same
    // bound to their viewports.
    const uint32_t w = static_cast<uint32_t>(std::max(1, width));
    const uint32_t h = static_cast<uint32_t>(std::max(1, height));

    m_intermediate_texture = GenTargetTexture(TargetDescriptor(name + "::blur_v", format, filter, level_count, w, h));
    // Init turns precision and channels into type names and masks, so setting them afterwards
    // would not reach the shader.
    m_vertical_pass->SetPrecision(m_precision);
    m_vertical_pass->SetChannels(m_channels);
    m_vertical_pass->Init(name + "::blur_v", 1, shapes, input_texture, m_intermediate_texture, width, height, ks,
                          format, level_count);

    m_output_texture = GenTargetTexture(TargetDescriptor(name + "::blur_h", format, filter, level_count, w, h));
    m_horizontal_pass->SetPrecision(m_precision);
    m_horizontal_pass->SetChannels(m_channels);
    m_horizontal_pass->Init(name + "::blur_h", 0, shapes, m_intermediate_texture, m_output_texture, width, height, ks,
                            format, level_count);
}

uint32_t FragmentBlur::RenderVertical(uint32_t command_buffer, uint32_t level, bool end_job)
{
    return m_vertical_pass->Render(command_buffer, level, end_job);
}

uint32_t FragmentBlur::RenderHorizontal(uint32_t command_buffer, uint32_t level, bool end_job)
{
    return m_horizontal_pass->Render(command_buffer, level, end_job);
}

// Both textures keep their ids while their storage changes size, so the job attachments and the
// horizontal pass's input stay as wired in Init.
void FragmentBlur::Resize(uint32_t ks, int width, int height)
{
    const uint32_t textures[2] = {m_intermediate_texture, m_output_texture};
    const int32_t size[3] = {width, height, 0};
    ::ResizeTexture(2, textures, size);
    m_vertical_pass->Resize(ks, 0, 0, width, height);
    m_horizontal_pass->Resize(ks, 0, 0, width, height);
}

void FragmentBlur::SetInputTexture(uint32_t texture)
{
    // The horizontal pass keeps reading the intermediate texture, so a new source concerns the
    // vertical pass alone.
    m_vertical_pass->SetInputTexture(texture);
}

uint32_t FragmentBlur::GetHorizontalJob(uint32_t level) const
{
    // The horizontal pass draws last, so its job is the one that writes the finished output of the
    // level.
    return m_horizontal_pass->GetJob(level);
}

void FragmentBlur::DeleteRenderers()
{
    m_vertical_pass->DeleteRenderers();
    m_horizontal_pass->DeleteRenderers();
}

void FragmentBlur::RegisterShaders(ShaderFactory& factory)
{
    m_vertical_pass->RegisterShaders(factory);
    m_horizontal_pass->RegisterShaders(factory);
}

}  // namespace VTRL
