/*
 * Reduces a triangle list by collapsing edges in order of quadric error. Positions are first
 * scaled to a box 100 units long, then each triangle adds its plane's error matrix to its three
 * vertices, edges are collected and costed, and a binary min-heap hands out the cheapest one until
 * the cost reaches the threshold. State carries the data between these steps. Edges and triangles
 * store slots of the index array, not vertex numbers, so rewriting that array in a collapse moves
 * them along.
 */
#include "reference_simplifier.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace QXC::Testing {

namespace {

struct Edge {
    bool removed = false;
    int a = 0;
    int b = 0;
    // Starts at 1 because the triangle that creates the edge already counts.
    int triangleCount = 1;
    int removedCorner = 0;
    int survivingCorner = 0;
    float cost = 0.0f;
    // Index in State::heap, kept current by SwapAt so that an edge whose cost changes can be moved
    // without searching for it.
    int heapPosition = 0;
};

struct Vertex {
    bool border = false;
    float q[16] = {};
    std::vector<Edge*> edges;
};

struct Triangle {
    bool removed = false;
    int corners[3] = {};
    float q[16] = {};
};

// Computes v * Q * v for v = (x, y, z, 1). For a matrix summed from unit planes this is the sum of
// squared distances to them: with the plane z = 0 the one non-zero entry is q[10] = 1, and the
// point (4, 5, 2) gives 2 * 1 * 2 = 4.
float Evaluate(const float* q, const float* p) {
    const float v[4] = {p[0], p[1], p[2], 1.0f};
    float result = 0.0f;
    for (int i = 0; i < 4; ++i) {
        float row = 0.0f;
        for (int j = 0; j < 4; ++j) {
            row += q[i * 4 + j] * v[j];
        }
        result += row * v[i];
    }
    return result;
}

struct State {
    std::vector<Edge*> heap;
    std::vector<std::uint16_t> idx;
    std::vector<float> pos;
    std::vector<Vertex> verts;
    // Held by pointer because the heap and the vertex lists keep raw Edge addresses, which must
    // survive growth of this vector.
    std::vector<std::unique_ptr<Edge>> edges;
    std::vector<Triangle> tris;

    const float* P(int v) const { return &pos[3 * static_cast<std::size_t>(v)]; }
    int Va(const Edge& e) const { return idx[static_cast<std::size_t>(e.a)]; }
    int Vb(const Edge& e) const { return idx[static_cast<std::size_t>(e.b)]; }

    void SwapAt(std::size_t i, std::size_t j) {
        std::swap(heap[i], heap[j]);
        heap[i]->heapPosition = static_cast<int>(i);
        heap[j]->heapPosition = static_cast<int>(j);
    }
    void Up(std::size_t i) {
        while (i > 0 && heap[(i - 1) / 2]->cost > heap[i]->cost) {
            SwapAt(i, (i - 1) / 2);
            i = (i - 1) / 2;
        }
    }
    void Down(std::size_t i) {
        for (;;) {
            std::size_t l = 2 * i + 1;
            if (l >= heap.size()) {
                return;
            }
            std::size_t c = l;
            if (l + 1 < heap.size() && heap[l]->cost > heap[l + 1]->cost) {
                c = l + 1;
            }
            if (!(heap[i]->cost > heap[c]->cost)) {
                return;
            }
            SwapAt(i, c);
            i = c;
        }
    }

    // Finds the edge in either direction or creates it. For triangles 0 1 2 and 0 2 3, the second
    // call for 0-2 raises its count to 2, while the four outer edges keep 1.
    void AddEdge(int a, int b) {
        const int va = idx[static_cast<std::size_t>(a)];
        const int vb = idx[static_cast<std::size_t>(b)];
        for (int owner : {va, vb}) {
            for (Edge* e : verts[static_cast<std::size_t>(owner)].edges) {
                if (!e->removed && ((Va(*e) == va && Vb(*e) == vb) || (Va(*e) == vb && Vb(*e) == va))) {
                    ++e->triangleCount;
                    return;
                }
            }
        }
        auto edge = std::make_unique<Edge>();
        edge->a = a;
        edge->b = b;
        edge->removedCorner = a;
        edge->survivingCorner = b;
        verts[static_cast<std::size_t>(va)].edges.push_back(edge.get());
        verts[static_cast<std::size_t>(vb)].edges.push_back(edge.get());
        edges.push_back(std::move(edge));
    }

