/*
 * Poses the scene for the current time and steers its two cameras. Animate first settles the
 * active camera, then poses the actors, emitters and video materials, and updates that camera
 * last. AnimateCamera evaluates the keyframe tracks and also leaves its rotation and translation
 * in the free camera's matrices, with pitch and yaw reset, so the free camera can take over from
 * the animated pose. The free camera's movement methods change one of those matrices, and
 * UpdateFreeCamera then rebuilds the eye and target that Animate reads.
 */
#include <cmath>
#include <cstdint>

#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/convex_culling.h"
#include "qxc/emitter_node.h"
#include "qxc/keyframe_node.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/os.h"
#include "qxc/quaternion.h"
#include "qxc/scene_handler.h"
#include "qxc/xroom.h"

namespace QXC {

namespace {

// The camera of this many milliseconds earlier feeds motion blur.
constexpr float kPreviousFrameMs = 5.0f;
constexpr float kDefaultFovDeg = 45.0f;
constexpr float kVersion1FovDeg = 47.333f;
constexpr float kFreeCameraFocusDistance = 5.0f;
constexpr float kPitchLimitDeg = 84.0f;
constexpr float kRadToDegF = 57.295776f;

// The track's value at `seconds`, starting from (0, 0, 0, 1).
Vector4 TrackValue(const KeyframeNode* track, float seconds) {
    // This start reads as the origin for a position track and as no rotation for a quaternion
    // track.
    Vector4 value(0.0f, 0.0f, 0.0f, 1.0f);
    float start = 0.0f;
    EvaluateTrack(value, track, seconds, start, false);
    return value;
}

Vector3 EyeOf(const Matrix4x4& m) {
    return Vector3(m.m[12], m.m[13], m.m[14]);
}

// The pose looks along its negative z axis, so the target lies one axis length in front of the
// eye.
Vector3 TargetOf(const Matrix4x4& m) {
    return EyeOf(m) - Vector3(m.m[8], m.m[9], m.m[10]);
}

// Perspective and look-at from an animated camera pose.
void PlaceCamera(Camera& camera, const Matrix4x4& pose, float fovDeg, const SceneHandler& scene) {
    camera.Perspective(fovDeg, static_cast<unsigned>(scene.viewportWidth), static_cast<unsigned>(scene.viewportHeight),
                       scene.nearZ, scene.farZ);
    camera.LookAt(EyeOf(pose), TargetOf(pose), Vector3(pose.m[4], pose.m[5], pose.m[6]));
}

} // namespace

void SceneHandler::Animate() {
    ++frameCounter;
    const float scaledMs = static_cast<float>(animationTimeMs) * animationMultiplier;
    const int t = static_cast<int>(scaledMs);
    const int earlier = static_cast<int>(scaledMs - kPreviousFrameMs);

    if (freeCameraOn || !animationCamera) {
        freeCamera->LookAt(freeCameraEye, freeCameraTarget, Vector3(0.0f, 1.0f, 0.0f));
        activeCamera = freeCamera;
        focusDistance = kFreeCameraFocusDistance;
        previousViewProjection = freeCamera->viewProjection;
    } else {
        Matrix4x4 pose;
        float fov = 0.0f;
        Vector3 focus;
        AnimateCamera(static_cast<std::uint32_t>(t), pose, fov, focus);
        PlaceCamera(*animationCamera, pose, fov, *this);
        activeCamera = animationCamera;
        // The view looks along negative z, so a focus point at z = -7 in view space gives a
        // distance of 7.
        focusDistance = -animationCamera->view.TransformPoint(focus).z;

        // Has to follow the lines above, because the second call overwrites fov and focus. It also
        // overwrites the free camera's matrices, so the free camera takes off from this earlier
        // pose.
        Matrix4x4 earlierPose;
        AnimateCamera(static_cast<std::uint32_t>(earlier), earlierPose, fov, focus);
        Camera earlierCamera;
        PlaceCamera(earlierCamera, earlierPose, fov, *this);
        earlierCamera.Update(false);
        previousViewProjection = earlierCamera.viewProjection;
    }

    for (Actor* actor : actors) {
        if (!actor->root) {
            continue;
        }
        if (actor->track) {
            const float x = TrackValue(actor->track, static_cast<float>(t) / 1000.0f).x;
            // The cast drops the fraction: a track value of 0 selects 1, while 0.5 and 1 both
            // select 0.
            actor->materialSelection = static_cast<std::int32_t>(1.0f - x);
            for (Node* node : actor->meshes) {
                static_cast<Mesh*>(node)->SelectMaterial(actor->materialSelection);
            }
        }
        actor->root->Animate(0, NodeAnimateState{Matrix4x4(), t, true});
        actor->root->Animate(1, NodeAnimateState{Matrix4x4(), earlier, true});
        actor->CalculateAABB();
        for (Node* node : actor->meshes) {
            auto* mesh = static_cast<Mesh*>(node);
            if (mesh->geometry && !mesh->geometry->joints.empty()) {
                mesh->geometry->UpdateSkinMatrices();
                mesh->worldTransforms[0] = actor->root->worldTransforms[0];
            }
        }
        for (Node* node : actor->emitters) {
            // The type test is what permits the static_cast. The emitters take activeCamera, so
            // the camera must be chosen before the actors are handled.
            if (node->GetType() == OBJECT_EMITTER_6 || node->GetType() == OBJECT_EMITTER_7) {
                auto* emitter = static_cast<EmitterNode*>(node);
                emitter->SetTime(static_cast<std::uint32_t>(t));
                emitter->SetCamera(activeCamera);
            }
        }
    }

    for (Material* material : videoMaterials) {
        material->UpdateVideo(scaledMs / 1000.0f);
    }

    activeCamera->SetNearFar(nearZ, farZ);
    activeCamera->Update(false);
}

void SceneHandler::AnimateCamera(std::uint32_t timeMs, Matrix4x4& matrix, float& fovDeg, Vector3& focus) {
    const float seconds = static_cast<float>(timeMs) / 1000.0f;
    int k = 0;
    // The track value loses its fraction, so 2.7 means camera 2. An index out of range, or one
    // without a position track, falls back to camera 0.
    if (cameraIndexTrack) {
        const int index = static_cast<int>(TrackValue(cameraIndexTrack, seconds).x);
        if (index >= 0 && index < kCameraCount && cameraPositionTracks[index]) {
            k = index;
        }
    }
    const Vector4 p = TrackValue(cameraPositionTracks[k], seconds);
    const Vector4 q = TrackValue(cameraOrientationTracks[k], seconds);

    fovDeg = cameraFovTracks[k] ? TrackValue(cameraFovTracks[k], seconds).x : kDefaultFovDeg;
    if (sceneVersion == 1) {
        fovDeg = kVersion1FovDeg;
    }
    const KeyframeNode* focusTrack = cameraFocusTracks[k] ? cameraFocusTracks[k] : cameraFocusTracks[0];
    const Vector4 f = focusTrack ? TrackValue(focusTrack, seconds) : Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    focus = Vector3(f.x, f.y, f.z);

    matrix.Translate(Vector3(p.x, p.y, p.z));
    const Quaternion rotation(q.w, q.x, q.y, q.z);
    rotation.ToMatrix(freeCameraBase);
    // Saved while the matrix still holds the translation alone; UpdateFreeCamera brings in the
    // rotation separately from freeCameraBase.
    freeCameraTranslation = matrix;
    freeCameraPitch = Matrix4x4();
    freeCameraYaw = Matrix4x4();

    if (sceneVersion == 6 || sceneVersion == 7) {
        const Matrix4x4 translated = matrix;
        Matrix4x4::Multiply(matrix, freeCameraBase, translated);
    } else {
        float angle = 0.0f;
        Vector3 axis;
        rotation.ToAxisAngle(angle, axis);
        matrix.Rotate(-angle, axis, false);
    }
}

// The first match in list order wins. A room without cull planes is never returned, and null means
// that no room accepted the point.
XRoom* SceneHandler::FindRoom(const Vector3& point) const {
    for (XRoom* room : rooms) {
        if (!room->cullPlanes.empty() &&
            PointInPlanes(room->cullPlanes.data(), static_cast<int>(room->cullPlanes.size()), point) != -1) {
            return room;
        }
    }
    return nullptr;
}

void SceneHandler::UpdateFreeCamera() {
    Matrix4x4 a;
    Matrix4x4 b;
    Matrix4x4 world;
    // Combines pitch, base rotation, yaw and translation in this order. Matrix products do not
    // commute, so swapping factors would turn the camera about other axes.
    Matrix4x4::Multiply(a, freeCameraPitch, freeCameraBase);
    Matrix4x4::Multiply(b, a, freeCameraYaw);
    Matrix4x4::Multiply(world, b, freeCameraTranslation);
    freeCameraEye = EyeOf(world);
    freeCameraTarget = TargetOf(world);
}

void SceneHandler::FreeCameraMoveForward(float distance) {
    // Eye minus target points backwards, hence the minus sign below: with the eye at z = 5 and the
    // target at z = 4, a distance of 2 gives a step of -2 in z.
    Vector3 v = freeCameraEye - freeCameraTarget;
    v.Normalize();
    freeCameraTranslation.Translate(v * -distance);
    UpdateFreeCamera();
}

void SceneHandler::FreeCameraStrafe(float distance) {
    const Vector3 w = freeCameraEye - freeCameraTarget;
    // Horizontal and at right angles to the view; the zero y keeps the camera's height. For w =
    // (0, 0, 1) and a distance of 2 the step is (2, 0, 0).
    Vector3 v(-w.z, 0.0f, w.x);
    v.Normalize();
    freeCameraTranslation.Translate(v * -distance);
    UpdateFreeCamera();
}

void SceneHandler::FreeCameraMoveUp(float distance) {
    freeCameraTranslation.Translate(Vector3(0.0f, distance, 0.0f));
    UpdateFreeCamera();
}

void SceneHandler::FreeCameraYaw(float degrees) {
    freeCameraYaw.Rotate(degrees, Vector3(0.0f, -1.0f, 0.0f), false);
    UpdateFreeCamera();
}

void SceneHandler::FreeCameraPitch(float degrees) {
    // Recovers the present pitch from the matrix. A step that would reach the limit is dropped
    // whole, not clamped: at 80 degrees a step of 5 gives 85 and is refused. The limit counts from
    // the last animated pose, since AnimateCamera resets the pitch.
    const float current = std::atan2(freeCameraPitch.m[9], freeCameraPitch.m[10]) * kRadToDegF + degrees;
    if (!(current > -kPitchLimitDeg && current < kPitchLimitDeg)) {
        return;
    }
    freeCameraPitch.Rotate(degrees, Vector3(-1.0f, 0.0f, 0.0f), false);
    UpdateFreeCamera();
}

void SceneHandler::ToggleFreeCamera(bool* result) {
    // Without a position track for camera 0 there is no animation to return to, so the free camera
    // stays on and result is not written.
    if (freeCameraOn && !cameraPositionTracks[0]) {
        return;
    }
    freeCameraOn = !freeCameraOn;
    if (g_os) {
        g_os->Log("%s", freeCameraOn ? "freecamera" : "animation camera");
    }
    if (result) {
        *result = freeCameraOn;
    }
    UpdateFreeCamera();
}

} // namespace QXC
