/*
 * Builds a 64 x 64 RGBA texture whose six mip levels are each one flat colour, so that the level a
 * sampler picks shows as a colour. DebugMipLevels makes the bytes on the CPU, and DebugMipTexture
 * hands them to GenTexture with a descriptor of the same size and level count.
 */
#include "scene5/debug_mip_texture.h"

#include <array>

#include "ngl/ngl_table.h"

namespace VTRL {
namespace {

constexpr uint32_t kSize = 64;
constexpr uint32_t kLevelCount = 6;

// R, G, B, A of each level, largest first.
constexpr std::array<std::array<uint8_t, 4>, kLevelCount> kLevelColors = {{
    {0, 0, 255, 204},
    {0, 127, 255, 102},
    {255, 255, 0, 0},
    {255, 178, 0, 51},
    {255, 76, 0, 153},
    {255, 0, 0, 204},
}};

}  // namespace

std::vector<std::vector<uint8_t>> DebugMipLevels()
{
    std::vector<std::vector<uint8_t>> levels(kLevelCount);
    for (uint32_t level = 0; level < kLevelCount; ++level) {
        // The side halves per level: 64, 32, 16, 8, 4, 2. The chain stops at 2 x 2, so level 5
        // holds 4 texels, 16 bytes.
        const uint32_t side = kSize >> level;
        levels[level].reserve(static_cast<size_t>(side) * side * 4);
        for (uint32_t texel = 0; texel < side * side; ++texel)
            levels[level].insert(levels[level].end(), kLevelColors[level].begin(), kLevelColors[level].end());
    }
    return levels;
}

uint32_t DebugMipTexture()
{
    NGL_texture_descriptor descriptor;
    descriptor.m_name = "debug_mip";
    descriptor.m_type = NGL_TEXTURE_2D;
    descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
    descriptor.m_wrap_mode = 1;
    descriptor.m_filter = 3;
    descriptor.m_num_levels = kLevelCount;
    descriptor.m_width = kSize;
    descriptor.m_height = kSize;
    std::vector<std::vector<uint8_t>> levels = DebugMipLevels();
    uint32_t texture = 0;
    GenTexture(texture, descriptor, &levels);
    return texture;
}

}  // namespace VTRL
