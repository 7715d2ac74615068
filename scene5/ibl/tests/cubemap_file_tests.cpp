// The cube-map file reader: header fields and their defaults, which headers it accepts, and the
// zero-filled tail of a cut file.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scene5/cubemap_file.h"

namespace VTRL {
namespace {

std::vector<uint8_t> Header(uint32_t width, uint32_t height, uint32_t mip_count)
{
    std::vector<uint8_t> bytes = WriteCubemapFile(width, mip_count, {});
    std::memcpy(bytes.data() + 24, &height, 4);
    return bytes;
}

// Face i of every level filled with the byte i + 1 (level-major, face-minor).
std::vector<std::vector<uint8_t>> Faces(uint32_t size, uint32_t mip_count)
{
    std::vector<std::vector<uint8_t>> images;
    for (uint32_t level = 0; level < mip_count; ++level) {
        for (uint32_t face = 0; face < 6; ++face)
            images.emplace_back(CubemapFaceBytes(size, level), static_cast<uint8_t>(images.size() + 1));
    }
    return images;
}

TEST(CubemapFile, WrittenFileReadsBackFaceByFace)
{
    const std::vector<std::vector<uint8_t>> faces = Faces(256, 9);
    const std::vector<uint8_t> file = WriteCubemapFile(256, 9, faces);
    const CubemapHeader header = ReadCubemapHeader(file.data(), file.size());
    EXPECT_EQ(header.version, CubemapHeader::kDefaultVersion);
    EXPECT_EQ(header.width, 256u);
    EXPECT_EQ(header.height, 256u);
    EXPECT_EQ(header.faces, 6u);
    EXPECT_EQ(header.mip_count, 9u);
    EXPECT_EQ(header.metadata_size, 0u);

    CubemapImages cube;
    ASSERT_TRUE(ReadCubemapImages(file.data(), file.size(), cube));
    EXPECT_EQ(cube.size, 256u);
    EXPECT_EQ(cube.mip_count, 9u);
    ASSERT_EQ(cube.images.size(), 54u);
    EXPECT_EQ(cube.images, faces);
    // The last level is 1 x 1.
    EXPECT_EQ(cube.images.back().size(), 4u);
}

TEST(CubemapFile, ShortHeaderKeepsTheDefaults)
{
    const std::vector<uint8_t> file = WriteCubemapFile(16, 5, {});
    const CubemapHeader header = ReadCubemapHeader(file.data(), 26);
    EXPECT_EQ(header.version, CubemapHeader::kDefaultVersion);
    EXPECT_EQ(header.pixel_format, kCubemapPixelFormat);
    // Height starts at 24 and is cut: every later field keeps its default.
    EXPECT_EQ(header.height, 1u);
    EXPECT_EQ(header.width, 1u);
    EXPECT_EQ(header.mip_count, 1u);
    EXPECT_EQ(header.faces, 1u);
    EXPECT_EQ(header.metadata_size, 0u);
}

TEST(CubemapFile, HeadersThatAreRefused)
{
    const struct
    {
        const char* name;
        uint32_t width, height, mips;
        bool accepted;
    } kCases[] = {
        {"square with a full chain", 256, 256, 9, true},
        {"one level", 64, 64, 1, true},
        {"non-square", 256, 128, 1, false},
        {"zero size", 0, 0, 1, false},
        {"no level", 16, 16, 0, false},
        {"one level too many", 256, 256, 10, false},
        {"40 levels", 1u << 20, 1u << 20, 40, false},
        {"2^30 texels a face", 1u << 15, 1u << 15, 1, false},
        {"side past the bound", kMaxCubemapSize * 2, kMaxCubemapSize * 2, 1, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CubemapHeader header;
        header.width = c.width;
        header.height = c.height;
        header.mip_count = c.mips;
        // A file that holds the whole first face.
        const size_t file_size = CubemapHeader::kSize + static_cast<size_t>(CubemapFaceBytes(c.width, 0));
        EXPECT_EQ(IsAcceptedCubemapHeader(header, file_size), c.accepted);
        const std::vector<uint8_t> file = Header(c.width, c.height, c.mips);
        CubemapImages cube;
        EXPECT_FALSE(ReadCubemapImages(file.data(), file.size(), cube));
        EXPECT_TRUE(cube.images.empty());
    }
}

TEST(CubemapFile, CutFileIsZeroFilledButMustHoldTheFirstFace)
{
    std::vector<uint8_t> file = WriteCubemapFile(4, 3, Faces(4, 3));
    // Level 0 face 0 (64 bytes of 1) and half of face 1 (32 bytes of 2) stay.
    file.resize(CubemapHeader::kSize + 64 + 32);
    CubemapImages cube;
    ASSERT_TRUE(ReadCubemapImages(file.data(), file.size(), cube));
    ASSERT_EQ(cube.images.size(), 18u);
    EXPECT_EQ(cube.images[0], std::vector<uint8_t>(64, 1));
    std::vector<uint8_t> half(64, 0);
    std::fill(half.begin(), half.begin() + 32, 2);
    EXPECT_EQ(cube.images[1], half);
    for (size_t i = 2; i < cube.images.size(); ++i)
        EXPECT_EQ(cube.images[i], std::vector<uint8_t>(cube.images[i].size(), 0)) << i;

    // Without the first whole face the header's sizes are not trusted.
    file.resize(CubemapHeader::kSize + 63);
    EXPECT_FALSE(ReadCubemapImages(file.data(), file.size(), cube));
}

}  // namespace
}  // namespace VTRL
