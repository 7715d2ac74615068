// The procedural sky cube map: shared-exponent packing, the prefiltered levels, and the authored
// scene's committed ibl.pvr as this baker writes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "scene5/cubemap_file.h"
#include "scene5/sky_cubemap.h"

namespace VTRL::Sky {
namespace {

// A side of 32 with 6 levels is a full chain, 32 >> 5 = 1. Both values have to match the committed
// ibl.pvr, which the last test compares with a fresh bake.
constexpr uint32_t kSceneSize = 32;
constexpr uint32_t kSceneMips = 6;

// Joins four bytes, lowest first, into one texel and unpacks it. The index counts texels, not
// bytes, and is not range-checked.
Rgb TexelAt(const std::vector<uint8_t>& image, size_t index)
{
    uint32_t texel = 0;
    for (int i = 0; i < 4; ++i)
        texel |= uint32_t{image[index * 4 + i]} << (8 * i);
    return UnpackRgb9e5(texel);
}

// Rec. 709 luminance weights; they add up to 1, so a grey keeps its value.
float Luminance(const Rgb& c)
{
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

TEST(SkyCubemap, SharedExponentPacking)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Two results worked out: the largest value is mantissa 511 at step 128, or 65408. 511.9 at
    // step 1 rounds to 512, which needs ten bits, so it is stored as 256 at step 2.
    const struct
    {
        const char* name;
        Rgb in;
        Rgb out;
    } kCases[] = {
        {"black", {0, 0, 0}, {0, 0, 0}},
        {"powers of two are exact", {1.0f, 0.5f, 0.25f}, {1.0f, 0.5f, 0.25f}},
        {"negative and NaN channels are 0", {-2.0f, nan, 3.0f}, {0.0f, 0.0f, 3.0f}},
        {"above the range clamps to the largest value", {1e9f, 0.0f, 0.0f}, {65408.0f, 0.0f, 0.0f}},
        {"rounding up to the next exponent", {511.9f, 0.0f, 0.0f}, {512.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Rgb out = UnpackRgb9e5(PackRgb9e5(c.in));
        EXPECT_FLOAT_EQ(out.r, c.out.r);
        EXPECT_FLOAT_EQ(out.g, c.out.g);
        EXPECT_FLOAT_EQ(out.b, c.out.b);
    }
    // Any value keeps its largest channel to within half a step of 9 bits.
    for (float v = 1e-4f; v < 6e4f; v *= 1.37f) {
        const Rgb out = UnpackRgb9e5(PackRgb9e5({v, v * 0.3f, v * 0.01f}));
        EXPECT_NEAR(out.r, v, v / 512.0f) << v;
        // Green's error is bounded by v, not by green itself, because the largest channel sets the
        // step for all three. For v = 1 the step is 1/256, so half a step is 1/512.
        EXPECT_NEAR(out.g, v * 0.3f, v / 512.0f) << v;
    }
}

TEST(SkyCubemap, LevelsArePrefilteredSky)
{
    const auto images = BakeSkyCubemap(kSceneSize, kSceneMips);
    ASSERT_EQ(images.size(), size_t{6} * kSceneMips);
    // Starts at the largest float so that level 0 passes the falling-peak check.
    float previous_peak = std::numeric_limits<float>::max();
    float mirror_mean = 0.0f;
    for (uint32_t level = 0; level < kSceneMips; ++level) {
        SCOPED_TRACE(level);
        const uint32_t side = std::max(1u, kSceneSize >> level);
        float peak = 0.0f, mean = 0.0f;
        for (uint32_t face = 0; face < 6; ++face) {
            const std::vector<uint8_t>& image = images[level * 6 + face];
            ASSERT_EQ(image.size(), size_t{side} * side * 4);
            for (size_t i = 0; i < size_t{side} * side; ++i) {
                peak = std::max(peak, Luminance(TexelAt(image, i)));
                // A plain mean over the six faces: texels count equally, whatever solid angle they
                // cover.
                mean += Luminance(TexelAt(image, i)) / (6.0f * side * side);
            }
        }
        // A rougher level spreads the sun: its peak falls while the mean light stays.
        EXPECT_LT(peak, previous_peak);
        previous_peak = peak;
        if (level == 0)
            mirror_mean = mean;
        // Level 0 is compared with itself here; the later levels are held to within 35% of its
        // mean.
        EXPECT_NEAR(mean, mirror_mean, 0.35f * mirror_mean);
        // Sky above is brighter and bluer than the ground below (face centres of +y and -y).
        const size_t centre = size_t{side / 2} * side + side / 2;
        // Faces 2 and 3 are +y and -y. The centre index is 16 * 32 + 16 = 528 for side 32 and 0
        // for side 1.
        const Rgb up = TexelAt(images[level * 6 + 2], centre), down = TexelAt(images[level * 6 + 3], centre);
        EXPECT_GT(Luminance(up), Luminance(down));
        // Rougher levels gather more horizon, ground and sun light, which SkyRadiance makes redder
        // than blue, so the colour check stops after level 1.
        if (level < 2) {
            EXPECT_GT(up.b, up.r);
        }
    }
    // The mirror level's brightest texel looks at the sun.
    const Direction sun = SunDirection();
    float best = -1.0f;
    Direction at;
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t y = 0; y < kSceneSize; ++y) {
            for (uint32_t x = 0; x < kSceneSize; ++x) {
                // Images are level-major, so indices 0 to 5 are the faces of level 0.
                const float l = Luminance(TexelAt(images[face], size_t{y} * kSceneSize + x));
                if (l > best) {
                    best = l;
                    at = TexelDirection(face, x, y, kSceneSize);
                }
            }
        }
    }
    // A cosine of 0.99 allows about 8 degrees between the brightest texel and the sun.
    EXPECT_GT(at.x * sun.x + at.y * sun.y + at.z * sun.z, 0.99f);
}

TEST(SkyCubemap, TheSceneFileIsWhatTheBakerWrites)
{
    std::ifstream in(VANTREL_SOURCE_DIR "qxc/testdata/scenes/scene5/ibl.pvr", std::ios::binary);
    ASSERT_TRUE(in) << "the authored scene has no ibl.pvr";
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CubemapImages cube;
    // Must hold before the images are indexed below, as must the level count.
    ASSERT_TRUE(ReadCubemapImages(file.data(), file.size(), cube));
    EXPECT_EQ(cube.size, kSceneSize);
    ASSERT_EQ(cube.mip_count, kSceneMips);
    // Writing the parsed images again has to give the same length, which rules out surplus or
    // lacking bytes.
    EXPECT_EQ(file.size(), WriteCubemapFile(kSceneSize, kSceneMips, cube.images).size());
    // Texel by texel within a step of 9 bits, so that a compiler's last bit does not matter.
    const auto baked = BakeSkyCubemap(kSceneSize, kSceneMips);
    for (size_t image = 0; image < baked.size(); ++image) {
        for (size_t i = 0; i < baked[image].size() / 4; ++i) {
            const Rgb a = TexelAt(baked[image], i), b = TexelAt(cube.images[image], i);
            // One step of the shared exponent is at most 1/256 of the largest channel. A black
            // texel gets tolerance 0 and must match exactly.
            const float tolerance = std::max({a.r, a.g, a.b}) / 256.0f;
            ASSERT_NEAR(a.r, b.r, tolerance) << image << ", " << i;
            ASSERT_NEAR(a.g, b.g, tolerance) << image << ", " << i;
            ASSERT_NEAR(a.b, b.b, tolerance) << image << ", " << i;
        }
    }
}

}  // namespace
}  // namespace VTRL::Sky
