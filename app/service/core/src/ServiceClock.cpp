/*
 * Wraps one Poco timer per ServiceTimer, with the callback stored beside it for the timer's thread
 * to call.
 */
#include "service/ServiceClock.h"

#include <utility>

#include <Poco/Timer.h>

namespace {

class SystemTimer : public ServiceTimer {
public:
    // Waits for a running callback, because callback_ is destroyed before timer_.
    ~SystemTimer() override { timer_.stop(); }

    void start(std::chrono::milliseconds delay, std::chrono::milliseconds period, Callback callback) override {
        // Must come before callback_ is replaced: stop waits until fire no longer uses the old
        // one.
        timer_.stop();
        callback_ = std::move(callback);
        timer_.setStartInterval(static_cast<long>(delay.count()));
        // With a period of zero Poco fires once.
        timer_.setPeriodicInterval(static_cast<long>(period.count()));
        timer_.start(Poco::TimerCallback<SystemTimer>(*this, &SystemTimer::fire));
    }

    void stop() override { timer_.stop(); }

private:
    void fire(Poco::Timer&) { callback_(); }

    Poco::Timer timer_;
    Callback callback_;
};

class SystemClock : public ServiceClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    std::unique_ptr<ServiceTimer> makeTimer() override { return std::make_unique<SystemTimer>(); }
};

} // namespace

std::shared_ptr<ServiceClock> systemServiceClock() {
    return std::make_shared<SystemClock>();
}
