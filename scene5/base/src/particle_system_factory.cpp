#include "scene5/particle_system_factory.h"

namespace VTRL {

QXC::Object* ParticleSystemFactory::Create(const std::string& /*name*/, QXC::Node* /*parent*/,
                                           QXC::Object* /*user_data*/)
{
    return nullptr;
}

}  // namespace VTRL
