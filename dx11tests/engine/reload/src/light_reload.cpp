/*
 * Applies text files to the lights that the scene's actors already have. Each file is named after
 * its light below "lights/" and holds one key with its values per line, applied in file order.
 * Keys that are absent or unknown leave the light as it was. Only after the last line is a
 * negative range replaced by one derived from the intensity.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "dx11tests/authoring_reload.h"
#include "hexrt/format.h"
#include "open_asset.h"
#include "qxc/actor.h"
#include "qxc/light.h"

namespace QXR {

namespace {

constexpr int kMaxLineBytes = 4096;
constexpr float kRadiusPerIntensity = 24.0f;

float Number(const std::string& word) {
    return static_cast<float>(hexrt::atof(word.c_str()));
}

// atof, or the word's integer value when that gives 0.
float NumberOrInteger(const std::string& word) {
    const float value = Number(word);
    return value != 0.0f ? value : static_cast<float>(std::atoi(word.c_str()));
}

// Any positive integer is true: "2" sets the flag, while "0", a negative number or a word that is
// no number clears it.
bool Flag(const std::string& word) {
    return std::atoi(word.c_str()) > 0;
}

void ApplyLine(QXC::SceneHandler& scene, QXC::Light& light, const std::string& line) {
    std::istringstream words(line);
    std::string key;
    std::string value;
    // Extraction splits at white space, so a newline at the end of the line does not become part
    // of the value.
    words >> key >> value;
    if (key == "color") {
        std::string g;
        std::string b;
        words >> g >> b;
        light.color = QXC::Vector3(Number(value), Number(g), Number(b));
    } else if (key == "type") {
        if (value == "spot") {
            light.kind = QXC::Light::kSpot;
        } else if (value == "omni") {
            light.kind = QXC::Light::kOmni;
        } else if (value == "parallel") {
            light.kind = QXC::Light::kParallel;
        }
    } else if (key == "intensity") {
        light.intensity = NumberOrInteger(value);
    } else if (key == "intensity_track") {
        scene.ReadAnimation(light.intensityTrack, value);
    } else if (key == "radius") {
        light.range = NumberOrInteger(value);
    } else if (key == "fov") {
        light.coneAngleDeg = Number(value);
    } else if (key == "cast_shadow") {
        light.castShadow = Flag(value);
    } else if (key == "glow") {
        light.glow = Flag(value);
    } else if (key == "lens_flare") {
        light.lensFlare = Flag(value);
    } else if (key == "flicker") {
        light.flicker = Flag(value);
    }
}

} // namespace

void ReloadLights(QXC::SceneHandler& scene) {
    for (QXC::Actor* actor : scene.actors) {
        for (QXC::Node* node : actor->lights) {
            auto* light = dynamic_cast<QXC::Light*>(node);
            if (!light) {
                continue;
            }
            const std::string name = "lights/" + light->GetName();
            const std::unique_ptr<QXC::AssetFile> file = OpenAsset(name);
            if (!file) {
                std::printf("!!!error: no light found - %s\n", name.c_str());
                continue;
            }
            char line[kMaxLineBytes];
            while (file->Gets(line, kMaxLineBytes)) {
                ApplyLine(scene, *light, line);
            }
            // Done after the whole file because radius and intensity may come in either order.
            // With radius -1 and intensity 6 the range becomes sqrt(24 · 6) = 12; a negative
            // intensity gives 0.
            if (light->range < 0.0f) {
                light->range = std::sqrt(std::max(0.0f, kRadiusPerIntensity * light->intensity));
            }
        }
    }
}

} // namespace QXR
