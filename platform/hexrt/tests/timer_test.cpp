/*
 * Tests the stopwatch against a clock moved by hand, once against the real clock, and then the
 * exception raised by a failed requirement. The fake clock makes elapsed times exact, with no
 * sleeping.
 */
#include <gtest/gtest.h>

#include "hexrt/require.h"
#include "hexrt/timer.h"

namespace {

double g_now = 0.0;
double fakeClock() { return g_now; }

// Starts the clock at 100 instead of 0, so a timer that reported clock time rather than a
// difference would be noticed. The destructor restores the former source, which the real clock
// test needs.
struct FakeClock {
    FakeClock() { previous = hexrt::cpu_timer::setClockSource(&fakeClock); g_now = 100.0; }
    ~FakeClock() { hexrt::cpu_timer::setClockSource(previous); }
    hexrt::ClockSource previous;
};

} // namespace

TEST(CpuTimer, StartStopResumeReset) {
    // Must be declared before the timer, which already runs on construction and would otherwise
    // take its start from the real clock.
    FakeClock clock;
    hexrt::cpu_timer timer;
    EXPECT_FALSE(timer.is_stopped());
    g_now += 1.5;
    EXPECT_DOUBLE_EQ(timer.elapsed().wall, 1.5);

    timer.stop();
    g_now += 10;
    EXPECT_TRUE(timer.is_stopped());
    EXPECT_DOUBLE_EQ(timer.elapsed().wall, 1.5);

    timer.resume();
    g_now += 0.25;
    EXPECT_DOUBLE_EQ(timer.elapsed().wall, 1.75);

    // start() drops the 1.75 gathered so far and keeps running, whereas reset() below also drops
    // the time but leaves the timer stopped.
    timer.start();
    EXPECT_DOUBLE_EQ(timer.elapsed().wall, 0.0);

    timer.reset();
    g_now += 3;
    EXPECT_TRUE(timer.is_stopped());
    EXPECT_DOUBLE_EQ(timer.elapsed().wall, 0.0);
    timer.resume();
    g_now += 2;
    EXPECT_DOUBLE_EQ(timer.elapsed().wall, 2.0);
}

TEST(CpuTimer, RealClockAdvances) {
    hexrt::cpu_timer timer;
    // Volatile keeps the compiler from removing the loop, so some time really passes.
    volatile double sink = 0;
    for (int i = 0; i < 100000; ++i) sink = sink + i;
    EXPECT_GT(timer.elapsed().wall, 0.0);
}

TEST(Require, ThrowsRuntimeErrorWithPlace) {
    try {
        HEXRT_REQUIRE(1 + 1 == 3);
        FAIL() << "did not throw";
    } catch (const std::runtime_error& error) {
        const auto* require = dynamic_cast<const hexrt::RequireException*>(&error);
        ASSERT_NE(require, nullptr);
        EXPECT_EQ(require->expression(), "1 + 1 == 3");
        EXPECT_NE(require->file().find("timer_test.cpp"), std::string::npos);
        EXPECT_GT(require->line(), 0);
        // GoogleTest places the body of a TEST in a member function of this name.
        EXPECT_EQ(require->function(), "TestBody");
    }
    try {
        hexrt::require_exception_core("ctx_->makeCurrent()", "ctx.cpp", 12, "run", "context lost");
    } catch (const hexrt::RequireException& error) {
        EXPECT_EQ(error.message(), "context lost");
        EXPECT_STREQ(error.what(), "requirement failed: ctx_->makeCurrent() at ctx.cpp:12 in run: context lost");
    }
}
