// Gaussian kernels for the blur shaders and the formatters that write numbers as shader literals.
// All arithmetic is in float, as the shaders use the values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qxc/vector.h"

namespace VTRL {

// 2n + 1 weights for the taps -n .. n: exp(-0.5 i^2 / s^2) with s = n / 3; divided by their sum
// when normalise is set. n 0 gives the single weight 1.
std::vector<float> GaussWeights(uint32_t n, bool normalise);

// 2n + 1 tap offsets (i - n) / dimension for i = 0 .. 2n, in texture-coordinate units.
std::vector<float> GaussTapOffsets(uint32_t dimension, uint32_t n);

// Adjacent taps merged for linear sampling: w[2j] + w[2j+1] for every full pair from the
// negative end, then the last weight alone. 2n + 1 weights give n + 1 values.
std::vector<float> PairGaussWeights(const std::vector<float>& weights);

// The offset of each merged pair, its two offsets weighted by their weights, then the last
// offset (n / dimension) alone; weights are the unpaired 2n + 1 values.
std::vector<float> PairGaussOffsets(uint32_t dimension, uint32_t n, const std::vector<float>& weights);

// Fixed notation with 10 digits after the point, separated by ", "; each followed by "h" when
// half is set.
std::string FormatFloatList(const std::vector<float>& values, bool half);

// Each pair as "float2(x,y)", separated by ", "; 10 digits after the point.
std::string FormatFloat2List(const std::vector<QXC::Vector2>& values);

}  // namespace VTRL
