// The generator's ETC2 blocks, decoded back here (individual and differential colour modes, EAC
// alpha) and compared with their texels: each kind of block within its stated error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "alpha_tested_maps.h"
#include "block_cases.h"
#include "etc2.h"

namespace {

using namespace block_cases;
using Texels = std::uint8_t[16][4];

// Puts the first byte in bits 63 to 56, so the decoders can use fixed bit positions whatever the
// host's byte order. Their shifts by 56 rely on blocks of eight bytes.
std::uint64_t BigEndian(const Shipped::Etc2Block& block) {
    std::uint64_t bits = 0;
    for (const std::uint8_t byte : block) bits = bits << 8 | byte;
    return bits;
}

int Clamp255(int v) { return std::min(255, std::max(0, v)); }

// Texel i (rows first) is pixel x = i % 4, y = i / 4; its index bits sit at x * 4 + y.
int BitOf(int texel) { return (texel % 4) * 4 + texel / 4; }

// Decodes the individual and differential modes; false for blocks of the other ETC2 modes.
bool DecodeColour(const Shipped::Etc2Block& block, std::uint8_t out[16][3]) {
    const std::uint64_t bits = BigEndian(block);
    const bool differential = (bits >> 33) & 1;
    const bool flip = (bits >> 32) & 1;
    int base[2][3];
    for (int c = 0; c < 3; ++c) {
        const int byte = static_cast<int>((bits >> (56 - 8 * c)) & 0xFF);
        if (differential) {
            // Five bits of base and a signed three-bit step: the byte 0xA5 gives first = 20, delta
            // = 5 - 8 = -3 and second = 17.
            const int first = byte >> 3;
            const int delta = (byte & 7) >= 4 ? (byte & 7) - 8 : (byte & 7);
            const int second = first + delta;
            // A sum outside 0 to 31 is how ETC2 marks its T, H and planar blocks. The return comes
            // before anything is written to out, so a caller must not read out after false.
            if (second < 0 || second > 31) return false;
            // Repeating the top bits at the bottom stretches 0..31 over 0..255: 20 becomes 160 | 5
            // = 165 and 31 becomes 248 | 7 = 255.
            base[0][c] = first << 3 | first >> 2;
            base[1][c] = second << 3 | second >> 2;
        } else {
            // Times 17 repeats the four bits in both halves of the byte, so 15 gives 255.
            base[0][c] = (byte >> 4) * 17;
            base[1][c] = (byte & 15) * 17;
        }
    }
    static const int kTables[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
    const int tables[2] = {static_cast<int>((bits >> 37) & 7), static_cast<int>((bits >> 34) & 7)};
    for (int i = 0; i < 16; ++i) {
        // Without flip the two base colours belong to the left and right halves, with it to the
        // top and bottom halves.
        const int sub = flip ? (i / 4 >= 2) : (i % 4 >= 2);
        const int bit = BitOf(i);
        // The two index bits of a texel lie 16 apart. Texel 6 is x = 2, y = 1, so bit is 9: bit 25
        // gives its sign and bit 9 its magnitude.
        const int msb = static_cast<int>((bits >> (16 + bit)) & 1), lsb = static_cast<int>((bits >> bit) & 1);
        const int magnitude = kTables[tables[sub]][lsb];
        const int modifier = msb ? -magnitude : magnitude;
        for (int c = 0; c < 3; ++c) out[i][c] = static_cast<std::uint8_t>(Clamp255(base[sub][c] + modifier));
    }
    return true;
}

void DecodeAlpha(const Shipped::Etc2Block& block, std::uint8_t out[16]) {
    static const int kModifiers[16][8] = {
        {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
        {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
        {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
        {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
        {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
        {-3, -5, -7, -9, 2, 4, 6, 8}};
    const std::uint64_t bits = BigEndian(block);
    const int base = static_cast<int>(bits >> 56);
    const int multiplier = static_cast<int>((bits >> 52) & 15);
    const int table = static_cast<int>((bits >> 48) & 15);
    for (int i = 0; i < 16; ++i) {
        // Texel 0 has the highest three of the 48 index bits, 47 to 45, and texel 15 the lowest, 2
        // to 0; the order runs down the columns as in BitOf.
        const int index = static_cast<int>((bits >> (45 - 3 * BitOf(i))) & 7);
        // With base 128, table 13 and multiplier 10, index 3 gives 128 - 100 = 28 and index 7
        // gives 128 + 90 = 218. A multiplier of 0 makes every texel equal to base.
        out[i] = static_cast<std::uint8_t>(Clamp255(base + kModifiers[table][index] * multiplier));
    }
}

struct Errors {
    double rms = 0;
    int largest = 0;
};

// Compares the decoded channels with those of the texels from channel first on. The two figures
// show different things: one alpha off by 8 in an otherwise exact block gives an rms of sqrt(64 /
// 16) = 2, but a largest of 8.
template <int Channels>
Errors Measure(const Texels& texels, const std::uint8_t (*decoded)[Channels], int first) {
    double sum = 0;
    int largest = 0;
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < Channels; ++c) {
            const int d = std::abs(static_cast<int>(decoded[i][c]) - texels[i][first + c]);
            sum += d * d;
            largest = std::max(largest, d);
        }
    }
    return {std::sqrt(sum / (16.0 * Channels)), largest};
}

void Fill(const Case& c, Texels& texels) {
    for (int i = 0; i < 16; ++i) c.texel(i % 4, i / 4, texels[i]);
}

TEST(ShippedEtc2, ColourBlocksDecodeCloseToTheirTexels) {
    const Case cases[] = {
        {"flat grey", [](int, int, std::uint8_t t[4]) { Set(t, 128, 128, 128); }, 2, 2},
        {"flat saturated red", [](int, int, std::uint8_t t[4]) { Set(t, 230, 20, 10); }, 4, 5},
        {"black", [](int, int, std::uint8_t t[4]) { Set(t, 0, 0, 0); }, 0, 0},
        {"white", [](int, int, std::uint8_t t[4]) { Set(t, 255, 255, 255); }, 0, 0},
        {"left and right halves", [](int x, int, std::uint8_t t[4]) { x < 2 ? Set(t, 200, 40, 40) : Set(t, 40, 60, 210); }, 6, 10},
        {"top and bottom halves", [](int, int y, std::uint8_t t[4]) { y < 2 ? Set(t, 30, 160, 60) : Set(t, 250, 240, 200); }, 6, 10},
        {"grey ramp", [](int x, int y, std::uint8_t t[4]) { const int v = 40 + 10 * (x + 4 * y); Set(t, v, v, v); }, 8, 16},
        {"tinted ramp", [](int x, int, std::uint8_t t[4]) { Set(t, 90 + 12 * x, 70 + 12 * x, 50 + 12 * x); }, 4, 8},
        {"normal-map bumps", [](int x, int y, std::uint8_t t[4]) { Set(t, 128 + 20 * (x - 1), 128 - 15 * (y - 2), 240); }, 12, 30},
        {"noise", [](int x, int y, std::uint8_t t[4]) {
             // Each channel takes other bits of the hash and stays within 60 to 179. The channels
             // therefore do not move together, while an ETC modifier shifts all three alike, so
             // this case needs by far the widest limits.
             const std::uint32_t h = Hash(static_cast<std::uint32_t>(x + 4 * y));
             Set(t, 60 + static_cast<int>(h % 120), 60 + static_cast<int>((h >> 8) % 120), 60 + static_cast<int>((h >> 16) % 120));
         }, 40, 110},
    };
    for (const Case& c : cases) {
        Texels texels;
        Fill(c, texels);
        std::uint8_t decoded[16][3];
        // This has to be an ASSERT: after false, decoded is unset and Measure must not read it.
        ASSERT_TRUE(DecodeColour(Shipped::EncodeEtc2Rgb(texels), decoded)) << c.name << ": not an individual or differential block";
        const Errors e = Measure<3>(texels, decoded, 0);
        EXPECT_LE(e.rms, c.rms) << c.name;
        EXPECT_LE(e.largest, c.largest) << c.name;
    }
}

TEST(ShippedEtc2, AlphaBlocksDecodeCloseToTheirTexels) {
    for (const Case& c : AlphaCases()) {
        Texels texels;
        Fill(c, texels);
        std::uint8_t decoded[16][1];
        // The 16 x 1 array is filled as 16 plain bytes; its second dimension is there for
        // Measure<1>, which starts at channel 3, the alpha.
        DecodeAlpha(Shipped::EncodeEacAlpha(texels), reinterpret_cast<std::uint8_t*>(decoded));
        const Errors e = Measure<1>(texels, decoded, 3);
        EXPECT_LE(e.rms, c.rms) << c.name;
        EXPECT_LE(e.largest, c.largest) << c.name;
    }
}

// The alpha-tested maps' EAC alpha keeps the first level's coverage in every level (RGBA8 blocks:
// the alpha block first).
TEST(ShippedEtc2, AlphaTestedMapsKeepTheirCoverageInEveryLevel) {
    alpha_tested_maps::ExpectCoverageKeptOverLevels(VANTREL_SHIPPED_SCENE, "images_ETC2", 23,
                                                    [](const std::uint8_t* block, std::uint8_t alpha[16]) {
        Shipped::Etc2Block eac;
        // Copies only the leading alpha block; the colour block behind it is not read.
        std::copy(block, block + eac.size(), eac.begin());
        DecodeAlpha(eac, alpha);
    });
}

} // namespace
