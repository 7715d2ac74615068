/*
 * Turns 8-byte blocks into pixels in two layers. DecodeETC1Block expands one block into a 64-byte
 * RGBA scratch buffer; DecodeBlocks walks the block grid, drops what lies past the image's edge
 * and hands the remaining pixels to a small writer for each output format. Nothing is stored
 * between calls and no buffer length is checked, so callers size the input with ETC1DataSize and
 * the output as width x height x bytes per pixel.
 */
#include "dx11tests/etc1.h"

#include <algorithm>
#include <cstring>

namespace QXC {

namespace {

// Intensity modifiers by table selector, in the order of the 2-bit pixel indices.
constexpr int kModifiers[8][4] = {
    {2, 8, -2, -8},      {5, 17, -5, -17},    {9, 29, -9, -29},    {13, 42, -13, -42},
    {18, 60, -18, -60},  {24, 80, -24, -80},  {33, 106, -33, -106}, {47, 183, -47, -183},
};

// Repeats the four bits in both halves of the byte, so 0 stays 0, 10 becomes 170 and 15 becomes
// 255. The mask lets callers pass a shifted word with higher bits still set.
int Extend4(std::uint32_t value) {
    value &= 0xf;
    return static_cast<int>(value << 4 | value);
}

// Out-of-range differential sums wrap within five bits.
int Extend5(std::uint32_t value) {
    value &= 0x1f;
    return static_cast<int>(value << 3 | value >> 2);
}

std::uint8_t Clamp(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Built from shifts, so the bit positions used below are the same on any host byte order.
std::uint32_t ReadBigEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

// Calls put(x, y, rgba) for every image pixel of every block.
template <typename Put>
void DecodeBlocks(const std::uint8_t* blocks, unsigned width, unsigned height, Put put) {
    const unsigned blocksAcross = (width + 3) / 4;
    const unsigned blocksDown = (height + 3) / 4;
    std::uint8_t rgba[64];
    for (unsigned by = 0; by < blocksDown; ++by) {
        for (unsigned bx = 0; bx < blocksAcross; ++bx) {
            DecodeETC1Block(blocks + 8 * (static_cast<std::uint64_t>(by) * blocksAcross + bx), rgba);
            // Trims the last row and column of blocks: at width 6 the second block gives min(4, 6
            // - 4) = 2 columns. Without it put would write outside the image.
            const unsigned rows = std::min(4u, height - by * 4);
            const unsigned columns = std::min(4u, width - bx * 4);
            for (unsigned y = 0; y < rows; ++y) {
                for (unsigned x = 0; x < columns; ++x) {
                    put(bx * 4 + x, by * 4 + y, rgba + (y * 4 + x) * 4);
                }
            }
        }
    }
}

} // namespace

// The 64-bit constants widen each side before rounding up. A 5 x 4 image takes 2 x 1 blocks, 16
// bytes.
std::uint64_t ETC1DataSize(unsigned width, unsigned height) {
    return 8ull * ((width + 3ull) / 4) * ((height + 3ull) / 4);
}

void DecodeETC1Block(const std::uint8_t* block, std::uint8_t rgbaOut[64]) {
    const std::uint32_t high = ReadBigEndian32(block);
    const std::uint32_t low = ReadBigEndian32(block + 4);
    const bool differential = (high & 2) != 0;
    const bool flipped = (high & 1) != 0;

    int base[2][3];
    for (int channel = 0; channel < 3; ++channel) {
        const int shift = 8 * channel;
        if (differential) {
            const std::uint32_t first = high >> (27 - shift);
            // Three-bit two's complement: 5 means -3. With a first value of 1 the sum is -2, which
            // Extend5 masks to 30 and widens to 247.
            int delta = static_cast<int>(high >> (24 - shift) & 7);
            if (delta >= 4) {
                delta -= 8;
            }
            base[0][channel] = Extend5(first);
            base[1][channel] = Extend5((first & 0x1f) + static_cast<std::uint32_t>(delta));
        } else {
            // Without the differential bit each half has its own four bits per channel, the first
            // half's in the upper nibble.
            base[0][channel] = Extend4(high >> (28 - shift));
            base[1][channel] = Extend4(high >> (24 - shift));
        }
    }
    const std::uint32_t tables[2] = {high >> 5 & 7, high >> 2 & 7};

    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Side-by-side 2 x 4 halves, or 4 x 2 halves one above the other when flipped.
            const int half = flipped ? (y >= 2) : (x >= 2);
            // Index bits run down the columns: bit x * 4 + y of each half of the low word.
            const int bit = x * 4 + y;
            // The high index bit comes from the upper 16 bits of the word, the low one from the
            // lower 16. Pixel x = 1, y = 2 has bit 6, so it reads bits 22 and 6.
            const std::uint32_t index = (low >> (bit + 16) & 1) << 1 | (low >> bit & 1);
            const int modifier = kModifiers[tables[half]][index];
            std::uint8_t* pixel = rgbaOut + (y * 4 + x) * 4;
            for (int channel = 0; channel < 3; ++channel) {
                pixel[channel] = Clamp(base[half][channel] + modifier);
            }
            pixel[3] = 255;
        }
    }
}

void DecodeETC1ToRGB888(const std::uint8_t* blocks, std::uint8_t* pixels, unsigned width, unsigned height) {
    DecodeBlocks(blocks, width, height, [&](unsigned x, unsigned y, const std::uint8_t* rgba) {
        std::memcpy(pixels + (static_cast<std::uint64_t>(y) * width + x) * 3, rgba, 3);
    });
}

void DecodeETC1ToRGBA8888(const std::uint8_t* blocks, std::uint8_t* pixels, unsigned width, unsigned height) {
    DecodeBlocks(blocks, width, height, [&](unsigned x, unsigned y, const std::uint8_t* rgba) {
        std::memcpy(pixels + (static_cast<std::uint64_t>(y) * width + x) * 4, rgba, 4);
    });
}

void DecodeETC1ToRGB565(const std::uint8_t* blocks, std::uint8_t* pixels, unsigned width, unsigned height) {
    DecodeBlocks(blocks, width, height, [&](unsigned x, unsigned y, const std::uint8_t* rgba) {
        // Red 255, green 128, blue 0 gives 31 << 11 | 32 << 5 = 0xFC00. Copying with memcpy puts
        // no alignment demand on pixels.
        const std::uint16_t value =
            static_cast<std::uint16_t>((rgba[0] >> 3) << 11 | (rgba[1] >> 2) << 5 | (rgba[2] >> 3));
        std::memcpy(pixels + (static_cast<std::uint64_t>(y) * width + x) * 2, &value, 2);
    });
}

} // namespace QXC
