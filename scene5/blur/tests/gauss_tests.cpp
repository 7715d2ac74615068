/*
 * Checks the arithmetic and text formatting behind the blur shaders through plain function calls,
 * with no graphics back end. A kernel size n gives 2n + 1 weights; the pairing functions fold
 * neighbouring taps into n + 1 reads, each with a summed weight and a blended offset. The two list
 * formatters then turn such numbers into shader source text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "scene5/gauss.h"

namespace VTRL {
namespace {

TEST(GaussWeights, NormalisedKernelSumsToOneAndIsSymmetric)
{
    for (uint32_t n : {1u, 2u, 4u, 9u, 18u}) {
        const std::vector<float> w = GaussWeights(n, true);
        ASSERT_EQ(w.size(), 2 * n + 1) << n;
        EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0), 1.0, 1e-6) << n;
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_FLOAT_EQ(w[i], w[2 * n - i]) << n;
            // i + 1 stops at the centre n, so the weights rise strictly up to it; the symmetry
            // check covers the falling half.
            EXPECT_LT(w[i], w[i + 1]) << n;
        }
    }
}

TEST(GaussWeights, UnnormalisedKernelHasSigmaOfAThirdOfN)
{
    const std::vector<float> w = GaussWeights(4, false);
    ASSERT_EQ(w.size(), 9u);
    EXPECT_FLOAT_EQ(w[4], 1.0f);
    // The ends lie three standard deviations out.
    EXPECT_NEAR(w[0], std::exp(-4.5), 1e-7);
    // Sigma is 4/3, so one texel out gives exp(-0.5 * (3/4)^2).
    EXPECT_NEAR(w[3], std::exp(-0.5 * 9.0 / 16.0), 1e-7);
    EXPECT_EQ(GaussWeights(0, true), std::vector<float>{1.0f});
}

TEST(GaussTapOffsets, RunFromMinusNToNTexels)
{
    EXPECT_EQ(GaussTapOffsets(4, 2), (std::vector<float>{-0.5f, -0.25f, 0.0f, 0.25f, 0.5f}));
    EXPECT_EQ(GaussTapOffsets(1, 1), (std::vector<float>{-1.0f, 0.0f, 1.0f}));
}

TEST(PairGauss, PairsRunFromTheNegativeEndAndTheLastTapStandsAlone)
{
    const std::vector<float> w = GaussWeights(2, true);
    const std::vector<float> paired = PairGaussWeights(w);
    ASSERT_EQ(paired.size(), 3u);
    EXPECT_FLOAT_EQ(paired[0], w[0] + w[1]);
    EXPECT_FLOAT_EQ(paired[1], w[2] + w[3]);
    EXPECT_FLOAT_EQ(paired[2], w[4]);

    // n 2 over 100 texels: pairs at -2/-1 and 0/+1, the single tap at +2.
    const std::vector<float> o = PairGaussOffsets(100, 2, w);
    ASSERT_EQ(o.size(), 3u);
    EXPECT_NEAR(o[0], (-0.02 * w[0] - 0.01 * w[1]) / (w[0] + w[1]), 1e-7);
    // The tap at 0 adds nothing to the weighted mean, which leaves only 0.01 * w[3] above the
    // line.
    EXPECT_NEAR(o[1], (0.01 * w[3]) / (w[2] + w[3]), 1e-7);
    EXPECT_FLOAT_EQ(o[2], 0.02f);
    // Each pair's offset lies between its two taps.
    EXPECT_GT(o[0], -0.02f);
    EXPECT_LT(o[0], -0.01f);

    const std::vector<float> w9 = GaussWeights(9, true);
    const std::vector<float> paired9 = PairGaussWeights(w9);
    // 19 taps make nine pairs and one single.
    EXPECT_EQ(paired9.size(), 10u);
    EXPECT_EQ(PairGaussOffsets(1920, 9, w9).size(), 10u);
    EXPECT_NEAR(std::accumulate(paired9.begin(), paired9.end(), 0.0), 1.0, 1e-6);
}

TEST(FormatFloatList, FixedTenDigitsAndTheHalfSuffix)
{
    EXPECT_EQ(FormatFloatList({0.5f, -0.25f, 1.0f}, false), "0.5000000000, -0.2500000000, 1.0000000000");
    EXPECT_EQ(FormatFloatList({0.5f, 2.0f}, true), "0.5000000000h, 2.0000000000h");
    EXPECT_EQ(FormatFloatList({}, true), "");
}

TEST(FormatFloat2List, PairsAsFloat2Constructors)
{
    EXPECT_EQ(FormatFloat2List({{0.0f, 0.0f}, {1.5f, -2.0f}}),
              "float2(0.0000000000,0.0000000000), float2(1.5000000000,-2.0000000000)");
    EXPECT_EQ(FormatFloat2List({}), "");
}

}  // namespace
}  // namespace VTRL
