/*
 * Makes scene lights that keep a pointer back to this factory, through which they reach the scene.
 */
#include "scene5/light_factory.h"

#include "scene5/light.h"

namespace VTRL {

// The light stores the factory's address, so the factory must outlive it.
Light* LightFactory::Create(const std::string& name, QXC::Node* parent, QXC::Object* user_data)
{
    return new Light(this, name, parent, user_data);
}

}  // namespace VTRL
