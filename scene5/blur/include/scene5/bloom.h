// The bloom of the scene's final pass: the bright part of the lit, unclipped colour image,
// blurred at several resolutions. Two variants share the object:
//   full    a bright pass into a half-size texture, a chain of 4 textures each half the size of
//           the one before, and a separable Gaussian blur of every level;
//   mobile  a bright pass into a quarter-size texture, ring-kernel downsampling blurs and
//           ring-kernel upsampling blurs.
// The bright pass applies the exposure and tone-mapping values of the scene's HDR processing
// (BloomToneMapping) before the threshold. Textures and jobs belong to the graphics layer.
// Used on the thread that owns the graphics context.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ngl/ngl.h"
#include "qxc/vector.h"

namespace VTRL {

class Shapes;
class ShaderDescriptor;
class ShaderFactory;
class FragmentBlur;
class MipGenerator;
class BloomDownsampleBlur;
class BloomUpsampleBlur;

// What the bright pass binds of the scene's HDR processing, refreshed by its owner every frame
// (the HDR processor's accessors: exposure mode in use, GetExposureBuffer, the manual exposure
// pair, GetAbcd, GetEfwTau, GetTonemapWhite, GetBloomParameters).
struct BloomToneMapping
{
    // 0 manual (the manual pair is bound as "hdr_exposure"); 1, 2, 3 automatic (the exposure
    // buffer is bound and moved to fragment-shader reading first).
    int32_t exposure_mode = 0;
    uint32_t exposure_buffer = 0;
    QXC::Vector2 manual_exposure{0.0f, 1.0f};  // (exposure, 2^exposure)
    QXC::Vector4 abcd;
    QXC::Vector4 efw_tau;
    float tonemap_white = 1.0f;
    QXC::Vector4 bloom_parameters{1.5f, 0.0f, 0.0f, 0.0f};  // (threshold, intensity, unused, unused)
};

enum class BloomVariant
{
    kFull,
    kMobile,
};

class Bloom
{
public:
    static constexpr uint32_t kMinKernelSize = 3;

    explicit Bloom(BloomVariant variant);
    ~Bloom();
    Bloom(const Bloom&) = delete;
    Bloom& operator=(const Bloom&) = delete;

    // The scene passes (viewport width >> 1, height >> 1, 4 levels, kernel 9, RGBA8).
    void InitFull(const Shapes* shapes, const BloomToneMapping* hdr, uint32_t width, uint32_t height,
                  uint32_t level_count, uint32_t kernel_size, NGL_format format);
    // The scene passes (viewport width and height * 0.25, 5 levels, 15 and 8 taps, RGBA8).
    void InitMobile(const Shapes* shapes, const BloomToneMapping* hdr, uint32_t width, uint32_t height,
                    uint32_t level_count, uint32_t down_taps, uint32_t up_taps, NGL_format format);

    void SetColorCorrection(const QXC::Vector4& color_correction) { m_color_correction = color_correction; }
    const QXC::Vector4& ColorCorrection() const { return m_color_correction; }

    // From the scene's lit colour target into bright texture 0.
    uint32_t RenderBrightPass(uint32_t command_buffer, uint32_t source_texture);
    // Full bloom: bright texture i into i + 1; the vertical or horizontal pass of level blur i.
    uint32_t RenderChainStep(uint32_t command_buffer, uint32_t i);
    uint32_t RenderLevelBlurVertical(uint32_t command_buffer, uint32_t i);
    uint32_t RenderLevelBlurHorizontal(uint32_t command_buffer, uint32_t i);
    // Mobile bloom: down blur i, up blur i (i >= 1).
    uint32_t RenderDown(uint32_t command_buffer, uint32_t i);
    uint32_t RenderUp(uint32_t command_buffer, uint32_t i);

    BloomVariant Variant() const { return m_variant; }
    uint32_t GetLevelCount() const { return m_level_count; }
    // (max(1, width >> i), max(1, height >> i), 1).
    std::array<uint32_t, 3> GetLevelSize(uint32_t i) const;
    uint32_t GetKernelSize() const { return m_kernel_size; }

    uint32_t GetLevelBlurOutput(uint32_t i) const;
    const uint32_t* GetLevelBlurOutputAddress(uint32_t i) const;
    const uint32_t* GetBrightTextureAddress(uint32_t i) const { return &m_bright_textures.at(i); }
    // 0 and null where there is no up blur i.
    uint32_t GetUpBlurOutput(uint32_t i) const;
    const uint32_t* GetUpBlurOutputAddress(uint32_t i) const;

    const std::vector<uint32_t>& BrightTextures() const { return m_bright_textures; }
    uint32_t BrightJob() const { return m_bright_job; }
    uint32_t BrightShaderManual() const { return m_bright_shader_manual; }
    uint32_t BrightShaderAuto() const { return m_bright_shader_auto; }
    const MipGenerator& Chain() const { return *m_mip_generator; }
    FragmentBlur& LevelBlur(uint32_t i) { return *m_level_blurs.at(i); }
    // Null for entry 0 and in the full bloom.
    BloomDownsampleBlur* DownBlur(uint32_t i) const;
    BloomUpsampleBlur* UpBlur(uint32_t i) const;

    // The scene passes kernel = viewport height * 9 / 1080 and the sizes of initialisation.
    void ResizeFull(uint32_t kernel_size, uint32_t width, uint32_t height);
    void ResizeMobile(uint32_t kernel_size, uint32_t width, uint32_t height);
    // Every pipeline of the bloom is built again at its next draw (shader reload).
    void DeleteRenderers();
    // Every shader of the bloom again in the factory (a reload into a new factory); the codes
    // are replaced by the factory's.
    void RegisterShaders(ShaderFactory& factory);

private:
    // Steps shared by both variants: the two bright shaders, the bright textures, the bright job
    // and the chain over the bright textures.
    void InitCommon(const Shapes* shapes, const BloomToneMapping* hdr, uint32_t width, uint32_t height,
                    uint32_t level_count, NGL_format format, const char* fragment_shader);
    void ResizeCommon(uint32_t width, uint32_t height);
    // The bright pass with the manual exposure or the exposure buffer.
    ShaderDescriptor BrightDescriptor(bool automatic) const;
    uint32_t LevelWidth(uint32_t i) const;
    uint32_t LevelHeight(uint32_t i) const;

    BloomVariant m_variant;
    const Shapes* m_shapes = nullptr;
    const BloomToneMapping* m_hdr = nullptr;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_level_count = 0;
    uint32_t m_kernel_size = 0;
    NGL_format m_format = NGL_NO_FORMAT;
    const char* m_bright_fragment_shader = "";
    std::vector<uint32_t> m_bright_textures;
    uint32_t m_bright_job = 0;
    uint32_t m_bright_shader_manual = 0;
    uint32_t m_bright_shader_auto = 0;
    std::unique_ptr<MipGenerator> m_mip_generator;
    std::vector<std::unique_ptr<FragmentBlur>> m_level_blurs;
    QXC::Vector4 m_color_correction{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<std::unique_ptr<BloomDownsampleBlur>> m_down_blurs;
    std::vector<std::unique_ptr<BloomUpsampleBlur>> m_up_blurs;
    QXC::Vector2 m_source_inverse_size;
};

}  // namespace VTRL
