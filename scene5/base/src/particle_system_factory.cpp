/*
 * Hands emitter creation to the particle system, or returns null when the factory was built
 * without one.
 */
#include "scene5/particle_system_factory.h"

#include "scene5/particle_emitter.h"
#include "scene5/particle_system.h"

namespace VTRL {

QXC::Object* ParticleSystemFactory::Create(const std::string& name, QXC::Node* parent, QXC::Object* user_data)
{
    return m_system ? m_system->CreateEmitter(name, parent, user_data) : nullptr;
}

}  // namespace VTRL
