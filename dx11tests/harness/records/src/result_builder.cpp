/*
 * Turns the records of a finished run into the JSON text of a result group. BuildResultText parses
 * the configuration, derives the vsync flag, adds one result per record with its battery charts,
 * and appends the charts of the whole run last. ErrorResultText produces the same kind of group
 * with a single result holding just a name, a status and an error text. The run samples are
 * changed while charts are built, so a second build from the same RunSamples gives different
 * charts.
 */
#include "dx11tests/result_builder.h"

#include <cmath>
#include <limits>

#include <hexrt/format.h>
#include <hexrt/log.h>

#include "dx11tests/status_names.h"

namespace ORQ {
namespace {

// Takes the values by value, so a caller can move a finished vector in or pass a copy of one it
// still needs.
tfw::Samples SamplesOf(const char* name, std::vector<double> values) {
    tfw::Samples samples;
    samples.name = name;
    samples.values = std::move(values);
    return samples;
}

template <typename T>
std::vector<double> AsDoubles(const std::deque<T>& queue) {
    return std::vector<double>(queue.begin(), queue.end());
}

// The domain is the chart's horizontal axis. The chart has no value series yet; callers append
// those before adding it to the group.
tfw::Chart ChartOf(const char* id, const std::string& sampleAxis, tfw::Samples domain) {
    tfw::Chart chart;
    chart.chart_id = id;
    chart.sample_axis = sampleAxis;
    chart.domain = std::move(domain);
    return chart;
}

// Rejects NaN and both infinities, and also the largest finite double itself, because the
// comparison is strict.
bool IsReportable(double value) {
    return !std::isnan(value) && std::fabs(value) < std::numeric_limits<double>::max();
}

template <typename T>
void DropFirst(std::deque<T>& queue) {
    // pop_front on an empty deque is undefined, and the queues need not be equally long.
    if (!queue.empty()) {
        queue.pop_front();
    }
}

} // namespace

std::string VsyncFlag(const std::vector<TestResultRecord>& records, std::int32_t vsyncSeconds,
                      std::int32_t elapsedMs) {
    // An empty string means that no flag applies. Only the first record is looked at, for its unit
    // and screen mode, and it stands for the whole run.
    if (records.empty() || vsyncSeconds < 1) {
        return {};
    }
    const TestResultRecord& first = records.front();
    if ((first.unit != "frames" && first.unit != "msec") || first.descriptor.GetScreenMode() != TestDescriptor::kOnScreen) {
        return {};
    }
    // A zero elapsed time gives an infinite ratio: maxed.
    const float ratio = static_cast<float>(vsyncSeconds * 1000) / static_cast<float>(elapsedMs);
    // 50 vsync seconds in a 60000 ms run give 50000 / 60000 = 0.83, which is maxed; 30 seconds
    // give 0.5, which is limited. A ratio of exactly 0.8f counts as limited.
    return ratio > 0.8f ? "VSYNC_MAXED" : "VSYNC_LIMITED";
}

tfw::Result ResultOfRecord(const TestResultRecord& record, const RunFacts& facts,
                           const tfw::Descriptor& description) {
    tfw::Result result;
    result.desc = description;
    result.benchmark_version = "3.0.0";
    result.test_id = facts.testId;
    result.result_id = record.resultName;
    // Cancellation wins over an error code, so a cancelled run is reported as cancelled even if
    // the record failed. The error string below follows the record's code in either case.
    if (facts.cancelled) {
        result.status = tfw::Result::CANCELLED;
    } else if (record.errorCode != 0) {
        result.status = tfw::Result::FAILED;
    } else {
        result.status = tfw::Result::OK;
    }
    result.error_string = QXC_StatusName(static_cast<std::uint32_t>(record.errorCode));
    const double score = record.score;
    // A score is passed on only from an OK result; a failed, cancelled or unreportable one becomes
    // -1.
    result.score = IsReportable(score) && result.status == tfw::Result::OK ? score : -1.0;
    result.unit = record.unit;
    result.load_time = facts.loadTimeMs;
    result.elapsed_time = facts.elapsedMs;
    // A negative measured time means the record has none of its own, and the elapsed time of the
    // run takes its place.
    result.measured_time = record.measuredTimeMs >= 0 ? record.measuredTimeMs : facts.elapsedMs;

    tfw::GfxResult& gfx = result.gfx_result;
    // A battery test keeps the record's own frames and fps. Otherwise the run's frame count is
    // preferred, with zero meaning "not counted", and fps is computed: 600 frames in 10000 ms give
    // 60.
    if (facts.batteryTest) {
        gfx.frame_count = record.frames;
        gfx.fps = record.fps;
    } else {
        gfx.frame_count = facts.frameCount != 0 ? static_cast<std::int32_t>(facts.frameCount) : record.frames;
        gfx.fps = static_cast<double>(gfx.frame_count) / facts.elapsedMs * 1000.0;
    }
    // A frame count of -1 is unknown, so an fps derived from it would mean nothing. The second
    // test catches an elapsed time of zero, where the division above gives infinity or NaN.
    if (gfx.frame_count == -1 || !IsReportable(gfx.fps)) {
        gfx.fps = -1.0;
    }
    gfx.egl_config_id = record.configId;
    gfx.vendor = facts.vendor;
    gfx.renderer = facts.renderer;
    gfx.graphics_version = facts.graphicsVersion;
    gfx.surface_width = record.surfaceWidth;
    gfx.surface_height = record.surfaceHeight;
    return result;
}

// Each iteration text holds a charge fraction, optionally followed by '|' and a performance value:
// "0.85|59.5" becomes 85 % charge and 59.5 performance. Without a bar the performance is 0, which
// keeps the three vectors equally long.
void AppendBatteryCharts(const TestResultRecord& record, tfw::ResultGroup& group) {
    std::vector<double> iterations;
    std::vector<double> charges;
    std::vector<double> performance;
    for (const std::string& text : record.iterationTexts) {
        // The size before the push is the number of iterations so far, so numbering starts at 1.
        iterations.push_back(static_cast<double>(iterations.size() + 1));
        const std::size_t bar = text.find('|');
        charges.push_back(hexrt::atof(text.c_str()) * 100.0);
        performance.push_back(bar == std::string::npos ? 0.0 : hexrt::atof(text.c_str() + bar + 1));
    }
    // Passes a copy of `iterations`, since the performance chart needs it again; there it is
    // moved.
    tfw::Chart lifetime = ChartOf("Battery - Lifetime", "Charge (%)", SamplesOf("Iterations", iterations));
    lifetime.values.push_back(SamplesOf("Battery", std::move(charges)));
    group.charts.push_back(std::move(lifetime));

    tfw::Chart perf = ChartOf("Battery - Performance", "Perf. (" + record.unit + ")",
                              SamplesOf("Iterations", std::move(iterations)));
    perf.values.push_back(SamplesOf("Performance", std::move(performance)));
    group.charts.push_back(std::move(perf));
}

// Consumes the first entry of four queues in the caller's `samples`, then appends up to three
// charts that share one time axis.
void AppendRunCharts(RunSamples& samples, tfw::ResultGroup& group) {
    // The first sample is removed from the times and the three interval queues together, so each
    // remaining time still lines up with its minimum, maximum and average.
    if (!samples.sampleTimes.empty()) {
        DropFirst(samples.sampleTimes);
        DropFirst(samples.intervalMinimum);
        DropFirst(samples.intervalMaximum);
        DropFirst(samples.intervalAverage);
    }
    std::vector<double> seconds;
    for (std::int32_t ms : samples.sampleTimes) {
        seconds.push_back(ms / 1000.0);
    }
    const tfw::Samples timeAxis = SamplesOf("Time (s)", seconds);

    // This chart is appended even when no samples remain; the temperature and clock charts need
    // data.
    tfw::Chart frameTimes = ChartOf("Frametimes", "Frametimes (ms)", timeAxis);
    frameTimes.values.push_back(SamplesOf("Minimum", AsDoubles(samples.intervalMinimum)));
    frameTimes.values.push_back(SamplesOf("Maximum", AsDoubles(samples.intervalMaximum)));
    frameTimes.values.push_back(SamplesOf("Average", AsDoubles(samples.intervalAverage)));
    group.charts.push_back(std::move(frameTimes));

    if (!samples.temperatures.empty()) {
        tfw::Chart temperature = ChartOf("Temperature", "Temperature (C)", timeAxis);
        temperature.values.push_back(SamplesOf("Temperature (C)", AsDoubles(samples.temperatures)));
        group.charts.push_back(std::move(temperature));
    }

    // A core count of zero or less becomes 0, which turns the CPU series off and keeps the
    // division below from dividing by zero.
    const std::size_t cores = samples.clockCoreCount > 0 ? static_cast<std::size_t>(samples.clockCoreCount) : 0;
    const bool hasCpu = cores > 0 && !samples.cpuClocks.empty();
    if (hasCpu || !samples.gpuClocks.empty()) {
        tfw::Chart performance = ChartOf("Performance", "Clock speed (MHz)", timeAxis);
        if (hasCpu) {
            // Clocks are stored query by query, with all cores of one query side by side. With 2
            // cores and 6 values there are 3 queries, and the second core takes indexes 1, 3 and
            // 5. An incomplete last query is cut off by the integer division.
            const std::size_t queries = samples.cpuClocks.size() / cores;
            for (std::size_t core = 0; core < cores; ++core) {
                std::vector<double> clocks;
                for (std::size_t query = 0; query < queries; ++query) {
                    clocks.push_back(samples.cpuClocks[query * cores + core]);
                }
                performance.values.push_back(
                    SamplesOf(hexrt::FormatStrHelper::run("CPU%d", core + 1).c_str(), std::move(clocks)));
            }
        }
        if (!samples.gpuClocks.empty()) {
            performance.values.push_back(SamplesOf("GPU", AsDoubles(samples.gpuClocks)));
        }
        group.charts.push_back(std::move(performance));
    }
}

std::string BuildResultText(const std::vector<TestResultRecord>& records, const RunFacts& facts,
                            RunSamples& samples) {
    tfw::ResultGroup group;
    tfw::Descriptor description;
    std::string error;
    // A configuration that cannot be parsed does not stop the report: the error is logged and a
    // fresh descriptor replaces whatever the attempt left behind.
    if (!description.fromJSONString(facts.configuration, &error)) {
        hexrt::log::Logger::log(hexrt::log::Error, "failed to parse config: %s", error);
        description = tfw::Descriptor();
    }

    // Computed once for the group; the same answer also sets the vsync mark on every result below.
    const std::string flag = VsyncFlag(records, facts.vsyncSeconds, facts.elapsedMs);
    if (!flag.empty()) {
        group.flags.push_back(flag);
    }
    for (const TestResultRecord& record : records) {
        group.results.push_back(ResultOfRecord(record, facts, description));
        // Either flag says that vsync seconds were counted: the run was held to the refresh rate.
        group.results.back().gfx_result.is_vsync_limited = !flag.empty();
        if (!record.iterationTexts.empty()) {
            AppendBatteryCharts(record, group);
        }
    }
    AppendRunCharts(samples, group);
    return group.toJSON().toString(false);
}

// The status number is cast straight to the enumeration, so the caller must pass one of its
// values. Fields not set here keep their defaults, and no charts or flags are added.
std::string ErrorResultText(const std::string& testName, const std::string& errorText, std::int32_t status) {
    tfw::Result result;
    result.test_id = testName;
    result.status = static_cast<tfw::Result::Status>(status);
    result.error_string = errorText;
    tfw::ResultGroup group;
    group.results.push_back(std::move(result));
    return group.toJSON().toString(false);
}

} // namespace ORQ
