/*
 * Creates scene objects and notes each request. The material, light and mesh factories keep the
 * names; the emitter factory hands its own call list to the emitters it creates, which describe
 * the calls they receive instead of acting on them.
 */
#include "qxc/testing/recording_scene_factories.h"

#include "qxc/mesh.h"

namespace QXC::Testing {

void RecordingMaterial::SetDefaults() {
    Material::SetDefaults();
    // Set after the base defaults, which could otherwise replace it.
    shaderNames[0] = "main";
}

Object* RecordingMaterialFactory::Create(const std::string& name, Node* /*parent*/, Object* /*userData*/) {
    names.push_back(name);
    return new RecordingMaterial(name);
}

Object* RecordingLightFactory::Create(const std::string& name, Node* parent, Object* userData) {
    names.push_back(name);
    auto* light = new Light(name, parent, userData);
    // Queued kinds are used up in order, one per light. With an empty queue the light keeps the
    // kind it was constructed with.
    if (!nextKinds.empty()) {
        light->kind = nextKinds.front();
        nextKinds.pop_front();
    }
    return light;
}

Mesh* RecordingMeshFactory::Create(const std::string& name, Node* parent, Object* userData) {
    names.push_back(name);
    return new Mesh(name, parent, userData);
}

RecordingEmitter::RecordingEmitter(const std::string& name, ObjectType type, Node* parent, Object* userData,
                                   std::vector<std::string>& calls)
    : EmitterNode(name, type, parent, userData), calls_(calls) {}

void RecordingEmitter::Serialize(JsonSerializer& serializer) {
    // Only the direction is noted: nothing is read from or written to the serializer.
    Record(serializer.writing ? "Serialize writing" : "Serialize reading");
}

void RecordingEmitter::Serialize(SceneHandler& scene) {
    serializedFor = &scene;
    Record("Serialize scene");
}

void RecordingEmitter::ResetToStart() {
    Record("ResetToStart");
}

void RecordingEmitter::SetTime(std::uint32_t timeMs) {
    Record("SetTime " + std::to_string(timeMs));
}

void RecordingEmitter::SetCamera(Camera* camera_) {
    camera = camera_;
    Record("SetCamera");
}

void RecordingEmitter::Record(const std::string& call) {
    // An emitter named "fire" given SetTime(40) adds "fire SetTime 40".
    calls_.push_back(GetName() + " " + call);
}

Object* RecordingEmitterFactory::Create(const std::string& name, Node* parent, Object* userData) {
    // Noted before construction, with the verb ahead of the name.
    calls.push_back("Create " + name);
    return new RecordingEmitter(name, type_, parent, userData, calls);
}

} // namespace QXC::Testing
