/*
 * Covers two things a skinned geometry does: writing joint matrices into its palettes, and
 * splitting itself into parts that use a limited number of joints. The palette tests size the
 * buffers from a process-wide joint limit, pose nodes and compare the entries with expected
 * matrices. The split tests tag vertices with their own number, run the split through a recording
 * factory and trace the parts back to the source. Order matters for the palettes: they are sized
 * first, the joints are posed next, and the update comes last.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qxc/mesh3.h"
#include "qxc/node.h"
#include "qxc/file.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_geometry_factory.h"
#include "qxc/testing/recording_os.h"
#include "reference_simplifier.h"

namespace {

using QXC::Matrix4x4;
using QXC::Mesh3;
using QXC::Node;
using QXC::Vector3;
using QXC::Vector4;

// Restores the process-wide joint limit and platform object.
class QxcSkinning : public ::testing::Test {
protected:
    void SetUp() override { os_ = QXC::Testing::RecordingOS::Install(); }
    void TearDown() override {
        QXC::g_max_joints = 32;
        QXC::OS::Release(&QXC::g_os);
    }

    // Borrowed: the object is released through g_os in TearDown.
    QXC::Testing::RecordingOS* os_ = nullptr;
};

TEST_F(QxcSkinning, PalettesGrowWithoutLosingEntries) {
    QXC::g_max_joints = 2;
    Mesh3 g("g");
    g.ResizeSkinPalettes();
    // A joint takes 12 floats, three rows of four, so a limit of 2 gives 24 and the later limit of
    // 4 gives 48.
    EXPECT_EQ(g.skinPalette.size(), 24u);
    EXPECT_EQ(g.secondSkinPalette.size(), 24u);
    ASSERT_EQ(g.jointMatrices.size(), 2u);
    // These two marks have to survive the second, larger resize. The slots it adds are 0 in the
    // palettes and default matrices in jointMatrices.
    g.skinPalette[5] = 7.0f;
    g.jointMatrices[1].m[0] = 3.0f;
    QXC::g_max_joints = 4;
    g.ResizeSkinPalettes();
    ASSERT_EQ(g.skinPalette.size(), 48u);
    EXPECT_EQ(g.skinPalette[5], 7.0f);
    EXPECT_EQ(g.skinPalette[47], 0.0f);
    EXPECT_EQ(g.secondSkinPalette[47], 0.0f);
    ASSERT_EQ(g.jointMatrices.size(), 4u);
    EXPECT_EQ(g.jointMatrices[1].m[0], 3.0f);
    EXPECT_EQ(g.jointMatrices[3], Matrix4x4());
}

// Palette slot i holds the first three rows of m.
void ExpectRows(const std::vector<float>& palette, std::size_t slot, const Matrix4x4& m, const std::string& what) {
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            // The palette is stored row by row and the matrix column by column. For slot 1, row 0,
            // column 3 this compares palette[15] with m[12], the x translation.
            EXPECT_NEAR(palette[slot * 12 + row * 4 + col], m.m[col * 4 + row], 1e-5f)
                << what << " slot " << slot << " row " << row << " column " << col;
        }
    }
}

TEST_F(QxcSkinning, PaletteRowsFollowTheAnimatedJoints) {
    QXC::g_max_joints = 4;
    Node hip("hip", QXC::OBJECT_ACTOR, nullptr, nullptr);
    Node* knee = new Node("knee", QXC::OBJECT_ACTOR, &hip, nullptr);
    knee->localTransform.m[13] = -1.0f;
    hip.referenceTransform.m[14] = 0.5f;
    knee->referenceTransform.m[13] = 1.0f;
    knee->referenceTransform.Rotate(10.0f, Vector3(1, 0, 0), false);

    Mesh3 leg("meshes/leg");
    leg.joints = {&hip, knee};
    leg.ResizeSkinPalettes();
    // Slots 2 and 3 have no joint. The value 9 placed there must survive the updates, which shows
    // that writing stops at the joint count.
    std::fill(leg.skinPalette.begin() + 24, leg.skinPalette.end(), 9.0f);
    for (int frame = 0; frame < 4; ++frame) {
        // The hip is reset, so its angle is 15 * frame, while the knee is not reset and gains 5
        // degrees per frame.
        hip.localTransform = Matrix4x4();
        hip.localTransform.Rotate(15.0f * frame, Vector3(0, 1, 0), false);
        knee->localTransform.Rotate(5.0f, Vector3(0, 0, 1), false);
        QXC::NodeAnimateState state;
        state.timeMs = frame * 16;
        state.parentWorld.m[12] = static_cast<float>(frame);
        // The first argument picks the world transform that is filled: 0 for the current
        // placement, 1 for the previous one. UpdateSkinMatrices reads both, so both calls come
        // before it.
        hip.Animate(0, state);
        state.parentWorld.m[12] = frame - 1.0f;  // the previous frame's placement
        hip.Animate(1, state);
        leg.UpdateSkinMatrices();

        const Node* joints[2] = {&hip, knee};
        for (std::size_t i = 0; i < 2; ++i) {
            Matrix4x4 current;
            Matrix4x4 previous;
            // The reference transform is the first factor and the world transform the second;
            // matrix products depend on that order.
            Matrix4x4::Multiply(current, joints[i]->referenceTransform, joints[i]->worldTransforms[0]);
            Matrix4x4::Multiply(previous, joints[i]->referenceTransform, joints[i]->worldTransforms[1]);
            const std::string what = "frame " + std::to_string(frame);
            ExpectRows(leg.skinPalette, i, current, what);
            ExpectRows(leg.secondSkinPalette, i, previous, what + " second");
            EXPECT_EQ(leg.jointMatrices[i], current) << what;
        }
        for (std::size_t f = 24; f < leg.skinPalette.size(); ++f) {
            EXPECT_EQ(leg.skinPalette[f], 9.0f) << f;
        }
        EXPECT_EQ(leg.jointMatrices[2], Matrix4x4());
    }
}

// Five joints meet two slots. Joint i is moved by i + 1 along x, and the x translations of slots 0
// and 1 sit at entries 3 and 15, so 1 and 2 are expected there.
TEST_F(QxcSkinning, JointsPastTheSlotsAreNotWritten) {
    QXC::g_max_joints = 2;
    std::vector<std::unique_ptr<Node>> bones;
    Mesh3 g("g");
    for (int i = 0; i < 5; ++i) {
        bones.push_back(std::make_unique<Node>("bone" + std::to_string(i), QXC::OBJECT_ACTOR, nullptr, nullptr));
        bones.back()->worldTransforms[0].m[12] = static_cast<float>(i + 1);
        g.joints.push_back(bones.back().get());
    }
    g.UpdateSkinMatrices();  // palettes not sized yet: nothing to write
    EXPECT_TRUE(g.skinPalette.empty());
    g.ResizeSkinPalettes();
    g.UpdateSkinMatrices();
    ASSERT_EQ(g.skinPalette.size(), 24u);
    EXPECT_EQ(g.skinPalette[3], 1.0f);
    EXPECT_EQ(g.skinPalette[15], 2.0f);
    EXPECT_EQ(g.jointMatrices.size(), 2u);
}

// A skinned vertex with up to two influences.
struct SkinnedVertex {
    Vector4 weights;
    std::uint8_t joints[4];
};

// Writes the vertex number into several attributes, on a different axis each time: vertex 5 gets
// position (5, 0, 0), normal (0, 5, 0), tangent (0, 0, 5) and texture coordinate (5, -5). This
// lets a part's vertex be traced to its source and shows up attributes that were mixed.
std::unique_ptr<Mesh3> MakeSkinned(const std::vector<SkinnedVertex>& vertices, const std::vector<std::uint16_t>& indices,
                                   const std::vector<Node*>& joints) {
    auto mesh = std::make_unique<Mesh3>("meshes/body");
    Mesh3& g = *mesh;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const float f = static_cast<float>(i);
        g.positions.emplace_back(f, 0.0f, 0.0f);
        g.normals.emplace_back(0.0f, f, 0.0f);
        g.tangents.emplace_back(0.0f, 0.0f, f);
        g.texCoords[0].emplace_back(f, -f);
        g.jointWeights.push_back(vertices[i].weights);
        g.jointIndices.insert(g.jointIndices.end(), vertices[i].joints, vertices[i].joints + 4);
    }
    g.indexBuffers[0] = indices;
    g.joints = joints;
    return mesh;
}

// Deletes the parts at the end of a test, since SplitByJointLimit hands them to the caller as raw
// pointers.
struct OwnedParts {
    std::vector<Mesh3*> list;
    ~OwnedParts() {
        for (Mesh3* m : list) {
            delete m;
        }
    }
};

// nodes_ owns six joints; joints_ holds the same ones as raw pointers, the form in which Mesh3
// takes them.
class QxcJointSplit : public QxcSkinning {
protected:
    QxcJointSplit() {
        for (int i = 0; i < 6; ++i) {
            nodes_.push_back(std::make_unique<Node>("j" + std::to_string(i), QXC::OBJECT_ACTOR, nullptr, nullptr));
            joints_.push_back(nodes_.back().get());
        }
        // The parts' level-of-detail caches go to the data folder.
        QXC::File::SetWritePath(folder_.Path().string());
    }
    QXC::Testing::DataFolder folder_;
    std::vector<std::unique_ptr<Node>> nodes_;
    std::vector<Node*> joints_;
};

const Vector4 kOne(1, 0, 0, 0);
const Vector4 kHalf(0.5f, 0.5f, 0, 0);

// Triangles are taken in order and go to a partition where their joints fit within the limit of 2.
// Vertices and joints are renumbered by first use in the part: vertex 1 names joints 3 and 1, part
// 0 lists them in that order, so its joint bytes become 0 and 1.
TEST_F(QxcJointSplit, PartitionsHoldAtMostTheLimit) {
    const std::vector<SkinnedVertex> vertices = {
        {kOne, {3, 5, 0, 0}},   // 0: the zero-weight 5 stays
        {kHalf, {3, 1, 0, 0}},  // 1
        {kOne, {1, 0, 0, 0}},   // 2
        {kOne, {3, 0, 0, 0}},   // 3
        {kOne, {4, 0, 0, 0}},   // 4
        {kHalf, {2, 4, 0, 0}},  // 5
        {kOne, {2, 0, 0, 0}},   // 6
        {kOne, {0, 0, 0, 0}},   // 7
        {kOne, {1, 0, 0, 0}},   // 8
        {kOne, {5, 0, 0, 0}},   // 9
        {kOne, {4, 0, 0, 0}},   // 10
        {kOne, {4, 0, 0, 0}},   // 11
        {kOne, {4, 0, 0, 0}},   // 12
        {kOne, {0, 0, 0, 0}},   // 13
        {kOne, {5, 0, 0, 0}},   // 14
        {Vector4(1, -0.25f, 0, 0), {5, 3, 0, 0}},  // 15: a negative weight names no joint of the part
    };
    const std::vector<std::uint16_t> indices = {
        0, 1, 2,     // joints 3, 1: partition 0
        0, 2, 3,     // shares vertices 0 and 2
        4, 5, 6,     // joints 4, 2: partition 1
        7, 8, 9,     // three joints: dropped, its new partition 2 stays empty
        0, 1, 99,    // index past the vertices: skipped
        10, 11, 12,  // one joint already in partition 1
        0, 1, 3,     // partition 0 again, nothing new
        13, 14, 15,  // joints 0, 5: fills the empty partition 2
    };
    // A second mesh with the same content stays out of the split, to compare the source against
    // afterwards.
    const std::unique_ptr<Mesh3> source = MakeSkinned(vertices, indices, joints_);
    const std::unique_ptr<Mesh3> mesh = MakeSkinned(vertices, indices, joints_);
    Mesh3& copy = *mesh;
    QXC::Testing::RecordingGeometryFactory factory;
    OwnedParts parts;
    copy.SplitByJointLimit(&factory, parts.list, 2);

    EXPECT_EQ(factory.names, (std::vector<std::string>{"meshes/body_0_joints_2", "meshes/body_1_joints_2", "meshes/body_2_joints_2"}));
    ASSERT_EQ(parts.list.size(), 3u);
    struct Expected {
        std::vector<Node*> joints;
        std::vector<std::uint16_t> indices;
        std::vector<float> sourceVertices;  // position x of each local vertex
        std::vector<std::uint8_t> jointIndices;
    };
    // A zero weight leaves its joint byte as it was, which is why vertex 0 still shows 5. Vertex
    // 15 has a non-zero weight on joint 3, which part 2 does not hold, so that byte becomes 0xFF.
    const Expected expected[] = {
        {{joints_[3], joints_[1]}, {0, 1, 2, 0, 2, 3, 0, 1, 3}, {0, 1, 2, 3},
         {0, 5, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {{joints_[4], joints_[2]}, {0, 1, 2, 3, 4, 5}, {4, 5, 6, 10, 11, 12},
         {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{joints_[0], joints_[5]}, {0, 1, 2}, {13, 14, 15}, {0, 0, 0, 0, 1, 0, 0, 0, 1, 0xFF, 0, 0}},
    };
    for (std::size_t p = 0; p < 3; ++p) {
        const Mesh3& part = *parts.list[p];
        const Expected& e = expected[p];
        EXPECT_EQ(part.joints, e.joints) << p;
        EXPECT_EQ(part.indexBuffers[0], e.indices) << p;
        // The second index buffer is the simplified level. The positions of part 0 lie on one
        // line, so its costs are 0; vertex 0 is the one vertex off the border and merges into 1,
        // which leaves the triangle 1 2 3. Parts 1 and 2 have nothing but border edges and keep
        // their triangles.
        EXPECT_EQ(part.indexBuffers[1], QXC::Testing::ReferenceSimplify(part.indexBuffers[0], part.positions, 100.0f))
            << p;
        EXPECT_EQ(part.jointIndices, e.jointIndices) << p;
        // The palettes follow the global joint limit, not the limit of 2 given to the split.
        EXPECT_EQ(part.skinPalette.size(), 12u * QXC::g_max_joints) << p;
        EXPECT_EQ(part.jointMatrices.size(), QXC::g_max_joints) << p;
        ASSERT_EQ(part.positions.size(), e.sourceVertices.size()) << p;
        for (std::size_t v = 0; v < e.sourceVertices.size(); ++v) {
            const float f = e.sourceVertices[v];
            EXPECT_EQ(part.positions[v], Vector3(f, 0, 0)) << p << " " << v;
            EXPECT_EQ(part.normals[v], Vector3(0, f, 0)) << p << " " << v;
            EXPECT_EQ(part.tangents[v], Vector3(0, 0, f)) << p << " " << v;
            EXPECT_EQ(part.texCoords[0][v].x, f) << p << " " << v;
            EXPECT_EQ(part.jointWeights[v], vertices[static_cast<std::size_t>(f)].weights) << p << " " << v;
        }
    }
    // The source is left as it was.
    EXPECT_EQ(copy.indexBuffers[0], source->indexBuffers[0]);
    EXPECT_EQ(copy.jointIndices, source->jointIndices);
    EXPECT_TRUE(copy.indexBuffers[1].empty());
}

// Vertex 0 alone names three joints, which fills the limit of 3 exactly, and the rest of the mesh
// adds no new one. The nine indices share four vertices.
TEST_F(QxcJointSplit, SameJointsEverywhereGiveOnePart) {
    const std::vector<SkinnedVertex> vertices = {
        {Vector4(0.5f, 0.25f, 0.25f, 0), {0, 1, 2, 0}}, {kOne, {1, 0, 0, 0}}, {kOne, {2, 0, 0, 0}}, {kHalf, {0, 2, 0, 0}}};
    const std::unique_ptr<Mesh3> mesh = MakeSkinned(vertices, {0, 1, 2, 2, 1, 3, 3, 0, 1}, joints_);
    Mesh3& g = *mesh;
    QXC::Testing::RecordingGeometryFactory factory;
    OwnedParts parts;
    g.SplitByJointLimit(&factory, parts.list, 3);
    EXPECT_EQ(factory.names, std::vector<std::string>{"meshes/body_0_joints_3"});
    ASSERT_EQ(parts.list.size(), 1u);
    EXPECT_EQ(parts.list[0]->indexBuffers[0].size(), 9u);
    EXPECT_EQ(parts.list[0]->positions.size(), 4u);
}

// Returns none for the first geometry only.
class FirstFailsFactory : public QXC::Testing::RecordingGeometryFactory {
public:
    Mesh3* Create(const std::string& name) override {
        // No name has been recorded when the first request comes in, so returnNone is true for
        // that call and false afterwards.
        returnNone = names.empty();
        return RecordingGeometryFactory::Create(name);
    }
};

TEST_F(QxcJointSplit, PartWithoutGeometryIsSkippedWithAMessage) {
    const std::vector<SkinnedVertex> vertices = {
        {kOne, {0, 0, 0, 0}}, {kOne, {1, 0, 0, 0}}, {kOne, {2, 0, 0, 0}}, {kOne, {3, 0, 0, 0}}};
    const std::unique_ptr<Mesh3> mesh = MakeSkinned(vertices, {0, 1, 2, 3, 3, 3}, joints_);
    Mesh3& g = *mesh;
    FirstFailsFactory factory;
    OwnedParts parts;
    // Joints 0, 1 and 2 fill the first partition, so the triangle on joint 3 opens a second.
    // Losing the first geometry neither stops the split nor renumbers the second part.
    g.SplitByJointLimit(&factory, parts.list, 3);
    EXPECT_EQ(factory.names, (std::vector<std::string>{"meshes/body_0_joints_3", "meshes/body_1_joints_3"}));
    ASSERT_EQ(parts.list.size(), 1u);
    EXPECT_EQ(parts.list[0]->name, "meshes/body_1_joints_3");
    EXPECT_EQ(os_->Lines(), std::vector<std::string>{"!!!error: geometry factory returned no object for meshes/body_0_joints_3"});

    // A factory that fails throughout is still asked for both parts, and the list stays empty.
    QXC::Testing::RecordingGeometryFactory none;
    none.returnNone = true;
    OwnedParts nothing;
    g.SplitByJointLimit(&none, nothing.list, 3);
    EXPECT_TRUE(nothing.list.empty());
    EXPECT_EQ(none.names.size(), 2u);
}

TEST_F(QxcJointSplit, FactoryGeometryKeepsItsOwnFields) {
    QXC::Testing::RecordingGeometryFactory factory;
    std::unique_ptr<Mesh3> made(factory.Create("meshes/a"));
    // The factory hands out a derived type through the Mesh3 pointer; the cast gives access to the
    // fields that type adds.
    auto* engine = dynamic_cast<QXC::Testing::RecordingMesh3*>(made.get());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->name, "meshes/a");
    EXPECT_EQ(engine->useCount, 1u);
    EXPECT_EQ(engine->vertexBufferId, 0u);
    EXPECT_EQ(engine->shadowVertexBufferId, 0u);
}

} // namespace
