/*
 * Runs the screenshot component inside a fake owner and checks which frames are captured and under
 * which names. The tests fill a settings object, parse its frame list, add the clock and the
 * screenshot component, and run the owner with a callback that returns a frame's work in
 * milliseconds. The outcome is read from the owner's lists of screenshots and shown times. A list
 * entry counts as a frame number when a fixed step or a single-frame time is set, and as an
 * animation time in milliseconds otherwise.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testbase/screenshot_component.h"
#include "testbase/time_component.h"
#include "testbase/testing/fake_owner.h"
#include "testbase/testing/test_platform.h"

namespace {

using orq_testing::FakeOwner;
using orq_testing::RequiredOnlySettings;
using orq_testing::TestPlatform;

// Without a time component in the owner, initialisation has to fail rather than leave a component
// with no clock to read.
TEST(ScreenshotComponent, NeedsTheClock) {
    FakeOwner owner;
    owner.Add<ORQ::ScreenshotComponent>();
    EXPECT_FALSE(owner.InitAll());
}

// Six digits is a minimum width, not a limit: 5000 becomes 005000, while 1234567 keeps its seven
// digits.
TEST(ScreenshotComponent, NamePadsTheAnimationTimeToSixDigits) {
    EXPECT_EQ(ORQ::ScreenshotComponent::ScreenshotName("gl_velmora31", 0), "scr_gl_velmora31_000000");
    EXPECT_EQ(ORQ::ScreenshotComponent::ScreenshotName("gl_velmora31", 5000), "scr_gl_velmora31_005000");
    EXPECT_EQ(ORQ::ScreenshotComponent::ScreenshotName("gl_velmora31", 999999), "scr_gl_velmora31_999999");
    EXPECT_EQ(ORQ::ScreenshotComponent::ScreenshotName("gl_velmora31", 1234567), "scr_gl_velmora31_1234567");
}

TEST(ScreenshotComponent, ShotsOfTheListedFrames) {
    struct Case {
        const char* name;
        const char* frames;
        int32_t playTimeMs;
        int32_t startMs;
        int32_t stepMs;
        int32_t singleFrameMs;
        int32_t maxFrames;
        double workMs;
        std::vector<std::string> expected;
    };
    // With a 40 ms step, frames 0 to 2 fall at 0, 40 and 80 ms; with a single-frame time of 1000
    // ms, frame 1 falls at 1000. Frame 90 at 40 ms would be 3600 ms, past the 400 ms run, so it
    // gives no shot.
    const Case kCases[] = {
        {"frame numbers with a fixed step", "0-2", 400, 0, 40, -1, -1, 7.0,
         {"scr_gl_test_000000", "scr_gl_test_000040", "scr_gl_test_000080"}},
        {"animation time in real time", "5000", 6000, 0, -1, -1, -1, 7.0, {"scr_gl_test_005000"}},
        {"long animation time written whole", "1234567", 1234600, 1234567, -1, -1, -1, 7.0,
         {"scr_gl_test_1234567"}},
        {"frame numbers with a single frame", "1", 30000, 0, -1, 1000, 3, 7.0, {"scr_gl_test_001000"}},
        {"duplicates taken once", "7,7", 100, 0, -1, -1, -1, 7.0, {"scr_gl_test_000007"}},
        {"times beyond the run are not taken", "50,9000", 100, 0, -1, -1, -1, 7.0, {"scr_gl_test_000050"}},
        {"frames beyond the run are not taken", "2,90", 400, 0, 40, -1, -1, 7.0, {"scr_gl_test_000080"}},
        {"no list", "", 100, 0, -1, -1, -1, 7.0, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPlatform platform;
        ORQ::TestSettings settings = RequiredOnlySettings(c.playTimeMs);
        settings.start_animation_time = c.startMs;
        settings.frame_step_time = c.stepMs;
        settings.single_frame = c.singleFrameMs;
        settings.max_rendered_frames = c.maxFrames;
        settings.screenshot_frames = c.frames;
        ORQ::TestSettings::ParseFrameList(settings.screenshot_frames, settings.screenshot_frame_list);
        FakeOwner owner(settings);
        owner.Add<ORQ::TimeComponent>();
        owner.Add<ORQ::ScreenshotComponent>();
        ASSERT_TRUE(owner.InitAll());
        owner.Run([&](uint32_t) { return c.workMs; });
        EXPECT_EQ(owner.screenshots, c.expected);
    }
}

TEST(ScreenshotComponent, RealTimeRunShowsEachListedTimeExactlyOnce) {
    TestPlatform platform;
    ORQ::TestSettings settings = RequiredOnlySettings(6000);
    settings.screenshot_frames = "5000,5003,10";
    ORQ::TestSettings::ParseFrameList(settings.screenshot_frames, settings.screenshot_frame_list);
    FakeOwner owner(settings);
    owner.Add<ORQ::TimeComponent>();
    owner.Add<ORQ::ScreenshotComponent>();
    ASSERT_TRUE(owner.InitAll());
    owner.Run([](uint32_t) { return 7.0; });
    // Steps of 7 ms from zero would miss all three times, so the clock has to stop on them. A
    // count of one also rules out showing a time twice.
    for (const int32_t timeMs : {10, 5000, 5003}) {
        EXPECT_EQ(std::count(owner.shownTimesMs.begin(), owner.shownTimesMs.end(), timeMs), 1) << timeMs;
    }
    // The list was given as 5000, 5003, 10, but the shots come in the order of animation time.
    EXPECT_EQ(owner.screenshots,
              (std::vector<std::string>{"scr_gl_test_000010", "scr_gl_test_005000", "scr_gl_test_005003"}));
}

TEST(ScreenshotComponent, FixedStepAddsNoTimeStops) {
    TestPlatform platform;
    ORQ::TestSettings settings = RequiredOnlySettings(200);
    settings.frame_step_time = 40;
    settings.screenshot_frames = "50";
    ORQ::TestSettings::ParseFrameList(settings.screenshot_frames, settings.screenshot_frame_list);
    FakeOwner owner(settings);
    owner.Add<ORQ::TimeComponent>();
    owner.Add<ORQ::ScreenshotComponent>();
    ASSERT_TRUE(owner.InitAll());
    owner.Run([](uint32_t) { return 7.0; });
    // With a fixed step, 50 means frame 50, which would be at 2000 ms. A stop wrongly made at 50
    // ms would appear here between 40 and 80.
    EXPECT_EQ(owner.shownTimesMs, (std::vector<int32_t>{0, 40, 80, 120, 160, 200}));
    EXPECT_TRUE(owner.screenshots.empty());  // frame 50 is never reached
}

} // namespace
