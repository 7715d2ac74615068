/*
 * Decides from a record per account, kept under one mutex, whether a login may start. After a zero
 * answer from begin the caller reports the outcome through failed or succeeded, which gives the
 * running slot back. Failures push the blocked time out; a success clears them.
 */
#include "login_throttle.h"

#include <algorithm>
#include <cctype>

namespace community {

namespace {

// Unknown names must not grow the table without bound.
constexpr std::size_t kMaxEntries = 100000;

// Names that differ only in case or after the first 64 bytes share one record.
std::string keyOf(const std::string& user) {
    std::string key = user.substr(0, 64);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key;
}

// At least one second, since zero from begin means go ahead.
std::chrono::seconds ceilSeconds(LoginThrottle::Clock::duration duration) {
    return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(duration));
}

} // namespace

std::chrono::seconds LoginThrottle::begin(const std::string& user, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // An account that waits keeps its count: spraying other names does not end its wait.
    if (accounts_.size() > kMaxEntries) {
        std::erase_if(accounts_, [now](const auto& entry) {
            return entry.second.running == 0 && entry.second.blockedUntil <= now;
        });
    }
    Account& account = accounts_[keyOf(user)];
    if (account.blockedUntil > now) {
        return ceilSeconds(account.blockedUntil - now);
    }
    // Past the free failures one attempt at a time, each after its wait.
    if (account.failures + account.running >= limits_.freeFailuresPerAccount && account.running > 0) {
        return std::chrono::seconds(1);
    }
    ++account.running;
    return std::chrono::seconds(0);
}

void LoginThrottle::failed(const std::string& user, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Account& account = accounts_[keyOf(user)];
    account.running = std::max(0, account.running - 1);
    account.failures += 1;
    const int over = account.failures - limits_.freeFailuresPerAccount;
    if (over >= 0) {
        // With the default limits the 5th failure waits 1 s, the 8th 8 s, and the 14th 512 s cut
        // to 300. Capping the exponent at 20 keeps the shift in range.
        const auto wait = std::chrono::seconds(std::int64_t{1} << std::min(over, 20));
        account.blockedUntil = now + std::min<std::chrono::seconds>(wait, limits_.longestWait);
    }
}

void LoginThrottle::succeeded(const std::string& user) {
    std::lock_guard lock(mutex_);
    const auto found = accounts_.find(keyOf(user));
    if (found != accounts_.end()) {
        found->second.running = std::max(0, found->second.running - 1);
        found->second.failures = 0;
        found->second.blockedUntil = Clock::time_point();
        // Attempts still running need the entry for their count.
        if (found->second.running == 0) {
            accounts_.erase(found);
        }
    }
}

} // namespace community
