/*
 * Holds the parameters that the Emitter base requests through its getters and fills them from a
 * text file, the type presets or the setters. Serialize applies the file line by line, so a later
 * line overrides an earlier one with the same key. Once a rate track has loaded, it takes the
 * place of the stored rate. The emitter owns that track, replaces it only when a new one has
 * loaded and destroys it at the end.
 */
#include "dx11tests/animated_emitter.h"

#include <sstream>
#include <vector>

#include "hexrt/format.h"
#include "qxc/file.h"
#include "qxc/keyframe_node.h"
#include "qxc/scene_handler.h"

namespace QXC {

namespace {

constexpr int kLineBytes = 4096;
constexpr std::int32_t kParticlesPerFile = 1000;

// Splits at whitespace, so line ends and repeated blanks vanish and a blank line gives an empty
// list.
std::vector<std::string> Words(const char* line) {
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

// A missing word is parsed as an empty string, so a short line, such as a color with two numbers,
// does not index past the list.
float Number(const std::vector<std::string>& words, std::size_t i) {
    return static_cast<float>(hexrt::atof(i < words.size() ? words[i].c_str() : ""));
}

} // namespace

AnimatedEmitter::AnimatedEmitter(const std::string& name, ObjectType objectType, Node* parent, Object* userData)
    : Emitter(name, objectType, parent, userData) {}

AnimatedEmitter::~AnimatedEmitter() {
    KeyframeNode::Destroy(rateTrack);
}

// Only the x component of the track's value is used. Update advances currentTimeSeconds after
// calling this, so the first evaluation happens at its starting value, -0.001.
float AnimatedEmitter::GetRate() {
    if (!rateTrack) {
        return rate;
    }
    Vector4 value;
    float time = currentTimeSeconds;
    float start = 0.0f;
    EvaluateTrack(value, rateTrack, time, start, false);
    return value.x;
}

void AnimatedEmitter::SetApertureX(float value) {
    apertureX = value;
}

void AnimatedEmitter::SetApertureY(float value) {
    apertureY = value;
}

// Leaves `inward` as it is, so a spark chosen after fire still starts its particles inward.
void AnimatedEmitter::SetTypeSpark() {
    type = EMITTER_SPARK;
    typeAcceleration = Vector3(0.0f, -10.0f, 0.0f);
}

void AnimatedEmitter::SetTypeFire() {
    type = EMITTER_FIRE;
    inward = true;
    typeAcceleration = Vector3(0.0f, 1.0f, 0.0f);
}

void AnimatedEmitter::SetTypeSmoke() {
    type = EMITTER_SMOKE;
    inward = false;
    typeAcceleration = Vector3(0.0f, 1.0f, 0.0f);
}

// Steam chosen after spark keeps the acceleration (0, -10, 0), and after smoke (0, 1, 0).
void AnimatedEmitter::SetTypeSteam() {
    type = EMITTER_STEAM;
    inward = false;
}

void AnimatedEmitter::Serialize(SceneHandler& scene) {
    const std::string path = GetParameterFilename();
    // Both early returns come before any change, so the parameters and the particle pool stay as
    // they were.
    if (!File::IsSafeRelativeName(path)) {
        return;
    }
    AssetFile file(path, true);
    if (!file.Opened()) {
        return;
    }
    // Collected apart and assigned after the loop, so an axis missing from the file becomes 0
    // instead of keeping its former value: accelerationY -2 alone gives (0, -2, 0).
    Vector3 collectedAcceleration;
    char line[kLineBytes];
    while (file.Gets(line, kLineBytes)) {
        const std::vector<std::string> words = Words(line);
        if (words.empty()) {
            continue;
        }
        const std::string& key = words[0];
        // A key without a value yields an empty string here; for `type` that ends in the smoke
        // branch.
        const std::string value = words.size() > 1 ? words[1] : std::string();
        if (key == "rate_track") {
            rateTrackName = value;
            KeyframeNode* track = nullptr;
            // The old track is destroyed only after the new one is in hand, so a failed load
            // leaves a working rate. rateTrackName has changed by then in either case.
            if (scene.ReadAnimation(track, value) && track) {
                KeyframeNode::Destroy(rateTrack);
                rateTrack = track;
            }
        } else if (key == "type") {
            if (value == "spark") {
                SetTypeSpark();
            } else if (value == "fire") {
                SetTypeFire();
            } else if (value == "steam") {
                SetTypeSteam();
            } else {
                SetTypeSmoke();
            }
        } else if (key == "accelerationX") {
            collectedAcceleration.x = Number(words, 1);
        } else if (key == "accelerationY") {
            collectedAcceleration.y = Number(words, 1);
        } else if (key == "accelerationZ") {
            collectedAcceleration.z = Number(words, 1);
        } else if (key == "aperture_x") {
            // The apertures go through virtual setters so that a derived emitter with its own
            // spawn area receives them; the other numbers are written straight to the fields.
            SetApertureX(Number(words, 1));
        } else if (key == "aperture_y") {
            SetApertureY(Number(words, 1));
        } else if (key == "max_angle") {
            maxAngleDeg = Number(words, 1);
        } else if (key == "max_initial_lifetime") {
            maxInitialLifetimeMs = Number(words, 1);
        } else if (key == "max_initial_velocity") {
            maxInitialVelocity = Number(words, 1);
        } else if (key == "min_initial_lifetime") {
            minInitialLifetimeMs = Number(words, 1);
        } else if (key == "min_initial_velocity") {
            minInitialVelocity = Number(words, 1);
        } else if (key == "rate") {
            rate = Number(words, 1);
        } else if (key == "color") {
            color = Vector4(Number(words, 1), Number(words, 2), Number(words, 3), 1.0f);
        }
    }
    acceleration = collectedAcceleration;
    // The base implementation appends, so loading twice leaves 2000 particles in the pool. The
    // call is virtual, and an emitter with a fixed pool can ignore it.
    SetParticleCount(kParticlesPerFile);
}

Object* AnimatedEmitterFactory::Create(const std::string& name, Node* parent, Object* userData) {
    return new AnimatedEmitter(name, OBJECT_EMITTER_6, parent, userData);
}

} // namespace QXC
