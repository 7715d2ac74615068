// The ETC1 and BC1 encoders, judged by decoding what they write: ETC1 with the library's own
// decoder, BC1 with the four-colour decoding below.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "dx11tests/block_encoders.h"
#include "dx11tests/etc1.h"
#include "bc1_decoder.h"

namespace {

using Block = std::vector<std::uint8_t>; // 16 R, G, B, A pixels in row order
using dx11::testing::DecodeBC1Block;

Block DecodeETC1(const std::uint8_t* bytes) {
    Block pixels(64);
    QXC::DecodeETC1Block(bytes, pixels.data());
    return pixels;
}

int LargestError(const Block& a, const Block& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i % 4 != 3) {
            largest = std::max(largest, std::abs(a[i] - b[i]));
        }
    }
    return largest;
}

Block Pixels(const std::vector<std::vector<int>>& colours) {
    Block block;
    for (const std::vector<int>& c : colours) {
        block.insert(block.end(), {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                   static_cast<std::uint8_t>(c[2]), 255});
    }
    return block;
}

// A block of the colour at (x, y), row order.
template <class Colour>
Block Pattern(Colour colour) {
    std::vector<std::vector<int>> colours;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            colours.push_back(colour(x, y));
        }
    }
    return Pixels(colours);
}

struct Case {
    const char* name;
    Block pixels;
    int etc1Error; // largest channel error allowed after ETC1
    int bc1Error;  // and after BC1
};

std::vector<Case> Cases() {
    using C = std::vector<int>;
    return {
        {"flat colour", Pattern([](int, int) {
             return C{200, 40, 90};
         }),
         8, 4},
        // Colours that 5:6:5 holds exactly survive BC1 unchanged.
        {"two 565 colours", Pattern([](int x, int y) {
             return (x + y) % 2 ? C{255, 0, 0} : C{0, 0, 255};
         }),
         255, 0},
        {"left and right halves", Pattern([](int x, int) {
             return x < 2 ? C{250, 250, 250} : C{20, 120, 20};
         }),
         12, 60},
        {"top and bottom halves", Pattern([](int, int y) {
             return y < 2 ? C{30, 30, 200} : C{220, 200, 10};
         }),
         12, 60},
        // Sixteen greys over 60 steps meet four BC1 colours 20 apart: up to 10 off, and the end
        // points' rounding.
        {"grey ramp", Pattern([](int x, int y) {
             return C{x * 16 + y * 4 + 60, x * 16 + y * 4 + 60, x * 16 + y * 4 + 60};
         }),
         12, 12},
    };
}

TEST(BlockEncoders, DecodedBlocksStayCloseToTheirPixels) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::uint8_t etc1[8];
        std::uint8_t bc1[8];
        dx11::EncodeETC1Block(c.pixels.data(), etc1);
        dx11::EncodeBC1Block(c.pixels.data(), bc1);
        EXPECT_LE(LargestError(DecodeETC1(etc1), c.pixels), c.etc1Error);
        EXPECT_LE(LargestError(DecodeBC1Block(bc1), c.pixels), c.bc1Error);
    }
}

TEST(BlockEncoders, Etc1SplitsAlongTheEdgeOfTheBlock) {
    // Two flat halves are reproduced to within the base colours' quantisation only when the
    // split runs the right way: left/right and top/bottom each need their own flip bit.
    const Block leftRight = Pattern([](int x, int) { return std::vector<int>{x < 2 ? 240 : 16, 128, 64}; });
    const Block topBottom = Pattern([](int, int y) { return std::vector<int>{64, y < 2 ? 240 : 16, 128}; });
    std::uint8_t block[8];
    dx11::EncodeETC1Block(leftRight.data(), block);
    EXPECT_EQ(block[3] & 1, 0);
    EXPECT_LE(LargestError(DecodeETC1(block), leftRight), 8);
    dx11::EncodeETC1Block(topBottom.data(), block);
    EXPECT_EQ(block[3] & 1, 1);
    EXPECT_LE(LargestError(DecodeETC1(block), topBottom), 8);
}

TEST(BlockEncoders, PicturesAreEncodedBlockRowByBlockRowWithTheirEdgesRepeated) {
    // 6 x 5 pixels make 2 x 2 blocks. Each block has a colour of its own (one 5:6:5 holds
    // exactly), the last column is white and the last row black, so the blocks on the right
    // and at the bottom show only by repeating that column and row whether the edges were
    // repeated.
    const std::uint8_t blockColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    dx11::RgbaPicture picture{6, 5, std::vector<std::uint8_t>(6 * 5 * 4)};
    for (unsigned y = 0; y < 5; ++y) {
        for (unsigned x = 0; x < 6; ++x) {
            const std::uint8_t* colour = blockColours[(y / 4) * 2 + x / 4];
            const std::uint8_t white[3] = {255, 255, 255};
            const std::uint8_t black[3] = {0, 0, 0};
            std::copy_n(y == 4 ? black : x == 5 ? white : colour, 3, picture.at(x, y));
            picture.at(x, y)[3] = 255;
        }
    }
    const std::vector<std::uint8_t> bc1 = dx11::EncodeBC1(picture);
    const std::vector<std::uint8_t> etc1 = dx11::EncodeETC1(picture);
    ASSERT_EQ(bc1.size(), 4u * 8);
    ASSERT_EQ(etc1.size(), 4u * 8);
    for (unsigned by = 0; by < 2; ++by) {
        for (unsigned bx = 0; bx < 2; ++bx) {
            SCOPED_TRACE(::testing::Message() << "block " << bx << ", " << by);
            Block expected;
            for (unsigned i = 0; i < 16; ++i) {
                const std::uint8_t* p = picture.at(std::min(bx * 4 + i % 4, 5u), std::min(by * 4 + i / 4, 4u));
                expected.insert(expected.end(), p, p + 4);
            }
            EXPECT_EQ(DecodeBC1Block(&bc1[(by * 2 + bx) * 8]), expected);
            // The top right block is the only one of two colours.
            if (by == 1 || bx == 0) {
                EXPECT_LE(LargestError(DecodeETC1(&etc1[(by * 2 + bx) * 8]), expected), 8);
            }
        }
    }
}

} // namespace
