#include "md5_lanes.h"

#include <algorithm>
#include <cstring>

namespace filemirror {

namespace {

constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

std::uint32_t rotateLeft(std::uint32_t value, int count) {
    return (value << count) | (value >> (32 - count));
}

std::uint32_t littleEndianWord(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

} // namespace

void md5CompressScalar(Md5State& state, const unsigned char* data, std::size_t blocks) {
    for (std::size_t block = 0; block < blocks; ++block, data += 64) {
        std::uint32_t words[16];
        for (int i = 0; i < 16; ++i) {
            words[i] = littleEndianWord(data + 4 * i);
        }
        std::uint32_t a = state.a, b = state.b, c = state.c, d = state.d;
        for (int step = 0; step < 64; ++step) {
            std::uint32_t mixed = 0;
            int word = 0;
            if (step < 16) {
                mixed = d ^ (b & (c ^ d));
                word = step;
            } else if (step < 32) {
                mixed = c ^ (d & (b ^ c));
                word = (5 * step + 1) % 16;
            } else if (step < 48) {
                mixed = b ^ c ^ d;
                word = (3 * step + 5) % 16;
            } else {
                mixed = c ^ (b | ~d);
                word = (7 * step) % 16;
            }
            const std::uint32_t rotated = rotateLeft(a + mixed + kSines[step] + words[word], kShifts[step]);
            a = d;
            d = c;
            c = b;
            b += rotated;
        }
        state.a += a;
        state.b += b;
        state.c += c;
        state.d += d;
    }
}

// Placeholder until the vector code: the lanes one after another.
void md5CompressLanes(Md5State* states, const unsigned char* const* data, std::size_t lanes, std::size_t blocks) {
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        if (data[lane]) {
            md5CompressScalar(states[lane], data[lane], blocks);
        }
    }
}

void md5Compress(Md5State& state, const unsigned char* data, std::size_t blocks) {
    md5CompressScalar(state, data, blocks);
}

void Md5Stream::update(const unsigned char* data, std::size_t size) {
    if (carried_ > 0) {
        const std::size_t taken = fillCarry(data, size);
        data += taken;
        size -= taken;
    }
    const std::size_t blocks = size / 64;
    if (blocks > 0) {
        md5Compress(state_, data, blocks);
        addCompressed(blocks);
        data += 64 * blocks;
        size -= 64 * blocks;
    }
    if (size > 0) {
        fillCarry(data, size);
    }
}

std::size_t Md5Stream::fillCarry(const unsigned char* data, std::size_t size) {
    const std::size_t taken = std::min(size, 64 - carried_);
    std::memcpy(carry_ + carried_, data, taken);
    carried_ += taken;
    length_ += taken;
    if (carried_ == 64) {
        md5Compress(state_, carry_, 1);
        carried_ = 0;
    }
    return taken;
}

std::string Md5Stream::finishHex() {
    unsigned char tail[128] = {};
    std::memcpy(tail, carry_, carried_);
    tail[carried_] = 0x80;
    const std::size_t tailBytes = carried_ < 56 ? 64 : 128;
    const std::uint64_t bits = length_ * 8;
    for (int i = 0; i < 8; ++i) {
        tail[tailBytes - 8 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(bits >> (8 * i));
    }
    md5Compress(state_, tail, tailBytes / 64);

    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (const std::uint32_t word : {state_.a, state_.b, state_.c, state_.d}) {
        for (int i = 0; i < 4; ++i) {
            const unsigned byte = (word >> (8 * i)) & 0xff;
            text += kHex[byte >> 4];
            text += kHex[byte & 0x0f];
        }
    }
    *this = Md5Stream();
    return text;
}

} // namespace filemirror
