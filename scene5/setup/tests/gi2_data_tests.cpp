/*
 * Tests how GI2Data loads and saves its three lists of vectors as JSON, covering a round trip, the
 * written layout, and input that is incomplete or absent. The files live in a data folder owned by
 * the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxc/file.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/gi2_data.h"

namespace VTRL {
namespace {

using Vectors = std::vector<QXC::Vector3>;

constexpr const char* kProbes = R"({
  "position": [[1, 2, 3], [-4.5, 0, 2.25]],
  "sampling_pos": [[1, 2.5, 3], [-4.5, 1, 2.25]],
  "half_extent": [[0.5, 0.5, 0.5], [2, 1, 4]]
})";

class GI2DataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        // Saved files land in the "out" subfolder, which is why the round trip saves "saved.json"
        // but reads back "out/saved.json".
        QXC::File::SetWritePath((folder.Path() / "out").string());
    }
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    QXC::Testing::RecordingOS* os = nullptr;
    QXC::Testing::DataFolder folder;
};

TEST_F(GI2DataTest, ProbesFileRoundTrips)
{
    folder.Write("probes.json", kProbes);
    GI2Data data;
    EXPECT_EQ(data.GetParameterFilename(), "probes.json");
    // An empty name selects the default parameter file, probes.json.
    ASSERT_TRUE(data.LoadParameters(""));
    // The sample numbers are exact in binary floating point, so comparing with equality is sound.
    EXPECT_EQ(data.positions, (Vectors{{1, 2, 3}, {-4.5f, 0, 2.25f}}));
    EXPECT_EQ(data.sampling_positions, (Vectors{{1, 2.5f, 3}, {-4.5f, 1, 2.25f}}));
    EXPECT_EQ(data.half_extents, (Vectors{{0.5f, 0.5f, 0.5f}, {2, 1, 4}}));

    ASSERT_TRUE(data.SaveParameters("saved.json"));
    GI2Data reread;
    ASSERT_TRUE(reread.LoadParameters("out/saved.json"));
    EXPECT_EQ(reread.positions, data.positions);
    EXPECT_EQ(reread.sampling_positions, data.sampling_positions);
    EXPECT_EQ(reread.half_extents, data.half_extents);
}

TEST_F(GI2DataTest, WritesArraysOfThreeNumbers)
{
    GI2Data data;
    data.positions = {{1, 2, 3}};
    // Checks the JSON tree directly, since a round trip alone would also pass if reader and writer
    // shared a different layout.
    QXC::JsonSerializer serializer(true);
    data.Serialize(serializer);
    const hexrt::JsonValue& value = serializer.value;
    ASSERT_TRUE(value["position"].isArray());
    ASSERT_EQ(value["position"].size(), 1u);
    const hexrt::JsonValue& position = value["position"][0];
    ASSERT_TRUE(position.isArray());
    ASSERT_EQ(position.size(), 3u);
    EXPECT_EQ(position[0].numberD(0), 1.0);
    EXPECT_EQ(position[1].numberD(0), 2.0);
    EXPECT_EQ(position[2].numberD(0), 3.0);
    // Empty lists are written as empty arrays rather than left out.
    for (const char* key : {"sampling_pos", "half_extent"}) {
        EXPECT_TRUE(value[key].isArray()) << key;
        EXPECT_EQ(value[key].size(), 0u) << key;
    }
}

TEST_F(GI2DataTest, MissingKeysKeepTheListsAndMissingFilesWriteNothing)
{
    // Three kinds of incomplete input at once: a position with two numbers, whose third component
    // becomes 0; a key that is absent; and a key whose value is no list. The last two must leave
    // the lists filled below as they were.
    folder.Write("probes.json", R"({"position": [[1, 2]], "half_extent": 7})");
    GI2Data data;
    data.sampling_positions = {{5, 5, 5}};
    data.half_extents = {{6, 6, 6}};
    ASSERT_TRUE(data.LoadParameters(""));
    EXPECT_EQ(data.positions, (Vectors{{1, 2, 0}}));
    EXPECT_EQ(data.sampling_positions, (Vectors{{5, 5, 5}}));
    EXPECT_EQ(data.half_extents, (Vectors{{6, 6, 6}}));

    GI2Data missing;
    EXPECT_FALSE(missing.LoadParameters("nowhere.json"));
    // A failed load must not leave a file behind in the write folder.
    EXPECT_FALSE(QXC::File::Exists("out/nowhere.json"));
}

}  // namespace
}  // namespace VTRL
