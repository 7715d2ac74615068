// The blurs, the downsample chain and both blooms drawn on OpenGL (llvmpipe) and Vulkan
// (lavapipe, validation layer on) and read back. Targets are RGBA8, so values carry 1/255 steps;
// the linearly sampled pairs add the rasteriser's sub-texel rounding on top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "driver_fixture.h"
#include "scene5/bloom.h"
#include "scene5/bloom_ring_blur.h"
#include "scene5/gauss.h"
#include "scene5/mip_generator.h"
#include "scene5/separable_blur.h"

namespace VTRL {
namespace {

using testing::Api;
using testing::BlurDriverTest;

// Within two 8-bit steps of the CPU value, plus 2 % of it.
constexpr float kTolerance = 2.0f / 255.0f;
// The two tolerances add up: an expected weight of 0.4 may be off by 0.0078 + 0.008, about four
// 8-bit steps, while an expected 0 may only be off by two.
constexpr float kRelativeTolerance = 0.02f;

// Texels are four interleaved floats, row after row, so width must be the one given to Read. With
// width 33, channel 3 of texel (16, 16) is element (16 * 33 + 16) * 4 + 3 = 2179. Nothing checks
// the bounds.
float At(const std::vector<float>& texels, uint32_t width, uint32_t x, uint32_t y, int channel = 0)
{
    return texels[(size_t{y} * width + x) * 4 + channel];
}

// Adds nothing to the fixture; it gives the blur tests a suite name of their own, which the
// instantiation at the end needs.
class BlurOnDriver : public BlurDriverTest
{
};

// A single texel of value 1 turns the blur into a plot of its own kernel: the output at a given
// distance from the dot is the weight for that distance, so it can be compared with GaussWeights
// directly.
TEST_P(BlurOnDriver, OnePassOverAnImpulseGivesTheGaussianWeights)
{
    struct Case
    {
        const char* precision;
        int channels;
        int direction;
        uint32_t ks;
        NGL_format format;
    };
    // The last case is the ambient-occlusion form: one half-precision channel into R8.
    const Case cases[] = {{"float", 3, 1, 4, NGL_R8_G8_B8_A8_UNORM},
                          {"half", 4, 0, 6, NGL_R8_G8_B8_A8_UNORM},
                          {"float", 4, 0, 1, NGL_R8_G8_B8_A8_UNORM},
                          {"half", 1, 1, 9, NGL_R8_UNORM}};
    // The dot sits in the exact middle of texels 0 to 32. The widest kernel here, radius 9,
    // reaches texels 7 to 25, so no tail touches the border and wrapping plays no part.
    constexpr uint32_t kSize = 33, kCentre = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.precision) + (c.direction == 1 ? " vertical" : " horizontal") + " ks " +
                     std::to_string(c.ks));
        const uint32_t input = Target("impulse", kSize, kSize);
        const uint32_t output = Target("blurred", kSize, kSize, c.format);
        // The bounds of DrawDot are inclusive, so equal ones light exactly one texel.
        DrawDot(input, kSize, kSize, kCentre, kCentre, kCentre, kCentre, 1.0f);
        SeparableBlur blur;
        blur.SetPrecision(c.precision);
        blur.SetChannels(c.channels);
        blur.Init("blur", c.direction, &shapes, input, output, kSize, kSize, c.ks, c.format, 1);
        blur.Render(0, 0, true);
        const std::vector<float> texels = Read(output, kSize, kSize);

        // A kernel size below 2 is expected to blur with radius 2, which is what the case with ks
        // 1 covers. The table is indexed from 0 to 2n with the centre at n, so for n = 2 offsets
        // -2 to 2 map to entries 0 to 4.
        const uint32_t n = std::max(c.ks, 2u);
        const std::vector<float> weights = GaussWeights(n, true);
        for (uint32_t a = 0; a < kSize; ++a) {
            for (uint32_t b = 0; b < kSize; ++b) {
                // Along the pass's axis the impulse spreads over the kernel; across it nothing moves.
                const uint32_t along = c.direction == 1 ? b : a;
                const uint32_t across = c.direction == 1 ? a : b;
                const int offset = static_cast<int>(along) - static_cast<int>(kCentre);
                // Zero stays the expectation off the axis and beyond the kernel, so light leaking
                // sideways or past the radius fails too. For the vertical case with ks 4, texel
                // (16, 14) has offset -2 and expects weights[2].
                float expected = 0.0f;
                if (across == kCentre && std::abs(offset) <= static_cast<int>(n))
                    expected = weights[static_cast<size_t>(offset + static_cast<int>(n))];
                const float got = At(texels, kSize, a, b);
                ASSERT_NEAR(got, expected, kTolerance + kRelativeTolerance * expected) << "x " << a << " y " << b;
                if (c.channels == 3) {
                    // An exact comparison works because 1 is stored as 255 and read back as 255 /
                    // 255.
                    ASSERT_EQ(At(texels, kSize, a, b, 3), 1.0f) << "the unblurred channel is written as 1";
                }
            }
        }
    }
}

