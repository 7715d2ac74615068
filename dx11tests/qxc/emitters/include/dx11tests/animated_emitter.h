#pragma once
// The CPU emitter of the earlier scenes with stored parameters, a rate that may follow an
// animation track, four type presets and the parameter file "emitters/" + name. Created for
// object type 6 by AnimatedEmitterFactory. Test thread only.

#include <string>

#include "dx11tests/emitter.h"
#include "qxc/factory_base.h"

namespace QXC {

struct KeyframeNode;

class AnimatedEmitter : public Emitter {
public:
    AnimatedEmitter(const std::string& name, ObjectType type, Node* parent, Object* userData);
    // Frees the rate track.
    ~AnimatedEmitter() override;

    // The stored value; the rate follows its track at the current time when there is one.
    float GetRate() override;
    float GetMaxAngle() override { return maxAngleDeg; }
    float GetApertureX() override { return apertureX; }
    float GetApertureY() override { return apertureY; }
    float GetMinInitialVelocity() override { return minInitialVelocity; }
    float GetMaxInitialVelocity() override { return maxInitialVelocity; }
    float GetMinInitialLifetime() override { return minInitialLifetimeMs; }
    float GetMaxInitialLifetime() override { return maxInitialLifetimeMs; }
    Vector3 GetAcceleration() override { return acceleration; }

    virtual void SetApertureX(float value);
    virtual void SetApertureY(float value);
    // Type and type acceleration: spark (0, -10, 0); fire (0, 1, 0), inward; smoke (0, 1, 0);
    // steam keeps the type acceleration. Smoke and steam clear the inward flag.
    virtual void SetTypeSpark();
    virtual void SetTypeFire();
    virtual void SetTypeSmoke();
    virtual void SetTypeSteam();

    using EmitterNode::Serialize;
    // Reads the "key value" lines of the parameter file: rate_track (a track of "animations/"),
    // type (spark, fire, smoke, steam), accelerationX, accelerationY, accelerationZ,
    // aperture_x, aperture_y, max_angle (degrees), min_initial_lifetime and
    // max_initial_lifetime (ms), min_initial_velocity, max_initial_velocity, rate and color
    // (r g b). Then sets the acceleration from the acceleration keys (0 for a missing one) and
    // the particle count to 1000. A missing file changes nothing; other keys are skipped; any
    // other type word gives smoke; a rate track that does not load keeps the previous one.
    void Serialize(SceneHandler& scene) override;

    std::string rateTrackName;
    KeyframeNode* rateTrack = nullptr;  // owned
    float rate = 0.0f;
    float maxAngleDeg = 0.0f;
    float apertureX = 0.0f;
    float apertureY = 0.0f;
    float minInitialVelocity = 0.0f;
    float maxInitialVelocity = 0.0f;
    float minInitialLifetimeMs = 0.0f;
    float maxInitialLifetimeMs = 0.0f;
    Vector3 acceleration;
};

// Builds AnimatedEmitter objects of object type 6; the scene registers it under type 6.
class AnimatedEmitterFactory : public FactoryBase {
public:
    Object* Create(const std::string& name, Node* parent, Object* userData) override;
};

} // namespace QXC
