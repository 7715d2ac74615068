// The per-frame counters of a run: vsync seconds and the periodic frame-rate window.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "testfw/frame_rate_window.h"
#include "testfw/vsync_second_counter.h"

namespace {

// `count` frames of `ms` each, run after run.
std::vector<int64_t> Frames(std::initializer_list<std::pair<int, int64_t>> runs) {
    std::vector<int64_t> frames;
    for (const auto& [count, ms] : runs) {
        // Each pair is a count and a frame time, so {{62, 16}, {1, 8}} gives 62 frames of 16 ms
        // and one of 8 ms, 1000 ms in all.
        frames.insert(frames.end(), count, ms);
    }
    return frames;
}

TEST(VsyncSecondCounter, CountsWindowsPastASecondWithMoreThanHalfTheFramesAt16Or17Ms) {
    struct Case {
        const char* name;
        std::vector<int64_t> frames;
        int32_t seconds;
    };
    // A window closes only above 1000 ms: 63 frames of 16 ms make 1008, while 62 make 992. The 15
    // and 18 ms runs total 1005 and 1008 ms, so their windows do close and fail on the frame
    // times. Ten vsync frames of 20 are exactly half and do not count; 11 of 21 do.
    const Case kCases[] = {
        {"63 frames of 16 ms pass 1000 ms", Frames({{63, 16}}), 1},
        {"59 frames of 17 ms pass 1000 ms", Frames({{59, 17}}), 1},
        {"62 frames of 16 ms stay below", Frames({{62, 16}}), 0},
        {"exactly 1000 ms leaves the window open", Frames({{62, 16}, {1, 8}}), 0},
        {"the next frame closes it", Frames({{62, 16}, {1, 8}, {1, 16}}), 1},
        {"two windows", Frames({{63, 16}, {63, 16}}), 2},
        {"15 ms frames never count", Frames({{67, 15}}), 0},
        {"18 ms frames never count", Frames({{56, 18}}), 0},
        {"exactly half is not more than half", Frames({{10, 16}, {10, 85}}), 0},
        {"one more vsync frame than others", Frames({{11, 16}, {10, 85}}), 1},
        {"no frames", {}, 0},
    };
    for (const Case& c : kCases) {
        // The counter carries its open window from frame to frame, so each case needs its own.
        tfw::VsyncSecondCounter counter;
        for (const int64_t ms : c.frames) {
            counter.AddFrame(ms);
        }
        EXPECT_EQ(counter.Seconds(), c.seconds) << c.name;
    }
}

TEST(FrameRateWindow, ClosesWhenTheTimeReachesTheWindowAndStartsAgain) {
    struct Case {
        const char* name;
        int32_t windowMs;
        std::vector<int64_t> frames;
        std::vector<std::optional<float>> rates;  // one per frame
    };
    const std::optional<float> none;
    // The rate is frames times 1000 over the time they took. In the second case 16 and 17 ms close
    // at 33 ms with 2000/33, then the next two frames start from zero and close at 36 ms.
    const Case kCases[] = {
        {"reaching the window closes it", 30, {10, 10, 10, 10}, {none, none, 100.0f, none}},
        {"frames over the window's time", 33, {16, 17, 16, 20}, {none, 2000.0f / 33.0f, none, 2000.0f / 36.0f}},
        {"a long frame closes at once", 100, {250}, {4.0f}},
        {"a window of 0 never closes", 0, {1000, 1000}, {none, none}},
        {"a negative window never closes", -5, {1000}, {none}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tfw::FrameRateWindow window(c.windowMs);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const std::optional<float> rate = window.AddFrame(c.frames[i]);
            // Asserted so that the test stops before an empty expected rate is dereferenced below.
            ASSERT_EQ(rate.has_value(), c.rates[i].has_value()) << "frame " << i;
            if (rate) {
                EXPECT_FLOAT_EQ(*rate, *c.rates[i]) << "frame " << i;
            }
        }
    }
}

} // namespace
