#include "login_throttle.h"

#include <algorithm>
#include <cctype>

namespace community {

namespace {

std::string keyOf(const std::string& user) {
    std::string key = user.substr(0, 64);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key;
}

std::chrono::seconds ceilSeconds(LoginThrottle::Clock::duration duration) {
    return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(duration));
}

} // namespace

std::chrono::seconds LoginThrottle::waitBefore(const std::string& user, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    while (!recentFailures_.empty() && recentFailures_.front() + limits_.window <= now) {
        recentFailures_.pop_front();
    }
    if (static_cast<int>(recentFailures_.size()) >= limits_.failuresPerWindow) {
        return ceilSeconds(recentFailures_.front() + limits_.window - now);
    }
    const auto found = accounts_.find(keyOf(user));
    if (found != accounts_.end() && found->second.blockedUntil > now) {
        return ceilSeconds(found->second.blockedUntil - now);
    }
    return std::chrono::seconds(0);
}

void LoginThrottle::failed(const std::string& user, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    recentFailures_.push_back(now);
    Account& account = accounts_[keyOf(user)];
    account.failures += 1;
    const int over = account.failures - limits_.freeFailuresPerAccount;
    if (over > 0) {
        const auto wait = std::chrono::seconds(std::int64_t{1} << std::min(over - 1, 20));
        account.blockedUntil = now + std::min<std::chrono::seconds>(wait, limits_.longestWait);
    }
    // Unknown names must not grow the table without bound.
    if (accounts_.size() > 100000) {
        accounts_.clear();
    }
}

void LoginThrottle::succeeded(const std::string& user) {
    std::lock_guard lock(mutex_);
    accounts_.erase(keyOf(user));
}

} // namespace community
