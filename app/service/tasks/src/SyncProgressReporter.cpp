/*
 * Passes the gateway's download progress to a callback from a timer that runs between constructor
 * and destructor.
 */
#include "tasks/SyncProgressReporter.h"

#include <utility>

#include "network/NetworkGateway.h"

SyncProgressReporter::SyncProgressReporter(NetworkGateway& gateway, Report report, ServiceClock& clock,
                                           std::chrono::milliseconds interval)
    : gateway_(gateway), report_(std::move(report)), timer_(clock.makeTimer()) {
    // Started last, when the gateway and the callback are in place, because the zero delay can
    // bring the first report immediately.
    timer_->start(std::chrono::milliseconds(0), interval, [this] { onTimer(); });
}

SyncProgressReporter::~SyncProgressReporter() { timer_->stop(); }

void SyncProgressReporter::onTimer() {
    float fraction = 0.0f;
    std::int64_t total = 0;
    std::int64_t transferred = 0;
    gateway_.getSynchronizationProgress(fraction, total, transferred);
    report_(fraction, total, transferred);
}
