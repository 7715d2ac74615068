/*
 * Checks what the scene builds from rooms.txt: rooms, placed meshes, boxes, visibility, instance
 * groups and, once actors are read too, mesh flags. A test lists or writes materials and geometry
 * first, because a line looks both up while it is being read. Something that cannot be found is
 * logged and the read goes on, whereas an unparsable parameter file ends it with an exception.
 * Visibility and instance groups are built after the last line, so an interrupted read has
 * neither.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxc/actor.h"
#include "qxc/io_exception.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/testing/recording_scene_factories.h"
#include "qxc/xroom.h"
#include "scene_file_fixture.h"

namespace {

using namespace QXC;

class QxcRoomFile : public QXC::Testing::SceneFileFixture {
protected:
    // A listed material of that name, found by name before any file is read.
    Material* ListMaterial(const std::string& name) {
        auto* material = new QXC::Testing::RecordingMaterial(name);
        // The scene's list takes the raw pointer; the returned one is for adjusting the material
        // and must not be deleted by the test.
        scene_->materials.push_back(material);
        return material;
    }
    // A room line with a translation.
    static std::string Line(const std::string& node, const std::string& room, const std::string& geometry,
                            const std::string& material, const Vector3& t = Vector3()) {
        // Twelve numbers of an identity transform, then the translation and a closing 1, sixteen
        // in all. The translation therefore lands in m[12] to m[14]: Vector3(0, 5, 0) is read back
        // as m[13] == 5.
        return node + " " + room + " " + geometry + " " + material + " 1 0 0 0 0 1 0 0 0 0 1 0 " +
               std::to_string(t.x) + " " + std::to_string(t.y) + " " + std::to_string(t.z) + " 1\n";
    }
};

TEST_F(QxcRoomFile, RoomsByNameWithBoxesAndVisibility) {
    ListMaterial("stone");
    WriteQuad("a");
    WriteQuad("b", Vector3(10, 0, 0));
    Write("rooms.txt", Line("n1", "xRoom1", "a", "stone") + Line("n2", "xRoom2", "b", "stone") +
                           Line("n3", "xRoom1", "b", "stone", Vector3(0, 5, 0)));
    EXPECT_EQ(scene_->ReadRooms(), QXC_OK);
    ASSERT_EQ(scene_->rooms.size(), 2u);
    XRoom* room1 = scene_->rooms[0];
    XRoom* room2 = scene_->rooms[1];
    EXPECT_EQ(room1->GetName(), "xRoom1");
    // Rooms are numbered in the order in which the file first mentions them.
    EXPECT_EQ(room1->index, 0);
    EXPECT_EQ(room2->index, 1);
    ASSERT_EQ(room1->meshes.size(), 2u);
    EXPECT_EQ(room1->meshes[1]->GetName(), "n3");
    EXPECT_EQ(room1->meshes[1]->room, room1);
    EXPECT_EQ(room1->meshes[1]->userData, room1);
    EXPECT_EQ(room1->meshes[1]->localTransform.m[13], 5.0f);
    // n2 and n3 both use geometry b, and they share one object although they stand in different
    // rooms.
    EXPECT_EQ(room1->meshes[1]->geometry->useCount, 2u);
    // A placed mesh is drawn and boxed where it stands, now and as the previous frame saw it:
    // quads a (0..1) and b (10..11), n3 raised by 5.
    EXPECT_EQ(room1->meshes[1]->worldTransforms[0].m[13], 5.0f);
    EXPECT_EQ(room1->meshes[1]->worldTransforms[1].m[13], 5.0f);
    EXPECT_FLOAT_EQ(room1->meshes[1]->box.min.y, 5.0f);
    EXPECT_FLOAT_EQ(room1->box.min.x, 0.0f);
    // n1 spans 0 to 1 in x and n3 spans 10 to 11, so the room reaches from 0 to 11.
    EXPECT_FLOAT_EQ(room1->box.max.x, 11.0f);
    EXPECT_FLOAT_EQ(room2->box.min.x, 10.0f);
    EXPECT_FLOAT_EQ(scene_->sceneBox.max.x, 11.0f);
    // The top of n3: a quad of height 1 raised by 5.
    EXPECT_FLOAT_EQ(scene_->sceneBox.max.y, 6.0f);
    const std::vector<std::vector<std::uint8_t>> diagonal{{1, 0}, {0, 1}};
    // Reading the file lets a room see just itself. Sight between rooms has to be added
    // afterwards.
    EXPECT_EQ(scene_->roomVisibility, diagonal);
    EXPECT_EQ(scene_->FindNode("n3"), room1->meshes[1]);
    // Searches node names for a part: of n1, n2 and n3, only n2 contains a 2.
    EXPECT_EQ(scene_->FindNodeContaining("2"), room2->meshes[0]);
    EXPECT_EQ(scene_->FindNode("none"), nullptr);
}

TEST_F(QxcRoomFile, PlacementByMaterialAndRoomName) {
    ListMaterial("plain");
    ListMaterial("hider")->isOccluder = true;
    WriteImage("rock.png");
    Write("materials/tiled", "color rock.png 2 3 0 0\n");
    WriteQuad("q");
    // A second geometry is needed because the texture scale is stored on the geometry. Tiling q
    // would change the other four meshes as well.
    WriteQuad("t");
    Write("rooms.txt", Line("occ", "xRoom1", "q", "hider", Vector3(0, 0, 7)) + Line("sky", "xSkyDome", "q", "plain") +
                           Line("irr", "xIrradiance1", "q", "plain") + Line("lost", "elsewhere", "q", "plain") +
                           Line("tile", "xRoom1", "t", "tiled"));
    scene_->ReadRooms();
    ASSERT_EQ(scene_->occluderMeshes.size(), 1u);
    Mesh* occ = scene_->occluderMeshes[0];
    EXPECT_EQ(occ->worldTransforms[0].m[14], 7.0f);
    // 7 is the translation, and the box reaches 0.01 further down than the placed quad.
    EXPECT_FLOAT_EQ(occ->box.min.z, 7.0f - 0.01f);
    ASSERT_EQ(scene_->skyMeshes.size(), 1u);
    EXPECT_EQ(scene_->skyMeshes[0]->GetName(), "sky");
    ASSERT_EQ(scene_->irradianceMeshes.size(), 1u);
    EXPECT_FLOAT_EQ(scene_->irradianceMeshes[0]->box.max.x, 1.0f);
    // The occluder does not make a room; the tiled mesh does.
    ASSERT_EQ(scene_->rooms.size(), 1u);
    ASSERT_EQ(scene_->rooms[0]->meshes.size(), 1u);
    Mesh3* geometry = scene_->rooms[0]->meshes[0]->geometry;
    // 2 and 3 come from the color line of the tiled material, so placing a mesh copies the scale
    // of slot 0 to its geometry. Slot 1 has no texture here and its scale stays 0.
    EXPECT_EQ(geometry->texCoordScale[0], 2.0f);
    EXPECT_EQ(geometry->texCoordScale[1], 3.0f);
    EXPECT_EQ(geometry->texCoordScale[2], 0.0f);
    ASSERT_EQ(scene_->textures.size(), 1u);
    EXPECT_EQ(scene_->rooms[0]->meshes[0]->currentMaterial->textures[0], scene_->textures[0]);
    EXPECT_EQ(scene_->FindNode("lost"), nullptr);
    // Five lines, five nodes: lost is created as well, and is then not placed because its room
    // name matches no known kind.
    EXPECT_EQ(scene_->meshFactory.names.size(), 5u);
}

TEST_F(QxcRoomFile, MissingMaterialAndGeometry) {
    WriteQuad("q");
    Write("rooms.txt", Line("n1", "xRoom1", "q", "absent") + Line("n2", "xRoom1", "gone", "absent"));
    scene_->ReadRooms();
    // No material at all: a missing_mat fallback becomes material 0.
    ASSERT_FALSE(scene_->materials.empty());
    EXPECT_EQ(scene_->materials[0]->GetName(), "missing_mat");
    // A name that failed is not remembered, so absent is requested four times over the two lines.
    // missing_mat is made once and then serves as material 0.
    EXPECT_EQ(scene_->materialFactory.names, (std::vector<std::string>{"absent", "missing_mat", "absent", "absent", "absent"}));
    EXPECT_EQ(os_->CountOf("!!!error: material not found for q\n"), 1);
    EXPECT_EQ(os_->CountOf("!!!error: material not found for gone\n"), 1);
    EXPECT_EQ(os_->CountOf("!!!error: mesh not found for meshes/gone\n"), 1);
    EXPECT_EQ(os_->CountOf("!!!error: a model is referencing a mesh file that is not found (pls check /meshes "
                           "dir): gone\n"),
              1);
    ASSERT_EQ(scene_->rooms.size(), 1u);
    // The two failures end differently: n1 lacks a material and is placed with the fallback, while
    // n2 lacks its geometry and is dropped.
    ASSERT_EQ(scene_->rooms[0]->meshes.size(), 1u);
    EXPECT_EQ(scene_->rooms[0]->meshes[0]->currentMaterial, scene_->materials[0]);
    EXPECT_EQ(scene_->FindNode("n2"), nullptr);
}

// A material whose parameter file does not parse raises IOException out of the reader; the
// mesh node of that line is destroyed, the ones placed before it stay.
TEST_F(QxcRoomFile, UnparsableMaterialParametersEndTheReadWithoutTheLinesMesh) {
    WriteQuad("q");
    WriteMaterial("plain");
    WriteMaterial("broken");
    Write("materials/broken.json", "{ not json");
    Write("rooms.txt", Line("n1", "xRoom1", "q", "plain") + Line("n2", "xRoom1", "q", "broken") +
                           Line("n3", "xRoom1", "q", "plain"));
    try {
        scene_->ReadRooms();
        ADD_FAILURE() << "no exception";
    } catch (const IOException& error) {
        EXPECT_NE(std::string(error.what()).find("Can not parse: materials/broken.json"), std::string::npos)
            << error.what();
    }
    ASSERT_EQ(scene_->rooms.size(), 1u);
    ASSERT_EQ(scene_->rooms[0]->meshes.size(), 1u);
    EXPECT_EQ(scene_->rooms[0]->meshes[0]->GetName(), "n1");
    EXPECT_EQ(scene_->FindNode("n2"), nullptr);
    // n2 was created before its material failed, so the reader has to destroy it when the
    // exception passes. n3 was not requested, as the exception ended the loop.
    EXPECT_EQ(scene_->meshFactory.names, (std::vector<std::string>{"n1", "n2"}));
}

TEST_F(QxcRoomFile, InstanceGroupsInVersion6) {
    struct Case {
        const char* name;
        int shared;  // meshes sharing geometry "s" and material "m"
        std::vector<std::size_t> groupSizes;
    };
    const Case cases[] = {
        {"three meshes form one group", 3, {3}},
        {"a single use forms none", 1, {}},
        {"groups hold at most 128", 130, {128, 2}},
        {"a remainder of one is removed", 129, {128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseVersion(6);
        ListMaterial("m");
        ListMaterial("other");
        WriteQuad("s");
        WriteQuad("single");
        // Two meshes that must stay out of the groups: alone shares just the material m, and mixed
        // just the geometry s. Grouping needs both to match.
        std::string file = Line("alone", "xRoom1", "single", "m") + Line("mixed", "xRoom2", "s", "other");
        for (int i = 0; i < c.shared; ++i) {
            // Odd numbers go to xRoom1 and even ones to xRoom2, so a group of three has to reach
            // across rooms.
            file += Line("n" + std::to_string(i), i % 2 ? "xRoom1" : "xRoom2", "s", "m");
        }
        Write("rooms.txt", file);
        scene_->ReadRooms();
        std::vector<std::size_t> sizes;
        std::size_t grouped = 0;
        for (MeshInstanceGroup* group : scene_->instanceGroups) {
            sizes.push_back(group->members.size());
            EXPECT_EQ(group->material->GetName(), "m");
            for (Mesh* member : group->members) {
                // Group and member point at each other, and both directions must agree.
                EXPECT_EQ(member->instanceGroup, group);
            }
        }
        for (XRoom* room : scene_->rooms) {
            for (Mesh* mesh : room->meshes) {
                // Adds 1 for each mesh that still names a group. With 129 meshes the sum must be
                // 128, which proves that the one left over had its pointer cleared when its group
                // was removed.
                grouped += mesh->instanceGroup != nullptr;
            }
        }
        EXPECT_EQ(sizes, c.groupSizes);
        std::size_t expectedGrouped = 0;
        for (std::size_t size : c.groupSizes) {
            expectedGrouped += size;
        }
        EXPECT_EQ(grouped, expectedGrouped);
    }
    UseVersion(8);
    ListMaterial("m");
    WriteQuad("s");
    // In version 6 these two lines would form a group of two.
    Write("rooms.txt", Line("a", "xRoom1", "s", "m") + Line("b", "xRoom1", "s", "m"));
    scene_->ReadRooms();
    EXPECT_TRUE(scene_->instanceGroups.empty()) << "groups only in version 6";
}

TEST_F(QxcRoomFile, InterruptStopsAfterTheCurrentLine) {
    UseVersion(6);
    ListMaterial("m");
    WriteQuad("s");
    Write("rooms.txt", Line("a", "xRoom1", "s", "m") + Line("b", "xRoom1", "s", "m") + Line("c", "xRoom2", "s", "m"));
    os_->ResetPolls();
    // The second poll follows the second line. So a and b are placed, and c, which would have
    // opened xRoom2, is not read.
    os_->InterruptFromPoll(2);
    EXPECT_EQ(scene_->ReadRooms(), QXC_INTERRUPTED);
    ASSERT_EQ(scene_->rooms.size(), 1u);
    EXPECT_EQ(scene_->rooms[0]->meshes.size(), 2u);
    // The steps after the last line are skipped on an interrupt. In version 6, a and b would
    // otherwise have formed a group.
    EXPECT_TRUE(scene_->roomVisibility.empty());
    EXPECT_TRUE(scene_->instanceGroups.empty());
    EXPECT_EQ(os_->PollCount(), 2);
}

TEST_F(QxcRoomFile, MissingFileBuildsNothing) {
    // A missing file is no error: the result is the same as for the empty file below, with no
    // rooms and no visibility rows.
    EXPECT_EQ(scene_->ReadRooms(), QXC_OK);
    EXPECT_TRUE(scene_->rooms.empty());
    EXPECT_TRUE(scene_->roomVisibility.empty());
    Write("rooms.txt", "");
    EXPECT_EQ(scene_->ReadRooms(), QXC_OK);
    EXPECT_TRUE(scene_->roomVisibility.empty());
}

TEST_F(QxcRoomFile, MeshFlagsReplaceFromVersion8AndCombineBelow) {
    struct Case {
        std::int32_t version;
        std::uint32_t expected;
    };
    // The meshes start with flag 1 and the file gives 4. Below version 8 the values combine to 1 |
    // 4 = 5; from version 8 on the 4 replaces the 1.
    for (const Case c : {Case{6, 5}, Case{7, 5}, Case{8, 4}, Case{10, 4}}) {
        SCOPED_TRACE(c.version);
        UseVersion(c.version);
        ListMaterial("m");
        WriteQuad("s");
        Write("rooms.txt", Line("floor", "xRoom1", "s", "m"));
        Write("actors.txt", "xActor_a _ _ 0\nroot xActor_a _\nwheel root mesh s m\n");
        // root is a node without a mesh and nobody matches no node at all. Both lines have to be
        // passed over without changing the result code.
        Write("mesh_flags.txt", "floor 4\nwheel 4\nroot 9\nnobody 3\n");
        scene_->ReadRooms();
        // Flags are matched by name against nodes that already exist, so rooms and actors must be
        // read first. floor comes from the one and wheel from the other.
        scene_->ReadActors();
        auto* floor = dynamic_cast<Mesh*>(scene_->FindNode("floor"));
        auto* wheel = dynamic_cast<Mesh*>(scene_->FindNode("wheel"));
        // The cast gives null for a node that is not a Mesh, as well as for a name that was not
        // found.
        ASSERT_TRUE(floor && wheel);
        floor->flags = 1;
        wheel->flags = 1;
        EXPECT_EQ(scene_->ReadMeshFlags(), QXC_OK);
        EXPECT_EQ(floor->flags, c.expected);
        EXPECT_EQ(wheel->flags, c.expected);
    }
}

} // namespace
