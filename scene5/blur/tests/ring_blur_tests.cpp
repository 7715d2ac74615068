// The ring blurs of the compact bloom on the recording back end.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "recording_fixture.h"
#include "scene5/bloom_ring_blur.h"
#include "scene5/gauss.h"

namespace VTRL {
namespace {

using ngl::Slot;

// Supplies tracked source textures and a distance measure for the taps.
class RingBlurTest : public testing::BlurRecordingTest
{
protected:
    // Creates a renderable texture and registers it with the tracker, which lets a later render
    // work out the barrier the texture needs. The creation stays in the recorded calls, so tests
    // that count textures must include it.
    uint32_t Texture(uint32_t width, uint32_t height)
    {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = "source";
        descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
        descriptor.m_is_renderable = true;
        descriptor.m_width = width;
        descriptor.m_height = height;
        uint32_t id = 0;
        ::GenTexture(id, descriptor, nullptr);
        Transitions::Get().RegisterTexture(id, descriptor);
        return id;
    }

    // Distance of a tap from the centre, in the same units as TapOffsets, whatever its angle.
    static float Radius(const QXC::Vector2& tap) { return std::hypot(tap.x, tap.y); }
};

TEST_F(RingBlurTest, FifteenDownTapsAreTheCentreAndARingOfFourteen)
{
    const uint32_t source = Texture(480, 270);
    BloomDownsampleBlur blur;
    // The output is half the source size here, and the single level means a single job.
    blur.InitDownsample(&shapes, source, 240, 135, 15, NGL_R8_G8_B8_A8_UNORM, 1, "bloom_downsample");
    const std::vector<QXC::Vector2>& taps = blur.TapOffsets();
    ASSERT_EQ(taps.size(), 15u);
    EXPECT_EQ(taps[0].x, 0.0f);
    EXPECT_EQ(taps[0].y, 0.0f);
    // Tap 0 is the centre, so the ring check starts at 1.
    for (size_t k = 1; k < taps.size(); ++k)
        EXPECT_NEAR(Radius(taps[k]), 5.28, 1e-5) << k;
    // The first ring tap is turned by 2/14 of one step: a step is about 0.4488 radians, so the
    // angle is about 0.0641. Sine goes to x and cosine to y, which puts the tap near the positive
    // y axis, at roughly (0.338, 5.269).
    const float first = (2.0f / 14.0f) * (6.283184f / 14.0f);
    EXPECT_FLOAT_EQ(taps[1].x, std::sin(first) * 5.28f);
    EXPECT_FLOAT_EQ(taps[1].y, std::cos(first) * 5.28f);
    // All fifteen taps weigh the same, so the weights add up to 1 and the blur keeps the overall
    // brightness.
    EXPECT_FLOAT_EQ(blur.TapWeight(), 1.0f / 15.0f);
    EXPECT_EQ(blur.TapCount(), 15u);

    EXPECT_EQ(Define(blur.Shader(), "KS"), "15");
    EXPECT_EQ(Define(blur.Shader(), "MAX_KS"), "64");
    EXPECT_EQ(Define(blur.Shader(), "LOD_LEVEL_COUNT"), "1");
    EXPECT_EQ(Define(blur.Shader(), "GAUSS_WEIGHT"), FormatDefineFloat(1.0f / 15.0f) + "h");
    // The offsets are written into the shader as constants, so changing them would take another
    // shader.
    EXPECT_EQ(Define(blur.Shader(), "PACKED_GAUSS_OFFSETS"), FormatFloat2List(taps));
    EXPECT_EQ(DescriptorOf(blur.Shader()).StageFile(NGL_VERTEX_SHADER), "gauss_blur_fs.vert");
    EXPECT_EQ(DescriptorOf(blur.Shader()).StageFile(NGL_FRAGMENT_SHADER), "bloom_downsample_blur.frag");

    const std::vector<std::string> textures = TextsOf(Slot::GenTexture);
    // The fixture's source is the first texture recorded; the blur's own output is the second.
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[1].rfind("GenTexture(0, bloom_downsample::blur, 0, 10, 240x135x1, 1, 1, true, null)", 0), 0u)
        << textures[1];
    EXPECT_EQ(blur.GetOutput(), blur.GetOutputTexture());
    const std::vector<std::string> jobs = TextsOf(Slot::GenJob);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].rfind("GenJob(bloom_downsample::blur_0, 0, 1, 1)", 0), 0u) << jobs[0];

    // The base's separable passes are never set up.
    EXPECT_EQ(blur.VerticalPass().Shader(), 0u);
}

