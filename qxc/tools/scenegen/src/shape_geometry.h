#pragma once
// Geometry of the authored scenes, built from a few numbers: boxes (closed, facing out, or in
// for a room hull), spheres and single quads, each with normals, tangents and two texture sets.

#include <string>

#include "qxc/testing/mesh_fixture_writers.h"
#include "qxc/vector.h"

namespace QXC::SceneGen {

// An axis-aligned box of six quads (24 vertices, 12 triangles). Texture set 0 covers each face;
// set 1 places the faces in a 3 x 2 atlas, as lightmap coordinates do. A hull faces inwards.
Testing::GeometryFixture MakeBox(const Vector3& centre, const Vector3& halfExtent, bool inwards);
// The hull with its two texture sets swapped: set 0, which the global illumination renders the
// lightmap by, places each face in a cell of its own.
Testing::GeometryFixture MakeLightmapHull(const Vector3& centre, const Vector3& halfExtent);
// The outward box, skinned to two joints: the lower half's corners follow `lowerJoint` alone,
// the upper half's 0.7 `upperJoint` and 0.3 `lowerJoint`.
Testing::GeometryFixture MakeSkinnedBox(const Vector3& centre, const Vector3& halfExtent, const std::string& lowerJoint,
                                        const std::string& upperJoint);
// A latitude-longitude sphere facing outwards; at least 3 slices and 2 stacks.
Testing::GeometryFixture MakeSphere(const Vector3& centre, float radius, int slices, int stacks);
// The quad corner, corner + u, corner + u + v, corner + v; it faces along u x v.
Testing::GeometryFixture MakeRect(const Vector3& corner, const Vector3& u, const Vector3& v);

} // namespace QXC::SceneGen
