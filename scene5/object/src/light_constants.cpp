#include "light_constants.h"

#include <algorithm>
#include <cmath>

#include "qxc/light_shape.h"
#include "scene5/light.h"

namespace VTRL {

namespace {

constexpr float kConeMargin = 1.2f;
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;

QXC::Matrix4x4 Diagonal(float x, float y, float z)
{
    QXC::Matrix4x4 m;
    m.m[0] = x;
    m.m[5] = y;
    m.m[10] = z;
    return m;
}

}  // namespace

LightConstants ComputeLightConstants(Light& light, uint32_t time_ms)
{
    const QXC::LightShape& shape = *light.shape;
    const QXC::Matrix4x4& world = light.worldTransforms[0];
    const float radius = light.GetRadius(time_ms);
    LightConstants c;
    c.position = QXC::Vector4(light.world_position, 1.0f);
    c.direction = QXC::Vector4(light.direction, radius);
    c.color = QXC::Vector4(light.current_color * light.current_intensity, 1.0f);
    c.attenuation = QXC::Vector4(1.0f / (radius * radius), std::max(light.GetAttenuation(time_ms), 0.01f),
                                 std::max(shape.fovAttenuation, 0.01f), 1.0f);
    switch (shape.lightType) {
    case 1:
        QXC::Matrix4x4::Multiply(c.volume, Diagonal(radius, radius, radius), world);
        break;
    case 2: {
        const float half_angle = shape.fovDeg * 0.5f * kDegreesToRadians;
        const float cone_radius = std::tan(half_angle) * radius * kConeMargin;
        c.spot_cos = QXC::Vector4(std::cos(half_angle), 1.0f / (1.0f - std::cos(half_angle)), 0.0f, 1.0f);
        // The unit cone's apex (0, 0, 1) goes to the light and its base to distance r along the
        // light's +z, the direction the light shines (and the spot shader reads as light_dir);
        // x is mirrored with z so that the cone keeps its winding.
        QXC::Matrix4x4 placement = Diagonal(-cone_radius, cone_radius, -radius);
        placement.m[14] = radius;
        QXC::Matrix4x4::Multiply(c.volume, placement, world);
        break;
    }
    case 0:
        if (shape.isBoxLight)
            QXC::Matrix4x4::Multiply(c.volume, Diagonal(shape.width, shape.height, shape.depth), world);
        break;
    default:
        break;
    }
    return c;
}

}  // namespace VTRL