    void ComputeCost(Edge& e) {
        const int va = Va(e);
        const int vb = Vb(e);
        const Vertex& A = verts[static_cast<std::size_t>(va)];
        const Vertex& B = verts[static_cast<std::size_t>(vb)];
        // Costs smaller than 0.05 in size become 0, so rounding noise on flat areas does not pick
        // the survivor. Values of 0.03 and 0.01 tie at 0, and a tie between two inner vertices
        // keeps b.
        auto floor = [](float c) { return std::fabs(c) < 0.05f ? 0.0f : c; };
        // Border vertices must stay where they are, so an edge between two of them cannot
        // collapse. If it is already in the heap it remains there with its old cost, and
        // CollapseTop discards it when it surfaces.
        if (A.border && B.border) {
            e.removed = true;
        } else if (A.border) {
            e.cost = floor(Evaluate(B.q, P(va)));
            e.removedCorner = e.b;
            e.survivingCorner = e.a;
        } else if (B.border) {
            e.cost = floor(Evaluate(A.q, P(vb)));
            e.removedCorner = e.a;
            e.survivingCorner = e.b;
        } else {
            float q[16];
            for (int i = 0; i < 16; ++i) {
                q[i] = A.q[i] + B.q[i];
            }
            const float f = floor(Evaluate(q, P(va)));
            const float g = floor(Evaluate(q, P(vb)));
            if (f < g) {
                e.cost = f;
                e.removedCorner = e.b;
                e.survivingCorner = e.a;
            } else {
                e.cost = g;
                e.removedCorner = e.a;
                e.survivingCorner = e.b;
            }
        }
    }

    void CollapseTop() {
        Edge* e = heap[0];
        e->removed = true;
        if (heap.size() > 1) {
            e->heapPosition = -1;
            heap[0] = heap.back();
            heap[0]->heapPosition = 0;
        }
        heap.pop_back();
        if (!heap.empty()) {
            Down(0);
        }
        // Earlier collapses may have rewritten these slots, so the vertices are looked up now.
        // Both name the same vertex if the ends were already merged through another edge.
        const int r = idx[static_cast<std::size_t>(e->removedCorner)];
        const int k = idx[static_cast<std::size_t>(e->survivingCorner)];
        Vertex& R = verts[static_cast<std::size_t>(r)];
        Vertex& K = verts[static_cast<std::size_t>(k)];
        if (r == k || (R.border && K.border)) {
            return;
        }
        for (int i = 0; i < 16; ++i) {
            K.q[i] += R.q[i];
        }
        // Has to come before the edge loops: Va and Vb read idx, so from here on the edges of r
        // count as edges of k.
        for (std::uint16_t& index : idx) {
            if (index == r) {
                index = static_cast<std::uint16_t>(k);
            }
        }
        for (Edge* re : R.edges) {
            if (!re->removed && std::find(K.edges.begin(), K.edges.end(), re) == K.edges.end()) {
                K.edges.push_back(re);
            }
        }
        for (Edge* ke : K.edges) {
            if (ke->removed || (Va(*ke) != k && Vb(*ke) != k)) {
                continue;
            }
            ComputeCost(*ke);
            if (ke->heapPosition == -1 || ke->heapPosition == static_cast<int>(heap.size())) {
                continue;
            }
            const std::size_t p = static_cast<std::size_t>(ke->heapPosition);
            // The new cost can be lower or higher than the old one, so the edge may have to move
            // either way.
            if (p > 0 && heap[(p - 1) / 2]->cost > ke->cost) {
                Up(p);
            } else {
                Down(p);
            }
        }
    }
};

} // namespace

