/*
 * Creates one mesh through each of the two base-class interfaces of Scene5MeshFactory and expects
 * a VTRL::Scene5Mesh under the given parent both times. The sizes of the scene's material and
 * geometry lists are taken before the calls and compared at the end, so a factory that registered
 * its meshes there would fail.
 */
#include "scene5/scene5_mesh_factory.h"

#include <gtest/gtest.h>

#include "qxc/testing/test_scene.h"

namespace {

TEST(Scene5MeshFactoryTest, CreatesSceneMeshesUnderTheParentOnly)
{
    QXC::Testing::TestScene scene;
    const size_t materials = scene.materials.size();
    const size_t geometries = scene.geometries.size();
    VTRL::Scene5MeshFactory factory;
    QXC::Node parent("parent", QXC::OBJECT_ACTOR, nullptr, nullptr);

    QXC::FactoryBase& as_node_factory = factory;
    QXC::Object* created = as_node_factory.Create("lamp", &parent, nullptr);
    auto* mesh = dynamic_cast<VTRL::Scene5Mesh*>(created);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetType(), QXC::OBJECT_MESH_NODE);
    EXPECT_EQ(mesh->GetName(), "lamp");
    EXPECT_EQ(mesh->parent, &parent);
    EXPECT_EQ(mesh->emissive_intensity, 0.0f);
    EXPECT_EQ(mesh->fire_time, 0.0f);
    EXPECT_EQ(mesh->time_offset_ms, 0);
    EXPECT_EQ(mesh->dither_fade, -1.0f);

    QXC::MeshFactory& as_mesh_factory = factory;
    QXC::Mesh* second = as_mesh_factory.Create("shade", &parent, nullptr);
    EXPECT_NE(dynamic_cast<VTRL::Scene5Mesh*>(second), nullptr);
    // Children are expected in creation order, so the mesh made through FactoryBase stands before
    // the one made through MeshFactory.
    EXPECT_EQ(parent.children, (std::vector<QXC::Node*>{mesh, second}));
    // The scene's lists are the caller's business.
    EXPECT_EQ(scene.materials.size(), materials);
    EXPECT_EQ(scene.geometries.size(), geometries);
}

}  // namespace
