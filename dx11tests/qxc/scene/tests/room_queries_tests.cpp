#include <gtest/gtest.h>

#include <vector>

#include "dx11tests/room_culling.h"
#include "qxc/testing/test_scene.h"
#include "room_graph_fixture.h"

namespace {

using QXC::AABB;
using QXC::Mesh;
using QXC::Vector3;
using QXC::XRoom;

// Three rooms in a row along x, each 10 wide: A [0, 10], B [10, 20], C [20, 30], linked A-B-C.
class RoomQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        a_ = graph_.AddRoom("A", Vector3(0, 0, 0), Vector3(10, 10, 10));
        b_ = graph_.AddRoom("B", Vector3(10, 0, 0), Vector3(20, 10, 10));
        c_ = graph_.AddRoom("C", Vector3(20, 0, 0), Vector3(30, 10, 10));
        graph_.Link(a_, b_);
        graph_.Link(b_, c_);
        scene_.rooms = graph_.rooms;
    }
    void TearDown() override { scene_.rooms.clear(); }

    RoomGraph graph_;
    QXC::Testing::TestScene scene_{2};
    XRoom* a_ = nullptr;
    XRoom* b_ = nullptr;
    XRoom* c_ = nullptr;
};

TEST_F(RoomQueryTest, PointFindsTheLastRoomHoldingItStrictly) {
    EXPECT_EQ(QXC::FindRoomByBox(scene_, Vector3(5, 5, 5)), a_);
    EXPECT_EQ(QXC::FindRoomByBox(scene_, Vector3(15, 5, 5)), b_);
    // On the shared wall: in neither.
    EXPECT_EQ(QXC::FindRoomByBox(scene_, Vector3(10, 5, 5)), nullptr);
    EXPECT_EQ(QXC::FindRoomByBox(scene_, Vector3(5, 0, 5)), nullptr);
    EXPECT_EQ(QXC::FindRoomByBox(scene_, Vector3(-5, 5, 5)), nullptr);

    // Nested: the one listed last wins.
    XRoom* inner = graph_.AddRoom("inner", Vector3(2, 2, 2), Vector3(4, 4, 4));
    scene_.rooms = graph_.rooms;
    EXPECT_EQ(QXC::FindRoomByBox(scene_, Vector3(3, 3, 3)), inner);

    scene_.rooms.clear();
    EXPECT_EQ(QXC::FindRoomByBox(scene_, Vector3(5, 5, 5)), nullptr);
}

TEST_F(RoomQueryTest, RoomsInBoxFollowOnlyOverlappingRooms) {
    std::vector<XRoom*> found;
    // Touches B at its wall x = 10 (touching counts); C is not reached.
    QXC::CollectRoomsInBox(found, a_, AABB(Vector3(8, 1, 1), Vector3(10, 2, 2)));
    EXPECT_EQ(found, (std::vector<XRoom*>{a_, b_}));

    // C overlaps but B, between them, does not: C is never reached.
    found.clear();
    XRoom* far = graph_.AddRoom("far", Vector3(100, 0, 0), Vector3(110, 10, 10));
    graph_.Link(a_, far);
    QXC::CollectRoomsInBox(found, b_, AABB(Vector3(25, 1, 1), Vector3(105, 2, 2)));
    EXPECT_TRUE(found.empty());
    QXC::CollectRoomsInBox(found, c_, AABB(Vector3(25, 1, 1), Vector3(105, 2, 2)));
    EXPECT_EQ(found, std::vector<XRoom*>{c_});

    found.clear();
    QXC::CollectRoomsInBox(found, nullptr, AABB(Vector3(0, 0, 0), Vector3(30, 10, 10)));
    EXPECT_TRUE(found.empty());
}

TEST_F(RoomQueryTest, EachQueryIsItsOwnPass) {
    const std::int32_t before = QXC::CurrentCullFrame();
    std::vector<XRoom*> found;
    const AABB all(Vector3(0, 0, 0), Vector3(30, 10, 10));
    QXC::CollectRoomsInBox(found, a_, all);
    QXC::CollectRoomsInBox(found, c_, all);
    EXPECT_EQ(found, (std::vector<XRoom*>{a_, b_, c_, c_, b_, a_}));
    EXPECT_EQ(QXC::CurrentCullFrame(), before + 2);
}

TEST_F(RoomQueryTest, MeshesInBoxComeOncePerRoomThatListsThem) {
    Mesh* inA = graph_.AddMesh(a_, "inA", Vector3(9, 5, 5));
    graph_.AddMesh(a_, "farInA", Vector3(1, 5, 5));
    Mesh* inB = graph_.AddMesh(b_, "inB", Vector3(11, 5, 5));
    graph_.AddMesh(c_, "inC", Vector3(25, 5, 5));
    std::vector<Mesh*> found;
    QXC::CollectMeshesInBox(found, a_, AABB(Vector3(8, 4, 4), Vector3(12, 6, 6)));
    EXPECT_EQ(found, (std::vector<Mesh*>{inA, inB}));

    // Listed in both A and B (not owned by B).
    b_->meshes.push_back(inA);
    found.clear();
    QXC::CollectMeshesInBox(found, a_, AABB(Vector3(8, 4, 4), Vector3(12, 6, 6)));
    EXPECT_EQ(found, (std::vector<Mesh*>{inA, inB, inA}));
    b_->meshes.pop_back();
}

TEST_F(RoomQueryTest, BoxVisibilityFromRoomUsesTheRowOfThatRoom) {
    // A sees B; nothing sees C.
    scene_.roomVisibility = {{1, 1, 0}, {1, 1, 0}, {0, 0, 1}};
    const AABB inB(Vector3(14, 4, 4), Vector3(16, 6, 6));
    const AABB inC(Vector3(24, 4, 4), Vector3(26, 6, 6));
    const AABB straddling(Vector3(18, 4, 4), Vector3(23, 6, 6));
    const AABB nowhere(Vector3(50, 4, 4), Vector3(52, 6, 6));

    EXPECT_TRUE(QXC::IsBoxVisibleFromRoom(scene_, a_, inB));
    EXPECT_FALSE(QXC::IsBoxVisibleFromRoom(scene_, a_, inC));
    // Centre in C, but the box reaches into B, which A sees.
    EXPECT_TRUE(QXC::IsBoxVisibleFromRoom(scene_, a_, straddling));
    EXPECT_TRUE(QXC::IsBoxVisibleFromRoom(scene_, a_, nowhere));
    EXPECT_TRUE(QXC::IsBoxVisibleFromRoom(scene_, nullptr, inC));
    EXPECT_TRUE(QXC::IsBoxVisibleFromRoom(scene_, c_, inC));

    // Without a row for the room nothing can be ruled out.
    scene_.roomVisibility.clear();
    EXPECT_TRUE(QXC::IsBoxVisibleFromRoom(scene_, a_, inC));
}

} // namespace
