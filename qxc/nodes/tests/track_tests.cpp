/*
 * Writes binary keyframe tracks into a data folder, reads them back as KeyframeNode trees and
 * checks what EvaluateTrack makes of them. TrackTree builds the bytes, ReadAnimationTrack fills a
 * caller's slot, and evaluation takes a time, a start time and a loop flag, returning the position
 * in the chosen segment. The fixture shares one tree slot and a recording OS whose logged lines
 * show warnings and read errors. Two tests need no file: one links nodes by hand, the other looks
 * up integer key times. The last test puts an AnimationTrack on top of such a sequence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "qxc/animation_track.h"
#include "qxc/file.h"
#include "qxc/keyframe_node.h"
#include "qxc/keyframe_sequence.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "qxc/testing/track_writer.h"

namespace {

using QXC::KeyframeNode;
using QXC::KeyframeSegment;
using QXC::Vector4;
using QXC::Testing::TrackLeaf;
using QXC::Testing::TrackTree;

constexpr float kEps = 1e-5f;

void ExpectNear(const Vector4& actual, const Vector4& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kEps) << what;
    EXPECT_NEAR(actual.y, expected.y, kEps) << what;
    EXPECT_NEAR(actual.z, expected.z, kEps) << what;
    EXPECT_NEAR(actual.w, expected.w, kEps) << what;
}

// Track files in a data folder, read back through ReadAnimationTrack.
class QxcTrack : public ::testing::Test {
protected:
    void SetUp() override { os_ = QXC::Testing::RecordingOS::Install(); }
    void TearDown() override {
        KeyframeNode::Destroy(tree_);
        QXC::OS::Release(&QXC::g_os);
    }

    // Frees the previous tree and nulls the slot first, because ReadAnimationTrack warns about a
    // slot that is already filled. The returned pointer stays owned by the fixture and dies with
    // the next Load. A true result alone does not prove there is a tree, so callers that depend on
    // it check the pointer.
    KeyframeNode* Load(const TrackTree& tree, const std::string& name = "t") {
        folder_.Write("animations/" + name, tree.Bytes());
        KeyframeNode::Destroy(tree_);
        tree_ = nullptr;
        EXPECT_TRUE(QXC::ReadAnimationTrack(tree_, name));
        return tree_;
    }

    QXC::Testing::DataFolder folder_;
    QXC::Testing::RecordingOS* os_ = nullptr;
    // Owned here: freed by the next Load or by TearDown. It is still null when the first Load
    // hands it to Destroy.
    KeyframeNode* tree_ = nullptr;
};

TEST_F(QxcTrack, EvaluatesSegmentsOfEveryType) {
    const float s45 = std::sqrt(0.5f);
    struct Case {
        const char* name;
        TrackLeaf leaf;
        float time;
        Vector4 expected;
        // The returned position is (time - start) * inverseDuration, held at 0 from below but not
        // limited above: time 50 with start 1 and factor 1 gives 49, while time 1 with start 2 and
        // factor 0.5 gives 0 instead of -0.5.
        float expectedU;
    };
    // Unclamped vector3: u = (6 - 2) * 0.5 = 2, so x = 1 + 2 * (2 - 1) = 3. In the slerp case the
    // dot product is negative, so the first quaternion changes sign and the result lies 22.5
    // degrees of arc from (0, 0, 0, -1). With a dot product of 0.9995 the blend is a plain average
    // without normalising: w = (1 + 0.9995) / 2 = 0.99975. Bezier at 0.5 weighs its four values
    // 1/8, 3/8, 3/8, 1/8: 0.25 + 0 + 3 + 0.625 = 3.875.
    const Case cases[] = {
        {"constant before its start", {.type = 0, .start = 1.0f, .first = {1, 2, 3, 4}}, -3.0f, {1, 2, 3, 4}, 0.0f},
        {"constant long after", {.type = 0, .start = 1.0f, .inverseDuration = 1.0f, .first = {1, 2, 3, 4}}, 50.0f, {1, 2, 3, 4}, 49.0f},
        {"vector3 before start is first value",
         {.type = 3, .start = 2.0f, .inverseDuration = 0.5f, .first = {1, 1, 1, 7}, .second = {2, 3, 5, 9}}, 1.0f, {1, 1, 1, 1}, 0.0f},
        {"vector3 not clamped above 1",
         {.type = 3, .start = 2.0f, .inverseDuration = 0.5f, .first = {1, 1, 1, 7}, .second = {2, 3, 5, 9}}, 6.0f, {3, 5, 9, 1}, 2.0f},
        {"scalar writes x only", {.type = 2, .inverseDuration = 0.25f, .first = {2, 8, 8, 8}, .second = {6, 9, 9, 9}}, 1.0f, {3, 0, 0, 1}, 0.25f},
        {"slerp takes the short arc",
         {.type = 4, .inverseDuration = 1.0f, .first = {0, 0, 0, 1}, .second = {0, 0, -s45, -s45}}, 0.5f,
         {0, 0, -0.38268343f, -0.92387953f}, 0.5f},
        {"nearly equal quaternions blend linearly",
         {.type = 4, .inverseDuration = 1.0f, .first = {0, 0, 0, 1}, .second = {0.5f, 0, 0, 0.9995f}}, 0.5f,
         {0.25f, 0, 0, 0.99975f}, 0.5f},
        {"bezier at u = 0", {.type = 5, .inverseDuration = 1.0f, .first = {2, 0, 0, 1}, .second = {5, 0, 0, 1}, .firstControl = 2, .secondControl = 5}, 0.0f, {2, 0, 0, 1}, 0.0f},
        {"bezier at u = 1", {.type = 5, .inverseDuration = 1.0f, .first = {2, 0, 0, 1}, .second = {5, 0, 0, 1}, .firstControl = 2, .secondControl = 5}, 1.0f, {5, 0, 0, 1}, 1.0f},
        {"bezier midway", {.type = 5, .inverseDuration = 1.0f, .first = {2, 0, 0, 1}, .second = {5, 0, 0, 1}, .firstControl = 0, .secondControl = 8}, 0.5f, {3.875f, 0, 0, 1}, 0.5f},
        {"unknown type leaves the output", {.type = 9, .inverseDuration = 1.0f, .first = {4, 4, 4, 4}}, 0.5f, {0, 0, 0, 1}, 0.5f},
    };
    for (const Case& c : cases) {
        const KeyframeNode* tree = Load(TrackTree::Leaf(c.leaf));
        ASSERT_NE(tree, nullptr) << c.name;
        // The preset shows which components a segment type writes: a scalar leaves y, z and w as
        // they are here, and a vector3 leaves w at 1 although its stored values hold 7 and 9.
        Vector4 out(0, 0, 0, 1);
        float time = c.time;
        float start = 0.0f;
        EXPECT_NEAR(QXC::EvaluateTrack(out, tree, time, start, false), c.expectedU, kEps) << c.name;
        ExpectNear(out, c.expected, c.name);
        EXPECT_EQ(start, 0.0f) << c.name;
    }
}

TEST_F(QxcTrack, WalksTheTreeBySplitTime) {
    // Times below a split go left, times at or above it go right. The left branch splits again at
    // 1, which gives three ranges: below 1, from 1 up to 2, and from 2 on.
    const TrackTree tree = TrackTree::Split(
        2.0f, TrackTree::Split(1.0f, TrackTree::Leaf({.first = {1, 0, 0, 1}}), TrackTree::Leaf({.first = {2, 0, 0, 1}})),
        TrackTree::Leaf({.first = {3, 0, 0, 1}}));
    Load(tree);
    // The tree is walked with time minus start: 3.5 from 2.0 is 1.5, which lands in the middle
    // leaf. Negative times fall into the leftmost one.
    const struct { float time; float start; float x; } cases[] = {
        {0.5f, 0.0f, 1}, {1.0f, 0.0f, 2}, {1.99f, 0.0f, 2}, {2.0f, 0.0f, 3}, {-4.0f, 0.0f, 1}, {3.5f, 2.0f, 2},
    };
    for (const auto& c : cases) {
        Vector4 out;
        float time = c.time;
        float start = c.start;
        QXC::EvaluateTrack(out, tree_, time, start, false);
        EXPECT_EQ(out.x, c.x) << c.time << " from " << c.start;
    }
}

// A type 1 leaf marks the end of the track: it writes its first value and returns -1. With looping
// on, it also moves the caller's start to the current time, so the restart takes effect on the
// next call, not on this one.
TEST_F(QxcTrack, EndOfTrackWithLoopRestartsFromNow) {
    Load(TrackTree::Split(1.0f, TrackTree::Leaf({.type = 3, .inverseDuration = 1.0f, .first = {0, 0, 0, 1}, .second = {10, 0, 0, 1}}),
                          TrackTree::Leaf({.type = 1, .start = 1.0f, .first = {10, 0, 0, 1}})));
    Vector4 out;
    float time = 1.5f;
    float start = 0.0f;
    EXPECT_EQ(QXC::EvaluateTrack(out, tree_, time, start, true), -1.0f);
    EXPECT_EQ(out.x, 10.0f);
    EXPECT_EQ(start, 1.5f);
    // The same time now lies at the beginning of the track.
    EXPECT_EQ(QXC::EvaluateTrack(out, tree_, time, start, true), 0.0f);
    EXPECT_EQ(out.x, 0.0f);

    // Without looping the end is reported in the same way, but the start stays put, so later calls
    // would keep reporting the end.
    float unlooped = 0.0f;
    time = 1.5f;
    EXPECT_EQ(QXC::EvaluateTrack(out, tree_, time, unlooped, false), -1.0f);
    EXPECT_EQ(unlooped, 0.0f);
}

TEST_F(QxcTrack, IncompleteTreesLeaveTheOutputAlone) {
    // These nodes live on the stack and are linked by hand, so they must not reach tree_ or
    // Destroy.
    KeyframeNode leafWithoutSegment;
    KeyframeNode onlyLeft;
    KeyframeNode leaf;
    KeyframeSegment segment;
    segment.firstValue = Vector4(5, 5, 5, 5);
    leaf.segment = &segment;
    onlyLeft.splitTime = 1.0f;
    onlyLeft.left = &leaf;
    const struct { const char* name; const KeyframeNode* root; float time; } cases[] = {
        {"no tree", nullptr, 0.0f},
        {"leaf without segment", &leafWithoutSegment, 0.0f},
        {"missing right child", &onlyLeft, 2.0f},
    };
    for (const auto& c : cases) {
        Vector4 out(1, 2, 3, 4);
        float time = c.time;
        float start = 0.0f;
        EXPECT_EQ(QXC::EvaluateTrack(out, c.root, time, start, true), 0.0f) << c.name;
        EXPECT_EQ(out, Vector4(1, 2, 3, 4)) << c.name;
    }
    // The same half-built root works for times below its split, here 0 < 1: only the walk into the
    // missing child yields nothing.
    Vector4 out;
    float time = 0.0f;
    float start = 0.0f;
    QXC::EvaluateTrack(out, &onlyLeft, time, start, false);
    EXPECT_EQ(out, Vector4(5, 5, 5, 5));
}

TEST_F(QxcTrack, NamesGainTheAnimationsFolderUnlessTheyHoldIt) {
    // Both files share their last name part and differ in x, so the value read tells which path
    // was opened.
    folder_.Write("levels/animations/door_position_track", TrackTree::Leaf({.first = {1, 0, 0, 1}}).Bytes());
    folder_.Write("animations/door_position_track", TrackTree::Leaf({.first = {2, 0, 0, 1}}).Bytes());
    const struct { const char* name; float x; } cases[] = {
        {"levels/animations/door_position_track", 1}, {"door_position_track", 2},
    };
    for (const auto& c : cases) {
        KeyframeNode* tree = nullptr;
        ASSERT_TRUE(QXC::ReadAnimationTrack(tree, c.name)) << c.name;
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->segment->firstValue.x, c.x) << c.name;
        KeyframeNode::Destroy(tree);
    }
    // A file that cannot be found is the case that returns false; it logs nothing and leaves the
    // slot null.
    KeyframeNode* missing = nullptr;
    EXPECT_FALSE(QXC::ReadAnimationTrack(missing, "window_position_track"));
    EXPECT_EQ(missing, nullptr);
    EXPECT_TRUE(os_->Lines().empty());
}

TEST_F(QxcTrack, LeafRecordFieldsLandInTheSegment) {
    // Each field has its own value, so two swapped fields would show. The split time is kept even
    // on a leaf, where there are no children to choose between.
    Load(TrackTree::Leaf({.type = 4, .start = 1.5f, .inverseDuration = 0.25f, .first = {1, 2, 3, 4}, .second = {5, 6, 7, 8},
                          .firstControl = 9, .secondControl = 10, .unused = 11, .split = 12}));
    EXPECT_EQ(tree_->splitTime, 12.0f);
    EXPECT_EQ(tree_->left, nullptr);
    EXPECT_EQ(tree_->right, nullptr);
    const QXC::KeyframeSegment& s = *tree_->segment;
    EXPECT_EQ(s.type, 4);
    EXPECT_EQ(s.startTime, 1.5f);
    EXPECT_EQ(s.inverseDuration, 0.25f);
    EXPECT_EQ(s.firstValue, Vector4(1, 2, 3, 4));
    EXPECT_EQ(s.secondValue, Vector4(5, 6, 7, 8));
    EXPECT_EQ(s.firstControl, 9.0f);
    EXPECT_EQ(s.secondControl, 10.0f);
    EXPECT_EQ(s.unused, 11.0f);
}

TEST_F(QxcTrack, TruncatedFileLeavesNoTree) {
    const std::string bytes =
        TrackTree::Split(1.0f, TrackTree::Leaf({.type = 0, .first = {1, 0, 0, 1}}), TrackTree::Leaf({.type = 0, .first = {2, 0, 0, 1}}))
            .Bytes();
    // Each node takes 5 bytes and a leaf 56 more, so one split with two leaves makes 5 + 2 * 61 =
    // 127.
    ASSERT_EQ(bytes.size(), 5u + 2u * (5u + 56u));
    // Every shorter length is tried, the empty file included. A cut at 66 bytes holds the root and
    // a whole left leaf, yet no partial tree is handed out. The read still returns true, so
    // callers must test the pointer.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        folder_.Write("animations/cut", bytes.substr(0, length));
        // The recorder keeps lines across reads; without clearing, the exact one-line comparison
        // would fail from the second round on.
        os_->ClearLines();
        KeyframeNode* tree = nullptr;
        EXPECT_TRUE(QXC::ReadAnimationTrack(tree, "cut")) << length;
        EXPECT_EQ(tree, nullptr) << length;
        EXPECT_EQ(os_->Lines(), std::vector<std::string>{"Read error!"}) << length;
    }
    folder_.Write("animations/cut", bytes);
    KeyframeNode* tree = nullptr;
    EXPECT_TRUE(QXC::ReadAnimationTrack(tree, "cut"));
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(tree->right, nullptr);
    KeyframeNode::Destroy(tree);
}

TEST_F(QxcTrack, OccupiedSlotIsWarnedAboutAndReplaced) {
    Load(TrackTree::Leaf({.first = {1, 0, 0, 1}}));
    folder_.Write("animations/second", TrackTree::Leaf({.first = {2, 0, 0, 1}}).Bytes());
    // Calls the reader directly, as Load would empty the slot first and no warning would appear.
    EXPECT_TRUE(QXC::ReadAnimationTrack(tree_, "second"));
    ASSERT_NE(tree_, nullptr);
    EXPECT_EQ(tree_->segment->firstValue.x, 2.0f);
    EXPECT_EQ(os_->CountOf("WARNING! Animation node not null. Possible memory leak or uninitialized pointer!"), 1);
}

TEST_F(QxcTrack, InterruptedRunLeavesTheSlotAsItIs) {
    KeyframeNode* before = Load(TrackTree::Leaf({.first = {1, 0, 0, 1}}));
    folder_.Write("animations/second", TrackTree::Leaf({.first = {2, 0, 0, 1}}).Bytes());
    // Set only after Load, which needs a normal read. From here on the reader returns true without
    // touching the slot, and without the warning a filled one would otherwise cause.
    os_->SetInterruptStatus(QXC::QXC_INTERRUPTED);
    EXPECT_TRUE(QXC::ReadAnimationTrack(tree_, "second"));
    EXPECT_EQ(tree_, before);
    EXPECT_EQ(tree_->segment->firstValue.x, 1.0f);
    KeyframeNode* empty = nullptr;
    EXPECT_TRUE(QXC::ReadAnimationTrack(empty, "second"));
    EXPECT_EQ(empty, nullptr);
    EXPECT_TRUE(os_->Lines().empty());
}

TEST(QxcKeyframeSequence, LookupFindsTheKeysAround) {
    QXC::KeyframeSequence keys(3, 1);
    keys.KeyTime(0) = 0;
    keys.KeyTime(1) = 100;
    keys.KeyTime(2) = 200;
    EXPECT_EQ(keys.GetType(), QXC::OBJECT_KEYFRAME_SEQUENCE);
    EXPECT_EQ(keys.GetName(), "");
    // Rising times follow the hint; falling ones search again from the start.
    const struct { int time; int first; int second; float fraction; } cases[] = {
        {150, 1, 2, 0.5f}, {250, 2, 2, 1.0f}, {-5, 0, 0, 0.0f}, {0, 0, 1, 0.0f}, {25, 0, 1, 0.25f}, {120, 1, 2, 0.2f},
        {199, 1, 2, 0.99f}, {200, 2, 2, 1.0f}, {100, 0, 1, 1.0f}, {50, 0, 1, 0.5f}, {175, 1, 2, 0.75f},
    };
    // Between keys the fraction is the share of the interval passed: 120 gives (120 - 100) / 100 =
    // 0.2. Outside the keys both indices name the nearest end key, with fraction 0 before and 1
    // after. One sequence serves all rows and remembers its last position, so the order of the
    // rows is part of the test.
    for (const auto& c : cases) {
        int first = -1;
        int second = -1;
        float fraction = -1.0f;
        keys.Lookup(c.time, first, second, fraction);
        EXPECT_EQ(first, c.first) << c.time;
        EXPECT_EQ(second, c.second) << c.time;
        EXPECT_NEAR(fraction, c.fraction, 1e-6f) << c.time;
    }
}

TEST(QxcAnimationTrack, SequenceKindInterpolatesTheFirstThreeComponents) {
    QXC::AnimationTrack track;
    EXPECT_EQ(track.GetType(), QXC::OBJECT_ANIMATION_TRACK);
    EXPECT_EQ(track.kind, 0);
    track.sequence = std::make_unique<QXC::KeyframeSequence>(2, 4);
    track.sequence->KeyTime(0) = 1000;
    track.sequence->KeyTime(1) = 2000;
    const float first[4] = {0, 2, 4, 100};
    const float second[4] = {10, 20, 40, 200};
    std::copy(first, first + 4, track.sequence->KeyValues(0));
    std::copy(second, second + 4, track.sequence->KeyValues(1));
    // Kind 0 yields ones even though keys are present; the sequence counts only once the kind is
    // switched.
    EXPECT_EQ(track.Evaluate(1500), QXC::Vector3(1, 1, 1));

    track.kind = QXC::AnimationTrack::kSequenceKind;
    // The offset is subtracted before the lookup: 2000 - 500 = 1500 lies halfway between the keys,
    // so y = 2 + 0.5 * 18 = 11. The phases shift likewise: -1 before 1500, 0 up to 2499, 1 from
    // 2500.
    track.timeOffsetMs = 500;
    const QXC::Vector3 mid = track.Evaluate(2000);
    EXPECT_NEAR(mid.x, 5.0f, kEps);
    EXPECT_NEAR(mid.y, 11.0f, kEps);
    EXPECT_NEAR(mid.z, 22.0f, kEps);
    const struct { int time; int phase; } phases[] = {{1499, -1}, {1500, 0}, {2499, 0}, {2500, 1}, {9000, 1}};
    for (const auto& p : phases) {
        EXPECT_EQ(track.GetPhase(p.time), p.phase) << p.time;
    }
    EXPECT_EQ(QXC::AnimationTrack().GetPhase(0), -1);
}

} // namespace
