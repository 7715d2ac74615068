#pragma once
// The simplifier exactly as its steps read, without the per-vertex corner lists: every collapse
// rewrites the whole index array and searches edge lists linearly. Quadratic; tests compare
// QXC::QuadricSimplifier against it on small meshes.

#include <cstdint>
#include <vector>

#include "qxc/vector.h"

namespace QXC::Testing {

std::vector<std::uint16_t> ReferenceSimplify(const std::vector<std::uint16_t>& indices,
                                             const std::vector<Vector3>& positions, float threshold);

} // namespace QXC::Testing
