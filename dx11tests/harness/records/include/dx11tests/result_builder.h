#pragma once
// The result JSON of a test run: a compact tfw::ResultGroup built from the test's per-run
// records, the adapter's run facts and the samples it took during the run. Test thread only.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <testfw/result.h>

#include "dx11tests/test_result_record.h"

namespace ORQ {

// What the adapter sampled once per query interval. Times and frame times in ms.
struct RunSamples {
    std::deque<std::int32_t> gpuClocks;
    std::deque<float> temperatures;
    // Per query one value per core, cores in order.
    std::deque<std::int32_t> cpuClocks;
    // Cores whose clocks are sampled; 0 when the clocks cannot be read.
    std::int32_t clockCoreCount = 0;
    std::deque<std::int32_t> intervalMinimum;
    std::deque<std::int32_t> intervalMaximum;
    std::deque<std::int32_t> intervalAverage;
    // Frame-clock time of each query.
    std::deque<std::int32_t> sampleTimes;
};

// What the adapter knows of the run besides the records.
struct RunFacts {
    std::string testId;
    // The configuration text as the adapter parsed it; read again for each result's desc.
    std::string configuration;
    bool cancelled = false;
    bool batteryTest = false;
    // The test's count of rendered frames.
    std::uint32_t frameCount = 0;
    std::int32_t loadTimeMs = 0;
    std::int32_t elapsedMs = 0;
    std::int32_t vsyncSeconds = 0;
    std::string vendor;
    std::string renderer = "Direct3D";
    std::string graphicsVersion = "Direct3D 11";
};

// "VSYNC_MAXED" or "VSYNC_LIMITED" for an on-screen frames or msec run that counted vsync
// seconds; empty when the run gets no flag.
std::string VsyncFlag(const std::vector<TestResultRecord>& records, std::int32_t vsyncSeconds,
                      std::int32_t elapsedMs);

// The result of one record, its desc being `description`. Scores and frame rates that are not
// finite are written as -1.
tfw::Result ResultOfRecord(const TestResultRecord& record, const RunFacts& facts,
                           const tfw::Descriptor& description);

// "Battery - Lifetime" and "Battery - Performance" from the record's iteration texts.
void AppendBatteryCharts(const TestResultRecord& record, tfw::ResultGroup& group);

// "Frametimes" always, "Temperature" and "Performance" when their samples exist. Drops the first
// sample time and the first sample of each interval queue, which cover the warm-up.
void AppendRunCharts(RunSamples& samples, tfw::ResultGroup& group);

// The whole group as compact JSON text. A configuration that does not parse is logged and
// leaves every desc empty. Empties the first interval samples (see AppendRunCharts): call it
// once per run.
std::string BuildResultText(const std::vector<TestResultRecord>& records, const RunFacts& facts,
                            RunSamples& samples);

// A group of one default result with the test name, the status code and the error text, for
// runs that produced no records.
std::string ErrorResultText(const std::string& testName, const std::string& errorText, std::int32_t status);

} // namespace ORQ
