// The compute motion blur after the scene's resize that follows the warm-up: all three passes
// take the new size's tile size, sizes and group counts, and the two compute shaders keep the
// work-group sizes the warm-up chose.
#include <algorithm>
#include <string>
#include <vector>

#include "postfx_fixture.h"
#include "scene5/compute_motion_blur.h"
#include "scene5/warmup_helper.h"

namespace VTRL::testing {
namespace {

using ngl::Slot;

// Division rounded up, for group counts that must cover a partly filled last group: 50 tiles in
// groups of 16 give (50 + 15) / 16 = 4. The divisor must not be zero, and a + b - 1 must fit in 32
// bits.
uint32_t CeilDiv(uint32_t a, uint32_t b)
{
    return (a + b - 1) / b;
}

// The compute shaders' integer defines carry the u suffix, and they are compared as text, so "16"
// would not match "16u".
std::string Unsigned(uint32_t value)
{
    return std::to_string(value) + "u";
}

class MotionBlurResizeTest : public PostfxRecordingTest
{
};

// Runs the order Init, warm-up, Setup. The group sizes returned by the warm-up are kept and
// compared after Setup, which has to rebuild the shaders for the new size without falling back to
// other group sizes.
TEST_F(MotionBlurResizeTest, EveryPassFollowsTheNewSizeAtTheWarmUpsGroupSizes)
{
    const struct
    {
        const char* name;
        uint32_t width, height, new_width, new_height;
        // The warm-up's "wg_sizes" overrides; empty measures the sizes.
        const char* overrides;
        // K, tiles and, for the tile-max shader, the side of a tile in the velocity image.
        uint32_t tile, tiles_x, tiles_y, side;
    } kCases[] = {
        {"full HD to 800 x 600, set sizes", 1920, 1080, 800, 600, "mb_tile_max 64, mb_neighbor_max 16", 16, 50, 37, 8},
        {"640 x 360 to 1024 x 768, measured sizes", 640, 360, 1024, 768, "", 21, 48, 36, 11},
        {"tiny to portrait full HD, set sizes", 3, 2, 1080, 1920, "mb_tile_max 256, mb_neighbor_max 32", 30, 36, 64,
         15},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ComputeMotionBlur blur;
        blur.Init(&shapes, c.width, c.height, 8);
        // Only the velocity, the second argument, is set; the gather pass that needs colour and
        // depth is not rendered in this test.
        blur.SetInputs(0, 5, 0);
        WarmupHelper helper;
        helper.ParseOverrides(c.overrides);
        const uint32_t neighbor_size = blur.WarmUpNeighborMax(helper, 0);
        const uint32_t tile_size = blur.WarmUpTileMax(helper, 0);

        blur.Setup(c.new_width, c.new_height);
        // These are ASSERTs because the expected defines and dispatches below are built from the
        // same numbers.
        ASSERT_EQ(blur.GetTileSize(), c.tile);
        ASSERT_EQ(blur.GetTilesX(), c.tiles_x);
        ASSERT_EQ(blur.GetTilesY(), c.tiles_y);
        EXPECT_EQ(blur.GetTileMaxGroupSize(), tile_size);
        EXPECT_EQ(blur.GetNeighborMaxGroupSize(), neighbor_size);

        // The shader ids are fetched after Setup, so the descriptors are those in use at the new
        // size.
        const ShaderDescriptor& tile_max = Descriptor(blur.GetTileMaxShader());
        EXPECT_EQ(tile_max.WorkgroupSizeX(), tile_size);
        // PASS_COUNT is the number of rounds a group needs for all samples of its tile: 64 samples
        // at group size 64 take one, and so do 225 at 256. STEP_UV is two pixels in texture
        // coordinates, 2 / 800 = 0.0025 across in the first case.
        const std::pair<const char*, std::string> kTileMaxDefines[] = {
            {"K", Unsigned(c.tile)},
            {"K_PER_DS", Unsigned(c.side)},
            {"SAMPLE_COUNT", Unsigned(c.side * c.side)},
            {"PASS_COUNT", Unsigned(CeilDiv(c.side * c.side, tile_size))},
            {"GBUFFER_WIDTH", Unsigned(c.new_width)},
            {"GBUFFER_HEIGHT", Unsigned(c.new_height)},
            {"STEP_UV", "float2(" + FormatDefineFloat(2.0f / float(c.new_width)) + ", " +
                            FormatDefineFloat(2.0f / float(c.new_height)) + ")"},
        };
        for (const auto& [name, value] : kTileMaxDefines)
            EXPECT_EQ(tile_max.Defines().at(name), value) << name;
        const ShaderDescriptor& neighbor_max = Descriptor(blur.GetNeighborMaxShader());
        EXPECT_EQ(neighbor_max.WorkgroupSizeX(), neighbor_size);
        EXPECT_EQ(neighbor_max.WorkgroupSizeY(), neighbor_size);
        EXPECT_EQ(neighbor_max.Defines().at("NEIGHBOR_MAX_TEX_WIDTH"), Unsigned(c.tiles_x));
        EXPECT_EQ(neighbor_max.Defines().at("NEIGHBOR_MAX_TEX_HEIGHT"), Unsigned(c.tiles_y));
        // This define is written without the u suffix, unlike the compute shaders' sizes.
        EXPECT_EQ(Descriptor(blur.GetBlurShader()).Defines().at("VP_WIDTH"), std::to_string(c.new_width));

        // The next frame's dispatches: one tile-max group per tile, neighbour-max groups of g x g.
        backend->ClearCalls();
        ::BeginCommandBuffer(0);
        blur.RunTileMax(0);
        blur.RunNeighborMax(0);
        const std::vector<std::string> dispatches = TextsOf(Slot::Dispatch);
        ASSERT_EQ(dispatches.size(), 2u);
        const std::string tile_max_dispatch = "Dispatch(" + std::to_string(blur.GetTileMaxJob()) + ", " +
                                              std::to_string(blur.GetTileMaxShader()) + ", " +
                                              std::to_string(c.tiles_x) + ", " + std::to_string(c.tiles_y) + ", 1";
        // With start position 0, rfind matches only at the beginning, so this is a prefix test and
        // leaves the rest of the recorded text open.
        EXPECT_EQ(dispatches[0].rfind(tile_max_dispatch, 0), 0u) << dispatches[0];
        // In the first case 50 x 37 tiles in groups of 16 x 16 need 4 x 3 groups.
        const std::string neighbor_max_dispatch = "Dispatch(" + std::to_string(blur.GetNeighborMaxJob()) + ", " +
                                                  std::to_string(blur.GetNeighborMaxShader()) + ", " +
                                                  std::to_string(CeilDiv(c.tiles_x, neighbor_size)) + ", " +
                                                  std::to_string(CeilDiv(c.tiles_y, neighbor_size)) + ", 1";
        EXPECT_EQ(dispatches[1].rfind(neighbor_max_dispatch, 0), 0u) << dispatches[1];
    }
}

// Before Init has built the compute shaders, Setup leaves them to Init.
TEST_F(MotionBlurResizeTest, SetupBeforeInitBuildsNoComputeShader)
{
    ComputeMotionBlur blur;
    blur.Setup(640, 360);
    EXPECT_EQ(blur.GetTileMaxShader(), 0u);
    EXPECT_EQ(blur.GetNeighborMaxShader(), 0u);
    // The group counts stay zero as well, along with the shaders whose work-group sizes they
    // depend on.
    EXPECT_EQ(blur.GetTileMaxGroupsX(), 0u);
    EXPECT_EQ(blur.GetNeighborMaxGroupsX(), 0u);
}

}  // namespace
}  // namespace VTRL::testing
