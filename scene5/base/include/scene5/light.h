// The scene engine's light node over the asset core's light, as far as the scene's animation
// needs it: the link to its factory (and through it the scene), the per-frame update of its
// radiometry and placement, and its light-shaft settings per camera shot. Created by
// VTRL::LightFactory while the scene files are read; owned by the scene's node hierarchy.
// Used on the test thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qxc/light.h"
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

// The light-shaft settings of one light, one entry per camera shot.
class Lightshaft
{
public:
    explicit Lightshaft(const std::string& name) : name(name) {}

    // Appends {entry count, 32, 0} until the shot has an entry, then makes it current.
    void SelectShot(uint32_t shot_index);

    std::string name;
    ShaftValues current;
    std::vector<ShaftValues> values;
};

class Light : public QXC::Light
{
public:
    // The asset core's light, not yet updated, with a light shaft named name + "_lightshaft".
    Light(LightFactory* factory, const std::string& name, QXC::Node* parent, QXC::Object* user_data);
    ~Light() override = default;

    // Nothing for a hidden node. While the scene warms up: intensity 1, white. Otherwise the
    // intensity at the time times the multiplier (0 or less hides the node for this frame and
    // stops), and the colour at the time; both only with a shape. Then the world position (the
    // world matrix's translation) and direction (its z axis, normalised).
    virtual void Update(uint32_t time_ms);

    LightFactory* GetFactory() const { return m_factory; }
    Lightshaft* GetLightshaft() { return &m_lightshaft; }
    // The light's shadow map, owned by the scene; null when it has none.
    ShadowMap* GetShadowMap() const { return m_shadow_map; }
    void SetShadowMap(ShadowMap* shadow_map) { m_shadow_map = shadow_map; }

    QXC::Vector3 world_position;
    QXC::Vector3 direction{0.0f, 0.0f, 1.0f};
    // The values of the last Update.
    QXC::Vector3 current_color{1.0f, 1.0f, 1.0f};
    float current_intensity = 0.0f;
    float intensity_multiplier = 1.0f;

private:
    LightFactory* m_factory;
    Lightshaft m_lightshaft;
    ShadowMap* m_shadow_map = nullptr;
};

}  // namespace VTRL
