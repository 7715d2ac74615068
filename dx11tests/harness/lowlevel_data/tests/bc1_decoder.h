#pragma once
// BC1 decoding for the tests: the four-colour mode the encoder writes.

#include <cstdint>
#include <vector>

namespace dx11::testing {

// The 16 pixels of a BC1 block with c0 > c1 (or all the first colour when they are equal).
inline std::vector<std::uint8_t> DecodeBC1Block(const std::uint8_t* bytes) {
    const int c0 = bytes[0] | bytes[1] << 8;
    const int c1 = bytes[2] | bytes[3] << 8;
    const auto expand = [](int c) {
        const int r = c >> 11, g = c >> 5 & 63, b = c & 31;
        return std::vector<int>{r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
    };
    const std::vector<int> e0 = expand(c0), e1 = expand(c1);
    std::vector<int> palette[4] = {e0, e1, {0, 0, 0}, {0, 0, 0}};
    for (int c = 0; c < 3; ++c) {
        palette[2][c] = (2 * e0[c] + e1[c]) / 3;
        palette[3][c] = (e0[c] + 2 * e1[c]) / 3;
    }
    const std::uint32_t indices =
        bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<std::uint32_t>(bytes[7]) << 24;
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 16; ++i) {
        const std::vector<int>& colour = palette[c0 > c1 ? (indices >> (2 * i)) & 3 : 0];
        pixels.insert(pixels.end(), {static_cast<std::uint8_t>(colour[0]), static_cast<std::uint8_t>(colour[1]),
                                     static_cast<std::uint8_t>(colour[2]), 255});
    }
    return pixels;
}

} // namespace dx11::testing
