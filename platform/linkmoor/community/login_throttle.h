#pragma once
// Back-off after failed logins, per account and for the whole service, so passwords cannot be
// guessed at speed. Safe to call from the server's threads.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace community {

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        int freeFailuresPerAccount = 5;           // then the account waits 1 s, 2 s, 4 s … per failure
        std::chrono::seconds longestWait{300};
        int failuresPerWindow = 50;               // failures of all accounts within `window`
        std::chrono::seconds window{10};
    };

    LoginThrottle() = default;
    explicit LoginThrottle(const Limits& limits) : limits_(limits) {}

    // Zero when a login of `user` may be tried now, else how long it must wait.
    std::chrono::seconds waitBefore(const std::string& user, Clock::time_point now = Clock::now());
    void failed(const std::string& user, Clock::time_point now = Clock::now());
    void succeeded(const std::string& user);

private:
    struct Account {
        int failures = 0;
        Clock::time_point blockedUntil;
    };

    Limits limits_;
    std::mutex mutex_;
    std::map<std::string, Account> accounts_;  // by lower-case name
    std::deque<Clock::time_point> recentFailures_;
};

} // namespace community
