#pragma once
// Reproducible random numbers of the emitters, drawn from the fixed table of TableRandom.

namespace QXC {

// Advances the seed: a + r × (b - a) with r = TableRandom(seed), in [a, b).
float TableRandomRange(int& seed, float a, float b);
// Advances the seed: (r - 0.5) × 2, in [-1, 1).
float TableRandomSigned(int& seed);

} // namespace QXC
