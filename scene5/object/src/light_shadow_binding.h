// What the lighting passes bind of a light's shadow map: the depth texture, the matrix from world
// space to its texture coordinates and depth, and the light position the omni lookup measures
// from (with the cube camera's far plane as w).
#pragma once

#include <cstdint>

#include "qxc/matrix4x4.h"
#include "qxc/vector.h"

namespace VTRL {

class Light;

struct LightShadowBinding
{
    uint32_t texture = 0;
    QXC::Matrix4x4 matrix;
    QXC::Vector4 light_position;
};

// False, leaving `out` as it is, for a light without a shadow map.
bool BindLightShadow(const Light& light, LightShadowBinding& out);

}  // namespace VTRL
