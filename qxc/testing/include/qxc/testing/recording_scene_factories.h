#pragma once
// Test support: the object factories a scene registers, modelled on the scene engine's. Node
// kinds attach themselves to the parent and the actor given as user data; the caller owns
// everything created. Emitters record the calls the scene handler makes on them into their
// factory's list, which must outlive the calls (not the emitters).

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "qxc/emitter_node.h"
#include "qxc/factory_base.h"
#include "qxc/light.h"
#include "qxc/material.h"
#include "qxc/mesh_factory.h"

namespace QXC::Testing {

// SetDefaults also names the pass-0 shader "main".
class RecordingMaterial : public Material {
public:
    using Material::Material;
    void SetDefaults() override;
};

class RecordingMaterialFactory : public FactoryBase {
public:
    Object* Create(const std::string& name, Node* parent, Object* userData) override;
    std::vector<std::string> names;
};

class RecordingLightFactory : public FactoryBase {
public:
    Object* Create(const std::string& name, Node* parent, Object* userData) override;
    std::vector<std::string> names;
    // Kinds of the lights created next, taken in order; omni once it is empty.
    std::deque<int> nextKinds;
};

class RecordingMeshFactory : public MeshFactory, public FactoryBase {
public:
    Mesh* Create(const std::string& name, Node* parent, Object* userData) override;
    std::vector<std::string> names;
};

// Calls as "<emitter name> <operation>[ <argument>]".
class RecordingEmitter : public EmitterNode {
public:
    RecordingEmitter(const std::string& name, ObjectType type, Node* parent, Object* userData,
                     std::vector<std::string>& calls);

    // "Serialize writing" or "Serialize reading".
    void Serialize(JsonSerializer& serializer) override;
    void Serialize(SceneHandler& scene) override;
    void ResetToStart() override;
    void SetTime(std::uint32_t timeMs) override;
    void SetCamera(Camera* camera) override;

    SceneHandler* serializedFor = nullptr;
    Camera* camera = nullptr;

private:
    void Record(const std::string& call);

    std::vector<std::string>& calls_;
};

// One factory per emitter type 6 to 9.
class RecordingEmitterFactory : public FactoryBase {
public:
    explicit RecordingEmitterFactory(ObjectType type) : type_(type) {}
    // Records "Create <name>".
    Object* Create(const std::string& name, Node* parent, Object* userData) override;

    std::vector<std::string> calls;

private:
    ObjectType type_;
};

} // namespace QXC::Testing
