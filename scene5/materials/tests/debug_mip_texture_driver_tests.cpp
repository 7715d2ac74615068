// The debug mip texture created by the OpenGL back end on llvmpipe: every level is read back
// from the driver and compared with its colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ngl/ngl_ids.h"
#include "ngl/ngl_table.h"
#include "ngl/testing/driver_context.h"
#include "scene5/debug_mip_texture.h"

namespace VTRL {
namespace {

// Takes DebugMipLevels as the expected data, so the loop proves that the upload kept the bytes,
// not that the colours are right; the literal bytes at the end settle that for the last level.
TEST(DebugMipTextureDriverTest, EveryLevelReadsBackInItsColour)
{
    ngl::testing::DriverContext context(ngl::testing::Driver::Llvmpipe, 64, 64);
    ASSERT_TRUE(context.Created()) << "run under xvfb-run\n" << context.MessagesText();

    const uint32_t texture = DebugMipTexture();
    // A refused texture has no content to read, so the test stops here.
    ASSERT_NE(texture, NGL_REFUSED_ID);
    const std::vector<std::vector<uint8_t>> expected = DebugMipLevels();
    for (uint32_t level = 0; level < 6; ++level) {
        SCOPED_TRACE(level);
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint8_t> texels;
        ASSERT_TRUE(::GetTextureContent(texture, level, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_SHADER_RESOURCE, &width,
                                        &height, &texels));
        // The driver reports the size of the level itself: 64 for level 0, 64 >> 5 = 2 for level
        // 5.
        EXPECT_EQ(width, 64u >> level);
        EXPECT_EQ(height, 64u >> level);
        EXPECT_EQ(texels, expected[level]);
    }
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> smallest;
    // Level 5 is 2 x 2, hence four times the texel {255, 0, 0, 204}.
    ASSERT_TRUE(::GetTextureContent(texture, 5, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_SHADER_RESOURCE, &width, &height,
                                    &smallest));
    EXPECT_EQ(smallest, (std::vector<uint8_t>{255, 0, 0, 204, 255, 0, 0, 204, 255, 0, 0, 204, 255, 0, 0, 204}));

    // Checked last, after the upload and the read-backs have run.
    EXPECT_EQ(ngl::testing::DriverContext::Complaints(), std::vector<std::string>{});
}

}  // namespace
}  // namespace VTRL
