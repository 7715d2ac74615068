/*
 * Keeps time as a plain value that only advance() changes. Each timer is a handle holding an id;
 * its pending callback lives in the clock's map under that id, so starting and stopping are map
 * updates under the mutex. A timer refers to its clock, which must outlive it.
 */
#include "service/testing/ManualClock.h"

#include <utility>

class ManualClock::Timer : public ServiceTimer {
public:
    Timer(ManualClock& clock, std::uint64_t id) : clock_(clock), id_(id) {}
    ~Timer() override { stop(); }

    void start(std::chrono::milliseconds delay, std::chrono::milliseconds period, Callback callback) override {
        // now() takes and releases the mutex before schedule() locks it again. Starting a pending
        // timer replaces its entry.
        clock_.schedule(id_, {clock_.now() + delay, period, std::move(callback)});
    }
    void stop() override { clock_.cancel(id_); }

private:
    ManualClock& clock_;
    std::uint64_t id_;
};

ServiceClock::TimePoint ManualClock::now() {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

std::unique_ptr<ServiceTimer> ManualClock::makeTimer() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::make_unique<Timer>(*this, nextId_++);
}

std::size_t ManualClock::pendingTimers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
}

void ManualClock::schedule(std::uint64_t id, Pending pending) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_[id] = std::move(pending);
}

void ManualClock::cancel(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.erase(id);
}

void ManualClock::advance(std::chrono::milliseconds step) {
    std::unique_lock<std::mutex> lock(mutex_);
    const TimePoint end = now_ + step;
    // Searches afresh each round, as callbacks may have changed the map. With delay and period 100
    // and a step of 250, calls come at 100 and 200; the next, due at 300, stays pending.
    while (true) {
        auto next = pending_.end();
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            // The strict comparison lets the lowest id win when times are equal.
            if (it->second.due <= end && (next == pending_.end() || it->second.due < next->second.due)) {
                next = it;
            }
        }
        if (next == pending_.end()) {
            break;
        }
        // The callback sees its own due time as now(), and timers it starts count from there.
        now_ = next->second.due;
        ServiceTimer::Callback callback = next->second.callback;
        // Rescheduled or erased before the call, so a stop or restart made by the callback has the
        // last word.
        if (next->second.period.count() > 0) {
            next->second.due += next->second.period;
        } else {
            pending_.erase(next);
        }
        // Without the lock: the callback may start or stop timers of this clock.
        lock.unlock();
        callback();
        lock.lock();
    }
    now_ = end;
}
