#pragma once
// The service's time: the monotonic clock and the timers of its timing rules (the loading
// screen's minimum, the battery check) and of its paced reports (the download's progress). The
// system clock runs each timer on a thread of its own; tests hand the service a clock they move on
// by hand (service/testing/ManualClock.h).
//
// Threads: the time is read and timers are started and stopped from any thread. A callback runs
// on a thread of the clock and never stops its own timer.

#include <chrono>
#include <functional>
#include <memory>

class ServiceTimer {
public:
    using Callback = std::function<void()>;

    virtual ~ServiceTimer() = default;
    // Calls `callback` once `delay` from now, then every `period` unless that is zero; what was
    // pending before is dropped.
    virtual void start(std::chrono::milliseconds delay, std::chrono::milliseconds period, Callback callback) = 0;
    // Drops what is pending and waits for a callback that runs.
    virtual void stop() = 0;
};

class ServiceClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~ServiceClock() = default;
    virtual TimePoint now() = 0;
    // A stopped timer; it is stopped again when destroyed, and must go before its clock.
    virtual std::unique_ptr<ServiceTimer> makeTimer() = 0;
};

// The steady clock, with timers on Poco's timer threads.
std::shared_ptr<ServiceClock> systemServiceClock();
