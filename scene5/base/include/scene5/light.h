// The scene engine's light node over the asset core's light: the link to its factory (and
// through it the scene), its parameter file, the per-frame world placement, box and volume of the
// light and the shader constants of its volume draw, the shadow settings and the links to its
// shadow map and light-shaft settings per camera shot. Created by VTRL::LightFactory while the
// scene files are read; owned by the scene's node hierarchy. Used on the test thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qxc/aabb.h"
#include "qxc/light.h"
#include "qxc/matrix4x4.h"
#include "qxc/serializable.h"
#include "qxc/vector.h"

namespace VTRL {

class LightFactory;
class ShadowMap;

// The light-shaft values of one camera shot.
struct ShaftValues
{
    int32_t shot_index = 42;
    int32_t samples = 32;
    float intensity = 0.0f;

    bool operator==(const ShaftValues&) const = default;
};

// The light-shaft settings of one light, one entry per camera shot, kept in
// "lights/" + name + ".json".
class Lightshaft : public QXC::Serializable
{
public:
    explicit Lightshaft(const std::string& name) : name(name) {}

    // "name" and "values" (objects of "shot_index", "samples", "intensity"). Reading clears the
    // values and appends one entry per array element (missing keys take the entry defaults); a
    // "values" that is not an array leaves them empty.
    void Serialize(QXC::JsonSerializer& serializer) override;
    std::string GetParameterFilename() override { return "lights/" + name + ".json"; }

    // Appends {entry count, 32, 0} until the shot has an entry, then makes it current.
    void SelectShot(uint32_t shot_index);

    std::string name;
    ShaftValues current;
    std::vector<ShaftValues> values;
};

class Light : public QXC::Light
{
public:
    // Corners of the unit cube in the order of volume_corners.
    static const QXC::Vector3 kUnitCubeCorners[8];

    // The asset core's light, not yet updated, with a light shaft named name + "_lightshaft"
    // and no shadow map.
    Light(LightFactory* factory, const std::string& name, QXC::Node* parent, QXC::Object* user_data);
    ~Light() override = default;

    // The asset core's keys, then "light_foreign_shadow_light_name", "light_shadow_near",
    // "light_shadow_far" and "light_intensity_multiplier"; a missing key keeps the member. With
    // a light shaft its file "lights/" + name + "_lightshaft.json" is read or written as well.
    void Serialize(QXC::JsonSerializer& serializer) override;

    // Nothing for a hidden node. While the scene warms up: intensity 1, white, radius 0 and
    // attenuation 0.1. Otherwise the values at the time (the intensity times the multiplier; 0
    // or less hides the node for this frame and stops). Then the world position and direction,
    // the box, corners and volume matrix of the type (1 omni, 2 spot, 0 with the shape's box)
    // and the shader constants. An unknown type is logged and leaves the volume as it is.
    // A light without a shape is only placed.
    virtual void Update(uint32_t time_ms);

    // The shape's light type; 0 without a shape.
    int32_t GetLightType() const;
    // A type-0 light whose shape has a positive width, height and depth.
    bool IsBoxLight() const;

    LightFactory* GetFactory() const { return m_factory; }
    Lightshaft* GetLightshaft() { return &m_lightshaft; }
    // The light's shadow map, owned by the scene and possibly shared; null when it has none.
    ShadowMap* GetShadowMap() const { return m_shadow_map; }
    void SetShadowMap(ShadowMap* shadow_map) { m_shadow_map = shadow_map; }

    // World-space box of the light volume; empty until an update gives the light a volume.
    QXC::AABB world_box;
    QXC::Vector3 world_position;
    // The world z axis, unit length.
    QXC::Vector3 direction{0.0f, 0.0f, 1.0f};
    // The radiometry of the last Update.
    QXC::Vector3 current_color{1.0f, 1.0f, 1.0f};
    float current_intensity = 0.0f;

    // Another light whose shadow map this one shares; empty for none.
    std::string foreign_shadow_light_name;
    // Clip distances of the light's shadow camera.
    float shadow_near = 0.01f;
    float shadow_far = 10.0f;
    float intensity_multiplier = 1.0f;

    // Shader constants of the light volume draw, under these uniform names.
    QXC::Vector4 light_pos;               // "light_pos": (world position, 1)
    QXC::Vector4 light_dir;               // "light_dir": (direction, radius)
    QXC::Vector4 light_color;             // "light_color": (colour × intensity, 1)
    QXC::Vector4 attenuation_parameters;  // (1 / radius², attenuation, fov attenuation, w kept)
    QXC::Vector4 spot_cos;                // (cos half cone, 1 / (1 − cos half cone), z, w kept)
    // "model": places the unit shape of the light volume in the world.
    QXC::Matrix4x4 volume_matrix;

    // World-space corners of a spot or box volume, in the order of kUnitCubeCorners.
    QXC::Vector3 volume_corners[8];
    // A spot light's projection (-1 to 1 depth, near 0.01, far = radius) and its inverse.
    QXC::Matrix4x4 spot_projection;
    QXC::Matrix4x4 spot_inverse_projection;
    // Radius of a spot cone's base with a 1.2 margin; 0 for other types.
    float cone_radius = 0.0f;
    // The frame counter of the culler that last collected the light.
    uint32_t cull_stamp = 0;

private:
    // Box and corners of the unit cube under the matrix, with division by w.
    void SetVolumeFromUnitCube(const QXC::Matrix4x4& matrix);
    void UpdateSpot(const QXC::Matrix4x4& world, float radius);

    LightFactory* m_factory;
    Lightshaft m_lightshaft;
    ShadowMap* m_shadow_map = nullptr;
};

}  // namespace VTRL
