// Emitters of the actor file, and the camera tracks.
#include <cstdio>
#include <memory>

#include "material_lines.h"
#include "qxc/actor.h"
#include "qxc/emitter_node.h"
#include "qxc/factory_base.h"
#include "qxc/file.h"
#include "qxc/keyframe_node.h"
#include "qxc/os.h"
#include "qxc/scene_handler.h"
#include "qxc/serializer.h"

namespace QXC {

namespace {

// The emitter type of the earlier scene versions; 0 for versions without one of these.
ObjectType SeamEmitterType(std::int32_t sceneVersion) {
    switch (sceneVersion) {
    case 2: return OBJECT_EMITTER_6;
    case 3:
    case 4: return OBJECT_EMITTER_7;
    case 6: return OBJECT_EMITTER_8;
    default: return OBJECT_MESH_NODE;
    }
}

// The factory's object as a node of the hierarchy; anything else is not kept.
template <typename NodeKind>
NodeKind* CreateNode(FactoryBase* factory, const std::string& name, Node* parent, Actor* actor) {
    if (!factory) {
        return nullptr;
    }
    Object* created = factory->Create(name, parent, actor);
    if (auto* node = dynamic_cast<NodeKind*>(created)) {
        return node;
    }
    delete created;
    return nullptr;
}

std::string CameraTrackName(const char* format, int camera) {
    char name[64];
    std::snprintf(name, sizeof name, format, static_cast<unsigned>(camera));
    return name;
}

} // namespace

Node* SceneHandler::ReadEmitter(const std::string& emitterName, Node* parent, Actor* actor) {
    if (const ObjectType type = SeamEmitterType(sceneVersion); type != OBJECT_MESH_NODE) {
        auto* emitter = CreateNode<EmitterNode>(RequireFactory(type), emitterName, parent, actor);
        if (emitter) {
            emitter->emitterName = emitterName;
            emitter->Serialize(*this);
            emitter->ResetToStart();
        }
        return emitter;
    }
    if (sceneVersion == 8) {
        // Owned here until returned: a parameter file that does not parse throws.
        std::unique_ptr<Node> emitter(CreateNode<Node>(RequireFactory(OBJECT_EMITTER_9), emitterName, parent, actor));
        if (!emitter) {
            return nullptr;
        }
        const std::string path = "emitters/" + emitterName + ".json";
        if (CheckAssetName("emitter", emitterName) && File::Exists(path)) {
            emitter->LoadParameters(path);
        } else {
            // Defaults stay; the written values are not kept.
            JsonSerializer discarded(true);
            emitter->Serialize(discarded);
        }
        return emitter.release();
    }
    if (g_os) {
        g_os->Log("WARNING! SceneHander::ReadEmitter - Scene does not support emitters!");
    }
    return nullptr;
}

void SceneHandler::ReadCameraTracks() {
    for (int i = 0; i < kCameraCount; ++i) {
        ReadAnimationTrack(cameraPositionTracks[i], CameraTrackName("cam%u_position_track", i));
        ReadAnimationTrack(cameraOrientationTracks[i], CameraTrackName("cam%u_orientation_track", i));
        ReadAnimationTrack(cameraFovTracks[i], CameraTrackName("cam%uShape_fov_track", i));
        const std::string focus = CameraTrackName("cam%u_focus_position_track", i);
        if (ReadAnimationTrack(cameraFocusTracks[i], focus) && g_os) {
            g_os->Log("Load camera focus track: %s", focus.c_str());
        }
    }
    if (!cameraPositionTracks[0] && g_os) {
        g_os->Log("There aren't any camera tracks! This may lead a crash...");
    }
}

} // namespace QXC
