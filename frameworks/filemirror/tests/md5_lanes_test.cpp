// The mirror's MD5 against OpenSSL's, and the vector compression against the scalar one.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "md5_lanes.h"
#include "md5_rounds.h"

namespace filemirror {
namespace {

std::vector<unsigned char> randomBytes(std::mt19937& random, std::size_t size) {
    std::vector<unsigned char> bytes(size);
    for (unsigned char& byte : bytes) {
        byte = static_cast<unsigned char>(random());
    }
    return bytes;
}

std::string opensslMd5(const std::vector<unsigned char>& message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EXPECT_EQ(EVP_Digest(message.data(), message.size(), digest, &size, EVP_md5(), nullptr), 1);
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        text += hex;
    }
    return text;
}

Md5State randomState(std::mt19937& random) {
    return {static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(random()),
            static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(random())};
}

void expectSameState(const Md5State& actual, const Md5State& expected, const std::string& where) {
    EXPECT_EQ(actual.a, expected.a) << where;
    EXPECT_EQ(actual.b, expected.b) << where;
    EXPECT_EQ(actual.c, expected.c) << where;
    EXPECT_EQ(actual.d, expected.d) << where;
}

// Lengths around the padding's edges (55 is the last that pads into one block) and one large.
const std::size_t kLengths[] = {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 1000003};

// Feeds every message in pieces of random size, twice through one stream (a finish starts a new
// digest), and once more with the whole blocks compressed by the scalar code from outside.
TEST(Md5Stream, DigestsMatchOpenSslForEveryLength) {
    std::mt19937 random(7);
    for (const std::size_t length : kLengths) {
        const std::vector<unsigned char> message = randomBytes(random, length);
        const std::string expected = opensslMd5(message);
        Md5Stream stream;
        for (int repeat = 0; repeat < 2; ++repeat) {
            for (std::size_t offset = 0; offset < length;) {
                const std::size_t piece = std::min<std::size_t>(length - offset, random() % 200);
                stream.update(message.data() + offset, piece);
                offset += piece;
            }
            EXPECT_EQ(stream.finishHex(), expected) << "length " << length << ", digest " << repeat + 1;
        }

        Md5Stream outside;
        for (std::size_t offset = 0; offset < length;) {
            offset +=
                outside.fillCarry(message.data() + offset, std::min<std::size_t>(length - offset, random() % 100));
            const std::size_t blocks = outside.carried() == 0 ? (length - offset) / 64 : 0;
            md5CompressScalar(outside.state(), message.data() + offset, blocks);
            outside.addCompressed(blocks);
            offset += 64 * blocks;
        }
        EXPECT_EQ(outside.finishHex(), expected) << "length " << length << ", scalar blocks";
    }
}

// Lane counts 1..16, lanes without data in several patterns (also all lanes but one), each lane
// its own message and state, several blocks per call; every lane must match the scalar code on
// its own, and a lane without data must keep its state.
void expectLanesMatchScalar(void (*compressLanes)(Md5State*, const unsigned char* const*, std::size_t, std::size_t)) {
    std::mt19937 random(11);
    for (std::size_t lanes = 1; lanes <= kMd5Lanes; ++lanes) {
        for (const std::size_t blocks : {0, 1, 3}) {
            for (unsigned pattern = 0; pattern < 3; ++pattern) {
                std::vector<std::vector<unsigned char>> messages;
                const unsigned char* data[kMd5Lanes] = {};
                Md5State states[kMd5Lanes];
                Md5State expected[kMd5Lanes];
                for (std::size_t lane = 0; lane < lanes; ++lane) {
                    messages.push_back(randomBytes(random, std::max<std::size_t>(64 * blocks, 1)));
                    const bool withoutData = pattern == 1 ? lane % 3 == 1 : pattern == 2 && lane + 1 != lanes;
                    data[lane] = withoutData ? nullptr : messages.back().data();
                    states[lane] = expected[lane] = randomState(random);
                    if (data[lane]) {
                        md5CompressScalar(expected[lane], data[lane], blocks);
                    }
                }
                compressLanes(states, data, lanes, blocks);
                for (std::size_t lane = 0; lane < lanes; ++lane) {
                    expectSameState(states[lane], expected[lane],
                                    "lanes " + std::to_string(lanes) + ", blocks " + std::to_string(blocks) +
                                        ", pattern " + std::to_string(pattern) + ", lane " + std::to_string(lane));
                }
            }
        }
    }
}

TEST(Md5CompressLanes, EveryLaneMatchesTheScalarCode) { expectLanesMatchScalar(md5CompressLanes); }

TEST(Md5CompressLanes, VectorCodeMatchesTheScalarCode) {
    if (!__builtin_cpu_supports("avx512f")) {
        GTEST_SKIP() << "the processor has no AVX-512F";
    }
    expectLanesMatchScalar(md5::compressLanesAvx512);
}

// Sixteen streams of different lengths, fed in rounds of random pieces as the mirror's pipeline
// would: a stream with a carry completes it, a piece of whole blocks joins one md5CompressLanes
// call per round, which compresses the fewest blocks any joining stream has (the rest of a piece
// comes back in a later round), and a piece shorter than a block goes to the carry.
TEST(Md5Stream, OutsideCompressionSideBySideMatchesOpenSsl) {
    std::mt19937 random(17);
    std::vector<std::vector<unsigned char>> messages;
    std::vector<std::size_t> offsets(kMd5Lanes, 0);
    std::vector<Md5Stream> streams(kMd5Lanes);
    for (std::size_t lane = 0; lane < kMd5Lanes; ++lane) {
        messages.push_back(randomBytes(random, lane * 997 + random() % 5000));
    }
    for (bool pending = true; pending;) {
        const unsigned char* data[kMd5Lanes] = {};
        Md5State states[kMd5Lanes];
        std::size_t fewest = SIZE_MAX;
        for (std::size_t lane = 0; lane < kMd5Lanes; ++lane) {
            const std::size_t piece = std::min<std::size_t>(messages[lane].size() - offsets[lane], random() % 700);
            const unsigned char* bytes = messages[lane].data() + offsets[lane];
            if (streams[lane].carried() > 0 || piece < 64) {
                offsets[lane] += streams[lane].fillCarry(bytes, piece);
            } else {
                data[lane] = bytes;
                states[lane] = streams[lane].state();
                fewest = std::min(fewest, piece / 64);
            }
        }
        if (fewest != SIZE_MAX) {
            md5CompressLanes(states, data, kMd5Lanes, fewest);
        }
        pending = false;
        for (std::size_t lane = 0; lane < kMd5Lanes; ++lane) {
            if (data[lane]) {
                streams[lane].state() = states[lane];
                streams[lane].addCompressed(fewest);
                offsets[lane] += 64 * fewest;
            }
            pending = pending || offsets[lane] < messages[lane].size();
        }
    }
    for (std::size_t lane = 0; lane < kMd5Lanes; ++lane) {
        EXPECT_EQ(streams[lane].finishHex(), opensslMd5(messages[lane])) << "stream " << lane;
    }
}

} // namespace
} // namespace filemirror
