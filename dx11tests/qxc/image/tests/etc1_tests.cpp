// ETC1 blocks built bit by bit: both base-colour modes, the flip bit, the pixel-index order,
// clamping, and the block layout of the three image wrappers.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "dx11tests/etc1.h"

namespace {

using Block = std::array<std::uint8_t, 8>;
using Rgb = std::array<int, 3>;

// A block from its two 32-bit halves, stored high byte first.
Block MakeBlock(std::uint32_t high, std::uint32_t low) {
    Block block;
    for (int i = 0; i < 4; ++i) {
        // Shifts run 24, 16, 8, 0, so the result does not depend on the machine's byte order.
        block[i] = static_cast<std::uint8_t>(high >> (24 - 8 * i));
        block[4 + i] = static_cast<std::uint8_t>(low >> (24 - 8 * i));
    }
    return block;
}

// Individual mode: two 4-bit colours.
std::uint32_t Individual(Rgb first, Rgb second, unsigned table1, unsigned table2, bool flip) {
    std::uint32_t high = 0;
    for (int c = 0; c < 3; ++c) {
        // Both colours of a channel share a byte, the first in its upper half: red lands at bits
        // 28 and 24, green at 20 and 16, blue at 12 and 8. Bit 1 stays clear, which selects this
        // mode.
        high |= static_cast<std::uint32_t>(first[c]) << (28 - 8 * c) | static_cast<std::uint32_t>(second[c]) << (24 - 8 * c);
    }
    return high | table1 << 5 | table2 << 2 | (flip ? 1u : 0u);
}

// Differential mode: a 5-bit colour and a signed 3-bit delta per channel.
std::uint32_t Differential(Rgb base, Rgb delta, unsigned table1, unsigned table2, bool flip) {
    // Bit 1 marks the differential mode.
    std::uint32_t high = 2;
    for (int c = 0; c < 3; ++c) {
        // The mask keeps the low three bits of a negative delta, so -3 is stored as 5 and does not
        // overwrite the base colour above it.
        high |= static_cast<std::uint32_t>(base[c]) << (27 - 8 * c) |
                (static_cast<std::uint32_t>(delta[c]) & 7u) << (24 - 8 * c);
    }
    return high | table1 << 5 | table2 << 2 | (flip ? 1u : 0u);
}

// Expects a decoded 4 x 4 block of four bytes per pixel, so (3, 3) starts at byte 60. Alpha is
// left out and needs its own check.
Rgb PixelAt(const std::uint8_t* rgba, int x, int y) {
    const std::uint8_t* p = rgba + (y * 4 + x) * 4;
    return {p[0], p[1], p[2]};
}

// The halves differ in colour and in table, so swapping either one shows up. Without the flip bit
// the second half is the two right columns, with it the two bottom rows.
TEST(Etc1Block, IndividualColoursFillTheHalvesTheFlipBitChooses) {
    // 4-bit colours widen by repetition: 8 -> 136, 4 -> 68, 2 -> 34, 1 -> 17, 3 -> 51.
    // Index 0 everywhere adds the small positive modifier: 2 in table 0, 47 in table 7.
    const Rgb left = {136 + 2, 68 + 2, 34 + 2};
    const Rgb right = {17 + 47, 34 + 47, 51 + 47};
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "flipped" : "side by side");
        const Block block = MakeBlock(Individual({8, 4, 2}, {1, 2, 3}, 0, 7, flip), 0);
        std::uint8_t rgba[64];
        QXC::DecodeETC1Block(block.data(), rgba);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const bool second = flip ? y >= 2 : x >= 2;
                EXPECT_EQ(PixelAt(rgba, x, y), second ? right : left) << x << "," << y;
                EXPECT_EQ(rgba[(y * 4 + x) * 4 + 3], 255);
            }
        }
    }
}

// Green starts at 255 in both halves, so the +5 of table 1 is clamped away and no sum appears in
// its expected value. The two corners lie in different halves.
TEST(Etc1Block, DifferentialColoursAddASignedDelta) {
    // 5-bit 16 widens to 132; 16 - 3 = 13 to 107; 31 + 0 to 255; 1 + 3 = 4 to 33.
    const Block block = MakeBlock(Differential({16, 31, 1}, {-3, 0, 3}, 1, 1, false), 0);
    std::uint8_t rgba[64];
    QXC::DecodeETC1Block(block.data(), rgba);
    EXPECT_EQ(PixelAt(rgba, 0, 0), (Rgb{132 + 5, 255, 8 + 5}));
    EXPECT_EQ(PixelAt(rgba, 3, 3), (Rgb{107 + 5, 255, 33 + 5}));
}

// Each case gives one pixel a nonzero index, and the other fifteen must keep index 0, so a wrong
// bit order shows up at two places.
TEST(Etc1Block, IndicesRunDownTheColumnsAndPickTheirModifier) {
    // Grey 128 (individual 8 widens to 136); table 2 modifiers +9, +29, -9, -29 for indices 0..3.
    struct Case { int x; int y; unsigned index; int value; };
    const Case cases[] = {{1, 2, 1, 136 + 29}, {3, 0, 2, 136 - 9}, {0, 3, 3, 136 - 29}, {2, 1, 3, 136 - 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // Pixels are numbered down the columns: (1, 2) is number 6. The index's low bit sits at
        // that position and its high bit 16 places further up, so index 1 there makes the low word
        // 0x40.
        const int bit = c.x * 4 + c.y;
        const std::uint32_t low = (c.index >> 1) << (16 + bit) | (c.index & 1) << bit;
        const Block block = MakeBlock(Individual({8, 8, 8}, {8, 8, 8}, 2, 2, false), low);
        std::uint8_t rgba[64];
        QXC::DecodeETC1Block(block.data(), rgba);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const int expected = x == c.x && y == c.y ? c.value : 136 + 9;
                EXPECT_EQ(PixelAt(rgba, x, y), (Rgb{expected, expected, expected})) << x << "," << y;
            }
        }
    }
}

