/*
 * Computes MD5 over 64-byte blocks, for one message or several side by side, and over streams of
 * any length on top of that. `Md5Stream` gathers bytes in `carry_` until a block is whole, passes
 * other whole blocks straight to the compression, and pads what remains in `finishHex`. The lane
 * version works on bare chaining states, so its caller looks after carry and length; with one lane
 * in use or no AVX-512 it falls back to the scalar code.
 */
#include "md5_lanes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "md5_rounds.h"

namespace filemirror {

namespace {

// Both inlined whole, so that the chaining words stay in registers.
template <std::size_t Step>
inline __attribute__((always_inline)) void scalarStep(std::uint32_t (&v)[4], const std::uint32_t (&words)[16]) {
    // The words stay where they are and the step number picks the part each one plays, so nothing
    // is moved between steps.
    std::uint32_t& a = v[md5::roleA(Step)];
    const std::uint32_t b = v[md5::roleB(Step)];
    const std::uint32_t c = v[md5::roleC(Step)];
    const std::uint32_t d = v[md5::roleD(Step)];
    std::uint32_t sum = a + md5::kSines[Step] + words[md5::messageWord(Step)];
    if constexpr (Step < 16) {
        // Takes the bit of c where b has a 1 and the bit of d where b has a 0, without computing
        // ~b.
        sum += d ^ (b & (c ^ d));
    } else if constexpr (Step < 32) {
        // (b & d) | (c & ~d) has disjoint bits, so the or is an addition, and the half without b,
        // the word the previous step wrote, joins the sum before b is ready.
        sum += c & ~d;
        sum += b & d;
    } else if constexpr (Step < 48) {
        sum += b ^ c ^ d;
    } else {
        sum += c ^ (b | ~d);
    }
    a = b + std::rotl(sum, md5::shift(Step));
}

template <std::size_t... Step>
inline __attribute__((always_inline)) void scalarSteps(std::uint32_t (&v)[4], const std::uint32_t (&words)[16],
                                                       std::index_sequence<Step...>) {
    (scalarStep<Step>(v, words), ...);
}

std::uint32_t littleEndianWord(const unsigned char* bytes) {
    // The first byte is the lowest, whatever the machine's byte order: 01 02 00 00 gives 0x0201.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool hasAvx512() {
    static const bool supported = __builtin_cpu_supports("avx512f");
    return supported;
}

} // namespace

void md5CompressScalar(Md5State& state, const unsigned char* data, std::size_t blocks) {
    for (std::size_t block = 0; block < blocks; ++block, data += 64) {
        std::uint32_t words[16];
        for (std::size_t i = 0; i < 16; ++i) {
            words[i] = littleEndianWord(data + 4 * i);
        }
        std::uint32_t v[4] = {state.a, state.b, state.c, state.d};
        scalarSteps(v, words, std::make_index_sequence<64>());
        state.a += v[0];
        state.b += v[1];
        state.c += v[2];
        state.d += v[3];
    }
}

// The vector code's steps form one chain of four dependent instructions, which cost two cycles
// each on the processors measured (md5_lanes_benchmark): a single lane runs at about half the
// scalar code's speed, two lanes already beat it.
void md5CompressLanes(Md5State* states, const unsigned char* const* data, std::size_t lanes, std::size_t blocks) {
    // A null pointer marks an idle lane, which is not counted here and is skipped by the scalar
    // loop.
    const std::size_t used = static_cast<std::size_t>(
        std::count_if(data, data + lanes, [](const unsigned char* lane) { return lane != nullptr; }));
    if (used > 1 && hasAvx512()) {
        md5::compressLanesAvx512(states, data, lanes, blocks);
        return;
    }
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        if (data[lane]) {
            md5CompressScalar(states[lane], data[lane], blocks);
        }
    }
}

void md5Compress(Md5State& state, const unsigned char* data, std::size_t blocks) {
    md5CompressScalar(state, data, blocks);
}

// With 10 bytes carried, 200 new ones split into 54 that complete the block, 128 compressed in
// place and 18 carried on. When the new bytes do not fill the carry, `size` drops to 0 and the
// rest does nothing.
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
    // A full carry is compressed at once, so `carried_` is below 64 between calls and `finishHex`
    // has room for its end marker.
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
    // The 0x80 byte and the length take 9 bytes: 55 carried bytes still fit one block, 56 need a
    // second.
    const std::size_t tailBytes = carried_ < 56 ? 64 : 128;
    const std::uint64_t bits = length_ * 8;
    for (int i = 0; i < 8; ++i) {
        // The length counts bits and goes in lowest byte first: a message of 3 bytes puts 24 into
        // `tail[56]`.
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
