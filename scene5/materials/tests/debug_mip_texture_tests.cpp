/*
 * Checks the debug mip texture without a driver: the bytes of each level against the test's own
 * copy of the colours, and the one GenTexture call that DebugMipTexture makes, as text from a
 * recording back end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ngl/ngl_ids.h"
#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "scene5/debug_mip_texture.h"

namespace VTRL {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends the texel count times, without padding: a 4-byte texel and a count of 4 give 16 bytes.
Bytes Repeat(const Bytes& texel, size_t count)
{
    Bytes bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.insert(bytes.end(), texel.begin(), texel.end());
    return bytes;
}

TEST(DebugMipTextureTest, EveryLevelIsOneColourOfItsSize)
{
    const std::vector<Bytes> kColors = {
        {0, 0, 255, 204}, {0, 127, 255, 102}, {255, 255, 0, 0}, {255, 178, 0, 51}, {255, 76, 0, 153}, {255, 0, 0, 204},
    };
    const std::vector<Bytes> levels = DebugMipLevels();
    ASSERT_EQ(levels.size(), 6u);
    for (size_t level = 0; level < levels.size(); ++level) {
        SCOPED_TRACE(level);
        const size_t side = 64u >> level;
        EXPECT_EQ(levels[level], Repeat(kColors[level], side * side));
    }
    EXPECT_EQ(levels[5], Repeat({255, 0, 0, 204}, 4));
}

TEST(DebugMipTextureTest, CreatedAsA64By64TextureOfSixLevels)
{
    ngl::testing::RecordingBackend backend;
    NGL_context_descriptor descriptor;
    descriptor.m_api = NGL_OPENGL;
    ASSERT_TRUE(CreateContext(descriptor));
    // Drops what creating the context recorded, so that the single call expected below is the
    // texture's.
    backend.ClearCalls();

    const uint32_t texture = DebugMipTexture();
    EXPECT_NE(texture, NGL_REFUSED_ID);
    ASSERT_EQ(backend.CallTexts().size(), 1u);
    // Six subresources match the six levels, and the text must end in the same id that
    // DebugMipTexture returned.
    EXPECT_EQ(backend.CallTexts()[0], "GenTexture(0, debug_mip, 0, 10, 64x64x1, 6, 1, false, 6 subresources) = true, " +
                                          std::to_string(texture));
    DestroyContext();
}

}  // namespace
}  // namespace VTRL