// Without clamping, 255 + 183 = 438 and 0 - 183 would wrap when stored in a byte.
TEST(Etc1Block, ChannelsClampAtBothEnds) {
    // Table 7 with index 1 (+183) on white and index 3 (-183) on black.
    const std::uint32_t everyPixelIndex1 = 0x0000ffff;
    const std::uint32_t everyPixelIndex3 = 0xffffffff;
    std::uint8_t rgba[64];
    QXC::DecodeETC1Block(MakeBlock(Individual({15, 15, 15}, {15, 15, 15}, 7, 7, false), everyPixelIndex1).data(), rgba);
    EXPECT_EQ(PixelAt(rgba, 2, 2), (Rgb{255, 255, 255}));
    QXC::DecodeETC1Block(MakeBlock(Individual({0, 0, 0}, {0, 0, 0}, 7, 7, false), everyPixelIndex3).data(), rgba);
    EXPECT_EQ(PixelAt(rgba, 2, 2), (Rgb{0, 0, 0}));
}

// Two blocks: red-ish, then green-ish, each of one colour (index 0, table 0: +2).
std::vector<std::uint8_t> TwoBlocks() {
    // 15 widens to 255 and stays there after +2, while 0 becomes 2, so the blocks decode to (255,
    // 2, 2) and (2, 255, 2).
    const Block first = MakeBlock(Individual({15, 0, 0}, {15, 0, 0}, 0, 0, false), 0);
    const Block second = MakeBlock(Individual({0, 15, 0}, {0, 15, 0}, 0, 0, false), 0);
    std::vector<std::uint8_t> bytes(first.begin(), first.end());
    bytes.insert(bytes.end(), second.begin(), second.end());
    return bytes;
}

// The same 16 bytes are read as 8 x 4 and as 4 x 8: the second block must land on the right in one
// and underneath in the other.
TEST(Etc1Image, BlocksFollowEachOtherAlongTheRows) {
    const std::vector<std::uint8_t> blocks = TwoBlocks();
    struct Case { unsigned width; unsigned height; };
    for (const Case c : {Case{8, 4}, Case{4, 8}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        std::vector<std::uint8_t> rgb(c.width * c.height * 3);
        QXC::DecodeETC1ToRGB888(blocks.data(), rgb.data(), c.width, c.height);
        for (unsigned y = 0; y < c.height; ++y) {
            for (unsigned x = 0; x < c.width; ++x) {
                const bool second = c.width == 8 ? x >= 4 : y >= 4;
                const std::uint8_t* p = rgb.data() + (y * c.width + x) * 3;
                EXPECT_EQ((Rgb{p[0], p[1], p[2]}), second ? (Rgb{2, 255, 2}) : (Rgb{255, 2, 2})) << x << "," << y;
            }
        }
    }
}

// The first and last pixels come from different blocks, and reading the last one at the very end
// of the buffer confirms the bytes per pixel.
TEST(Etc1Image, WrappersWriteTheirPixelSizes) {
    const std::vector<std::uint8_t> blocks = TwoBlocks();
    std::vector<std::uint8_t> rgba(8 * 4 * 4);
    QXC::DecodeETC1ToRGBA8888(blocks.data(), rgba.data(), 8, 4);
    EXPECT_EQ((std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + 4)), (std::vector<std::uint8_t>{255, 2, 2, 255}));
    EXPECT_EQ((std::vector<std::uint8_t>(rgba.end() - 4, rgba.end())), (std::vector<std::uint8_t>{2, 255, 2, 255}));

    std::vector<std::uint8_t> packed(8 * 4 * 2);
    QXC::DecodeETC1ToRGB565(blocks.data(), packed.data(), 8, 4);
    std::uint16_t first;
    std::uint16_t last;
    // Read in the machine's own byte order. The expected values are 31 << 11 = 63488 for the first
    // block and 63 << 5 = 2016 for the second, as the channels at 2 shift down to 0.
    std::memcpy(&first, packed.data(), 2);
    std::memcpy(&last, packed.data() + packed.size() - 2, 2);
    EXPECT_EQ(first, (255 >> 3) << 11 | (2 >> 2) << 5 | (2 >> 3));
    EXPECT_EQ(last, (2 >> 3) << 11 | (255 >> 2) << 5 | (2 >> 3));
}

TEST(Etc1Image, EdgesOfPartialBlocksAreDropped) {
    EXPECT_EQ(QXC::ETC1DataSize(4, 4), 8u);
    // Partial blocks count as whole ones: 6 x 5 needs 2 x 2 blocks of 8 bytes.
    EXPECT_EQ(QXC::ETC1DataSize(6, 5), 32u);
    const std::vector<std::uint8_t> blocks = TwoBlocks();
    // 6 x 2: both blocks of the row, their last two columns and rows dropped.
    std::vector<std::uint8_t> rgb(6 * 2 * 3 + 3, 0xee);
    // The picture takes 36 bytes, and the three after it are a guard that must still hold 0xee.
    // Byte 34 is the green of the last pixel, which comes from the second block.
    QXC::DecodeETC1ToRGB888(blocks.data(), rgb.data(), 6, 2);
    EXPECT_EQ(rgb[(1 * 6 + 5) * 3 + 1], 255);
    EXPECT_EQ(rgb[6 * 2 * 3], 0xee);
}

} // namespace
