#include "benchmark/BenchmarkServiceImpl.h"

#include <catalogue/ScriptedSystemInfoGateway.h>

BenchmarkService* BenchmarkService::create(BenchmarkServiceCallback* callback, tfw::RuntimeInfo* runtime) {
    BenchmarkServiceParts parts;
    // The device collectors' gateway does not exist yet; until it does, the device is described by
    // an empty gateway: no configurations, no items, no restrictions.
    parts.systemInfoGateway = std::make_unique<ScriptedSystemInfoGateway>();
    return new BenchmarkServiceImpl(callback, runtime, std::move(parts));
}
