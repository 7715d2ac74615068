/*
 * Checks the merged group on a small quad whose numbers can be followed by hand. The fixture owns
 * the geometry and the members, while the group only points to them. A test makes a group, calls
 * Build, and then plays frames through Show, which does the visibility pass's work and runs the
 * index update. The cases cover the layout of the copies, the atlas cells, hiding and showing
 * members, and the builds that are refused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dx11tests/merged_mesh_group.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/testing/recording_os.h"

namespace {

using QXC::Vector2;
using QXC::Vector3;
using Indices = std::vector<std::uint16_t>;

// A unit quad template (4 vertices, 6 full-detail and 3 reduced indices) and `count` members,
// member i moved by (10 i, 0, 0).
class MergedGroupTest : public ::testing::Test {
protected:
    void SetUp() override { os_ = QXC::Testing::RecordingOS::Install(); }
    // The recording object sits in the global g_os, so it is released after each test and the next
    // one installs a new one.
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    // Replaces the template but appends the members, so a test that calls it again must first
    // clear both members_ and group_.members.
    void MakeGroup(std::size_t count) {
        geometry_ = std::make_unique<QXC::Mesh3>("quad");
        geometry_->positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        geometry_->normals.assign(4, Vector3(0, 0, 1));
        geometry_->texCoords[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        geometry_->texCoords[1] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        geometry_->indexBuffers[0] = {0, 1, 2, 0, 2, 3};
        geometry_->indexBuffers[1] = {0, 1, 2};
        group_.mergedMesh->geometry = geometry_.get();
        for (std::size_t i = 0; i < count; ++i) {
            members_.push_back(std::make_unique<QXC::Mesh>());
            members_.back()->worldTransforms[0].Translate(Vector3(10.0f * static_cast<float>(i), 0, 0));
            members_.back()->mergedGroup = &group_;
            group_.members.push_back(members_.back().get());
        }
    }

    // One visibility pass: these members are visible.
    void Show(std::initializer_list<std::size_t> visible) {
        // The list and the bytes are filled together because UpdateIndices compares the bytes but
        // copies the ranges of the listed members.
        group_.visibleMembers.clear();
        for (std::size_t i : visible) {
            group_.visibleMembers.push_back(members_[i].get());
            group_.currentVisibility[i] = 1;
        }
        group_.UpdateIndices();
    }

    // The range of member i in level 0 of the current list.
    Indices Range0(std::size_t i) const {
        // Six is the template's index count at level 0, so member i starts at 6 * i.
        const auto first = group_.currentIndices[0].begin() + static_cast<std::ptrdiff_t>(6 * i);
        return Indices(first, first + 6);
    }

    QXC::Testing::RecordingOS* os_ = nullptr;
    std::unique_ptr<QXC::Mesh3> geometry_;
    std::vector<std::unique_ptr<QXC::Mesh>> members_;
    QXC::MergedMeshGroup group_;
};

TEST_F(MergedGroupTest, BuildPlacesOneCopyPerMember) {
    MakeGroup(3);
    members_[2]->worldTransforms[0].Scale(Vector3(2, 2, 2));
    ASSERT_TRUE(group_.Build());

    ASSERT_EQ(geometry_->positions.size(), 12u);
    EXPECT_EQ(geometry_->positions[1], Vector3(1, 0, 0));
    EXPECT_EQ(geometry_->positions[4 + 2], Vector3(11, 1, 0));
    // The scale acts on the vertex and not on the earlier move: x is 2 * 1 + 20 = 22 and y is 2 *
    // 1 = 2.
    EXPECT_EQ(geometry_->positions[8 + 2], Vector3(22, 2, 0));
    EXPECT_EQ(geometry_->normals.size(), 12u);
    EXPECT_EQ(geometry_->normals[11], Vector3(0, 0, 1));
    EXPECT_EQ(geometry_->texCoords[0].size(), 12u);
    EXPECT_EQ(geometry_->texCoords[0][5].x, 1.0f);
    // The template has no tangents, and repeating an empty array leaves it empty.
    EXPECT_TRUE(geometry_->tangents.empty());

    // Each copy's indices are raised by four vertices per member before it, so the last index of
    // member 2 is 3 + 8 = 11.
    EXPECT_EQ(geometry_->indexBuffers[0], (Indices{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}));
    EXPECT_EQ(geometry_->indexBuffers[1], (Indices{0, 1, 2, 4, 5, 6, 8, 9, 10}));
    EXPECT_EQ(group_.fullIndices[0], geometry_->indexBuffers[0]);
    EXPECT_EQ(group_.currentIndices[1], geometry_->indexBuffers[1]);
    EXPECT_EQ(group_.indexCounts[0], 6u);
    EXPECT_EQ(group_.indexCounts[1], 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(members_[i]->mergedMember, i);
        EXPECT_EQ(members_[i]->mergedFirstIndex[0], 6 * i);
        EXPECT_EQ(members_[i]->mergedFirstIndex[1], 3 * i);
    }
    EXPECT_EQ(group_.previousVisibility.size(), 3u);
    EXPECT_EQ(group_.currentVisibility.size(), 3u);
}

TEST_F(MergedGroupTest, SecondCoordinatesGetOneAtlasCellPerMember) {
    struct Case {
        std::size_t members;
        std::size_t member;
        Vector2 corner;  // where the template's (1, 1) lands
    };
    const Case cases[] = {
        {1, 0, {0.5f, 0.5f}},      // a single member still uses a 2 x 2 grid
        {3, 2, {0.5f, 1.0f}},      // column 0, row 1 of 2 x 2
        {4, 3, {1.0f, 0.25f}},     // 4 x 4: column 3, row 0
        {5, 4, {0.25f, 0.5f}},     // 4 x 4: column 0, row 1
        {16, 9, {0.25f, 0.25f}},   // 8 x 8: column 1, row 1
    };
    // Build changes the geometry it is given, so each case starts from a fresh template.
    for (const Case& c : cases) {
        members_.clear();
        group_.members.clear();
        MakeGroup(c.members);
        ASSERT_TRUE(group_.Build());
        // Vertex 2 of each copy is the template's (1, 1) corner, the far corner of the member's
        // cell.
        const Vector2 uv = geometry_->texCoords[1][4 * c.member + 2];
        EXPECT_FLOAT_EQ(uv.x, c.corner.x) << c.members << " members";
        EXPECT_FLOAT_EQ(uv.y, c.corner.y) << c.members << " members";
        // The first texture set is a plain copy.
        EXPECT_EQ(geometry_->texCoords[0][4 * c.member + 2].x, 1.0f);
    }
}

TEST_F(MergedGroupTest, OnlyVisibleMembersKeepTheirIndices) {
    MakeGroup(3);
    ASSERT_TRUE(group_.Build());
    const Indices full = group_.fullIndices[0];

    Show({1});
    EXPECT_TRUE(group_.IsChanged());
    EXPECT_EQ(Range0(0), Indices(6, 0));
    EXPECT_EQ(Range0(1), (Indices{4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(Range0(2), Indices(6, 0));
    // The reduced list is masked in the same update, with three indices per member.
    EXPECT_EQ(group_.currentIndices[1], (Indices{0, 0, 0, 4, 5, 6, 0, 0, 0}));
    // Cleared by the update, so Show starts from zeros each time.
    EXPECT_EQ(group_.currentVisibility, (std::vector<std::uint8_t>{0, 0, 0}));

    // The same members again: nothing to upload.
    Show({1});
    EXPECT_FALSE(group_.IsChanged());
    // An unchanged frame must leave the list as it was, not empty it.
    EXPECT_EQ(Range0(1), (Indices{4, 5, 6, 4, 6, 7}));

    Show({0, 2});
    EXPECT_TRUE(group_.IsChanged());
    EXPECT_EQ(Range0(1), Indices(6, 0));
    EXPECT_EQ(Range0(2), (Indices{8, 9, 10, 8, 10, 11}));

    // Visible again after being hidden: its own range back, unchanged.
    Show({0, 1, 2});
    EXPECT_TRUE(group_.IsChanged());
    // Equal to the complete list as built, which shows that hiding members never alters
    // fullIndices.
    EXPECT_EQ(group_.currentIndices[0], full);
    EXPECT_EQ(group_.currentIndices[0].size(), 18u);
}

TEST_F(MergedGroupTest, CopiesPastSixteenBitVerticesAreRefused) {
    MakeGroup(2);
    // Two copies would need 80000 vertices, more than the 65536 that 16-bit indices can address.
    geometry_->positions.assign(40000, Vector3(1, 1, 1));
    EXPECT_FALSE(group_.Build());
    EXPECT_TRUE(os_->Logged("exceed 16-bit indices"));
    // The refusal comes before any array is repeated, so the template is still whole and can be
    // drawn as it is.
    EXPECT_EQ(geometry_->positions.size(), 40000u);
    EXPECT_EQ(geometry_->indexBuffers[0].size(), 6u);
    // The visibility pass may still mark members.
    EXPECT_EQ(group_.currentVisibility.size(), 2u);
    Show({1});
    // Counts as a change because the refused build had set the previous bytes to zero.
    EXPECT_TRUE(group_.IsChanged());

    // Exactly 65536 vertices still fit.
    members_.clear();
    group_.members.clear();
    MakeGroup(2);
    geometry_->positions.assign(32768, Vector3(1, 1, 1));
    geometry_->normals.clear();
    geometry_->texCoords[0].clear();
    geometry_->texCoords[1].clear();
    EXPECT_TRUE(group_.Build());
    // The first index of the second copy is 0 + 32768, and the last vertex has number 65535.
    EXPECT_EQ(geometry_->indexBuffers[0][6], 32768);
}

TEST_F(MergedGroupTest, NoTemplateIsRefused) {
    QXC::Mesh member;
    group_.members.push_back(&member);
    // A new group has a merged mesh without geometry, so Build stops at its first check, after the
    // visibility bytes were sized.
    EXPECT_FALSE(group_.Build());
    EXPECT_EQ(group_.currentVisibility.size(), 1u);
}

} // namespace
