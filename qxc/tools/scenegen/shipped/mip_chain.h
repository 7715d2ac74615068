#pragma once
// The mip levels of the generated maps: each level the 2 x 2 average of the one above. Maps whose
// alpha the scene's shaders test against a threshold keep, in every level, the fraction of texels
// that pass the test in the top level: averaging alone lets the cut-outs' coverage shrink level
// by level, and alpha-tested leaves thin out with distance.

#include <cstdint>
#include <vector>

namespace Shipped {

// The alpha the alpha-tested materials compare with: a texel below it is discarded.
constexpr float kAlphaTestThreshold = 0.5f;

// RGB or RGBA 8-bit texels, rows top first.
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 4;
    std::vector<std::uint8_t> bytes;
};

enum class AlphaUse { Blend, Test };

// Half the size by averaging 2 x 2 texels.
Picture Half(const Picture& p);

// The fraction of texels whose alpha passes the alpha test (1 for RGB pictures).
double AlphaCoverage(const Picture& p);

// The picture with its alpha scaled so that its coverage comes as close to `coverage` as a scale
// can bring it.
Picture WithAlphaCoverage(const Picture& p, double coverage);

// Every level from the picture down to 1 x 1. With AlphaUse::Test each level below the first
// has the first level's coverage; the averaging always starts from the unscaled level above.
std::vector<Picture> MipChain(const Picture& top, AlphaUse alpha);

} // namespace Shipped
