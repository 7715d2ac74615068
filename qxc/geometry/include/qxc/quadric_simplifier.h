#pragma once
// Edge-collapse simplification of a triangle list with plane quadrics: the reduced level of
// detail behind QXC::Mesh3::BuildLOD. Positions are scaled about their centre to a largest
// extent of 100, so costs do not depend on the model's size.

#include <cstdint>
#include <vector>

#include "qxc/vector.h"

namespace QXC {

class QuadricSimplifier {
public:
    // Copies the indices and the scaled positions and sets up quadrics, edges, border marks,
    // costs and the heap. False, with nothing built, when there is no vertex or index, an
    // index is not below the vertex count, or the positions do not span a finite extent.
    bool Build(const std::vector<std::uint16_t>& indices, const std::vector<Vector3>& positions);
    // Collapses the cheapest edge while one is left and costs less than the threshold, then
    // drops triangles that no longer have three different vertices.
    void Simplify(float threshold);
    // The working indices of the triangles left, in their original order.
    std::vector<std::uint16_t> Output() const;

private:
    // A quadric is a sum of outer products p p^T added entry by entry, so it is exactly
    // symmetric: its upper triangle (00 01 02 03 11 12 13 22 23 33) is all there is to keep.
    static constexpr int kQuadricFloats = 10;
    // One cache line per vertex: what an edge's cost reads of each end.
    struct alignas(64) Vertex {
        float quadric[kQuadricFloats];
        float position[3];  // scaled
        bool border;
    };
    // Six bytes, so that the edges of a collapse share cache lines. An edge holds its current
    // vertices (the corners' indices as collapses would rewrite them); the surviving vertex is
    // a or b, the other one is removed, and the cost lives in the heap entry.
    struct Edge {
        std::uint16_t a;
        std::uint16_t b;
        bool removed;
        bool keepsA;
        std::uint16_t RemovedVertex() const { return keepsA ? b : a; }
        std::uint16_t SurvivingVertex() const { return keepsA ? a : b; }
    };
    // The edge's vertex `removed`, if it has it, becomes `survivor`.
    static void Reconnect(Edge& edge, std::uint16_t removed, std::uint16_t survivor) {
        edge.a = edge.a == removed ? survivor : edge.a;
        edge.b = edge.b == removed ? survivor : edge.b;
    }

    // The edge's cost is kept beside its number so that sifting stays in the heap's memory.
    struct HeapEntry {
        float cost;
        std::int32_t edge;
    };

    void AddEdge(std::uint16_t va, std::uint16_t vb, std::vector<std::int32_t>& triangleCounts);
    // The edge's new cost and surviving vertex; an edge between two border vertices is
    // removed instead and keeps `previous`.
    float ComputeCost(Edge& edge, float previous);
    void CollapseTop();
    // A new cost and heap place for an edge touching the survivor k of a collapse.
    void Update(std::int32_t e, std::uint16_t k);
    // The vertex that `vertex` has been collapsed into, through any chain of collapses.
    std::uint16_t Survivor(std::uint16_t vertex);
    void MarkDegenerate();
    void MoveUp(std::size_t position);
    void SiftDown(std::size_t position);
    void Place(std::size_t position, HeapEntry entry);
    float CostAt(std::size_t heapPosition) const { return heap_[heapPosition].cost; }

    std::vector<HeapEntry> heap_;
    std::vector<std::uint16_t> indices_;
    std::vector<Vertex> vertices_;
    // Per vertex: the edges touching it.
    std::vector<std::vector<std::int32_t>> vertexEdges_;
    // Per vertex, the vertex it was collapsed into (itself while it lives). The working indices
    // are rewritten from it once, after the collapses, instead of on every collapse.
    std::vector<std::uint16_t> survivor_;
    std::vector<Edge> edges_;
    // Per edge, its place in the heap (-1 once taken); apart from the edges so that sifting
    // touches little memory.
    std::vector<std::int32_t> heapPosition_;
    std::vector<std::uint8_t> triangleRemoved_;
};

} // namespace QXC
