/*
 * Runs a scene load from the settings file to actors that are ready to animate. Process applies
 * version-dependent defaults, loads the settings over them and lets ReadScene read tracks, actors,
 * rooms, portals and torches in a fixed order. It then finishes the actors with glow meshes, a
 * first animation step and bounding boxes. The scene version and the animation camera must be set
 * beforehand. Cancelling is noticed between steps by polling the platform object's interrupt
 * status.
 */
#include "qxc/scene_handler.h"

#include "qxc/actor.h"
#include "qxc/file.h"
#include "qxc/mesh3.h"
#include "qxc/node.h"
#include "qxc/os.h"
#include "qxc/scene_xml.h"

namespace QXC {

namespace {

// Devices below this capability value get the smaller joint limit.
constexpr std::uint32_t kFullJointCapability = 230;
constexpr std::uint32_t kReducedJointLimit = 16;
constexpr std::uint32_t kJointSlots = 32;

const char* const kExposureTrack = "xHDR_hdr_exposure";
const char* const kCameraIndexTrack = "xCam_control_active_index_track";

QXC_Status InterruptStatus() {
    return g_os ? g_os->GetInterruptStatus() : QXC_OK;
}

void LogMissing(const std::string& trackName) {
    if (g_os) {
        g_os->Log("Missing file: animations/%s", trackName.c_str());
    }
}

} // namespace

// A missing file is an error just for a required track. A file that exists but yields no track is
// an error either way, unless the run was cancelled, in which case the interrupt status is
// returned instead of QXC_FILE_NOT_FOUND.
QXC_Status SceneHandler::ReadOptionalTrack(KeyframeNode*& slot, const std::string& name, bool required) {
    if (!File::Exists("animations/" + name)) {
        if (required) {
            LogMissing(name);
            return QXC_FILE_NOT_FOUND;
        }
        return QXC_OK;
    }
    if (ReadAnimation(slot, name) && slot) {
        return QXC_OK;
    }
    // The track reader takes nothing once the run is cancelled.
    if (const QXC_Status status = InterruptStatus(); status != QXC_OK) {
        return status;
    }
    LogMissing(name);
    return QXC_FILE_NOT_FOUND;
}

QXC_Status SceneHandler::Process(std::uint32_t capability, const std::string& settingsFile) {
    if (sceneVersion == kUnsetSceneVersion) {
        return QXC_INVALID_SCENE_VERSION;
    }
    if (!animationCamera) {
        if (g_os) {
            g_os->Log("!!!error: no animation camera");
        }
        return QXC_UNKNOWNERROR;
    }
    // Set before the settings file is loaded, so that its mblur_enabled entry can still switch
    // motion blur off.
    if (sceneVersion == 2) {
        motionBlur = true;
    }
    // From version 2 on, a capability of 229 lowers the limit to 16, while 230 leaves jointLimit
    // as it was.
    if (sceneVersion >= 2 && capability < kFullJointCapability) {
        jointLimit = kReducedJointLimit;
    }
    g_max_joints = kJointSlots;

    SceneXML::Load(*this, settingsFile);
    if (const QXC_Status status = ApplyTierSettings(); status != QXC_OK) {
        return status;
    }
    CreateSpecialObjects();
    if (const QXC_Status status = InterruptStatus(); status != QXC_OK) {
        return status;
    }

    ReportProgress(0.1f);
    // The status is held back so that progress reaches 0.2 even when reading failed.
    const QXC_Status status = ReadScene(0);
    ReportProgress(0.2f);
    if (status != QXC_OK) {
        return status;
    }
    // A reader can return QXC_OK although it lacked a factory, as ReadTorches does, so this check
    // comes after the whole scene has been read.
    if (HasMissingFactory()) {
        return QXC_UNKNOWNERROR;
    }

    FreeCameraMoveForward(0.0f);
    if (const QXC_Status interrupt = InterruptStatus(); interrupt != QXC_OK) {
        return interrupt;
    }

    // ReadScene has already added the torch actors to this list. Glow nodes join the hierarchy
    // first, so the animation step and the box that follow see them too.
    for (Actor* actor : actors) {
        AddGlowMeshes(*actor);
        if (actor->root) {
            actor->root->Animate(0, NodeAnimateState{Matrix4x4(), 0, true});
        }
        actor->CalculateAABB();
    }
    if (const QXC_Status interrupt = InterruptStatus(); interrupt != QXC_OK) {
        return interrupt;
    }

    Reserved6();
    ReportProgress(0.3f);
    return QXC_OK;
}

QXC_Status SceneHandler::ReadScene(int stopAfterActors) {
    if (const QXC_Status status = ReadOptionalTrack(exposureTrack, kExposureTrack, false); status != QXC_OK) {
        return status;
    }
    // Versions below 6 cannot load without the camera index track; later ones go on when the file
    // is absent.
    if (const QXC_Status status = ReadOptionalTrack(cameraIndexTrack, kCameraIndexTrack, sceneVersion < 6);
        status != QXC_OK) {
        return status;
    }
    ReadCameraTracks();
    if (const QXC_Status status = InterruptStatus(); status != QXC_OK) {
        return status;
    }

    ReadActors();
    // Just the value 1 stops here, with tracks and actors read but no rooms; Process passes 0 for
    // the full scene.
    if (stopAfterActors == 1) {
        return QXC_OK;
    }
    ReadRooms();
    if (const QXC_Status status = ReadPortals(); status != QXC_OK) {
        return status;
    }
    ReadMeshFlags();
    AddDefaultEnvMap();
    ReadEnvMaps();
    ReadCubeLinks();
    ReadCubeMapColors();
    if (const QXC_Status status = ApplyBuiltInRoomLinks(); status != QXC_OK) {
        return status;
    }
    ReadTorches();
    ScaleTextureCoordinates();
    BuildTopDownSceneMatrix();
    return QXC_OK;
}

} // namespace QXC
