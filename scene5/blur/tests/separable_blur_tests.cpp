// The separable and fragment blurs on the recording back end: the generated shader, its cache,
// the jobs and viewports, and the recorded draw.
#include <gtest/gtest.h>

#include <algorithm>

#include "recording_fixture.h"
#include "scene5/gauss.h"
#include "scene5/separable_blur.h"

namespace VTRL {
namespace {

using testing::BlurRecordingTest;
using ngl::Slot;

// Counts the occurrences of part in text without overlap, as each search resumes behind the last
// match. The part must not be empty, or the search would stay at the same place for ever.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Supplies tracked textures with a chosen format and number of levels, to serve as a blur's input
// or output.
class SeparableBlurTest : public BlurRecordingTest
{
protected:
    uint32_t Target(const char* name, NGL_format format, uint32_t levels, uint32_t width, uint32_t height)
    {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = name;
        descriptor.m_format = format;
        descriptor.m_num_levels = levels;
        descriptor.m_is_renderable = true;
        descriptor.m_width = width;
        descriptor.m_height = height;
        uint32_t id = 0;
        ::GenTexture(id, descriptor, nullptr);
        // Render takes its barriers from the tracked state of each level, so the texture has to be
        // registered with the same descriptor it was created from.
        Transitions::Get().RegisterTexture(id, descriptor);
        return id;
    }
};

TEST_F(SeparableBlurTest, MasksAndTypesFollowChannelsPrecisionAndOutputFormat)
{
    // One row sets the channels, precision and format of a blur and lists the shader types and
    // masks that must come out.
    struct Case
    {
        int channels;
        const char* precision;
        NGL_format format;
        const char* blur_type;
        const char* input_mask;
        const char* output_mask;
        const char* texture_type;
    };
    // The blur type follows the channel count, while the texture type follows the format: two
    // channels of a four-channel format are blurred as float2 but read as float4. The rows with
    // one channel show the output mask depending on the format as well, with V for the
    // single-channel format and V.x for the four-channel one.
    const Case cases[] = {
        {3, "float", NGL_R8_G8_B8_A8_UNORM, "float3", "V.xyz", "V.xyz", "float4"},
        {1, "half", NGL_R8_UNORM, "half", "V.x", "V", "half"},
        {4, "half", NGL_R16_G16_B16_A16_FLOAT, "half4", "V", "V", "half4"},
        {2, "float", NGL_R16_G16_B16_A16_FLOAT, "float2", "V.xy", "V.xy", "float4"},
        {1, "half", NGL_R8_G8_B8_A8_UNORM, "half", "V.x", "V.x", "half4"},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows share the same checks.
        SCOPED_TRACE(std::string(c.blur_type) + " into format " + std::to_string(c.format));
        const uint32_t input = Target("in", c.format, 1, 64, 32);
        const uint32_t output = Target("out", c.format, 1, 64, 32);
        SeparableBlur blur;
        // Channels and precision have to be set before Init, because Init picks the shader whose
        // defines are made from them.
        blur.SetChannels(c.channels);
        blur.SetPrecision(c.precision);
        blur.Init("blur", 0, &shapes, input, output, 64, 32, 4, c.format, 1);
        EXPECT_EQ(blur.BlurType(), c.blur_type);
        EXPECT_EQ(blur.InputMask(), c.input_mask);
        EXPECT_EQ(blur.OutputMask(), c.output_mask);
        EXPECT_EQ(blur.TextureType(), c.texture_type);
        EXPECT_EQ(Define(blur.Shader(), "BLUR_TYPE"), c.blur_type);
        // A macro with a parameter is stored under its name together with the parameter list, so
        // the lookup needs the "(V)" as well.
        EXPECT_EQ(Define(blur.Shader(), "INPUT_MASK(V)"), c.input_mask);
        EXPECT_EQ(Define(blur.Shader(), "OUTPUT_MASK(V)"), c.output_mask);
        EXPECT_EQ(Define(blur.Shader(), "TEXTURE_TYPE"), c.texture_type);
        EXPECT_EQ(Define(blur.Shader(), "PREC_TYPE"), c.precision);
        // Every variant compiles.
        blur.Render(0, 0, true);
    }
    // One check after the loop covers the shaders of all the rows.
    ExpectShadersCompiled();
}

TEST_F(SeparableBlurTest, UnrolledCodeHasOneReadPerPairAndTheKernelRaisedToTwo)
{
    const uint32_t input = Target("in", NGL_R8_G8_B8_A8_UNORM, 1, 100, 50);
    const uint32_t output = Target("out", NGL_R8_G8_B8_A8_UNORM, 1, 100, 50);
    SeparableBlur blur;
    blur.SetChannels(3);
    blur.SetPrecision("float");
    blur.Init("blur", 0, &shapes, input, output, 100, 50, 1, NGL_R8_G8_B8_A8_UNORM, 1);
    // Init was asked for a kernel of 1; sizes below 2 are raised to 2.
    EXPECT_EQ(blur.KernelSize(), 2u);
    const uint32_t shader = blur.Shader();
    const std::string code = Define(shader, "UNROLLED_BLUR");
    // A kernel of 2 has five taps, which fold into two pairs and one single, hence three reads.
    EXPECT_EQ(Count(code, "texture( texture_unit0"), 3u) << code;
    // KS is the number of reads in the unrolled code, n + 1, and not the kernel size 2.
    EXPECT_EQ(Define(shader, "KS"), "3");
    EXPECT_EQ(Define(shader, "MAX_KS"), "64");
    EXPECT_EQ(Define(shader, "LOD_LEVEL_COUNT"), "1");
    EXPECT_EQ(Define(shader, "HORIZONTAL"), "1");
    // The lookup gives this text for a define that is absent, so a horizontal pass sets only its
    // own direction.
    EXPECT_EQ(Define(shader, "VERTICAL"), "<none>");
    EXPECT_EQ(Define(shader, "LOOP_UNROLL"), "1");
    EXPECT_EQ(DescriptorOf(shader).StageFile(NGL_VERTEX_SHADER), "gauss_blur_fs.vert");
    EXPECT_EQ(DescriptorOf(shader).StageFile(NGL_FRAGMENT_SHADER), "gauss_blur_fs.frag");
    EXPECT_EQ(DescriptorOf(shader).HeaderFiles(), std::vector<std::string>{"gauss_blur_fs.h"});

    // The exact statements: paired weights and offsets over the 100-texel width, float weights.
    const std::vector<float> taps = GaussWeights(2, true);
    const std::vector<float> w = PairGaussWeights(taps);
    // The offsets need the weights before pairing, since each one is the mean of two tap positions
    // weighted by them.
    const std::vector<float> o = PairGaussOffsets(100, 2, taps);
    std::string expected;
    for (size_t i = 0; i < 3; ++i) {
        // The comparison is exact, so spaces matter, including the one after each semicolon.
        expected += "s += " + FormatFloatList({w[i]}, false) +
                    " * INPUT_MASK(texture( texture_unit0, texcoord + float2(" + FormatFloatList({o[i]}, false) +
                    ", 0.0))); ";
    }
    EXPECT_EQ(code, expected);
    // The single last tap lies two texels out, at 2/100. It is computed in float as 2 * (1/100)
    // because ten printed digits would show a different rounding.
    EXPECT_NE(code.find("float2(" + FormatFloatList({2.0f * (1.0f / 100.0f)}, false) + ", 0.0)"), std::string::npos)
        << code;

    // Zero is raised to 2 as well, which is the current size, so the shader stays the same.
    blur.SetKernelSize(0);
    EXPECT_EQ(blur.KernelSize(), 2u);
    EXPECT_EQ(blur.Shader(), shader);
}

TEST_F(SeparableBlurTest, HalfPrecisionSuffixesEveryWeightAndVerticalOffsetsUseTheHeight)
{
    const uint32_t input = Target("in", NGL_R8_UNORM, 1, 64, 40);
    const uint32_t output = Target("out", NGL_R8_UNORM, 1, 64, 40);
    SeparableBlur half;
    half.SetChannels(1);
    half.SetPrecision("half");
    // The second argument selects the direction: 1 is vertical, 0 horizontal.
    half.Init("ssao::blur_v", 1, &shapes, input, output, 64, 40, 9, NGL_R8_UNORM, 1);
    const std::string code = Define(half.Shader(), "UNROLLED_BLUR");
    // A kernel of 9 has 19 taps and so ten reads. The pattern matches only a suffix that stands
    // between a weight and its read, and equal counts here and below mean that no weight lacks it.
    EXPECT_EQ(Count(code, "h * INPUT_MASK"), 10u) << code;
    EXPECT_EQ(Count(code, "s += "), 10u);
    EXPECT_EQ(Define(half.Shader(), "VERTICAL"), "1");
    // The last tap lies nine texels down, at 9/40 = 0.225. Dividing by the width of 64 would give
    // about 0.14, so the text shows which dimension was used.
    EXPECT_NE(code.find("texcoord + float2(0.0, " + FormatFloatList({9.0f * (1.0f / 40.0f)}, false) + ")"),
              std::string::npos)
        << code;
    // The cache key is the kernel size and the size along the blur direction, here the height.
    EXPECT_EQ(half.ShaderCache().count({9u, 40u}), 1u);

    SeparableBlur full;
    full.SetChannels(1);
    full.SetPrecision("float");
    full.Init("b", 1, &shapes, input, output, 64, 40, 9, NGL_R8_UNORM, 1);
    // The float variant of the same kernel must carry no suffix at all.
    EXPECT_EQ(Count(Define(full.Shader(), "UNROLLED_BLUR"), "h * "), 0u);
}

TEST_F(SeparableBlurTest, ShadersAreCachedPerKernelAndDimension)
{
    const uint32_t input = Target("in", NGL_R8_G8_B8_A8_UNORM, 1, 1920, 1080);
    const uint32_t output = Target("out", NGL_R8_G8_B8_A8_UNORM, 1, 1920, 1080);
    SeparableBlur blur;
    blur.SetChannels(3);
    blur.SetPrecision("float");
    blur.Init("bloom::blur_h", 0, &shapes, input, output, 1920, 1080, 9, NGL_R8_G8_B8_A8_UNORM, 1);
    const uint32_t first = blur.Shader();
    // The last offset, 9/1920, is a constant in the code, which is why the width has to be part of
    // the cache key.
    EXPECT_NE(Define(first, "UNROLLED_BLUR").find(FormatFloatList({9.0f * (1.0f / 1920.0f)}, false)),
              std::string::npos);
    // The number of registered shaders is the baseline; later checks tell a cache hit from a new
    // registration by it.
    const size_t registered = factory->Descriptors().size();

    // A second request of the same (ks, dimension) is the cached shader.
    EXPECT_EQ(blur.GetShader(9), first);
    EXPECT_EQ(factory->Descriptors().size(), registered);

    // Only the size changes: the shader stays.
    blur.Resize(9, 0, 0, 1280, 720);
    // Resize picks a shader only when the kernel size changes, and 9 is still 9.
    EXPECT_EQ(blur.Shader(), first);

    // A new kernel at the new width is a new shader, keyed on the new width.
    blur.Resize(6, 0, 0, 1280, 720);
    const uint32_t six = blur.Shader();
    EXPECT_NE(six, first);
    EXPECT_EQ(blur.ShaderCache().count({6u, 1280u}), 1u);
    // Of all the requests so far, only the new kernel added a registration.
    EXPECT_EQ(factory->Descriptors().size(), registered + 1);

    // A second blur of the same (ks, dimension) gets the same shader from the factory.
    SeparableBlur second;
    second.SetChannels(3);
    second.SetPrecision("float");
    second.Init("other", 0, &shapes, input, output, 1920, 1080, 9, NGL_R8_G8_B8_A8_UNORM, 1);
    // The second blur starts with an empty cache of its own and has another name, so the match
    // comes from the factory and does not depend on the name.
    EXPECT_EQ(second.Shader(), first);
    EXPECT_EQ(factory->Descriptors().size(), registered + 1);

    // Back at 1920 wide with the same kernel the shader is not selected again; the next kernel
    // change is, and the earliest shader comes from the cache without a new registration.
    blur.Resize(6, 0, 0, 1920, 1080);
    EXPECT_EQ(blur.Shader(), six);
    blur.SetKernelSize(9);
    // The lookup uses the current width, so the key is 9 and 1920 again, the very first entry.
    EXPECT_EQ(blur.Shader(), first);
    // The entries are 9 at 1920 and 6 at 1280. A kernel of 6 at 1920 was never looked up, because
    // that resize kept its kernel size.
    EXPECT_EQ(blur.ShaderCache().size(), 2u);
    EXPECT_EQ(factory->Descriptors().size(), registered + 1);
}

TEST_F(SeparableBlurTest, SeveralLevelsShareOneShaderScaledByInvResolution)
{
    const uint32_t input = Target("in", NGL_R16_G16_B16_A16_FLOAT, 3, 64, 32);
    const uint32_t output = Target("out", NGL_R16_G16_B16_A16_FLOAT, 3, 64, 32);
    SeparableBlur blur;
    blur.SetChannels(4);
    blur.SetPrecision("half");
    blur.Init("transp::blur_v", 1, &shapes, input, output, 64, 32, 3, NGL_R16_G16_B16_A16_FLOAT, 3);
    const uint32_t shader = blur.Shader();
    // With several levels the offsets are kept in texels and scaled while drawing, so no single
    // dimension fits; the key holds 1 in its place.
    EXPECT_EQ(blur.ShaderCache().count({3u, 1u}), 1u);
    EXPECT_EQ(DescriptorOf(shader).HeaderFiles(), std::vector<std::string>{"gauss_blur_fs_lod.h"});
    EXPECT_EQ(Define(shader, "LOD_LEVEL_COUNT"), "3");
    const std::string code = Define(shader, "UNROLLED_BLUR");
    // A kernel of 3 has seven taps, which make three pairs and one single.
    EXPECT_EQ(Count(code, "color += "), 4u);
    EXPECT_EQ(Define(shader, "INPUT_SWIZZLE"), "xyzw");
    // The last tap is written as 3 texels. Multiplying by the inverse height of the level being
    // drawn makes one shader serve all three levels.
    EXPECT_NE(code.find("h * textureLod( texture_unit0, texcoord + float2(0.0, inv_resolution.y * 3.0000000000), "
                        "float(gauss_lod_level)).INPUT_SWIZZLE; "),
              std::string::npos)
        << code;

    // One job per level, each with its level's viewport; resizing keeps the shader.
    EXPECT_EQ(TextsOf(Slot::ViewportScissor),
              (std::vector<std::string>{
                  "ViewportScissor(" + std::to_string(blur.GetJob(0)) + ", [0, 0, 64, 32], [0, 0, 64, 32])",
                  "ViewportScissor(" + std::to_string(blur.GetJob(1)) + ", [0, 0, 32, 16], [0, 0, 32, 16])",
                  "ViewportScissor(" + std::to_string(blur.GetJob(2)) + ", [0, 0, 16, 8], [0, 0, 16, 8])"}));
    blur.Resize(3, 0, 0, 6, 2);
    // The kernel is still 3 and the code holds no size, so the new dimensions leave the shader
    // valid.
    EXPECT_EQ(blur.Shader(), shader);
    ASSERT_EQ(blur.InverseSizes().size(), 3u);
    // The levels of 6x2 are 6x2, 3x1 and 1x1. Halving the height of 1 again would give 0, so it is
    // held at 1 and the inverse stays finite.
    EXPECT_FLOAT_EQ(blur.InverseSizes()[1].x, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(blur.InverseSizes()[1].y, 1.0f);
    EXPECT_FLOAT_EQ(blur.InverseSizes()[2].x, 1.0f);
    EXPECT_FLOAT_EQ(blur.InverseSizes()[2].y, 1.0f);

    backend->ClearCalls();
    blur.Render(3, 2, true);
    const auto draws = CallsOf(Slot::Draw);
    // Only the requested level is drawn, not the whole chain.
    ASSERT_EQ(draws.size(), 1u);
    // The level's uniforms are in the shader the draw uses.
    const std::string fragment = backend->ShaderLoads().at(0).sources[NGL_FRAGMENT_SHADER].m_source_data;
    EXPECT_NE(fragment.find("gauss_lod_level"), std::string::npos);
    EXPECT_NE(fragment.find("inv_resolution"), std::string::npos);
    ExpectShadersCompiled();
}

TEST_F(SeparableBlurTest, RenderMovesTheLevelsThenDrawsTheQuad)
{
    const uint32_t input = Target("in", NGL_R8_G8_B8_A8_UNORM, 2, 32, 32);
    const uint32_t output = Target("out", NGL_R8_G8_B8_A8_UNORM, 2, 32, 32);
    SeparableBlur blur;
    blur.SetChannels(4);
    blur.SetPrecision("float");
    blur.Init("pass", 0, &shapes, input, output, 32, 32, 2, NGL_R8_G8_B8_A8_UNORM, 2);
    const std::vector<std::string> jobs = TextsOf(Slot::GenJob);
    ASSERT_EQ(jobs.size(), 2u);
    // The job carries the given name as it is, with no suffix for the level.
    EXPECT_EQ(jobs[0].rfind("GenJob(pass, 0, 1, 1)", 0), 0u) << jobs[0];

    // The output level was read before; the input levels were written.
    Transitions::Get().TransitionTextureLevel(output, 1, NGL_SHADER_RESOURCE).Flush(0);
    // Drops the barrier that was flushed just above, so the one examined below is Render's own.
    backend->ClearCalls();
    // The last argument is false, so the pass is left open and no End is recorded.
    const uint32_t job = blur.Render(5, 1, false);
    EXPECT_EQ(job, blur.GetJob(1));
    std::vector<Slot> order;
    for (const auto& call : backend->Calls()) {
        // Queries change nothing in the frame, so they are left out of the order being checked.
        if (call.slot != Slot::GetInteger && call.slot != Slot::GetString)
            order.push_back(call.slot);
    }
    // The barrier has to come before Begin, so that the textures are in their new states when the
    // pass opens.
    EXPECT_EQ(order, (std::vector<Slot>{Slot::Barrier, Slot::BlendState, Slot::Begin, Slot::Draw}));
    // The shader samples the whole input: both of its levels become readable.
    const auto barrier = CallsOf(Slot::Barrier).at(0);
    // Two input levels and one output level; the input comes first and in level order.
    ASSERT_EQ(barrier.texture_barriers.size(), 3u);
    for (int32_t l = 0; l < 2; ++l) {
        EXPECT_EQ(barrier.texture_barriers[l].m_texture, static_cast<int32_t>(input));
        EXPECT_EQ(barrier.texture_barriers[l].m_level, l);
        EXPECT_EQ(barrier.texture_barriers[l].m_new_state, NGL_SHADER_RESOURCE);
    }
    EXPECT_EQ(barrier.texture_barriers[2].m_texture, static_cast<int32_t>(output));
    // Only the level being rendered changes state; level 0 of the output needs no entry.
    EXPECT_EQ(barrier.texture_barriers[2].m_level, 1);
    EXPECT_EQ(barrier.texture_barriers[2].m_new_state, NGL_COLOR_ATTACHMENT);
    EXPECT_EQ(TextsOf(Slot::BlendState), std::vector<std::string>{"BlendState(" + std::to_string(job) + ", 0, 0, 15)"});
    EXPECT_EQ(TextsOf(Slot::Begin), std::vector<std::string>{"Begin(" + std::to_string(job) + ", 5)"});
    EXPECT_EQ(TextsOf(Slot::Draw).at(0), "Draw(" + std::to_string(job) + ", 2, " + std::to_string(blur.Shader()) +
                                             ", 1, [" + std::to_string(shapes.quad.vertex_buffer) + "], " +
                                             std::to_string(shapes.quad.index_buffer) + ", 2)");
    backend->ClearCalls();
    blur.Render(5, 0, true);
    // With true as the last argument, Render closes the pass itself.
    EXPECT_EQ(TextsOf(Slot::End), std::vector<std::string>{"End(" + std::to_string(blur.GetJob(0)) + ")"});
    blur.DeleteRenderers();
    // There is one job per level, and each is deleted by its own call.
    EXPECT_EQ(CallsOf(Slot::DeleteRenderers).size(), 2u);
}

TEST_F(SeparableBlurTest, FragmentBlurMakesItsTexturesAndResizesThem)
{
    const uint32_t input = Target("lit", NGL_R8_G8_B8_A8_UNORM, 1, 96, 54);
    backend->ClearCalls();
    FragmentBlur blur;
    // No output exists before Init, and 0 stands for that.
    EXPECT_EQ(blur.GetOutputTexture(), 0u);
    blur.SetPrecision("float");
    blur.SetChannels(3);
    blur.Init("bloom", &shapes, input, 96, 54, 9, NGL_R8_G8_B8_A8_UNORM, 1);
    const std::vector<std::string> textures = TextsOf(Slot::GenTexture);
    // The input was made before the calls were cleared, so both textures belong to the blur: first
    // the vertical pass's target, then the final output.
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0].rfind("GenTexture(0, bloom::blur_v, 0, 10, 96x54x1, 1, 1, true, null)", 0), 0u)
        << textures[0];
    EXPECT_EQ(textures[1].rfind("GenTexture(0, bloom::blur_h, 0, 10, 96x54x1, 1, 1, true, null)", 0), 0u)
        << textures[1];
    EXPECT_EQ(Transitions::Get().GetTextureState(blur.GetIntermediateTexture()), NGL_COLOR_ATTACHMENT);
    // The passes need two textures, since the horizontal one reads the vertical result while it
    // writes its own.
    EXPECT_NE(blur.GetOutputTexture(), blur.GetIntermediateTexture());
    EXPECT_EQ(*blur.GetOutputTextureAddress(), blur.GetOutputTexture());
    // The vertical pass writes the intermediate texture and the horizontal pass writes the output,
    // so the vertical one has to be rendered first.
    EXPECT_EQ(blur.VerticalPass().GetOutputTexture(), blur.GetIntermediateTexture());
    EXPECT_EQ(blur.HorizontalPass().GetOutputTexture(), blur.GetOutputTexture());
    EXPECT_EQ(blur.GetHorizontalJob(0), blur.HorizontalPass().GetJob(0));
    EXPECT_EQ(Define(blur.VerticalPass().Shader(), "VERTICAL"), "1");
    EXPECT_EQ(Define(blur.HorizontalPass().Shader(), "HORIZONTAL"), "1");

