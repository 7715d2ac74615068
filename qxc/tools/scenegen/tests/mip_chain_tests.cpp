// The generated maps' mip chains: plain 2 x 2 averages, and for alpha-tested maps every level
// keeping the top level's share of texels that pass the alpha test, which averaging alone lets
// shrink level by level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mip_chain.h"

namespace {

using Shipped::AlphaCoverage;
using Shipped::AlphaUse;
using Shipped::MipChain;
using Shipped::Picture;
using Shipped::WithAlphaCoverage;

// Opaque dots on a clear card, like leaves, growing from left to right: about a sixth of the
// texels pass the test, and every level keeps columns of different alpha to choose from.
Picture Dots(int size) {
    constexpr int kSpacing = 8;
    Picture p{size, size, 4, {}};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float cell = static_cast<float>(x / kSpacing * kSpacing) / static_cast<float>(size);
            const float radius = 0.5f + 2.5f * cell;
            const float dx = static_cast<float>(x % kSpacing) + 0.5f - kSpacing / 2.0f;
            const float dy = static_cast<float>(y % kSpacing) + 0.5f - kSpacing / 2.0f;
            const bool inside = dx * dx + dy * dy < radius * radius;
            p.bytes.insert(p.bytes.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90,
                                           static_cast<std::uint8_t>(inside ? 255 : 0)});
        }
    }
    return p;
}

// One row of `count` texels whose alpha is given by the function of the texel's index.
template <typename Alpha>
Picture Row(int count, Alpha alpha) {
    Picture p{count, 1, 4, {}};
    for (int i = 0; i < count; ++i) {
        p.bytes.insert(p.bytes.end(), {10, 20, 30, static_cast<std::uint8_t>(alpha(i))});
    }
    return p;
}

TEST(ShippedMipChain, AlphaTestedLevelsKeepTheTopLevelsCoverage) {
    const Picture top = Dots(256);
    const double coverage = AlphaCoverage(top);
    ASSERT_GT(coverage, 0.1);
    ASSERT_LT(coverage, 0.3);
    const std::vector<Picture> chain = MipChain(top, AlphaUse::Test);
    ASSERT_EQ(chain.size(), 9u);
    for (const Picture& level : chain) {
        // Within 2% and half a column's share: the dots' columns share their alpha.
        EXPECT_NEAR(AlphaCoverage(level), coverage, 0.02 + 0.5 / level.width) << level.width << " x " << level.height;
    }
    // Averaging alone loses the dots: the fault the coverage scaling mends.
    const std::vector<Picture> averaged = MipChain(top, AlphaUse::Blend);
    EXPECT_LT(AlphaCoverage(averaged[4]), coverage / 2);
}

TEST(ShippedMipChain, LevelsAreTwoByTwoAveragesOfTheUnscaledLevelAbove) {
    const Picture top = Dots(64);
    const std::vector<Picture> tested = MipChain(top, AlphaUse::Test);
    const std::vector<Picture> blended = MipChain(top, AlphaUse::Blend);
    ASSERT_EQ(tested.size(), blended.size());
    EXPECT_EQ(blended[1].bytes, Shipped::Half(top).bytes);
    for (std::size_t level = 0; level < tested.size(); ++level) {
        const Picture& t = tested[level];
        const Picture& b = blended[level];
        ASSERT_EQ(t.width, 64 >> level);
        ASSERT_EQ(t.bytes.size(), b.bytes.size());
        bool coloursEqual = true;
        for (std::size_t i = 0; i < t.bytes.size(); ++i) {
            coloursEqual = coloursEqual && (i % 4 == 3 || t.bytes[i] == b.bytes[i]);
        }
        EXPECT_TRUE(coloursEqual) << "level " << level << ": only alpha is scaled";
    }
    // Each level comes from the averaged level above, not from the scaled one.
    const Picture quarter = Shipped::Half(Shipped::Half(top));
    EXPECT_EQ(tested[2].bytes, WithAlphaCoverage(quarter, AlphaCoverage(top)).bytes);
}

TEST(ShippedMipChain, PicturesWithoutAlphaAreOnlyAveraged) {
    Picture rgb{4, 4, 3, std::vector<std::uint8_t>(48, 0)};
    for (std::size_t i = 0; i < rgb.bytes.size(); ++i) rgb.bytes[i] = static_cast<std::uint8_t>(i * 5);
    const std::vector<Picture> chain = MipChain(rgb, AlphaUse::Test);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[1].bytes, Shipped::Half(rgb).bytes);
    EXPECT_EQ(chain[2].bytes, Shipped::Half(chain[1]).bytes);
    EXPECT_EQ(AlphaCoverage(rgb), 1.0);
}

TEST(ShippedMipChain, AlphaScaleReachesTheAskedCoverage) {
    const auto ramp = [](int i) { return i; };
    const auto halves = [](int i) { return i < 8 ? 0 : 60; };
    const struct {
        const char* name;
        Picture picture;
        double wanted, reached;
    } cases[] = {
        {"ramp to a quarter", Row(256, ramp), 0.25, 0.25},
        {"ramp to a half", Row(256, ramp), 0.5, 0.5},
        {"ramp to none", Row(256, ramp), 0.0, 0.0},
        // Alpha 0 stays 0 under any scale.
        {"ramp to all", Row(256, ramp), 1.0, 255.0 / 256},
        {"faint half raised", Row(16, halves), 0.5, 0.5},
        {"faint half: one of two values", Row(16, halves), 0.3, 0.5},
        {"all clear", Row(16, [](int) { return 0; }), 0.5, 0.0},
        {"all opaque lowered to none", Row(16, [](int) { return 255; }), 0.1, 0.0},
    };
    for (const auto& c : cases) {
        const Picture scaled = WithAlphaCoverage(c.picture, c.wanted);
        EXPECT_DOUBLE_EQ(AlphaCoverage(scaled), c.reached) << c.name;
        bool order = true;
        for (std::size_t i = 7; i < scaled.bytes.size(); i += 4) {
            order = order && (c.picture.bytes[i] < c.picture.bytes[i - 4] || scaled.bytes[i] >= scaled.bytes[i - 4]);
        }
        EXPECT_TRUE(order) << c.name << ": the scale keeps the alphas' order";
    }
}

} // namespace
