/*
 * Computes the weights and sample positions of a one-dimensional Gaussian blur with 2n + 1 taps
 * and prints float lists as shader text. Neighbouring taps can be merged in pairs, so that one
 * linearly filtered fetch stands for two. The paired offsets need the unpaired weights of the same
 * n, so weights are computed before either pairing step. The functions share no state.
 */
#include "scene5/gauss.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace VTRL {
namespace {

void WriteFixed(std::ostringstream& text, float value)
{
    text << std::fixed << std::setprecision(10) << value;
}

}  // namespace

std::vector<float> GaussWeights(uint32_t n, bool normalise)
{
    // A zero n would make sigma zero and the exponent 0 / 0, so a single full weight is returned
    // instead.
    if (n == 0)
        return {1.0f};
    // The outermost taps lie three sigma from the centre: n = 9 gives sigma 3 and an end weight of
    // exp(-4.5), about 0.011, before normalising.
    const float sigma = static_cast<float>(n) / 3.0f;
    std::vector<float> weights;
    weights.reserve(2 * size_t{n} + 1);
    float sum = 0.0f;
    // The signed 64-bit index lets -n be formed without unsigned wraparound.
    for (int64_t i = -int64_t{n}; i <= int64_t{n}; ++i) {
        const float x = static_cast<float>(i);
        const float w = std::exp(-0.5f * x * x / (sigma * sigma));
        weights.push_back(w);
        sum += w;
    }
    if (normalise) {
        for (float& w : weights)
            w /= sum;
    }
    return weights;
}

std::vector<float> GaussTapOffsets(uint32_t dimension, uint32_t n)
{
    const float texel = 1.0f / static_cast<float>(dimension);
    std::vector<float> offsets;
    offsets.reserve(2 * size_t{n} + 1);
    for (int64_t i = 0; i <= 2 * int64_t{n}; ++i)
        offsets.push_back(static_cast<float>(i - int64_t{n}) * texel);
    return offsets;
}

std::vector<float> PairGaussWeights(const std::vector<float>& weights)
{
    std::vector<float> paired;
    size_t j = 0;
    for (; 2 * j + 1 < weights.size(); ++j)
        paired.push_back(weights[2 * j] + weights[2 * j + 1]);
    // With an odd count the last tap has no partner and keeps its own weight: 5 taps become 3
    // entries.
    if (2 * j < weights.size())
        paired.push_back(weights[2 * j]);
    return paired;
}

std::vector<float> PairGaussOffsets(uint32_t dimension, uint32_t n, const std::vector<float>& weights)
{
    const std::vector<float> o = GaussTapOffsets(dimension, n);
    const std::vector<float>& w = weights;
    std::vector<float> paired;
    size_t j = 0;
    // The merged position is the weighted mean of the two taps: offsets 0 and 1 with weights 1 and
    // 3 give 0.75.
    for (; 2 * j + 1 < o.size() && 2 * j + 1 < w.size(); ++j)
        paired.push_back((o[2 * j + 1] * w[2 * j + 1] + o[2 * j] * w[2 * j]) / (w[2 * j + 1] + w[2 * j]));
    if (2 * j < o.size())
        paired.push_back(o[2 * j]);
    return paired;
}

std::string FormatFloatList(const std::vector<float>& values, bool half)
{
    std::ostringstream text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            text << ", ";
        WriteFixed(text, values[i]);
        if (half)
            text << 'h';
    }
    return text.str();
}

std::string FormatFloat2List(const std::vector<QXC::Vector2>& values)
{
    std::ostringstream text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            text << ", ";
        text << "float2(";
        WriteFixed(text, values[i].x);
        text << ',';
        WriteFixed(text, values[i].y);
        text << ')';
    }
    return text.str();
}

}  // namespace VTRL
