#pragma once
// Factories through which the scene creates mesh nodes and geometries of the engine's classes.

#include <string>

#include "qxc/factory_base.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"

namespace QXC {

class MeshFactory {
public:
    virtual ~MeshFactory() = default;
    // A new mesh node attached to the parent and, when the user data is an actor, to it.
    virtual Mesh* Create(const std::string& name, Node* parent, Object* userData) = 0;
};

class Mesh3Factory {
public:
    virtual ~Mesh3Factory() = default;
    // A new, empty geometry named `name` owned by the caller; the engine's never returns none.
    virtual Mesh3* Create(const std::string& name) = 0;
};

// Constructs plain mesh nodes; the scene registers one for the mesh-node type.
class DefaultMeshNodeFactory : public MeshFactory, public FactoryBase {
public:
    Mesh* Create(const std::string& name, Node* parent, Object* userData) override;
};

} // namespace QXC
