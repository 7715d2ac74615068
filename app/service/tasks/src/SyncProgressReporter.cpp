#include "tasks/SyncProgressReporter.h"

#include "network/NetworkGateway.h"

SyncProgressReporter::SyncProgressReporter(NetworkGateway& gateway, Report report, long intervalMs)
    : gateway_(gateway), report_(std::move(report)), timer_(0, intervalMs) {
    timer_.start(Poco::TimerCallback<SyncProgressReporter>(*this, &SyncProgressReporter::onTimer));
}

SyncProgressReporter::~SyncProgressReporter() { timer_.stop(); }

void SyncProgressReporter::onTimer(Poco::Timer&) {
    float fraction = 0.0f;
    std::int64_t total = 0;
    std::int64_t transferred = 0;
    gateway_.getSynchronizationProgress(fraction, total, transferred);
    report_(fraction, total, transferred);
}
