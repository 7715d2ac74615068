// The compute motion blur on real drivers: the OpenGL back end over llvmpipe and the Vulkan back
// end over lavapipe with the validation layer, which must stay silent. Known velocity fields
// give the expected tile maxima and neighbour maxima in read-backs, and the gather pass smears a
// pattern along its motion while a still one stays as it was. Needs an X server (xvfb-run).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "postfx_driver_fixture.h"
#include "scene5/compute_motion_blur.h"

namespace VTRL::testing {
namespace {

template <typename Driver>
class MotionBlurDriverTest : public PostfxDriverTest<Driver>
{
protected:
    // K = 6, n = 4, 40 x 40 tiles; the longest velocity 1.25 * 6 / 240 texture units (7.5 pixels).
    static constexpr int32_t kSize = 240;
    static constexpr uint32_t kTiles = 40;
    static constexpr int32_t kStripe = 4;

    void SetUp() override
    {
        PostfxDriverTest<Driver>::SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        blur.Init(&this->shapes, kSize, kSize, 8);
        depth = this->Upload(Uniform(kSize, kSize, 0.5f, 0.5f, 0.5f), NGL_R32_G32_B32_A32_FLOAT);
    }

    // The three passes in one command buffer, submitted and finished.
    void Frame(uint32_t color, uint32_t velocity)
    {
        blur.SetInputs(color, velocity, depth);
        ::BeginCommandBuffer(0);
        blur.RunTileMax(0);
        blur.RunNeighborMax(0);
        blur.RenderBlur(0, &depth_parameters);
        ::EndCommandBuffer(0);
        ::SubmitCommandBuffer(0);
        ::Finish();
    }

    std::vector<float> TileMax()
    {
        const std::vector<uint8_t> bytes = this->BufferContent(blur.GetTileMaxBuffer());
        std::vector<float> floats(bytes.size() / sizeof(float));
        if (!floats.empty())
            std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
        return floats;
    }

    static uint8_t Encoded(float velocity, float longest)
    {
        return uint8_t(std::lround((std::clamp(velocity / longest, -1.0f, 1.0f) * 0.5f + 0.5f) * 255.0f));
    }

    ComputeMotionBlur blur;
    uint32_t depth = 0;
    // near 0.1, far 100
    const QXC::Vector4 depth_parameters{100.0f / 99.9f, 10.0f / -99.9f, 0.1f, 100.0f};
};

TYPED_TEST_SUITE(MotionBlurDriverTest, Drivers, DriverNames);

TYPED_TEST(MotionBlurDriverTest, TileAndNeighbourMaximaOfAKnownVelocityField)
{
    constexpr int32_t K = 6;
    ASSERT_EQ(this->blur.GetTileSize(), uint32_t(K));
    ASSERT_EQ(this->blur.GetTilesX(), this->kTiles);
    // Tile (10, 5) moves right and up, tile (20, 20) a little left; an odd pixel of tile (30, 30)
    // lies between the sampled ones and is not seen.
    const float a[2] = {0.02f, -0.01f};
    const float b[2] = {-0.005f, 0.0f};
    const Image field = MakeImage(this->kSize, this->kSize, [&](int32_t x, int32_t y, float* p) {
        p[0] = p[1] = 0.0f;
        if (x == 10 * K + 2 && y == 5 * K + 4)
            p[0] = a[0], p[1] = a[1];
        if (x == 20 * K && y == 20 * K + 2)
            p[0] = b[0], p[1] = b[1];
        if (x == 30 * K + 1 && y == 30 * K + 3)
            p[0] = p[1] = 0.03f;
    });
    const uint32_t velocity = this->Upload(field, NGL_R32_G32_B32_A32_FLOAT);
    const uint32_t color = this->Upload(Uniform(this->kSize, this->kSize, 0.5f, 0.5f, 0.5f), NGL_R8_G8_B8_A8_UNORM);
    this->Frame(color, velocity);

    const std::vector<float> tiles = this->TileMax();
    ASSERT_EQ(tiles.size(), size_t(this->kTiles * this->kTiles * 2)) << this->Log();
    for (uint32_t ty = 0; ty < this->kTiles; ++ty)
        for (uint32_t tx = 0; tx < this->kTiles; ++tx) {
            const float* t = &tiles[(ty * this->kTiles + tx) * 2];
            const float* expected = tx == 10 && ty == 5 ? a : tx == 20 && ty == 20 ? b : nullptr;
            EXPECT_EQ(t[0], expected ? expected[0] : 0.0f) << tx << ", " << ty;
            EXPECT_EQ(t[1], expected ? expected[1] : 0.0f) << tx << ", " << ty;
        }

    const float longest = this->blur.GetVelocityParams()->y;
    const Readback neighbor = this->Read(*this->blur.GetNeighborMaxTexture(), this->kTiles, this->kTiles);
    ASSERT_EQ(neighbor.width, this->kTiles);
    ASSERT_EQ(neighbor.height, this->kTiles);
    for (uint32_t ty = 0; ty < this->kTiles; ++ty)
        for (uint32_t tx = 0; tx < this->kTiles; ++tx) {
            const bool near_a = std::abs(int(tx) - 10) <= 1 && std::abs(int(ty) - 5) <= 1;
            const bool near_b = std::abs(int(tx) - 20) <= 1 && std::abs(int(ty) - 20) <= 1;
            const float* v = near_a ? a : near_b ? b : nullptr;
            const uint8_t* texel = neighbor.At(tx, ty);
            for (int c = 0; c < 2; ++c)
                EXPECT_NEAR(texel[c], this->Encoded(v ? v[c] : 0.0f, longest), kLevelTolerance)
                    << tx << ", " << ty << " channel " << c;
        }
}

TYPED_TEST(MotionBlurDriverTest, MovingPatternIsSmearedAlongItsMotionAndAStillOneIsKept)
{
    const int32_t size = this->kSize;
    const int32_t stripe = this->kStripe;
    // Red columns and green rows, 4 pixels on and 4 off.
    const Image pattern = MakeImage(size, size, [&](int32_t x, int32_t y, float* p) {
        p[0] = (x / stripe) % 2 ? 1.0f : 0.0f;
        p[1] = (y / stripe) % 2 ? 1.0f : 0.0f;
        p[2] = 0.0f;
    });
    const uint32_t color = this->Upload(pattern, NGL_R8_G8_B8_A8_UNORM);
    const float sideways = 0.025f;  // 6 pixels per frame, within the longest velocity
    const uint32_t moving = this->Upload(MakeImage(size, size, [&](int32_t, int32_t, float* p) {
                                             p[0] = sideways, p[1] = 0.0f;
                                         }),
                                         NGL_R32_G32_B32_A32_FLOAT);
    const uint32_t still = this->Upload(Uniform(size, size, 0.0f, 0.0f, 0.0f), NGL_R32_G32_B32_A32_FLOAT);

    this->Frame(color, still);
    const Readback kept = this->Read(*this->blur.GetOutputTexture(), size, size);
    ASSERT_EQ(kept.width, uint32_t(size));
    int differing = 0;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const uint8_t* texel = kept.At(x, y);
            const float* source = pattern.At(x, y);
            differing += std::abs(int(texel[0]) - int(source[0] * 255.0f)) > kLevelTolerance ||
                         std::abs(int(texel[1]) - int(source[1] * 255.0f)) > kLevelTolerance;
        }
    EXPECT_EQ(differing, 0) << "a still image passes unchanged\n" << this->Log();

