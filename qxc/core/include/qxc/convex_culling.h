#pragma once
// Tests against convex volumes given as planes whose positive side is outside.

#include "qxc/aabb.h"
#include "qxc/vector.h"

namespace QXC {

// 1 inside all planes (or no planes), 0 on no positive side but exactly on one or more,
// -1 strictly on the positive side of any plane.
int PointInPlanes(const Vector4* planes, int count, const Vector3& point);

// 1 wholly inside (or no planes), 0 intersecting, -1 wholly outside one plane.
int CullAABB(const Vector4* planes, int count, const AABB& box);

} // namespace QXC
