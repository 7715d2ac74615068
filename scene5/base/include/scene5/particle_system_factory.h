// The factory of the scene's particle emitters (object type 9): each emitter is created by the
// scene's particle system. Without a system it creates nothing, so the scene reader skips every
// emitter line and the scene still loads.
#pragma once

#include <string>

#include "qxc/factory_base.h"

namespace VTRL {

class ParticleSystem;

class ParticleSystemFactory : public QXC::FactoryBase
{
public:
    // The system is not owned; it may be null.
    explicit ParticleSystemFactory(ParticleSystem* system) : m_system(system) {}

    // ParticleSystem::CreateEmitter of the system; null without a system.
    QXC::Object* Create(const std::string& name, QXC::Node* parent, QXC::Object* user_data) override;

    ParticleSystem* GetParticleSystem() const { return m_system; }

private:
    ParticleSystem* m_system;
};

}  // namespace VTRL
