// MD5 compression of up to 16 messages side by side, one per 32-bit lane of a 512-bit register.
// Everything below the target pragma is built for AVX-512F; md5_lanes.cpp calls it only after
// checking the processor at run time. Headers come first so that none of their inline functions
// is built for AVX-512 (another file's copy of them could be replaced by this one at link time).

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "md5_rounds.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
// GCC 12's intrinsics pass an "undefined" register, initialised from itself, as the unused merge
// source of the unmasked forms, which -Wmaybe-uninitialized reports where they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace filemirror::md5 {

namespace {

#define MD5_INLINE inline __attribute__((always_inline))

// The round functions, each one ternary-logic instruction over (b, c, d).
template <std::size_t Step>
MD5_INLINE __m512i mix(__m512i b, __m512i c, __m512i d) {
    if constexpr (Step < 16) {
        return _mm512_ternarylogic_epi32(b, c, d, 0xca); // b ? c : d
    } else if constexpr (Step < 32) {
        return _mm512_ternarylogic_epi32(b, c, d, 0xe4); // d ? b : c
    } else if constexpr (Step < 48) {
        return _mm512_ternarylogic_epi32(b, c, d, 0x96); // b ^ c ^ d
    } else {
        return _mm512_ternarylogic_epi32(b, c, d, 0x39); // c ^ (b | ~d)
    }
}

// Hides how a value was computed, so that the compiler cannot reassociate a sum: it would add
// the round function (which waits for the previous step) before the terms that are ready early,
// and so lengthen the chain from step to step by one addition.
MD5_INLINE __m512i opaque(__m512i value) {
    asm("" : "+v"(value));
    return value;
}

// One step; `input` is the step's sine constant plus its message word, per lane.
template <std::size_t Step>
MD5_INLINE void step(__m512i (&v)[4], __m512i input) {
    __m512i& a = v[roleA(Step)];
    const __m512i b = v[roleB(Step)];
    const __m512i early = opaque(_mm512_add_epi32(a, input));
    const __m512i sum = _mm512_add_epi32(early, mix<Step>(b, v[roleC(Step)], v[roleD(Step)]));
    a = _mm512_add_epi32(b, _mm512_rol_epi32(sum, shift(Step)));
}

// Message words transposed: words[i] holds word i of every lane's block.
struct TransposedWords {
    __m512i words[16];

    template <std::size_t Step>
    MD5_INLINE __m512i input() const {
        return _mm512_add_epi32(words[messageWord(Step)], _mm512_set1_epi32(static_cast<int>(kSines[Step])));
    }
};

template <std::size_t... Step>
MD5_INLINE void steps(__m512i (&v)[4], const TransposedWords& message, std::index_sequence<Step...>) {
    (step<Step>(v, message.input<Step>()), ...);
}

// Row i of `rows` becomes column i: a 16x16 transpose of 32-bit words.
MD5_INLINE void transpose(__m512i (&rows)[16]) {
    __m512i pairs[16];
    for (int i = 0; i < 16; i += 2) {
        pairs[i] = _mm512_unpacklo_epi32(rows[i], rows[i + 1]);
        pairs[i + 1] = _mm512_unpackhi_epi32(rows[i], rows[i + 1]);
    }
    // quads[4 * g + k]: in 128-bit part p, word 4 p + k of rows 4 g .. 4 g + 3.
    __m512i quads[16];
    for (int g = 0; g < 16; g += 4) {
        quads[g] = _mm512_unpacklo_epi64(pairs[g], pairs[g + 2]);
        quads[g + 1] = _mm512_unpackhi_epi64(pairs[g], pairs[g + 2]);
        quads[g + 2] = _mm512_unpacklo_epi64(pairs[g + 1], pairs[g + 3]);
        quads[g + 3] = _mm512_unpackhi_epi64(pairs[g + 1], pairs[g + 3]);
    }
    for (int k = 0; k < 4; ++k) {
        const __m512i low01 = _mm512_shuffle_i32x4(quads[k], quads[4 + k], 0x44);
        const __m512i high01 = _mm512_shuffle_i32x4(quads[k], quads[4 + k], 0xee);
        const __m512i low23 = _mm512_shuffle_i32x4(quads[8 + k], quads[12 + k], 0x44);
        const __m512i high23 = _mm512_shuffle_i32x4(quads[8 + k], quads[12 + k], 0xee);
        rows[k] = _mm512_shuffle_i32x4(low01, low23, 0x88);
        rows[4 + k] = _mm512_shuffle_i32x4(low01, low23, 0xdd);
        rows[8 + k] = _mm512_shuffle_i32x4(high01, high23, 0x88);
        rows[12 + k] = _mm512_shuffle_i32x4(high01, high23, 0xdd);
    }
}

// What a lane without data reads.
alignas(64) const unsigned char kZeroBlock[64] = {};

} // namespace

void compressLanesAvx512(Md5State* states, const unsigned char* const* data, std::size_t lanes, std::size_t blocks) {
    alignas(64) std::uint32_t words[4][kMd5Lanes] = {};
    const unsigned char* next[kMd5Lanes];
    std::size_t advance[kMd5Lanes];
    __mmask16 active = 0;
    for (std::size_t lane = 0; lane < kMd5Lanes; ++lane) {
        const bool used = lane < lanes && data[lane] != nullptr;
        next[lane] = used ? data[lane] : kZeroBlock;
        advance[lane] = used ? 64 : 0;
        if (used) {
            active = static_cast<__mmask16>(active | (1u << lane));
            words[0][lane] = states[lane].a;
            words[1][lane] = states[lane].b;
            words[2][lane] = states[lane].c;
            words[3][lane] = states[lane].d;
        }
    }
    if (active == 0 || blocks == 0) {
        return;
    }
    __m512i state[4];
    for (int i = 0; i < 4; ++i) {
        state[i] = _mm512_load_si512(words[i]);
    }
    for (std::size_t block = 0; block < blocks; ++block) {
        TransposedWords message;
        for (std::size_t lane = 0; lane < kMd5Lanes; ++lane) {
            message.words[lane] = _mm512_loadu_si512(next[lane]);
            next[lane] += advance[lane];
        }
        transpose(message.words);
        __m512i v[4] = {state[0], state[1], state[2], state[3]};
        steps(v, message, std::make_index_sequence<64>());
        for (int i = 0; i < 4; ++i) {
            state[i] = _mm512_add_epi32(state[i], v[i]);
        }
    }
    for (int i = 0; i < 4; ++i) {
        _mm512_store_si512(words[i], state[i]);
    }
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        if (active & (1u << lane)) {
            states[lane] = {words[0][lane], words[1][lane], words[2][lane], words[3][lane]};
        }
    }
}

#undef MD5_INLINE

} // namespace filemirror::md5

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif
