/*
 * Builds triangle meshes as fixtures whose positions, normals, tangents and texture coordinates
 * are parallel arrays, filled in step and addressed by 16-bit indices. Winding and normals are
 * chosen together: the corners of a triangle run counter-clockwise as seen from the side its
 * normal points to. The lightmap hull and the skinned box both start from the plain box and then
 * change its texture sets or add joint weights, so a change to the box's vertex order or layout
 * reaches them too.
 */
#include "shape_geometry.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

namespace QXC::SceneGen {

namespace {

Vector3 Axis(int axis) {
    return Vector3(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
}

float Component(const Vector3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

Vector3 Normalized(Vector3 v) {
    v.Normalize();
    return v;
}

// Two triangles over four corners given in turn; reversed, they face the other way.
void AddQuadIndices(Testing::GeometryFixture& geometry, std::uint16_t base, bool reversed) {
    // Both orders cut the quad along the corner 0 to corner 2 diagonal, so reversing changes the
    // facing and not the shape.
    static const std::uint16_t kForward[6] = {0, 1, 2, 0, 2, 3};
    static const std::uint16_t kReversed[6] = {0, 2, 1, 0, 3, 2};
    for (std::uint16_t index : reversed ? kReversed : kForward) {
        geometry.indices.push_back(static_cast<std::uint16_t>(base + index));
    }
}

} // namespace

Testing::GeometryFixture MakeBox(const Vector3& centre, const Vector3& halfExtent, bool inwards) {
    Testing::GeometryFixture box;
    static const Vector2 kCorners[4] = {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)};
    int face = 0;
    for (int axis = 0; axis < 3; ++axis) {
        // Taking the axes in cyclic order makes u x v point along +axis: for y, u is z and v is x,
        // and z x x = y. The winding below depends on this.
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        for (const float side : {-1.0f, 1.0f}) {
            const auto base = static_cast<std::uint16_t>(box.positions.size());
            const Vector3 normal = Axis(axis) * (inwards ? -side : side);
            for (const Vector2& corner : kCorners) {
                // Maps corner coordinates 0 and 1 to -1 and +1. With half extents (1, 2, 3), the
                // +x face's corner (1, 0) gets the offset (1, 2, -3).
                const Vector3 offset = Axis(axis) * (side * Component(halfExtent, axis)) +
                                       Axis(u) * ((2.0f * corner.x - 1.0f) * Component(halfExtent, u)) +
                                       Axis(v) * ((2.0f * corner.y - 1.0f) * Component(halfExtent, v));
                box.positions.push_back(centre + offset);
                box.normals.push_back(normal);
                box.tangents.push_back(Axis(u));
                box.texCoords0.push_back(corner);
                // Faces 0 to 2 fill the first atlas row and 3 to 5 the second. Face 4, the -z
                // side, covers 1/3 to 2/3 across and 1/2 to 1 down.
                box.texCoords1.push_back(Vector2((static_cast<float>(face % 3) + corner.x) / 3.0f,
                                                 (static_cast<float>(face / 3) + corner.y) / 2.0f));
            }
            // Corners turn from u to v, so the forward order faces along +axis.
            const bool facesPositive = (side > 0.0f) != inwards;
            // Must agree with the normal above: the +x face of a hull has normal -x, facesPositive
            // is false, and the order is reversed.
            AddQuadIndices(box, base, !facesPositive);
            ++face;
        }
    }
    return box;
}

Testing::GeometryFixture MakeLightmapHull(const Vector3& centre, const Vector3& halfExtent) {
    Testing::GeometryFixture hull = MakeBox(centre, halfExtent, true);
    std::swap(hull.texCoords0, hull.texCoords1);
    return hull;
}

Testing::GeometryFixture MakeSkinnedBox(const Vector3& centre, const Vector3& halfExtent, const std::string& lowerJoint,
                                        const std::string& upperJoint) {
    Testing::GeometryFixture box = MakeBox(centre, halfExtent, false);
    box.skinned = true;
    box.texCoords1.clear();
    // Adds one influence list per vertex, in vertex order, with weights that sum to 1. A box of
    // zero height has its corners at the centre's height, so they take the upper weights.
    for (const Vector3& position : box.positions) {
        if (position.y < centre.y) {
            box.influences.push_back({{lowerJoint, 1.0f}});
        } else {
            box.influences.push_back({{upperJoint, 0.7f}, {lowerJoint, 0.3f}});
        }
    }
    return box;
}

Testing::GeometryFixture MakeSphere(const Vector3& centre, float radius, int slices, int stacks) {
    Testing::GeometryFixture sphere;
    const float pi = std::numbers::pi_v<float>;
    for (int stack = 0; stack <= stacks; ++stack) {
        const float theta = pi * static_cast<float>(stack) / static_cast<float>(stacks);
        // The last column repeats the first one's positions with u = 1 instead of 0; sharing those
        // vertices would squeeze the whole texture backwards into the last slice.
        for (int slice = 0; slice <= slices; ++slice) {
            const float phi = 2.0f * pi * static_cast<float>(slice) / static_cast<float>(slices);
            const Vector3 direction(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            sphere.positions.push_back(centre + direction * radius);
            sphere.normals.push_back(direction);
            // The direction of growing phi without its sin(theta) factor, so it keeps unit length
            // even at the poles, where that factor vanishes.
            sphere.tangents.push_back(Vector3(-std::sin(phi), 0.0f, std::cos(phi)));
            const Vector2 uv(static_cast<float>(slice) / static_cast<float>(slices),
                             static_cast<float>(stack) / static_cast<float>(stacks));
            sphere.texCoords0.push_back(uv);
            sphere.texCoords1.push_back(uv);
        }
    }
    const int row = slices + 1;
    for (int stack = 0; stack < stacks; ++stack) {
        for (int slice = 0; slice < slices; ++slice) {
            // `b` lies one row below `a`. With 4 slices a row has 5 vertices, so stack 1, slice 2
            // gives a = 7 and b = 12, and the triangles 7 8 12 and 8 13 12. Next to a pole, one of
            // the two has practically no area.
            const auto a = static_cast<std::uint16_t>(stack * row + slice);
            const auto b = static_cast<std::uint16_t>(a + row);
            // Along the slice, then down the stack: the triangle faces outwards.
            for (const std::uint16_t index : {a, static_cast<std::uint16_t>(a + 1), b, static_cast<std::uint16_t>(a + 1),
                                              static_cast<std::uint16_t>(b + 1), b}) {
                sphere.indices.push_back(index);
            }
        }
    }
    return sphere;
}

Testing::GeometryFixture MakeRect(const Vector3& corner, const Vector3& u, const Vector3& v) {
    Testing::GeometryFixture rect;
    rect.positions = {corner, corner + u, corner + u + v, corner + v};
    // The edges must not be parallel or zero, or the cross product has no direction. Their order
    // picks the side: u = (2, 0, 0) and v = (0, 0, 3) give the normal (0, -1, 0), and swapping
    // them turns it up.
    const Vector3 normal = Normalized(u.cross(v));
    const Vector3 tangent = Normalized(u);
    rect.normals.assign(4, normal);
    rect.tangents.assign(4, tangent);
    rect.texCoords0 = {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)};
    rect.texCoords1 = rect.texCoords0;
    AddQuadIndices(rect, 0, false);
    return rect;
}

} // namespace QXC::SceneGen
