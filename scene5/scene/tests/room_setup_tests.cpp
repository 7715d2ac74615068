/*
 * Runs the room set-up on a small three-room scene and checks links, portals, cull planes, mesh
 * and probe lists, the visibility matrix and the logged lines. The fixture builds the rooms, and
 * each test adds the connectors, scene meshes or "pvs.txt" it needs before calling RoomSetup.
 * Connector meshes belong to the fixture, while meshes added to room 0 are handed to the scene.
 * Tests of single functions call FindConnection or SetupPVS without the whole set-up.
 */
#include "scene5/room_setup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qxc/env_probe.h"
#include "qxc/mesh3.h"
#include "qxc/os.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "qxc/testing/test_scene.h"
#include "qxc/xportal.h"
#include "qxc/xroom.h"
#include "scene5/mesh.h"

namespace {

using QXC::AABB;
using QXC::Vector3;

// A scene with a default room, a hall (x 0..10) and an office (x 10..20), both 4 high and 10
// deep, in a temporary data folder. The test owns the connector meshes and their geometry.
class RoomSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        // The order fixes the indices: default is 0, hall 1 and office 2, which the tests use
        // directly for connector lists and matrix rows.
        AddRoom("default", AABB());
        hall = AddRoom("hall", AABB({0, 0, 0}, {10, 4, 10}));
        office = AddRoom("office", AABB({10, 0, 0}, {20, 4, 10}));
    }

    void TearDown() override
    {
        // Hall and office may list meshes of room 0 that they do not own. The lists are emptied
        // here because the scene is destroyed only after TearDown, with the other members.
        RoomSetup::ClearRoomMeshes(scene);
        QXC::OS::Release(&QXC::g_os);
    }

    QXC::XRoom* AddRoom(const std::string& name, const AABB& box)
    {
        auto* room = new QXC::XRoom(name);
        // Taken before the room is added, so it equals the room's position in the list. The
        // connector list added below keeps the same index.
        room->index = static_cast<int>(scene.rooms.size());
        room->box = box;
        scene.rooms.push_back(room);
        connectors.emplace_back();
        return room;
    }

    QXC::Mesh3* Geometry()
    {
        // Held by pointer, so a geometry keeps its address when the vector grows and meshes can go
        // on referring to it.
        geometries.push_back(std::make_unique<QXC::Mesh3>("geometry"));
        return geometries.back().get();
    }

    // A closed box of six quads (two triangles each) facing inwards, in the room's connectors.
    void AddHull(QXC::XRoom* room, const std::string& name)
    {
        QXC::Mesh3* geometry = Geometry();
        const Vector3 lo = room->box.min;
        const Vector3 hi = room->box.max;
        for (int axis = 0; axis < 3; ++axis) {
            for (int side = 0; side < 2; ++side) {
                // Each face adds its own four corners, 24 in all, and its indices are offset by
                // the number already there.
                const uint16_t base = static_cast<uint16_t>(geometry->positions.size());
                for (int corner = 0; corner < 4; ++corner) {
                    const int u = (axis + 1) % 3;
                    const int v = (axis + 2) % 3;
                    float p[3];
                    // This coordinate is the same for the four corners of a face; the other two
                    // run round the rectangle in the order low-low, high-low, high-high, low-high.
                    p[axis] = side ? (&hi.x)[axis] : (&lo.x)[axis];
                    p[u] = (corner == 1 || corner == 2) ? (&hi.x)[u] : (&lo.x)[u];
                    p[v] = corner >= 2 ? (&hi.x)[v] : (&lo.x)[v];
                    geometry->positions.push_back({p[0], p[1], p[2]});
                }
                // Corners 0,1,2 turn from u to v: normal +axis, inwards on the low side.
                const uint16_t quad[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
                // The high side uses the reversed winding, so its normal points to the low side
                // and again into the room.
                for (uint16_t index : quad[side])
                    geometry->indexBuffers[0].push_back(static_cast<uint16_t>(base + index));
            }
        }
        AddConnector(room, name, geometry);
    }

    QXC::Mesh* AddConnector(QXC::XRoom* room, const std::string& name, QXC::Mesh3* geometry = nullptr)
    {
        meshes.push_back(std::make_unique<VTRL::Mesh>(name, nullptr, nullptr));
        meshes.back()->geometry = geometry;
        // The list keeps a plain pointer; the mesh lives on in the fixture even when a test clears
        // the list.
        connectors[room->index].push_back(meshes.back().get());
        return meshes.back().get();
    }

    // The door between hall and office: a quad in the plane x = 10, without triangles.
    void AddDoor(QXC::XRoom* room, const std::string& name)
    {
        QXC::Mesh3* geometry = Geometry();
        geometry->positions = {{10, 0, 4}, {10, 2, 4}, {10, 2, 6}, {10, 0, 6}};
        AddConnector(room, name, geometry);
    }

    VTRL::Mesh* AddSceneMesh(const std::string& name, const AABB& box)
    {
        auto* mesh = new VTRL::Mesh(name, nullptr, nullptr);
        mesh->box = box;
        // Goes into room 0's list, the one SetupRooms hands meshes out from.
        scene.rooms[0]->meshes.push_back(mesh);
        return mesh;
    }

    std::vector<std::vector<uint8_t>> Identity() const
    {
        return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    }

    QXC::Testing::RecordingOS* os = nullptr;
    QXC::Testing::DataFolder data;
    QXC::Testing::TestScene scene;
    RoomSetup::ConnectorLists connectors;
    std::vector<std::unique_ptr<QXC::Mesh3>> geometries;
    std::vector<std::unique_ptr<VTRL::Mesh>> meshes;
    QXC::XRoom* hall = nullptr;
    QXC::XRoom* office = nullptr;
};

