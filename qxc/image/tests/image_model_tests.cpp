/*
 * Pins down the parts of Image that need no files: the default state, the sizes computed by the
 * constructor, the format queries and the format table. Formats are given as plain numbers, so
 * renumbering a code breaks these tests. The queries and the table are separate sources that do
 * not cover the same codes, and the constructor's results depend on both, which is why each is
 * checked on its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "qxc/image.h"
#include "qxc/image_format_table.h"

namespace {

using QXC::Image;

TEST(QxcImageModel, EmptyImage) {
    const Image image;
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.kind, 0);
    EXPECT_EQ(image.format, 0);
    EXPECT_EQ(image.dataSize, 0u);
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.layers, 0u);
    EXPECT_EQ(image.blockWidth, 1);
    EXPECT_EQ(image.blockHeight, 1);
    EXPECT_FALSE(image.srgb);
    EXPECT_TRUE(image.name.empty());
}

TEST(QxcImageModel, ConstructorSizesRowsFacesAndBlocks) {
    struct Case {
        unsigned width, height;
        int format;
        std::uint64_t pitch, face;
        int blockWidth, blockHeight;
    };
    // Formats 20 and 25 size a row in whole blocks: 256 pixels are 64 blocks of 8 or 16 bytes, so
    // 512 or 1024. The others use bits per pixel, rounded up to bytes: 10 pixels of format 26 take
    // 20 bits, hence 3 bytes, and 10 rows take 30.
    const Case cases[] = {
        {640, 480, 5, 1920, 921600, 1, 1},
        // A DXT1 block row counted once per pixel row.
        {256, 256, 20, 512, 131072, 4, 4},
        {256, 256, 25, 1024, 262144, 4, 4},
        {100, 10, 9, 200, 2000, 1, 1},
        // 12 bits rounded up.
        {3, 1, 16, 2, 2, 4, 4},
        {10, 10, 26, 3, 30, 16, 8},
        {10, 10, 22, 0, 0, 0, 0},
        // No table row: block 1 x 1 whatever the queries answer.
        {8, 8, 11, 0, 0, 1, 1},
        {8, 8, 14, 0, 0, 1, 1},
        {8, 8, 15, 0, 0, 1, 1},
        {8, 8, 3, 0, 0, 1, 1},
        {8, 8, 4, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " format " + std::to_string(c.format));
        const Image image(c.width, c.height, c.format);
        EXPECT_EQ(image.rowPitch, c.pitch);
        EXPECT_EQ(image.faceSize, c.face);
        EXPECT_EQ(image.dataSize, c.face);
        // This holds for the cases of size 0 as well, so a non-null pointer does not prove that
        // there are bytes to read.
        EXPECT_NE(image.data, nullptr);
        EXPECT_EQ(image.kind, QXC::IMAGE_2D);
        EXPECT_EQ(image.layers, 1u);
        EXPECT_EQ(image.mipCount, 0u);
        EXPECT_EQ(image.blockWidth, c.blockWidth);
        EXPECT_EQ(image.blockHeight, c.blockHeight);
    }
}

// Every code's answers: bits per pixel, block bits, block dimensions (0 = not answered).
TEST(QxcImageModel, FormatQueriesAnswerEveryCode) {
    struct Answer { unsigned bitsPerPixel; int blockBits; unsigned block; };
    // Codes not set below stay all zero, which stands for no answer from any of the three queries.
    Answer expected[36] = {};
    expected[4] = {0, 128, 1};
    expected[5] = {24, 24, 1};
    expected[6] = {24, 0, 0};
    expected[7] = {32, 32, 1};
    expected[8] = expected[9] = expected[10] = {16, 0, 0};
    expected[11] = {0, 128, 4};
    expected[12] = {0, 128, 5};
    expected[13] = {0, 128, 6};
    expected[14] = {0, 128, 8};
    expected[15] = {0, 32, 1};
    expected[16] = expected[17] = expected[18] = expected[20] = expected[21] = {4, 64, 4};
    expected[19] = {8, 128, 4};
    expected[23] = {8, 0, 0};
    expected[25] = {8, 128, 4};
    expected[26] = {2, 0, 0};
    expected[27] = {4, 0, 0};
    expected[33] = expected[34] = {8, 0, 0};
    expected[35] = {16, 0, 0};
    for (int code = 0; code < 36; ++code) {
        SCOPED_TRACE("format " + std::to_string(code));
        Image image;
        image.format = code;
        EXPECT_EQ(QXC::GetBitsPerPixel(static_cast<unsigned>(code)), expected[code].bitsPerPixel);
        EXPECT_EQ(image.GetBlockBits(), expected[code].blockBits);
        // 77 is an answer no format gives, so finding it afterwards proves that GetBlockDimensions
        // left its outputs alone. Callers therefore have to initialise them.
        unsigned width = 77;
        unsigned height = 77;
        std::int32_t depth = 77;
        image.GetBlockDimensions(width, height, depth);
        if (expected[code].block == 0) {
            EXPECT_EQ(width, 77u);
            EXPECT_EQ(height, 77u);
            EXPECT_EQ(depth, 77);
        } else {
            EXPECT_EQ(width, expected[code].block);
            EXPECT_EQ(height, expected[code].block);
            EXPECT_EQ(depth, 1);
        }
    }
    // The first code past the last one and a far larger one give 0 instead of reading beyond the
    // known range.
    EXPECT_EQ(QXC::GetBitsPerPixel(36), 0u);
    EXPECT_EQ(QXC::GetBitsPerPixel(1000), 0u);
}

TEST(QxcImageModel, FormatTableKeepsItsRowOrderAndEndRow) {
    // Rows are compared by position, so a new format has to be added here at the same place, with
    // the end row 0 kept last.
    const int order[] = {5, 6, 7, 8, 9, 10, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 0};
    ASSERT_EQ(std::size(order), static_cast<std::size_t>(QXC::kImageFormatTableSize));
    for (int i = 0; i < QXC::kImageFormatTableSize; ++i) {
        EXPECT_EQ(QXC::kImageFormatTable[i].format, order[i]) << "row " << i;
    }
    EXPECT_STREQ(QXC::kImageFormatTable[QXC::kImageFormatTableSize - 1].name, "NOT SUPPORTED");
    EXPECT_STREQ(QXC::FindImageFormatInfo(17)->name, "ETC2 RGB");
    EXPECT_STREQ(QXC::FindImageFormatInfo(21)->name, "DXT1");
    // Code 18 has no row although the queries above answer for it, and 0 is not found although the
    // end row carries it.
    EXPECT_EQ(QXC::FindImageFormatInfo(18), nullptr);
    EXPECT_EQ(QXC::FindImageFormatInfo(0), nullptr);
}

} // namespace
