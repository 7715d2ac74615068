#pragma once
// Counts the requests answered 503 because the service is busy, by reason, and logs the counts
// once per period instead of a line per refusal. Any thread may count; one thread logs.

#include <array>
#include <atomic>
#include <chrono>

namespace community {

class BusyTally {
public:
    using Clock = std::chrono::steady_clock;

    enum Reason {
        ConnectionLimit, // no idle connection gave way to a new one
        RequestQueue,    // too many requests wait for a thread
        MirrorSlots,     // every slot for large mirror answers is taken
        RequestMemory,   // the requests in flight hold their limit of memory
        kReasons
    };

    explicit BusyTally(std::chrono::milliseconds period = std::chrono::minutes(1), Clock::time_point now = Clock::now())
        : period_(period), periodStart_(now) {}

    void add(Reason reason) { ++counts_[reason]; }

    // Logs one line with the counts since the last line once the period has passed (at once when
    // `isFinal`), and begins the next period. Nothing is logged while no request was refused.
    void logIfDue(Clock::time_point now, bool isFinal = false);
    // When logIfDue next has something to do.
    Clock::time_point periodEnd() const { return periodStart_ + period_; }

private:
    std::chrono::milliseconds period_;
    Clock::time_point periodStart_; // the logging thread's own
    std::array<std::atomic<long>, kReasons> counts_{};
};

} // namespace community
