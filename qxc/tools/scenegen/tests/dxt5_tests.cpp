// The generator's DXT5 blocks, decoded back by libsquish and compared with their texels: each
// kind of block within its stated error, gradients and mixed colours included, for colour and
// data maps alike (errors per channel, unweighted). A ramp of 16 steps keeps 4 palette entries,
// so its error is up to half the distance between two entries.
#include <gtest/gtest.h>

#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "dxt5.h"

namespace {

using Texels = std::uint8_t[16][4];

std::uint32_t Hash(std::uint32_t v) {
    v = (v ^ 61u) ^ (v >> 16);
    v *= 9u;
    v ^= v >> 4;
    v *= 0x27D4EB2Du;
    return v ^ (v >> 15);
}

void Set(std::uint8_t t[4], int r, int g, int b, int a = 255) {
    t[0] = static_cast<std::uint8_t>(r);
    t[1] = static_cast<std::uint8_t>(g);
    t[2] = static_cast<std::uint8_t>(b);
    t[3] = static_cast<std::uint8_t>(a);
}

struct Case {
    std::string name;
    std::function<void(int x, int y, std::uint8_t texel[4])> texel;
    double rms;     // root mean square error per channel, at most
    int largest;    // largest error of a channel, at most
};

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
    const Case cases[] = {
        {"opaque", [](int, int, std::uint8_t t[4]) { Set(t, 9, 9, 9, 255); }, 0, 0},
        {"clear", [](int, int, std::uint8_t t[4]) { Set(t, 9, 9, 9, 0); }, 0, 0},
        {"constant", [](int, int, std::uint8_t t[4]) { Set(t, 9, 9, 9, 77); }, 0, 0},
        {"cut-out edge", [](int x, int y, std::uint8_t t[4]) { Set(t, 9, 9, 9, x + y < 3 ? 0 : 255); }, 0, 0},
        {"ramp", [](int x, int y, std::uint8_t t[4]) { Set(t, 9, 9, 9, 17 * (x + 4 * y)); }, 12, 20},
        {"gentle ramp", [](int x, int y, std::uint8_t t[4]) { Set(t, 9, 9, 9, 100 + 2 * (x + 4 * y)); }, 2, 3},
        {"noise", [](int x, int y, std::uint8_t t[4]) { Set(t, 9, 9, 9, static_cast<int>(Hash(static_cast<std::uint32_t>(x + 4 * y)) % 256)); }, 24, 50},
    };
    for (const Case& c : cases) {
        Texels texels, decoded;
        EncodeAndDecode(c, Shipped::Dxt5Content::Data, texels, decoded);
        const Errors e = Measure(texels, decoded, 3, 1);
        EXPECT_LE(e.rms, c.rms) << c.name;
        EXPECT_LE(e.largest, c.largest) << c.name;
    }
}

} // namespace
