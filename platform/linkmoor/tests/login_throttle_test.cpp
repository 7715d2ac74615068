// The login back-off's counting, on a clock that the test moves.

#include <gtest/gtest.h>

#include <chrono>

#include "login_throttle.h"

namespace {

using community::LoginThrottle;
using namespace std::chrono_literals;

// Every time passed to the throttle is an offset from this fixed point, so the test never sleeps.
const LoginThrottle::Clock::time_point kStart{};

TEST(LoginThrottle, FreeFailuresThenEachAttemptWaitsLonger) {
    LoginThrottle throttle;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(throttle.begin("Ann", kStart), 0s) << i;
        throttle.failed("Ann", kStart);
    }
    // The fifth failure uses up the free attempts, so begin() now answers with the wait still left
    // instead of 0s.
    EXPECT_EQ(throttle.begin("ann", kStart), 1s) << "names compare without case";
    ASSERT_EQ(throttle.begin("ann", kStart + 1s), 0s);
    throttle.failed("ann", kStart + 1s);
    // The sixth failure came at 1s and doubles the wait to 2s, so the account opens again at
    // kStart + 3s.
    EXPECT_EQ(throttle.begin("ann", kStart + 1s), 2s);
    ASSERT_EQ(throttle.begin("ann", kStart + 3s), 0s);
    throttle.succeeded("ann");
    EXPECT_EQ(throttle.begin("ann", kStart + 3s), 0s) << "a success clears the account";
}

TEST(LoginThrottle, AttemptsCountFromWhenTheyBegin) {
    LoginThrottle throttle;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(throttle.begin("bo", kStart), 0s) << i;
    }
    // No failed() has run yet: begin() itself counts, or a burst of parallel logins would all pass
    // before the first was judged.
    EXPECT_EQ(throttle.begin("bo", kStart), 1s) << "five are being checked";
    for (int i = 0; i < 5; ++i) {
        throttle.failed("bo", kStart);
    }
    // The five failures settle attempts already counted, so the wait stays 1s.
    EXPECT_EQ(throttle.begin("bo", kStart), 1s);
    ASSERT_EQ(throttle.begin("bo", kStart + 1s), 0s);
    EXPECT_EQ(throttle.begin("bo", kStart + 1s), 1s) << "past the free ones, one at a time";
}

TEST(LoginThrottle, FailuresAtOtherNamesHoldNoAccountBack) {
    LoginThrottle throttle;
    for (int i = 0; i < 200; ++i) {
        const std::string user = "ghost" + std::to_string(i);
        ASSERT_EQ(throttle.begin(user, kStart), 0s) << user;
        throttle.failed(user, kStart);
    }
    EXPECT_EQ(throttle.begin("cy", kStart), 0s);
}

TEST(LoginThrottle, AWaitingAccountKeepsItsWaitWhenTheTableIsPruned) {
    LoginThrottle throttle;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(throttle.begin("dee", kStart), 0s);
        throttle.failed("dee", kStart);
    }
    // Past the table's bound of names; each unknown name fails once.
    for (int i = 0; i < 100002; ++i) {
        // Each name is new, so the table has to drop entries while dee's wait is still running.
        const std::string user = "spray" + std::to_string(i);
        throttle.begin(user, kStart);
        throttle.failed(user, kStart);
    }
    EXPECT_EQ(throttle.begin("dee", kStart), 1s);
}

} // namespace
