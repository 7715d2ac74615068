#pragma once
// Object factory of one ObjectType, registered by the scene so that it decides the concrete
// classes the loader creates.

#include <string>

namespace QXC {

class Node;
class Object;

class FactoryBase {
public:
    virtual ~FactoryBase() = default;
    // A new object. Node kinds attach themselves to the parent and, when the user data is an
    // actor, to that actor; the caller owns other kinds.
    virtual Object* Create(const std::string& name, Node* parent, Object* userData) = 0;
};

} // namespace QXC
