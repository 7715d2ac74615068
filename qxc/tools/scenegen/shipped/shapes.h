#pragma once
// The shipped scene's mesh library: architecture, props, rocks, vegetation, machinery and the
// skinned figure, each at a detail level (1 the full mesh, 0.5 and 0.25 its levels of detail).

#include <string>
#include <vector>

#include "geometry.h"

namespace Shipped {

struct Shape {
    std::string name;
    Mesh mesh;
};

// Every static shape at the detail level; the list's order and bytes are fixed.
std::vector<Shape> StaticShapes(float detail);

// The figure's joints, parents before children (index of the parent, -1 for the first), and
// their bind positions; the mesh is skinned to them rigidly, limb by limb.
struct Skeleton {
    std::vector<std::string> names;
    std::vector<int> parents;
    std::vector<Vec3> pivots;
};
const Skeleton& FigureSkeleton();
Mesh FigureMesh(float detail);

} // namespace Shipped
