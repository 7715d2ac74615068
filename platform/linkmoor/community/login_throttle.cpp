#include "login_throttle.h"

#include <algorithm>
#include <cctype>

namespace community {

namespace {

// Unknown names and many addresses must not grow the tables without bound.
constexpr std::size_t kMaxEntries = 100000;

std::string keyOf(const std::string& user) {
    std::string key = user.substr(0, 64);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key;
}

std::chrono::seconds ceilSeconds(LoginThrottle::Clock::duration duration) {
    return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(duration));
}

} // namespace

void LoginThrottle::forgetOldFailures(Source& source, Clock::time_point now) const {
    while (!source.failures.empty() && source.failures.front() + limits_.window <= now) {
        source.failures.pop_front();
    }
}

std::chrono::seconds LoginThrottle::begin(const std::string& user, const std::string& source, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (accounts_.size() > kMaxEntries) {
        std::erase_if(accounts_, [](const auto& entry) { return entry.second.running == 0; });
    }
    if (sources_.size() > kMaxEntries) {
        sources_.clear();
    }
    Source& from = sources_[source];
    forgetOldFailures(from, now);
    if (static_cast<int>(from.failures.size()) >= limits_.failuresPerSource) {
        return ceilSeconds(from.failures.front() + limits_.window - now);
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

void LoginThrottle::failed(const std::string& user, const std::string& source, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    sources_[source].failures.push_back(now);
    Account& account = accounts_[keyOf(user)];
    account.running = std::max(0, account.running - 1);
    account.failures += 1;
    const int over = account.failures - limits_.freeFailuresPerAccount;
    if (over >= 0) {
        const auto wait = std::chrono::seconds(std::int64_t{1} << std::min(over, 20));
        account.blockedUntil = now + std::min<std::chrono::seconds>(wait, limits_.longestWait);
    }
}

void LoginThrottle::succeeded(const std::string& user, const std::string& source) {
    std::lock_guard lock(mutex_);
    const auto found = accounts_.find(keyOf(user));
    if (found != accounts_.end()) {
        found->second.running = std::max(0, found->second.running - 1);
        found->second.failures = 0;
        found->second.blockedUntil = Clock::time_point();
        if (found->second.running == 0) {
            accounts_.erase(found);
        }
    }
    const auto from = sources_.find(source);
    if (from != sources_.end() && from->second.failures.empty()) {
        sources_.erase(from);
    }
}

} // namespace community
