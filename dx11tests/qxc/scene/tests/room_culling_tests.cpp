/*
 * Runs culling passes over small room graphs and checks which rooms, meshes, planar maps and
 * groups come out, and in what order. The fixture builds the camera, its negated planes and two
 * rooms; each test adds links and meshes, then calls Cull. Rooms, maps and buckets are appended
 * to, so a test that runs a second pass clears the lists it checks again, while the groups are
 * replaced by each pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dx11tests/planar_map.h"
#include "dx11tests/room_culling.h"
#include "qxc/camera.h"
#include "room_graph_fixture.h"

namespace {

using QXC::Mesh;
using QXC::Vector3;
using QXC::XRoom;

// A camera at the origin looking down -z with a 90-degree field of view; room A around it and
// room B behind a wall at z = -10.
class RoomCullTest : public ::testing::Test {
protected:
    // The square 90-degree view reaches as far sideways as it looks ahead: 10 units at the wall,
    // 20 at z = -20. Update must come before the planes are read.
    void SetUp() override {
        camera_.Perspective(90.0f, 100, 100, 0.1f, 100.0f);
        camera_.LookAt(Vector3(0, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0));
        camera_.Update(false);
        // The traversal treats the positive side as outside.
        for (int i = 0; i < 6; ++i) {
            planes_[i] = -camera_.planes[i];
        }
        a_ = graph_.AddRoom("A", Vector3(-30, -30, -10), Vector3(30, 30, 10));
        b_ = graph_.AddRoom("B", Vector3(-30, -30, -40), Vector3(30, 30, -10));
    }

    void Cull(XRoom* start, const QXC::RoomVisibility* visibility = nullptr, QXC::MeshFilter* filter = nullptr,
              int bucketCount = 3) {
        CullWith(start, planes_, 6, visibility, filter, bucketCount);
    }

    void CullWith(XRoom* start, const QXC::Vector4* planes, int count, const QXC::RoomVisibility* visibility,
                  QXC::MeshFilter* filter, int bucketCount) {
        // The span covers only the first bucketCount buckets, which is how a test offers fewer
        // than three.
        QXC::CullRooms(rooms_, maps_, std::span(buckets_, static_cast<std::size_t>(bucketCount)), groups_, start,
                       camera_, planes, count, visibility, filter);
    }

    RoomGraph graph_;
    QXC::Camera camera_;
    QXC::Vector4 planes_[6];
    XRoom* a_ = nullptr;
    XRoom* b_ = nullptr;
    std::vector<XRoom*> rooms_;
    std::vector<QXC::PlanarMap*> maps_;
    std::vector<Mesh*> buckets_[3];
    std::vector<std::vector<Mesh*>> groups_;
};

// The opening reaches 1 unit from the axis at z = -10, so the view behind it reaches 2 at z = -20.
// Meshes centred at x = 8 and y = -5 there fall outside it, though the camera's own planes would
// keep them.
TEST_F(RoomCullTest, PortalNarrowsTheViewIntoTheNextRoom) {
    QXC::XPortal* portal = graph_.Portal(-1, 1, -1, 1, -10);
    graph_.Link(a_, b_, portal);
    Mesh* near = graph_.AddMesh(a_, "near", Vector3(5, 0, -5));
    Mesh* through = graph_.AddMesh(b_, "through", Vector3(0, 0, -20));
    // In the camera's frustum, but not behind the opening.
    graph_.AddMesh(b_, "beside", Vector3(8, 0, -20));
    graph_.AddMesh(b_, "below", Vector3(0, -5, -20));

    Cull(a_);
    EXPECT_EQ(rooms_, (std::vector<XRoom*>{a_, b_}));
    EXPECT_EQ(buckets_[0], (std::vector<Mesh*>{near, through}));

    // The other winding turns the portal's plane, and the camera is then on its other side.
    std::reverse(portal->points.begin(), portal->points.end());
    portal->CalculatePlane();
    rooms_.clear();
    buckets_[0].clear();
    Cull(a_);
    EXPECT_EQ(buckets_[0], (std::vector<Mesh*>{near, through}));
}

// At the wall the view ends at x = 10 and the opening begins at x = 20, so clipping leaves no
// polygon. Room B is skipped even though its box crosses the view.
TEST_F(RoomCullTest, PortalOutsideTheViewIsNotEntered) {
    graph_.Link(a_, b_, graph_.Portal(20, 22, -1, 1, -10));
    graph_.AddMesh(b_, "behind", Vector3(21, 0, -11));
    Cull(a_);
    EXPECT_EQ(rooms_, std::vector<XRoom*>{a_});
    EXPECT_TRUE(buckets_[0].empty());
}

// From A each of the two links enters B, while both links back are stopped because A is still on
// the path. The mesh is stamped on the first visit and so appears once.
TEST_F(RoomCullTest, CyclesEndAndRoomsReachedTwiceAreListedTwice) {
    graph_.Link(a_, b_);
    graph_.Link(b_, a_);
    Mesh* inB = graph_.AddMesh(b_, "inB", Vector3(0, 0, -20));
    Cull(a_);
    EXPECT_EQ(rooms_, (std::vector<XRoom*>{a_, b_, b_}));
    EXPECT_EQ(buckets_[0], std::vector<Mesh*>{inB});
}

// The first opening, x from -9 to -7, widens to -18 to -14 at z = -20 and misses the mesh at 0.
// The second would cover -4 to 4, but the mesh already carries this pass's mark.
TEST_F(RoomCullTest, MeshJudgedOnlyByTheFirstPortalThatReachesIt) {
    // Through the first opening the mesh lies outside; through the second it would be seen.
    graph_.Link(a_, b_, graph_.Portal(-9, -7, -1, 1, -10));
    graph_.Link(a_, b_, graph_.Portal(-2, 2, -2, 2, -10));
    graph_.AddMesh(b_, "centre", Vector3(0, 0, -20));
    Cull(a_);
    EXPECT_EQ(rooms_, (std::vector<XRoom*>{a_, b_, b_}));
    EXPECT_TRUE(buckets_[0].empty());

    // The next pass judges it afresh.
    rooms_.clear();
    // Takes the first link out of both rooms, so that only the wider opening remains.
    graph_.rooms[0]->connections.erase(graph_.rooms[0]->connections.begin());
    b_->connections.erase(b_->connections.begin());
    Cull(a_);
    EXPECT_EQ(buckets_[0].size(), 1u);
}

// B's own row sees C, but the row of the start room A does not, so the walk stops at B.
TEST_F(RoomCullTest, VisibilityRowOfTheStartRoomGatesLinksWithoutPortal) {
    XRoom* c = graph_.AddRoom("C", Vector3(-30, -30, -70), Vector3(30, 30, -40));
    graph_.Link(a_, b_);
    graph_.Link(b_, c);
    graph_.AddMesh(c, "inC", Vector3(0, 0, -50));
    // A sees B but not C.
    const QXC::RoomVisibility visibility{{1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    Cull(a_, &visibility);
    EXPECT_EQ(rooms_, (std::vector<XRoom*>{a_, b_}));
    EXPECT_TRUE(buckets_[0].empty());

    // Without a table the same links are open and C is reached through B.
    rooms_.clear();
    Cull(a_);
    EXPECT_EQ(rooms_, (std::vector<XRoom*>{a_, b_, c}));
    EXPECT_EQ(buckets_[0].size(), 1u);
}

// The side room starts at x = 200 and lies between z = -1 and 1, where the view is at most 1 unit
// wide to each side.
TEST_F(RoomCullTest, NeighbourOutsideThePlanesIsNotEntered) {
    XRoom* side = graph_.AddRoom("side", Vector3(200, -1, -1), Vector3(210, 1, 1));
    graph_.Link(a_, side);
    Cull(a_);
    EXPECT_EQ(rooms_, std::vector<XRoom*>{a_});
}

TEST_F(RoomCullTest, MaterialsChooseTheBucket) {
    QXC::Material* blended = graph_.AddMaterial("glass");
    blended->isTransparent = true;
    QXC::Material* decal = graph_.AddMaterial("decal");
    decal->transparentExtra = 1;
    // Both flags are set to show that the decal test comes before the transparency test.
    decal->isTransparent = true;
    Mesh* plain = graph_.AddMesh(a_, "plain", Vector3(0, 0, -5));
    Mesh* glass = graph_.AddMesh(a_, "glass", Vector3(1, 0, -5), 0.25f, blended);
    Mesh* mark = graph_.AddMesh(a_, "mark", Vector3(2, 0, -5), 0.25f, decal);

    Cull(a_);
    EXPECT_EQ(buckets_[0], std::vector<Mesh*>{plain});
    EXPECT_EQ(buckets_[1], std::vector<Mesh*>{glass});
    EXPECT_EQ(buckets_[2], std::vector<Mesh*>{mark});

    // A reflection gives two buckets: decals are left out.
    for (auto& bucket : buckets_) {
        bucket.clear();
    }
    Cull(a_, nullptr, nullptr, 2);
    EXPECT_EQ(buckets_[0], std::vector<Mesh*>{plain});
    EXPECT_EQ(buckets_[1], std::vector<Mesh*>{glass});
    EXPECT_TRUE(buckets_[2].empty());
}

class RejectByName : public QXC::MeshFilter {
public:
    bool Reject(const QXC::Camera& /*camera*/, const Mesh& mesh) override { return mesh.GetName() == "rejected"; }
};

