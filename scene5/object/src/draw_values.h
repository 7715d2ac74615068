// What the scene's stages share to build a draw: the value list of the uniform table, the matrix
// product and the draw of one of the shapes.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ngl/ngl_table.h"
#include "qxc/matrix4x4.h"
#include "scene5/shader_uniforms.h"
#include "scene5/shapes.h"

namespace VTRL {

// A draw's value list: every slot null until set.
class DrawValues
{
public:
    DrawValues() { m_values.fill(nullptr); }

    DrawValues& Set(int32_t slot, const void* value)
    {
        if (slot >= 0)
            m_values[static_cast<size_t>(slot)] = value;
        return *this;
    }
    UniformValues& Values() { return m_values; }
    const void** Data() { return m_values.data(); }

private:
    UniformValues m_values;
};

// A size as the effects take it: a negative one counts as 0.
inline uint32_t Positive(int32_t value)
{
    return static_cast<uint32_t>(std::max(value, 0));
}

// b applied after a: the matrix of b · a.
inline QXC::Matrix4x4 Then(const QXC::Matrix4x4& a, const QXC::Matrix4x4& b)
{
    QXC::Matrix4x4 out;
    QXC::Matrix4x4::Multiply(out, a, b);
    return out;
}

// One instance of the shape with the shader and the values.
inline void DrawShape(uint32_t job, int32_t shader, const ShapeBuffers& shape, NGL_cull_mode cull,
                      DrawValues& values)
{
    ::Draw(job, NGL_TRIANGLES, static_cast<uint32_t>(shader), 1, &shape.vertex_buffer, shape.index_buffer, cull,
           values.Data());
}

}  // namespace VTRL