// The full path through SetupRooms: one link with a portal, six planes per room, meshes and probes
// shared out by their boxes, and full visibility because no file was written.
TEST_F(RoomSetupTest, DoorPortalJoinsHallAndOffice)
{
    // The keys of the hulls are "hall" and "office", so they do not pair; only the doors share a
    // key, "hall-office".
    AddHull(hall, "hall|hull");
    AddHull(office, "office|hull");
    AddDoor(hall, "door_portal|hall-office|1");
    AddDoor(office, "door_portal|hall-office|2");
    VTRL::Mesh* desk = AddSceneMesh("desk", AABB({2, 0, 2}, {3, 1, 3}));
    // Spans x 9.5 to 10.5, across the wall at x = 10, so it must be listed in both rooms. The desk
    // lies in the hall alone, and the yard at x = 30 touches neither room.
    VTRL::Mesh* doorway = AddSceneMesh("doorway", AABB({9.5f, 0, 4}, {10.5f, 2, 6}));
    AddSceneMesh("yard", AABB({30, 0, 0}, {31, 1, 1}));

    RoomSetup::SetupRooms(scene, connectors);

    // Both rooms have a door mesh, yet a pair of rooms is examined once, from the lower index.
    // That is also why the portal carries the hall door's name.
    ASSERT_EQ(scene.roomLinks.size(), 1u);
    const QXC::XRoomLink* link = scene.roomLinks[0];
    EXPECT_EQ(link->firstRoom, hall);
    EXPECT_EQ(link->secondRoom, office);
    EXPECT_EQ(link->value, 1);
    EXPECT_EQ(hall->connections, std::vector<QXC::XRoomLink*>{scene.roomLinks[0]});
    EXPECT_EQ(office->connections, std::vector<QXC::XRoomLink*>{scene.roomLinks[0]});
    ASSERT_EQ(scene.portals.size(), 1u);
    EXPECT_EQ(link->portal, scene.portals[0]);
    EXPECT_EQ(scene.portals[0]->name, "door_portal|hall-office|1");
    // The door has positions but no triangles: it gives the portal its four points and adds no
    // plane to either room, so the counts below stay at six.
    EXPECT_EQ(scene.portals[0]->points.size(), 4u);
    EXPECT_NE(scene.portals[0]->firstRoom, nullptr);

    // Two triangles per face share a plane.
    EXPECT_EQ(hall->cullPlanes.size(), 6u);
    EXPECT_EQ(office->cullPlanes.size(), 6u);
    EXPECT_EQ(hall->meshes, (std::vector<QXC::Mesh*>{desk, doorway}));
    EXPECT_EQ(office->meshes, std::vector<QXC::Mesh*>{doorway});
    // The middle of the box from (2, 0, 2) to (3, 1, 3), filled in by UpdateCenter during the
    // set-up.
    EXPECT_EQ(desk->center, Vector3(2.5f, 0.5f, 2.5f));

    EXPECT_EQ(os->CountOf("RoomSetup::SetupPVS - Can not open pvs.txt!"), 1);
    // Without the file each of the nine entries is 1.
    EXPECT_EQ(scene.roomVisibility, (std::vector<std::vector<uint8_t>>(3, std::vector<uint8_t>(3, 1))));
    EXPECT_FALSE(os->Logged("Warning!"));

    QXC::EnvProbe in_office;
    in_office.box = AABB({15, 1, 1}, {16, 2, 2});
    QXC::EnvProbe outside;
    outside.box = AABB({40, 1, 1}, {41, 2, 2});
    // Room 0 lists even the probe at x = 40, which lies in no other room; the hall gets none.
    RoomSetup::AssignEnvProbes(scene, {&in_office, &outside});
    EXPECT_EQ(scene.rooms[0]->probes, (std::vector<QXC::EnvProbe*>{&in_office, &outside}));
    EXPECT_TRUE(hall->probes.empty());
    EXPECT_EQ(office->probes, std::vector<QXC::EnvProbe*>{&in_office});
}