// positions must hold at least one point and span some distance, since the box starts at the first
// point and the scale divides by its longest side. The result keeps the original vertex numbers
// and the triangle order.
std::vector<std::uint16_t> ReferenceSimplify(const std::vector<std::uint16_t>& indices,
                                             const std::vector<Vector3>& positions, float threshold) {
    State s;
    s.idx = indices;
    Vector3 lo = positions[0];
    Vector3 hi = positions[0];
    for (const Vector3& p : positions) {
        lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const float centre[3] = {(lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f, (lo.z + hi.z) / 2.0f};
    const float extent = std::max(hi.x - lo.x, std::max(hi.y - lo.y, hi.z - lo.z));
    const float scale = 100.0f / extent;
    for (const Vector3& p : positions) {
        const float c[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            // Scales about the box centre: for x from 0 to 3 the centre is 1.5 and the scale
            // 33.33, so the ends land on -48.5 and 51.5. The threshold therefore means the same
            // for small and large meshes.
            s.pos.push_back(centre[i] * (1.0f - scale) + c[i] * scale);
        }
    }
    s.verts.resize(positions.size());
    for (std::size_t t = 0; t < indices.size() / 3; ++t) {
        Triangle tri;
        for (int c = 0; c < 3; ++c) {
            tri.corners[c] = static_cast<int>(3 * t) + c;
        }
        const float* p0 = s.P(indices[3 * t]);
        const float* p1 = s.P(indices[3 * t + 1]);
        const float* p2 = s.P(indices[3 * t + 2]);
        const float u[3] = {p0[0] - p2[0], p0[1] - p2[1], p0[2] - p2[2]};
        const float w[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
        float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A triangle with almost no area keeps its tiny normal undivided, so its matrix is near
        // zero and adds almost nothing to the costs.
        if (len > 1e-7f) {
            n[0] /= len;
            n[1] /= len;
            n[2] /= len;
        }
        const float v[4] = {n[0], n[1], n[2], -(n[0] * p2[0] + n[1] * p2[1] + n[2] * p2[2])};
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                tri.q[i * 4 + j] = v[i] * v[j];
            }
        }
        for (int c = 0; c < 3; ++c) {
            float* q = s.verts[indices[3 * t + static_cast<std::size_t>(c)]].q;
            for (int i = 0; i < 16; ++i) {
                q[i] += tri.q[i];
            }
        }
        s.tris.push_back(tri);
    }
    for (std::size_t t = 0; t < s.tris.size(); ++t) {
        const int c = static_cast<int>(3 * t);
        s.AddEdge(c, c + 1);
        s.AddEdge(c + 1, c + 2);
        s.AddEdge(c, c + 2);
    }
    for (auto& e : s.edges) {
        // A single triangle means an open side of the mesh. The flags must be complete before the
        // costs are computed, because ComputeCost branches on them.
        if (e->triangleCount == 1) {
            s.verts[static_cast<std::size_t>(s.Va(*e))].border = true;
            s.verts[static_cast<std::size_t>(s.Vb(*e))].border = true;
        }
    }
    for (auto& e : s.edges) {
        s.ComputeCost(*e);
    }
    for (auto& e : s.edges) {
        if (!e->removed) {
            e->heapPosition = static_cast<int>(s.heap.size());
            s.heap.push_back(e.get());
        }
    }
    // Sifting up from front to back builds the heap, since the entries before i are already in
    // heap order when i is added.
    for (std::size_t i = 0; i < s.heap.size(); ++i) {
        s.Up(i);
    }
    while (!s.heap.empty() && threshold > s.heap[0]->cost) {
        s.CollapseTop();
    }
    std::vector<std::uint16_t> out;
    for (Triangle& tri : s.tris) {
        const std::uint16_t a = s.idx[static_cast<std::size_t>(tri.corners[0])];
        const std::uint16_t b = s.idx[static_cast<std::size_t>(tri.corners[1])];
        const std::uint16_t c = s.idx[static_cast<std::size_t>(tri.corners[2])];
        // Collapses never delete triangles themselves; one that lost an edge shows up here as two
        // corners with the same vertex.
        if (!tri.removed && (a == b || b == c || a == c)) {
            tri.removed = true;
        }
        if (!tri.removed) {
            out.insert(out.end(), {a, b, c});
        }
    }
    return out;
}

} // namespace QXC::Testing
