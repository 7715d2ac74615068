#pragma once
// Shape builders over caller-owned arrays: triangle lists with 16-bit indices starting at 0,
// so the arrays are meant to be empty. No normals are written. Each returns false, and writes
// nothing, when the counts are out of range or the vertices would not fit 16-bit indices.

#include <cstdint>
#include <vector>

#include "qxc/vector.h"

namespace QXC {

// Unit sphere around the y axis: (slices + 1) x (stacks + 1) vertices, the first row at the
// pole (0, 1, 0). Needs slices and stacks of at least 1.
bool CreateSphere(std::vector<Vector3>& positions, std::vector<Vector2>& texCoords, std::vector<std::uint16_t>& indices,
                  int slices, int stacks);
// Cone from the apex (0, 0, 1) to the unit base circle at z = 0: apex, base centre, then
// `stacks` rings of slices + 1 vertices. Needs stacks of at least 1; no indices for 0 slices.
bool CreateCone(std::vector<Vector3>& positions, std::vector<Vector2>& texCoords, std::vector<std::uint16_t>& indices,
                int slices, int stacks);
// Unit cylinder from z = 1 to z = -1 with max(rings, 2) rings; with `lines`, the vertical edges
// between the first two rings, then the top and bottom circles. No indices for 0 slices.
bool CreateCylinder(std::vector<Vector3>& positions, std::vector<Vector2>& texCoords, std::vector<std::uint16_t>& indices,
                    int slices, int rings, std::vector<std::uint16_t>* lines);
// The cube from (-1, -1, -1) to (1, 1, 1): 8 corners, 36 triangle indices, with `lines` its 12
// edges. `unused` is not written.
bool CreateCube(std::vector<Vector3>& positions, std::vector<Vector2>& unused, std::vector<std::uint16_t>& indices,
                std::vector<std::uint16_t>* lines);

} // namespace QXC
