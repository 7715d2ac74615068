// Creates the newest scene's mesh nodes for the scene reader (object type 0). The caller owns
// what it creates; the node attaches itself to its parent.
#pragma once

#include <string>

#include "qxc/mesh_factory.h"
#include "scene5/scene5_mesh.h"

namespace VTRL {

class Scene5MeshFactory : public QXC::MeshFactory, public QXC::FactoryBase
{
public:
    Scene5Mesh* Create(const std::string& name, QXC::Node* parent, QXC::Object* user_data) override;
};

}  // namespace VTRL