    this->Frame(color, moving);
    const Readback smeared = this->Read(*this->blur.GetOutputTexture(), size, size);
    // Away from the borders: the red columns (across the motion) lose their contrast, the green
    // rows (along the motion) keep theirs.
    int red_min = 255, red_max = 0, green_changed = 0;
    for (int32_t y = 16; y < size - 16; ++y)
        for (int32_t x = 16; x < size - 16; ++x) {
            const uint8_t* texel = smeared.At(x, y);
            red_min = std::min(red_min, int(texel[0]));
            red_max = std::max(red_max, int(texel[0]));
            green_changed += std::abs(int(texel[1]) - int(pattern.At(x, y)[1] * 255.0f)) > kLevelTolerance;
        }
    EXPECT_GT(red_min, 40) << "dark columns take colour from their lit neighbours";
    EXPECT_LT(red_max, 215) << "lit columns take darkness from their neighbours";
    EXPECT_EQ(green_changed, 0) << "rows along the motion stay sharp";
    // The smear is the same on every row.
    for (int32_t y = 16; y < size - 16; ++y)
        EXPECT_NEAR(smeared.At(100, y)[0], smeared.At(100, 16)[0], kLevelTolerance) << y;
}

TYPED_TEST(MotionBlurDriverTest, EveryCandidateWorkGroupSizeGivesTheSameMaxima)
{
    // One moving pixel in the last tile and one in the first: the groups must cover the whole grid.
    constexpr int32_t K = 6;
    const int32_t last = int32_t(this->kTiles) - 1;
    const Image field = MakeImage(this->kSize, this->kSize, [&](int32_t x, int32_t y, float* p) {
        p[0] = p[1] = 0.0f;
        if (x == last * K && y == last * K)
            p[0] = 0.015f;
        if (x == 2 && y == 0)
            p[1] = 0.01f;
    });
    const uint32_t velocity = this->Upload(field, NGL_R32_G32_B32_A32_FLOAT);
    const uint32_t color = this->Upload(Uniform(this->kSize, this->kSize, 0.5f, 0.5f, 0.5f), NGL_R8_G8_B8_A8_UNORM);
    const float longest = this->blur.GetVelocityParams()->y;
    for (uint32_t size : {8u, 16u, 32u, 64u, 128u, 256u}) {
        this->blur.BuildTileMaxShader(size);
        if (size <= 32)
            this->blur.BuildNeighborMaxShader(size);
        this->Frame(color, velocity);
        const std::vector<float> tiles = this->TileMax();
        ASSERT_EQ(tiles.size(), size_t(this->kTiles * this->kTiles * 2)) << this->Log();
        EXPECT_EQ(tiles[1], 0.01f) << size;
        EXPECT_EQ(tiles[tiles.size() - 2], 0.015f) << size;
        const Readback neighbor = this->Read(*this->blur.GetNeighborMaxTexture(), this->kTiles, this->kTiles);
        EXPECT_NEAR(neighbor.At(last - 1, last - 1)[0], this->Encoded(0.015f, longest), kLevelTolerance) << size;
        EXPECT_NEAR(neighbor.At(1, 1)[1], this->Encoded(0.01f, longest), kLevelTolerance) << size;
    }

    // The measured search, kept to one candidate per pass on a software driver.
    WarmupHelper helper;
    helper.max_group_size_x = 8;
    this->blur.SetInputs(color, velocity, this->depth);
    EXPECT_EQ(this->blur.WarmUpNeighborMax(helper, 0), 8u);
    EXPECT_EQ(this->blur.WarmUpTileMax(helper, 0), 8u);
    EXPECT_TRUE(this->os->Logged("Best result: 8x8")) << this->Log();
    EXPECT_TRUE(this->os->Logged("Best result: 8 ")) << this->Log();
}

}  // namespace
}  // namespace VTRL::testing
