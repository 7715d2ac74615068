#pragma once

#include <cstddef>
#include <cstdint>

#include "md5_lanes.h"

// The step constants of MD5 shared by the scalar and the vector compression, and the vector
// entry point that md5_lanes.cpp dispatches to.
namespace filemirror::md5 {

inline constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

inline constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr int shift(std::size_t step) { return kShifts[step / 16][step % 4]; }

// The message word that step `step` of a block adds.
constexpr std::size_t messageWord(std::size_t step) {
    switch (step / 16) {
    case 0: return step;
    case 1: return (5 * step + 1) % 16;
    case 2: return (3 * step + 5) % 16;
    default: return (7 * step) % 16;
    }
}

// Which of the four chaining words (0 a, 1 b, 2 c, 3 d) plays the role of a, b, c and d in
// step `step`: the roles turn by one word each step.
constexpr std::size_t roleA(std::size_t step) { return (64 - step) % 4; }
constexpr std::size_t roleB(std::size_t step) { return (65 - step) % 4; }
constexpr std::size_t roleC(std::size_t step) { return (66 - step) % 4; }
constexpr std::size_t roleD(std::size_t step) { return (67 - step) % 4; }

// md5CompressLanes in 16 lanes of 512-bit registers, whatever the number of lanes in use; in
// md5_lanes_avx512.cpp, to be called only where the processor has AVX-512F.
void compressLanesAvx512(Md5State* states, const unsigned char* const* data, std::size_t lanes, std::size_t blocks);

} // namespace filemirror::md5
