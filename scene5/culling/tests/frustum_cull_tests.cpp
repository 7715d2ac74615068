/*
 * Runs the culler on hand-built scenes and checks what it lists: meshes reached through rooms,
 * portals and actors, lights, probes, the depth range and the per-instance marks. A typical test
 * builds a scene, constructs a culler on it with the shared filter, sets its switches, calls Cull
 * with a camera and compares the outputs. The buckets tell which meshes were accepted, while the
 * filter's record tells which were offered to it and how often. That record grows from cull to
 * cull until a test clears it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "qxc/actor.h"
#include "qxc/env_probe.h"
#include "qxc/math_utils.h"
#include "qxc/scene_handler.h"
#include "qxc/testing/recording_os.h"
#include "qxc/xportal.h"
#include "qxc/xroom.h"
#include "scene5/frustum_cull.h"
#include "scene5/light.h"
#include "scene5/mesh.h"
#include "scene5/testing/cull_scene.h"

namespace VTRL::testing {
namespace {

using Names = std::vector<std::string>;
using Testing::BoxAround;
using Testing::CameraLookingAt;

const QXC::Vector3 kSmall(0.5f, 0.5f, 0.5f);

// The names of every bucketed mesh, sorted.
Names Listed(const FrustumCull& culler)
{
    // Sorting makes the comparison independent of bucket and depth, but a mesh listed twice still
    // appears twice and fails it.
    Names names;
    for (const std::vector<Mesh*>& bucket : culler.buckets) {
        for (const Mesh* mesh : bucket)
            names.push_back(mesh->GetName());
    }
    std::sort(names.begin(), names.end());
    return names;
}

template <typename T>
Names NamesOf(const std::vector<T*>& list)
{
    Names names;
    for (const T* item : list)
        names.push_back(item->GetName());
    return names;
}

class FrustumCullTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        // Instance numbers come from a shared counter; without the reset they could depend on the
        // tests run before.
        FrustumCull::ResetInstanceCounter();
    }

    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    // Room A (x from -10 to 0) and room B (x from 0 to 10) joined by a portal of half size 1 at
    // the origin; a mesh in front of and one behind a camera at x = -5 in A, one in B straight
    // through the portal and one in B that the frustum holds but the portal hides.
    void BuildTwoRooms()
    {
        room_a = s.AddRoom("A", BoxAround({-5.0f, 0.0f, 0.0f}, {5.0f, 5.0f, 5.0f}));
        room_b = s.AddRoom("B", BoxAround({5.0f, 0.0f, 0.0f}, {5.0f, 5.0f, 5.0f}));
        s.ConnectThroughPortal(room_a, room_b, {0.0f, 0.0f, 0.0f}, 1.0f);
        s.AddMesh(room_a, "a_front", BoxAround({-3.0f, 0.0f, 0.0f}, kSmall));
        s.AddMesh(room_a, "a_back", BoxAround({-8.0f, 0.0f, 0.0f}, kSmall));
        s.AddMesh(room_b, "b_centre", BoxAround({5.0f, 0.0f, 0.0f}, kSmall));
        // From x = -5 the portal's half size of 1 at distance 5 widens to 2 at distance 10, well
        // short of this mesh, which starts at 3.5 in y and z. The 60-degree frustum alone reaches
        // about 5.8 there and would let it in.
        s.AddMesh(room_b, "b_corner", BoxAround({5.0f, 4.0f, 4.0f}, kSmall));
    }

    Names Filtered() const
    {
        Names names;
        for (const QXC::Mesh* mesh : filter.filtered)
            names.push_back(mesh->GetName());
        return names;
    }

    Testing::CullScene s;
    Testing::FlagsMeshFilter filter;
    QXC::Testing::RecordingOS* os = nullptr;
    QXC::XRoom* room_a = nullptr;
    QXC::XRoom* room_b = nullptr;
};

TEST_F(FrustumCullTest, RoomsAndPortals)
{
    BuildTwoRooms();
    const QXC::Vector3 in_a(-5.0f, 0.0f, 0.0f);
    const QXC::Vector3 outside(-20.0f, 0.0f, 0.0f);
    const QXC::Vector3 towards_b(5.0f, 0.0f, 0.0f);
    const QXC::Vector3 away_from_b(-10.0f, 0.0f, 0.0f);
    // Entries pair room indices, A being 0 and B being 1. b_hidden has 0 for both A-B pairs and 1
    // for each room with itself. An empty table, as most cases use, hides nothing: the first case
    // still reaches B through the portal.
    const std::vector<std::vector<uint8_t>> b_hidden = {{1, 0}, {0, 1}};
    const std::vector<std::vector<uint8_t>> all_visible = {{1, 1}, {1, 1}};
    const struct {
        const char* name;
        QXC::Vector3 eye;
        QXC::Vector3 target;
        bool portal_culling;
        std::vector<std::vector<uint8_t>> visibility;
        int32_t portal_open;
        Names expected;
        const char* current_room;
    } cases[] = {
        {"the portal narrows the view into B", in_a, towards_b, true, {}, 1, {"a_front", "b_centre"}, "A"},
        {"a portal behind the camera is clipped away", in_a, away_from_b, true, {}, 1, {"a_back"}, "A"},
        {"a camera in no room sees the first room only", outside, towards_b, true, {}, 1, {"a_back", "a_front"}, ""},
        {"without portal culling the first room only", in_a, towards_b, false, {}, 1, {"a_front"}, ""},
        {"a visibility entry of 0 skips B", in_a, towards_b, true, b_hidden, 1, {"a_front"}, "A"},
        {"a visibility entry of 1 follows the portal", in_a, towards_b, true, all_visible, 1, {"a_front", "b_centre"}, "A"},
        {"a closed portal is not followed", in_a, towards_b, true, {}, 0, {"a_front"}, "A"},
    };
    for (const auto& c : cases) {
        s.scene.roomVisibility = c.visibility;
        // The scene's first link is the portal that BuildTwoRooms made; 0 closes it.
        s.scene.roomLinks[0]->value = c.portal_open;
        FrustumCull culler(&s.scene, &filter);
        culler.SetPortalCullingEnabled(c.portal_culling);
        filter.filtered.clear();
        culler.Cull(CameraLookingAt(c.eye, c.target));
        EXPECT_EQ(Listed(culler), c.expected) << c.name;
        EXPECT_EQ(culler.GetCurrentRoom() ? culler.GetCurrentRoom()->GetName() : "", c.current_room) << c.name;
        // Only rooms that are visited reach the filter.
        const Names filtered = Filtered();
        const bool b_visited = std::find(filtered.begin(), filtered.end(), "b_centre") != filtered.end();
        // expected is sorted and not empty in any case, and b_centre can only stand last in it, so
        // back() tells whether B should be visited. When it should not, B's meshes must not even
        // reach the filter.
        EXPECT_EQ(b_visited, c.expected.back() == "b_centre") << c.name;
    }
}

TEST_F(FrustumCullTest, TwoPortalPathsListEachMeshOnce)
{
    BuildTwoRooms();
    // From x = -5 this portal's y range of 2 to 4 at distance 5 spreads to 4 to 8 at distance 10,
    // which holds the mesh added next, at 5.5 to 6.5. The lower portal reaches only y = 2 there.
    // The frustum's edge at about 5.8 cuts the mesh, so part of it is in view.
    s.ConnectThroughPortal(room_a, room_b, {0.0f, 3.0f, 0.0f}, 1.0f);
    // Seen through the upper portal only.
    s.AddMesh(room_b, "b_high", BoxAround({5.0f, 6.0f, 0.0f}, kSmall));
    FrustumCull culler(&s.scene, &filter);
    culler.Cull(CameraLookingAt({-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}));
    // b_corner, meshes[1] of room B, is absent: at its distance both openings reach only about z =
    // 2, and it starts at 3.5.
    EXPECT_EQ(culler.buckets[0], (std::vector<Mesh*>{static_cast<Mesh*>(room_a->meshes[0]),
                                                     static_cast<Mesh*>(room_b->meshes[0]),
                                                     static_cast<Mesh*>(room_b->meshes[2])}));
    const Names filtered = Filtered();
    EXPECT_EQ(std::count(filtered.begin(), filtered.end(), "b_centre"), 1);
}

// An outline with nothing of the view inside it must hide the room behind, whether it has no
// points or one point far to the side. An outline with a zero-length edge must still act as the
// plain square: b_centre is seen and b_corner stays hidden.
TEST_F(FrustumCullTest, DegeneratePortalsNeitherFailNorHideLessThanTheyShould)
{
    BuildTwoRooms();
    const QXC::Camera camera = CameraLookingAt({-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f});
    const struct {
        const char* name;
        std::vector<QXC::Vector3> points;
        bool b_listed;
    } cases[] = {
        {"no points", {}, false},
        {"a point outside the view", {{0.0f, 0.0f, 40.0f}}, false},
        {"a repeated corner", {{0.0f, -1.0f, -1.0f}, {0.0f, 1.0f, -1.0f}, {0.0f, 1.0f, -1.0f}, {0.0f, 1.0f, 1.0f},
                               {0.0f, -1.0f, 1.0f}}, true},
    };
    for (const auto& c : cases) {
        // Only the outline is replaced. The plane calculated for the original square still fits,
        // as the new points lie in x = 0 too.
        s.scene.portals[0]->points = c.points;
        FrustumCull culler(&s.scene, &filter);
        culler.Cull(camera);
        const Names listed = Listed(culler);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), "b_centre"), c.b_listed ? 1 : 0) << c.name;
        EXPECT_EQ(std::count(listed.begin(), listed.end(), "b_corner"), 0) << c.name;
    }
}

// Each link is listed in both of its rooms, so from A the culler can go round the loop either way
// and also straight back. Three filter calls for three meshes show that no mesh is handled twice.
TEST_F(FrustumCullTest, ACycleOfRoomsTerminatesAndListsEachMeshOnce)
{
    QXC::XRoom* a = s.AddRoom("A", BoxAround({-5.0f, 0.0f, 0.0f}, {5.0f, 5.0f, 5.0f}));
    QXC::XRoom* b = s.AddRoom("B", BoxAround({5.0f, 0.0f, 0.0f}, {5.0f, 5.0f, 5.0f}));
    QXC::XRoom* c = s.AddRoom("C", BoxAround({15.0f, 0.0f, 0.0f}, {5.0f, 5.0f, 5.0f}));
    s.ConnectWithoutPortal(a, b);
    s.ConnectWithoutPortal(b, c);
    s.ConnectWithoutPortal(c, a);
    s.AddMesh(a, "a", BoxAround({-3.0f, 0.0f, 0.0f}, kSmall));
    s.AddMesh(b, "b", BoxAround({5.0f, 0.0f, 0.0f}, kSmall));
    s.AddMesh(c, "c", BoxAround({15.0f, 0.0f, 0.0f}, kSmall));
    FrustumCull culler(&s.scene, &filter);
    culler.Cull(CameraLookingAt({-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Listed(culler), (Names{"a", "b", "c"}));
    EXPECT_EQ(filter.filtered.size(), 3u);
    // The farthest corner of room C, 25 beyond the near plane at 0.1, plus 5.
    EXPECT_NEAR(culler.GetFar(), 24.9f + 5.0f, 1e-3f);
}

// The camera at x = -20 stands in no room and looks along +x. The actor at -15 is ahead of it and
// the one at -30 behind, so one actor is counted; room A's meshes are listed whether actors are
// enabled or not.
TEST_F(FrustumCullTest, ActorsOutsideRoomsAreBoxTestedAgainstTheCamera)
{
    BuildTwoRooms();
    QXC::Actor* seen = s.AddActor("seen", BoxAround({-15.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}));
    s.AddActorMesh(seen, "seen_mesh", BoxAround({-15.0f, 0.0f, 0.0f}, kSmall));
    Mesh* hidden_node = s.AddActorMesh(seen, "seen_hidden", BoxAround({-15.0f, 0.0f, 0.0f}, kSmall));
    // Hidden by its own switch, as the next mesh is by the filter's drop flag: one mesh of three
    // is listed, yet the actor counts as visible.
    hidden_node->visible = false;
    s.AddActorMesh(seen, "seen_dropped", BoxAround({-15.0f, 0.0f, 0.0f}, kSmall), Testing::FlagsMeshFilter::kDropFlag);
    QXC::Actor* behind = s.AddActor("behind", BoxAround({-30.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}));
    s.AddActorMesh(behind, "behind_mesh", BoxAround({-30.0f, 0.0f, 0.0f}, kSmall));

    for (bool actors_enabled : {true, false}) {
        FrustumCull culler(&s.scene, &filter);
        culler.SetActorsEnabled(actors_enabled);
        culler.Cull(CameraLookingAt({-20.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}));
        EXPECT_EQ(Listed(culler), actors_enabled ? (Names{"a_back", "a_front", "seen_mesh"}) : (Names{"a_back", "a_front"}));
        EXPECT_EQ(culler.visible_actor_count, actors_enabled ? 1 : 0);
    }
}

// The box spans x = -0.5 to 0.5, across the portal, and the actor stands in the lists of room A,
// room B and the scene. Its mesh, its light and the actor count must each appear once all the
// same.
TEST_F(FrustumCullTest, AnActorInTwoRoomsIsListedOnceWithItsLights)
{
    BuildTwoRooms();
    QXC::Actor* actor =
        s.AddActor("crane", BoxAround({0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}), {room_a, room_b});
    s.AddActorMesh(actor, "crane_mesh", BoxAround({0.0f, 0.0f, 0.0f}, kSmall));
    Light* lamp = s.AddLight(actor, "lamp", 1, {0.0f, 0.0f, 0.0f}, 0.5f);
    FrustumCull culler(&s.scene, &filter);
    culler.SetLightsEnabled(true);
    culler.Cull(CameraLookingAt({-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Listed(culler), (Names{"a_front", "b_centre", "crane_mesh"}));
    EXPECT_EQ(culler.visible_actor_count, 1);
    EXPECT_EQ(culler.lights, std::vector<Light*>{lamp});
}

TEST_F(FrustumCullTest, LightsByTypeAndShaftLightsBackToFront)
{
    // One actor behind the camera: CullActors collects its lights whether the box passes or not.
    QXC::Actor* actor = s.AddActor("lamps", BoxAround({0.0f, 0.0f, 50.0f}, {1.0f, 1.0f, 1.0f}));
    Light* omni_near = s.AddLight(actor, "omni_near", 1, {0.0f, 0.0f, -5.0f}, 1.0f);
    Light* omni_behind = s.AddLight(actor, "omni_behind", 1, {0.0f, 0.0f, 10.0f}, 1.0f);
    Light* omni_far = s.AddLight(actor, "omni_far", 1, {0.0f, 0.0f, -15.0f}, 1.0f);
    Light* spot = s.AddLight(actor, "spot", 2, {0.0f, 0.0f, -8.0f}, 2.0f);
    // A type-0 light without a box has no extent to test, so it is listed even at z = 40, behind
    // the camera. The next light has a box, at z = 39 to 41, and is left out because of it.
    Light* sun = s.AddLight(actor, "sun", 0, {0.0f, 0.0f, 40.0f}, 0.0f);
    Light* box_behind = s.AddLight(actor, "box_behind", 0, {0.0f, 0.0f, 40.0f}, 1.0f, true);
    Light* hidden = s.AddLight(actor, "hidden", 1, {0.0f, 0.0f, -6.0f}, 1.0f);
    hidden->visible = false;
    omni_near->hasLightshaft = true;
    omni_far->hasLightshaft = true;
    omni_behind->hasLightshaft = true;
    (void)box_behind;

    FrustumCull culler(&s.scene, &filter);
    const QXC::Camera camera = CameraLookingAt({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
    culler.Cull(camera);
    EXPECT_TRUE(culler.lights.empty()) << "lights are off by default";

    culler.SetLightsEnabled(true);
    culler.Cull(camera);
    // The lights stand in the order they were added, not by distance: the spot at 8 follows the
    // omni at 15. The shaft list is sorted, and omni_behind is missing from it because it lies
    // outside the view.
    EXPECT_EQ(culler.lights, (std::vector<Light*>{omni_near, omni_far, spot, sun}));
    EXPECT_EQ(culler.shaft_lights, (std::vector<Light*>{omni_far, omni_near}));
    // The lights' boxes give the depth range; the type-0 light without a box does not.
    EXPECT_NEAR(culler.GetNear(), 3.9f, 1e-3f);
    // The far side of omni_far is 16 from the eye, so 15.9 from the near plane at 0.1, and the
    // range adds 5. In the same way the 3.9 above is the near side of omni_near, 4 from the eye.
    EXPECT_NEAR(culler.GetFar(), 15.9f + 5.0f, 1e-3f);
    EXPECT_EQ(culler.visible_actor_count, 0);
}

TEST_F(FrustumCullTest, DepthRange)
{
    const QXC::Camera camera = CameraLookingAt({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Depths are measured from the near plane at 0.1: a nearest corner at 10 gives 9.9, and a
    // farthest at 20 gives 19.9 plus 5, which is 24.9. A box reaching behind that plane leaves the
    // near value at 0.1. With nothing visible, or with a NaN coordinate, the range falls back to
    // 0.1 and 2000.
    const struct {
        const char* name;
        QXC::AABB box;
        float near_z;
        float far_z;
    } cases[] = {
        {"nothing visible", BoxAround({0.0f, 0.0f, 30.0f}, {1.0f, 1.0f, 1.0f}), 0.1f, 2000.0f},
        {"a visible box: its nearest corner and its farthest + 5", QXC::AABB({-1.0f, -1.0f, -20.0f}, {1.0f, 1.0f, -10.0f}),
         9.9f, 24.9f},
        {"a box reaching behind the near plane", QXC::AABB({-1.0f, -1.0f, -20.0f}, {1.0f, 1.0f, 5.0f}), 0.1f, 24.9f},
        {"a box with a NaN", QXC::AABB({-1.0f, -1.0f, -20.0f}, {1.0f, 1.0f, nan}), 0.1f, 2000.0f},
    };
    for (const auto& c : cases) {
        // A scene per case, so that no earlier box widens the range.
        Testing::CullScene scene;
        QXC::Actor* actor = scene.AddActor("actor", c.box);
        scene.AddActorMesh(actor, "mesh", c.box);
        FrustumCull culler(&scene.scene, &filter);
        culler.Cull(camera);
        EXPECT_NEAR(culler.GetNear(), c.near_z, 1e-3f) << c.name;
        EXPECT_NEAR(culler.GetFar(), c.far_z, 1e-3f) << c.name;
    }

    // A room without geometry has an empty box, which says nothing about the range.
    Testing::CullScene empty_room;
    empty_room.AddRoom("empty", QXC::AABB());
    FrustumCull culler(&empty_room.scene, &filter);
    culler.Cull(camera);
    EXPECT_EQ(culler.GetNear(), 0.1f);
    EXPECT_EQ(culler.GetFar(), 2000.0f);
}

TEST_F(FrustumCullTest, FarPlaneOffAcceptsObjectsBeyondIt)
{
    QXC::XRoom* room = s.AddRoom("only", BoxAround({0.0f, 0.0f, -50.0f}, {100.0f, 100.0f, 100.0f}));
    s.AddMesh(room, "near", BoxAround({0.0f, 0.0f, -10.0f}, kSmall));
    s.AddMesh(room, "beyond", BoxAround({0.0f, 0.0f, -80.0f}, kSmall));
    // The far plane at 50 lies between the meshes at 10 and 80, so the switch alone decides on the
    // second.
    const QXC::Camera camera = CameraLookingAt({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 0.1f, 50.0f);
    for (bool far_plane : {false, true}) {
        FrustumCull culler(&s.scene, &filter);
        culler.SetFarPlaneEnabled(far_plane);
        culler.Cull(camera);
        EXPECT_EQ(Listed(culler), far_plane ? (Names{"near"}) : (Names{"beyond", "near"})) << far_plane;
    }
}

TEST_F(FrustumCullTest, PlanesFollowTheMinusOneToOneConventionWhateverTheDepthFlag)
{
    QXC::XRoom* room = s.AddRoom("only", BoxAround({0.0f, 0.0f, 0.0f}, {50.0f, 50.0f, 50.0f}));
    s.AddMesh(room, "just_beyond_near", BoxAround({0.0f, 0.0f, -0.3f}, {0.1f, 0.1f, 0.1f}));
    // This box ends 0.15 from the eye, before the near plane at 0.25. A zero-to-one projection
    // read with the -1 to 1 formula would put that plane at about 0.125 and wrongly let the mesh
    // in. The mesh above spans 0.2 to 0.4 and crosses the true plane, so it must be listed.
    s.AddMesh(room, "just_before_near", BoxAround({0.0f, 0.0f, -0.1f}, {0.05f, 0.05f, 0.05f}));
    s.AddMesh(room, "behind", BoxAround({0.0f, 0.0f, 2.0f}, kSmall));
    for (bool zero_to_one : {false, true}) {
        QXC::SetZeroToOneDepth(zero_to_one);
        const QXC::Camera camera = CameraLookingAt({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 0.25f, 100.0f);
        FrustumCull culler(&s.scene, &filter);
        culler.Cull(camera);
        const bool flag_after = QXC::IsZeroToOneDepth();
        // The flag is global, so it is put back before the checks; it was read first to show that
        // Cull leaves it as it was.
        QXC::SetZeroToOneDepth(false);
        EXPECT_EQ(flag_after, zero_to_one);
        EXPECT_EQ(Listed(culler), Names{"just_beyond_near"}) << zero_to_one;
        // The depth range is measured from the near plane: the room reaches 50 beyond the eye.
        EXPECT_NEAR(culler.GetFar(), 49.75f + 5.0f, 1e-3f) << zero_to_one;
    }
}

TEST_F(FrustumCullTest, ProbesAreSplitByTheNearPlane)
{
    QXC::XRoom* a = s.AddRoom("A", BoxAround({0.0f, 0.0f, -5.0f}, {10.0f, 10.0f, 10.0f}));
    QXC::XRoom* b = s.AddRoom("B", BoxAround({0.0f, 0.0f, -25.0f}, {10.0f, 10.0f, 10.0f}));
    s.ConnectWithoutPortal(a, b);
    // This box spans z = -2 to 2 and crosses the near plane, so it belongs to the near list. The
    // next one, at -14 to -10, lies wholly beyond the plane and goes to the far list; the last, at
    // 7 to 9, is behind the camera and appears in neither.
    QXC::EnvProbe* around_camera = s.AddProbe(a, BoxAround({0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f}));
    QXC::EnvProbe* ahead = s.AddProbe(a, BoxAround({0.0f, 0.0f, -12.0f}, {2.0f, 2.0f, 2.0f}));
    QXC::EnvProbe* behind = s.AddProbe(a, BoxAround({0.0f, 0.0f, 8.0f}, {1.0f, 1.0f, 1.0f}));
    // Listed by both rooms, reported once.
    b->probes.push_back(ahead);
    (void)behind;
    FrustumCull culler(&s.scene, &filter);
    const QXC::Camera camera = CameraLookingAt({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
    culler.Cull(camera);
    EXPECT_TRUE(culler.probes.empty()) << "probes are off by default";

    culler.SetProbesEnabled(true);
    culler.Cull(camera);
    EXPECT_EQ(culler.probes, (std::vector<QXC::EnvProbe*>{around_camera, ahead}));
    EXPECT_EQ(culler.probes_near, std::vector<QXC::EnvProbe*>{around_camera});
    EXPECT_EQ(culler.probes_far, std::vector<QXC::EnvProbe*>{ahead});
}

TEST_F(FrustumCullTest, InstancesAreNumberedAndMarkTheirMeshes)
{
    QXC::XRoom* room = s.AddRoom("only", BoxAround({0.0f, 0.0f, 0.0f}, {20.0f, 20.0f, 20.0f}));
    Mesh* mesh = s.AddMesh(room, "m", BoxAround({0.0f, 0.0f, -5.0f}, kSmall));
    const QXC::Camera camera = CameraLookingAt({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
    {
        FrustumCull first(&s.scene, &filter);
        auto second = std::make_unique<FrustumCull>(&s.scene, &filter);
        EXPECT_EQ(first.GetInstanceIndex(), 0u);
        EXPECT_EQ(second->GetInstanceIndex(), 1u);
        second.reset();
        // Destroying second gave its number back, so the new culler takes 1 again rather than 2.
        FrustumCull again(&s.scene, &filter);
        EXPECT_EQ(again.GetInstanceIndex(), 1u);
        FrustumCull third(&s.scene, &filter);
        EXPECT_EQ(third.GetInstanceIndex(), 2u);
        for (FrustumCull* culler : {&first, &again, &third})
            culler->Cull(camera);
        // Each culler stamps the mesh in the slot of its own number; a slot that no cull has used
        // holds 0.
        EXPECT_NE(mesh->cull_stamps[0], 0u);
        EXPECT_NE(mesh->cull_stamps[1], mesh->cull_stamps[0]);
        EXPECT_NE(mesh->cull_stamps[2], 0u);
        // Instances 0 and 1 mark nothing, instance i >= 2 marks entry i - 1.
        EXPECT_EQ(mesh->frustum_marks[0], QXC::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(mesh->frustum_marks[1], QXC::Vector4(1.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(mesh->frustum_marks[2], QXC::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    }
    // The cullers above were destroyed at the end of the block, but the mesh still holds the stamp
    // that first left in slot 0. If the fresh culler started with that same stamp, it would take
    // the mesh as already listed.
    FrustumCull::ResetInstanceCounter();
    FrustumCull fresh(&s.scene, &filter);
    EXPECT_EQ(fresh.GetInstanceIndex(), 0u);
    // A new culler in a used slot is not misled by the stamps its predecessor left.
    fresh.Cull(camera);
    EXPECT_EQ(fresh.buckets[0], std::vector<Mesh*>{mesh});
}

TEST_F(FrustumCullTest, ActorsOfTheFirstRoomAreNotListedAgainByTheCameraTest)
{
    // A camera in no room: the first room lists its actor, then every scene actor is box-tested.
    QXC::XRoom* room = s.AddRoom("outdoors", BoxAround({0.0f, 0.0f, 0.0f}, {20.0f, 20.0f, 20.0f}));
    // The actor stands in both the room's list and the scene's list, so one cull can meet it
    // twice; its mesh and the actor count must still appear once.
    QXC::Actor* actor = s.AddActor("actor", BoxAround({0.0f, 0.0f, -5.0f}, kSmall), {room});
    s.AddActorMesh(actor, "actor_mesh", BoxAround({0.0f, 0.0f, -5.0f}, kSmall));
    FrustumCull culler(&s.scene, &filter);
    culler.Cull(CameraLookingAt({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}));
    EXPECT_EQ(Listed(culler), Names{"actor_mesh"});
    EXPECT_EQ(culler.visible_actor_count, 1);
}

TEST_F(FrustumCullTest, ACullerBeyondTheStampSlotsLeavesOutputsEmptyAndTouchesNoMesh)
{
    QXC::XRoom* room = s.AddRoom("only", BoxAround({0.0f, 0.0f, 0.0f}, {20.0f, 20.0f, 20.0f}));
    Mesh* mesh = s.AddMesh(room, "m", BoxAround({0.0f, 0.0f, -5.0f}, kSmall));
    QXC::Actor* actor = s.AddActor("actor", BoxAround({0.0f, 0.0f, -5.0f}, kSmall), {room});
    Mesh* actor_mesh = s.AddActorMesh(actor, "actor_mesh", BoxAround({0.0f, 0.0f, -5.0f}, kSmall));
    // A light of this kind is accepted wherever it stands, so an empty light list below cannot be
    // owed to its position.
    s.AddLight(actor, "lamp", 0, {0.0f, 0.0f, 0.0f}, 0.0f);
    QXC::EnvProbe* probe = s.AddProbe(room, BoxAround({0.0f, 0.0f, -5.0f}, kSmall));

    std::vector<std::unique_ptr<FrustumCull>> cullers;
    // Takes the numbers 0 to 63, so extra gets 64, the first number without a stamp slot in a
    // mesh.
    for (int i = 0; i < Mesh::kMaxCullers; ++i)
        cullers.push_back(std::make_unique<FrustumCull>(&s.scene, &filter));
    EXPECT_EQ(os->CountOf("FrustumCull: Too many instances!"), 0);
    FrustumCull extra(&s.scene, &filter);
    EXPECT_EQ(extra.GetInstanceIndex(), 64u);
    EXPECT_EQ(os->CountOf("FrustumCull: Too many instances!"), 1);

    extra.SetLightsEnabled(true);
    extra.SetProbesEnabled(true);
    extra.Cull(CameraLookingAt({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}));
    for (const std::vector<Mesh*>& bucket : extra.buckets)
        EXPECT_TRUE(bucket.empty());
    EXPECT_TRUE(extra.lights.empty());
    EXPECT_TRUE(extra.probes.empty());
    EXPECT_EQ(extra.visible_actor_count, 0);
    EXPECT_EQ(extra.GetNear(), 0.1f);
    EXPECT_EQ(extra.GetFar(), 2000.0f);
    // The filter is shared and no other culler has run yet, so an empty record shows that extra
    // offered it nothing.
    EXPECT_TRUE(filter.filtered.empty());
    EXPECT_EQ(probe->cullStamp, 0u);
    for (const Mesh* m : {mesh, actor_mesh}) {
        EXPECT_TRUE(std::all_of(std::begin(m->cull_stamps), std::end(m->cull_stamps), [](uint32_t v) { return v == 0; }));
        EXPECT_TRUE(std::all_of(std::begin(m->frustum_marks), std::end(m->frustum_marks),
                                [](const QXC::Vector4& v) { return v == QXC::Vector4(0.0f, 0.0f, 0.0f, 1.0f); }));
    }

    // The last culler within the slots still works.
    cullers.back()->Cull(CameraLookingAt({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}));
    EXPECT_EQ(Listed(*cullers.back()), (Names{"actor_mesh", "m"}));
    // The last culler within the slots is number 63 and marks entry 63 - 1 = 62.
    EXPECT_EQ(mesh->frustum_marks[62].x, 1.0f);
}

TEST_F(FrustumCullTest, ResetEmptiesTheOutputsAndOpensTheRange)
{
    QXC::XRoom* room = s.AddRoom("only", BoxAround({0.0f, 0.0f, 0.0f}, {20.0f, 20.0f, 20.0f}));
    s.AddMesh(room, "m", BoxAround({0.0f, 0.0f, -5.0f}, kSmall));
    QXC::Actor* actor = s.AddActor("actor", BoxAround({0.0f, 0.0f, -5.0f}, kSmall));
    s.AddActorMesh(actor, "actor_mesh", BoxAround({0.0f, 0.0f, -5.0f}, kSmall));
    s.AddLight(actor, "sun", 0, {0.0f, 0.0f, 0.0f}, 0.0f);
    FrustumCull culler(&s.scene, &filter);
    culler.SetLightsEnabled(true);
    const QXC::Camera camera = CameraLookingAt({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
    culler.Cull(camera);
    ASSERT_EQ(Listed(culler), (Names{"actor_mesh", "m"}));
    ASSERT_EQ(culler.lights.size(), 1u);

    culler.Reset();
    EXPECT_TRUE(Listed(culler).empty());
    EXPECT_TRUE(culler.lights.empty());
    EXPECT_EQ(culler.visible_actor_count, 0);
    // An inverted range, which the first depth merged by minimum and maximum replaces at both
    // ends. It differs from the 0.1 and 2000 that a cull finding nothing reports.
    EXPECT_EQ(culler.GetNear(), FLT_MAX);
    EXPECT_EQ(culler.GetFar(), -FLT_MAX);

    // Every cull starts afresh: the same objects are listed again.
    culler.Cull(camera);
    EXPECT_EQ(Listed(culler), (Names{"actor_mesh", "m"}));
    EXPECT_EQ(culler.lights.size(), 1u);
    EXPECT_EQ(culler.visible_actor_count, 1);
}

}  // namespace
}  // namespace VTRL::testing
