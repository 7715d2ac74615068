/*
 * Runs SceneHandler's Process and ReadScene on small data folders written to disk by each test,
 * then checks the returned status, the log, the progress value and the lists of loaded objects.
 * The fixture supplies the scene, the recording platform object and the file writers, and the
 * tests add helpers for a complete small scene. The table test uses one fixture object for many
 * loads, so each round must empty the folder, choose a version and reset the log and interrupt
 * status before its own preparation runs. Cancellation goes through the shared platform object,
 * which is why interrupted runs have to clean up after themselves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/os.h"
#include "qxc/xportal.h"
#include "qxc/xroom.h"
#include "scene_file_fixture.h"

namespace {

using namespace QXC;

// The largest possible capability, so it never falls under the 230 below which the joint limit is
// reduced.
constexpr std::uint32_t kAnyDevice = std::numeric_limits<std::uint32_t>::max();

class QxcSceneLoader : public QXC::Testing::SceneFileFixture {
public:
    // Reached from the case tables.
    using SceneFileFixture::Write;
    using SceneFileFixture::WriteMaterial;
    using SceneFileFixture::WriteQuad;
    using SceneFileFixture::WriteTrack;

    // The twelve fixed numbers and the translation form four groups of four, with the translation
    // in the last group. RoomLine("floor2", "xRoom2", Vector3(2, 0, 0)) therefore ends in
    // "2.000000 0.000000 0.000000 1". The line refers to quad and stone, so a test that loads it
    // also writes that mesh and that material.
    static std::string RoomLine(const std::string& node, const std::string& room, const Vector3& t = Vector3()) {
        return node + " " + room + " quad stone 1 0 0 0 0 1 0 0 0 0 1 0 " + std::to_string(t.x) + " " +
               std::to_string(t.y) + " " + std::to_string(t.z) + " 1\n";
    }
    // A version-8 scene: settings, a camera, an actor with a mesh, two rooms and a portal.
    void WriteSmallScene() {
        Write("scene.xml", "<ORQ_SCENE_SETTINGS><tier>high</tier><play_time>3000</play_time></ORQ_SCENE_SETTINGS>");
        WriteTrack("cam0_position_track", Vector4(0, 1, 5, 1));
        // The names quad and stone are what the actor and room lines below refer to.
        WriteQuad("quad");
        WriteMaterial("stone");
        Write("actors.txt", "xActor_box _ _ 0\nroot xActor_box _\nbody root mesh quad stone\n");
        Write("rooms.txt", RoomLine("floor1", "xRoom1") + RoomLine("floor2", "xRoom2", Vector3(2, 0, 0)));
        // Three rows with the same portal name load as one portal with three points, not as three
        // portals.
        Write("portals.txt", "p xPortal1 1 0 0\np xPortal1 1 1 0\np xPortal1 1 1 1\n");
        Write("envmaps.txt", "probe 1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1\n");
        // The name must match the node of the first room line; its mesh then reads back flags 4.
        Write("mesh_flags.txt", "floor1 4\n");
        // Eighteen numbers are three for each of six faces, so the last one ends up in
        // faceColors[5].z.
        Write("cubemap_colors.txt", "probe 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n");
    }
    // Every file of the data folder removed.
    void ClearFolder() const {
        // The iterator sees only the top level, but remove_all takes a subfolder such as
        // animations with its contents, so no track of an earlier case survives.
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
            std::filesystem::remove_all(entry.path());
        }
    }
    std::vector<std::string> ProgressLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : os_->Lines()) {
            // With a start position of 0, rfind can match only at the beginning, which makes this
            // a prefix test.
            if (line.rfind("PROGRESS:", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

TEST_F(QxcSceneLoader, LoadsAFixtureSceneWithProgressInOrder) {
    WriteSmallScene();
    float progress = 0.0f;
    // The scene writes through this pointer during Process, so the variable has to outlive the
    // call.
    scene_->progressSink = &progress;
    ASSERT_EQ(scene_->Process(kAnyDevice, "scene.xml"), QXC_OK);
    EXPECT_EQ(scene_->playTime, 3000);
    EXPECT_EQ(ProgressLines(), (std::vector<std::string>{"PROGRESS: 0.10", "PROGRESS: 0.20", "PROGRESS: 0.30"}));
    // The size checks before an index are assertions: a short list ends the test instead of being
    // read out of range.
    ASSERT_EQ(scene_->actors.size(), 1u);
    EXPECT_EQ(scene_->rooms.size(), 2u);
    ASSERT_EQ(scene_->portals.size(), 1u);
    EXPECT_EQ(scene_->portals[0]->points.size(), 3u);
    ASSERT_EQ(scene_->envMaps.size(), 1u);
    EXPECT_EQ(scene_->envMaps[0].faceColors[5].z, 1.0f);
    EXPECT_EQ(scene_->rooms[0]->meshes[0]->flags, 4u);
    EXPECT_EQ(scene_->roomVisibility.size(), 2u);
    EXPECT_EQ(g_max_joints, 32u);
    EXPECT_EQ(scene_->jointLimit, 32u);
    // Version 8 lists the placeholder texture, here without an image.
    ASSERT_EQ(scene_->textures.size(), 1u);
    EXPECT_EQ(scene_->textures[0], nullptr);
    // The free camera starts from the identity pose: eye at the origin looking down -z.
    EXPECT_EQ(scene_->freeCameraEye.z, 0.0f);
    EXPECT_EQ(scene_->freeCameraTarget.z, -1.0f);
}

TEST_F(QxcSceneLoader, StatusCases) {
    // The prepare function runs after the folder is emptied and the version chosen, so it can add
    // files or alter the scene itself.
    struct Case {
        const char* name;
        std::int32_t version;
        std::function<void(QxcSceneLoader&)> prepare;
        QXC_Status expected;
        const char* logged;  // null: nothing to check
    };
    // Versions 4 and 6 show when the index track is optional: without it version 4 fails and
    // version 6 loads. A track that exists but cannot be read still fails in version 6, so
    // optional covers only an absent file.
    const Case cases[] = {
        {"version never set", SceneHandler::kUnsetSceneVersion,
         [](QxcSceneLoader& t) { t.WriteSmallScene(); }, QXC_INVALID_SCENE_VERSION, nullptr},
        {"version 6 without the index track", 6, [](QxcSceneLoader&) {}, QXC_OK, nullptr},
        {"version 4 without the index track", 4, [](QxcSceneLoader&) {}, QXC_FILE_NOT_FOUND,
         "Missing file: animations/xCam_control_active_index_track"},
        {"version 4 with the index track", 4,
         [](QxcSceneLoader& t) { t.WriteTrack("xCam_control_active_index_track", Vector4(0, 0, 0, 1)); }, QXC_OK,
         nullptr},
        {"unreadable index track", 6,
         [](QxcSceneLoader& t) { t.Write("animations/xCam_control_active_index_track", "x"); }, QXC_FILE_NOT_FOUND,
         "Missing file: animations/xCam_control_active_index_track"},
        {"unreadable exposure track", 8, [](QxcSceneLoader& t) { t.Write("animations/xHDR_hdr_exposure", ""); },
         QXC_FILE_NOT_FOUND, "Missing file: animations/xHDR_hdr_exposure"},
        {"rejected tier", 8, [](QxcSceneLoader& t) { t.scene_->tier = "ultra"; }, QXC_INVALID_SCENE_VERSION,
         "Unknown tier level: ultra"},
        {"no animation camera", 8,
         [](QxcSceneLoader& t) {
             // The pointer is cleared after the delete because Process tells a missing camera by
             // null.
             delete t.scene_->animationCamera;
             t.scene_->animationCamera = nullptr;
         },
         QXC_UNKNOWNERROR, "!!!error: no animation camera"},
        {"missing material factory", 8,
         [](QxcSceneLoader& t) {
             // A full scene is needed here, since a folder without text files loads no object that
             // would ask for the material factory.
             t.WriteSmallScene();
             t.scene_->GetFactories().erase(OBJECT_MATERIAL);
         },
         QXC_UNKNOWNERROR, "!!!error: no factory registered for object type 3"},
        {"missing built-in portal", 2,
         [](QxcSceneLoader& t) {
             t.WriteQuad("quad");
             t.WriteMaterial("stone");
             // With the index track in place, the failure comes from the missing portals.txt and
             // not from the track that stops version 4.
             t.WriteTrack("xCam_control_active_index_track", Vector4(0, 0, 0, 1));
             t.Write("rooms.txt", RoomLine("a", "xRoom_02") + RoomLine("b", "xRoom_03"));
         },
         QXC_FILE_NOT_FOUND, "Missing portals.txt"},
        {"interrupted before reading", 8, [](QxcSceneLoader& t) { t.os_->SetInterruptStatus(QXC_INTERRUPTED); },
         QXC_INTERRUPTED, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearFolder();
        // This comes before prepare, because several cases change the tier, the camera or the
        // factories of the scene.
        UseVersion(c.version);
        os_->ClearLines();
        // Reset before prepare, as the last case sets the interrupted status there and it must
        // still hold when Process starts.
        os_->SetInterruptStatus(QXC_OK);
        c.prepare(*this);
        float progress = 0.0f;
        scene_->progressSink = &progress;
        EXPECT_EQ(scene_->Process(kAnyDevice, "scene.xml"), c.expected);
        if (c.logged) {
            EXPECT_TRUE(os_->Logged(c.logged));
        }
        if (c.version == SceneHandler::kUnsetSceneVersion) {
            EXPECT_TRUE(os_->Lines().empty()) << "nothing is read";
            EXPECT_TRUE(scene_->actors.empty());
        }
        if (c.expected == QXC_OK) {
            EXPECT_EQ(progress, 0.3f);
        }
    }
    // The last case leaves the platform object interrupted.
    os_->SetInterruptStatus(QXC_OK);
}

// Absent text files count as empty lists here, unlike the version 2 case above, which fails
// without portals.txt. The single camera track is written so that the message about missing camera
// tracks must stay out of the log.
TEST_F(QxcSceneLoader, FolderWithoutTextFilesLoadsEmpty) {
    WriteTrack("cam0_position_track");
    ASSERT_EQ(scene_->Process(kAnyDevice, "scene.xml"), QXC_OK);
    EXPECT_NE(scene_->cameraPositionTracks[0], nullptr);
    EXPECT_TRUE(scene_->actors.empty());
    EXPECT_TRUE(scene_->rooms.empty());
    EXPECT_TRUE(scene_->portals.empty());
    EXPECT_TRUE(scene_->roomLinks.empty());
    EXPECT_TRUE(scene_->envMaps.empty());
    EXPECT_TRUE(scene_->geometries.empty());
    EXPECT_TRUE(scene_->roomVisibility.empty());
    EXPECT_FALSE(os_->Logged("There aren't any camera tracks"));
}

TEST_F(QxcSceneLoader, JointLimitByCapabilityAndVersion) {
    for (std::int32_t version = 0; version <= 10; ++version) {
        for (const std::uint32_t capability : {kAnyDevice, 230u, 229u}) {
            SCOPED_TRACE("version " + std::to_string(version) + " capability " + std::to_string(capability));
            UseVersion(version);
            // A value the loader does not produce, so finding 32 afterwards proves that this run
            // wrote it.
            g_max_joints = 7;
            // The status is not checked because some versions fail in this empty folder, version 4
            // for its index track; the limits must be set even then.
            scene_->Process(capability, "scene.xml");
            // Both conditions are needed: capability 229 gives 16 in version 2 but 32 in version
            // 1, and 230 gives 32 in every version tested. The global g_max_joints stays at 32
            // even where the scene's own limit is 16.
            const bool reduced = capability < 230 && version >= 2;
            EXPECT_EQ(scene_->jointLimit, reduced ? 16u : 32u);
            EXPECT_EQ(g_max_joints, 32u);
            EXPECT_EQ(scene_->motionBlur, version == 2);
        }
    }
}

// All the files exist, so the empty lists show that reading stopped and not that there was nothing
// to read.
TEST_F(QxcSceneLoader, ReadSceneCanStopAfterTheActors) {
    WriteSmallScene();
    ASSERT_EQ(scene_->ReadScene(1), QXC_OK);
    EXPECT_EQ(scene_->actors.size(), 1u);
    EXPECT_TRUE(scene_->rooms.empty());
    EXPECT_TRUE(scene_->portals.empty());
    EXPECT_TRUE(scene_->envMaps.empty());
}

// A mesh factory that, on its first room mesh, has another thread cancel the run.
class InterruptingMeshFactory : public QXC::Testing::RecordingMeshFactory {
public:
    // Only a name starting with "floor" triggers the cancel, so the actor's mesh passes and the
    // interrupt falls among the rooms. The mesh is still created afterwards, which lets the
    // current room line finish.
    Mesh* Create(const std::string& name, Node* parent, Object* userData) override {
        if (name.rfind("floor", 0) == 0 && !fired) {
            fired = true;
            std::thread host([] { g_os->SetInterrupted(); });
            // Joining here guarantees that the flag is set before the mesh is returned, so the
            // number of rooms read does not depend on thread timing.
            host.join();
        }
        return RecordingMeshFactory::Create(name, parent, userData);
    }
    bool fired = false;
};

TEST_F(QxcSceneLoader, InterruptFromAnotherThreadWhileRoomsAreRead) {
    WriteSmallScene();
    // Replaces the two-room file, leaving two more lines that must not be read after the
    // interrupt.
    Write("rooms.txt", RoomLine("floor1", "xRoom1") + RoomLine("floor2", "xRoom2") + RoomLine("floor3", "xRoom3"));
    InterruptingMeshFactory factory;
    scene_->GetFactories()[OBJECT_MESH_NODE] = &factory;
    float progress = 0.0f;
    scene_->progressSink = &progress;
    EXPECT_EQ(scene_->Process(kAnyDevice, "scene.xml"), QXC_INTERRUPTED);
    EXPECT_TRUE(factory.fired);
    // The room reader stops after its line; the later files take no line.
    EXPECT_EQ(scene_->rooms.size(), 1u);
    EXPECT_TRUE(scene_->portals.empty());
    EXPECT_TRUE(scene_->envMaps.empty());
    // mesh_flags.txt asks for 4 on this mesh, so 0 shows that the file was not applied.
    EXPECT_EQ(scene_->rooms[0]->meshes[0]->flags, 0u);
    EXPECT_EQ(progress, 0.2f);
    // Done while the local factory, to which the scene holds a pointer, is still in scope.
    FreeScene();
    // The flag cannot be cleared: a fresh platform object for the next tests.
    os_ = QXC::Testing::RecordingOS::Install();
}

} // namespace
