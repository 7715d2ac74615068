#pragma once
// Depth-range switch, reproducible table randoms, mip counts and cube-face directions.

#include "qxc/vector.h"

namespace QXC {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;

// Process-wide, false at start: projections map depth to 0..1 when set, else to -1..1.
// Set once by the harness before any projection is built; not synchronised.
void SetZeroToOneDepth(bool zeroToOne);
bool IsZeroToOneDepth();

// Advances the seed and returns the next value of a fixed table of 1000, in [0, 1).
float TableRandom(int& seed);

// floor(log2(max(width, height))) + 1; 0 when either is 0.
unsigned GetMipmapCount(unsigned width, unsigned height);

// View direction and up vector of cube face 0-5 (+x, -x, +y, -y, +z, -z).
void GetCubeFaceVectors(int face, Vector3& direction, Vector3& up);

} // namespace QXC