TEST_F(RingBlurTest, EightUpTapsPerInputGiveSixteenOfWeightOneSixteenth)
{
    const uint32_t low = Texture(60, 33);
    const uint32_t same = Texture(120, 67);
    BloomUpsampleBlur blur;
    blur.InitUpsample(&shapes, low, same, 120, 67, 8, NGL_R8_G8_B8_A8_UNORM, 1, "bloom_upsample");
    const std::vector<QXC::Vector2>& taps = blur.TapOffsets();
    // The list holds two groups of eight, each a centre tap followed by seven ring taps, with the
    // second group starting at index 8.
    ASSERT_EQ(taps.size(), 16u);
    // The weight is shared over both inputs together; 1/8 would make the sum 2.
    EXPECT_FLOAT_EQ(blur.TapWeight(), 1.0f / 16.0f);
    EXPECT_EQ(Radius(taps[0]), 0.0f);
    EXPECT_EQ(Radius(taps[8]), 0.0f);
    for (size_t k = 1; k < 8; ++k) {
        EXPECT_NEAR(Radius(taps[k]), 0.66, 1e-6) << k;
        // The second ring has twice the radius of the first.
        EXPECT_NEAR(Radius(taps[8 + k]), 1.32, 1e-6) << k;
        // Same angles on both rings.
        EXPECT_NEAR(taps[8 + k].x, 2.0f * taps[k].x, 1e-6) << k;
    }
    EXPECT_NEAR(blur.TapWeight() * static_cast<float>(taps.size()), 1.0f, 1e-6);
    // KS counts the taps for one input, not the sixteen in the list.
    EXPECT_EQ(Define(blur.Shader(), "KS"), "8");
    EXPECT_EQ(DescriptorOf(blur.Shader()).StageFile(NGL_FRAGMENT_SHADER), "bloom_upsample_blur.frag");
    EXPECT_EQ(blur.InputA(), low);
    EXPECT_EQ(blur.InputB(), same);
}

TEST_F(RingBlurTest, OneTapIsTheCentreAloneAndNoneIsTakenAsOne)
{
    const uint32_t source = Texture(16, 16);
    BloomDownsampleBlur one;
    one.InitDownsample(&shapes, source, 8, 8, 1, NGL_R8_G8_B8_A8_UNORM, 1, "one");
    ASSERT_EQ(one.TapOffsets().size(), 1u);
    EXPECT_EQ(one.TapWeight(), 1.0f);
    // TapCount gives 2 here although one offset is held and KS is 1, so the length of TapOffsets
    // is the number to go by for the taps.
    EXPECT_EQ(one.TapCount(), 2u);
    EXPECT_EQ(Define(one.Shader(), "KS"), "1");
    // The centre uses up the only tap, which leaves none for the ring.
    EXPECT_TRUE(RingTaps(1, 5.0f).empty());

    BloomDownsampleBlur none;
    // A count of zero is taken as one, which also keeps the weight 1 / count finite.
    none.InitDownsample(&shapes, source, 8, 8, 0, NGL_R8_G8_B8_A8_UNORM, 1, "none");
    ASSERT_EQ(none.TapOffsets().size(), 1u);
    EXPECT_EQ(none.TapWeight(), 1.0f);
    EXPECT_EQ(Define(none.Shader(), "KS"), "1");

    BloomUpsampleBlur up;
    up.InitUpsample(&shapes, source, source, 16, 16, 0, NGL_R8_G8_B8_A8_UNORM, 1, "up");
    // Each input keeps its centre tap, so a count of zero still gives two taps of weight 0.5.
    EXPECT_EQ(up.TapOffsets().size(), 2u);
    EXPECT_EQ(up.TapWeight(), 0.5f);
}

