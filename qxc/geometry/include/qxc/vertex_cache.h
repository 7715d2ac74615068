#pragma once
// Triangle reordering for the post-transform vertex cache: a simulated least-recently-used
// cache of 8 entries (plus 3 overflow slots) with integer scores scaled by 7281.

#include <cstdint>
#include <optional>
#include <vector>

namespace QXC {

struct ForsythScoreTables {
    // By cache position 0 to 31.
    std::uint16_t cachePosition[32];
    // By remaining triangle count 0 to 31; entry 0 is 0.
    std::uint16_t valence[32];
};

// Computed in single precision like the reordering itself.
ForsythScoreTables BuildForsythScoreTables();

// 0 when no triangle remains; else the position score (none when cachePosition < 0) plus the
// valence score (none from 32 remaining triangles on). Sums wrap at 16 bits.
std::uint16_t ForsythVertexScore(const ForsythScoreTables& tables, unsigned remaining, int cachePosition);

// The triangles of `indices` (3 * triangleCount vertex numbers below vertexCount) in cache
// order, each with its corners as given. None when a vertex is used by more than 255 corners.
std::optional<std::vector<std::int32_t>> ForsythReorder(const std::int32_t* indices, int triangleCount,
                                                        int vertexCount);

} // namespace QXC
