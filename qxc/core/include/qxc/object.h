#pragma once
// Named, typed serialisable from which scene objects derive.

#include <cstdint>
#include <string>

#include "qxc/serializable.h"

namespace QXC {

// Also the key of the scene's object factories.
enum ObjectType : std::int32_t {
    OBJECT_MESH_NODE = 0,
    OBJECT_ACTOR = 1,
    OBJECT_LIGHT = 2,
    OBJECT_MATERIAL = 3,
    // 6 to 9: particle emitters, kinds defined by the scene engine.
    OBJECT_EMITTER_6 = 6,
    OBJECT_EMITTER_7 = 7,
    OBJECT_EMITTER_8 = 8,
    OBJECT_EMITTER_9 = 9,
    OBJECT_KEYFRAME_SEQUENCE = 10,
    OBJECT_ANIMATION_TRACK = 11,
    OBJECT_ROOM = 12,
};

class Object : public Serializable {
public:
    Object(ObjectType type, const std::string& name) : type_(type), name_(name), label_(name) {}

    // "name" as a string, "type" as a number.
    void Serialize(JsonSerializer& serializer) override;
    // The name, unless a subclass names its file otherwise.
    std::string GetParameterFilename() override { return GetName(); }
    virtual void SetLabel(const std::string& label) { label_ = label; }
    virtual std::string GetLabel() { return label_; }

    std::string GetName() const { return name_; }
    ObjectType GetType() const { return type_; }

protected:
    ObjectType type_;
    std::string name_;
    std::string label_;
};

} // namespace QXC
