// Lights of the actor file: from a description file, or sharing a light shape by name.
#include <cmath>
#include <cstdlib>
#include <memory>

#include "hexrt/format.h"
#include "material_lines.h"
#include "qxc/actor.h"
#include "qxc/factory_base.h"
#include "qxc/keyframe_node.h"
#include "qxc/light.h"
#include "qxc/light_shape.h"
#include "qxc/os.h"
#include "qxc/scene_handler.h"
#include "scene_text_file.h"

namespace QXC {

namespace {

// Factor under the square root that turns a light's intensity into its range.
constexpr float kRangePerIntensity = 24.0f;

// Returns null when there is no factory or the created object is not a Light; such an object is
// deleted here because no caller would see it.
Light* CreateLight(SceneHandler& scene, const std::string& name, Node* parent, Actor* actor) {
    FactoryBase* factory = scene.RequireFactory(OBJECT_LIGHT);
    if (!factory) {
        return nullptr;
    }
    Object* created = factory->Create(name, parent, actor);
    if (auto* light = dynamic_cast<Light*>(created)) {
        return light;
    }
    delete created;
    return nullptr;
}

bool ReadFlag(LineFields& fields) {
    return fields.Int() != 0;
}

// Handles one line, a key followed by its values. Unknown keys and unknown type words leave the
// light unchanged, and when a key is repeated the later line wins.
void ApplyDescriptionLine(Light& light, const std::string& line) {
    LineFields fields(line);
    const std::string key = fields.Word();
    if (key == "color") {
        // Each component is read with its present value as the fallback.
        light.color.x = fields.Float(light.color.x);
        light.color.y = fields.Float(light.color.y);
        light.color.z = fields.Float(light.color.z);
    } else if (key == "type") {
        const std::string kind = fields.Word();
        if (kind == "spot") {
            light.kind = Light::kSpot;
        } else if (kind == "omni") {
            light.kind = Light::kOmni;
        } else if (kind == "parallel") {
            light.kind = Light::kParallel;
        }
    } else if (key == "intensity") {
        const std::string number = fields.Word();
        light.intensity = static_cast<float>(hexrt::atof(number.c_str()));
        // A zero from the first parse is tried again as a whole number; text such as "0" stays
        // zero either way.
        if (light.intensity == 0.0f) {
            light.intensity = static_cast<float>(std::atoi(number.c_str()));
        }
        // Range follows from intensity and is recomputed with it: an intensity of 6 gives the
        // square root of 144, which is 12.
        light.range = std::sqrt(kRangePerIntensity * light.intensity);
    } else if (key == "fov" || key == "cone_angle") {
        light.coneAngleDeg = static_cast<float>(hexrt::atof(fields.Word().c_str()));
    } else if (key == "cast_shadow") {
        light.castShadow = ReadFlag(fields);
    } else if (key == "intensity_track") {
        ReadAnimationTrack(light.intensityTrack, fields.Word());
    } else if (key == "glow") {
        light.glow = ReadFlag(fields);
    } else if (key == "lens_flare") {
        light.lensFlare = ReadFlag(fields);
    } else if (key == "flicker") {
        light.flicker = ReadFlag(fields);
    }
}

} // namespace

// The name is checked before it becomes part of a path, and the file is opened before the light is
// created, so a missing description leaves no half-made light behind. An empty name opens no file
// and ends in the same log message.
Light* SceneHandler::ReadLight(const std::string& descriptionName, Node* parent, Actor* actor) {
    if (!CheckAssetName("light", descriptionName)) {
        return nullptr;
    }
    std::unique_ptr<SceneTextFile> file;
    if (!descriptionName.empty()) {
        file = std::make_unique<SceneTextFile>("lights/" + descriptionName);
    }
    if (!file || !file->IsOpen()) {
        if (g_os) {
            g_os->Log("!!!error: no light found - %s", descriptionName.c_str());
        }
        return nullptr;
    }
    Light* light = CreateLight(*this, descriptionName, parent, actor);
    if (!light) {
        return nullptr;
    }
    std::string line;
    while (file->NextLine(line)) {
        ApplyDescriptionLine(*light, line);
    }
    // The light shaft depends on the light's name, not on a key in the description; the search is
    // case-sensitive and matches anywhere in the name.
    if (light->ownName.find("pCone") != std::string::npos) {
        light->hasLightshaft = true;
    }
    return light;
}

// Both names must pass the check before anything is created. The caller receives a light that has
// a shape, which the getters of Light fall back on for every value without a track.
Light* SceneHandler::CreateShapedLight(const std::string& nodeName, const std::string& shapeName, Node* parent,
                                       Actor* actor) {
    if (!CheckAssetName("light", nodeName) || !CheckAssetName("light shape", shapeName)) {
        return nullptr;
    }
    // Owned here until returned: a parameter file that does not parse throws.
    std::unique_ptr<Light> light(CreateLight(*this, nodeName, parent, actor));
    if (!light) {
        return nullptr;
    }
    for (LightShape* shape : lightShapes) {
        if (shape->shapeName == light->ownName) {
            light->shape = shape;
            break;
        }
    }
    if (!light->shape) {
        auto* shape = new LightShape(shapeName);
        // Listed before its parameters are loaded, so if that throws the list still holds the
        // shape.
        lightShapes.push_back(shape);
        shape->LoadParameters("");
        light->shape = shape;
    }
    // Track names are built from the shape name, not the node name: the shape "lamp" looks for
    // "lamp_intensity_track". The tracks are stored in the light itself, whose destructor destroys
    // them.
    ReadAnimationTrack(light->intensityTrack, shapeName + "_intensity_track");
    ReadAnimationTrack(light->radiusTrack, shapeName + "_radius_track");
    ReadAnimationTrack(light->attenuationTrack, shapeName + "_atten_track");
    ReadAnimationTrack(light->colorTrack, shapeName + "_color_track");
    light->LoadParameters("");
    return light.release();
}

} // namespace QXC
