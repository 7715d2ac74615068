#pragma once
// Reports the network gateway's download progress at once and then every interval, on a timer of
// the clock, for as long as the object lives. The destructor waits for a report that is running;
// none comes afterwards.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "service/ServiceClock.h"

class NetworkGateway;

class SyncProgressReporter {
public:
    // fraction, bytes to transfer, bytes transferred: as the gateway reads them.
    using Report = std::function<void(float, std::int64_t, std::int64_t)>;

    // The gateway and the clock must outlive the reporter.
    SyncProgressReporter(NetworkGateway& gateway, Report report, ServiceClock& clock,
                         std::chrono::milliseconds interval = std::chrono::milliseconds(100));
    ~SyncProgressReporter();
    SyncProgressReporter(const SyncProgressReporter&) = delete;
    SyncProgressReporter& operator=(const SyncProgressReporter&) = delete;

private:
    void onTimer();

    NetworkGateway& gateway_;
    Report report_;
    std::unique_ptr<ServiceTimer> timer_;
};
