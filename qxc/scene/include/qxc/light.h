#pragma once
// A light node: intensity, radius, attenuation and colour follow its tracks when it has them and
// come from its shape otherwise. Times are milliseconds.

#include <string>
#include <vector>

#include "qxc/matrix4x4.h"
#include "qxc/node.h"
#include "qxc/vector.h"

namespace QXC {

class LightShape;
struct KeyframeNode;

class Light : public Node {
public:
    // Kinds the light readers give.
    static constexpr int kParallel = 129;
    static constexpr int kOmni = 130;
    static constexpr int kSpot = 131;

    // Intensity-flag values: the track value alone, or the track value times the shape's.
    static constexpr int kTrackIntensity = 0;
    static constexpr int kScaledShapeIntensity = 1;

    Light(const std::string& name, Node* parent, Object* userData);
    // Frees the four track trees, then the node; the shape is left alone.
    ~Light() override;

    // The node keys and "has_lightshaft".
    void Serialize(JsonSerializer& serializer) override;
    // "lights/" + the light's own name + ".json".
    std::string GetParameterFilename() override { return "lights/" + ownName + ".json"; }
    bool IsFlickering() const override { return flicker; }

    // Each needs the shape when the light has no track for the value.
    virtual float GetIntensity(unsigned timeMs);
    virtual float GetRadius(unsigned timeMs);
    virtual float GetAttenuation(unsigned timeMs);
    virtual Vector3 GetColor(unsigned timeMs);

    LightShape* shape = nullptr;  // not owned
    float intensity = 1.0f;
    // Derived from the intensity by the light readers.
    float range = -1.0f;
    int kind = kOmni;
    float coneAngleDeg = 180.0f;
    Vector3 color{1.0f, 1.0f, 1.0f};
    bool castShadow = false;
    // How an intensity track combines with the shape's intensity.
    int intensityFlag = kTrackIntensity;
    bool glow = false;
    bool lensFlare = false;
    // Makes the node randomly invisible while animating.
    bool flicker = false;
    bool hasLightshaft = false;
    // Owned track trees, null when absent.
    KeyframeNode* intensityTrack = nullptr;
    KeyframeNode* radiusTrack = nullptr;
    KeyframeNode* attenuationTrack = nullptr;
    KeyframeNode* colorTrack = nullptr;
    std::string ownName;
    // Kept for the scene engine.
    std::vector<Object*> engineList0;
    std::vector<Object*> engineList1;
    Matrix4x4 engineTransform0;
    Matrix4x4 engineTransform1;
};

} // namespace QXC
