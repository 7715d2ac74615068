/*
 * Compresses pictures into 8-byte ETC1 and BC1 blocks, choosing by the smallest squared RGB error.
 * EncodeBlocks walks the picture block by block, ReadBlock gathers the 16 pixels, and the block
 * encoder writes its bytes at that block's place in the result. For ETC1, each mode averages the
 * two halves, quantises the averages to base colours, has FitHalf search modifiers around them and
 * packs a Candidate whose error decides the winner. BC1 takes its end points from the pixels
 * themselves and then searches a four-entry palette. Nothing carries over from one block to the
 * next.
 */
#include "dx11tests/block_encoders.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace dx11 {

namespace {

using Rgb = std::array<int, 3>;

// The ETC1 intensity modifiers, per table: small and large step.
constexpr int kModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

int Squared(int value) { return value * value; }

// Unweighted squared RGB distance. One pixel gives at most 3 * 255 * 255 = 195075, so the sum over
// 16 pixels fits easily in an int.
int Distance(const Rgb& a, const std::uint8_t* pixel) {
    return Squared(a[0] - pixel[0]) + Squared(a[1] - pixel[1]) + Squared(a[2] - pixel[2]);
}

// Pixel i (row order) of the block lies in the second half when split left/right (flip 0) or
// top/bottom (flip 1).
bool InSecondHalf(int i, bool flip) { return flip ? i / 4 >= 2 : i % 4 >= 2; }

// The best table and per-pixel modifier indices of one half for its base colour.
struct HalfFit {
    int table = 0;
    // Starts at the maximum so that the first table tried in FitHalf always replaces it.
    int error = INT_MAX;
    // Modifier index (0 +small, 1 +large, 2 -small, 3 -large) of each of the 16 pixels; only the
    // half's own pixels are set.
    std::array<int, 16> indices{};
};

// Exhaustive search: for each table, every pixel of the half takes its nearest of four shades, and
// the table with the smallest sum wins. A tie keeps the lower table number.
HalfFit FitHalf(const std::uint8_t rgba[64], bool flip, bool second, const Rgb& base) {
    HalfFit best;
    for (int table = 0; table < 8; ++table) {
        HalfFit fit;
        fit.table = table;
        fit.error = 0;
        for (int i = 0; i < 16; ++i) {
            if (InSecondHalf(i, flip) != second) {
                continue;
            }
            int pixelBest = INT_MAX;
            for (int index = 0; index < 4; ++index) {
                // Bit 0 of the index picks the step's size and bit 1 its sign: in table 1, index 2
                // is -5 and index 3 is -17.
                const int step = kModifiers[table][index & 1] * (index & 2 ? -1 : 1);
                const Rgb shifted = {std::clamp(base[0] + step, 0, 255), std::clamp(base[1] + step, 0, 255),
                                     std::clamp(base[2] + step, 0, 255)};
                // The error is taken after clamping because a decoder clamps too: base 250 with
                // step 17 counts as 255, not 267.
                const int error = Distance(shifted, rgba + 4 * i);
                if (error < pixelBest) {
                    pixelBest = error;
                    fit.indices[i] = index;
                }
            }
            fit.error += pixelBest;
        }
        if (fit.error < best.error) {
            best = fit;
        }
    }
    return best;
}

Rgb HalfAverage(const std::uint8_t rgba[64], bool flip, bool second) {
    Rgb sum{};
    for (int i = 0; i < 16; ++i) {
        if (InSecondHalf(i, flip) == second) {
            for (int c = 0; c < 3; ++c) {
                sum[c] += rgba[4 * i + c];
            }
        }
    }
    // Either split puts exactly 8 pixels in each half. The division drops the fraction.
    return {sum[0] / 8, sum[1] / 8, sum[2] / 8};
}

// Maps 0..255 to 0..levels, rounded to nearest; 127 is half the divisor. For 200 at 31 levels:
// (6200 + 127) / 255 = 24.
int Quantise(int value, int levels) { return (value * levels + 127) / 255; }

// Repeating the bits makes 0 stay 0 and 15 become 255, as the decoder does; 8 becomes 136.
int Expand4(int value) { return value << 4 | value; }

// The top three bits fill the low end: 24 becomes 192 + 6 = 198, and 31 becomes 255.
int Expand5(int value) { return value << 3 | value >> 2; }

struct Candidate {
    int error = INT_MAX;
    std::uint8_t bytes[8] = {};
};

// Packs the colour bytes, tables and flags, then the index bits: pixel (x, y) is bit x * 4 + y of
// each half word, the high word holding each index's upper bit.
void Pack(Candidate& candidate, const int colourBytes[3], const HalfFit& first, const HalfFit& second,
          bool differential, bool flip) {
    for (int c = 0; c < 3; ++c) {
        candidate.bytes[c] = static_cast<std::uint8_t>(colourBytes[c]);
    }
    // First table in bits 7 to 5, second in bits 4 to 2. Tables 3 and 5 in differential mode
    // without flip give 96 + 20 + 2 = 118.
    candidate.bytes[3] =
        static_cast<std::uint8_t>(first.table << 5 | second.table << 2 | (differential ? 2 : 0) | (flip ? 1 : 0));
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    for (int i = 0; i < 16; ++i) {
        const int index = InSecondHalf(i, flip) ? second.indices[i] : first.indices[i];
        // ETC1 numbers pixels down the columns, while i runs along the rows. Pixel 6 is x 2, y 1,
        // so its bit is 9; index 3 there sets bits 25 and 9 of the word.
        const int bit = (i % 4) * 4 + i / 4;
        high |= static_cast<std::uint32_t>(index >> 1) << bit;
        low |= static_cast<std::uint32_t>(index & 1) << bit;
    }
    const std::uint32_t word = high << 16 | low;
    // ETC1 stores the index word with its highest byte first, the reverse of BC1 below.
    for (int b = 0; b < 4; ++b) {
        candidate.bytes[4 + b] = static_cast<std::uint8_t>(word >> (24 - 8 * b));
    }
    candidate.error = first.error + second.error;
}

Candidate Individual(const std::uint8_t rgba[64], bool flip) {
    const Rgb average[2] = {HalfAverage(rgba, flip, false), HalfAverage(rgba, flip, true)};
    int colourBytes[3];
    Rgb base[2];
    for (int c = 0; c < 3; ++c) {
        const int q0 = Quantise(average[0][c], 15);
        const int q1 = Quantise(average[1][c], 15);
        // The first half's colour takes the high four bits: 8 and 3 give 0x83. The fit below uses
        // the expanded bases 136 and 51, so its error includes the quantising loss.
        colourBytes[c] = q0 << 4 | q1;
        base[0][c] = Expand4(q0);
        base[1][c] = Expand4(q1);
    }
    Candidate candidate;
    Pack(candidate, colourBytes, FitHalf(rgba, flip, false, base[0]), FitHalf(rgba, flip, true, base[1]), false, flip);
    return candidate;
}

// Differential mode: the second half's 5-bit colour lies within -4 to 3 of the first's, so a
// farther one is clamped to that reach.
Candidate Differential(const std::uint8_t rgba[64], bool flip) {
    const Rgb average[2] = {HalfAverage(rgba, flip, false), HalfAverage(rgba, flip, true)};
    int colourBytes[3];
    Rgb base[2];
    for (int c = 0; c < 3; ++c) {
        const int q0 = Quantise(average[0][c], 31);
        // With q0 = 20 and a second colour of 27, the difference 7 is cut to 3 and the base
        // becomes 23. Clamping only moves the second colour towards q0, so q0 + delta stays within
        // 0 to 31.
        const int delta = std::clamp(Quantise(average[1][c], 31) - q0, -4, 3);
        // The mask keeps the difference as three bits in two's complement: -2 is stored as 6, so
        // q0 = 20 gives 160 + 6 = 166.
        colourBytes[c] = q0 << 3 | (delta & 7);
        base[0][c] = Expand5(q0);
        base[1][c] = Expand5(q0 + delta);
    }
    Candidate candidate;
    Pack(candidate, colourBytes, FitHalf(rgba, flip, false, base[0]), FitHalf(rgba, flip, true, base[1]), true, flip);
    return candidate;
}

// Rounded to the nearest 5:6:5 colour.
std::uint16_t To565(const std::uint8_t* pixel) {
    return static_cast<std::uint16_t>(Quantise(pixel[0], 31) << 11 | Quantise(pixel[1], 63) << 5 |
                                      Quantise(pixel[2], 31));
}

// Expands by repeating high bits, so end points are compared as the colours a decoder will show.
// Green has six bits and repeats its top two... 32 becomes 130.
Rgb From565(std::uint16_t colour) {
    const int r = colour >> 11;
    const int g = colour >> 5 & 63;
    const int b = colour & 31;
    return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

// The 4 x 4 block at (bx, by) of the picture, edge pixels repeated past its border.
void ReadBlock(const RgbaPicture& picture, unsigned bx, unsigned by, std::uint8_t rgba[64]) {
    for (unsigned i = 0; i < 16; ++i) {
        // Width and height must not be 0 here, or the subtraction wraps; EncodeBlocks makes no
        // call for an empty picture. At width 5, the second block reads column 4 four times.
        const unsigned x = std::min(bx * 4 + i % 4, picture.width - 1);
        const unsigned y = std::min(by * 4 + i / 4, picture.height - 1);
        std::copy_n(picture.at(x, y), 4, rgba + 4 * i);
    }
}

template <class Encode>
std::vector<std::uint8_t> EncodeBlocks(const RgbaPicture& picture, Encode encode) {
    // Rounds up, so a partly filled block still counts: width 5 needs two columns, and a 1 x 1 mip
    // level needs one whole block.
    const unsigned columns = (picture.width + 3) / 4;
    const unsigned rows = (picture.height + 3) / 4;
    std::vector<std::uint8_t> blocks(static_cast<std::size_t>(columns) * rows * 8);
    std::uint8_t rgba[64];
    for (unsigned by = 0; by < rows; ++by) {
        for (unsigned bx = 0; bx < columns; ++bx) {
            ReadBlock(picture, bx, by, rgba);
            encode(rgba, &blocks[(static_cast<std::size_t>(by) * columns + bx) * 8]);
        }
    }
    return blocks;
}

} // namespace

void EncodeETC1Block(const std::uint8_t rgba[64], std::uint8_t block[8]) {
    Candidate best;
    for (bool flip : {false, true}) {
        for (const Candidate& candidate : {Individual(rgba, flip), Differential(rgba, flip)}) {
            // The strict comparison keeps the earlier candidate on a tie, starting with individual
            // mode split left/right.
            if (candidate.error < best.error) {
                best = candidate;
            }
        }
    }
    std::copy_n(best.bytes, 8, block);
}

void EncodeBC1Block(const std::uint8_t rgba[64], std::uint8_t block[8]) {
    int first = 0;
    int second = 0;
    // Below any distance, so even a block of one colour picks a pair, pixels 0 and 1.
    int widest = -1;
    for (int i = 0; i < 16; ++i) {
        for (int j = i + 1; j < 16; ++j) {
            const Rgb a = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]};
            const int d = Distance(a, rgba + 4 * j);
            if (d > widest) {
                widest = d;
                first = i;
                second = j;
            }
        }
    }
    std::uint16_t c0 = To565(rgba + 4 * first);
    std::uint16_t c1 = To565(rgba + 4 * second);
    // c0 > c1 selects the four-colour mode; equal end points leave every index 0.
    if (c0 < c1) {
        std::swap(c0, c1);
    }
    const Rgb e0 = From565(c0);
    const Rgb e1 = From565(c1);
    Rgb palette[4] = {e0, e1, {}, {}};
    for (int c = 0; c < 3; ++c) {
        // Index 2 lies nearer e0 and index 3 nearer e1: between 255 and 0 they are 170 and 85.
        palette[2][c] = (2 * e0[c] + e1[c]) / 3;
        palette[3][c] = (e0[c] + 2 * e1[c]) / 3;
    }
    std::uint32_t indices = 0;
    // Different pixels can round to the same 5:6:5 colour. All four entries are then equal, so the
    // search is skipped.
    for (int i = 0; c0 != c1 && i < 16; ++i) {
        int bestIndex = 0;
        int bestError = INT_MAX;
        for (int index = 0; index < 4; ++index) {
            const int error = Distance(palette[index], rgba + 4 * i);
            if (error < bestError) {
                bestError = error;
                bestIndex = index;
            }
        }
        // Two bits per pixel, pixel 0 lowest: index 2 at pixel 5 sets 2 << 10.
        indices |= static_cast<std::uint32_t>(bestIndex) << (2 * i);
    }
    // End points and indices are stored low byte first, so red, 0xF800, becomes 00 F8.
    const std::uint8_t bytes[8] = {static_cast<std::uint8_t>(c0 & 0xff),      static_cast<std::uint8_t>(c0 >> 8),
                                   static_cast<std::uint8_t>(c1 & 0xff),      static_cast<std::uint8_t>(c1 >> 8),
                                   static_cast<std::uint8_t>(indices & 0xff), static_cast<std::uint8_t>(indices >> 8),
                                   static_cast<std::uint8_t>(indices >> 16),  static_cast<std::uint8_t>(indices >> 24)};
    std::copy_n(bytes, 8, block);
}

std::vector<std::uint8_t> EncodeETC1(const RgbaPicture& picture) { return EncodeBlocks(picture, EncodeETC1Block); }

std::vector<std::uint8_t> EncodeBC1(const RgbaPicture& picture) { return EncodeBlocks(picture, EncodeBC1Block); }

} // namespace dx11
