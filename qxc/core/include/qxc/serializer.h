#pragma once
// One routine both loads and saves an object's parameters: Serialize visits each member by key
// and copies JSON into the member (writing false) or the member into JSON (writing true).
// Loading keeps a member's current value when its key is absent or of another kind.

#include <string>

#include "hexrt/json.h"
#include "qxc/vector.h"

namespace QXC {

class JsonSerializer {
public:
    explicit JsonSerializer(bool writing_) : writing(writing_) {}
    JsonSerializer(const hexrt::JsonValue& value_, bool writing_) : value(value_), writing(writing_) {}

    // Numbers; integers truncate towards zero and saturate at their range.
    void Serialize(const char* key, float& member);
    void Serialize(const char* key, double& member);
    void Serialize(const char* key, int& member);
    void Serialize(const char* key, unsigned& member);
    void Serialize(const char* key, bool& member);
    void Serialize(const char* key, std::string& member);
    // Arrays of 2, 3 or 4 numbers.
    void Serialize(const char* key, Vector2& member);
    void Serialize(const char* key, Vector3& member);
    void Serialize(const char* key, Vector4& member);
    // "#RRGGBB" of three channels in 0..1 (x, y, z = r, g, b).
    void SerializeColor(const char* key, Vector3& colour);

    // Read-only view of a member, never inserting.
    const hexrt::JsonValue& Member(const char* key) const { return static_cast<const hexrt::JsonValue&>(value)[key]; }

    hexrt::JsonValue value;
    bool writing;
};

// The vector as the serializer's own value.
void SerializeVector2(Vector2& vector, JsonSerializer& serializer);
void SerializeVector3(Vector3& vector, JsonSerializer& serializer);
void SerializeVector4(Vector4& vector, JsonSerializer& serializer);

} // namespace QXC
