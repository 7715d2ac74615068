/*
 * Records the draws of a bloom effect over a chain of separate textures, each half the size of the
 * one before. A bright pass first fills level 0 from the source picture. With the Init for the
 * full variant, chain steps then fill the smaller bright textures and each level gets its own
 * vertical and horizontal blur. With the one for mobile, a run of down blurs starts at bright
 * texture 0 and the up blurs then each combine two of the results. The caller makes one Render
 * call per draw and must keep this order, since each draw reads what earlier ones wrote.
 */
#include "scene5/bloom.h"

#include <algorithm>
#include <stdexcept>

#include "full_screen_pass.h"
#include "ngl/ngl_table.h"
#include "scene5/bloom_ring_blur.h"
#include "scene5/mip_generator.h"
#include "scene5/separable_blur.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_factory.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {
namespace {

// Manual exposure 1 with the default threshold, for a bloom given no HDR values.
const BloomToneMapping kNoToneMapping{};

}  // namespace

// The variant has to match the Init function called later: Init picks the fragment shader and the
// blurs, while the shader defines, the order of transitions and the extra uniforms of the bright
// pass go by m_variant.
Bloom::Bloom(BloomVariant variant) : m_variant(variant) {}

// Defined here because deleting through std::unique_ptr needs the complete blur and mip generator
// types, which the includes above supply.
Bloom::~Bloom() = default;

// Halves the width i times, rounding down, and stops at 1 because a texture cannot be 0 wide:
// width 5 gives 5, 2, 1, 1. It reads m_width, so a resize must store the new size before asking
// for level sizes. i must stay below 32, the width of the shifted type.
uint32_t Bloom::LevelWidth(uint32_t i) const
{
    return std::max(1u, m_width >> i);
}

uint32_t Bloom::LevelHeight(uint32_t i) const
{
    return std::max(1u, m_height >> i);
}

std::array<uint32_t, 3> Bloom::GetLevelSize(uint32_t i) const
{
    return {LevelWidth(i), LevelHeight(i), 1};
}

// Sets up what both variants share. The members are stored first because the shader descriptors
// and the level sizes below are made from them. Only the address of hdr is kept, so the caller's
// object must outlive its use here, and changes to it show at the next bright pass. A level_count
// of 0 ends in std::out_of_range, as there is no texture for the bright job.
void Bloom::InitCommon(const Shapes* shapes, const BloomToneMapping* hdr, uint32_t width, uint32_t height,
                       uint32_t level_count, NGL_format format, const char* fragment_shader)
{
    m_shapes = shapes;
    m_hdr = hdr ? hdr : &kNoToneMapping;
    m_width = width;
    m_height = height;
    m_level_count = level_count;
    m_format = format;
    m_bright_fragment_shader = fragment_shader;
    // Both exposure shaders are made up front, so switching the exposure mode later needs no new
    // shader.
    m_bright_shader_manual = ShaderCode(BrightDescriptor(false));
    m_bright_shader_auto = ShaderCode(BrightDescriptor(true));

    m_bright_textures.clear();
    // Every level is its own texture with a single mip level, not a level of one texture. One can
    // thus be read while the next is drawn into.
    for (uint32_t i = 0; i < m_level_count; ++i) {
        m_bright_textures.push_back(GenTargetTexture(
            TargetDescriptor("bright_texture_" + std::to_string(i), m_format, 1, 1, LevelWidth(i), LevelHeight(i))));
    }

    m_bright_job = GenFullScreenJob("bloom::bright pass", m_bright_textures.at(0), 0);
    SetViewport(m_bright_job, 0, 0, static_cast<int>(m_width), static_cast<int>(m_height));

    m_mip_generator = std::make_unique<MipGenerator>();
    // Init takes the list of ids by value, so the generator works on its own copy; the textures
    // must exist before this call.
    m_mip_generator->Init("bloom", m_shapes, m_bright_textures, m_width, m_height);
}

// Rebuilds the descriptor from the stored shader name and variant, so that Init and
// RegisterShaders ask for the same shader. Manual exposure is chosen by a define; MAX_KS is added
// just for automatic exposure on mobile.
ShaderDescriptor Bloom::BrightDescriptor(bool automatic) const
{
    ShaderDescriptor descriptor("bright_pass.vert", m_bright_fragment_shader);
    descriptor.AddHeaderFile("tonemapper.h");
    if (!automatic)
        descriptor.AddDefine("EXPOSURE_MANUAL");
    else if (m_variant == BloomVariant::kMobile)
        descriptor.AddDefine("MAX_KS", 64);
    return descriptor;
}

