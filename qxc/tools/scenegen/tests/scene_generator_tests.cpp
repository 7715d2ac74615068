/*
 * Checks the scene generator from both ends: the engine's own loader must accept the generated
 * scenes with the expected contents, and generating again from the sources must give the same
 * bytes as the trees already built. The fixture installs a recording OS, whose log the tests
 * search for errors, and Load points the process-wide file paths at a scene folder before
 * processing it. A test that loads several scenes calls FreeScene and clears the log between them.
 * Further tests cover the scale argument, the level-of-detail cache and source lines that must be
 * refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "qxc/file.h"
#include "qxc/actor.h"
#include "qxc/image.h"
#include "qxc/light.h"
#include "qxc/light_shape.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/mesh3_file.h"
#include "qxc/scene_handler.h"
#include "qxc/os.h"
#include "qxc/scene_generator.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "qxc/testing/test_scene.h"
#include "qxc/texture.h"
#include "qxc/xportal.h"
#include "qxc/xroom.h"

namespace {

namespace fs = std::filesystem;
using namespace QXC;

// Maps each file's path relative to root to its contents, so two trees in different places can be
// compared with ==. A difference in file names shows up as well as one in bytes; empty folders
// leave no entry.
std::map<std::string, std::string> TreeBytes(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[fs::relative(entry.path(), root).string()] = bytes.str();
        }
    }
    return files;
}

class QxcSceneGenerator : public ::testing::Test {
protected:
    void SetUp() override { os_ = Testing::RecordingOS::Install(); }
    void TearDown() override {
        // The scene goes first, so that its destruction still runs with the recording OS in place.
        FreeScene();
        OS::Release(&g_os);
    }
    // Loads the scene folder as the data path, with ETC1 images unless told otherwise.
    QXC_Status Load(const fs::path& folder, std::int32_t version = 8, const std::string& textureType = "ETC1") {
        File::SetWorkingDirectory(folder.string());
        // Files written while loading go to the test's own folder, apart from the scene folder
        // that is being read.
        File::SetWritePath((folder_.Path() / "written").string());
        scene_ = std::make_unique<Testing::TestScene>(version);
        scene_->SetTextureType(textureType);
        scene_->progressSink = &progress_;
        return scene_->Process(std::numeric_limits<std::uint32_t>::max(), "scene.xml");
    }
    // Deletes the texture images before the scene itself and clears each pointer, so that nothing
    // reaches a freed image through its texture. Call it before another Load in the same test,
    // since Load simply replaces scene_. With no scene loaded it does nothing, so TearDown can
    // call it at any time.
    void FreeScene() {
        if (scene_) {
            for (Texture* texture : scene_->textures) {
                if (texture) {
                    delete texture->image;
                    texture->image = nullptr;
                }
            }
        }
        scene_.reset();
    }

    Testing::DataFolder folder_;
    // Not deleted through this pointer; TearDown releases the OS through g_os.
    Testing::RecordingOS* os_ = nullptr;
    std::unique_ptr<Testing::TestScene> scene_;
    float progress_ = 0.0f;
};

TEST_F(QxcSceneGenerator, GeneratedVersion8SceneLoads) {
    ASSERT_EQ(Load(fs::path(QXC_GENERATED_SCENES) / "v8"), QXC_OK);
    EXPECT_EQ(progress_, 0.3f);
    EXPECT_EQ(scene_->playTime, 2000);
    EXPECT_EQ(scene_->actors.size(), 3u);
    EXPECT_EQ(scene_->rooms.size(), 2u);
    ASSERT_EQ(scene_->skyMeshes.size(), 1u);
    EXPECT_EQ(scene_->skyMeshes[0]->GetName(), "sky");
    ASSERT_EQ(scene_->portals.size(), 1u);
    EXPECT_EQ(scene_->portals[0]->points.size(), 4u);
    EXPECT_EQ(scene_->envMaps.size(), 2u);
    // crate, door, floor with its two detail levels, wall, sky box, the walker's skin.
    EXPECT_EQ(scene_->geometries.size(), 8u);
    ASSERT_EQ(scene_->materials.size(), 2u);
    EXPECT_EQ(scene_->materials[0]->GetName(), "stone");
    // The door's shader track asks for a second material, read from materials/missing_mat.
    EXPECT_EQ(scene_->materials[1]->GetName(), "stone2");
    // The placeholder texture and the stone image, both loaded.
    ASSERT_EQ(scene_->textures.size(), 2u);
    EXPECT_NE(scene_->textures[0], nullptr);
    EXPECT_NE(scene_->textures[1], nullptr);
    EXPECT_NE(scene_->cameraPositionTracks[1], nullptr);
    EXPECT_NE(scene_->exposureTrack, nullptr);
    const auto* floor = scene_->rooms[0]->meshes[0];
    EXPECT_EQ(floor->flags, 4u);
    EXPECT_NE(floor->geometryLevels[1], nullptr);
    EXPECT_NE(floor->geometryLevels[2], nullptr);
    // The second mesh has no detail levels, so its further slots must stay null rather than repeat
    // the first.
    EXPECT_EQ(scene_->rooms[0]->meshes[1]->geometryLevels[1], nullptr);

    // The walker: a skinned mesh over its two joints, a light and an emitter on its joints.
    const Actor* walker = scene_->actors[2];
    ASSERT_NE(walker->root, nullptr);
    // The cast gives null both for a missing node and for one of another type, so the single
    // assertion below covers the two.
    const auto* skin = dynamic_cast<Mesh*>(walker->root->FindByName("walker_skin"));
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(skin->geometry, nullptr);
    ASSERT_EQ(skin->geometry->joints.size(), 2u);
    // Comparing the whole list also fails on a second or repeated light, which a search for the
    // name would miss.
    EXPECT_EQ(scene_->lightFactory.names, std::vector<std::string>{"walker_lamp"});
    const auto* lamp = dynamic_cast<Light*>(walker->root->FindByName("walker_lamp"));
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(lamp->shape, nullptr);
    EXPECT_FLOAT_EQ(lamp->shape->intensity, 1.5f);
    // The order counts here: the emitter must be created before it is asked to read its data.
    EXPECT_EQ(scene_->emitterFactory.calls,
              (std::vector<std::string>{"Create walker_dust", "walker_dust Serialize reading"}));
    EXPECT_EQ(scene_->rooms[1]->meshes[0]->envMapIndex, 1);
    EXPECT_FALSE(os_->Logged("!!!error"));
    // 500 ms lies inside the scene's play time of 2000, so the animation camera must be the active
    // one.
    scene_->animationTimeMs = 500;
    scene_->Animate();
    EXPECT_EQ(scene_->activeCamera, scene_->animationCamera);
}

TEST_F(QxcSceneGenerator, GeneratedVersion8SceneLoadsWithEveryTextureType) {
    // The format is the one the image must have after loading: RGB888 for ETC1, while the other
    // three types stay in a compressed format.
    const struct {
        const char* type;
        std::int32_t format;
    } kTypes[] = {{"ETC1", FORMAT_RGB888}, {"ETC2", FORMAT_ETC2_RGB}, {"DXT", FORMAT_DXT1}, {"ASTC", FORMAT_ASTC_4x4}};
    for (const auto& row : kTypes) {
        SCOPED_TRACE(row.type);
        // Each pass starts without a scene and with an empty log; otherwise a warning from one
        // texture type would be reported under the next.
        FreeScene();
        os_->ClearLines();
        ASSERT_EQ(Load(fs::path(QXC_GENERATED_SCENES) / "v8", 8, row.type), QXC_OK);
        ASSERT_EQ(scene_->textures.size(), 2u);
        const std::string folder = std::string("images_") + row.type + "/";
        const Texture* stone = scene_->materials[0]->textures[1];
        ASSERT_NE(stone, nullptr);
        // rfind with position 0 tests for a prefix. The file extension is left open, as the rows
        // share this check.
        EXPECT_EQ(stone->name.rfind(folder + "stone.", 0), 0u) << stone->name;
        ASSERT_NE(stone->image, nullptr);
        EXPECT_EQ(stone->image->format, row.format);
        // The texture's name carries the folder of its type, although the file checked after the
        // loop lies in common/.
        EXPECT_EQ(scene_->textures[0]->name, folder + "no_texture.tga");
        EXPECT_FALSE(os_->Logged("Warning"));
        EXPECT_FALSE(os_->Logged("!!!error"));
    }
    EXPECT_TRUE(fs::exists(fs::path(QXC_GENERATED_SCENES) / "v8/common/no_texture.tga"));
}

TEST_F(QxcSceneGenerator, GeneratedVersion6SceneLoads) {
    ASSERT_EQ(Load(fs::path(QXC_GENERATED_SCENES) / "v6", 6), QXC_OK);
    EXPECT_EQ(progress_, 0.3f);
    EXPECT_EQ(scene_->rooms.size(), 2u);
    // The blocker's material configuration makes it an occluder, outside every room.
    ASSERT_EQ(scene_->occluderMeshes.size(), 1u);
    EXPECT_EQ(scene_->occluderMeshes[0]->GetName(), "blocker");
    EXPECT_EQ(scene_->rooms[1]->meshes.size(), 2u);
    ASSERT_EQ(scene_->skyMeshes.size(), 1u);
    EXPECT_EQ(scene_->skyMeshes[0]->GetName(), "sky_dome");
    ASSERT_EQ(scene_->instanceGroups.size(), 1u);
    ASSERT_EQ(scene_->envMaps.size(), 1u);
    EXPECT_EQ(scene_->envMaps[0].name, "default_skyonly");
    ASSERT_NE(scene_->smokeMaterial, nullptr);
    // Version 6 has no camera index track here, unlike the scenes of versions 1 to 4 below, which
    // must have one.
    EXPECT_EQ(scene_->cameraIndexTrack, nullptr);
    EXPECT_FALSE(os_->Logged("!!!error"));
}

// The small scenes of versions 1 to 4, loaded from a copy: these versions build level-of-detail
// caches, which must already be there and stay as generated.
TEST_F(QxcSceneGenerator, GeneratedEarlyVersionScenesLoad) {
    const struct {
        const char* scene;
        std::int32_t version;
        std::size_t actors;
        std::size_t geometries;
        std::size_t materials;
    } kScenes[] = {
        // Each torch of version 1 is an actor of its own with a flame and a glow geometry; the
        // glow, torch and planar-reflection materials join the stone.
        {"v1", 1, 3, 7, 4},
        // The particle geometry; motion-blur, planar-reflection, smoke and steam materials.
        {"v2", 2, 1, 4, 5},
        // Lens-flare, spark and billboard geometry; five special materials.
        {"v3", 3, 1, 6, 6},
        // And the barrel's bezier lid.
        {"v4", 4, 1, 7, 6},
    };
    for (const auto& row : kScenes) {
        SCOPED_TRACE(row.scene);
        FreeScene();
        os_->ClearLines();
        const fs::path copy = folder_.Path() / "copies" / row.scene;
        fs::create_directories(copy);
        fs::copy(fs::path(QXC_GENERATED_SCENES) / row.scene, copy, fs::copy_options::recursive);
        // Taken before loading, so that the loop at the end can tell whether the loader changed a
        // mesh or its cache.
        const auto before = TreeBytes(copy);
        ASSERT_EQ(Load(copy, row.version), QXC_OK);
        EXPECT_EQ(progress_, 0.3f);
        EXPECT_EQ(scene_->actors.size(), row.actors);
        EXPECT_EQ(scene_->rooms.size(), 1u);
        EXPECT_EQ(scene_->rooms[0]->meshes.size(), 2u);
        EXPECT_EQ(scene_->geometries.size(), row.geometries);
        EXPECT_EQ(scene_->materials.size(), row.materials);
        EXPECT_NE(scene_->cameraIndexTrack, nullptr);
        EXPECT_FALSE(os_->Logged("!!!error"));
        EXPECT_FALSE(os_->Logged("Warning"));
        for (const auto& [name, bytes] : before) {
            if (name.starts_with("meshes/")) {
                // at() throws when a file of the snapshot has gone, which fails the test just as
                // changed bytes do.
                EXPECT_EQ(bytes, TreeBytes(copy).at(name)) << name;
            }
        }
    }
}

TEST_F(QxcSceneGenerator, SameSourcesGiveTheSameBytesAndStaySmall) {
    for (const char* scene : {"scene5", "v1", "v2", "v3", "v4", "v6", "v8"}) {
        SCOPED_TRACE(scene);
        const fs::path source = fs::path(QXC_SCENE_SOURCES) / scene;
        // Two runs into separate folders show that the output does not depend on the run or the
        // target path. The comparison with the built tree then shows that the tree matches the
        // present sources. The last argument, 0, adds no rooms.
        SceneGen::GenerateScene(source, folder_.Path() / scene / "first", 0);
        SceneGen::GenerateScene(source, folder_.Path() / scene / "second", 0);
        const auto first = TreeBytes(folder_.Path() / scene / "first");
        EXPECT_EQ(first, TreeBytes(folder_.Path() / scene / "second"));
        EXPECT_EQ(first, TreeBytes(fs::path(QXC_GENERATED_SCENES) / scene));
        // binaries.txt is the generator's input and must not be copied into the scene.
        EXPECT_FALSE(first.count("binaries.txt"));
    }
    // The authored scenes; the shipped scene beside them is another generator's.
    std::uintmax_t total = 0;
    // Adds up the files of all scenes except those whose path starts with scene5_shipped; together
    // they must stay below 1 MiB, 1,048,576 bytes.
    for (const auto& [name, bytes] : TreeBytes(QXC_GENERATED_SCENES)) {
        if (name.rfind("scene5_shipped", 0) != 0) {
            total += bytes.size();
        }
    }
    EXPECT_LT(total, 1024u * 1024u);
}

TEST_F(QxcSceneGenerator, ScaleAddsRooms) {
    SceneGen::GenerateScene(fs::path(QXC_SCENE_SOURCES) / "v8", folder_.Path() / "large", 20);
    ASSERT_EQ(Load(folder_.Path() / "large"), QXC_OK);
    // Each step of the scale adds one room and one geometry to the version 8 scene: 2 + 20 = 22
    // rooms and 8 + 20 = 28 geometries.
    EXPECT_EQ(scene_->rooms.size(), 22u);
    EXPECT_EQ(scene_->geometries.size(), 28u);
}

TEST_F(QxcSceneGenerator, LevelOfDetailCacheIsWhatLoadingComputesAndBezierPatchesRead) {
    folder_.Write("source/binaries.txt", "sphere meshes/ball 0 0 0 1 12 8\n"
                                         "lod meshes/ball 100\n"
                                         "bezier bezier_meshes/patch 0 0 0 3 1\n");
    SceneGen::GenerateScene(folder_.Path() / "source", folder_.Path() / "out", 0);
    File::SetWorkingDirectory((folder_.Path() / "out").string());
    File::SetWritePath((folder_.Path() / "written").string());

    // Version 1 geometry builds its second index list through the cache.
    auto readBall = [] {
        // A new mesh for every call, so the second reading cannot profit from index lists left by
        // the first.
        Mesh3 ball("meshes/ball");
        AssetFile file("meshes/ball", true);
        EXPECT_TRUE(ReadMesh3File(1, ball, nullptr, file));
        return ball.indexBuffers[1];
    };
    const std::vector<std::uint16_t> cached = readBall();
    std::ifstream in(folder_.Path() / "out/meshes/ball.lod", std::ios::binary);
    // The cache file is a 32-bit count followed by that many 16-bit indices. Starting at 0 means
    // that an unreadable file gives an empty list, which the checks below refuse.
    std::uint32_t count = 0;
    in.read(reinterpret_cast<char*>(&count), 4);
    std::vector<std::uint16_t> written(count);
    in.read(reinterpret_cast<char*>(written.data()), 2 * static_cast<std::streamsize>(count));
    EXPECT_EQ(cached, written);
    EXPECT_FALSE(cached.empty());
    // A grid of 12 by 8 cells with two triangles each has 12 * 8 * 6 = 576 indices; the reduced
    // list must be shorter.
    EXPECT_LT(cached.size(), 12u * 8u * 6u);
    // With the generated cache gone, the reader has to work out the list itself, and it must
    // arrive at the same one.
    fs::remove(folder_.Path() / "out/meshes/ball.lod");
    EXPECT_EQ(readBall(), cached);

    Mesh3 patch("bezier_meshes/patch");
    AssetFile file("bezier_meshes/patch", true);
    ASSERT_TRUE(ReadBezierMeshFile(patch, file));
    EXPECT_EQ(patch.positions.size(), 16u);
    EXPECT_EQ(patch.indexBuffers[0].size(), 16u);
    // The 16 points form a 4 x 4 grid, where point 5 is row 1, column 1: an inner control point,
    // expected at height 1.
    EXPECT_FLOAT_EQ(patch.positions[5].y, 1.0f);
    EXPECT_FALSE(os_->Logged("!!!error"));
}

TEST_F(QxcSceneGenerator, BadSourceLinesAreRefused) {
    // One faulty line per pass: among them are paths that leave the output folder, missing or
    // surplus numbers, text or a fraction where a whole number belongs, and values out of range.
    // The 300 by 300 sphere would need about 90,000 vertices, more than 16-bit indices can
    // address.
    for (const std::string line :
         {"quad ../outside 0 0 0", "track animations/t 1 2", "cube meshes/c 0 0 0", "png /abs.png 1 2 3",
          "png images/p.png 1 2 x", "box meshes/b 0 0 0 1 1", "sphere meshes/s 0 0 0 1 2 2",
          "sphere meshes/s 0 0 0 1 300 300", "sphere meshes/s 0 0 0 1 8.5 4", "steps animations/t 5 0 1 1",
          "steps animations/t 0 0 5000", "ramp animations/t 5 0 5 1", "cubemap ibl.pvr 0",
          "flipbook_color images/a.png 2000", "lod meshes/none 100", "bezier bezier_meshes/p 0 0 0 1",
          "skinned_box meshes/s 0 0 0 1 1 1", "pvr3_blocks images/a.pvr 5 8 1 2 3",
          "pvr3_blocks images/a.pvr 7 6 1 2 3"}) {
        SCOPED_TRACE(line);
        const fs::path source = folder_.Path() / "bad";
        // Clears the previous line's folder, so that the exception can only come from the line
        // under test; removing a folder that does not exist is no error.
        fs::remove_all(source);
        folder_.Write("bad/binaries.txt", line + "\n");
        EXPECT_THROW(SceneGen::GenerateScene(source, folder_.Path() / "out", 0), std::runtime_error);
    }
    // The first line's ../outside, taken from out, would land here. The throw alone would not show
    // that nothing had been written before it.
    EXPECT_FALSE(fs::exists(folder_.Path() / "outside"));
    EXPECT_THROW(SceneGen::GenerateScene(folder_.Path() / "none", folder_.Path() / "out", 0), std::runtime_error);
}

} // namespace
