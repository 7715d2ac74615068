/*
 * Checks what one call to the scene's Animate does with the time it is given: the two animation
 * contexts, the choice of camera, the previous view-projection, actors, lights and the current
 * shot. The tests follow one order: track files go into the temporary folder first, then they are
 * read, then Init runs, and after that the test sets animationTimeMs and calls Animate. Most
 * results are compared for two moments, the current time and five milliseconds before it.
 * AnimateTest adds a fixed viewport and camera helpers, and ActorTest builds a small actor with a
 * mesh and a light on top of that.
 */
#include <gtest/gtest.h>

#include <string>

#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/light_shape.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "scene5/cc_track.h"
#include "scene5/environment.h"
#include "scene5/light.h"
#include "scene5/testing/cc_track_writer.h"
#include "scene_fixture.h"

namespace VTRL::testing {
namespace {

// Uses EXPECT rather than ASSERT, so one run reports each element that is off. The tolerance is
// absolute, not relative to the size of the element.
void ExpectMatrixNear(const QXC::Matrix4x4& actual, const QXC::Matrix4x4& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

// One element more than 1e-4 apart is enough. The limit equals the tolerance the animated camera
// tests pass to ExpectMatrixNear, so a difference found here is one those comparisons would
// reject.
bool MatricesDiffer(const QXC::Matrix4x4& a, const QXC::Matrix4x4& b)
{
    for (int i = 0; i < 16; ++i) {
        if (std::abs(a.m[i] - b.m[i]) > 1e-4f)
            return true;
    }
    return false;
}

class AnimateTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // ViewProjectionAt builds its camera with the same 1920 by 1080. If the two sizes drift
        // apart, the aspect ratios differ and the matrix comparisons fail.
        scene->SetViewportSize(0, 0, 1920, 1080);
    }

    // Camera 0 moves along x at 10 units per second, looking down -z.
    void WriteMovingCamera()
    {
        // The file has to be on disk before ReadCameraTracks runs. With x going from 0 to 10 in
        // one second, the camera is at x = 10 at 1000 ms and at x = 9.95 at 995 ms.
        WriteTrack("cam0_position_track", Linear({0, 1, 10, 1}, {10, 1, 10, 1}));
        scene->ReadCameraTracks();
    }