// In mode 1 with flag 0, flag word 2 passes and 1 does not, since 1 & 2 is 0. The third mesh
// passes the flag test too, so only Reject can keep it out.
TEST_F(RoomCullTest, FilterModeKeepsFlaggedMeshesAndTheTestRejects) {
    Mesh* flagged = graph_.AddMesh(a_, "flagged", Vector3(0, 0, -5));
    flagged->flags = 2;
    Mesh* unflagged = graph_.AddMesh(a_, "unflagged", Vector3(1, 0, -5));
    unflagged->flags = 1;
    Mesh* rejected = graph_.AddMesh(a_, "rejected", Vector3(2, 0, -5));
    rejected->flags = 2;

    RejectByName filter;
    filter.mode = 1;
    Cull(a_, nullptr, &filter);
    EXPECT_EQ(buckets_[0], std::vector<Mesh*>{flagged});

    // With the flag byte set the flag word does not matter; the test still applies.
    buckets_[0].clear();
    filter.flag = 1;
    Cull(a_, nullptr, &filter);
    EXPECT_EQ(buckets_[0], (std::vector<Mesh*>{flagged, unflagged}));
}

// The groups are met as plainFirst, tess, plainSecond. The tessellated one takes slot 0 from the
// front; the others fill slots 2 and 1 from the back.
TEST_F(RoomCullTest, InstanceGroupsTessellatedFirstOthersFromTheBack) {
    QXC::Material* tessellated = graph_.AddMaterial("rock");
    tessellated->tesselated = true;
    QXC::MeshInstanceGroup plainFirst;
    QXC::MeshInstanceGroup tess;
    QXC::MeshInstanceGroup plainSecond;
    Mesh* p1 = graph_.AddMesh(a_, "p1", Vector3(0, 0, -5));
    Mesh* t1 = graph_.AddMesh(a_, "t1", Vector3(1, 0, -5), 0.25f, tessellated);
    Mesh* p2 = graph_.AddMesh(a_, "p2", Vector3(2, 0, -5));
    Mesh* p1b = graph_.AddMesh(b_, "p1b", Vector3(0, 0, -20));
    // Lies behind the camera, so it must be missing from its group's visible members.
    Mesh* hidden = graph_.AddMesh(a_, "hidden", Vector3(0, 0, 5));
    p1->instanceGroup = &plainFirst;
    p1b->instanceGroup = &plainFirst;
    hidden->instanceGroup = &plainFirst;
    t1->instanceGroup = &tess;
    p2->instanceGroup = &plainSecond;
    graph_.Link(a_, b_);
    // A stale list from an earlier pass is replaced.
    plainFirst.visibleMembers = {hidden};

    Cull(a_);
    // Members of groups bypass the buckets.
    EXPECT_TRUE(buckets_[0].empty());
    ASSERT_EQ(groups_.size(), 3u);
    EXPECT_EQ(groups_[0], std::vector<Mesh*>{t1});
    EXPECT_EQ(groups_[1], std::vector<Mesh*>{p2});
    EXPECT_EQ(groups_[2], (std::vector<Mesh*>{p1, p1b}));
    EXPECT_EQ(plainFirst.frameMark, QXC::CurrentCullFrame());
}

