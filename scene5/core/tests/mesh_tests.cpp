// The scene mesh node's bookkeeping and box centre, and the text splitter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene5/mesh.h"
#include "scene5/split_string.h"

namespace VTRL {
namespace {

// Checks a new scene mesh node's state, its box centre and its link to a parent, then how the text
// splitter treats empty pieces. The centre is a stored value: assigning a box does not change it
// until UpdateCenter runs, so the tests call that after each assignment.
TEST(SceneMeshTest, StartsWithZeroStampsUnitMarksAndZeroCentre)
{
    Mesh mesh("stone", nullptr, nullptr);
    EXPECT_EQ(mesh.GetType(), QXC::OBJECT_MESH_NODE);
    EXPECT_EQ(mesh.center, QXC::Vector3(0, 0, 0));
    for (int i = 0; i < Mesh::kMaxCullers; ++i) {
        EXPECT_EQ(mesh.cull_stamps[i], 0u) << i;
        EXPECT_EQ(mesh.frustum_marks[i], QXC::Vector4(0, 0, 0, 1)) << i;
    }
}

TEST(SceneMeshTest, CentreIsTheMidpointOfTheBox)
{
    Mesh mesh("stone", nullptr, nullptr);
    // Each axis is averaged alone: (-2 + 6) / 2 = 2, (1 + 3) / 2 = 2, and the flat z axis gives 4.
    mesh.box = QXC::AABB({-2, 1, 4}, {6, 3, 4});
    mesh.UpdateCenter();
    EXPECT_EQ(mesh.center, QXC::Vector3(2, 2, 4));
}

TEST(SceneMeshTest, EmptyBoxGivesTheOrigin)
{
    Mesh mesh("stone", nullptr, nullptr);
    // A real box first moves the centre to 1.5 on each axis, so the zero at the end proves a reset
    // and not just the starting value.
    mesh.box = QXC::AABB({1, 1, 1}, {2, 2, 2});
    mesh.UpdateCenter();
    mesh.box = QXC::AABB();
    mesh.UpdateCenter();
    EXPECT_EQ(mesh.center, QXC::Vector3(0, 0, 0));
}

TEST(SceneMeshTest, IsAChildOfItsParent)
{
    QXC::Mesh parent("room", nullptr, nullptr);
    auto* child = new Mesh("stone", &parent, nullptr);
    ASSERT_EQ(parent.children.size(), 1u);
    // The constructor makes the link in both directions; no separate call adds the child.
    EXPECT_EQ(parent.children[0], child);
    EXPECT_EQ(child->parent, &parent);
}

TEST(SplitStringTest, PiecesFollowLineReadingRules)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"inner empty piece kept", "a||b", {"a", "", "b"}},
        {"trailing delimiter adds none", "a|b|", {"a", "b"}},
        {"leading delimiter gives an empty first piece", "|a", {"", "a"}},
        {"empty text gives no piece", "", {}},
        {"lone delimiter gives one empty piece", "|", {""}},
        {"two delimiters give two empty pieces", "||", {"", ""}},
        {"no delimiter gives the whole text", "room_1", {"room_1"}},
        {"spaces are kept", " a | b ", {" a ", " b "}},
    };
    for (const Case& c : cases) {
        // The old entry must be gone afterwards, which shows that the output is replaced and not
        // appended to.
        std::vector<std::string> pieces = {"left over"};
        EXPECT_EQ(SplitString(c.text, '|', pieces), c.pieces.size()) << c.name;
        EXPECT_EQ(pieces, c.pieces) << c.name;
    }
}

}  // namespace
}  // namespace VTRL