// Uses one kernel size for all levels. The same number of texels spans twice as much of the
// picture at each further level, so the small levels give the wide part of the glow at little
// cost.
void Bloom::InitFull(const Shapes* shapes, const BloomToneMapping* hdr, uint32_t width, uint32_t height,
                     uint32_t level_count, uint32_t kernel_size, NGL_format format)
{
    InitCommon(shapes, hdr, width, height, level_count, format, "bright_pass.frag");
    m_kernel_size = std::max(kernel_size, kMinKernelSize);
    m_level_blurs.clear();
    for (uint32_t i = 0; i < m_level_count; ++i) {
        auto blur = std::make_unique<FragmentBlur>();
        blur->SetPrecision("float");
        blur->SetChannels(3);
        blur->Init("bloom", m_shapes, m_bright_textures[i], static_cast<int>(LevelWidth(i)),
                   static_cast<int>(LevelHeight(i)), m_kernel_size, m_format, 1);
        m_level_blurs.push_back(std::move(blur));
    }
}

// Builds the down chain before the up blurs, which take their inputs from its outputs. Of the
// bright textures, the blurs read only number 0.
void Bloom::InitMobile(const Shapes* shapes, const BloomToneMapping* hdr, uint32_t width, uint32_t height,
                       uint32_t level_count, uint32_t down_taps, uint32_t up_taps, NGL_format format)
{
    InitCommon(shapes, hdr, width, height, level_count, format, "bright_pass_mobile.frag");

    m_down_blurs.clear();
    // Slot 0 stays null so that a down blur's index is also its level; code that walks the list
    // has to test for null.
    m_down_blurs.resize(m_level_count);
    for (uint32_t i = 1; i < m_level_count; ++i) {
        // Each blur reads the output of the one before it, so they must be created in rising
        // order. With 4 levels: bright texture 0 to level 1, level 1 to level 2, level 2 to level
        // 3.
        const uint32_t input = i == 1 ? m_bright_textures[0] : m_down_blurs[i - 1]->GetOutput();
        m_down_blurs[i] = std::make_unique<BloomDownsampleBlur>();
        m_down_blurs[i]->InitDownsample(m_shapes, input, LevelWidth(i), LevelHeight(i), down_taps, m_format, 1,
                                        "bloom_downsample");
    }

    m_up_blurs.clear();
    m_up_blurs.resize(m_level_count);
    const uint32_t levels = m_level_count;
    // Walks from the smallest level upwards, drawing at the size of the larger input. With 5
    // levels, step 1 reads down outputs 4 and 3 at level 3 size, step 2 reads 3 and 2 at level 2,
    // and step 3 reads 2 and 1 at level 1. Writing the test as i + 1 < levels avoids the unsigned
    // wrap of levels - 1 when levels is 0.
    for (uint32_t i = 1; i + 1 < levels; ++i) {
        const uint32_t level = levels - 1 - i;
        m_up_blurs[i] = std::make_unique<BloomUpsampleBlur>();
        m_up_blurs[i]->InitUpsample(m_shapes, m_down_blurs[levels - i]->GetOutput(),
                                    m_down_blurs[levels - 1 - i]->GetOutput(), LevelWidth(level), LevelHeight(level),
                                    up_taps, m_format, 1, "bloom_upsample");
    }
    // The last step stands apart because level 0 has no down blur: its second input is bright
    // texture 0. With 2 levels this is the only up blur; with 1 level there is none.
    if (levels >= 2) {
        m_up_blurs[levels - 1] = std::make_unique<BloomUpsampleBlur>();
        m_up_blurs[levels - 1]->InitUpsample(m_shapes, m_down_blurs[1]->GetOutput(), m_bright_textures[0],
                                             LevelWidth(0), LevelHeight(0), up_taps, m_format, 1, "bloom_upsample");
    }
    m_source_inverse_size = QXC::Vector2(1.0f / static_cast<float>(m_width), 1.0f / static_cast<float>(m_height));
}

