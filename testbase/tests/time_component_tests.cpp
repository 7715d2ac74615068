/*
 * Runs a TimeComponent against simulated time and checks its pacing, animation times, end of run,
 * FPS log and results. ClockRun puts the component in a fake owner and initialises it; settings
 * must be complete by then, while time stops are added afterwards and before Run. Run gives every
 * frame its work time in milliseconds. The tests then read the times shown, the sleeps and the log
 * lines, or ask the owner to fill a result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testbase/time_component.h"
#include "testbase/testing/fake_owner.h"
#include "testbase/testing/test_platform.h"

namespace {

using orq_testing::FakeOwner;
using orq_testing::RequiredOnlySettings;
using orq_testing::TestPlatform;

// A clock in a fake owner over the test platform, run with constant frame work.
struct ClockRun {
    // Members are built in declaration order, so the platform exists before the owner and outlives
    // it. The settings are the caller's copy and can be moved.
    explicit ClockRun(ORQ::TestSettings settings) : owner(std::move(settings)) {
        clock = owner.Add<ORQ::TimeComponent>();
        EXPECT_TRUE(owner.InitAll());
    }
    // The limit bounds a run whose settings never end it.
    void Run(double frameWorkMs, uint32_t frameLimit = 100000) {
        owner.Run([=](uint32_t) { return frameWorkMs; }, frameLimit);
    }

    TestPlatform platform;
    FakeOwner owner;
    // Points to the component added to `owner`, so it must not be used once this object is gone.
    ORQ::TimeComponent* clock;
};

// The minimum frame time is 1000 / fps_limit cut to whole milliseconds: 60 gives 16, 500 gives 2
// and 501 gives 1. At 1 ms the cap is off. Otherwise a frame sleeps for what its work leaves over,
// so 5 ms of work under a 16 ms minimum sleeps 11.
TEST(TimeComponent, FpsLimitSleepsUpToTheMinimumFrameTime) {
    struct Case {
        float fpsLimit;
        double workMs;
        int expectedSleepMs;  // 0: no sleep
        int64_t expectedFrameTimeMs;
    };
    const Case kCases[] = {
        {60.0f, 5.0, 11, 16},   // minimum 16 ms
        {60.0f, 20.0, 0, 20},   // slower frames are not touched
        {500.0f, 1.0, 1, 2},    // minimum 2 ms, cap on
        {501.0f, 1.0, 0, 1},    // minimum truncates to 1 ms: cap off
        {501.0f, 0.0, 0, 0},
        {-1.0f, 0.0, 0, 0},     // no cap
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "fps_limit " << c.fpsLimit << ", work " << c.workMs);
        ORQ::TestSettings settings = RequiredOnlySettings(30000);
        settings.fps_limit = c.fpsLimit;
        settings.max_rendered_frames = 3;
        ClockRun run(settings);
        run.Run(c.workMs);
        EXPECT_EQ(run.clock->GetFrameTime(), c.expectedFrameTimeMs);
        // Every frame sleeps, the last one too, hence three entries for three frames.
        const std::vector<int> expectedSleeps = c.expectedSleepMs ? std::vector<int>(3, c.expectedSleepMs) : std::vector<int>{};
        EXPECT_EQ(run.platform.sleepsMs, expectedSleeps);
        // Real-time animation advances by the paced frame time.
        EXPECT_EQ(run.owner.shownTimesMs.back(), 2 * c.expectedFrameTimeMs);
    }
}

TEST(TimeComponent, AnimationTimeAndEndOfRun) {
    struct Case {
        const char* name;
        int32_t playTimeMs;
        int32_t startMs;
        // A step of -1 means real time, where the animation moves on by the measured frame time.
        // With a fixed step, neither the work time nor the time stops matter.
        int32_t stepMs;
        // When set, this time is shown on every frame and the start time is ignored. If it lies
        // beyond the play time, the run ends after one frame.
        int32_t singleFrameMs;
        // With -1 the count sets no end. A limit of 0 still renders one frame.
        int32_t maxFrames;
        // Passing the play time goes back to the start time and drops the excess: 17 + 6 = 23 is
        // past 20, so the next frame shows 5.
        bool endless;
        // A real-time step that would pass a stop lands on it instead, and on the largest if it
        // passes several. From 4990 a 30 ms step would reach 5020, so stops at 5000 and 5010 give
        // 5010, and 5040 follows.
        std::vector<int64_t> stopsMs;
        double workMs;
        std::vector<int32_t> expectedShownMs;
    };
    // The play time itself is still shown: 300 ms in steps of 100 gives four frames. In real time
    // at 7 ms a frame, 28 is the last shown because 35 is past 30. A repeated stop holds the time
    // only once.
    const Case kCases[] = {
        {"fixed step ignores frame time and stops", 200, 0, 40, -1, -1, false, {50, 70}, 13.0,
         {0, 40, 80, 120, 160, 200}},
        {"real time follows frame time", 30, 0, -1, -1, -1, false, {}, 7.0, {0, 7, 14, 21, 28}},
        {"start animation time", 1200, 1000, 100, -1, -1, false, {}, 5.0, {1000, 1100, 1200}},
        {"single frame held until the frame limit", 30000, 0, -1, 1000, 3, false, {}, 9.0, {1000, 1000, 1000}},
        {"single frame beyond play time ends after one frame", 500, 0, -1, 1000, -1, false, {}, 9.0, {1000}},
        {"single frame wins over start time", 30000, 700, -1, 1000, 2, false, {}, 9.0, {1000, 1000}},
        {"ten frames", 30000, 0, -1, -1, 10, false, {}, 1.0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"zero frames still renders one", 30000, 0, -1, -1, 0, false, {}, 1.0, {0}},
        {"play time itself renders one more frame", 300, 0, 100, -1, -1, false, {}, 1.0, {0, 100, 200, 300}},
        {"endless wraps to the start", 100000, 10000, 40000, -1, 5, true, {}, 1.0,
         {10000, 50000, 90000, 10000, 50000}},
        {"endless real time wraps", 20, 5, -1, -1, 6, true, {}, 6.0, {5, 11, 17, 5, 11, 17}},
        {"lands on the larger of two stops in one step", 5100, 4990, -1, -1, 4, false, {5000, 5010}, 30.0,
         {4990, 5010, 5040, 5070}},
        {"lands on each stop in turn", 5100, 4990, -1, -1, 4, false, {5000, 5030}, 30.0, {4990, 5000, 5030, 5060}},
        {"duplicate stops", 5100, 4990, -1, -1, 3, false, {5000, 5000}, 30.0, {4990, 5000, 5030}},
        {"a stop equal to the next time changes nothing", 5100, 4990, -1, -1, 3, false, {5020}, 30.0,
         {4990, 5020, 5050}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ORQ::TestSettings settings = RequiredOnlySettings(c.playTimeMs);
        settings.start_animation_time = c.startMs;
        settings.frame_step_time = c.stepMs;
        settings.single_frame = c.singleFrameMs;
        settings.max_rendered_frames = c.maxFrames;
        settings.endless = c.endless;
        ClockRun run(settings);
        for (const int64_t stop : c.stopsMs) {
            run.clock->AddTimeStop(stop);
        }
        // The longest case has ten frames, so the limit of 1000 never decides where a list ends.
        run.Run(c.workMs, 1000);
        EXPECT_EQ(run.owner.shownTimesMs, c.expectedShownMs);
        EXPECT_TRUE(run.owner.IsFinished());
    }
}

// At 10 ms a frame, a window of 2000 ms holds 200 frames, which is 100.00 FPS. The play time of
// 4500 ms completes two windows, and the unfinished third logs nothing. A window of 0 turns the
// log off.
TEST(TimeComponent, FpsLogOncePerWindow) {
    for (const int32_t windowMs : {2000, 0}) {
        SCOPED_TRACE(windowMs);
        ORQ::TestSettings settings = RequiredOnlySettings(4500);
        settings.fps_log_window = windowMs;
        ClockRun run(settings);
        run.Run(10.0);
        const std::vector<std::string> expected =
            windowMs ? std::vector<std::string>{"FPS: 100.00", "FPS: 100.00"} : std::vector<std::string>{};
        EXPECT_EQ(run.platform.logLines, expected);
    }
}

// Only the 25 frames of 12 ms count, which makes 300. The 5000 ms before the run and the 3000 ms
// after it are left out of both times in the result.
TEST(TimeComponent, FillResultGivesTheRunDurationAndTheTimerStaysFrozen) {
    ORQ::TestSettings settings = RequiredOnlySettings(30000);
    settings.max_rendered_frames = 25;
    ClockRun run(settings);
    TestPlatform::AdvanceMs(5000.0);  // loading time before the run does not count
    run.Run(12.0);
    TestPlatform::AdvanceMs(3000.0);  // nor does anything after Stop
    EXPECT_EQ(run.clock->GetElapsedMs(), 300);
    const tfw::ResultGroup group = run.owner.FillResult();
    EXPECT_EQ(group.results.back().elapsed_time, 300);
    EXPECT_EQ(group.results.back().measured_time, 300);
}

// The stored result carries each frame's time, not only the charts' per-window summaries; a
// capped frame counts with its pacing sleep.
TEST(TimeComponent, FillResultListsEveryFrameTimeInOrder) {
    // At 50 frames per second the minimum is 20 ms, so work of 10, 7 and 0 is raised to 20 and 25
    // stays. Without a cap, the frame of 0 ms still has its entry, so the list has one entry for
    // each frame.
    const struct {
        const char* name;
        float fpsLimit;
        std::vector<int32_t> expectedMs;
    } kCases[] = {
        {"measured frames", -1.0f, {10, 25, 7, 0}},
        {"paced to 50 frames per second", 50.0f, {20, 25, 20, 20}},
    };
    const double kWorkMs[] = {10.0, 25.0, 7.0, 0.0};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ORQ::TestSettings settings = RequiredOnlySettings(30000);
        settings.fps_limit = c.fpsLimit;
        settings.max_rendered_frames = 4;
        ClockRun run(settings);
        // Calls the owner directly because ClockRun::Run gives every frame the same work.
        run.owner.Run([&](uint32_t frame) { return kWorkMs[frame % 4]; }, 4);
        const tfw::ResultGroup group = run.owner.FillResult();
        EXPECT_EQ(group.results.back().gfx_result.frametimes, c.expectedMs);
    }
}

} // namespace
