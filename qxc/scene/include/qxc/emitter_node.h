#pragma once
// What the scene handler needs of the particle emitters of types 6 to 8: reading their parameter
// file, the start state, and the per-frame time and camera. The scene engine derives its
// emitters from it; type 9 emitters only need the serialisable node.

#include <cstdint>
#include <string>

#include "qxc/node.h"

namespace QXC {

class Camera;
class SceneHandler;

class EmitterNode : public Node {
public:
    EmitterNode(const std::string& name, ObjectType type, Node* parent, Object* userData)
        : Node(name, type, parent, userData) {}

    using Object::Serialize;
    // Reads the emitter's parameter file for the scene.
    virtual void Serialize(SceneHandler& scene) = 0;
    // Back to the start state: a started emitter only stops emitting; otherwise it is marked
    // started, its counters and sub-emitters reset and its time made -1.
    virtual void ResetToStart() = 0;
    // Called once per frame, time first.
    virtual void SetTime(std::uint32_t timeMs) = 0;
    virtual void SetCamera(Camera* camera) = 0;

    // The name the emitter reader gave.
    std::string emitterName;
};

} // namespace QXC
