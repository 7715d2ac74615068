/*
 * Small numeric helpers, plus one process-wide flag that tells the projection builders whether
 * depth runs from 0 to 1 or from -1 to 1.
 */
#include "qxc/math_utils.h"

#include "random_table.h"

namespace QXC {

namespace {
bool g_zeroToOneDepth = false;
}

void SetZeroToOneDepth(bool zeroToOne) {
    g_zeroToOneDepth = zeroToOne;
}

bool IsZeroToOneDepth() {
    return g_zeroToOneDepth;
}

float TableRandom(int& seed) {
    // Wraps instead of overflowing; the conversion back is modular.
    seed = static_cast<int>(static_cast<unsigned>(seed) + 1u);
    int index = seed % kRandomTableSize;
    // The remainder keeps the sign of the seed: -2 gives -2, which becomes entry 998.
    if (index < 0) {
        index += kRandomTableSize;
    }
    return kRandomTable[index] / 65536.0f;
}

unsigned GetMipmapCount(unsigned width, unsigned height) {
    if (width == 0 || height == 0) {
        return 0;
    }
    // Halves both sides, rounding down, until 1x1: 5x3, 2x1, 1x1 counts 3.
    unsigned count = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++count;
    }
    return count;
}

void GetCubeFaceVectors(int face, Vector3& direction, Vector3& up) {
    switch (face) {
    case 0: direction = {1, 0, 0}; up = {0, -1, 0}; break;
    case 1: direction = {-1, 0, 0}; up = {0, -1, 0}; break;
    // The Y faces need an up vector along Z, since Y is their own view direction.
    case 2: direction = {0, 1, 0}; up = {0, 0, 1}; break;
    case 3: direction = {0, -1, 0}; up = {0, 0, -1}; break;
    case 4: direction = {0, 0, 1}; up = {0, -1, 0}; break;
    default: direction = {0, 0, -1}; up = {0, -1, 0}; break;
    }
}

} // namespace QXC
