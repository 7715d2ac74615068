#pragma once
// Reports the network gateway's download progress at once and then every 100 ms, from a thread of
// Poco's default pool, for as long as the object lives. The destructor waits for a report that is
// running; none comes afterwards.

#include <cstdint>
#include <functional>

#include <Poco/Timer.h>

class NetworkGateway;

class SyncProgressReporter {
public:
    // fraction, bytes to transfer, bytes transferred: as the gateway reads them.
    using Report = std::function<void(float, std::int64_t, std::int64_t)>;

    SyncProgressReporter(NetworkGateway& gateway, Report report, long intervalMs = 100);
    ~SyncProgressReporter();
    SyncProgressReporter(const SyncProgressReporter&) = delete;
    SyncProgressReporter& operator=(const SyncProgressReporter&) = delete;

private:
    void onTimer(Poco::Timer& timer);

    NetworkGateway& gateway_;
    Report report_;
    Poco::Timer timer_;
};
