/*
 * Checks how a scene collects its environment maps, links them to room meshes and colours their
 * faces, and covers two steps that prepare room data: scaling texture coordinates and building the
 * top-down matrix. ReadEnvMaps fills the list first, since the link and colour readers look its
 * names up. The tests place rooms, meshes and boxes directly in the scene instead of loading a
 * whole one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxc/math_utils.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/xroom.h"
#include "scene_file_fixture.h"

namespace {

using namespace QXC;

class QxcEnvironmentMaps : public QXC::Testing::SceneFileFixture {
protected:
    // The depth range switch is not held by the scene, so it is put back here; otherwise the last
    // value set by TopDownSceneMatrix would carry over into later tests.
    void TearDown() override {
        SetZeroToOneDepth(false);
        SceneFileFixture::TearDown();
    }
    // The first call creates the room and later calls add to the same one. The room's list takes
    // the raw pointer.
    Mesh* AddRoomMesh(const std::string& name) {
        if (scene_->rooms.empty()) {
            scene_->rooms.push_back(new XRoom("xRoom1"));
        }
        auto* mesh = new Mesh(name, nullptr, nullptr);
        scene_->rooms[0]->meshes.push_back(mesh);
        return mesh;
    }
    static std::string Translation(float x, float y, float z) {
        return " 1 0 0 0 0 1 0 0 0 0 1 0 " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) +
               " 1";
    }
};

TEST_F(QxcEnvironmentMaps, DefaultSkyOnlyForVersions6And7) {
    for (std::int32_t version = 0; version <= 10; ++version) {
        SCOPED_TRACE(version);
        UseVersion(version);
        scene_->AddDefaultEnvMap();
        const bool expected = version == 6 || version == 7;
        ASSERT_EQ(scene_->envMaps.size(), expected ? 1u : 0u);
        if (expected) {
            EXPECT_EQ(scene_->envMaps[0].name, "default_skyonly");
            EXPECT_EQ(scene_->envMaps[0].position.x, 0.0f);
            EXPECT_EQ(scene_->envMaps[0].faceColors[5].z, 0.0f);
        }
    }
}

TEST_F(QxcEnvironmentMaps, MapsLinksAndColours) {
    Mesh* floor = AddRoomMesh("big_floor_01");
    Mesh* wall = AddRoomMesh("wall");
    Write("envmaps.txt", "sky" + Translation(5, 6, 7) + "\nwater" + Translation(1, 1, 1) + "\nsky" +
                             Translation(8, 9, 10) + "\n");
    // The first line matches and resolves to the second sky, index 2. The other two name a map and
    // a mesh that do not exist; they change nothing and log nothing, unlike the unknown name in
    // the colour file.
    Write("cubelinks.txt", "sky floor\nunknown wall\nwater nomesh\n");
    std::string colours = "sky";
    // Six faces of three components take 18 numbers, so face 0 starts with 1 and face 5 ends with
    // 18.
    for (int i = 1; i <= 18; ++i) {
        colours += " " + std::to_string(i);
    }
    Write("cubemap_colors.txt", colours + "\nghost 1 2 3\n");
    scene_->AddDefaultEnvMap();
    EXPECT_EQ(scene_->ReadEnvMaps(), QXC_OK);
    EXPECT_EQ(scene_->ReadCubeLinks(), QXC_OK);
    EXPECT_EQ(scene_->ReadCubeMapColors(), QXC_OK);

    ASSERT_EQ(scene_->envMaps.size(), 3u);
    EXPECT_EQ(scene_->envMaps[0].position.y, 6.0f);
    EXPECT_EQ(scene_->envMaps[2].position.x, 8.0f);
    EXPECT_EQ(scene_->envMaps[2].position.z, 10.0f);
    // Found by a fragment of its name; the later map of the name wins.
    EXPECT_EQ(floor->envMapIndex, 2);
    EXPECT_EQ(wall->envMapIndex, 0);
    EXPECT_EQ(scene_->envMaps[2].faceColors[0].x, 1.0f);
    EXPECT_EQ(scene_->envMaps[2].faceColors[5].z, 18.0f);
    EXPECT_EQ(scene_->envMaps[0].faceColors[0].x, 0.0f);
    EXPECT_EQ(os_->Lines(), std::vector<std::string>{"Error in cubemap_colors.txt! Can not find envmap: ghost"});
}

// Two meshes share one geometry, so a loop over meshes that scaled each time would turn (1, 1)
// into (4, 9) instead of (2, 3). Set 1 must keep its values.
TEST_F(QxcEnvironmentMaps, TextureCoordinatesScaledOncePerGeometry) {
    auto* shared = new Mesh3("meshes/shared");
    shared->texCoords[0] = {{1.0f, 1.0f}, {0.5f, 2.0f}};
    shared->texCoords[1] = {{1.0f, 1.0f}};
    shared->texCoordScale[0] = 2.0f;
    shared->texCoordScale[1] = 3.0f;
    scene_->geometries.push_back(shared);
    AddRoomMesh("a")->geometry = shared;
    AddRoomMesh("b")->geometry = shared;
    scene_->ScaleTextureCoordinates();
    EXPECT_EQ(shared->texCoords[0][0].x, 2.0f);
    EXPECT_EQ(shared->texCoords[0][0].y, 3.0f);
    EXPECT_EQ(shared->texCoords[0][1].x, 1.0f);
    EXPECT_EQ(shared->texCoords[0][1].y, 6.0f);
    EXPECT_EQ(shared->texCoords[1][0].x, 1.0f);
    EXPECT_EQ(shared->texCoords[1][0].y, 1.0f);
}

TEST_F(QxcEnvironmentMaps, TopDownSceneMatrix) {
    scene_->BuildTopDownSceneMatrix();
    EXPECT_TRUE(scene_->topDownSceneMatrix == Matrix4x4()) << "identity without rooms";

    scene_->sceneBox = AABB(Vector3(0, 0, 0), Vector3(2, 4, 6));
    for (bool zeroToOne : {false, true}) {
        SCOPED_TRACE(zeroToOne);
        SetZeroToOneDepth(zeroToOne);
        scene_->BuildTopDownSceneMatrix();
        const Matrix4x4& m = scene_->topDownSceneMatrix;
        // Box corners to the unit square, depth into [-1, 0] before the quarter turn about x
        // that takes (x, y, z) to (x, -z, y).
        const Vector4 low = m * Vector4(0, 0, 0, 1);
        const Vector4 high = m * Vector4(2, 4, 6, 1);
        const Vector4 middle = m * Vector4(1, 2, 3, 1);
        EXPECT_NEAR(low.x, 0.0f, 1e-6f);
        EXPECT_NEAR(low.y, 1.0f, 1e-6f);
        EXPECT_NEAR(low.z, 0.0f, 1e-6f);
        EXPECT_NEAR(high.x, 1.0f, 1e-6f);
        EXPECT_NEAR(high.y, 0.0f, 1e-6f);
        EXPECT_NEAR(high.z, 1.0f, 1e-6f);
        EXPECT_NEAR(middle.y, 0.5f, 1e-6f);
        EXPECT_NEAR(middle.w, 1.0f, 1e-6f);
    }
}

} // namespace
