#pragma once
// Factory bases of the scene objects the engine supplies itself: lights and materials. They add
// nothing to FactoryBase; they name the kind an engine factory creates.

#include <qxc/factory_base.h>

namespace QXC {

class LightFactory : public FactoryBase {};

class MaterialFactory : public FactoryBase {};

} // namespace QXC
