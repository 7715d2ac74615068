/*
 * Reduces a triangle mesh by collapsing edges in order of quadric error, the summed squared
 * distance to the planes that met at the merged vertices. Build has to succeed first: it scales
 * the positions, gathers the quadrics and edges, and fills a min-heap of edge costs. Simplify then
 * pops the cheapest edge while it costs less than the threshold, and Output lists the triangles
 * that are left. Heap entries and edges point at each other through heapPosition_, so entries must
 * be moved with both sides kept in step. Vertices never move, which lets the output index the
 * caller's original positions.
 */
#include "qxc/quadric_simplifier.h"

#include <algorithm>
#include <cmath>

namespace QXC {

namespace {

// Costs nearer to zero than this count as exactly zero, so rounding noise does not rank the edges
// of flat areas.
constexpr float kCostFloor = 0.05f;
constexpr float kNormalEpsilon = 1e-7f;
// Meshes are scaled so that their longest side has this length, which makes one threshold mean the
// same for small and large models.
constexpr float kExtent = 100.0f;

using Float4 = float __attribute__((vector_size(16)));

// Where entry (i, j) of a symmetric 4 x 4 quadric is kept, the same place as (j, i).
constexpr int kUpper[4][4] = {{0, 1, 2, 3}, {1, 4, 5, 6}, {2, 5, 7, 8}, {3, 6, 8, 9}};

// (Q v) . v with v = (p, 1), each row of Q v summed over j in order. Q is exactly symmetric, so
// row i can be read as column i: the four rows are then summed side by side with the same
// rounding.
float Evaluate(const float* q, const float* p) {
    const Float4 column[4] = {
        Float4{q[0], q[1], q[2], q[3]},
        Float4{q[1], q[4], q[5], q[6]},
        Float4{q[2], q[5], q[7], q[8]},
        Float4{q[3], q[6], q[8], q[9]},
    };
    Float4 row = Float4{0.0f, 0.0f, 0.0f, 0.0f};
    row += column[0] * p[0];
    row += column[1] * p[1];
    row += column[2] * p[2];
    // The fourth component of v is 1, so this column is added unscaled.
    row += column[3];
    float result = 0.0f;
    result += row[0] * p[0];
    result += row[1] * p[1];
    result += row[2] * p[2];
    result += row[3];
    return result;
}

float Floored(float cost) {
    return std::fabs(cost) < kCostFloor ? 0.0f : cost;
}

} // namespace

// Returns false for no vertices, fewer than three indices, an index out of range, or a mesh
// without a usable size. Those checks come before any member is touched, so a failed call leaves
// the earlier state as it was.
bool QuadricSimplifier::Build(const std::vector<std::uint16_t>& indices, const std::vector<Vector3>& positions) {
    const std::size_t vertexCount = positions.size();
    if (vertexCount == 0 || indices.size() < 3) {
        return false;
    }
    for (std::uint16_t index : indices) {
        if (index >= vertexCount) {
            return false;
        }
    }
    Vector3 lo = positions[0];
    Vector3 hi = positions[0];
    for (const Vector3& p : positions) {
        lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const float size[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    const float extent = std::max(size[0], std::max(size[1], size[2]));
    // Written as a negation so that a NaN extent fails as well as zero; the second test rejects
    // infinity.
    if (!(extent > 0.0f) || !std::isfinite(extent)) {
        return false;
    }
    const float centre[3] = {(lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f, (lo.z + hi.z) / 2.0f};
    const float scale = kExtent / extent;

    // A simplifier built before starts afresh.
    edges_.clear();
    heap_.clear();
    indices_.assign(indices.begin(), indices.end());
    vertices_.assign(vertexCount, Vertex{});
    for (std::size_t v = 0; v < vertexCount; ++v) {
        const float p[3] = {positions[v].x, positions[v].y, positions[v].z};
        for (int c = 0; c < 3; ++c) {
            // Scales about the centre of the box. With centre 2 and extent 4 the scale is 25, and
            // p = 4 becomes 2 * -24 + 4 * 25 = 52, which is 50 from the centre.
            vertices_[v].position[c] = centre[c] * (1.0f - scale) + p[c] * scale;
        }
    }
    survivor_.resize(vertexCount);
    for (std::size_t v = 0; v < vertexCount; ++v) {
        survivor_[v] = static_cast<std::uint16_t>(v);
    }
    // A vertex has at most two edges per corner: reserving them spares regrowing every list.
    std::vector<std::uint32_t> corners(vertexCount, 0);
    for (std::uint16_t index : indices_) {
        ++corners[index];
    }
    vertexEdges_.assign(vertexCount, {});
    for (std::size_t v = 0; v < vertexCount; ++v) {
        vertexEdges_[v].reserve(2 * std::size_t{corners[v]});
    }

    const std::size_t triangleCount = indices_.size() / 3;
    triangleRemoved_.assign(triangleCount, 0);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const float* p0 = vertices_[indices_[3 * t]].position;
        const float* p1 = vertices_[indices_[3 * t + 1]].position;
        const float* p2 = vertices_[indices_[3 * t + 2]].position;
        const float u[3] = {p0[0] - p2[0], p0[1] - p2[1], p0[2] - p2[2]};
        const float w[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
        float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A triangle with almost no area keeps its tiny normal: dividing could blow up, and its
        // quadric then adds next to nothing.
        if (length > kNormalEpsilon) {
            n[0] /= length;
            n[1] /= length;
            n[2] /= length;
        }
        const float plane[4] = {n[0], n[1], n[2], -(n[0] * p2[0] + n[1] * p2[1] + n[2] * p2[2])};
        float k[kQuadricFloats];
        for (int i = 0; i < 4; ++i) {
            for (int j = i; j < 4; ++j) {
                // The product of the plane with itself gives a squared distance when evaluated:
                // for the plane z = 0 and a point at height 3 the cost is 9. Ten floats suffice
                // because the matrix is symmetric.
                k[kUpper[i][j]] = plane[i] * plane[j];
            }
        }
        for (int corner = 0; corner < 3; ++corner) {
            float* q = vertices_[indices_[3 * t + corner]].quadric;
            for (int i = 0; i < kQuadricFloats; ++i) {
                q[i] += k[i];
            }
        }
    }

    std::vector<std::int32_t> edgeTriangles;
    edges_.reserve(indices_.size());
    edgeTriangles.reserve(indices_.size());
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const std::uint16_t* corner = &indices_[3 * t];
        AddEdge(corner[0], corner[1], edgeTriangles);
        AddEdge(corner[1], corner[2], edgeTriangles);
        AddEdge(corner[0], corner[2], edgeTriangles);
    }
    for (std::size_t e = 0; e < edges_.size(); ++e) {
        // An edge used by a single triangle lies on an open rim. Marking both ends keeps the
        // outline from shrinking, as border vertices are not collapsed away.
        if (edgeTriangles[e] == 1) {
            vertices_[edges_[e].a].border = true;
            vertices_[edges_[e].b].border = true;
        }
    }
    heapPosition_.assign(edges_.size(), 0);
    heap_.reserve(edges_.size());
    for (std::size_t e = 0; e < edges_.size(); ++e) {
        const float cost = ComputeCost(edges_[e], 0.0f);
        // ComputeCost has just flagged edges between two border vertices as removed. They get no
        // heap entry, and their position of 0 is not read because Update tests the flag first.
        if (!edges_[e].removed) {
            heapPosition_[e] = static_cast<std::int32_t>(heap_.size());
            heap_.push_back(HeapEntry{cost, static_cast<std::int32_t>(e)});
        }
    }
    // Entries before i already form a heap, and MoveUp looks at ancestors alone, so the whole
    // array is a heap once the loop ends.
    for (std::size_t i = 0; i < heap_.size(); ++i) {
        MoveUp(i);
    }
    return true;
}

// Direction is ignored, so two triangles that share an edge with opposite winding raise one count
// to 2. The new edge and its count are pushed together, which keeps both arrays indexed by edge
// number.
void QuadricSimplifier::AddEdge(std::uint16_t va, std::uint16_t vb, std::vector<std::int32_t>& triangleCounts) {
    // Nothing is removed yet, and an edge joining va and vb is in the lists of both.
    for (std::int32_t e : vertexEdges_[va]) {
        const Edge& edge = edges_[static_cast<std::size_t>(e)];
        if ((edge.a == va && edge.b == vb) || (edge.a == vb && edge.b == va)) {
            ++triangleCounts[static_cast<std::size_t>(e)];
            return;
        }
    }
    const std::int32_t e = static_cast<std::int32_t>(edges_.size());
    edges_.push_back(Edge{va, vb, false, false});
    triangleCounts.push_back(1);
    vertexEdges_[va].push_back(e);
    vertexEdges_[vb].push_back(e);
}

// Besides returning the cost, this records in the edge which end survives, or that it may no
// longer be collapsed. It has to run again whenever an end or a quadric changes.
float QuadricSimplifier::ComputeCost(Edge& edge, float previous) {
    const std::uint16_t va = edge.a;
    const std::uint16_t vb = edge.b;
    const Vertex& a = vertices_[va];
    const Vertex& b = vertices_[vb];
    const bool borderA = a.border;
    const bool borderB = b.border;
    if (borderA && borderB) {
        edge.removed = true;
        // The old cost is handed back so that an entry already in the heap keeps its rank until it
        // is popped.
        return previous;
    }
    if (borderA || borderB) {
        // The border vertex stays where it is, so the error counted is that of the other vertex's
        // planes at this position.
        const Vertex& kept = borderA ? a : b;
        const Vertex& other = borderA ? b : a;
        edge.keepsA = borderA;
        return Floored(Evaluate(other.quadric, kept.position));
    }
    float sum[kQuadricFloats];
    for (int i = 0; i < kQuadricFloats; ++i) {
        sum[i] = a.quadric[i] + b.quadric[i];
    }
    // Either end may be kept; both are tried against the planes of the two vertices together. With
    // f = 0.2 and g = 0.5 vertex a is kept at cost 0.2, and a tie keeps b.
    const float f = Floored(Evaluate(sum, a.position));
    const float g = Floored(Evaluate(sum, b.position));
    edge.keepsA = f < g;
    return edge.keepsA ? f : g;
}

// Heap writes that move an entry go through here so that its edge can still find it.
void QuadricSimplifier::Place(std::size_t position, HeapEntry entry) {
    heap_[position] = entry;
    heapPosition_[static_cast<std::size_t>(entry.edge)] = static_cast<std::int32_t>(position);
}

// Both move the entry through a hole and write it once: the same places as swapping it along.
void QuadricSimplifier::MoveUp(std::size_t position) {
    const HeapEntry moving = heap_[position];
    while (position > 0) {
        const std::size_t parent = (position - 1) / 2;
        // The strict comparison leaves entries of equal cost in place.
        if (!(CostAt(parent) > moving.cost)) {
            break;
        }
        Place(position, heap_[parent]);
        position = parent;
    }
    Place(position, moving);
}

void QuadricSimplifier::SiftDown(std::size_t position) {
    const HeapEntry moving = heap_[position];
    const std::size_t size = heap_.size();
    for (;;) {
        const std::size_t left = 2 * position + 1;
        if (left >= size) {
            break;
        }
        std::size_t child = left;
        // On equal costs the left child is taken.
        if (left + 1 < size && CostAt(left) > CostAt(left + 1)) {
            child = left + 1;
        }
        if (!(moving.cost > CostAt(child))) {
            break;
        }
        Place(position, heap_[child]);
        position = child;
    }
    Place(position, moving);
}

// Needs a heap that is not empty. It removes the cheapest edge and, unless the collapse is ruled
// out, merges one end into the other and reprices the edges around the survivor.
void QuadricSimplifier::CollapseTop() {
    const std::size_t top = static_cast<std::size_t>(heap_[0].edge);
    edges_[top].removed = true;
    // The last entry takes the root's place. When the root is the sole entry its position stays 0,
    // which equals the heap size after the pop; Update reads that, like -1, as not in the heap.
    if (heap_.size() > 1) {
        heapPosition_[top] = -1;
        heap_[0] = heap_.back();
        heapPosition_[static_cast<std::size_t>(heap_[0].edge)] = 0;
    }
    heap_.pop_back();
    if (!heap_.empty()) {
        SiftDown(0);
    }

    const Edge& taken = edges_[top];
    const std::uint16_t r = taken.RemovedVertex();
    const std::uint16_t k = taken.SurvivingVertex();
    // Earlier collapses can leave two edges between the same vertices; collapsing one turns the
    // other into a loop with r == k. Edges whose ends both became border can also still be in the
    // heap. In both cases dropping the entry is all there is to do.
    if (r == k || (vertices_[r].border && vertices_[k].border)) {
        return;
    }
    for (int i = 0; i < kQuadricFloats; ++i) {
        // The survivor takes over the planes of the vertex it absorbs, so error adds up over a
        // chain of collapses. This has to come before the updates below, which price edges with
        // the new sum.
        vertices_[k].quadric[i] += vertices_[r].quadric[i];
    }
    survivor_[r] = k;

    // A live edge is in the lists of exactly the vertices it has. The survivor's live edges,
    // then those of r it does not share (those without k), each taking k for r and updated in
    // that order. Removed edges never come back: dropping them from the survivor's list keeps
    // the order of the live ones. A collapsed vertex never appears again, so its list can go.
    std::vector<std::int32_t>& keptEdges = vertexEdges_[k];
    std::size_t live = 0;
    for (std::size_t i = 0; i < keptEdges.size(); ++i) {
        const std::int32_t e = keptEdges[i];
        Edge& edge = edges_[static_cast<std::size_t>(e)];
        if (!edge.removed) {
            // Compacts in place: live never exceeds i, so no unread element is overwritten.
            keptEdges[live++] = e;
            Reconnect(edge, r, k);
            Update(e, k);
        }
    }
    keptEdges.resize(live);
    for (std::int32_t e : vertexEdges_[r]) {
        Edge& edge = edges_[static_cast<std::size_t>(e)];
        if (!edge.removed && edge.a != k && edge.b != k) {
            keptEdges.push_back(e);
            Reconnect(edge, r, k);
            Update(e, k);
        }
    }
    // Swapping with an empty vector gives the memory back, which clear would not do.
    std::vector<std::int32_t>().swap(vertexEdges_[r]);
}

// Reprices a live edge that touches k and restores the heap order around its entry.
void QuadricSimplifier::Update(std::int32_t e, std::uint16_t k) {
    Edge& edge = edges_[static_cast<std::size_t>(e)];
    if (edge.removed || (edge.a != k && edge.b != k)) {
        return;
    }
    const std::int32_t heapPosition = heapPosition_[static_cast<std::size_t>(e)];
    if (heapPosition == -1 || static_cast<std::size_t>(heapPosition) == heap_.size()) {
        ComputeCost(edge, 0.0f);
        return;
    }
    const std::size_t position = static_cast<std::size_t>(heapPosition);
    const float cost = ComputeCost(edge, heap_[position].cost);
    heap_[position].cost = cost;
    // The new cost can be higher or lower. If the parent is now dearer the entry rises; otherwise
    // it sinks, or stays if it already fits.
    if (position > 0 && CostAt((position - 1) / 2) > cost) {
        MoveUp(position);
    } else {
        SiftDown(position);
    }
}

// Follows the chain of merges to the vertex that still stands, then points the whole path straight
// at it. With 7 merged into 4 and 4 into 2, asking for 7 returns 2 and stores 2 for 7, so the next
// lookup takes one step.
std::uint16_t QuadricSimplifier::Survivor(std::uint16_t vertex) {
    std::uint16_t root = vertex;
    while (survivor_[root] != root) {
        root = survivor_[root];
    }
    while (survivor_[vertex] != root) {
        const std::uint16_t next = survivor_[vertex];
        survivor_[vertex] = root;
        vertex = next;
    }
    return root;
}

// A triangle with two equal corners has collapsed to a line or a point. It is flagged, not erased,
// so triangle numbers stay valid.
void QuadricSimplifier::MarkDegenerate() {
    for (std::size_t t = 0; t < triangleRemoved_.size(); ++t) {
        const std::uint16_t a = indices_[3 * t];
        const std::uint16_t b = indices_[3 * t + 1];
        const std::uint16_t c = indices_[3 * t + 2];
        if (!triangleRemoved_[t] && (a == b || b == c || a == c)) {
            triangleRemoved_[t] = 1;
        }
    }
}

// An edge whose cost equals the threshold is left alone, so edges of cost 0 need a threshold above
// 0. The heap is kept between calls: a later call with a higher threshold carries on from here.
void QuadricSimplifier::Simplify(float threshold) {
    while (!heap_.empty() && threshold > CostAt(0)) {
        CollapseTop();
    }
    for (std::uint16_t& index : indices_) {
        index = Survivor(index);
    }
    MarkDegenerate();
}

// Surviving triangles come out in their input order, and leftover indices that formed no triangle
// are absent.
std::vector<std::uint16_t> QuadricSimplifier::Output() const {
    std::vector<std::uint16_t> out;
    for (std::size_t t = 0; t < triangleRemoved_.size(); ++t) {
        if (!triangleRemoved_[t]) {
            out.insert(out.end(), indices_.begin() + static_cast<std::ptrdiff_t>(3 * t),
                       indices_.begin() + static_cast<std::ptrdiff_t>(3 * t + 3));
        }
    }
    return out;
}

} // namespace QXC