// If the offsets came from the size of level 0, the taps would be half a texel of level 1 apart
// and the tail would end after 1.5 texels instead of 3, which the comparison catches.
TEST_P(BlurOnDriver, LevelFormBlursOneMipLevelInItsOwnTexels)
{
    // Level 1 of a 48 x 32 texture is 24 x 16: offsets come from inv_resolution of that level.
    constexpr uint32_t kWidth = 24, kHeight = 16, kX = 11, kY = 7;
    const uint32_t input = Target("levels", 2 * kWidth, 2 * kHeight, NGL_R8_G8_B8_A8_UNORM, false, 2);
    const uint32_t output = Target("blurred levels", 2 * kWidth, 2 * kHeight, NGL_R8_G8_B8_A8_UNORM, false, 2);
    // Only level 1 receives the dot; level 0 is never drawn, and nothing below compares it.
    DrawDot(input, kWidth, kHeight, kX, kX, kY, kY, 1.0f, 1);
    SeparableBlur blur;
    blur.SetPrecision("half");
    blur.SetChannels(4);
    blur.Init("levels", 0, &shapes, input, output, 2 * kWidth, 2 * kHeight, 3, NGL_R8_G8_B8_A8_UNORM, 2);
    // The first half of the key is the kernel size, the second is 1 for this blur of two levels.
    // The entry has to exist after Init, before anything is rendered.
    ASSERT_EQ(blur.ShaderCache().count({3u, 1u}), 1u);
    blur.Render(0, 1, true);
    // The level count of 2 makes Read move both levels to the shader-readable state, although only
    // level 1 is copied.
    const std::vector<float> texels = Read(output, kWidth, kHeight, 1, 2);
    const std::vector<float> w = GaussWeights(3, true);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const int offset = int(x) - int(kX);
            const float expected = y == kY && std::abs(offset) <= 3 ? w[static_cast<size_t>(offset + 3)] : 0.0f;
            ASSERT_NEAR(At(texels, kWidth, x, y), expected, kTolerance + kRelativeTolerance * expected)
                << x << ", " << y;
        }
    }
}

// Blurring the dot vertically gives a column of weights, and blurring that column horizontally
// spreads each of its texels over a row, so every texel ends up as the product of one weight per
// axis.
TEST_P(BlurOnDriver, FragmentBlurOfAnImpulseIsTheProductOfTheWeights)
{
    // Width and height differ so that a mix-up of the two axes or of their texel sizes shows. Both
    // are odd, which puts the dot in the exact middle.
    constexpr uint32_t kWidth = 31, kHeight = 25, kX = 15, kY = 12;
    const uint32_t input = Target("impulse", kWidth, kHeight);
    DrawDot(input, kWidth, kHeight, kX, kX, kY, kY, 1.0f);
    FragmentBlur blur;
    blur.SetPrecision("float");
    blur.SetChannels(3);
    blur.Init("test", &shapes, input, kWidth, kHeight, 3, NGL_R8_G8_B8_A8_UNORM, 1);
    // The vertical pass has to run first, as the horizontal one blurs its result; the output
    // texture is read only after both.
    blur.RenderVertical(0, 0, true);
    blur.RenderHorizontal(0, 0, true);
    const std::vector<float> texels = Read(blur.GetOutputTexture(), kWidth, kHeight);
    const std::vector<float> w = GaussWeights(3, true);
    // Offsets outside the radius give 0 instead of indexing past the seven weights. The texel 3
    // right of the dot and 1 before it in y expects w[6] * w[2].
    const auto weight = [&](int offset) { return std::abs(offset) <= 3 ? w[static_cast<size_t>(offset + 3)] : 0.0f; };
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const float expected = weight(int(x) - int(kX)) * weight(int(y) - int(kY));
            // The intermediate image is RGBA8 as well: one more rounding.
            ASSERT_NEAR(At(texels, kWidth, x, y), expected, 2.0f * kTolerance + kRelativeTolerance * expected)
                << x << ", " << y;
        }
    }
}

