/*
 * Grows a box in place, taking the smaller minimum and larger maximum per axis, so that it also
 * encloses a given point or box.
 */
#include "qxc/aabb.h"

#include <algorithm>

namespace QXC {

void AABB::Merge(const Vector3& point) {
    min = {std::min(min.x, point.x), std::min(min.y, point.y), std::min(min.z, point.z)};
    max = {std::max(max.x, point.x), std::max(max.y, point.y), std::max(max.z, point.z)};
}

void AABB::Merge(const AABB& box) {
    min = {std::min(min.x, box.min.x), std::min(min.y, box.min.y), std::min(min.z, box.min.z)};
    max = {std::max(max.x, box.max.x), std::max(max.y, box.max.y), std::max(max.z, box.max.z)};
}

} // namespace QXC
