/*
 * Checks the order of meshes inside the culler's buckets for three filters: the main filter, the
 * shadow filter and the flag-driven test filter. The fixture places the camera at the origin
 * looking along -z inside one large room, so a mesh's distance is simply its negated z coordinate.
 * Meshes are added out of order, one cull is run, and the names are read back bucket by bucket
 * without sorting them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxc/actor.h"
#include "qxc/material.h"
#include "qxc/testing/recording_os.h"
#include "qxc/xroom.h"
#include "scene5/frustum_cull.h"
#include "scene5/mesh.h"
#include "scene5/mesh_filter.h"
#include "scene5/scene5_mesh.h"
#include "scene5/testing/cull_scene.h"

namespace VTRL::testing {
namespace {

using Names = std::vector<std::string>;
using Testing::BoxAround;
using Testing::CameraLookingAt;

// Keeps the bucket's order, which is what these tests compare.
Names NamesOf(const std::vector<Mesh*>& bucket)
{
    Names names;
    for (const Mesh* mesh : bucket)
        names.push_back(mesh->GetName());
    return names;
}

class FrustumCullSortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        FrustumCull::ResetInstanceCounter();
        room = s.AddRoom("only", BoxAround({0.0f, 0.0f, 0.0f}, {100.0f, 100.0f, 100.0f}));
    }

    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    QXC::Material* AddMaterial(const std::string& name, int32_t opacity_mode)
    {
        auto* material = new QXC::Material(name);
        material->opacityMode = opacity_mode;
        s.scene.materials.push_back(material);
        return material;
    }

    // A scene mesh of the room at the distance along -z, with the material.
    Scene5Mesh* AddSceneMesh(const std::string& name, float distance, QXC::Material* material, uint32_t flags = 0)
    {
        auto* mesh = new Scene5Mesh(name, nullptr, nullptr);
        mesh->box = BoxAround({0.0f, 0.0f, -distance}, {0.5f, 0.5f, 0.5f});
        // Box centre and centroid coincide here, so the sort distance is the same whichever of the
        // two is used.
        mesh->centre = mesh->box.GetCenter();
        mesh->flags = flags;
        mesh->currentMaterial = material;
        room->meshes.push_back(mesh);
        return mesh;
    }

    const QXC::Camera camera = CameraLookingAt({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
    Testing::CullScene s;
    QXC::Testing::RecordingOS* os = nullptr;
    QXC::XRoom* room = nullptr;
};

TEST_F(FrustumCullSortTest, MainFilterBlendedBucketBackToFrontOthersFrontToBack)
{
    QXC::Material* opaque = AddMaterial("opaque", QXC::Material::OPACITY_OPAQUE);
    QXC::Material* tested = AddMaterial("tested", QXC::Material::OPACITY_ALPHA_TEST);
    QXC::Material* blended = AddMaterial("blended", QXC::Material::OPACITY_ALPHA_BLEND);
    AddSceneMesh("opaque_20", 20.0f, opaque);
    AddSceneMesh("blend_10", 10.0f, blended);
    AddSceneMesh("opaque_5", 5.0f, opaque);
    AddSceneMesh("blend_30", 30.0f, blended);
    AddSceneMesh("tested_15", 15.0f, tested);
    AddSceneMesh("tested_3", 3.0f, tested);
    AddSceneMesh("blend_20", 20.0f, blended);
    // Equal keys keep the order in which the meshes were found.
    AddSceneMesh("opaque_5_second", 5.0f, opaque);

    Scene5MainMeshFilter filter;
    FrustumCull culler(&s.scene, &filter);
    culler.Cull(camera);
    // An assertion, since the lines below index buckets up to 3 and would read past the end of a
    // shorter list.
    ASSERT_EQ(culler.buckets.size(), 4u);
    EXPECT_EQ(NamesOf(culler.buckets[0]), (Names{"opaque_5", "opaque_5_second", "opaque_20"}));
    EXPECT_TRUE(culler.buckets[1].empty());
    EXPECT_EQ(NamesOf(culler.buckets[2]), (Names{"tested_3", "tested_15"}));
    EXPECT_EQ(NamesOf(culler.buckets[3]), (Names{"blend_30", "blend_20", "blend_10"}));
}

// Opacity is compared before distance: tested_1 and tested_2 are the nearest casters, yet they
// follow opaque_9. Within each group the nearer mesh comes first.
TEST_F(FrustumCullSortTest, ShadowBucketPutsAlphaTestedCastersLast)
{
    QXC::Material* opaque = AddMaterial("opaque", QXC::Material::OPACITY_OPAQUE);
    QXC::Material* tested = AddMaterial("tested", QXC::Material::OPACITY_ALPHA_TEST);
    constexpr uint32_t kCaster = 1;
    AddSceneMesh("tested_2", 2.0f, tested, kCaster);
    AddSceneMesh("opaque_9", 9.0f, opaque, kCaster);
    AddSceneMesh("tested_1", 1.0f, tested, kCaster);
    AddSceneMesh("opaque_4", 4.0f, opaque, kCaster);
    // Flags 0 lack the caster bit, so the shadow filter leaves this mesh out.
    AddSceneMesh("not_a_caster", 3.0f, opaque);

    Scene5ShadowMeshFilter filter;
    FrustumCull culler(&s.scene, &filter);
    culler.Cull(camera);
    ASSERT_EQ(culler.buckets.size(), 1u);
    EXPECT_EQ(NamesOf(culler.buckets[0]), (Names{"opaque_4", "opaque_9", "tested_1", "tested_2"}));
}

TEST_F(FrustumCullSortTest, RoomMeshesSortByVertexCentroidActorMeshesByBoxCentre)
{
    Testing::FlagsMeshFilter filter;
    // A room mesh whose box is near but whose vertices lie mostly far away.
    Mesh* lopsided = s.AddMesh(room, "room_lopsided", BoxAround({0.0f, 0.0f, -5.0f}, {0.5f, 0.5f, 0.5f}));
    // Sorting by the box would put this mesh at 5, ahead of everything; by the centroid it comes
    // at 50, after room_20.
    lopsided->centre = QXC::Vector3(0.0f, 0.0f, -50.0f);
    s.AddMesh(room, "room_20", BoxAround({0.0f, 0.0f, -20.0f}, {0.5f, 0.5f, 0.5f}));
    // Listed by no room, so the actor is reached through the scene's own list and the test against
    // the camera.
    QXC::Actor* actor = s.AddActor("actor", BoxAround({0.0f, 0.0f, -20.0f}, {20.0f, 20.0f, 20.0f}));
    Mesh* actor_mesh = s.AddActorMesh(actor, "actor_10", BoxAround({0.0f, 0.0f, -10.0f}, {0.5f, 0.5f, 0.5f}));
    // The opposite case: the centroid at 100 would put the actor's mesh last, while its box centre
    // at 10 puts it first.
    actor_mesh->centre = QXC::Vector3(0.0f, 0.0f, -100.0f);

    FrustumCull culler(&s.scene, &filter);
    culler.Cull(camera);
    EXPECT_EQ(NamesOf(culler.buckets[0]), (Names{"actor_10", "room_20", "room_lopsided"}));
}

}  // namespace
}  // namespace VTRL::testing
