/*
 * Makes the service around a system information gateway that it moves in, and returns a raw
 * pointer from new.
 */
#include "benchmark/BenchmarkServiceImpl.h"

#include <sysinfo/SystemInfoGatewayImpl.h>

BenchmarkService* BenchmarkService::create(BenchmarkServiceCallback* callback, tfw::RuntimeInfo* runtime) {
    BenchmarkServiceParts parts;
    parts.systemInfoGateway = std::make_unique<SystemInfoGatewayImpl>();
    return new BenchmarkServiceImpl(callback, runtime, std::move(parts));
}
