#pragma once
// Parameters shared by the lights of one shape, kept in "lights/<name>.json". Owned by the
// scene's light-shape list; lights only refer to it.

#include <string>

#include "qxc/serializable.h"
#include "qxc/vector.h"

namespace QXC {

class LightShape : public Serializable {
public:
    // Largest field of view a saved shape keeps, in degrees.
    static constexpr float kMaxSavedFovDeg = 179.0f;

    explicit LightShape(const std::string& name) : shapeName(name) {}

    // When writing, first clamps the field of view to 179 degrees (in the member too).
    // Afterwards the box-light flag is recomputed.
    void Serialize(JsonSerializer& serializer) override;
    std::string GetParameterFilename() override { return "lights/" + shapeName + ".json"; }

    int lightType = 1;
    std::string shapeName;
    Vector3 color{1.0f, 1.0f, 1.0f};
    float intensity = 0.0f;
    float fovDeg = 0.0f;
    float radius = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float depth = 0.0f;
    float attenuation = 1.0f;
    float fovAttenuation = 1.0f;
    bool castShadow = false;
    bool glow = false;
    bool hasFire = false;
    // Not stored: a light of type 0 with a positive width, height and depth.
    bool isBoxLight = false;
};

} // namespace QXC
