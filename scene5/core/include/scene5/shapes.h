// The fixed meshes the renderer draws full-screen passes and light volumes with, each a 16-bit
// indexed triangle list (the line: a line list) in graphics-layer buffers:
//   quad      4 vertices (x, y, z, u, v), stride 20: "in_position" two floats at 0 (z is in the
//             data but unread), "in_texcoord0_" at 12; indices 0 1 2 0 2 3; covers -1..1
//   sphere    unit radius, 30 slices x 15 stacks; "in_position", "in_texcoord0_", "in_normal",
//             "in_tangent" at 0, 12, 20, 32, stride 44
//   cone      apex (0, 0, 1), unit base circle at z = 0 with a cap; 15 slices; positions only
//   cube      24 vertices, 4 per face, corners at +-1, texture coordinates 0 or 1; position and
//             "in_texcoord0_", stride 20; face f gives 4f, 4f+2, 4f+1, 4f, 4f+3, 4f+2, triangles
//             counter-clockwise seen from outside
//   cylinder  radius 1, caps at z = +1 and -1; 15 slices, 2 rings; positions only
//   line      (0, 0, 0) to (1, 0, 0); positions only; indices 0 1
// The graphics layer owns the buffers: the destructor releases nothing. Used on the thread that
// owns the graphics context.
#pragma once

#include <cstdint>

namespace VTRL {

struct ShapeBuffers
{
    uint32_t vertex_buffer = 0;
    uint32_t index_buffer = 0;
};

class Shapes
{
public:
    // Every id 0.
    Shapes();
    virtual ~Shapes();
    Shapes(const Shapes&) = delete;
    Shapes& operator=(const Shapes&) = delete;

    // Builds the six shapes; the graphics layer's results are not checked.
    void Init();

    ShapeBuffers quad;
    ShapeBuffers sphere;
    ShapeBuffers cone;
    ShapeBuffers cube;
    ShapeBuffers cylinder;
    ShapeBuffers line;
};

}  // namespace VTRL
