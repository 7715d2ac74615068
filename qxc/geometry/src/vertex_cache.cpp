/*
 * Reorders triangles so that vertices are reused while still in a small simulated cache, following
 * Forsyth's greedy scoring method, and then renumbers vertices by first use. ForsythReorder keeps
 * a score per triangle equal to the sum of its corners' scores and repeatedly emits the best one
 * near the cache. OptimizeVertexCache applies the result to index buffer 0 and moves the vertex
 * arrays to match, so both have to change together.
 */
#include "qxc/vertex_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "qxc/mesh3.h"

namespace QXC {

namespace {

// Keeps triangle sums within 16 bits: the best vertex scores 7281 + 14562 = 21843, and three of
// those make 65529.
constexpr float kScoreScale = 7281.0f;
constexpr std::uint8_t kNotCached = 255;
constexpr int kCacheSize = 8;
// Three slots beyond the cache hold the vertices that one triangle can push out, until they have
// been rescored.
constexpr int kSlotCount = kCacheSize + 3;

} // namespace

ForsythScoreTables BuildForsythScoreTables() {
    ForsythScoreTables tables{};
    for (int p = 0; p < 32; ++p) {
        // The three newest vertices share one fixed score below that of position 3, so the
        // triangle just drawn does not favour any order of its own corners.
        float score = 0.75f;
        if (p >= 3) {
            score = std::pow(1.0f - static_cast<float>(p - 3) * 0.03448276f, 1.5f);
        }
        tables.cachePosition[p] = static_cast<std::uint16_t>(score * kScoreScale);
    }
    tables.valence[0] = 0;
    // Few remaining triangles give a high score, so nearly finished vertices are used up early
    // instead of coming back later: 1 left scores 14562, 4 left 7281.
    for (int v = 1; v < 32; ++v) {
        const float root = std::pow(static_cast<float>(v), -0.5f);
        const float doubled = static_cast<float>(2.0 * static_cast<double>(root));
        tables.valence[v] = static_cast<std::uint16_t>(doubled * kScoreScale);
    }
    return tables;
}

std::uint16_t ForsythVertexScore(const ForsythScoreTables& tables, unsigned remaining, int cachePosition) {
    // A vertex with no triangles left has nothing to gain from its place in the cache.
    if (remaining == 0) {
        return 0;
    }
    // Positions past the table only arise from vertices repeated within a triangle.
    const unsigned position = cachePosition >= 0 && cachePosition < 32 ? tables.cachePosition[cachePosition] : 0;
    const unsigned valence = remaining < 32 ? tables.valence[remaining] : 0;
    return static_cast<std::uint16_t>(position + valence);
}

// Indices must lie from 0 up to vertexCount - 1; they are used as subscripts unchecked. The result
// is empty when a vertex occurs more than 255 times, since its count has to fit in a byte.
std::optional<std::vector<std::int32_t>> ForsythReorder(const std::int32_t* indices, int triangleCount,
                                                        int vertexCount) {
    const ForsythScoreTables tables = BuildForsythScoreTables();
    const std::size_t T = triangleCount > 0 ? static_cast<std::size_t>(triangleCount) : 0;
    const std::size_t V = vertexCount > 0 ? static_cast<std::size_t>(vertexCount) : 0;

    std::vector<std::uint8_t> remaining(V, 0);
    for (std::size_t c = 0; c < 3 * T; ++c) {
        std::uint8_t& count = remaining[static_cast<std::size_t>(indices[c])];
        if (count == 255) {
            return std::nullopt;
        }
        ++count;
    }

    std::vector<std::uint32_t> listStart(V, 0);
    std::uint32_t offset = 0;
    for (std::size_t v = 0; v < V; ++v) {
        // The lists of all vertices lie one after another in a single array: counts of 2, 3 and 1
        // start at 0, 2 and 5.
        listStart[v] = offset;
        offset += remaining[v];
    }
    std::vector<std::uint32_t> triangleLists(3 * T, 0);
    // The counts are zeroed and used again as fill positions, so after the loop below they hold
    // the same values as before.
    std::memset(remaining.data(), 0, V);
    std::vector<std::uint8_t> cachePosition(V, kNotCached);
    for (std::size_t t = 0; t < T; ++t) {
        for (int k = 0; k < 3; ++k) {
            const std::size_t v = static_cast<std::size_t>(indices[3 * t + k]);
            triangleLists[listStart[v] + remaining[v]++] = static_cast<std::uint32_t>(t);
        }
    }

    std::vector<std::uint16_t> lastScore(V, 0);
    std::vector<std::uint16_t> triangleScore(T, 0);
    for (std::size_t v = 0; v < V; ++v) {
        const std::uint16_t score = ForsythVertexScore(tables, remaining[v], -1);
        lastScore[v] = score;
        for (std::uint32_t i = 0; i < remaining[v]; ++i) {
            std::uint16_t& s = triangleScore[triangleLists[listStart[v] + i]];
            s = static_cast<std::uint16_t>(s + score);
        }
    }

    std::vector<std::uint8_t> emitted((T + 7) / 8, 0);
    auto isEmitted = [&](std::size_t t) { return (emitted[t >> 3] >> (t & 7)) & 1; };
    std::vector<std::int32_t> output;
    output.reserve(3 * T);

    std::int64_t chosen = -1;
    if (T > 0) {
        chosen = 0;
        for (std::size_t t = 1; t < T; ++t) {
            // The strict comparison picks the earliest triangle among equals.
            if (triangleScore[t] > triangleScore[static_cast<std::size_t>(chosen)]) {
                chosen = static_cast<std::int64_t>(t);
            }
        }
    }

    std::int32_t slots[kSlotCount];
    std::fill(slots, slots + kSlotCount, -1);
    std::size_t scan = 0;
    while (chosen >= 0) {
        const std::size_t t = static_cast<std::size_t>(chosen);
        emitted[t >> 3] = static_cast<std::uint8_t>(emitted[t >> 3] | (1u << (t & 7)));
        output.insert(output.end(), indices + 3 * t, indices + 3 * t + 3);

        for (int k = 0; k < 3; ++k) {
            const std::int32_t v = indices[3 * t + k];
            const std::size_t vi = static_cast<std::size_t>(v);
            // A cached vertex moves from its own slot to k; a new one enters from the overflow
            // slot, so everything from k on shifts by one. With 5, 7, 9 in the slots, using 9 as
            // corner 0 gives 9, 5, 7.
            int e = cachePosition[vi] == kNotCached ? kCacheSize + k : cachePosition[vi];
            // A vertex repeated within a triangle can leave a stale position behind; it never
            // reaches past the overflow slot of this corner.
            if (e > kCacheSize + k) {
                e = kCacheSize + k;
            }
            for (int j = e; j > k; --j) {
                slots[j] = slots[j - 1];
                if (slots[j] >= 0) {
                    std::uint8_t& moved = cachePosition[static_cast<std::size_t>(slots[j])];
                    moved = static_cast<std::uint8_t>(moved + 1);
                }
            }
            slots[k] = v;
            cachePosition[vi] = static_cast<std::uint8_t>(k);
            std::uint32_t* list = triangleLists.data() + listStart[vi];
            const std::uint32_t count = remaining[vi];
            for (std::uint32_t i = 0; i < count; ++i) {
                // Removes the emitted triangle by putting the last live entry in its place. The
                // first remaining[vi] entries are thus the triangles still to be drawn.
                if (list[i] == t) {
                    list[i] = list[count - 1];
                    break;
                }
            }
            --remaining[vi];
        }

        // Slots fill without gaps, so the first empty one ends the list. Those past the cache are
        // evicted here but still rescored, because their triangles lose the position bonus.
        for (int j = 0; j < kSlotCount && slots[j] >= 0; ++j) {
            const std::size_t v = static_cast<std::size_t>(slots[j]);
            if (j >= kCacheSize) {
                cachePosition[v] = kNotCached;
                slots[j] = -1;
            }
            const int position = cachePosition[v] == kNotCached ? -1 : cachePosition[v];
            const std::uint16_t score = ForsythVertexScore(tables, remaining[v], position);
            // A falling score wraps around, and the addition below wraps back: from 100 to 40 the
            // delta is 65476, and a sum of 500 becomes 440.
            const std::uint16_t delta = static_cast<std::uint16_t>(score - lastScore[v]);
            for (std::uint32_t i = 0; i < remaining[v]; ++i) {
                std::uint16_t& s = triangleScore[triangleLists[listStart[v] + i]];
                s = static_cast<std::uint16_t>(s + delta);
            }
            lastScore[v] = score;
        }

        chosen = -1;
        int best = -1;
        // Candidates are triangles that touch a cached vertex, as no other scores changed in this
        // round. This avoids searching the whole mesh each time.
        for (int j = 0; j < kCacheSize && slots[j] >= 0; ++j) {
            const std::size_t v = static_cast<std::size_t>(slots[j]);
            for (std::uint32_t i = 0; i < remaining[v]; ++i) {
                const std::uint32_t candidate = triangleLists[listStart[v] + i];
                if (triangleScore[candidate] > best) {
                    best = triangleScore[candidate];
                    chosen = candidate;
                }
            }
        }
        // With no candidate left the next undrawn triangle in input order is taken. scan never
        // goes back, so these searches cost one pass in total.
        if (chosen < 0) {
            while (scan < T && isEmitted(scan)) {
                ++scan;
            }
            if (scan < T) {
                chosen = static_cast<std::int64_t>(scan);
            }
        }
    }
    return output;
}

void Mesh3::OptimizeVertexCache() {
    std::vector<std::uint16_t>& indices = indexBuffers[0];
    if (indices.empty()) {
        return;
    }
    std::uint16_t largest = 0;
    for (std::uint16_t index : indices) {
        largest = std::max(largest, index);
    }
    // Computed as int, because index 65535 needs a count of 65536.
    const int vertexCount = largest + 1;
    const std::vector<std::int32_t> wide(indices.begin(), indices.end());
    const std::optional<std::vector<std::int32_t>> reordered =
        ForsythReorder(wide.data(), static_cast<int>(wide.size() / 3), vertexCount);
    if (!reordered) {
        // Without a new order the mesh stays as it is.
        return;
    }

    std::vector<std::int32_t> newNumber(static_cast<std::size_t>(vertexCount), -1);
    std::vector<std::uint32_t> order;
    order.reserve(static_cast<std::size_t>(vertexCount));
    // A count that is not a multiple of 3 keeps its trailing indices, unordered, at the end.
    std::vector<std::int32_t> sequence = *reordered;
    sequence.insert(sequence.end(), wide.begin() + static_cast<std::ptrdiff_t>(reordered->size()), wide.end());
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        // New numbers follow first use: the sequence 7, 2, 7, 5 becomes 0, 1, 0, 2 and order holds
        // 7, 2, 5. order thus maps new numbers to old ones.
        std::int32_t& number = newNumber[static_cast<std::size_t>(sequence[i])];
        if (number < 0) {
            number = static_cast<std::int32_t>(order.size());
            order.push_back(static_cast<std::uint32_t>(sequence[i]));
        }
        indices[i] = static_cast<std::uint16_t>(number);
    }

    auto reorder = [&order](auto& values, std::size_t perVertex, auto zero) {
        if (values.empty()) {
            return;
        }
        // Copying into a second array keeps old values readable while they are moved. The length
        // stays the same, and slots that receive no vertex hold the zero value.
        std::remove_reference_t<decltype(values)> fresh(values.size(), zero);
        const std::size_t vertices = values.size() / perVertex;
        for (std::size_t i = 0; i < order.size() && i < vertices; ++i) {
            // An attribute array may be shorter than the vertex count; vertices it does not cover
            // are skipped.
            if (order[i] < vertices) {
                std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(order[i] * perVertex), perVertex,
                            fresh.begin() + static_cast<std::ptrdiff_t>(i * perVertex));
            }
        }
        values.swap(fresh);
    };
    for (std::vector<Vector2>& set : texCoords) {
        reorder(set, 1, Vector2());
    }
    reorder(positions, 1, Vector3());
    reorder(normals, 1, Vector3());
    reorder(tangents, 1, Vector3());
    reorder(colors, 1, Vector3());
    reorder(jointWeights, 1, Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    reorder(jointIndices, 4, std::uint8_t{0});
}

} // namespace QXC
