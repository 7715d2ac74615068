// The generator's DXT5 blocks, decoded back by libsquish and compared with their texels: each
// kind of block within its stated error, gradients and mixed colours included, for colour and
// data maps alike (errors per channel, unweighted). A ramp of 16 steps keeps 4 palette entries,
// so its error is up to half the distance between two entries.
#include <gtest/gtest.h>

#include <png.h>
#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "alpha_tested_maps.h"
#include "block_cases.h"
#include "dxt5.h"

namespace {

using namespace block_cases;
using Texels = std::uint8_t[16][4];

struct Errors {
    double rms = 0;
    int largest = 0;
};

// The errors of channels [first, first + count).
Errors Measure(const Texels& texels, const Texels& decoded, int first, int count) {
    double sum = 0;
    int largest = 0, measured = 0;
    for (int i = 0; i < 16; ++i) {
        for (int c = first; c < first + count; ++c) {
            const int d = std::abs(static_cast<int>(decoded[i][c]) - texels[i][c]);
            sum += d * d;
            largest = std::max(largest, d);
            ++measured;
        }
    }
    return {std::sqrt(sum / measured), largest};
}

void EncodeAndDecode(const Case& c, Shipped::Dxt5Content content, Texels& texels, Texels& decoded) {
    for (int i = 0; i < 16; ++i) c.texel(i % 4, i / 4, texels[i]);
    const Shipped::Dxt5Block block = Shipped::EncodeDxt5(texels, content);
    squish::Decompress(&decoded[0][0], block.data(), squish::kDxt5);
}

int Ramp(int from, int to, int step, int steps) { return from + (to - from) * step / (steps - 1); }

TEST(ShippedDxt5, ColourBlocksDecodeCloseToTheirTexels) {
    const Case cases[] = {
        {"flat grey", [](int, int, std::uint8_t t[4]) { Set(t, 128, 128, 128); }, 0, 0},
        {"black", [](int, int, std::uint8_t t[4]) { Set(t, 0, 0, 0); }, 0, 0},
        {"white", [](int, int, std::uint8_t t[4]) { Set(t, 255, 255, 255); }, 0, 0},
        {"two colours side by side", [](int x, int, std::uint8_t t[4]) { x < 2 ? Set(t, 200, 40, 40) : Set(t, 40, 60, 210); }, 4, 6},
        {"two colours checkered", [](int x, int y, std::uint8_t t[4]) { (x + y) % 2 ? Set(t, 30, 160, 60) : Set(t, 250, 240, 200); }, 4, 6},
        {"grey ramp", [](int x, int y, std::uint8_t t[4]) { const int v = Ramp(40, 190, x + 4 * y, 16); Set(t, v, v, v); }, 13, 20},
        {"ramp of opposed channels", [](int x, int, std::uint8_t t[4]) { Set(t, Ramp(40, 220, x, 4), 90, Ramp(220, 40, x, 4)); }, 4, 6},
        {"diagonal ramp between hues", [](int x, int y, std::uint8_t t[4]) {
             Set(t, Ramp(180, 60, x + y, 7), Ramp(60, 170, x + y, 7), Ramp(90, 40, x + y, 7));
         }, 10, 18},
        {"normal-map bumps", [](int x, int y, std::uint8_t t[4]) { Set(t, 128 + 20 * (x - 1), 128 - 15 * (y - 2), 240); }, 12, 28},
        {"noise", [](int x, int y, std::uint8_t t[4]) {
             const std::uint32_t h = Hash(static_cast<std::uint32_t>(x + 4 * y));
             Set(t, 60 + static_cast<int>(h % 120), 60 + static_cast<int>((h >> 8) % 120), 60 + static_cast<int>((h >> 16) % 120));
         }, 30, 70},
    };
    for (const Case& c : cases) {
        for (const auto content : {Shipped::Dxt5Content::Data, Shipped::Dxt5Content::Colour}) {
            const char* kind = content == Shipped::Dxt5Content::Data ? " (data)" : " (colour)";
            Texels texels, decoded;
            EncodeAndDecode(c, content, texels, decoded);
            const Errors e = Measure(texels, decoded, 0, 3);
            EXPECT_LE(e.rms, c.rms) << c.name << kind;
            EXPECT_LE(e.largest, c.largest) << c.name << kind;
        }
    }
}

TEST(ShippedDxt5, AlphaBlocksDecodeCloseToTheirTexels) {
    for (const Case& c : AlphaCases()) {
        Texels texels, decoded;
        EncodeAndDecode(c, Shipped::Dxt5Content::Data, texels, decoded);
        const Errors e = Measure(texels, decoded, 3, 1);
        EXPECT_LE(e.rms, c.rms) << c.name;
        EXPECT_LE(e.largest, c.largest) << c.name;
    }
}

std::vector<std::uint8_t> ReadRgba(const std::filesystem::path& path, std::uint32_t& width, std::uint32_t& height) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    std::vector<std::uint8_t> pixels;
    if (png_image_begin_read_from_file(&png, path.c_str())) {
        png.format = PNG_FORMAT_RGBA;
        pixels.resize(PNG_IMAGE_SIZE(png));
        if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
    }
    width = png.width;
    height = png.height;
    png_image_free(&png);
    return pixels;
}

