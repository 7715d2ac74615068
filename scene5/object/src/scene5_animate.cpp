// The newest scene's per-frame update. Steps, in order:
//   1 switch 26: the shadow-caster colouring of every room and actor mesh is cleared
//   2 the scene base's animation
//   3 the main mesh filter's time; each room's list of the actors whose boxes touch it
//   4 the main culler's visible lists for the view camera (the free camera when on, near 0.1
//     and far 10000; else the active camera, which then takes the lists' depth range, far + 2)
//   5 switch 4: the view camera's extra meshes and the selected room's meshes join the visible
//     lists (scene5_extra_meshes.cpp; run right after the cull, before the lists are copied)
//   6 the camera and environment constants of the frame
//   7 the effect sizes; the transparent-work flag (switch 11 or 19)
//   8 switch 13: the HDR object takes the shot's HDR values, its mode chosen by the adaptation
//     mode, and the animation time
//   9 the shadow mesh filter's all-casters flag (switch 28)
//  10 switch 10: the global-illumination object's lights, shadow flag and sun
//  11 the post effects: with switch 16 the motion blur's own rule leaves out the frames before
//     5 ms, right after a cut and when 5 ms earlier was another shot
//  12 switch 19: the particle systems advance
//  13 every shadow map updates
// The culler's lists: scene5_visible_lists.cpp.
#include <cmath>

#include "post_chain.h"
#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/convex_culling.h"
#include "qxc/xroom.h"
#include "scene5/cc_track.h"
#include "scene5/environment.h"
#include "scene5/hdr_adaptation.h"
#include "scene5/hdr_processor.h"
#include "scene5/mesh.h"
#include "scene5/mesh_filter.h"
#include "scene5/scene5.h"
#include "scene5/shadow_map.h"
#include "transparency_stage.h"

namespace VTRL {

namespace {

void ClearFrustumMarks(QXC::Node* node)
{
    if (auto* mesh = dynamic_cast<Mesh*>(node)) {
        for (QXC::Vector4& mark : mesh->frustum_marks)
            mark = QXC::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    }
}

}  // namespace

void Scene5::Animate()
{
    if (IsRenderSwitchOn(RenderSwitches::kColorizeShadowCasters))
        ClearShadowCasterColouring();

    SceneBase::Animate();

    if (m_main_mesh_filter)
        m_main_mesh_filter->SetTime(animationTimeMs);
    UpdateRoomActors();

    UpdateViewCamera();

    UpdateEffectSizes();
    m_transparency_stage->UpdateForFrame();

    if (IsRenderSwitchOn(RenderSwitches::kFilmicTonemapper))
        UpdateHDR();

    if (m_shadow_mesh_filter)
        m_shadow_mesh_filter->SetAllCasters(IsRenderSwitchOn(RenderSwitches::kShadowMeshFilter) ? 1 : 0);

    UpdateGlobalIlluminationInputs();

    // Switch 16: the motion blur's own rule (ComputeMotionBlur::UpdateForShot) leaves out the
    // frames before 5 ms, right after a cut and when 5 ms earlier was another shot.
    m_post_chain->Animate();

    UpdateParticleSystems();

    for (const auto& map : m_shadow_maps)
        map->Update(animationTimeMs);
}

void Scene5::ClearShadowCasterColouring()
{
    for (QXC::XRoom* room : rooms) {
        for (QXC::Mesh* mesh : room->meshes)
            ClearFrustumMarks(mesh);
    }
    for (QXC::Actor* actor : actors) {
        for (QXC::Node* node : actor->meshes)
            ClearFrustumMarks(node);
    }
}

void Scene5::UpdateRoomActors()
{
    for (QXC::XRoom* room : rooms) {
        room->actors.clear();
        for (QXC::Actor* actor : actors) {
            if (actor->root &&
                QXC::CullAABB(room->cullPlanes.data(), static_cast<int>(room->cullPlanes.size()), actor->box) != -1)
                room->actors.push_back(actor);
        }
    }
}

void Scene5::UpdateViewCamera()
{
    QXC::Camera* camera = m_free_camera ? m_free_camera.get() : activeCamera;
    m_view_camera = camera;
    if (!camera)
        return;
    if (m_free_camera)
        camera->SetNearFar(kFreeCameraNear, kFreeCameraFar);
    camera->Update();
    // The lists, then (active camera) the planes of their depth range.
    CollectVisibleLists(*camera);
    UpdateFrameConstants(*camera);
}

void Scene5::UpdateFrameConstants(QXC::Camera& camera)
{
    FrameConstants& constants = m_frame_constants;
    // The previous frame is the camera 5 ms earlier that the scene base computes from the camera
    // track, not the frame rendered before: so the velocities, and the blur, are the same at any
    // frame rate, and a still camera has none. The scene's own free camera gives no camera
    // motion, as the scene base's does.
    constants.previous_view_projection = m_free_camera ? camera.viewProjection : previousViewProjection;
    constants.view_projection = camera.viewProjection;
    if (!camera.viewProjection.Invert(constants.inverse_view_projection))
        constants.inverse_view_projection = QXC::Matrix4x4();
    constants.view_position = QXC::Vector4(camera.eye, 1.0f);
    QXC::Vector3 direction = camera.center - camera.eye;
    direction.Normalize();
    constants.view_direction = QXC::Vector4(direction, 0.0f);
    QXC::Vector3 rays[4];
    camera.CalculateCornerRays(rays, false);
    for (int i = 0; i < 4; ++i)
        constants.corner_rays[i] = QXC::Vector4(rays[i], 0.0f);
    const float width = static_cast<float>(viewportWidth);
    const float height = static_cast<float>(viewportHeight);
    constants.viewport_size = QXC::Vector4(width, height, width > 0.0f ? 1.0f / width : 0.0f,
                                           height > 0.0f ? 1.0f / height : 0.0f);
    if (const Environment* environment = GetEnvironment()) {
        const EnvironmentValues& values = environment->GetValues();
        constants.lod_distances_squared = QXC::Vector4(values.lod1_distance * values.lod1_distance,
                                                       values.lod2_distance * values.lod2_distance, 0.0f, 0.0f);
        constants.fog_color = values.fog_color;
        constants.fog_parameters1 = values.fog_parameters1;
        constants.fog_parameters2 = values.fog_parameters2;
        constants.sky_color = QXC::Vector4(values.gi_sky_color, values.gi_sky_intensity);
        // (saturation, contrast, contrast_center x (1 - contrast)) and (strength, strength x 0.25,
        // limit), as the bright and final passes read them.
        constants.color_correction = QXC::Vector4(values.saturation, values.contrast,
                                                  values.contrast_center * (1.0f - values.contrast), 0.0f);
        constants.sharpen_filter = QXC::Vector4(values.sharpen_strength, values.sharpen_strength * 0.25f,
                                                values.sharpen_limit, 0.0f);
    }
}

void Scene5::UpdateHDR()
{
    const Environment* environment = GetEnvironment();
    HDRProcessor* hdr = GetHDR();
    if (!hdr || !environment)
        return;
    HDRValues values = environment->GetValues().hdr;
    values.exposure_mode = SceneExposureMode(m_adaptation_mode, values.exposure_mode);
    hdr->Update(values, static_cast<int32_t>(animationTimeMs));
}

}  // namespace VTRL