TEST_F(RoomSetupTest, NamesThatNeverConnect)
{
    struct Case {
        const char* name;
        const char* hall_door;
        const char* office_door;
        int illegal_logs;
    };
    // An "unvisible" name is skipped without a log, on either side. An illegal name is logged once
    // here, because the examined mesh is parsed once and each list holds a single candidate.
    const Case cases[] = {
        {"unvisible on the examined side", "door_unvisible|hall-office|1", "door|hall-office|2", 0},
        {"unvisible on the listed side", "door|hall-office|1", "unvisible|hall-office|2", 0},
        {"illegal examined name", "door", "door|door|2", 1},
        {"illegal listed name", "door|hall-office|1", "door", 1},
        {"different keys", "door|hall-office|1", "door|office-yard|2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines and connector lists are emptied so that each case counts only its own log and
        // compares one pair.
        os->ClearLines();
        connectors[1].clear();
        connectors[2].clear();
        QXC::Mesh* hall_door = AddConnector(hall, c.hall_door);
        AddConnector(office, c.office_door);
        EXPECT_EQ(RoomSetup::FindConnection(connectors[2], hall_door), nullptr);
        EXPECT_EQ(os->Lines().size(), static_cast<size_t>(c.illegal_logs));
        if (c.illegal_logs) {
            EXPECT_TRUE(os->Logged("RoomSetup::FindConnection - Illegal mesh name: door"));
        }
    }
    // FindConnection only looks meshes up; links are created by SetupRooms, which is not called
    // here.
    EXPECT_TRUE(scene.roomLinks.empty());
}

TEST_F(RoomSetupTest, KeyIsTheSecondToLastPart)
{
    QXC::Mesh* door = AddConnector(hall, "a|key|b");
    AddConnector(office, "x|other|y");
    // Two parts are enough, and the key is then the first. The mesh added after it has the same
    // key, so the test also shows that the earlier one in the list wins.
    QXC::Mesh* pair = AddConnector(office, "key|z");
    AddConnector(office, "q|key|r");
    EXPECT_EQ(RoomSetup::FindConnection(connectors[2], door), pair);
    // A final separator adds no part.
    QXC::Mesh* trailing = AddConnector(hall, "key|q|");
    EXPECT_EQ(RoomSetup::FindConnection(connectors[2], trailing), pair);
}

TEST_F(RoomSetupTest, RoomWithoutHullIsWarnedAndGetsNoMeshes)
{
    AddHull(hall, "hall|hull");
    // Lies inside the office's box but outside the hall. The office has no planes, and the room's
    // own box is not used instead, so no room but room 0 lists the desk.
    AddSceneMesh("desk", AABB({12, 0, 2}, {13, 1, 3}));
    RoomSetup::SetupRooms(scene, connectors);
    EXPECT_EQ(os->CountOf("Warning! Room does not have cull planes: office"), 1);
    EXPECT_TRUE(office->meshes.empty());
    EXPECT_TRUE(hall->meshes.empty());
}

TEST_F(RoomSetupTest, SingleRoomReadsNoVisibilityFile)
{
    // Reduces the scene to the default room and keeps the connector lists in step with the rooms.
    RoomSetup::ClearRoomMeshes(scene);
    delete scene.rooms[2];
    delete scene.rooms[1];
    scene.rooms.resize(1);
    connectors.resize(1);
    // Reading this file would log "Disconnect all rooms" and size the matrix; an empty matrix and
    // no lines show that SetupRooms returned before SetupPVS.
    data.Write("pvs.txt", "disconnect all\n");
    RoomSetup::SetupRooms(scene, connectors);
    EXPECT_TRUE(scene.roomVisibility.empty());
    EXPECT_TRUE(os->Lines().empty());
}

TEST_F(RoomSetupTest, VisibilityFileCommands)
{
    using Matrix = std::vector<std::vector<uint8_t>>;
    struct Case {
        const char* name;
        const char* text;
        Matrix expected;
        std::vector<std::string> logs;
    };
    // What ResetPVS leaves for three rooms, and so the expected result wherever a command has no
    // effect.
    const Matrix identity = Identity();
    // The commands build on one another within a text: "connect all" followed by "disconnect hall
    // office" clears just the entries [1][2] and [2][1]. The rows also cover extra words, leading
    // blanks, an empty line, a carriage return and a last line without a line feed.
    const Case cases[] = {
        {"only a comment", "// rooms see themselves\n", identity, {}},
        {"connect all then disconnect a pair", "connect all\ndisconnect hall office\n",
         {{1, 1, 1}, {1, 1, 0}, {1, 0, 1}}, {"Connect all rooms"}},
        {"connect with one room", "connect hall\n", identity, {"RoomSetup::SetupPVS - Can not find room: "}},
        {"connect a pair", "connect hall office extra words\n", {{1, 0, 0}, {0, 1, 1}, {0, 1, 1}}, {}},
        {"unknown second room", "connect hall cellar\n", identity, {"RoomSetup::SetupPVS - Can not find room: cellar"}},
        {"names are case-sensitive", "connect Hall office\n", identity, {"RoomSetup::SetupPVS - Can not find room: Hall"}},
        {"room 0 takes part", "connect default office\n", {{1, 0, 1}, {0, 1, 0}, {1, 0, 1}}, {}},
        {"reset after connect all", "connect all\n\n  reset\n", identity, {"Connect all rooms", "Reset PVS"}},
        {"disconnect all", "disconnect all\r\n", Matrix(3, std::vector<uint8_t>(3, 0)), {"Disconnect all rooms"}},
        {"unknown command", "frobnicate hall\n", identity, {"RoomSetup::SetupPVS - Can not find room: "}},
        {"last line without line feed", "connect all\ndisconnect hall office", {{1, 1, 1}, {1, 1, 0}, {1, 0, 1}},
         {"Connect all rooms"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.Write("pvs.txt", c.text);
        os->ClearLines();
        // Starts again from the identity matrix on each call, so no case depends on the one before
        // it.
        RoomSetup::SetupPVS(scene);
        EXPECT_EQ(scene.roomVisibility, c.expected);
        // Compares the complete log, so an unexpected extra line fails the case as well.
        EXPECT_EQ(os->Lines(), c.logs);
    }
}

TEST_F(RoomSetupTest, LongLineReadsAsSeveralLines)
{
    // The second 4095-byte piece starts with "connect all".
    data.Write("pvs.txt", "//" + std::string(4093, 'x') + "connect all\n");
    RoomSetup::SetupPVS(scene);
    // Hall and office see each other only if the second piece was carried out as a command of its
    // own; otherwise the entry would still be 0.
    EXPECT_EQ(scene.roomVisibility[1][2], 1);
}

}  // namespace
