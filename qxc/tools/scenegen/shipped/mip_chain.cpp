#include "mip_chain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace Shipped {

namespace {

// An 8-bit alpha passes the test from this value on.
constexpr float kPassingAlpha = kAlphaTestThreshold * 255.0f;

std::size_t Index(const Picture& p, int x, int y) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) *
           static_cast<std::size_t>(p.channels);
}

bool Passes(int alpha) { return static_cast<float>(alpha) >= kPassingAlpha; }

// How many texels have each alpha value.
std::array<std::size_t, 256> AlphaHistogram(const Picture& p) {
    std::array<std::size_t, 256> counts{};
    for (std::size_t i = 3; i < p.bytes.size(); i += 4) {
        ++counts[p.bytes[i]];
    }
    return counts;
}

} // namespace

Picture Half(const Picture& p) {
    Picture h;
    h.width = std::max(1, p.width / 2);
    h.height = std::max(1, p.height / 2);
    h.channels = p.channels;
    h.bytes.resize(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height) * static_cast<std::size_t>(h.channels));
    for (int y = 0; y < h.height; ++y) {
        for (int x = 0; x < h.width; ++x) {
            const int x0 = std::min(2 * x, p.width - 1), x1 = std::min(2 * x + 1, p.width - 1);
            const int y0 = std::min(2 * y, p.height - 1), y1 = std::min(2 * y + 1, p.height - 1);
            for (int k = 0; k < p.channels; ++k) {
                const auto at = [&](int xx, int yy) { return static_cast<int>(p.bytes[Index(p, xx, yy) + static_cast<std::size_t>(k)]); };
                const int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
                h.bytes[Index(h, x, y) + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return h;
}

double AlphaCoverage(const Picture& p) {
    if (p.channels != 4 || p.bytes.empty()) {
        return 1.0;
    }
    std::size_t passing = 0;
    for (std::size_t i = 3; i < p.bytes.size(); i += 4) {
        passing += Passes(p.bytes[i]) ? 1 : 0;
    }
    return static_cast<double>(passing) / static_cast<double>(p.bytes.size() / 4);
}

// Scaling alpha by s lets exactly the texels from some alpha value c on pass; the cut-off whose
// coverage comes closest is chosen, and the scale that puts c just over the threshold and c - 1
// just under it.
Picture WithAlphaCoverage(const Picture& p, double coverage) {
    if (p.channels != 4 || p.bytes.empty()) {
        return p;
    }
    const std::array<std::size_t, 256> counts = AlphaHistogram(p);
    const double texels = static_cast<double>(p.bytes.size() / 4);
    // Cut-off 256 lets nothing pass; alpha 0 never passes, so the cut-off is at least 1.
    int best = 256;
    double bestError = coverage;
    std::size_t passing = 0;
    for (int cutoff = 255; cutoff >= 1; --cutoff) {
        passing += counts[static_cast<std::size_t>(cutoff)];
        const double error = std::fabs(static_cast<double>(passing) / texels - coverage);
        if (error < bestError) {
            best = cutoff;
            bestError = error;
        }
    }
    const float scale = best == 256 ? 0.0f : kPassingAlpha / (static_cast<float>(best) - 0.5f);
    Picture scaled = p;
    for (std::size_t i = 3; i < scaled.bytes.size(); i += 4) {
        const float a = std::round(static_cast<float>(p.bytes[i]) * scale);
        scaled.bytes[i] = static_cast<std::uint8_t>(std::min(255.0f, a));
    }
    return scaled;
}

std::vector<Picture> MipChain(const Picture& top, AlphaUse alpha) {
    std::vector<Picture> levels{top};
    const bool keepCoverage = alpha == AlphaUse::Test && top.channels == 4;
    const double coverage = keepCoverage ? AlphaCoverage(top) : 1.0;
    Picture averaged = top;
    while (averaged.width > 1 || averaged.height > 1) {
        averaged = Half(averaged);
        levels.push_back(keepCoverage ? WithAlphaCoverage(averaged, coverage) : averaged);
    }
    return levels;
}

} // namespace Shipped
