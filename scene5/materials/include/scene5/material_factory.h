// Creates the scene engine's materials for the scene reader (object type 3). The caller owns
// what it creates and decides which scene list it joins.
#pragma once

#include <string>

#include "qxc/factory_base.h"

namespace VTRL {

class MaterialFactory : public QXC::FactoryBase
{
public:
    // A new VTRL::Material of the name; the parent and the user data are not used.
    QXC::Object* Create(const std::string& name, QXC::Node* parent, QXC::Object* user_data) override;
};

}  // namespace VTRL
