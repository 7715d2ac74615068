// The factory of the scene's particle emitters (object type 9). The particle system that will
// create the emitters is not built yet: until then the factory creates nothing, so the scene
// reader skips every emitter line and the scene still loads.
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

    // Null: no emitter is made yet.
    QXC::Object* Create(const std::string& name, QXC::Node* parent, QXC::Object* user_data) override;

    ParticleSystem* GetParticleSystem() const { return m_system; }

private:
    ParticleSystem* m_system;
};

}  // namespace VTRL
