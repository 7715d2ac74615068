// A test program for the per-test time limit: one quick test, then one that hangs.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(TimeLimitProbe, Quick) { SUCCEED(); }

// Outlasts the time limit on purpose.
TEST(TimeLimitProbe, Hangs) { std::this_thread::sleep_for(std::chrono::seconds(120)); }
