/*
 * Exercises nodes against track files written into a data folder and against matrices worked out
 * separately. A track test writes a file under the node's name plus a suffix, loads it, animates
 * at a chosen time and compares transforms, visibility or alpha. Loading consults the global OS
 * object, which the fixture sets up and releases around each test. Child nodes are made with new
 * and left to their root, which deletes them when it goes out of scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qxc/animation_track.h"
#include "qxc/keyframe_node.h"
#include "qxc/math_utils.h"
#include "qxc/node.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "qxc/testing/track_writer.h"

namespace {

using QXC::Matrix4x4;
using QXC::Node;
using QXC::NodeAnimateState;
using QXC::Vector3;
using QXC::Vector4;
using QXC::Testing::TrackTree;

// Compares with a tolerance, since the expected products may round differently from those in
// Animate.
void ExpectMatrixNear(const Matrix4x4& actual, const Matrix4x4& expected, const std::string& what = "") {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-5f) << what << " element " << i;
    }
}

// Elements 12 to 14 hold the translation; the default matrix supplies the identity for the rest.
Matrix4x4 Translation(float x, float y, float z) {
    Matrix4x4 m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// A single leaf that yields x at any time, so tests using it need not care about segment timing.
TrackTree Constant(float x) {
    return TrackTree::Leaf({.type = 0, .first = {x, 0, 0, 1}});
}

// Nodes whose tracks are files of a data folder.
class QxcNode : public ::testing::Test {
protected:
    void SetUp() override { os_ = QXC::Testing::RecordingOS::Install(); }
    // The OS is released through the global pointer, so os_ is only a view and must not be deleted
    // here.
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    // ReadAnimationTrack puts the same folder before a name that lacks it.
    void WriteTrack(const std::string& name, const TrackTree& tree) { folder_.Write("animations/" + name, tree.Bytes()); }

    QXC::Testing::DataFolder folder_;
    QXC::Testing::RecordingOS* os_ = nullptr;
};

// A light kind that flickers.
class FlickeringNode : public Node {
public:
    FlickeringNode(const std::string& name, QXC::ObjectType type) : Node(name, type, nullptr, nullptr) {}
    // Takes effect for OBJECT_LIGHT only; Animate does not ask nodes of other types.
    bool IsFlickering() const override { return true; }
};

TEST_F(QxcNode, ChildrenAreLabelledBelowTheirParent) {
    Node root("root", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    Node* x = new Node("x", QXC::OBJECT_MESH_NODE, &root, nullptr);
    Node* ab = new Node("ab", QXC::OBJECT_LIGHT, x, nullptr);
    // The label is the path from the root, while the name stays as given, which matters because
    // track files are looked up by name.
    EXPECT_EQ(ab->GetLabel(), "root|x|ab");
    EXPECT_EQ(ab->GetName(), "ab");
    EXPECT_EQ(ab->parent, x);
    EXPECT_EQ(root.children, std::vector<Node*>{x});
    EXPECT_EQ(x->children, std::vector<Node*>{ab});
}

TEST_F(QxcNode, DefaultsAndParameterFolders) {
    Node node("n", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    EXPECT_EQ(node.scale, Vector3(1, 1, 1));
    EXPECT_TRUE(node.visible);
    EXPECT_EQ(node.alpha, 0.0f);
    EXPECT_EQ(node.secondaryStartTime, 0.0f);
    EXPECT_FALSE(node.wobble);
    EXPECT_EQ(node.localTransform, Matrix4x4());
    EXPECT_EQ(node.engineValue0, 1);
    EXPECT_EQ(node.engineValue1, 0);
    EXPECT_FALSE(node.IsFlickering());
    // The room and actor types have no folder and get the bare name.
    const struct { QXC::ObjectType type; const char* file; } cases[] = {
        {QXC::OBJECT_MESH_NODE, "meshes/n"}, {QXC::OBJECT_LIGHT, "lights/n"}, {QXC::OBJECT_MATERIAL, "materials/n"},
        {QXC::OBJECT_EMITTER_6, "emitters/n"}, {QXC::OBJECT_EMITTER_9, "emitters/n"}, {QXC::OBJECT_ROOM, "n"},
        {QXC::OBJECT_ACTOR, "n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Node("n", c.type, nullptr, nullptr).GetParameterFilename(), c.file) << c.type;
    }
}

TEST_F(QxcNode, WobbleComesFromTheName) {
    // The empty name gives seed 0, the long one needs the modulo to keep the hash in range, and
    // bytes above 0x7f count as negative and lead to a negative seed.
    const char* names[] = {"", "a", "door_hinge", "very_long_name_of_a_node_in_a_big_scene_0123456789", "\xe9t\xe9"};
    for (const char* name : names) {
        Node a(name, QXC::OBJECT_MESH_NODE, nullptr, nullptr);
        // The different type must not change anything: only the name feeds the draws.
        Node b(name, QXC::OBJECT_LIGHT, nullptr, nullptr);
        EXPECT_EQ(a.wobbleOffsetFactor, b.wobbleOffsetFactor) << name;
        EXPECT_EQ(a.wobbleOffsetLimit, b.wobbleOffsetLimit) << name;
        EXPECT_EQ(a.wobbleRotationRate, b.wobbleRotationRate) << name;
        EXPECT_EQ(a.wobbleAxis, b.wobbleAxis) << name;
        EXPECT_NEAR(a.wobbleAxis.length(), 1.0f, 1e-5f) << name;
        // The bounds follow from a draw r of at least 0 and below 1: 1 + r, 1 + 3r and 2 + 2r.
        EXPECT_GE(a.wobbleOffsetFactor, 1.0f);
        EXPECT_LT(a.wobbleOffsetFactor, 2.0f);
        EXPECT_GE(a.wobbleOffsetLimit, 1.0f);
        EXPECT_LT(a.wobbleOffsetLimit, 4.0f);
        EXPECT_GE(a.wobbleRotationRate, 2.0f);
        EXPECT_LT(a.wobbleRotationRate, 4.0f);
    }
    // The empty name hashes to seed 0: the first draws of the table.
    Node empty("", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    // TableRandom advances the seed it is given, and the first draw goes to the offset factor.
    int seed = 0;
    EXPECT_EQ(empty.wobbleOffsetFactor, QXC::TableRandom(seed) + 1.0f);
    Node other("b", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    EXPECT_NE(Node("a", QXC::OBJECT_MESH_NODE, nullptr, nullptr).wobbleAxis, other.wobbleAxis);
}

TEST_F(QxcNode, AnimateWithoutTracksComposesScaledLocalTransform) {
    Node root("root", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    Node* child = new Node("child", QXC::OBJECT_MESH_NODE, &root, nullptr);
    root.localTransform = Translation(1, 2, 3);
    root.localTransform.Rotate(30.0f, Vector3(0, 0, 1), false);
    root.scale = Vector3(2, 3, 4);
    // The child has no scale of its own but inherits the root's through the world matrix.
    child->localTransform = Translation(0, 5, 0);

    NodeAnimateState state;
    state.parentWorld = Translation(10, 0, 0);
    state.timeMs = 1234;
    root.Animate(0, state);

    Matrix4x4 scaled = root.localTransform;
    scaled.Scale(root.scale);
    Matrix4x4 expectedRoot;
    // Multiply(out, a, b) yields b · a, so the parent matrix goes last.
    Matrix4x4::Multiply(expectedRoot, scaled, state.parentWorld);
    ExpectMatrixNear(root.worldTransforms[0], expectedRoot, "root");
    Matrix4x4 expectedChild;
    Matrix4x4::Multiply(expectedChild, child->localTransform, expectedRoot);
    ExpectMatrixNear(child->worldTransforms[0], expectedChild, "child");
    EXPECT_TRUE(root.visible);
    EXPECT_TRUE(child->visible);
    // Only slot 0 was filled; slot 1 must keep its initial identity.
    EXPECT_EQ(root.worldTransforms[1], Matrix4x4());

    // The flag reaches the child through the root's own visibility.
    state.parentVisible = false;
    root.Animate(0, state);
    EXPECT_FALSE(root.visible);
    EXPECT_FALSE(child->visible);
}

TEST_F(QxcNode, WorldTransformSlotsAreFilledIndependently) {
    Node root("root", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    Node* child = new Node("child", QXC::OBJECT_MESH_NODE, &root, nullptr);
    child->localTransform = Translation(0, 1, 0);
    NodeAnimateState state;
    state.parentWorld = Translation(1, 0, 0);
    root.Animate(0, state);
    // A different parent matrix for slot 1 shows whether the second pass disturbs slot 0.
    state.parentWorld = Translation(0, 0, 7);
    root.Animate(1, state);
    ExpectMatrixNear(child->worldTransforms[0], Translation(1, 1, 0), "slot 0");
    ExpectMatrixNear(child->worldTransforms[1], Translation(0, 1, 7), "slot 1");
}

TEST_F(QxcNode, VisibilityTrackShowsAboveNineTenths) {
    WriteTrack("shown_visibility_track", Constant(0.95f));
    // Exactly the threshold: the comparison is strict, so 0.9 stays hidden.
    WriteTrack("hidden_visibility_track", Constant(0.9f));
    Node shown("shown", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    Node hidden("hidden", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    ASSERT_TRUE(shown.LoadVisibilityTrack());
    ASSERT_TRUE(hidden.LoadVisibilityTrack());
    EXPECT_FALSE(Node("absent", QXC::OBJECT_MESH_NODE, nullptr, nullptr).LoadVisibilityTrack());
    shown.Animate(0, NodeAnimateState());
    hidden.Animate(0, NodeAnimateState());
    EXPECT_TRUE(shown.visible);
    EXPECT_FALSE(hidden.visible);
}

TEST_F(QxcNode, InvisibleParentHidesTheSubtree) {
    WriteTrack("parent_visibility_track", Constant(0.0f));
    // The child's own track says visible; the hidden parent must still win.
    WriteTrack("child_visibility_track", Constant(1.0f));
    Node parent("parent", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    Node* child = new Node("child", QXC::OBJECT_MESH_NODE, &parent, nullptr);
    Node* grandchild = new Node("grandchild", QXC::OBJECT_MESH_NODE, child, nullptr);
    ASSERT_TRUE(parent.LoadVisibilityTrack());
    ASSERT_TRUE(child->LoadVisibilityTrack());
    parent.Animate(0, NodeAnimateState());
    EXPECT_FALSE(parent.visible);
    EXPECT_FALSE(child->visible);
    EXPECT_FALSE(grandchild->visible);
}

TEST_F(QxcNode, TracksDriveAlphaPositionAndOrientation) {
    const float s45 = std::sqrt(0.5f);
    // At 0.5 seconds an inverse duration of 0.5 gives u = 0.25, which is also the alpha expected
    // below.
    WriteTrack("door_alpha_track", TrackTree::Leaf({.type = 2, .inverseDuration = 0.5f, .first = {0, 0, 0, 1}, .second = {1, 0, 0, 1}}));
    // Here u = 0.5, so the position lies halfway, at (1, 2, 3).
    WriteTrack("door_position_track",
               TrackTree::Leaf({.type = 3, .inverseDuration = 1.0f, .first = {0, 0, 0, 1}, .second = {2, 4, 6, 1}}));
    WriteTrack("door_orientation_track", TrackTree::Leaf({.type = 0, .first = {0, 0, s45, s45}}));
    Node door("door", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    ASSERT_TRUE(door.LoadAlphaTrack());
    ASSERT_TRUE(door.LoadPositionTrack());
    ASSERT_TRUE(door.LoadOrientationTrack());
    // Must have no effect: together the position and orientation tracks replace the whole local
    // transform.
    door.localTransform = Translation(9, 9, 9);
    NodeAnimateState state;
    state.timeMs = 500;
    door.Animate(0, state);
    EXPECT_NEAR(door.alpha, 0.25f, 1e-6f);
    // 90 degrees about +z as stored, applied with the opposite angle.
    Matrix4x4 expected = Translation(1, 2, 3);
    expected.Rotate(-90.0f, Vector3(0, 0, 1), false);
    ExpectMatrixNear(door.worldTransforms[0], expected);
}

TEST_F(QxcNode, SecondaryStartIsWhereTheControlTurnsPositive) {
    WriteTrack("fan_secondary_anim_control_track", TrackTree::Split(0.5f, Constant(0.0f), Constant(2.0f)));
    Node fan("fan", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    ASSERT_TRUE(fan.LoadSecondaryAnimControlTrack());
    // The search steps by 0.04: 12 steps reach 0.48, where the control is still 0, and the 13th
    // reaches 0.52.
    EXPECT_NEAR(fan.secondaryStartTime, 0.52f, 1e-4f);
    NodeAnimateState state;
    // One second after the start with a control of 2: (1.52 - 0.52) * 2 = 2.
    state.timeMs = 1520;
    fan.Animate(0, state);
    EXPECT_NEAR(fan.secondaryTime, 2.0f, 1e-4f);

    // A control that never turns positive ends the search at the track's end.
    WriteTrack("still_secondary_anim_control_track",
               TrackTree::Leaf({.type = 2, .start = 0.0f, .inverseDuration = 0.5f, .first = {0, 0, 0, 1}, .second = {-1, 0, 0, 1}}));
    Node still("still", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    ASSERT_TRUE(still.LoadSecondaryAnimControlTrack());
    // The segment ends at 1 / 0.5 = 2 seconds, and the search gives up at the first step past
    // that.
    EXPECT_GT(still.secondaryStartTime, 2.0f);
    EXPECT_LT(still.secondaryStartTime, 2.1f);

    // An end-of-track segment stops the search at once.
    WriteTrack("stop_secondary_anim_control_track", TrackTree::Leaf({.type = 1}));
    Node stop("stop", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    ASSERT_TRUE(stop.LoadSecondaryAnimControlTrack());
    // The first probe already returns -1, so no step is taken.
    EXPECT_EQ(stop.secondaryStartTime, 0.0f);
}

TEST_F(QxcNode, WobbleTurnsAndOffsetsAlongTheParentsSecondaryTime) {
    // Positive from the beginning, so secondaryStartTime stays 0 and secondaryTime equals the
    // elapsed seconds.
    WriteTrack("arm_secondary_anim_control_track", Constant(1.0f));
    Node arm("arm", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    Node* hand = new Node("hand", QXC::OBJECT_MESH_NODE, &arm, nullptr);
    ASSERT_TRUE(arm.LoadSecondaryAnimControlTrack());
    hand->wobble = true;
    NodeAnimateState state;
    state.timeMs = 500;
    arm.Animate(0, state);
    ASSERT_NEAR(arm.secondaryTime, 0.5f, 1e-6f);

    // The factor is below 2, so the product is below 1 and the limit, which is at least 1, does
    // not cut in here.
    const float offset = std::min(0.5f * hand->wobbleOffsetFactor, hand->wobbleOffsetLimit);
    Matrix4x4 turn;
    turn.Rotate(0.5f * hand->wobbleRotationRate * 60.0f, hand->wobbleAxis, false);
    // The offset is applied in the rotated frame, so the expected translation is turned as well.
    const Vector3 moved = turn.TransformPoint(Vector3(offset, offset, offset));
    // Arm and hand have identity local transforms, so this world matrix is the wobble alone.
    const Matrix4x4& world = hand->worldTransforms[0];
    EXPECT_NEAR(world.m[12], moved.x, 1e-5f);
    EXPECT_NEAR(world.m[13], moved.y, 1e-5f);
    EXPECT_NEAR(world.m[14], moved.z, 1e-5f);
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) {
        EXPECT_NEAR(world.m[i], turn.m[i], 1e-5f) << i;
    }
    // No wobble before the parent's secondary time starts.
    state.timeMs = 0;
    // The parent's secondaryTime is now 0, and the wobble needs it above 0.
    arm.Animate(0, state);
    ExpectMatrixNear(hand->worldTransforms[0], Matrix4x4());
}

TEST_F(QxcNode, FlickerTrackKeysRepeatOnEveryCall) {
    Node a("a", QXC::OBJECT_LIGHT, nullptr, nullptr);
    a.GenerateFlickerTrack(4, 100, 0.3f);
    ASSERT_NE(a.flickerTrack, nullptr);
    const QXC::AnimationTrack* track = a.flickerTrack;
    EXPECT_EQ(track->kind, QXC::AnimationTrack::kSequenceKind);
    const QXC::KeyframeSequence& keys = *track->sequence;
    ASSERT_EQ(keys.GetKeyCount(), 4);
    ASSERT_EQ(keys.GetComponentCount(), 3);
    std::vector<float> first;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(keys.KeyTime(i), i * 100);
        const float* v = keys.KeyValues(i);
        // An amount of 0.3 sets the lower bound 1 - 0.3; the tolerance covers its rounding.
        EXPECT_GE(v[0], 0.7f - 1e-6f);
        EXPECT_LT(v[0], 1.0f);
        EXPECT_EQ(v[1], 1.0f);
        EXPECT_EQ(v[2], v[0]);
        first.push_back(v[0]);
    }
    // A second call is ignored while a track exists, whatever its arguments.
    a.GenerateFlickerTrack(8, 50, 0.9f);
    EXPECT_EQ(a.flickerTrack, track);
    EXPECT_EQ(keys.GetKeyCount(), 4);
    EXPECT_EQ(keys.KeyValues(3)[0], first[3]);

    // Another name still gives the same values: flicker draws start from a fixed seed, not from
    // the name's hash.
    Node b("b", QXC::OBJECT_LIGHT, nullptr, nullptr);
    b.GenerateFlickerTrack(4, 100, 0.3f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.flickerTrack->sequence->KeyValues(i)[0], first[i]);
    }
}

TEST_F(QxcNode, FlickerTrackScalesTheLocalTransformWhileItRuns) {
    Node lamp("lamp", QXC::OBJECT_LIGHT, nullptr, nullptr);
    lamp.scale = Vector3(5, 5, 5);
    lamp.GenerateFlickerTrack(2, 100, 0.5f);
    // Shifts the two keys to 1000 and 1100 ms.
    lamp.flickerTrack->timeOffsetMs = 1000;
    NodeAnimateState state;
    state.timeMs = 999;  // before the first key: the node's own scale
    lamp.Animate(0, state);
    EXPECT_EQ(lamp.worldTransforms[0].m[0], 5.0f);
    // Exactly the last key: from here on its values stay in force instead of the node's own scale
    // of 5.
    state.timeMs = 1100;
    lamp.Animate(0, state);
    const float* last = lamp.flickerTrack->sequence->KeyValues(1);
    // The local transform is the identity, so the diagonal shows the scale directly.
    EXPECT_FLOAT_EQ(lamp.worldTransforms[0].m[0], last[0]);
    EXPECT_FLOAT_EQ(lamp.worldTransforms[0].m[5], 1.0f);
    EXPECT_FLOAT_EQ(lamp.worldTransforms[0].m[10], last[2]);
}

TEST_F(QxcNode, FlickeringLightsHideSometimes) {
    FlickeringNode light("torch", QXC::OBJECT_LIGHT);
    // Reports flickering as well, but only nodes of type OBJECT_LIGHT draw for it.
    FlickeringNode mesh("torch_mesh", QXC::OBJECT_MESH_NODE);
    int hidden = 0;
    int meshHidden = 0;
    for (int frame = 0; frame < 400; ++frame) {
        light.Animate(0, NodeAnimateState());
        mesh.Animate(0, NodeAnimateState());
        hidden += light.visible ? 0 : 1;
        meshHidden += mesh.visible ? 0 : 1;
    }
    // A quarter of 400 draws would be about 100. The bounds are wide because the seed is shared by
    // the whole process, so earlier tests shift which draws are used here.
    EXPECT_GT(hidden, 20);
    EXPECT_LT(hidden, 200);
    EXPECT_EQ(meshHidden, 0);

    // A visibility track decides alone.
    WriteTrack("torch_visibility_track", Constant(1.0f));
    ASSERT_TRUE(light.LoadVisibilityTrack());
    for (int frame = 0; frame < 100; ++frame) {
        light.Animate(0, NodeAnimateState());
        EXPECT_TRUE(light.visible);
    }
}

TEST_F(QxcNode, SearchesByNameFragmentAndType) {
    Node root("level", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    Node* hall = new Node("hall", QXC::OBJECT_LIGHT, &root, nullptr);
    Node* door = new Node("big_door_01", QXC::OBJECT_MESH_NODE, hall, nullptr);
    Node* lamp = new Node("lamp", QXC::OBJECT_LIGHT, hall, nullptr);
    Node* door2 = new Node("big_door_01", QXC::OBJECT_LIGHT, &root, nullptr);
    // Depth-first order finds the door below hall before its namesake directly below the root.
    EXPECT_EQ(root.FindByNameFragment("door"), door);
    // Every name contains the empty string, so the search ends at its starting node.
    EXPECT_EQ(root.FindByNameFragment(""), &root);
    EXPECT_EQ(root.FindByNameFragment("window"), nullptr);
    EXPECT_EQ(root.FindByName("big_door_01"), door);
    EXPECT_EQ(root.FindByName("big_door"), nullptr);
    // The search goes downwards only, so a parent is not found.
    EXPECT_EQ(hall->FindByName("level"), nullptr);
    std::vector<Node*> lights;
    Node::CollectByType(lights, &root, QXC::OBJECT_LIGHT);
    // Each node comes before its children, and siblings follow in order of insertion.
    EXPECT_EQ(lights, (std::vector<Node*>{hall, lamp, door2}));
}

TEST_F(QxcNode, DestroyedChildLeavesItsParent) {
    Node root("root", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    Node* a = new Node("a", QXC::OBJECT_MESH_NODE, &root, nullptr);
    Node* b = new Node("b", QXC::OBJECT_MESH_NODE, &root, nullptr);
    new Node("c", QXC::OBJECT_MESH_NODE, a, nullptr);
    // Also deletes c, and the destructor takes a out of the root's list.
    delete a;
    EXPECT_EQ(root.children, std::vector<Node*>{b});
    root.RemoveChild(b);
    EXPECT_TRUE(root.children.empty());
    EXPECT_EQ(b->parent, nullptr);
    // Detached above, so no parent will delete it any more.
    delete b;
}

} // namespace
