/*
 * Runs the export copy and the mesh, light and free-camera reloads on real files in a data folder.
 * A test writes its input below that folder, calls one reload function and then checks the scene
 * objects, the files written and the messages. Most messages go to a recording OS object behind
 * the global QXC::g_os, but the light reload prints to standard output, which its test captures.
 * Beside the normal path, the tests cover what must stay unchanged when a name, a file or part of
 * a file is missing.
 */
#include "dx11tests/authoring_reload.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/light.h"
#include "qxc/mesh3.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/mesh_fixture_writers.h"
#include "qxc/testing/recording_os.h"
#include "qxc/testing/test_scene.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Shared setup: every test gets its own data folder and its own message recorder.
class ReloadTest : public ::testing::Test {
protected:
    void SetUp() override { os = QXC::Testing::RecordingOS::Install(); }
    // The recorder sits in a global, so it is released after each test; `os` must not be used
    // after this.
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    // Ends in a slash because the export functions join paths by plain concatenation.
    std::string Root() const { return folder.Path().string() + "/"; }
    // Binary mode keeps the bytes exact; a file that cannot be opened reads as an empty string.
    std::string ReadBack(const std::string& relative) const {
        std::ifstream in(folder.Path() / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    QXC::Testing::DataFolder folder;
    QXC::Testing::RecordingOS* os = nullptr;
};

// The largest numbered folder wins; names that are not numbers and plain files do not count.
TEST_F(ReloadTest, LatestExportFolder) {
    struct Case {
        std::vector<std::string> folders;
        bool found;
        std::string latest;
    };
    // In the last row "0x10" is 16 and beats both 7 and "011", which is octal 9. Read as decimal,
    // "0x10" would give 0 and "011" would win with 11.
    const Case cases[] = {
        {{"2", "10", "notes"}, true, "10/"},
        {{"0"}, false, ""},
        {{}, false, ""},
        {{"7", "0x10", "011"}, true, "0x10/"},
    };
    int run = 0;
    for (const Case& c : cases) {
        // A root of its own for each case, so that folders of an earlier case cannot be found.
        const std::string root = "export" + std::to_string(run++) + "/";
        fs::create_directories(folder.Path() / root);
        for (const std::string& name : c.folders) {
            fs::create_directories(folder.Path() / root / name);
        }
        // Its number is above those of all the folders, so it would win if plain files were
        // listed.
        folder.Write(root + "99", "a file");
        std::string latest = "unchanged";
        EXPECT_EQ(QXR::FindLatestExport(Root() + root, latest), c.found);
        EXPECT_EQ(latest, c.found ? Root() + root + c.latest : "unchanged");
    }
}

// Files are copied byte for byte, also past one copy block; a destination that cannot be
// written is logged and the file not listed.
TEST_F(ReloadTest, CopyExportFiles) {
    // 20000 bytes take three reads of at most 8096: two full blocks and 3808 bytes. The pattern
    // repeats every 256 bytes, which does not divide 8096, so a block written twice or out of
    // place would show.
    std::string big(20000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 7);
    }
    folder.Write("export/1/meshes/big", big);
    folder.Write("export/1/meshes/small", "abc");
    fs::create_directories(folder.Path() / "data/meshes");

    // The stale entry shows that the list is cleared first; the sort keeps the check independent
    // of the listing order.
    std::vector<std::string> copied{"stale"};
    QXR::CopyExportFiles(Root() + "export/1/", "meshes/", Root() + "data/", copied);
    std::sort(copied.begin(), copied.end());
    EXPECT_THAT(copied, ElementsAre("big", "small"));
    EXPECT_EQ(ReadBack("data/meshes/big"), big);
    EXPECT_EQ(ReadBack("data/meshes/small"), "abc");

    // Opening a file for writing does not create its folder, so every copy into "missing/" fails.
    QXR::CopyExportFiles(Root() + "export/1/", "meshes/", Root() + "missing/", copied);
    EXPECT_THAT(copied, IsEmpty());
    EXPECT_TRUE(os->Logged("QXC Scene - Import: Can not write file: " + Root() + "missing/meshes/small"));
    // A missing source folder copies nothing.
    QXR::CopyExportFiles(Root() + "export/2/", "meshes/", Root() + "data/", copied);
    EXPECT_THAT(copied, IsEmpty());
}

TEST_F(ReloadTest, ReloadMeshesByExactName) {
    QXC::Testing::TestScene scene(2);
    auto* quad = new QXC::Mesh3("meshes/quad");
    auto* other = new QXC::Mesh3("meshes/other");
    scene.geometries = {quad, other};
    QXC::Testing::GeometryFixture fixture;
    fixture.indices = {0, 1, 2, 0, 2, 3};
    fixture.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    folder.Write("meshes/quad", QXC::Testing::MakeGeometryFile(fixture));

    std::vector<QXC::Mesh3*> reloaded;
    // One name per outcome: a match with a file, a name lacking its folder, and a geometry of the
    // scene that has no file.
    QXR::ReloadMeshes(scene, {"meshes/quad", "quad", "meshes/other"}, reloaded);

    EXPECT_THAT(reloaded, ElementsAre(quad));
    EXPECT_EQ(quad->positions.size(), 4u);
    EXPECT_THAT(quad->indexBuffers[0], ElementsAre(0, 1, 2, 0, 2, 3));
    EXPECT_TRUE(os->Logged("Reload mesh: meshes/quad"));
    EXPECT_TRUE(os->Logged("Scene does not contain mesh: quad"));
    EXPECT_TRUE(os->Logged("Can not open mesh file: meshes/other"));
}

TEST_F(ReloadTest, ReloadLightsFromTheirFiles) {
    QXC::Testing::TestScene scene(2);
    auto* actor = new QXC::Actor("lamps", true);
    actor->root = new QXC::Node("root", QXC::OBJECT_ACTOR, nullptr, nullptr);
    scene.actors.push_back(actor);
    auto* lamp = new QXC::Light("lamp", actor->root, actor);
    auto* spot = new QXC::Light("spot", actor->root, actor);
    auto* lost = new QXC::Light("lost", actor->root, actor);
    // A value set beforehand, to show that a light without a file is left alone.
    lost->range = 3.0f;
    auto* dark = new QXC::Light("dark", actor->root, actor);
    folder.Write("lights/dark", "intensity -2\nradius -1\n");
    // Radius -1 asks for the derived range, sqrt(24 · 6) = 12. "glow 2" checks that any positive
    // number sets a flag, and the last line that an unknown key is passed over.
    folder.Write("lights/lamp", "color 0.5 0.25 1\ntype spot\nintensity 6\nradius -1\nfov 35.5\ncast_shadow 1\n"
                                "glow 2\nlens_flare 0\nflicker 1\nunknown 5\n");
    // Integer words, a type word that names none, a positive radius.
    folder.Write("lights/spot", "type lamp\nintensity 3\nradius 7\nglow 0\n");

    testing::internal::CaptureStdout();
    QXR::ReloadLights(scene);
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(lamp->color, QXC::Vector3(0.5f, 0.25f, 1.0f));
    EXPECT_EQ(lamp->kind, QXC::Light::kSpot);
    EXPECT_EQ(lamp->intensity, 6.0f);
    EXPECT_FLOAT_EQ(lamp->range, 12.0f);
    EXPECT_FLOAT_EQ(lamp->coneAngleDeg, 35.5f);
    EXPECT_TRUE(lamp->castShadow);
    EXPECT_TRUE(lamp->glow);
    EXPECT_FALSE(lamp->lensFlare);
    EXPECT_TRUE(lamp->flicker);
    // "lamp" is no known type word, so the light keeps the kind it was constructed with.
    EXPECT_EQ(spot->kind, QXC::Light::kOmni);
    EXPECT_EQ(spot->intensity, 3.0f);
    EXPECT_EQ(spot->range, 7.0f);
    EXPECT_EQ(lost->range, 3.0f);
    // No square root of a negative intensity.
    EXPECT_EQ(dark->range, 0.0f);
    EXPECT_EQ(printed, "!!!error: no light found - lights/lost\n");
}

// The view and time survive a save and a load; a missing or short file switches to the free
// camera all the same.
TEST_F(ReloadTest, FreeCameraFile) {
    QXC::Testing::TestScene scene(2);
    scene.freeCameraEye = QXC::Vector3(1.0f, 2.0f, 3.0f);
    scene.freeCameraTarget = QXC::Vector3(4.0f, 5.0f, 6.0f);
    scene.animationTimeMs = 12345;
    QXR::SaveFreeCamera(scene);
    // Six floats of 4 bytes and a 4-byte time.
    EXPECT_EQ(fs::file_size(folder.Path() / QXR::kFreeCameraFile), 28u);

    QXC::Testing::TestScene restored(2);
    // Starts on the other camera, so that the check of the active camera below proves the switch.
    restored.activeCamera = restored.animationCamera;
    EXPECT_EQ(QXR::LoadFreeCamera(restored), 12345);
    EXPECT_EQ(restored.freeCameraEye, QXC::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(restored.freeCameraTarget, QXC::Vector3(4.0f, 5.0f, 6.0f));
    EXPECT_TRUE(restored.freeCameraOn);
    EXPECT_EQ(restored.activeCamera, restored.freeCamera);

    // Five floats: the target's z stays, the time is 0.
    const std::string bytes = ReadBack(QXR::kFreeCameraFile);
    folder.Write(QXR::kFreeCameraFile, bytes.substr(0, 20));
    // Differs from the 6 in the full file, so an unwanted write to z would be noticed.
    restored.freeCameraTarget.z = -1.0f;
    EXPECT_EQ(QXR::LoadFreeCamera(restored), 0);
    EXPECT_EQ(restored.freeCameraTarget, QXC::Vector3(4.0f, 5.0f, -1.0f));

    fs::remove(folder.Path() / QXR::kFreeCameraFile);
    // Cleared because the earlier loads had set it; only the load without a file can turn it on
    // again.
    restored.freeCameraOn = false;
    EXPECT_EQ(QXR::LoadFreeCamera(restored), 0);
    EXPECT_TRUE(restored.freeCameraOn);
}

} // namespace
