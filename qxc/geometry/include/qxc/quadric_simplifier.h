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
    struct Quadric {
        float m[16];
    };
    // Twelve bytes, so that the edges of a collapse share cache lines: the surviving corner is
    // cornerA or cornerB, the other one is removed, and the cost lives in the heap entry.
    struct Edge {
        std::int32_t cornerA;
        std::int32_t cornerB;
        bool removed;
        bool keepsA;
        std::int32_t RemovedCorner() const { return keepsA ? cornerB : cornerA; }
        std::int32_t SurvivingCorner() const { return keepsA ? cornerA : cornerB; }
    };

    void AddEdge(std::int32_t cornerA, std::int32_t cornerB, std::vector<std::int32_t>& triangleCounts);
    // The edge's new cost and surviving corner; an edge between two border vertices is
    // removed instead and keeps `previous`.
    float ComputeCost(Edge& edge, float previous);
    void CollapseTop();
    void MarkDegenerate();
    void MoveUp(std::size_t position);
    void SiftDown(std::size_t position);
    void Swap(std::size_t i, std::size_t j);
    float CostAt(std::size_t heapPosition) const { return heap_[heapPosition].cost; }
    const float* PositionOf(std::uint16_t vertex) const { return &positions_[3 * std::size_t{vertex}]; }

    // The edge's cost is kept beside its number so that sifting stays in the heap's memory.
    struct HeapEntry {
        float cost;
        std::int32_t edge;
    };
    std::vector<HeapEntry> heap_;
    std::vector<std::uint16_t> indices_;
    std::vector<float> positions_;
    std::vector<std::uint8_t> border_;
    std::vector<Quadric> quadrics_;
    // Per vertex: the edges touching it.
    std::vector<std::vector<std::int32_t>> vertexEdges_;
    // Per vertex, the corners holding it as a linked list (first, last, next per corner; -1
    // ends), so that a collapse rewrites only those corners and joins the lists in place.
    std::vector<std::int32_t> firstCorner_;
    std::vector<std::int32_t> lastCorner_;
    std::vector<std::int32_t> nextCorner_;
    std::vector<Edge> edges_;
    // Per edge, its place in the heap (-1 once taken); apart from the edges so that sifting
    // touches little memory.
    std::vector<std::int32_t> heapPosition_;
    std::vector<std::uint8_t> triangleRemoved_;
    // Marks the edges of the surviving vertex during one collapse.
    std::vector<std::uint32_t> edgeMark_;
    std::uint32_t mark_ = 0;
};

} // namespace QXC