TEST_P(BlurOnDriver, ChainHalvesEachTextureAveragingItsTexels)
{
    const uint32_t sizes[] = {32, 16, 8, 4};
    std::vector<uint32_t> textures;
    for (uint32_t size : sizes)
        textures.push_back(Target("chain", size, size));
    DrawGradient(textures[0], 32, 32);
    MipGenerator chain;
    chain.Init("chain", &shapes, textures, 32, 32);
    // Step i reads texture i and fills texture i + 1, so four textures take three steps, and they
    // must run in ascending order.
    for (uint32_t i = 0; i < 3; ++i)
        chain.Render(0, i);
    std::vector<std::vector<float>> levels;
    for (uint32_t i = 0; i < 4; ++i)
        levels.push_back(Read(textures[i], sizes[i], sizes[i]));
    // Each level is compared with the read-back of the level above rather than with the ideal
    // gradient, so the rounding of earlier steps does not add up and one tolerance fits all
    // levels.
    for (uint32_t i = 1; i < 4; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        const uint32_t s = sizes[i];
        for (uint32_t y = 0; y < s; ++y) {
            for (uint32_t x = 0; x < s; ++x) {
                for (int channel = 0; channel < 3; ++channel) {
                    const std::vector<float>& above = levels[i - 1];
                    // Texel (3, 5) must be the mean of texels (6, 10), (7, 10), (6, 11) and (7,
                    // 11) of the level above, whose width is 2 * s.
                    const float mean =
                        (At(above, 2 * s, 2 * x, 2 * y, channel) + At(above, 2 * s, 2 * x + 1, 2 * y, channel) +
                         At(above, 2 * s, 2 * x, 2 * y + 1, channel) +
                         At(above, 2 * s, 2 * x + 1, 2 * y + 1, channel)) /
                        4.0f;
                    ASSERT_NEAR(At(levels[i], s, x, y, channel), mean, kTolerance)
                        << x << ", " << y << " / " << channel;
                }
            }
        }
    }
    // The checker of the first texture averages to one half everywhere.
    EXPECT_NEAR(At(levels[3], 4, 1, 2, 2), 0.25f, kTolerance);
}

// A bright square of 16 x 16 texels in the middle of a 64 x 64 lit image.
class BloomOnDriver : public BlurDriverTest
{
protected:
    static constexpr uint32_t kSize = 64;

    void SetUp() override
    {
        BlurDriverTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before anything is drawn without a driver.
        if (HasFatalFailure())
            return;
        // A float format is needed because the square's value of 20 would be clamped to 1 in an
        // RGBA8 target.
        lighting = Target("lighting", kSize, kSize, NGL_R16_G16_B16_A16_FLOAT);
        // Columns and rows 24 to 39 leave 24 dark texels on every side, and this centring is what
        // the symmetry checks rely on.
        DrawDot(lighting, kSize, kSize, 24, 39, 24, 39, 20.0f);
        hdr.exposure_mode = 0;
        // The pair is (exposure, 2^exposure), so exposure 0 goes with a factor of 1. Mode 0
        // selects this pair, mode 1 the exposure buffer.
        hdr.manual_exposure = QXC::Vector2(0.0f, 1.0f);
        hdr.abcd = QXC::Vector4(0.22f, 0.3f, 0.1f, 0.2f);
        hdr.efw_tau = QXC::Vector4(0.01f, 0.3f, 11.2f, 1.0f);
        hdr.tonemap_white = 1.0f;
        hdr.bloom_parameters = QXC::Vector4(1.5f, 1.0f, 0.0f, 0.0f);
    }

