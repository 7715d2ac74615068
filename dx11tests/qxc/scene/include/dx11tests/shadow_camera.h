#pragma once
// Boxes as corner sets, and the orthographic light camera of a shadow map fitted around one.

#include "qxc/aabb.h"
#include "qxc/vector.h"

namespace QXC {

class Camera;

// The corners with w = 1: x changes fastest, then z, then y.
void GetCorners(const AABB& box, Vector4 corners[8]);

// Looks from `eye` along `lightDirection` negated (up +y) with an orthographic projection that
// spans the box's corners in that view; field of view 0, not turned for portrait. The caller
// then calls Camera::Update.
void FitShadowOrtho(Camera& camera, const AABB& box, const Vector3& eye, const Vector3& lightDirection);

} // namespace QXC
