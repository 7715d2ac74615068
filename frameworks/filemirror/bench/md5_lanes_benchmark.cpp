// Throughput of the mirror's MD5 compression against OpenSSL's EVP MD5 on one stream.
//
//   md5_lanes_benchmark [--mib N] [--runs R]
//
// Each run hashes N MiB (default 512) in every case: OpenSSL on one stream, the scalar code and
// md5Compress on one stream, the 16-lane vector code with one lane in use (on a processor with
// AVX-512F), and md5CompressLanes with 1, 2, 4, 8 and 16 lanes, each lane over a buffer of its
// own (128 KiB, so that the data stays in the caches as a network buffer would). For the lanes
// the figure is the bytes of all lanes per second. Prints every run's MB/s and its
// ratio to OpenSSL's in the same run, then the median and range of each over the runs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "md5_lanes.h"
#include "md5_rounds.h"

using filemirror::kMd5Lanes;
using filemirror::Md5State;

namespace {

constexpr std::size_t kLaneBytes = 128 * 1024;
constexpr std::size_t kLaneBlocks = kLaneBytes / 64;

struct Case {
    std::string name;
    std::size_t lanes; // streams hashed side by side; the bytes of one pass are lanes * kLaneBytes
    std::function<void()> pass;
};

volatile std::uint32_t sink;

// Seconds for enough passes of `item` to hash `totalBytes`.
double timePasses(const Case& item, std::size_t totalBytes) {
    const std::size_t passes = std::max<std::size_t>(1, totalBytes / (item.lanes * kLaneBytes));
    item.pass(); // warm-up: page faults, caches, the vector unit's clock
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < passes; ++i) {
        item.pass();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds / static_cast<double>(passes * item.lanes * kLaneBytes);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

} // namespace

int main(int argc, char** argv) {
    std::size_t mib = 512;
    int runs = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mib") == 0) {
            mib = std::strtoul(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::atoi(argv[i + 1]);
        } else {
            std::fprintf(stderr, "usage: md5_lanes_benchmark [--mib N] [--runs R]\n");
            return 2;
        }
    }
    if (mib == 0 || runs <= 0 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: md5_lanes_benchmark [--mib N] [--runs R]\n");
        return 2;
    }

    std::vector<unsigned char> data(kMd5Lanes * kLaneBytes);
    std::uint32_t seed = 12345;
    for (unsigned char& byte : data) {
        seed = seed * 1664525 + 1013904223;
        byte = static_cast<unsigned char>(seed >> 24);
    }
    const unsigned char* laneData[kMd5Lanes];
    for (std::size_t lane = 0; lane < kMd5Lanes; ++lane) {
        laneData[lane] = data.data() + lane * kLaneBytes;
    }

    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_md5(), nullptr);
    Md5State states[kMd5Lanes];
    std::vector<Case> cases;
    cases.push_back({"OpenSSL EVP MD5, one stream", 1, [&] { EVP_DigestUpdate(context, laneData[0], kLaneBytes); }});
    cases.push_back({"md5CompressScalar, one stream", 1,
                     [&] { filemirror::md5CompressScalar(states[0], laneData[0], kLaneBlocks); }});
    cases.push_back(
        {"md5Compress, one stream", 1, [&] { filemirror::md5Compress(states[0], laneData[0], kLaneBlocks); }});
    if (__builtin_cpu_supports("avx512f")) {
        // md5CompressLanes hands a single lane to the scalar code; this is what it saves.
        cases.push_back({"16-lane vector code, 1 lane", 1,
                         [&] { filemirror::md5::compressLanesAvx512(states, laneData, 1, kLaneBlocks); }});
    }
    for (std::size_t lanes : {1, 2, 4, 8, 16}) {
        cases.push_back({"md5CompressLanes, " + std::to_string(lanes) + " lanes", lanes,
                         [&, lanes] { filemirror::md5CompressLanes(states, laneData, lanes, kLaneBlocks); }});
    }

    const std::size_t totalBytes = mib * 1024 * 1024;
    std::vector<std::vector<double>> megabytesPerSecond(cases.size());
    std::vector<std::vector<double>> ratios(cases.size());
    for (int run = 0; run < runs; ++run) {
        std::printf("run %d:", run + 1);
        std::vector<double> rates;
        for (const Case& item : cases) {
            rates.push_back(1e-6 / timePasses(item, totalBytes));
        }
        for (std::size_t i = 0; i < cases.size(); ++i) {
            megabytesPerSecond[i].push_back(rates[i]);
            ratios[i].push_back(rates[i] / rates[0]);
            std::printf(" %.0f (%.2f)", rates[i], rates[i] / rates[0]);
        }
        std::printf("\n");
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    EVP_DigestFinal_ex(context, digest, &digestSize);
    EVP_MD_CTX_free(context);
    for (const Md5State& state : states) {
        sink = sink + state.a + digest[0];
    }

    std::printf("\n%d runs of %zu MiB per case; MB/s, and ratio to OpenSSL's one stream in the same run\n", runs, mib);
    std::printf("%-34s %10s %17s %8s %15s\n", "case", "MB/s", "range", "ratio", "range");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto [slowest, fastest] = std::minmax_element(megabytesPerSecond[i].begin(), megabytesPerSecond[i].end());
        const auto [lowest, highest] = std::minmax_element(ratios[i].begin(), ratios[i].end());
        std::printf("%-34s %10.0f %8.0f-%-8.0f %8.2f %7.2f-%-7.2f\n", cases[i].name.c_str(),
                    median(megabytesPerSecond[i]), *slowest, *fastest, median(ratios[i]), *lowest, *highest);
    }
    return 0;
}
