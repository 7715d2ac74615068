#pragma once
// A service clock that stands still until the test moves it on: advance() calls, on the caller's
// thread and in time order, every timer callback whose time comes within the step.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "service/ServiceClock.h"

class ManualClock : public ServiceClock {
public:
    ManualClock() = default;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    TimePoint now() override;
    std::unique_ptr<ServiceTimer> makeTimer() override;

    void advance(std::chrono::milliseconds step);
    // How many timers have a callback pending.
    std::size_t pendingTimers();

private:
    class Timer;
    struct Pending {
        TimePoint due;
        std::chrono::milliseconds period{0};
        ServiceTimer::Callback callback;
    };

    void schedule(std::uint64_t id, Pending pending);
    void cancel(std::uint64_t id);

    std::mutex mutex_;
    TimePoint now_{std::chrono::hours(1)};
    std::uint64_t nextId_ = 0;
    std::map<std::uint64_t, Pending> pending_;
};