    // The view-projection a camera placed by the tracks at the time has with the scene's planes.
    QXC::Matrix4x4 ViewProjectionAt(uint32_t time_ms)
    {
        // Rebuilds the expected matrix from the camera tracks alone, without Animate, so it can
        // serve as a reference for what Animate stored.
        QXC::Matrix4x4 pose;
        float fov = 0.0f;
        QXC::Vector3 focus;
        scene->AnimateCamera(time_ms, pose, fov, focus);
        QXC::Camera camera;
        camera.Perspective(fov, 1920, 1080, scene->nearZ, scene->farZ);
        // Elements 12 to 14 of the pose hold the position, 8 to 10 the axis pointing backwards and
        // 4 to 6 the up axis. Subtracting the backward axis from the eye therefore gives a point
        // ahead of the camera to look at.
        const QXC::Vector3 eye(pose.m[12], pose.m[13], pose.m[14]);
        camera.LookAt(eye, eye - QXC::Vector3(pose.m[8], pose.m[9], pose.m[10]),
                      QXC::Vector3(pose.m[4], pose.m[5], pose.m[6]));
        camera.Update();
        return camera.viewProjection;
    }
};

TEST_F(AnimateTest, ContextsAreAtTheScaledTimeAndFiveMillisecondsEarlier)
{
    // The five milliseconds come off after scaling: 1000 at half speed gives 500 and then 495,
    // where subtracting first would give 497.5. Context times are signed, so 3 ms gives -2.
    const struct { uint32_t time_ms; float scale; int current; int previous; } cases[] = {
        {0, 1.0f, 0, -5},  // before 5 ms the previous frame lies before the start
        {3, 1.0f, 3, -2},
        {5, 1.0f, 5, 0},
        {1000, 1.0f, 1000, 995},
        {1000, 0.5f, 500, 495},
        {1001, 0.5f, 500, 495},  // truncated
    };
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    // Counting starts from whatever the counter holds after Init, so the test only demands one
    // step per Animate call.
    int frames = scene->frameCounter;
    for (const auto& c : cases) {
        scene->animationTimeMs = c.time_ms;
        scene->animationMultiplier = c.scale;
        scene->Animate();
        EXPECT_EQ(scene->frameCounter, ++frames);
        EXPECT_EQ(scene->GetAnimationContext().timeMs, c.current) << c.time_ms << " x " << c.scale;
        EXPECT_EQ(scene->GetPreviousAnimationContext().timeMs, c.previous) << c.time_ms << " x " << c.scale;
    }
}

TEST_F(AnimateTest, FreeCameraHasNoCameraMotion)
{
    // Camera tracks are loaded although the free camera is used, which shows that the free camera
    // wins over them.
    WriteMovingCamera();
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    scene->freeCameraOn = true;
    scene->freeCameraEye = QXC::Vector3(1, 2, 3);
    scene->freeCameraTarget = QXC::Vector3(1, 2, -3);
    for (uint32_t time_ms : {0u, 40u, 5000u}) {
        scene->animationTimeMs = time_ms;
        scene->Animate();
        EXPECT_EQ(scene->activeCamera, scene->freeCamera);
        EXPECT_EQ(scene->focusDistance, 10.0f);
        // The previous matrix equals the current one at each of these times, so nothing appears to
        // move because of the camera.
        ExpectMatrixNear(scene->previousViewProjection, scene->freeCamera->viewProjection);
    }
    EXPECT_EQ(scene->freeCamera->eye.x, 1.0f);
    EXPECT_EQ(scene->freeCamera->center.z, -3.0f);
}

TEST_F(AnimateTest, AnimatedCameraTakesThePreviousViewProjectionFromFiveMillisecondsEarlier)
{
    WriteMovingCamera();
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    scene->animationTimeMs = 1000;
    scene->Animate();
    EXPECT_EQ(scene->activeCamera, scene->animationCamera);
    EXPECT_NEAR(scene->animationCamera->eye.x, 10.0f, 1e-4f);
    ExpectMatrixNear(scene->previousViewProjection, ViewProjectionAt(995), 1e-4f);
    // Keeps the check above from passing by accident: the camera moves 0.05 units in those five
    // milliseconds, enough to tell the two matrices apart.
    EXPECT_TRUE(MatricesDiffer(scene->previousViewProjection, ViewProjectionAt(1000)));
}

TEST_F(AnimateTest, PreviousCameraBeforeTheStartIsTakenAtTheStart)
{
    // At time 0 the previous context is at -5 ms; the camera tracks are read at 0, not at the
    // wrapped unsigned time far past the end of the animation.
    WriteMovingCamera();
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    scene->animationTimeMs = 0;
    scene->Animate();
    EXPECT_EQ(scene->GetPreviousAnimationContext().timeMs, -5);
    // The expected camera is at x = 0. Read as unsigned, -5 would be 4294967291 ms, and the linear
    // track would put the camera tens of millions of units away.
    ExpectMatrixNear(scene->previousViewProjection, ViewProjectionAt(0), 1e-4f);
}

TEST_F(AnimateTest, ActiveCameraEndsWithTheSceneBasePlanes)
{
    WriteMovingCamera();
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    // Covers both camera choices on one scene, switching from the animated to the free camera
    // between frames.
    for (bool free_camera : {false, true}) {
        scene->freeCameraOn = free_camera;
        scene->Animate();
        EXPECT_FLOAT_EQ(scene->activeCamera->nearZ, 0.1f);
        EXPECT_FLOAT_EQ(scene->activeCamera->farZ, 2048.0f);
    }
}

TEST_F(AnimateTest, FocusDistanceIsTheFocusPointsDepthInView)
{
    WriteTrack("cam0_position_track", Constant(0.0f));
    // Camera at the origin looking down -z and focus point at z = -7 give a depth of 7. Both
    // tracks are constant, so the animation time does not matter here.
    WriteTrack("cam0_focus_position_track", QXC::Testing::TrackTree::Leaf({.type = 0, .first = {0, 0, -7, 1}}));
    scene->ReadCameraTracks();
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    scene->Animate();
    EXPECT_NEAR(scene->focusDistance, 7.0f, 1e-4f);
}

TEST_F(AnimateTest, SwitchedOffCameraAnimationLeavesTheCameras)
{
    WriteMovingCamera();
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    scene->m_animate_cameras = false;
    scene->animationTimeMs = 1000;
    scene->Animate();
    // The free camera becomes active although freeCameraOn was not set.
    EXPECT_EQ(scene->activeCamera, scene->freeCamera);
    // The track would have put the camera at x = 10 at this time.
    EXPECT_EQ(scene->animationCamera->eye.x, 0.0f);
}

// An actor with one mesh of two materials under its root, and a light of its own.
class ActorTest : public AnimateTest
{
protected:
    void SetUp() override
    {
        // The base SetUp creates the scene, so it has to run before anything is added to it.
        AnimateTest::SetUp();
        actor = new QXC::Actor("crane", false);
        scene->actors.push_back(actor);
        actor->root = new QXC::Node("crane_root", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
        mesh = static_cast<QXC::Mesh*>(scene->mesh_factory.Create("crane_mesh", actor->root, actor));
        near_material = new QXC::Material("near");
        far_material = new QXC::Material("far");
        scene->materials = {near_material, far_material};
        mesh->SetMaterials(near_material, far_material);
        light = scene->light_factory.Create("crane_light", actor->root, actor);
        shape.intensity = 3.0f;
        shape.color = QXC::Vector3(0.5f, 0.25f, 1.0f);
        // The light only points at the fixture's own shape. TearDown destroys the scene before the
        // fixture's members go, so the pointer stays valid for as long as the scene lives, and
        // tests can change the shape between frames.
        light->shape = &shape;
        // The light hangs under the root, so its world position is this offset plus wherever the
        // root has moved.
        light->localTransform.Translate(QXC::Vector3(4, 5, 6));
    }

    QXC::Actor* actor = nullptr;
    QXC::Mesh* mesh = nullptr;
    QXC::Material* near_material = nullptr;
    QXC::Material* far_material = nullptr;
    Light* light = nullptr;
    QXC::LightShape shape{"crane_light_shape"};
};

TEST_F(ActorTest, LevelOfDetailFollowsTheActorsTrack)
{
    // 1 until 1 s, then 0.5 until 2 s, then -0.5.
    WriteTrack("crane_lod", QXC::Testing::TrackTree::Split(
                                1.0f, Constant(1.0f),
                                QXC::Testing::TrackTree::Split(2.0f, Constant(0.5f), Constant(-0.5f))));
    ASSERT_TRUE(scene->ReadAnimation(actor->track, "crane_lod"));
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    // Values of 1 and 0.5 select material 0 and -0.5 selects material 1. The last case steps back
    // in time, so the choice must come from the current time and not stick once the far material
    // was used.
    const struct { uint32_t time_ms; int32_t lod; } cases[] = {{0, 0}, {999, 0}, {1500, 0}, {2500, 1}, {900, 0}};
    for (const auto& c : cases) {
        scene->animationTimeMs = c.time_ms;
        scene->Animate();
        EXPECT_EQ(actor->materialSelection, c.lod) << c.time_ms;
        EXPECT_EQ(mesh->currentMaterial, c.lod == 0 ? near_material : far_material) << c.time_ms;
    }
}

TEST_F(ActorTest, ActorWithoutTrackKeepsItsLevelOfDetail)
{
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    // Actor and mesh are both put on the second material first, so an Animate that fell back to 0
    // without a track would show.
    actor->materialSelection = 1;
    mesh->SelectMaterial(1);
    scene->Animate();
    EXPECT_EQ(actor->materialSelection, 1);
    EXPECT_EQ(mesh->currentMaterial, far_material);
}

TEST_F(ActorTest, NodesAreAnimatedForBothFramesAndTheBoxFollows)
{
    WriteTrack("crane_root_position_track", Linear({0, 0, 0, 1}, {100, 0, 0, 1}));
    // The track file is named after the node, crane_root, and must exist before this call.
    ASSERT_TRUE(actor->root->LoadPositionTrack());
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    scene->animationTimeMs = 500;
    scene->Animate();
    EXPECT_NEAR(actor->root->worldTransforms[0].m[12], 50.0f, 1e-3f);
    // Index 0 holds the current frame and index 1 the previous one: 100 units per second give 50
    // at 500 ms and 49.5 at 495 ms.
    EXPECT_NEAR(actor->root->worldTransforms[1].m[12], 49.5f, 1e-3f);
    // The root's 50 plus the light's own offset of 4.
    EXPECT_NEAR(light->worldTransforms[0].m[12], 54.0f, 1e-3f);
    EXPECT_GT(actor->box.max.x, 50.0f);

    scene->m_animate_actors = false;
    scene->animationTimeMs = 1000;
    scene->Animate();
    // With actor animation off the root keeps its last place; the track would have moved it to
    // 100.
    EXPECT_NEAR(actor->root->worldTransforms[0].m[12], 50.0f, 1e-3f);
}

TEST_F(ActorTest, LightsAreUpdatedWithTheAnimationTime)
{
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    scene->Animate();
    EXPECT_EQ(light->current_intensity, 3.0f);
    EXPECT_EQ(light->current_color.y, 0.25f);
    EXPECT_EQ(light->world_position.x, 4.0f);
    EXPECT_EQ(light->world_position.z, 6.0f);
    EXPECT_NEAR(light->direction.z, 1.0f, 1e-6f);

    scene->SetWarmingUp(true);
    scene->Animate();
    // While warming up, the light reports 1 for intensity and colour whatever its shape says. The
    // shape's 3 and 0.25 were chosen to differ from that.
    EXPECT_EQ(light->current_intensity, 1.0f);
    EXPECT_EQ(light->current_color.y, 1.0f);
    scene->SetWarmingUp(false);

    // A light without intensity is hidden for the frame; the node's animation shows it again.
    shape.intensity = 0.0f;
    scene->Animate();
    EXPECT_FALSE(light->visible);
    shape.intensity = 2.0f;
    scene->Animate();
    EXPECT_TRUE(light->visible);
    EXPECT_EQ(light->current_intensity, 2.0f);
}

TEST_F(ActorTest, LightShaftsAndEnvironmentFollowTheCurrentShot)
{
    // Track and play time have to be in place before Init, which loads the shots.
    Testing::WriteCcTrack(folder.Path(), {{0, 0}, {1000, 1}, {2000, 2}});
    scene->playTime = 3000;
    light->hasLightshaft = true;
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    // The shaft list grows to the shot number plus one, so shot 2 needs three entries. Going back
    // to shot 0 at 500 ms changes the current values but does not shrink the list.
    const struct { uint32_t time_ms; int32_t shot; size_t shaft_entries; } cases[] = {
        {0, 0, 1}, {1500, 1, 2}, {2500, 2, 3}, {500, 0, 3}};
    for (const auto& c : cases) {
        scene->animationTimeMs = c.time_ms;
        scene->Animate();
        EXPECT_EQ(scene->GetCcTrack()->GetCurrent(), c.shot) << c.time_ms;
        EXPECT_EQ(scene->GetEnvironment()->GetCurrentShot(), static_cast<uint32_t>(c.shot)) << c.time_ms;
        EXPECT_EQ(light->GetLightshaft()->values.size(), c.shaft_entries) << c.time_ms;
        EXPECT_EQ(light->GetLightshaft()->current.shot_index, c.shot) << c.time_ms;
    }
}

TEST_F(ActorTest, LightWithoutShaftKeepsItsShaftValues)
{
    // Shot 3 would grow the list to four entries if the light were treated as having a shaft.
    Testing::WriteCcTrack(folder.Path(), {{0, 3}});
    scene->playTime = 1000;
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    scene->Animate();
    EXPECT_TRUE(light->GetLightshaft()->values.empty());
    EXPECT_EQ(light->GetLightshaft()->current, (ShaftValues{42, 32, 0.0f}));
}

TEST_F(ActorTest, AnimateBeforeInitLeavesOutTrackAndEnvironment)
{
    light->hasLightshaft = true;
    // There is no camera cut track or environment before Init, so Animate has to do without both.
    // The frame is still counted and the light updated, but with no current shot its shaft list
    // stays empty.
    scene->Animate();
    EXPECT_EQ(scene->frameCounter, 1);
    EXPECT_EQ(light->current_intensity, 3.0f);
    EXPECT_TRUE(light->GetLightshaft()->values.empty());
}

}  // namespace
}  // namespace VTRL::testing
