// The login back-off's counting, on a clock that the test moves.

#include <gtest/gtest.h>

#include <chrono>

#include "login_throttle.h"

namespace {

using community::LoginThrottle;
using namespace std::chrono_literals;

const LoginThrottle::Clock::time_point kStart{};

TEST(LoginThrottle, FreeFailuresThenEachAttemptWaitsLonger) {
    LoginThrottle throttle;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(throttle.begin("Ann", "127.0.0.1", kStart), 0s) << i;
        throttle.failed("Ann", "127.0.0.1", kStart);
    }
    EXPECT_EQ(throttle.begin("ann", "127.0.0.1", kStart), 1s) << "names compare without case";
    ASSERT_EQ(throttle.begin("ann", "127.0.0.1", kStart + 1s), 0s);
    throttle.failed("ann", "127.0.0.1", kStart + 1s);
    EXPECT_EQ(throttle.begin("ann", "127.0.0.1", kStart + 1s), 2s);
    ASSERT_EQ(throttle.begin("ann", "127.0.0.1", kStart + 3s), 0s);
    throttle.succeeded("ann", "127.0.0.1");
    EXPECT_EQ(throttle.begin("ann", "127.0.0.1", kStart + 3s), 0s) << "a success clears the account";
}

TEST(LoginThrottle, AttemptsCountFromWhenTheyBegin) {
    LoginThrottle throttle;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(throttle.begin("bo", "127.0.0.1", kStart), 0s) << i;
    }
    EXPECT_EQ(throttle.begin("bo", "127.0.0.1", kStart), 1s) << "five are being checked";
    for (int i = 0; i < 5; ++i) {
        throttle.failed("bo", "127.0.0.1", kStart);
    }
    EXPECT_EQ(throttle.begin("bo", "127.0.0.1", kStart), 1s);
    ASSERT_EQ(throttle.begin("bo", "127.0.0.1", kStart + 1s), 0s);
    EXPECT_EQ(throttle.begin("bo", "127.0.0.1", kStart + 1s), 1s) << "past the free ones, one at a time";
}

TEST(LoginThrottle, ASourceThatFailsOftenWaitsAlone) {
    LoginThrottle::Limits limits;
    limits.failuresPerSource = 3;
    LoginThrottle throttle(limits);
    for (int i = 0; i < 3; ++i) {
        const std::string user = "ghost" + std::to_string(i);
        ASSERT_EQ(throttle.begin(user, "127.0.0.1", kStart), 0s);
        throttle.failed(user, "127.0.0.1", kStart);
    }
    EXPECT_EQ(throttle.begin("cy", "127.0.0.1", kStart + 1s), 9s);
    EXPECT_EQ(throttle.begin("cy", "127.0.0.2", kStart + 1s), 0s) << "another address";
    EXPECT_EQ(throttle.begin("dee", "127.0.0.1", kStart + 10s), 0s) << "the window has passed";
}

} // namespace
