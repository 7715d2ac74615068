/*
 * Checks how CcTrack turns a track file into shot records, answers shot queries by time and flags
 * changes between updates. A typical test writes a track into a temporary folder through the
 * fixture, loads it with a total length in milliseconds and compares records of the form {shot,
 * start, duration}. A recording platform object catches log lines, so tests can also demand a
 * message or silence. One test runs the command-line writer instead of calling the writer library.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qxc/os.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/cc_track.h"
#include "scene5/testing/cc_track_writer.h"

namespace VTRL {
namespace {

using Shot = CcTrack::Shot;
using Testing::ShotStep;

class CcTrackTest : public ::testing::Test
{
protected:
    void SetUp() override { os = QXC::Testing::RecordingOS::Install(); }
    // Releases the global platform object rather than the os pointer, which only borrows it; os
    // must not be used afterwards.
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    void Write(const std::vector<ShotStep>& steps) { Testing::WriteCcTrack(folder.Path(), steps); }

    QXC::Testing::DataFolder folder;
    QXC::Testing::RecordingOS* os = nullptr;
    CcTrack track;
};

TEST_F(CcTrackTest, CutsBecomeShotRecords)
{
    Write({{0, 0}, {4000, 1}, {9000, 2}});
    ASSERT_EQ(track.Load(12000), QXC::QXC_OK);
    // Durations run to the next cut, and the last one to the loaded length: 12000 - 9000 = 3000.
    const std::vector<Shot> expected = {{0, 0, 4000}, {1, 4000, 5000}, {2, 9000, 3000}};
    std::vector<Shot> copy;
    track.CopyShots(copy);
    EXPECT_EQ(copy, expected);
    EXPECT_EQ(track.GetShotCount(), 3u);
    EXPECT_TRUE(os->Lines().empty());
}

TEST_F(CcTrackTest, ShotAtTime)
{
    Write({{0, 0}, {4000, 1}, {9000, 2}});
    ASSERT_EQ(track.Load(12000), QXC::QXC_OK);
    // The pairs 3999/4000 and 8999/9000 pin down that a cut belongs to the new shot from its very
    // first millisecond.
    const struct { int32_t time; int32_t shot; } cases[] = {
        {0, 0}, {3999, 0}, {4000, 1}, {8999, 1}, {9000, 2}, {11999, 2},
        {12000, 2},  // past the end: still the last shot
        {50000, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(track.GetShotAt(c.time), c.shot) << c.time;
}

TEST_F(CcTrackTest, TrackStartingAboveZeroHasAnEmptyFirstShot)
{
    Write({{0, 1}});
    ASSERT_EQ(track.Load(3000), QXC::QXC_OK);
    std::vector<Shot> shots;
    track.CopyShots(shots);
    // Shot 0 still gets a record, with zero length, so that shot 1 sits at index 1. Both records
    // start at 0, yet the query at time 0 has to answer 1.
    EXPECT_EQ(shots, (std::vector<Shot>{{0, 0, 0}, {1, 0, 3000}}));
    EXPECT_EQ(track.GetShotCount(), 2u);
    EXPECT_EQ(track.GetShotAt(0), 1);
}

TEST_F(CcTrackTest, MissingFileGivesOneShotAndTheMessage)
{
    EXPECT_EQ(track.Load(12000), QXC::QXC_FILE_NOT_FOUND);
    std::vector<Shot> shots;
    track.CopyShots(shots);
    // The fallback is one record of shot 0 covering the whole requested length, although Load
    // reports the error.
    EXPECT_EQ(shots, (std::vector<Shot>{{0, 0, 12000}}));
    EXPECT_EQ(os->CountOf("ERROR: Can not load cc_track!"), 1);
    for (int32_t time : {0, 5000, 20000})
        EXPECT_EQ(track.Update(time), 0);
    EXPECT_EQ(track.GetCurrentShot(), (Shot{0, 0, 12000}));
}

TEST_F(CcTrackTest, MissingFileWithoutPlatformObjectStillFallsBack)
{
    // With the global object gone there is nothing to log to, and Load must cope. TearDown
    // releases the same pointer a second time.
    QXC::OS::Release(&QXC::g_os);
    EXPECT_EQ(track.Load(500), QXC::QXC_FILE_NOT_FOUND);
    EXPECT_EQ(track.GetShotCount(), 1u);
}

TEST_F(CcTrackTest, ChangeFlagAtCutsAndAfterForceChange)
{
    Write({{0, 0}, {4000, 1}, {9000, 2}});
    ASSERT_EQ(track.Load(12000), QXC::QXC_OK);
    // A forced change lasts for one update only: 4032 reports a change within shot 1, and 4048 is
    // quiet again.
    const struct { int32_t time; bool force; int32_t shot; bool changed; } frames[] = {
        {0, false, 0, true},  // the first update after construction
        {16, false, 0, false},
        {3999, false, 0, false},
        {4000, false, 1, true},
        {4016, false, 1, false},
        {4032, true, 1, true},
        {4048, false, 1, false},
        {9000, false, 2, true},
        {9016, false, 2, false},
    };
    for (const auto& f : frames) {
        if (f.force)
            track.ForceChange();
        EXPECT_EQ(track.Update(f.time), f.shot) << f.time;
        EXPECT_EQ(track.GetCurrent(), f.shot) << f.time;
        EXPECT_EQ(track.HasChanged(), f.changed) << f.time;
    }
}

TEST_F(CcTrackTest, LoadAndUpdateRoundTrackValuesAlike)
{
    // 0.7 and 1.4 both stand for shot 1.
    Write({{0, 0.0f}, {1000, 0.7f}, {2000, 1.4f}, {3000, 2.0f}});
    ASSERT_EQ(track.Load(4000), QXC::QXC_OK);
    std::vector<Shot> shots;
    track.CopyShots(shots);
    // The values 0.7 and 1.4 both round to 1, so their two segments merge into one record from
    // 1000 to 3000, and no cut appears at 2000.
    EXPECT_EQ(shots, (std::vector<Shot>{{0, 0, 1000}, {1, 1000, 2000}, {2, 3000, 1000}}));
    for (int32_t time : {500, 1500, 2500, 3500}) {
        EXPECT_EQ(track.Update(time), track.GetShotAt(time)) << time;
        EXPECT_EQ(track.GetCurrentShot().shot, track.GetShotAt(time)) << time;
    }
}

TEST_F(CcTrackTest, CurrentShotOutOfRangeAnswersTheLastShot)
{
    EXPECT_EQ(track.GetCurrentShot(), Shot{});  // nothing loaded yet
    // Shot numbers jump from 0 to 5 here and are negative below, so a number cannot be trusted as
    // an index into the records.
    Write({{0, 0}, {1000, 5}});
    ASSERT_EQ(track.Load(2000), QXC::QXC_OK);
    EXPECT_EQ(track.Update(1500), 5);
    EXPECT_EQ(track.GetCurrentShot(), (Shot{5, 1000, 1000}));
    Write({{0, -1}});
    ASSERT_EQ(track.Load(2000), QXC::QXC_OK);
    EXPECT_EQ(track.Update(0), -1);
    EXPECT_EQ(track.GetCurrentShot(), (Shot{-1, 0, 2000}));
}

TEST_F(CcTrackTest, SecondLoadStartsAfresh)
{
    Write({{0, 0}, {1000, 1}});
    ASSERT_EQ(track.Load(2000), QXC::QXC_OK);
    Write({{0, 0}});
    ASSERT_EQ(track.Load(3000), QXC::QXC_OK);
    std::vector<Shot> shots;
    track.CopyShots(shots);
    // Neither the old shot 1 nor the old length of 2000 may survive the second load.
    EXPECT_EQ(shots, (std::vector<Shot>{{0, 0, 3000}}));
}

TEST_F(CcTrackTest, WriterToolAuthorsTheTrack)
{
    const std::string tool = SCENE5_CC_TRACK_WRITER;
    // The quotes keep a folder path with spaces together as one shell argument.
    const std::string root = "'" + folder.Path().string() + "'";
    ASSERT_EQ(std::system((tool + " " + root + " 0:0 4000:1 9000:2").c_str()), 0);
    ASSERT_EQ(track.Load(12000), QXC::QXC_OK);
    std::vector<Shot> shots;
    track.CopyShots(shots);
    EXPECT_EQ(shots, (std::vector<Shot>{{0, 0, 4000}, {1, 4000, 5000}, {2, 9000, 3000}}));

    // In turn: no step at all, no colon, falling start times, a start that is no number, trailing
    // text after the shot, and a negative start. The leading space separates the step from the
    // folder.
    for (const char* bad : {"", " 4000", " 1000:1 500:2", " x:1", " 100:1q", " -5:1"})
        EXPECT_NE(std::system((tool + " " + root + bad + " 2>/dev/null").c_str()), 0) << bad;
}

}  // namespace
}  // namespace VTRL
