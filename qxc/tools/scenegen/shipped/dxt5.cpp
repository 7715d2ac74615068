#include "dxt5.h"

#include <squish.h>

#include <algorithm>
#include <cstdlib>

namespace Shipped {

namespace {

// A range-fit block whose colours stay within this of every texel is kept.
constexpr int kRangeFitTolerance = 4;

int LargestColourError(const std::uint8_t texels[16][4], const Dxt5Block& block) {
    std::uint8_t decoded[16][4];
    squish::Decompress(&decoded[0][0], block.data(), squish::kDxt5);
    int largest = 0;
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 3; ++c) {
            largest = std::max(largest, std::abs(static_cast<int>(decoded[i][c]) - static_cast<int>(texels[i][c])));
        }
    }
    return largest;
}

} // namespace

// Range fit first: quick, and as good as cluster fit on the smooth blocks that make up most of
// the maps. Its axis is the colours' principal direction found from a fixed start, which misses
// some gradients (one channel falling as another rises) and mixed colours, so a block it leaves
// off by more than the tolerance is fitted again by cluster fit.
Dxt5Block EncodeDxt5(const std::uint8_t texels[16][4], Dxt5Content content) {
    // Relative luminance weights of sRGB's primaries.
    float perceptual[3] = {0.2126f, 0.7152f, 0.0722f};
    float* metric = content == Dxt5Content::Colour ? perceptual : nullptr;
    Dxt5Block block{};
    squish::Compress(&texels[0][0], block.data(), squish::kDxt5 | squish::kColourRangeFit, metric);
    if (LargestColourError(texels, block) > kRangeFitTolerance) {
        squish::Compress(&texels[0][0], block.data(), squish::kDxt5 | squish::kColourClusterFit, metric);
    }
    return block;
}

} // namespace Shipped