    // Mirror symmetry across both axes and the peak at the middle; with a glow_from, lit two
    // texels past that column of the middle row and falling off from it to the edge.
    void ExpectSymmetricGlow(const std::vector<float>& texels, uint32_t size, float tolerance, uint32_t glow_from = 0)
    {
        // With an even size the middle lies between two texels; this is the right one, and the
        // mirror check ties it to its left neighbour.
        const uint32_t mid = size / 2;
        float peak = 0.0f;
        for (uint32_t y = 0; y < size; ++y) {
            for (uint32_t x = 0; x < size; ++x) {
                const float v = At(texels, size, x, y);
                peak = std::max(peak, v);
                ASSERT_NEAR(v, At(texels, size, size - 1 - x, y), tolerance) << x << ", " << y;
                ASSERT_NEAR(v, At(texels, size, x, size - 1 - y), tolerance) << x << ", " << y;
            }
        }
        // An all-black image would pass every symmetry check, so some light is required as well.
        EXPECT_GT(peak, 0.05f);
        EXPECT_NEAR(At(texels, size, mid, mid), peak, tolerance);
        // A glow_from of 0 skips the fall-off checks. With 19, texel 21 of the middle row must
        // exceed two 8-bit steps, and from texel 19 to the edge no texel may be brighter than the
        // one before it by more than the tolerance.
        if (glow_from) {
            EXPECT_GT(At(texels, size, glow_from + 2, mid), 2.0f / 255.0f);
            EXPECT_LT(At(texels, size, 0, 0), At(texels, size, glow_from + 2, mid));
            for (uint32_t x = glow_from; x + 1 < size; ++x)
                EXPECT_LE(At(texels, size, x + 1, mid), At(texels, size, x, mid) + tolerance) << x;
        }
    }

    uint32_t lighting = 0;
    // The blooms get a pointer to this, and the exposure test changes the mode between draws, so
    // it has to outlive them.
    BloomToneMapping hdr;
};

TEST_P(BloomOnDriver, FullBloomOfABrightDotIsASymmetricGlowAtEveryLevel)
{
    Bloom bloom(BloomVariant::kFull);
    bloom.InitFull(&shapes, &hdr, kSize >> 1, kSize >> 1, 4, 4, NGL_R8_G8_B8_A8_UNORM);
    bloom.SetColorCorrection(QXC::Vector4(1.0f, 1.0f, 0.0f, 1.0f));
    bloom.RenderBrightPass(0, lighting);
    // Every pass reads what an earlier one drew: the bright image first, then the chain down from
    // it, then the blurs, vertical before horizontal at each level. A chain of n levels takes n -
    // 1 steps.
    for (uint32_t i = 0; i + 1 < bloom.GetLevelCount(); ++i)
        bloom.RenderChainStep(0, i);
    for (uint32_t i = 0; i < bloom.GetLevelCount(); ++i)
        bloom.RenderLevelBlurVertical(0, i);
    for (uint32_t i = 0; i < bloom.GetLevelCount(); ++i)
        bloom.RenderLevelBlurHorizontal(0, i);

    // The threshold leaves the square (texels 12 to 19 at half size) alone in the bright image.
    const std::vector<float> bright = Read(bloom.BrightTextures()[0], 32, 32);
    EXPECT_GT(At(bright, 32, 16, 16), 0.5f);
    // Texels 10 and 21 lie two outside the square's edges at 12 and 19, clear of any filtering at
    // the border, so they must be exactly 0.
    EXPECT_EQ(At(bright, 32, 10, 16), 0.0f);
    EXPECT_EQ(At(bright, 32, 16, 21), 0.0f);

    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        const uint32_t size = bloom.GetLevelSize(i)[0];
        // Only level 0 gets the fall-off check, starting at 19, the last column of the square at
        // half size. The levels are square, so one side is enough.
        ExpectSymmetricGlow(Read(bloom.GetLevelBlurOutput(i), size, size), size, kTolerance, i == 0 ? 19 : 0);
    }
}

TEST_P(BloomOnDriver, MobileBloomOfABrightDotGlowsAroundIt)
{
    Bloom bloom(BloomVariant::kMobile);
    bloom.InitMobile(&shapes, &hdr, kSize / 4, kSize / 4, 5, 15, 8, NGL_R8_G8_B8_A8_UNORM);
    bloom.SetColorCorrection(QXC::Vector4(1.0f, 1.0f, 0.0f, 1.0f));
    bloom.RenderBrightPass(0, lighting);
    // Index 0 has no down or up step, so both loops start at 1. All down steps come before the
    // first up step.
    for (uint32_t i = 1; i < bloom.GetLevelCount(); ++i)
        bloom.RenderDown(0, i);
    for (uint32_t i = 1; i < bloom.GetLevelCount(); ++i)
        bloom.RenderUp(0, i);
    const std::vector<float> glow = Read(bloom.GetUpBlurOutput(4), 16, 16);
    // The ring taps are not mirror-symmetric: the glow is centred but only roughly symmetric.
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f, peak = 0.0f;
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            const float v = At(glow, 16, x, y);
            (x < 8 ? left : right) += v;
            (y < 8 ? top : bottom) += v;
            peak = std::max(peak, v);
        }
    }
    EXPECT_GT(peak, 0.05f);
    // The halves may differ by 20 % of their mean: sums of 10 and 12 pass with 2.2 allowed, 10 and
    // 13 fail with 2.3.
    EXPECT_NEAR(left, right, 0.2f * (left + right) / 2.0f);
    EXPECT_NEAR(top, bottom, 0.2f * (top + bottom) / 2.0f);
    EXPECT_GT(At(glow, 16, 8, 8), At(glow, 16, 0, 0));
    // The margin of 0.01 is a little over two 8-bit steps, so rounding alone cannot satisfy it.
    EXPECT_GT(At(glow, 16, 7, 7), At(glow, 16, 15, 15) + 0.01f);
}

