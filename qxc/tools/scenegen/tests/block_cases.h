// Blocks of 4 x 4 texels described by a function of the texel's place, with the error a block
// encoder may leave in them; the alpha cases are shared by every encoder's test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace block_cases {

inline std::uint32_t Hash(std::uint32_t v) {
    v = (v ^ 61u) ^ (v >> 16);
    v *= 9u;
    v ^= v >> 4;
    v *= 0x27D4EB2Du;
    return v ^ (v >> 15);
}

inline void Set(std::uint8_t t[4], int r, int g, int b, int a = 255) {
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

// Alpha over a constant colour: flat, cut out, ramps and noise.
inline std::vector<Case> AlphaCases() {
    return {
        {"opaque", [](int, int, std::uint8_t t[4]) { Set(t, 9, 9, 9, 255); }, 0, 0},
        {"clear", [](int, int, std::uint8_t t[4]) { Set(t, 9, 9, 9, 0); }, 0, 0},
        {"constant", [](int, int, std::uint8_t t[4]) { Set(t, 9, 9, 9, 77); }, 0, 0},
        {"cut-out edge", [](int x, int y, std::uint8_t t[4]) { Set(t, 9, 9, 9, x + y < 3 ? 0 : 255); }, 0, 0},
        {"ramp", [](int x, int y, std::uint8_t t[4]) { Set(t, 9, 9, 9, 17 * (x + 4 * y)); }, 12, 20},
        {"gentle ramp", [](int x, int y, std::uint8_t t[4]) { Set(t, 9, 9, 9, 100 + 2 * (x + 4 * y)); }, 2, 3},
        {"noise", [](int x, int y, std::uint8_t t[4]) { Set(t, 9, 9, 9, static_cast<int>(Hash(static_cast<std::uint32_t>(x + 4 * y)) % 256)); }, 24, 50},
    };
}

}  // namespace block_cases
