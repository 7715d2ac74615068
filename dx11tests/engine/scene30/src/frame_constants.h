#pragma once
// Writing float4 registers of a mapped constant buffer. Matrices go in transposed: register
// r + i holds row i of the matrix (one column of the shader's column-major matrix).

#include <cmath>

#include "qxc/matrix4x4.h"
#include "qxc/vector.h"

namespace scene30 {

class Registers {
public:
    explicit Registers(void* mapped) : floats_(static_cast<float*>(mapped)) {}

    void Set(int reg, float x, float y, float z, float w) {
        float* r = floats_ + reg * 4;
        r[0] = x;
        r[1] = y;
        r[2] = z;
        r[3] = w;
    }
    void Set(int reg, const QXC::Vector3& v, float w) { Set(reg, v.x, v.y, v.z, w); }
    void SetFloat(int reg, int component, float value) { floats_[reg * 4 + component] = value; }
    void SetMatrix(int reg, const QXC::Matrix4x4& m) {
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                floats_[(reg + row) * 4 + column] = m[column * 4 + row];
    }

private:
    float* floats_;
};

inline QXC::Vector3 Translation(const QXC::Matrix4x4& m) { return {m[12], m[13], m[14]}; }

// The light's axis (its world matrix's z axis) negated and normalised.
inline QXC::Vector3 SpotAxis(const QXC::Matrix4x4& world) {
    QXC::Vector3 axis(-world[8], -world[9], -world[10]);
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    return length > 0.0f ? axis / length : axis;
}

} // namespace scene30
