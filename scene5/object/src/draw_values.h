// What the scene's stages share to build a draw: the value list of the uniform table and the
// matrix product.
#pragma once

#include <cstdint>

#include "qxc/matrix4x4.h"
#include "scene5/shader_uniforms.h"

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

// b applied after a: the matrix of b · a.
inline QXC::Matrix4x4 Then(const QXC::Matrix4x4& a, const QXC::Matrix4x4& b)
{
    QXC::Matrix4x4 out;
    QXC::Matrix4x4::Multiply(out, a, b);
    return out;
}

}  // namespace VTRL
