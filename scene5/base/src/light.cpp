#include "scene5/light.h"

#include "qxc/light_shape.h"
#include "scene5/light_factory.h"
#include "scene5/scene_base.h"

namespace VTRL {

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

void Light::Update(uint32_t time_ms)
{
    if (!visible)
        return;
    const SceneBase* scene = m_factory ? m_factory->GetScene() : nullptr;
    if (scene && scene->IsWarmingUp()) {
        current_intensity = 1.0f;
        current_color = QXC::Vector3(1.0f, 1.0f, 1.0f);
    } else if (shape) {
        current_intensity = GetIntensity(time_ms) * intensity_multiplier;
        if (current_intensity <= 0.0f) {
            visible = false;
            return;
        }
        current_color = GetColor(time_ms);
    }
    const QXC::Matrix4x4& world = worldTransforms[0];
    world_position = QXC::Vector3(world.m[12], world.m[13], world.m[14]);
    direction = QXC::Vector3(world.m[8], world.m[9], world.m[10]);
    direction.Normalize();
}

}  // namespace VTRL
