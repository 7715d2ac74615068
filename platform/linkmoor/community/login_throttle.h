#pragma once
// Back-off after failed logins, per account, so passwords cannot be guessed at speed. An
// account's attempt counts from when it begins: logins of one account that run at once are held
// to the same count as logins one after the other. There is no limit per source address: the
// service listens on loopback only, where every process of the machine may pick any address of
// the loopback range, so such a limit would be dodged by a guesser and would hold back the
// user's own client. Safe to call from the server's threads.

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace community {

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        int freeFailuresPerAccount = 5; // then the account waits 1 s, 2 s, 4 s … per failure
        std::chrono::seconds longestWait{300};
    };

    LoginThrottle() = default;
    explicit LoginThrottle(const Limits& limits) : limits_(limits) {}

    // Zero when a login of `user` may be tried now; it then counts as a failure of the account
    // until succeeded or failed is called for it. Else how long it must wait.
    std::chrono::seconds begin(const std::string& user, Clock::time_point now = Clock::now());
    void failed(const std::string& user, Clock::time_point now = Clock::now());
    void succeeded(const std::string& user);

private:
    struct Account {
        int failures = 0;
        int running = 0; // attempts begun and not yet ended
        Clock::time_point blockedUntil;
    };

    Limits limits_;
    std::mutex mutex_;
    std::map<std::string, Account> accounts_; // by lower-case name
};

} // namespace community
