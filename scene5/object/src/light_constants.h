// The values a light hands the deferred light shaders. The scene's light does not keep them yet;
// until it does, the render stage derives them each frame from the light's world matrix, its
// updated colour and intensity, and its shape.
#pragma once

#include <cstdint>

#include "qxc/matrix4x4.h"
#include "qxc/vector.h"

namespace VTRL {

class Light;

struct LightConstants
{
    // (world position, 1).
    QXC::Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    // (direction, radius).
    QXC::Vector4 direction{0.0f, 0.0f, 0.0f, 1.0f};
    // (colour x intensity, 1).
    QXC::Vector4 color{0.0f, 0.0f, 0.0f, 1.0f};
    // (1 / radius^2, attenuation, cone attenuation, 1), the last two at least 0.01.
    QXC::Vector4 attenuation{0.0f, 0.0f, 0.0f, 1.0f};
    // (cos of the half cone angle, 1 / (1 - that), 0, 1) for spot lights.
    QXC::Vector4 spot_cos{0.0f, 0.0f, 0.0f, 1.0f};
    // Places the unit sphere, cone or cube of the light's volume in the world.
    QXC::Matrix4x4 volume;
};

// The light needs a shape.
LightConstants ComputeLightConstants(Light& light, uint32_t time_ms);

}  // namespace VTRL
