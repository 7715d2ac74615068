/*
 * Checks how a scene turns keyframe tracks and free-camera input into actor poses, camera state
 * and material choice, and how it finds the room that holds a point. Tests write small track files
 * to the fixture's data folder, read them back as KeyframeNode trees, hang those on the scene or
 * an actor, then call Animate or AnimateCamera and read the scene's fields. UseVersion destroys
 * the current scene with whatever was attached to it, so it has to come before actors and tracks
 * are added.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/keyframe_node.h"
#include "qxc/mesh.h"
#include "qxc/node.h"
#include "qxc/testing/recording_scene_factories.h"
#include "qxc/xroom.h"
#include "scene_file_fixture.h"

namespace {

using namespace QXC;
using QXC::Testing::TrackTree;

// Has to stay well below 0.025: that is the gap between 4.95 and 4.975, the two results the first
// test has to tell apart.
constexpr float kEps = 1e-4f;

class QxcSceneAnimation : public QXC::Testing::SceneFileFixture {
protected:
    // animations/<name>: from `from` at 0 s to `to` at 1 s.
    void WriteLinearTrack(const std::string& name, const Vector4& from, const Vector4& to) const {
        // A one-leaf tree. With a duration of 1 s the inverse is also 1, so a track from 0 to 10
        // reads 5 at 500 ms.
        WriteTrackFile(folder_.Path() / "animations" / name,
                       TrackTree::Leaf({.type = KEYFRAME_LINEAR_VECTOR3, .start = 0.0f, .inverseDuration = 1.0f,
                                        .first = from, .second = to}));
    }
    // The file must have been written under the same name before. The pointer starts as null, so a
    // reader that sets nothing gives null.
    KeyframeNode* ReadTrack(const std::string& name) const {
        KeyframeNode* track = nullptr;
        ReadAnimationTrack(track, name);
        return track;
    }
    // A listed actor with a plain root node.
    Actor* AddActor() {
        auto* actor = new Actor("xActor_a", false);
        actor->root = new Node("root", static_cast<ObjectType>(4), nullptr, actor);
        // From here on the scene owns the actor and deletes it, so tests must not.
        scene_->actors.push_back(actor);
        return actor;
    }
    // Returns the translation row of the animated pose. The optional outputs are filled only when
    // a pointer is given.
    Vector3 AnimatedEye(std::uint32_t timeMs, float* fov = nullptr, Vector3* focus = nullptr) {
        Matrix4x4 pose;
        float f = 0.0f;
        Vector3 p;
        scene_->AnimateCamera(timeMs, pose, f, p);
        if (fov) {
            *fov = f;
        }
        if (focus) {
            *focus = p;
        }
        return Vector3(pose.m[12], pose.m[13], pose.m[14]);
    }
    static void ExpectNear(const Vector3& a, const Vector3& b) {
        EXPECT_NEAR(a.x, b.x, kEps);
        EXPECT_NEAR(a.y, b.y, kEps);
        EXPECT_NEAR(a.z, b.z, kEps);
    }
};

// The clock gives 1000 ms * 0.5 = 500 ms, where the track reads 5. The earlier pose is taken 5 ms
// before the scaled time: 495 ms gives 4.95, while subtracting before scaling would give 497.5 ms
// and 4.975.
TEST_F(QxcSceneAnimation, ActorsAtScaledTimeAndFiveMsEarlierWithEmittersOncePerFrame) {
    WriteLinearTrack("root_position_track", Vector4(0, 0, 0, 1), Vector4(10, 0, 0, 1));
    Actor* actor = AddActor();
    actor->root->positionTrack = ReadTrack("root_position_track");
    std::vector<std::string> calls;
    auto* e6 = new QXC::Testing::RecordingEmitter("e6", OBJECT_EMITTER_6, actor->root, actor, calls);
    new QXC::Testing::RecordingEmitter("e7", OBJECT_EMITTER_7, actor->root, actor, calls);
    new QXC::Testing::RecordingEmitter("e8", OBJECT_EMITTER_8, actor->root, actor, calls);

    scene_->animationTimeMs = 1000;
    scene_->animationMultiplier = 0.5f;
    scene_->Animate();
    EXPECT_EQ(scene_->frameCounter, 1);
    EXPECT_NEAR(actor->root->worldTransforms[0].m[12], 5.0f, kEps);
    EXPECT_NEAR(actor->root->worldTransforms[1].m[12], 4.95f, kEps);
    // Two poses are computed, yet each emitter of type 6 and 7 gets one SetTime and one SetCamera,
    // with the later time. The type 8 emitter gets neither.
    EXPECT_EQ(calls, (std::vector<std::string>{"e6 SetTime 500", "e6 SetCamera", "e7 SetTime 500", "e7 SetCamera"}));
    EXPECT_EQ(e6->camera, scene_->activeCamera);
    // The tolerance accepts a box centred on either pose, 4.95 or 5.
    EXPECT_NEAR(actor->box.GetCenter().x, 5.0f, 0.2f);
    scene_->Animate();
    // Four more calls, so the second frame again notifies two emitters twice each.
    EXPECT_EQ(calls.size(), 8u);
    EXPECT_EQ(scene_->frameCounter, 2);
}

// The eye's x tells which camera was used: 1 for camera 0, 2 for camera 2. An index of 2.7 has to
// drop its fraction, since rounding to 3 would reach a camera without tracks. Indices that are
// negative, too large or lead to a camera without a position track fall back to camera 0.
TEST_F(QxcSceneAnimation, CameraIndexFovAndFocus) {
    struct Case {
        const char* name;
        std::int32_t version;
        float index;          // negative below -10: no index track
        bool camera2;         // camera 2 has a position track
        bool fovTrack;        // camera 0 and 2 have a fov track reading 60
        Vector3 eye;
        float fov;
    };
    const Case cases[] = {
        {"index 2.7 selects camera 2", 8, 2.7f, true, false, Vector3(2, 0, 0), 45.0f},
        {"camera 2 without a position track falls back to 0", 8, 2.7f, false, false, Vector3(1, 0, 0), 45.0f},
        {"index beyond 31", 8, 40.0f, true, false, Vector3(1, 0, 0), 45.0f},
        {"negative index", 8, -1.5f, true, false, Vector3(1, 0, 0), 45.0f},
        {"no index track", 8, -100.0f, true, true, Vector3(1, 0, 0), 60.0f},
        {"fov track", 8, 2.0f, true, true, Vector3(2, 0, 0), 60.0f},
        {"version 1 ignores the fov track", 1, 2.0f, true, true, Vector3(2, 0, 0), 47.333f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each row, so no track of the row before stays attached.
        UseVersion(c.version);
        WriteTrack("cam0_position_track", Vector4(1, 0, 0, 1));
        WriteTrack("cam0_focus_position_track", Vector4(1, 2, 3, 1));
        scene_->cameraPositionTracks[0] = ReadTrack("cam0_position_track");
        scene_->cameraFocusTracks[0] = ReadTrack("cam0_focus_position_track");
        // The file of an earlier row may still be in the folder. What counts is whether the track
        // is read and attached here.
        if (c.camera2) {
            WriteTrack("cam2_position_track", Vector4(2, 0, 0, 1));
            scene_->cameraPositionTracks[2] = ReadTrack("cam2_position_track");
        }
        if (c.fovTrack) {
            WriteTrack("fov60", Vector4(60, 0, 0, 1));
            scene_->cameraFovTracks[0] = ReadTrack("fov60");
            scene_->cameraFovTracks[2] = ReadTrack("fov60");
        }
        // The row with -1.5 passes this check and does get an index track, which is what makes it
        // test a negative index.
        if (c.index > -10.0f) {
            WriteTrack("index", Vector4(c.index, 0, 0, 1));
            scene_->cameraIndexTrack = ReadTrack("index");
        }
        float fov = 0.0f;
        Vector3 focus;
        ExpectNear(AnimatedEye(0, &fov, &focus), c.eye);
        EXPECT_NEAR(fov, c.fov, kEps);
        // Camera 2 has no focus track: camera 0's is used.
        ExpectNear(focus, Vector3(1, 2, 3));
    }
}

// Focus starts at 9 and fov at 0, so the expected values show that AnimateCamera writes its
// outputs even without tracks. The default fov depends on the scene version.
TEST_F(QxcSceneAnimation, NoCameraTracksGiveOriginAndIdentity) {
    for (const std::int32_t version : {1, 8}) {
        UseVersion(version);
        float fov = 0.0f;
        Vector3 focus(9, 9, 9);
        Matrix4x4 pose;
        scene_->AnimateCamera(500, pose, fov, focus);
        EXPECT_TRUE(pose == Matrix4x4());
        EXPECT_EQ(fov, version == 1 ? 47.333f : 45.0f);
        ExpectNear(focus, Vector3());
    }
}

TEST_F(QxcSceneAnimation, AnimatedCameraAndPreviousViewProjection) {
    WriteLinearTrack("cam0_position_track", Vector4(0, 0, 0, 1), Vector4(0, 0, 10, 1));
    WriteTrack("cam0_focus_position_track", Vector4(0, 0, 4, 1));
    scene_->cameraPositionTracks[0] = ReadTrack("cam0_position_track");
    scene_->cameraFocusTracks[0] = ReadTrack("cam0_focus_position_track");
    scene_->animationTimeMs = 1000;
    scene_->Animate();
    ASSERT_EQ(scene_->activeCamera, scene_->animationCamera);
    ExpectNear(scene_->activeCamera->eye, Vector3(0, 0, 10));
    // The focus point 6 units ahead of the eye along -z.
    EXPECT_NEAR(scene_->focusDistance, 6.0f, kEps);

    Matrix4x4 pose;
    float fov = 0.0f;
    Vector3 focus;
    // At 995 ms the camera is at z = 9.95. The test builds a second camera from that pose to get
    // the matrix the scene should have kept for the previous view.
    scene_->AnimateCamera(995, pose, fov, focus);
    Camera earlier;
    earlier.Perspective(fov, 512, 512, scene_->nearZ, scene_->farZ);
    // The pose's third row points backwards, so the target is the eye minus that row. The second
    // row is the up vector.
    earlier.LookAt(Vector3(pose.m[12], pose.m[13], pose.m[14]),
                   Vector3(pose.m[12] - pose.m[8], pose.m[13] - pose.m[9], pose.m[14] - pose.m[10]),
                   Vector3(pose.m[4], pose.m[5], pose.m[6]));
    earlier.Update(false);
    // Compared exactly, so the camera above has to be set up with the same inputs as the scene's
    // own.
    EXPECT_TRUE(scene_->previousViewProjection == earlier.viewProjection);
    // Rules out that the current matrix was merely copied: the two eyes are 0.05 apart.
    EXPECT_FALSE(scene_->previousViewProjection == scene_->activeCamera->viewProjection);
}

// Values above zero select the first material, zero and below the second. 0.5 shows that the value
// isn't cut to an integer first, which would make it 0 and select the second.
TEST_F(QxcSceneAnimation, ShaderTrackSelectsTheMaterial) {
    for (const float value : {1.0f, 0.5f, 0.0f, -0.5f}) {
        SCOPED_TRACE(value);
        UseVersion(8);
        Actor* actor = AddActor();
        Mesh* mesh = scene_->meshFactory.Create("body", actor->root, actor);
        // Both materials live on the stack and are not added to scene_->materials, so the scene
        // does not delete them.
        QXC::Testing::RecordingMaterial first("first");
        QXC::Testing::RecordingMaterial second("second");
        mesh->SetMaterials(&first, &second);
        WriteTrack("xActor_a_shader_track", Vector4(value, 0, 0, 1));
        actor->track = ReadTrack("xActor_a_shader_track");
        scene_->Animate();
        const int expected = value > 0.0f ? 0 : 1;
        EXPECT_EQ(actor->materialSelection, expected);
        EXPECT_EQ(mesh->currentMaterial, expected == 0 ? &first : &second);
        // Frees the mesh while the two materials it points to still exist; they go at the end of
        // this pass.
        FreeScene();
    }
}

// Moves shift eye and target together, keeping them 1 apart. Turns leave the eye in place and
// swing the target around it: a 45 degree pitch takes (0, 0, -1) to (0, -0.707, -0.707).
TEST_F(QxcSceneAnimation, FreeCameraMoves) {
    struct Case {
        const char* name;
        void (*move)(SceneHandler&);
        Vector3 eye;
        Vector3 target;
    };
    const Case cases[] = {
        {"forward moves towards the target", [](SceneHandler& s) { s.FreeCameraMoveForward(1.0f); },
         Vector3(0, 0, -1), Vector3(0, 0, -2)},
        {"strafe moves right", [](SceneHandler& s) { s.FreeCameraStrafe(1.0f); }, Vector3(1, 0, 0),
         Vector3(1, 0, -1)},
        {"up", [](SceneHandler& s) { s.FreeCameraMoveUp(2.0f); }, Vector3(0, 2, 0), Vector3(0, 2, -1)},
        {"yaw turns right", [](SceneHandler& s) { s.FreeCameraYaw(90.0f); }, Vector3(), Vector3(1, 0, 0)},
        {"pitch turns down", [](SceneHandler& s) { s.FreeCameraPitch(45.0f); }, Vector3(),
         Vector3(0, -0.70710677f, -0.70710677f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseVersion(8);
        // A move of zero length shows the starting pose, eye at the origin and looking along -z,
        // from which the expected values are counted.
        scene_->FreeCameraMoveForward(0.0f);
        ExpectNear(scene_->freeCameraEye, Vector3());
        ExpectNear(scene_->freeCameraTarget, Vector3(0, 0, -1));
        c.move(*scene_);
        ExpectNear(scene_->freeCameraEye, c.eye);
        ExpectNear(scene_->freeCameraTarget, c.target);
    }
}

// The limit applies to the summed pitch, and a step that would reach it is dropped whole rather
// than shortened. From 80, a step of 5 would give 85 and is refused. The next step of 3 gives 83
// and is accepted, which shows that the refused 5 was not added.
TEST_F(QxcSceneAnimation, PitchRefusedAtEightyFourDegrees) {
    scene_->FreeCameraPitch(80.0f);
    const Matrix4x4 pitch = scene_->freeCameraPitch;
    const Vector3 target = scene_->freeCameraTarget;
    scene_->FreeCameraPitch(5.0f);
    EXPECT_TRUE(scene_->freeCameraPitch == pitch);
    ExpectNear(scene_->freeCameraTarget, target);
    scene_->FreeCameraPitch(3.0f);
    EXPECT_FALSE(scene_->freeCameraPitch == pitch);

    UseVersion(8);
    // The limit itself is already refused, in both directions. The matrix stays the identity
    // throughout, so the steps share one scene.
    for (const float degrees : {84.0f, -84.0f, 90.0f}) {
        scene_->FreeCameraPitch(degrees);
        EXPECT_TRUE(scene_->freeCameraPitch == Matrix4x4()) << degrees;
    }
    scene_->FreeCameraPitch(-83.0f);
    EXPECT_FALSE(scene_->freeCameraPitch == Matrix4x4());
}

TEST_F(QxcSceneAnimation, ToggleFreeCamera) {
    bool on = false;
    scene_->ToggleFreeCamera(&on);
    EXPECT_TRUE(on);
    // Reset so that a write by the refused toggle would show.
    on = false;
    scene_->ToggleFreeCamera(&on);
    EXPECT_TRUE(scene_->freeCameraOn) << "no animated camera to return to";
    EXPECT_FALSE(on) << "untouched when nothing happens";
    EXPECT_EQ(os_->CountOf("freecamera"), 1);

    // With camera tracks it switches back, and the free camera is the active one meanwhile.
    UseVersion(8);
    WriteTrack("cam0_position_track", Vector4(0, 0, 3, 1));
    scene_->cameraPositionTracks[0] = ReadTrack("cam0_position_track");
    // Animates first, so that the free camera can start from the animated eye at z = 3.
    scene_->Animate();
    scene_->ToggleFreeCamera(nullptr);
    ExpectNear(scene_->freeCameraEye, Vector3(0, 0, 3));
    // Looking along -z, one unit forward takes the eye from z = 3 to z = 2.
    scene_->FreeCameraMoveForward(1.0f);
    scene_->Animate();
    EXPECT_EQ(scene_->activeCamera, scene_->freeCamera);
    // An exact value, as no focus track is attached here.
    EXPECT_EQ(scene_->focusDistance, 5.0f);
    ExpectNear(scene_->freeCamera->eye, Vector3(0, 0, 2));
    scene_->ToggleFreeCamera(&on);
    EXPECT_FALSE(on);
    EXPECT_TRUE(os_->Logged("animation camera"));
    scene_->Animate();
    EXPECT_EQ(scene_->activeCamera, scene_->animationCamera);
}

// A point is inside when no plane gives a positive value. For x = 0.5 both planes give -0.5, for x
// = 1 the first gives 0, and for x = 2 it gives 1, which is outside. No plane limits y or z.
TEST_F(QxcSceneAnimation, FindRoom) {
    auto* open = new XRoom("xRoomOpen");
    auto* box = new XRoom("xRoomBox");
    // 0 <= x <= 1, positive sides outside.
    box->cullPlanes = {Vector4(1, 0, 0, -1), Vector4(-1, 0, 0, 0)};
    scene_->rooms = {open};
    EXPECT_EQ(scene_->FindRoom(Vector3()), nullptr) << "rooms without planes are never found";
    // The room without planes stays first in the list, so the search has to pass over it to reach
    // this one.
    scene_->rooms.push_back(box);
    EXPECT_EQ(scene_->FindRoom(Vector3(0.5f, 7, 7)), box);
    EXPECT_EQ(scene_->FindRoom(Vector3(1, 0, 0)), box) << "on a plane counts";
    EXPECT_EQ(scene_->FindRoom(Vector3(2, 0, 0)), nullptr);
}

} // namespace
