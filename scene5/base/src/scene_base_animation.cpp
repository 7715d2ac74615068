// The per-frame animation of the scene base: camera-cut track, the two animation contexts, the
// cameras, the actors with their lights, and the environment's shot.
#include <algorithm>

#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/keyframe_node.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "scene5/cc_track.h"
#include "scene5/environment.h"
#include "scene5/light.h"
#include "scene5/scene_base.h"

namespace VTRL {

namespace {

// The translation of a pose sits in elements 12 to 14.
QXC::Vector3 EyeOf(const QXC::Matrix4x4& m)
{
    return QXC::Vector3(m.m[12], m.m[13], m.m[14]);
}

// Perspective at the viewport with the scene's near and far, looking along the pose's -z.
void PlaceCamera(QXC::Camera& camera, const QXC::Matrix4x4& pose, float fov_deg, const QXC::SceneHandler& scene)
{
    camera.Perspective(fov_deg, static_cast<unsigned>(scene.viewportWidth),
                       static_cast<unsigned>(scene.viewportHeight), scene.nearZ, scene.farZ);
    // The target is the eye minus the pose's z axis. Callers that need the combined matrices still
    // have to call Update.
    camera.LookAt(EyeOf(pose), EyeOf(pose) - QXC::Vector3(pose.m[8], pose.m[9], pose.m[10]),
                  QXC::Vector3(pose.m[4], pose.m[5], pose.m[6]));
}

}  // namespace

uint32_t SceneBase::CameraTimeMs(const QXC::NodeAnimateState& context)
{
    // Clamped before the cast, since a negative int would become a huge unsigned time: at 2 ms
    // with a multiplier of 1 the previous context is at -3 ms and yields 0.
    return static_cast<uint32_t>(std::max(context.timeMs, 0));
}

void SceneBase::Animate()
{
    ++frameCounter;
    if (m_cc_track)
        m_cc_track->Update(static_cast<int32_t>(animationTimeMs));

    // Only the contexts are scaled. At 1000 ms with a multiplier of 2 they stand at 2000 and 1995
    // ms, while the cut track above is given 1000.
    const float scaled_ms = static_cast<float>(animationTimeMs) * animationMultiplier;
    *m_anim_ctx = QXC::NodeAnimateState{QXC::Matrix4x4(), static_cast<int>(scaled_ms), true};
    *m_prev_anim_ctx = QXC::NodeAnimateState{QXC::Matrix4x4(), static_cast<int>(scaled_ms - kPreviousFrameMs), true};

    if (m_animate_cameras)
        AnimateCameras();
    if (m_animate_actors)
        AnimateActors();

    // Needs an active camera even with camera animation switched off, so one must have been set
    // before.
    activeCamera->SetNearFar(kNearPlane, kFarPlane);
    // Comes before the copy below, so the free camera's previous view-projection has the same clip
    // planes as its current one.
    activeCamera->Update();
    // The free camera gives no camera motion: its previous view-projection is its final one.
    if (m_animate_cameras && freeCameraOn)
        previousViewProjection = freeCamera->viewProjection;

    if (m_environment)
        m_environment->SetShot(static_cast<uint32_t>(m_cc_track->GetCurrentShot().shot));
}

void SceneBase::AnimateCameras()
{
    if (freeCameraOn) {
        freeCamera->LookAt(freeCameraEye, freeCameraTarget, QXC::Vector3(0.0f, 1.0f, 0.0f));
        activeCamera = freeCamera;
        focusDistance = kFreeCameraFocusDistance;
    } else {
        QXC::Matrix4x4 pose;
        float fov_deg = 0.0f;
        QXC::Vector3 focus;
        AnimateCamera(CameraTimeMs(*m_anim_ctx), pose, fov_deg, focus);
        PlaceCamera(*animationCamera, pose, fov_deg, *this);
        activeCamera = animationCamera;
        // The camera looks along -z in view space, so a focus point 8 units ahead has z = -8 and
        // gives 8. Computed here because the next AnimateCamera call overwrites focus.
        focusDistance = -animationCamera->view.TransformPoint(focus).z;

        QXC::Matrix4x4 previous_pose;
        AnimateCamera(CameraTimeMs(*m_prev_anim_ctx), previous_pose, fov_deg, focus);
        // A local camera takes the earlier pose, so animationCamera keeps the one of this frame.
        QXC::Camera previous;
        PlaceCamera(previous, previous_pose, fov_deg, *this);
        previous.Update();
        previousViewProjection = previous.viewProjection;
    }
    // The free camera's branch has not set these planes yet; the animated camera already got them
    // in PlaceCamera.
    activeCamera->SetNearFar(nearZ, farZ);
    activeCamera->Update();
}

void SceneBase::AnimateActors()
{
    for (QXC::Actor* actor : actors) {
        if (!actor->root)
            continue;
        if (actor->track) {
            QXC::Vector4 value(0.0f, 0.0f, 0.0f, 1.0f);
            float seconds = static_cast<float>(m_anim_ctx->timeMs) / 1000.0f;
            float start = 0.0f;
            QXC::EvaluateTrack(value, actor->track, seconds, start, false);
            // The cast drops the fraction: a track value of 1 selects 0, 0 selects 1, and 0.25
            // gives 0.75 and so selects 0. The same selection goes to every mesh of the actor.
            actor->materialSelection = static_cast<int32_t>(1.0f - value.x);
            for (QXC::Node* node : actor->meshes)
                static_cast<QXC::Mesh*>(node)->SelectMaterial(actor->materialSelection);
        }
        // Slot 0 receives this frame's pose and slot 1 the earlier one. The skins and lights below
        // read slot 0, so both must come later.
        actor->root->Animate(0, *m_anim_ctx);
        actor->root->Animate(1, *m_prev_anim_ctx);
        actor->CalculateAABB();
        for (QXC::Node* node : actor->meshes) {
            auto* mesh = static_cast<QXC::Mesh*>(node);
            if (mesh->geometry && !mesh->geometry->joints.empty()) {
                mesh->geometry->UpdateSkinMatrices();
                // A mesh with joints is placed by the actor's root instead of its own node.
                mesh->worldTransforms[0] = actor->root->worldTransforms[0];
            }
        }
        for (QXC::Node* node : actor->lights) {
            // Lights of another class are skipped, as they have neither this Update nor a shaft.
            auto* light = dynamic_cast<Light*>(node);
            if (!light)
                continue;
            light->Update(animationTimeMs);
            // A negative shot number names no entry.
            if (light->hasLightshaft && m_cc_track && m_cc_track->GetCurrent() >= 0)
                light->GetLightshaft()->SelectShot(static_cast<uint32_t>(m_cc_track->GetCurrent()));
        }
    }
}

}  // namespace VTRL
