#pragma once
// Axis-aligned box. The empty box has inverted extremes, so the first point merged in becomes it.

#include "qxc/vector.h"

namespace QXC {

struct AABB {
    Vector3 min{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    Vector3 max{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};

    AABB() = default;
    AABB(const Vector3& min_, const Vector3& max_) : min(min_), max(max_) {}

    // Lowers each minimum component and raises each maximum one to include the point or box.
    void Merge(const Vector3& point);
    void Merge(const AABB& box);
    Vector3 GetCenter() const { return (min + max) * 0.5f; }
};

} // namespace QXC