    backend->ClearCalls();
    blur.RenderVertical(0, 0, true);
    blur.RenderHorizontal(0, 0, true);
    // The horizontal pass reads what the vertical one wrote.
    const auto barriers = CallsOf(Slot::Barrier);
    ASSERT_EQ(barriers.size(), 2u);
    // The input's barrier is listed first, so entry 0 is the intermediate texture turning from
    // written to readable.
    EXPECT_EQ(barriers[1].texture_barriers.at(0).m_texture, static_cast<int32_t>(blur.GetIntermediateTexture()));
    EXPECT_EQ(barriers[1].texture_barriers.at(0).m_new_state, NGL_SHADER_RESOURCE);
    ExpectShadersCompiled();

    backend->ClearCalls();
    // A single call sets the kernel and the size for both passes and resizes both textures
    // together.
    blur.Resize(6, 64, 36);
    EXPECT_EQ(TextsOf(Slot::ResizeTexture),
              std::vector<std::string>{"ResizeTexture([" + std::to_string(blur.GetIntermediateTexture()) + ", " +
                                       std::to_string(blur.GetOutputTexture()) + "], [64, 36, 0]) = true"});
    EXPECT_EQ(blur.VerticalPass().KernelSize(), 6u);
    // Each pass keys its cache on its own direction: the vertical one on the height 36, the
    // horizontal one on the width 64.
    EXPECT_EQ(blur.VerticalPass().ShaderCache().count({6u, 36u}), 1u);
    EXPECT_EQ(blur.HorizontalPass().ShaderCache().count({6u, 64u}), 1u);
    // One level in each of two passes gives two viewports.
    EXPECT_EQ(CallsOf(Slot::ViewportScissor).size(), 2u);

    // The number is only a placeholder handle, as nothing is rendered with it afterwards; the
    // deletion below must still find both jobs after the input has changed.
    blur.SetInputTexture(77);
    backend->ClearCalls();
    blur.DeleteRenderers();
    EXPECT_EQ(CallsOf(Slot::DeleteRenderers).size(), 2u);
}

}  // namespace
}  // namespace VTRL
