/*
 * Gives a light's intensity, radius, attenuation and colour at a time in milliseconds. Each getter
 * samples its own looping track when one is set and otherwise reads the light shape, so a light
 * without a track needs its shape before the call. Intensity also reads the shape when its flag
 * asks for scaling or is unknown. The light destroys its four tracks when it goes.
 */
#include "qxc/light.h"

#include "qxc/keyframe_node.h"
#include "qxc/light_shape.h"
#include "qxc/os.h"

namespace QXC {

namespace {

// The track's value at the time, looping, from an output of (0, 0, 0, 1).
Vector4 SampleLooping(const KeyframeNode* track, unsigned timeMs) {
    Vector4 value(0.0f, 0.0f, 0.0f, 1.0f);
    // Milliseconds become seconds here: 2500 gives 2.5.
    float time = static_cast<float>(timeMs) * 0.001f;
    float start = 0.0f;
    EvaluateTrack(value, track, time, start, true);
    return value;
}

} // namespace

Light::Light(const std::string& name, Node* parent, Object* userData)
    : Node(name, OBJECT_LIGHT, parent, userData), ownName(name) {}

Light::~Light() {
    for (KeyframeNode* track : {intensityTrack, radiusTrack, attenuationTrack, colorTrack}) {
        KeyframeNode::Destroy(track);
    }
}

void Light::Serialize(JsonSerializer& serializer) {
    Node::Serialize(serializer);
    serializer.Serialize("has_lightshaft", hasLightshaft);
}

float Light::GetIntensity(unsigned timeMs) {
    if (!intensityTrack) {
        return shape->intensity;
    }
    const float value = SampleLooping(intensityTrack, timeMs).x;
    switch (intensityFlag) {
    case kTrackIntensity: return value;
    // A track value of 0.5 with a shape intensity of 8 gives 4.
    case kScaledShapeIntensity: return value * shape->intensity;
    default:
        if (g_os) {
            g_os->Log("Unknown light intensity flag: %d for light: %s", intensityFlag, name_.c_str());
        }
        return shape->intensity;
    }
}

float Light::GetRadius(unsigned timeMs) {
    return radiusTrack ? SampleLooping(radiusTrack, timeMs).x : shape->radius;
}

float Light::GetAttenuation(unsigned timeMs) {
    return attenuationTrack ? SampleLooping(attenuationTrack, timeMs).x : shape->attenuation;
}

Vector3 Light::GetColor(unsigned timeMs) {
    if (!colorTrack) {
        return shape->color;
    }
    const Vector4 value = SampleLooping(colorTrack, timeMs);
    return Vector3(value.x, value.y, value.z);
}

} // namespace QXC