std::uint32_t U32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// Every map of the generated DXT5 set against the same map in the 888 set: a PVR version 3 file of
// DXT5 blocks with the whole mip chain, whose first level decodes close to the PNG's texels. Each
// map stays within 14 RMS in colour (most measure 1.3 to 2.9; the busiest, the weave's normal
// map, 12.4) and 6 in alpha (at most 4.7), the mean of the maps' colour RMS within 2.5 (1.8):
// a block out of place, a swapped channel or a worse encoder shows.
TEST(ShippedDxt5, GeneratedMapsDecodeCloseToTheirUncompressedSet) {
    const std::filesystem::path scene = VANTREL_SHIPPED_SCENE;
    int maps = 0;
    double colourRmsSum = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scene / "images_DXT5")) {
        if (entry.path().extension() != ".pvr") continue;
        const std::string name = entry.path().stem().string();
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> pvr((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(pvr.size(), 52u) << name;
        EXPECT_EQ(U32(pvr, 0), 0x03525650u) << name;
        EXPECT_EQ(U32(pvr, 8), 11u) << name << ": pixel format";
        const std::uint32_t height = U32(pvr, 24), width = U32(pvr, 28), levels = U32(pvr, 44);
        const std::size_t data = 52 + U32(pvr, 48);
        std::size_t expected = data;
        std::uint32_t chain = 0;
        for (std::uint32_t w = width, h = height; ; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
            expected += static_cast<std::size_t>(squish::GetStorageRequirements(static_cast<int>(w), static_cast<int>(h), squish::kDxt5));
            ++chain;
            if (w == 1 && h == 1) break;
        }
        EXPECT_EQ(levels, chain) << name << ": mip levels";
        EXPECT_EQ(pvr.size(), expected) << name << ": file size";

        std::uint32_t sourceWidth = 0, sourceHeight = 0;
        const std::vector<std::uint8_t> source = ReadRgba(scene / "images_888" / (name + ".png"), sourceWidth, sourceHeight);
        ASSERT_FALSE(source.empty()) << name << ": no PNG in the 888 set";
        ASSERT_EQ(sourceWidth, width) << name;
        ASSERT_EQ(sourceHeight, height) << name;
        std::vector<std::uint8_t> decoded(source.size());
        squish::DecompressImage(decoded.data(), static_cast<int>(width), static_cast<int>(height), pvr.data() + data, squish::kDxt5);
        double colour = 0, alpha = 0;
        for (std::size_t i = 0; i < source.size(); ++i) {
            const double d = static_cast<double>(decoded[i]) - static_cast<double>(source[i]);
            (i % 4 == 3 ? alpha : colour) += d * d;
        }
        const double texels = static_cast<double>(source.size() / 4);
        const double colourRms = std::sqrt(colour / (3 * texels)), alphaRms = std::sqrt(alpha / texels);
        EXPECT_LE(colourRms, 14.0) << name;
        EXPECT_LE(alphaRms, 6.0) << name;
        colourRmsSum += colourRms;
        ++maps;
    }
    EXPECT_GE(maps, 40);
    EXPECT_LE(colourRmsSum / maps, 2.5);
}

// Leaves stay as dense in the small levels as in the first: the alpha-tested maps' decoded
// levels keep the first level's coverage.
TEST(ShippedDxt5, AlphaTestedMapsKeepTheirCoverageInEveryLevel) {
    alpha_tested_maps::ExpectCoverageKeptOverLevels(VANTREL_SHIPPED_SCENE, "images_DXT5", 11,
                                                    [](const std::uint8_t* block, std::uint8_t alpha[16]) {
        std::uint8_t rgba[16][4];
        squish::Decompress(&rgba[0][0], block, squish::kDxt5);
        for (int i = 0; i < 16; ++i) alpha[i] = rgba[i][3];
    });
}

} // namespace
