// Creates the scene's lights for the scene reader (object type 2). The caller owns what it
// creates; a light attaches itself to its parent and to the actor given as user data.
#pragma once

#include <string>

#include "qxc/factory_base.h"
#include "scene5/light.h"

namespace VTRL {

class SceneBase;

class LightFactory : public QXC::FactoryBase
{
public:
    // The scene is not owned and must outlive the lights.
    explicit LightFactory(SceneBase* scene) : m_scene(scene) {}

    Light* Create(const std::string& name, QXC::Node* parent, QXC::Object* user_data) override;

    SceneBase* GetScene() const { return m_scene; }

private:
    SceneBase* m_scene;
};

}  // namespace VTRL
