/*
 * Allocates a Scene5Mesh from the given name, parent and user data.
 */
#include "scene5/scene5_mesh_factory.h"

namespace VTRL {

Scene5Mesh* Scene5MeshFactory::Create(const std::string& name, QXC::Node* parent, QXC::Object* user_data)
{
    return new Scene5Mesh(name, parent, user_data);
}

}  // namespace VTRL