// The same exposure is supplied once by hand and once through the buffer, and both bright images
// must agree texel for texel.
TEST_P(BloomOnDriver, AutomaticExposureReadsTheExposureBufferLikeTheManualPair)
{
    // The exposure pass's buffer: (exposure, 2^exposure) in its first element, left in the
    // compute-write state the tracker starts storage buffers in.
    NGL_vertex_descriptor layout;
    layout.m_attribs = {{"hdr_exposure", NGL_R32_G32_B32_A32_FLOAT, 0}};
    layout.m_stride = 16;
    layout.m_unordered_access = true;
    const float exposure[4] = {-1.0f, 0.5f, 0.0f, 0.0f};
    ASSERT_TRUE(::GenVertexBuffer(hdr.exposure_buffer, layout, 1, exposure)) << Log();
    // The tracker has to know the buffer before the bright pass can move it to the readable state
    // and before its state can be queried below.
    Transitions::Get().RegisterBuffer(hdr.exposure_buffer, layout);
    hdr.manual_exposure = QXC::Vector2(-1.0f, 0.5f);

    for (BloomVariant variant : {BloomVariant::kFull, BloomVariant::kMobile}) {
        SCOPED_TRACE(variant == BloomVariant::kFull ? "full" : "mobile");
        const uint32_t size = variant == BloomVariant::kFull ? kSize / 2 : kSize / 4;
        Bloom bloom(variant);
        if (variant == BloomVariant::kFull)
            bloom.InitFull(&shapes, &hdr, size, size, 4, 4, NGL_R8_G8_B8_A8_UNORM);
        else
            bloom.InitMobile(&shapes, &hdr, size, size, 5, 15, 8, NGL_R8_G8_B8_A8_UNORM);
        bloom.SetColorCorrection(QXC::Vector4(1.0f, 1.0f, 0.0f, 1.0f));
        hdr.exposure_mode = 0;
        bloom.RenderBrightPass(0, lighting);
        // Read runs the recorded work and copies the texels out, so the manual image is kept
        // before the second bright pass overwrites the same texture.
        const std::vector<float> manual = Read(bloom.BrightTextures()[0], size, size);
        hdr.exposure_mode = 1;
        bloom.RenderBrightPass(0, lighting);
        const std::vector<float> automatic = Read(bloom.BrightTextures()[0], size, size);
        // This shows that the automatic pass really used the buffer; equal images alone would also
        // result if mode 1 were ignored.
        EXPECT_EQ(Transitions::Get().GetBufferState(hdr.exposure_buffer), NGL_SHADER_RESOURCE);
        EXPECT_GT(At(manual, size, size / 2, size / 2), 0.3f);
        EXPECT_EQ(automatic, manual);
        // Both resources return to the states they had before the first variant. Without this the
        // state check would pass for the second variant even if its bright pass made no
        // transition.
        Transitions::Get().TransitionBuffer(hdr.exposure_buffer, NGL_COMPUTE_SHADER_UNORDERED_ACCESS).Flush(0);
        Transitions::Get().TransitionTexture(lighting, NGL_COLOR_ATTACHMENT).Flush(0);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, BlurOnDriver, ::testing::Values(Api::kOpenGL, Api::kVulkan), testing::ApiName);
INSTANTIATE_TEST_SUITE_P(Drivers, BloomOnDriver, ::testing::Values(Api::kOpenGL, Api::kVulkan), testing::ApiName);

}  // namespace
}  // namespace VTRL
