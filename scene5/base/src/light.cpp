/*
 * Turns a light's shape, its values at a given time and its world transform into a world box, a
 * volume matrix and packed vectors of position, direction, colour and attenuation, and keeps
 * per-shot light shaft values. Update needs worldTransforms[0] to be current, so it belongs after
 * the node animation; the spot and box cases share SetVolumeFromUnitCube for corners and box.
 * While the factory's scene is warming up, fixed values replace those of the shape. Parameters go
 * to one JSON file for the light and, if it has a shaft, a second one for the shaft.
 */
#include "scene5/light.h"

#include <algorithm>
#include <cmath>

#include "qxc/light_shape.h"
#include "qxc/math_utils.h"
#include "scene5/light_factory.h"
#include "scene5/scene_base.h"
#include "scene5/scene_log.h"

namespace VTRL {

namespace {

constexpr float kSpotNear = 0.01f;
// Widens the spot's cone mesh by a fifth: 45 degrees of half angle and a radius of 10 give 12
// instead of 10.
constexpr float kConeMargin = 1.2f;
constexpr float kMinAttenuation = 0.01f;
constexpr float kWarmUpAttenuation = 0.1f;

}  // namespace

// The index bits select the side: bit 0 is x, bit 1 is y, bit 2 is z, so corner 5 is (1, -1, 1).
// For a spot, corners 0 to 3 become the near end.
const QXC::Vector3 Light::kUnitCubeCorners[8] = {
    {-1.0f, -1.0f, -1.0f}, {1.0f, -1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f}, {1.0f, 1.0f, -1.0f},
    {-1.0f, -1.0f, 1.0f},  {1.0f, -1.0f, 1.0f},  {-1.0f, 1.0f, 1.0f},  {1.0f, 1.0f, 1.0f},
};

void Lightshaft::Serialize(QXC::JsonSerializer& serializer)
{
    serializer.Serialize("name", name);
    if (serializer.writing) {
        hexrt::JsonValue list = hexrt::JsonValue::array();
        for (ShaftValues& entry : values) {
            QXC::JsonSerializer element(true);
            element.value = hexrt::JsonValue::object();
            element.Serialize("shot_index", entry.shot_index);
            element.Serialize("samples", entry.samples);
            element.Serialize("intensity", entry.intensity);
            list.push_back(element.value);
        }
        serializer.value["values"] = list;
        return;
    }
    // Cleared before the type check, so a file without an array leaves no entries rather than the
    // old ones.
    values.clear();
    const hexrt::JsonValue& list = serializer.Member("values");
    if (!list.isArray())
        return;
    for (size_t i = 0; i < list.size(); ++i) {
        QXC::JsonSerializer element(list[i], false);
        // The reference holds until the next emplace_back; keys missing from the element keep the
        // defaults of ShaftValues.
        ShaftValues& entry = values.emplace_back();
        element.Serialize("shot_index", entry.shot_index);
        element.Serialize("samples", entry.samples);
        element.Serialize("intensity", entry.intensity);
    }
}

// Entries are found by position, not by their shot_index field. With two entries, shot 5 appends
// positions 2 to 5 with 32 samples and intensity 0. The result is a copy, so later edits to values
// need another call.
void Lightshaft::SelectShot(uint32_t shot_index)
{
    while (values.size() <= shot_index)
        values.push_back({static_cast<int32_t>(values.size()), 32, 0.0f});
    current = values[shot_index];
}

Light::Light(LightFactory* factory, const std::string& name, QXC::Node* parent, QXC::Object* user_data)
    : QXC::Light(name, parent, user_data), m_factory(factory), m_lightshaft(name + "_lightshaft")
{
}

void Light::Serialize(QXC::JsonSerializer& serializer)
{
    // Has to run first, because it settles hasLightshaft, which decides below whether the shaft
    // file is touched.
    QXC::Light::Serialize(serializer);
    serializer.Serialize("light_foreign_shadow_light_name", foreign_shadow_light_name);
    serializer.Serialize("light_shadow_near", shadow_near);
    serializer.Serialize("light_shadow_far", shadow_far);
    serializer.Serialize("light_intensity_multiplier", intensity_multiplier);
    if (!hasLightshaft)
        return;
    // Under the light's own name, whatever name the shaft file carries.
    const std::string shaft_file = "lights/" + GetName() + "_lightshaft.json";
    if (serializer.writing)
        m_lightshaft.SaveParameters(shaft_file);
    else
        m_lightshaft.LoadParameters(shaft_file);
}

int32_t Light::GetLightType() const
{
    // A light without a shape gives 0 too, so 0 alone does not prove that a shape is set.
    return shape ? shape->lightType : 0;
}

bool Light::IsBoxLight() const
{
    return shape && shape->isBoxLight;
}

void Light::Update(uint32_t time_ms)
{
    if (!visible)
        return;
    float radius = 0.0f;
    float attenuation = kWarmUpAttenuation;
    const SceneBase* scene = m_factory ? m_factory->GetScene() : nullptr;
    if (scene && scene->IsWarmingUp()) {
        current_intensity = 1.0f;
        current_color = QXC::Vector3(1.0f, 1.0f, 1.0f);
    } else if (shape) {
        current_intensity = GetIntensity(time_ms) * intensity_multiplier;
        if (current_intensity <= 0.0f) {
            // Nothing here sets visible again, so later calls stop at the check above until
            // another caller does.
            visible = false;
            return;
        }
        current_color = GetColor(time_ms);
        radius = GetRadius(time_ms);
        attenuation = GetAttenuation(time_ms);
    }

    const QXC::Matrix4x4& world = worldTransforms[0];
    world_position = QXC::Vector3(world.m[12], world.m[13], world.m[14]);
    light_pos = QXC::Vector4(world_position, 1.0f);
    // This is the local +z axis, while a spot's volume opens along -z, opposite to this vector.
    direction = QXC::Vector3(world.m[8], world.m[9], world.m[10]);
    direction.Normalize();
    cone_radius = 0.0f;
    // Without a shape only position, direction and cone radius are refreshed; the volume and the
    // vectors below keep their values.
    if (!shape)
        return;

    switch (shape->lightType) {
    case 0:
        if (shape->isBoxLight) {
            volume_matrix = world;
            // The cube runs from -1 to 1, so the sizes act as half extents: a width of 2 spans 4
            // units.
            volume_matrix.Scale(QXC::Vector3(shape->width, shape->height, shape->depth));
            SetVolumeFromUnitCube(volume_matrix);
        }
        break;
    case 1:
        world_box = QXC::AABB(world_position - QXC::Vector3(radius, radius, radius),
                              world_position + QXC::Vector3(radius, radius, radius));
        volume_matrix = world;
        volume_matrix.Scale(QXC::Vector3(radius, radius, radius));
        break;
    case 2:
        UpdateSpot(world, radius);
        break;
    default:
        SceneLog("Unkown light type: %d", shape->lightType);
        break;
    }

    light_dir = QXC::Vector4(direction, radius);
    light_color = QXC::Vector4(current_color * current_intensity, 1.0f);
    // A radius of 2 gives 0.25; a radius of 0, as in warm-up, gives infinity.
    attenuation_parameters.x = 1.0f / (radius * radius);
    attenuation_parameters.y = std::max(attenuation, kMinAttenuation);
    attenuation_parameters.z = std::max(shape->fovAttenuation, kMinAttenuation);
}

void Light::UpdateSpot(const QXC::Matrix4x4& world, float radius)
{
    spot_projection = QXC::Matrix4x4::PerspectiveNegativeOneToOne(shape->fovDeg, 1.0f, kSpotNear, radius);
    // A singular projection (a radius of 0 while warming up) keeps the previous inverse.
    spot_projection.Invert(spot_inverse_projection);
    QXC::Matrix4x4 frustum;
    // The left matrix applies first: a cube corner goes from clip space to light space, then to
    // the world.
    QXC::Matrix4x4::Multiply(frustum, spot_inverse_projection, world);
    SetVolumeFromUnitCube(frustum);

    const float half_angle = shape->fovDeg * 0.5f * QXC::kDegToRad;
    const float cos_half = std::cos(half_angle);
    cone_radius = std::tan(half_angle) * radius * kConeMargin;
    spot_cos.x = cos_half;
    // Grows without bound as the angle nears 0, so fovDeg must be above 0; 90 degrees give about
    // 3.41.
    spot_cos.y = 1.0f / (1.0f - cos_half);

    // The unit cone has its apex at z = 1 and its base at z = 0: scaled to the cone and moved
    // back by the radius, the apex sits at the light and the base at distance r along local -z.
    QXC::Matrix4x4 cone;
    cone.m[0] = cone_radius;
    cone.m[5] = cone_radius;
    cone.m[10] = radius;
    cone.m[14] = -radius;
    QXC::Matrix4x4::Multiply(volume_matrix, cone, world);
}

void Light::SetVolumeFromUnitCube(const QXC::Matrix4x4& matrix)
{
    // Starts from an empty box, so that corners of an earlier update cannot keep it too large.
    world_box = QXC::AABB();
    for (int i = 0; i < 8; ++i) {
        volume_corners[i] = QXC::Vector3(matrix * QXC::Vector4(kUnitCubeCorners[i], 1.0f));
        world_box.Merge(volume_corners[i]);
    }
}

}  // namespace VTRL