uint32_t Bloom::RenderBrightPass(uint32_t command_buffer, uint32_t source_texture)
{
    // Read at every draw, so the mode may change between frames; the shader, the buffer transition
    // and the exposure uniform below must all follow this one value.
    const bool automatic = m_hdr->exposure_mode != 0;
    Transitions& transitions = Transitions::Get();
    if (m_variant == BloomVariant::kFull) {
        transitions.TransitionTexture(m_bright_textures[0], NGL_COLOR_ATTACHMENT)
            .TransitionTexture(source_texture, NGL_SHADER_RESOURCE);
    } else {
        transitions.TransitionTexture(source_texture, NGL_SHADER_RESOURCE)
            .TransitionTexture(m_bright_textures[0], NGL_COLOR_ATTACHMENT);
    }
    // The exposure pass leaves its buffer in compute-write state; both variants read it here.
    if (automatic)
        transitions.TransitionBuffer(m_hdr->exposure_buffer, NGL_SHADER_RESOURCE);
    transitions.Flush(command_buffer);

    static const size_t kInput = Slot("input_texture");
    static const size_t kAbcd = Slot("hdr_abcd");
    static const size_t kEfwTau = Slot("hdr_efw_tau");
    static const size_t kTonemapWhite = Slot("hdr_tonemap_white");
    static const size_t kExposure = Slot("hdr_exposure");
    static const size_t kBloomParameters = Slot("bloom_parameters");
    static const size_t kColorCorrection = Slot("color_correction");
    static const size_t kLodLevel = Slot("gauss_lod_level");
    static const size_t kInvResolution = Slot("inv_resolution");
    // The entries are addresses, not values, and those not set here stay null. Whatever they point
    // to must live until DrawQuad has returned.
    UniformValues uniforms{};
    uniforms[kInput] = &source_texture;
    uniforms[kAbcd] = &m_hdr->abcd;
    uniforms[kEfwTau] = &m_hdr->efw_tau;
    uniforms[kTonemapWhite] = &m_hdr->tonemap_white;
    // One slot serves both modes: it points to a buffer id for the automatic shader and to the
    // exposure value itself for the manual one, so it must agree with the shader chosen below.
    uniforms[kExposure] = automatic ? static_cast<const void*>(&m_hdr->exposure_buffer)
                                    : static_cast<const void*>(&m_hdr->manual_exposure);
    uniforms[kBloomParameters] = &m_hdr->bloom_parameters;
    uniforms[kColorCorrection] = &m_color_correction;
    // Declared outside the branch because their addresses go into the uniforms and are read at the
    // draw. The offset is a quarter of a level 0 texel: for width 1000 it is 0.00025.
    const uint32_t lod_level = 0;
    const QXC::Vector2 source_texel(0.25f * m_source_inverse_size.x, 0.25f * m_source_inverse_size.y);
    if (m_variant == BloomVariant::kMobile) {
        uniforms[kLodLevel] = &lod_level;
        uniforms[kInvResolution] = &source_texel;
    }
    const uint32_t shader = automatic ? m_bright_shader_auto : m_bright_shader_manual;
    DrawQuad(m_bright_job, command_buffer, shader, *m_shapes, uniforms, true);
    return m_bright_job;
}

uint32_t Bloom::RenderChainStep(uint32_t command_buffer, uint32_t i)
{
    return m_mip_generator->Render(command_buffer, i);
}

uint32_t Bloom::RenderLevelBlurVertical(uint32_t command_buffer, uint32_t i)
{
    return m_level_blurs.at(i)->RenderVertical(command_buffer, 0, true);
}

uint32_t Bloom::RenderLevelBlurHorizontal(uint32_t command_buffer, uint32_t i)
{
    return m_level_blurs.at(i)->RenderHorizontal(command_buffer, 0, true);
}

// Valid steps are 1 to level count - 1, in rising order, as each reads the step before. Step 0
// and, in the full variant, every step throw std::out_of_range instead of reaching a null blur.
uint32_t Bloom::RenderDown(uint32_t command_buffer, uint32_t i)
{
    BloomDownsampleBlur* blur = DownBlur(i);
    if (!blur)
        throw std::out_of_range("no bloom down blur " + std::to_string(i));
    return blur->RenderDownsample(command_buffer, 0);
}

uint32_t Bloom::RenderUp(uint32_t command_buffer, uint32_t i)
{
    BloomUpsampleBlur* blur = UpBlur(i);
    if (!blur)
        throw std::out_of_range("no bloom up blur " + std::to_string(i));
    return blur->RenderUpsample(command_buffer, 0);
}

BloomDownsampleBlur* Bloom::DownBlur(uint32_t i) const
{
    return i < m_down_blurs.size() ? m_down_blurs[i].get() : nullptr;
}

BloomUpsampleBlur* Bloom::UpBlur(uint32_t i) const
{
    return i < m_up_blurs.size() ? m_up_blurs[i].get() : nullptr;
}

uint32_t Bloom::GetLevelBlurOutput(uint32_t i) const
{
    return m_level_blurs.at(i)->GetOutputTexture();
}

