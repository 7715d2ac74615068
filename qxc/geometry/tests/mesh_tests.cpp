/*
 * Checks a mesh node from construction through to its bounding box. The first tests fix the state
 * right after construction, the next ones change it through setters and a factory, and the last
 * ones lend the node vertex positions and a world matrix and compare the box and centre it works
 * out. The box tests write the geometry pointer straight into the node's field.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxc/actor.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/mesh_factory.h"

namespace {

using QXC::Mesh;
using QXC::Mesh3;
using QXC::Vector3;

TEST(QxcMesh3, StartsEmptyWithItsName) {
    Mesh3 g("meshes/rock");
    EXPECT_EQ(g.useCount, 1u);
    EXPECT_EQ(g.name, "meshes/rock");
    for (const Mesh3::AttributeDescriptor& d : g.attributeDescriptors) {
        EXPECT_EQ(d.value0, 0u);
        EXPECT_EQ(d.value1, 0u);
        EXPECT_EQ(d.flag, 0u);
        EXPECT_EQ(d.value2, 0u);
    }
    for (const auto& set : g.texCoords) {
        EXPECT_TRUE(set.empty());
    }
    EXPECT_TRUE(g.positions.empty() && g.normals.empty() && g.tangents.empty() && g.colors.empty());
    EXPECT_TRUE(g.jointWeights.empty() && g.jointIndices.empty() && g.joints.empty());
    EXPECT_TRUE(g.indexBuffers[0].empty() && g.indexBuffers[1].empty());
    EXPECT_TRUE(g.skinPalette.empty() && g.secondSkinPalette.empty() && g.jointMatrices.empty());
    EXPECT_EQ(g.reserved0 + g.reserved1 + g.reserved2 + g.reserved3 + g.reserved4, 0u);
    EXPECT_EQ(g.texCoordScale[0], 1.0f);
    EXPECT_EQ(g.texCoordScale[1], 1.0f);
    EXPECT_EQ(g.texCoordScale[2], 1.0f);
    EXPECT_EQ(g.uploadedIndexCount, 0u);
}

TEST(QxcMesh, StartsWithAnEmptyBoxAndNoReferences) {
    Mesh m("wall", nullptr, nullptr);
    EXPECT_EQ(m.GetType(), QXC::OBJECT_MESH_NODE);
    EXPECT_EQ(m.GetParameterFilename(), "meshes/wall");
    // The empty box is taken from a default AABB instead of literal numbers, so the test holds
    // whatever values stand for empty.
    EXPECT_EQ(m.box.min, QXC::AABB().min);
    EXPECT_EQ(m.box.max, QXC::AABB().max);
    EXPECT_EQ(m.reserved0, 0u);
    EXPECT_EQ(m.flags, 0u);
    EXPECT_EQ(m.centre, Vector3());
    EXPECT_EQ(m.geometry, nullptr);
    for (Mesh3* level : m.geometryLevels) {
        EXPECT_EQ(level, nullptr);
    }
    EXPECT_EQ(m.currentMaterial, nullptr);
    EXPECT_EQ(m.materials[0], nullptr);
    EXPECT_EQ(m.materials[1], nullptr);
    EXPECT_TRUE(m.reservedText.empty());
    EXPECT_EQ(m.engineId, -1);
    EXPECT_EQ(m.engineColor, Vector3());
    EXPECT_EQ(m.envMapIndex, 0);
    EXPECT_EQ(m.room, nullptr);
    EXPECT_EQ(m.reserved1, 0u);
    EXPECT_EQ(m.instanceGroup, nullptr);

    QXC::MeshInstanceGroup group;
    EXPECT_EQ(group.geometry, nullptr);
    EXPECT_EQ(group.material, nullptr);
    EXPECT_EQ(group.engineValues[0] + group.engineValues[1] + group.engineValues[2], 0u);
    EXPECT_TRUE(group.members.empty());
    EXPECT_EQ(group.reserved, 0u);
    EXPECT_EQ(group.engineIndex, -1);
}

// Labels are joined with a bar in the order they were set, while GetName keeps returning the bare
// name. With a parent, the parent's name comes first, so "n" labelled "a" under "room" reads
// "room|n|a".
TEST(QxcMesh, LabelsAccumulateBehindTheName) {
    Mesh n("n", nullptr, nullptr);
    n.SetLabel("a");
    n.SetLabel("b");
    EXPECT_EQ(n.GetLabel(), "n|a|b");
    EXPECT_EQ(n.GetName(), "n");
    QXC::Node parent("room", QXC::OBJECT_ROOM, nullptr, nullptr);
    Mesh* child = new Mesh("n", &parent, nullptr);
    child->SetLabel("a");
    EXPECT_EQ(child->GetLabel(), "room|n|a");
}

TEST(QxcMesh, MaterialSelection) {
    // Only the addresses matter here.
    alignas(8) char storage[2] = {};
    auto* first = reinterpret_cast<QXC::Material*>(&storage[0]);
    auto* second = reinterpret_cast<QXC::Material*>(&storage[1]);
    Mesh m("m", nullptr, nullptr);
    m.SetMaterials(first, second);
    EXPECT_EQ(m.materials[0], first);
    EXPECT_EQ(m.materials[1], second);
    EXPECT_EQ(m.currentMaterial, first);
    m.SelectMaterial(1);
    EXPECT_EQ(m.currentMaterial, second);
    // There are two material slots, so index 2 is out of range and must leave the earlier choice
    // in place, not clear it.
    m.SelectMaterial(2);
    EXPECT_EQ(m.currentMaterial, second);
    m.SelectMaterial(0);
    EXPECT_EQ(m.currentMaterial, first);
}

TEST(QxcMesh, DefaultFactoryAttachesTheNodeToParentAndActor) {
    QXC::Actor actor("statue", false);
    actor.root = new QXC::Node("root", QXC::OBJECT_ACTOR, nullptr, &actor);
    QXC::DefaultMeshNodeFactory factory;
    // One factory object is reached through two base types. The object interface returns a plain
    // Object, hence the cast below, while the mesh interface returns a Mesh directly.
    QXC::FactoryBase& asObjectFactory = factory;
    QXC::MeshFactory& asMeshFactory = factory;
    QXC::Object* object = asObjectFactory.Create("head", actor.root, &actor);
    Mesh* mesh = asMeshFactory.Create("arm", actor.root, &actor);
    auto* head = dynamic_cast<Mesh*>(object);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->GetType(), QXC::OBJECT_MESH_NODE);
    EXPECT_EQ(head->parent, actor.root);
    EXPECT_EQ(mesh->parent, actor.root);
    EXPECT_EQ(head->GetLabel(), "root|head");
    // Both lists are compared in creation order, so a factory call has to append its node once to
    // the parent and once to the actor.
    EXPECT_EQ(actor.root->children, (std::vector<QXC::Node*>{head, mesh}));
    EXPECT_EQ(actor.meshes, (std::vector<QXC::Node*>{head, mesh}));
}

void ExpectVectorNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

TEST(QxcMesh, StaticBoxOfTheWorldPositions) {
    // m[12] to m[14] hold the translation. The turn sends (x, y, z) to (-y, x, z) and leaves the
    // translation at (10, 0, -5), so the point (0, 1, 3) ends at (9, 0, -2).
    QXC::Matrix4x4 turned;
    turned.m[12] = 10;
    turned.m[13] = 0;
    turned.m[14] = -5;
    turned.Rotate(90.0f, Vector3(0, 0, 1), false);  // x goes to y
    struct Case {
        const char* name;
        std::vector<Vector3> positions;
        QXC::Matrix4x4 world;
        Vector3 min;
        Vector3 max;
        Vector3 centre;
    };
    // The centre is the average of the transformed vertices, not the middle of the box: in the
    // first case the x values 10, 10 and 9 average to 29/3, while the box middle is 9.5. An axis
    // with no extent is widened by 0.01 both ways, which is why the single point gets a box 0.02
    // wide.
    const Case cases[] = {
        {"translated and rotated", {{0, 0, 0}, {2, 0, 0}, {0, 1, 3}}, turned, {9, 0, -5}, {10, 2, -2}, {29.0f / 3, 2.0f / 3, -4}},
        {"flat quad", {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, QXC::Matrix4x4(), {-1, -1, -0.01f}, {1, 1, 0.01f}, {0, 0, 0}},
        {"single point", {{1, 2, 3}}, QXC::Matrix4x4(), {0.99f, 1.99f, 2.99f}, {1.01f, 2.01f, 3.01f}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Mesh3 geometry("g");
        geometry.positions = c.positions;
        Mesh m("m", nullptr, nullptr);
        m.geometry = &geometry;
        m.worldTransforms[0] = c.world;
        m.worldTransforms[1].m[12] = 100;  // not used
        m.CalculateStaticAABB();
        ExpectVectorNear(m.box.min, c.min, c.name);
        ExpectVectorNear(m.box.max, c.max, c.name);
        ExpectVectorNear(m.centre, c.centre, c.name);
    }
}

TEST(QxcMesh, StaticBoxWithoutVerticesIsEmpty) {
    Mesh3 empty("empty");
    Mesh m("m", nullptr, nullptr);
    // Stale values make the reset visible: without geometry the call must overwrite both.
    m.box = QXC::AABB(Vector3(1, 1, 1), Vector3(2, 2, 2));
    m.centre = Vector3(4, 4, 4);
    m.CalculateStaticAABB();
    EXPECT_EQ(m.box.min, QXC::AABB().min);
    EXPECT_EQ(m.centre, Vector3());
    // This geometry exists but holds no positions, so there is nothing to average and the result
    // has to match the case without geometry.
    m.geometry = &empty;
    m.CalculateStaticAABB();
    EXPECT_EQ(m.box.min, QXC::AABB().min);
    EXPECT_EQ(m.box.max, QXC::AABB().max);
    EXPECT_EQ(m.centre, Vector3());
}

} // namespace