// The first map is listed by A and by B, and B is entered twice, yet its mark lets it in once.
TEST_F(RoomCullTest, PlanarMapsInViewAreListedOncePerPass) {
    QXC::PlanarMap seen(64, 32, "water");
    seen.box = QXC::AABB(Vector3(-1, -1, -6), Vector3(1, -0.5f, -4));
    QXC::PlanarMap behind(64, 32, "mirror");
    behind.box = QXC::AABB(Vector3(-1, -1, 4), Vector3(1, 1, 6));
    a_->planarMaps = {&seen, &behind};
    graph_.Link(a_, b_);
    graph_.Link(a_, b_);
    b_->planarMaps = {&seen};

    Cull(a_);
    EXPECT_EQ(maps_, std::vector<QXC::PlanarMap*>{&seen});
    // A map that fails the plane test is stamped all the same.
    EXPECT_EQ(behind.frameMark, QXC::CurrentCullFrame());
}

TEST_F(RoomCullTest, EachPassAdvancesTheFrameCounterOnce) {
    // Compared with the value before, because the counter is shared by the process and other tests
    // may already have moved it.
    const std::int32_t before = QXC::CurrentCullFrame();
    Cull(a_);
    EXPECT_EQ(QXC::CurrentCullFrame(), before + 1);
    EXPECT_EQ(QXC::AdvanceCullFrame(), before + 2);
}

TEST(PlanarMapTest, StartsEmpty) {
    const QXC::PlanarMap map(320, 240, "water_planeShape");
    EXPECT_EQ(map.width, 320u);
    EXPECT_EQ(map.height, 240u);
    EXPECT_EQ(map.name, "water_planeShape");
    EXPECT_EQ(map.plane, QXC::Vector4(0, 0, 0, 0));
    // A minimum above the maximum means an empty box.
    EXPECT_GT(map.box.min.x, map.box.max.x);
    EXPECT_EQ(map.room, nullptr);
    EXPECT_TRUE(map.surfaceMeshes.empty());
}

} // namespace