// The address points into the blur object, which a resize keeps but a new Init replaces; after
// that it must be fetched again.
const uint32_t* Bloom::GetLevelBlurOutputAddress(uint32_t i) const
{
    return m_level_blurs.at(i)->GetOutputTextureAddress();
}

// Unlike RenderUp, a missing step is no error here: the id is then 0, and the address variant
// below gives null.
uint32_t Bloom::GetUpBlurOutput(uint32_t i) const
{
    const BloomUpsampleBlur* blur = UpBlur(i);
    return blur ? blur->GetOutput() : 0;
}

const uint32_t* Bloom::GetUpBlurOutputAddress(uint32_t i) const
{
    const BloomUpsampleBlur* blur = UpBlur(i);
    return blur ? blur->GetOutputTextureAddress() : nullptr;
}

void Bloom::ResizeCommon(uint32_t width, uint32_t height)
{
    SetViewport(m_bright_job, 0, 0, static_cast<int>(width), static_cast<int>(height));
    m_mip_generator->Resize(width, height);
}

// The new size is stored first because LevelWidth and LevelHeight read it. The blurs and the mip
// generator got the texture ids by value at Init and are given none here, so they go on using
// those.
void Bloom::ResizeFull(uint32_t kernel_size, uint32_t width, uint32_t height)
{
    m_width = width;
    m_height = height;
    for (uint32_t i = 0; i < m_level_count; ++i) {
        const int32_t size[3] = {static_cast<int32_t>(LevelWidth(i)), static_cast<int32_t>(LevelHeight(i)), 1};
        ::ResizeTexture(1, &m_bright_textures[i], size);
        m_level_blurs.at(i)->Resize(kernel_size, size[0], size[1]);
    }
    ResizeCommon(width, height);
}

void Bloom::ResizeMobile(uint32_t kernel_size, uint32_t width, uint32_t height)
{
    m_width = width;
    m_height = height;
    for (uint32_t i = 0; i < m_level_count; ++i) {
        const int32_t size[3] = {static_cast<int32_t>(LevelWidth(i)), static_cast<int32_t>(LevelHeight(i)), 1};
        ::ResizeTexture(1, &m_bright_textures[i], size);
    }
    const uint32_t levels = m_level_count;
    const auto level_size = [&](uint32_t i) {
        return std::array<int, 2>{static_cast<int>(LevelWidth(i)), static_cast<int>(LevelHeight(i))};
    };
    for (uint32_t i = 1; i < levels; ++i) {
        const auto size = level_size(i);
        m_down_blurs[i]->Resize(kernel_size, size[0], size[1]);
    }
    // Must repeat the step-to-level mapping of InitMobile, or an up blur would get the size of
    // another level. With 5 levels, step 1 gets the size of level 3 and step 3 that of level 1.
    for (uint32_t i = 1; i + 1 < levels; ++i) {
        const auto size = level_size(levels - 1 - i);
        m_up_blurs[i]->Resize(kernel_size, size[0], size[1]);
    }
    if (levels >= 2) {
        const auto size = level_size(0);
        m_up_blurs[levels - 1]->Resize(kernel_size, size[0], size[1]);
    }
    ResizeCommon(width, height);
    m_source_inverse_size = QXC::Vector2(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
}

void Bloom::DeleteRenderers()
{
    ::DeleteRenderers(m_bright_job);
    if (m_mip_generator)
        m_mip_generator->DeleteRenderers();
    for (const auto& blur : m_level_blurs)
        blur->DeleteRenderers();
    for (const auto& blur : m_down_blurs) {
        if (blur)
            blur->DeleteRenderers();
    }
    for (const auto& blur : m_up_blurs) {
        if (blur)
            blur->DeleteRenderers();
    }
}

// The new codes replace the stored ones, as a code from the former factory need not mean the same
// shader in this one. Jobs and textures are left as they are.
void Bloom::RegisterShaders(ShaderFactory& factory)
{
    // Nothing is registered before Init.
    if (!m_mip_generator)
        return;
    m_bright_shader_manual = factory.AddDescriptor(BrightDescriptor(false));
    m_bright_shader_auto = factory.AddDescriptor(BrightDescriptor(true));
    m_mip_generator->RegisterShaders(factory);
    for (const auto& blur : m_level_blurs)
        blur->RegisterShaders(factory);
    for (const auto& blur : m_down_blurs) {
        if (blur)
            blur->RegisterShaders(factory);
    }
    for (const auto& blur : m_up_blurs) {
        if (blur)
            blur->RegisterShaders(factory);
    }
}

}  // namespace VTRL
