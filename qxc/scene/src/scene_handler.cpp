/*
 * Builds and tears down the scene object and holds the lookups that loading code shares. The
 * constructor makes the free camera the active one and registers a built-in mesh factory. Readers
 * then ask for factories by object type: RequireFactory records a missing type, while GetFactory
 * just returns null. SetTextureType decides which folder GetImageFolder names. The destructor
 * deletes what the scene's lists of raw pointers hold, so an object handed to one of those lists
 * belongs to the scene.
 */
#include "qxc/scene_handler.h"

#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/keyframe_node.h"
#include "qxc/light_shape.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/mesh_factory.h"
#include "qxc/node.h"
#include "qxc/os.h"
#include "qxc/texture.h"
#include "qxc/xportal.h"
#include "qxc/xroom.h"

namespace QXC {

namespace {

// Deletes the items and empties the list, leaving no dangling pointers for later teardown steps.
// Null entries do no harm, but a pointer held twice would be deleted twice.
template <typename T>
void DeleteAll(std::vector<T*>& list) {
    for (T* item : list) {
        delete item;
    }
    list.clear();
}

} // namespace

SceneHandler::SceneHandler()
    : defaultMeshFactory_(std::make_unique<DefaultMeshNodeFactory>()) {
    freeCamera = new Camera;
    freeCamera->Perspective(freeCameraFovDeg, static_cast<unsigned>(viewportWidth),
                            static_cast<unsigned>(viewportHeight), nearZ, farZ);
    activeCamera = freeCamera;
    factories_[OBJECT_MESH_NODE] = defaultMeshFactory_.get();
}

SceneHandler::~SceneHandler() {
    roomVisibility.clear();

    delete freeCamera;
    delete animationCamera;
    activeCamera = nullptr;

    DeleteAll(lightShapes);
    DeleteAll(irradianceMeshes);
    DeleteAll(skyMeshes);
    DeleteAll(geometries);
    DeleteAll(rooms);

    DeleteAll(portals);
    DeleteAll(roomLinks);

    DeleteAll(unparentedNodes);
    DeleteAll(actors);
    DeleteAll(materials);
    DeleteAll(textures);
    DeleteAll(occluderMeshes);

    DeleteAll(instanceGroups);
    DeleteAll(engineObjects);

    KeyframeNode::Destroy(cameraIndexTrack);
    KeyframeNode::Destroy(exposureTrack);
    for (int i = 0; i < kCameraCount; ++i) {
        KeyframeNode::Destroy(cameraOrientationTracks[i]);
        KeyframeNode::Destroy(cameraPositionTracks[i]);
        KeyframeNode::Destroy(cameraFocusTracks[i]);
        KeyframeNode::Destroy(cameraFovTracks[i]);
    }

    delete lensFlare;
    // The map holds a plain pointer to the default factory, so it is emptied before the owner lets
    // go. Other registered factories are not deleted here; whoever registered them keeps them.
    factories_.clear();
    defaultMeshFactory_.reset();
}

MeshFactory* SceneHandler::GetMeshFactory() {
    // The cast gives null both when nothing is registered and when the registered factory is not a
    // MeshFactory, so callers need one check.
    return dynamic_cast<MeshFactory*>(GetFactory(OBJECT_MESH_NODE));
}

FactoryBase* SceneHandler::GetFactory(std::int32_t type) const {
    const auto found = factories_.find(type);
    return found == factories_.end() ? nullptr : found->second;
}

FactoryBase* SceneHandler::RequireFactory(std::int32_t type) {
    FactoryBase* factory = GetFactory(type);
    // insert() reports true just the first time a type is seen, so repeated requests log once. The
    // type is recorded even without a platform object.
    if (!factory && missingFactoryTypes_.insert(type).second && g_os) {
        g_os->Log("!!!error: no factory registered for object type %d", type);
    }
    return factory;
}

void SceneHandler::SetTextureType(const std::string& type) {
    // Both ETC1 variants share one folder: "ETC1to565" leads to "images_ETC1/". Other types are
    // used as given.
    textureType = (type == "ETC1to565" || type == "ETC1to888") ? "ETC1" : type;
    if (g_os) {
        g_os->Log("Texture type=%s", textureType.c_str());
    }
}

std::string SceneHandler::GetImageFolder() const {
    return "images_" + textureType + "/";
}

void SceneHandler::ReportProgress(float value) {
    if (!progressSink) {
        return;
    }
    // Progress does not go backwards: with 0.30 in the sink, reporting 0.1 leaves it there and
    // logs 0.30 again.
    if (value > *progressSink) {
        *progressSink = value;
    }
    if (g_os) {
        g_os->Log("PROGRESS: %.2f", static_cast<double>(*progressSink));
    }
}

bool SceneHandler::ReadAnimation(KeyframeNode*& track, const std::string& name) {
    return ReadAnimationTrack(track, name);
}

} // namespace QXC
