// The generated scene's alpha-tested colour maps (named by the materials whose opacity mode is the
// alpha test) and the share of texels that pass the test, level by level, in a block set's PVR
// files; the decoding of a block's alpha is the block format's test's.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace alpha_tested_maps {

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stems of the colour maps of the scene's alpha-tested materials ("leaves").
inline std::vector<std::string> AlphaTestedMaps(const std::filesystem::path& scene) {
    std::vector<std::string> maps;
    for (const auto& entry : std::filesystem::directory_iterator(scene / "materials")) {
        if (entry.path().extension() != ".json" ||
            ReadText(entry.path()).find("\"material_opacity_mode\": 1,") == std::string::npos) {
            continue;
        }
        std::filesystem::path lines = entry.path();
        const std::string text = ReadText(lines.replace_extension());
        const std::size_t colour = text.find("color ");
        if (colour == std::string::npos) continue;
        const std::size_t end = text.find_first_of(" \n", colour + 6);
        const std::string stem = std::filesystem::path(text.substr(colour + 6, end - colour - 6)).stem().string();
        if (std::find(maps.begin(), maps.end(), stem) == maps.end()) maps.push_back(stem);
    }
    std::sort(maps.begin(), maps.end());
    return maps;
}

// The test passes alpha of 128 and more (the materials' threshold of 0.5).
inline bool Passes(std::uint8_t alpha) { return alpha >= 128; }

// Decodes the 16 alpha values (rows first) of the block at `block`.
using AlphaDecoder = std::function<void(const std::uint8_t* block, std::uint8_t alpha[16])>;

struct Level {
    std::uint32_t width = 0;
    double coverage = 0;  // the share of texels that pass the test
};

// The levels of a PVR version 3 file of 16-byte blocks in the pixel format; none for another
// format.
inline std::vector<Level> LevelCoverage(const std::filesystem::path& pvrPath, std::uint32_t pixelFormat,
                                        const AlphaDecoder& decode) {
    const std::string pvr = ReadText(pvrPath);
    const auto u32 = [&](std::size_t offset) {
        std::uint32_t v = 0;
        std::memcpy(&v, pvr.data() + offset, 4);
        return v;
    };
    std::vector<Level> coverage;
    if (pvr.size() < 52 || u32(8) != pixelFormat) return coverage;
    const std::uint32_t height = u32(24), width = u32(28), levels = u32(44);
    std::size_t offset = 52 + u32(48);
    for (std::uint32_t level = 0; level < levels; ++level) {
        const std::uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
        const std::uint32_t blocksX = (w + 3) / 4, blocksY = (h + 3) / 4;
        if (offset + std::size_t{16} * blocksX * blocksY > pvr.size()) break;
        std::size_t passing = 0;
        for (std::uint32_t by = 0; by < blocksY; ++by) {
            for (std::uint32_t bx = 0; bx < blocksX; ++bx, offset += 16) {
                std::uint8_t alpha[16];
                decode(reinterpret_cast<const std::uint8_t*>(pvr.data() + offset), alpha);
                for (std::uint32_t i = 0; i < 16; ++i) {
                    const bool inside = bx * 4 + i % 4 < w && by * 4 + i / 4 < h;
                    passing += inside && Passes(alpha[i]) ? 1 : 0;
                }
            }
        }
        coverage.push_back({w, static_cast<double>(passing) / (static_cast<double>(w) * h)});
    }
    return coverage;
}

// Every level of the set's alpha-tested maps lets as many texels pass as the first level does,
// within 2% and half a row's share (a level of a few texels can come no closer). Levels of one
// block and less are left out: there the block's lossy alpha decides, over a few pixels on screen.
inline void ExpectCoverageKeptOverLevels(const std::filesystem::path& scene, const std::string& set,
                                         std::uint32_t pixelFormat, const AlphaDecoder& decode) {
    const std::vector<std::string> maps = AlphaTestedMaps(scene);
    ASSERT_FALSE(maps.empty());
    for (const std::string& map : maps) {
        const std::vector<Level> levels = LevelCoverage(scene / set / (map + ".pvr"), pixelFormat, decode);
        ASSERT_GE(levels.size(), 9u) << map << ": a mip chain with alpha";
        const double top = levels[0].coverage;
        EXPECT_GT(top, 0.05) << map << ": the map is cut out";
        EXPECT_LT(top, 0.95) << map << ": the map is cut out";
        for (std::size_t level = 1; level < levels.size() && levels[level].width > 4; ++level) {
            EXPECT_NEAR(levels[level].coverage, top, 0.02 + 0.5 / levels[level].width) << map << " level " << level;
        }
    }
}

}  // namespace alpha_tested_maps