TEST_F(RingBlurTest, ResizeMovesTheOutputAndEveryLevelViewport)
{
    const uint32_t source = Texture(64, 64);
    BloomDownsampleBlur blur;
    blur.InitDownsample(&shapes, source, 32, 32, 15, NGL_R8_G8_B8_A8_UNORM, 2, "ring");
    ASSERT_EQ(blur.Jobs().size(), 2u);
    backend->ClearCalls();
    // The first argument asks for a kernel of 99 and has no effect; only the size counts. Level 0
    // becomes 30x16 and level 1 half of that, 15x8.
    blur.Resize(99, 30, 16);
    EXPECT_EQ(
        TextsOf(Slot::ResizeTexture),
        std::vector<std::string>{"ResizeTexture([" + std::to_string(blur.GetOutput()) + "], [30, 16, 0]) = true"});
    const std::string j0 = std::to_string(blur.Jobs()[0]), j1 = std::to_string(blur.Jobs()[1]);
    EXPECT_EQ(TextsOf(Slot::ViewportScissor),
              (std::vector<std::string>{"ViewportScissor(" + j0 + ", [0, 0, 30, 16], [0, 0, 30, 16])",
                                        "ViewportScissor(" + j1 + ", [0, 0, 15, 8], [0, 0, 15, 8])"}));
    // The inverse sizes are kept per level and must follow a resize, here 1/15 and 1/8 for level
    // 1.
    EXPECT_FLOAT_EQ(blur.InverseSizes()[1].x, 1.0f / 15.0f);
    EXPECT_FLOAT_EQ(blur.InverseSizes()[1].y, 1.0f / 8.0f);
    // The kernel is fixed at initialisation.
    EXPECT_EQ(Define(blur.Shader(), "KS"), "15");
}

TEST_F(RingBlurTest, RenderingMovesTheInputsToReadingAndTheOutputToWriting)
{
    const uint32_t bright = Texture(64, 32);
    BloomDownsampleBlur down;
    down.InitDownsample(&shapes, bright, 32, 16, 15, NGL_R8_G8_B8_A8_UNORM, 1, "bloom_downsample");
    BloomUpsampleBlur up;
    up.InitUpsample(&shapes, down.GetOutput(), bright, 64, 32, 8, NGL_R8_G8_B8_A8_UNORM, 1, "bloom_upsample");
    backend->ClearCalls();
    // The down blur has to be rendered first, because the up blur reads its output.
    EXPECT_EQ(down.RenderDownsample(2, 0), down.Jobs()[0]);
    EXPECT_EQ(up.RenderUpsample(2, 0), up.Jobs()[0]);

    const auto barriers = CallsOf(Slot::Barrier);
    ASSERT_EQ(barriers.size(), 2u);
    ASSERT_EQ(barriers[0].texture_barriers.size(), 1u);
    EXPECT_EQ(barriers[0].texture_barriers[0].m_texture, static_cast<int32_t>(bright));
    EXPECT_EQ(barriers[0].texture_barriers[0].m_new_state, NGL_SHADER_RESOURCE);
    // The down blur's output, written just before, is read by the up blur.
    ASSERT_EQ(barriers[1].texture_barriers.size(), 1u);
    // The bright texture is an input of the up blur too, but the first step already made it
    // readable, so it needs no second barrier.
    EXPECT_EQ(barriers[1].texture_barriers[0].m_texture, static_cast<int32_t>(down.GetOutput()));
    EXPECT_EQ(barriers[1].texture_barriers[0].m_new_state, NGL_SHADER_RESOURCE);
    EXPECT_EQ(Transitions::Get().GetTextureState(up.GetOutput()), NGL_COLOR_ATTACHMENT);
    EXPECT_EQ(CallsOf(Slot::End).size(), 2u);
    ExpectShadersCompiled();

    backend->ClearCalls();
    down.DeleteRenderers();
    up.DeleteRenderers();
    // The expected texts read the handles from Jobs() after the deletion, so DeleteRenderers has
    // to leave that list filled.
    EXPECT_EQ(TextsOf(Slot::DeleteRenderers),
              (std::vector<std::string>{"DeleteRenderers(" + std::to_string(down.Jobs()[0]) + ")",
                                        "DeleteRenderers(" + std::to_string(up.Jobs()[0]) + ")"}));
}

}  // namespace
}  // namespace VTRL
