/*
 * Maps TableRandom draws linearly onto a caller's range or around zero, advancing the seed.
 */
#include "dx11tests/emitter_random.h"

#include "qxc/math_utils.h"

namespace QXC {

float TableRandomRange(int& seed, float a, float b) {
    return a + TableRandom(seed) * (b - a);
}

float TableRandomSigned(int& seed) {
    return (TableRandom(seed) - 0.5f) * 2.0f;
}

} // namespace QXC
