// The result JSON of a run: status names, the vsync flag, each result's fields, the charts and the
// error result.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include <hexrt/json.h>
#include <hexrt/log.h>

#include "dx11tests/result_builder.h"
#include "dx11tests/status_names.h"

namespace {

using ORQ::RunFacts;
using ORQ::RunSamples;
using ORQ::TestResultRecord;

// The last configuration test drops "factory_method" and the parse then fails, so that key must
// stay here. "raw_config" is there to show that nested settings reach each result's "desc".
constexpr const char* kConfig =
    R"({"version": 1, "test_id": "dx_fangor", "factory_method": "create_test_dx_fangor",)"
    R"( "raw_config": {"engine": "Engine2"}})";

// 1650 frames at 55 fps fit a run of 30 seconds, while Facts() counts 1800 frames over the same
// time, so a check can tell which source a reported number came from. The two -1 values are the
// configuration id and the measured time, the last 0 is the error code.
TestResultRecord Record(const char* unit = "frames", std::int32_t screenMode = 0) {
    TestResultRecord record(1000.0f, 55.0, unit, "dx_fangor", 1650, 1920, 1080, -1, -1, 0);
    // The constructor takes no screen mode, so it is set on the record's own descriptor; 0 is on
    // screen, which the vsync flag requires.
    record.descriptor.SetScreenMode(screenMode);
    return record;
}

// 1800 frames in 30000 ms make 60 fps. The vsync seconds, the cancel mark and the battery mark
// keep their defaults, which describe a plain finished run without a flag; tests set just the one
// they need.
RunFacts Facts() {
    RunFacts facts;
    facts.testId = "dx_fangor";
    facts.configuration = kConfig;
    facts.frameCount = 1800;
    facts.loadTimeMs = 2500;
    facts.elapsedMs = 30000;
    facts.vendor = "Example Adapter";
    return facts;
}

// Uses EXPECT because gtest's ASSERT macros cannot stand in a function that returns a value. After
// a parse error the test therefore goes on with whatever was read, and the message carries the
// whole text.
hexrt::JsonValue Parse(const std::string& text) {
    hexrt::JsonValue value;
    hexrt::Result result;
    EXPECT_TRUE(value.fromString(text, result)) << result.what() << "\n" << text;
    return value;
}

// Turns a JSON series into a vector, so that a single comparison covers its length, order and
// numbers. An empty array gives an empty vector.
std::vector<double> Values(const hexrt::JsonValue& array) {
    std::vector<double> values;
    for (std::size_t i = 0; i < array.size(); ++i) {
        values.push_back(array[i].number());
    }
    return values;
}

// Keeps the lines of the process-wide logger while it lives.
class CapturedLog : public hexrt::log::Sink {
public:
    // The logger and the caller share the sink, so the lines can still be read after the global
    // logger has been replaced. Pair each call with a LogGuard, or later tests would keep logging
    // into this sink.
    static std::shared_ptr<CapturedLog> Install() {
        auto sink = std::make_shared<CapturedLog>();
        // The test that uses this expects exactly one line, so messages down to Debug are let in
        // and an extra one would be noticed.
        sink->setMinSeverity(hexrt::log::Debug);
        auto logger = std::make_shared<hexrt::log::Logger>();
        logger->addSink(sink);
        hexrt::log::Logger::setTheGlobal(logger);
        return sink;
    }
    ~CapturedLog() override = default;
    // The text is stored in a std::string of the pair, so it does not depend on the message after
    // this call.
    void output(const hexrt::log::Message& message) override {
        lines.emplace_back(message.severity(), message.text());
    }
    std::vector<std::pair<int, std::string>> lines;
};

// A failed ASSERT leaves the test early, but the destructor still runs, so the capturing logger
// does not stay installed for the tests that follow.
struct LogGuard {
    ~LogGuard() { hexrt::log::Logger::setTheGlobal(nullptr); }
};

} // namespace

// Codes 0 and 24 both have an empty name, so an empty text alone does not mean success. Gaps such
// as 6 to 9 and 11, and values past 26, fall back to UNDEFINED_ERROR. The two values with the top
// bit set would be negative as signed numbers and must take the same fallback instead of indexing
// before a table.
TEST(StatusNames, EveryCode) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, ""},
        {1, "OUT_OF_VMEMORY"},
        {2, "SHADER_ERROR"},
        {3, "FILE_NOT_FOUND"},
        {4, "UNKNOWNERROR"},
        {5, "OFFSCREEN_NOT_SUPPORTED"},
        {6, "UNDEFINED_ERROR"},
        {7, "UNDEFINED_ERROR"},
        {8, "UNDEFINED_ERROR"},
        {9, "UNDEFINED_ERROR"},
        {10, "OUT_OF_MEMORY"},
        {11, "UNDEFINED_ERROR"},
        {12, "BATTERYTEST_PLUGGED_ON_CHARGER"},
        {13, "VBO_ERROR"},
        {14, "UNSUPPORTED_TC_TYPE"},
        {15, "OFFSCREEN_NOT_SUPPORTED_IN_MSAA"},
        {16, "INVALID_SCREEN_RESOLUTION"},
        {17, "BATTERYTEST_BRIGHTNESS_CHANGED"},
        {18, "MOTIONBLUR_WITH_MSAA_NOT_SUPPORTED"},
        {19, "ES3_NOT_SUPPORTED"},
        {20, "BUILT_WITH_INCOMPATIBLE_ES_VERSION"},
        {21, "GUI_BENCHMARK_NOT_SUPPORTED"},
        {22, "DX_FEATURE_LEVEL"},
        {23, "REQUIRED_FSAA_LEVEL_NOT_SUPPORTED"},
        {24, ""},
        {25, "Invalid scene version"},
        {26, "Unable to initalize GPU context"},
        {27, "UNDEFINED_ERROR"},
        {0x80000000u, "UNDEFINED_ERROR"},
        {0xFFFFFFFFu, "UNDEFINED_ERROR"},
    };
    for (const auto& [code, text] : cases) {
        // STREQ compares the characters; EXPECT_EQ on two const char pointers would compare
        // addresses.
        EXPECT_STREQ(QXC_StatusName(code), text) << code;
    }
}

// The flag depends on the share of the run's seconds that were vsync seconds: 28 of 30 is 0.93 and
// gives VSYNC_MAXED, 20 of 30 is 0.67 and gives VSYNC_LIMITED. It needs at least one such second,
// an on-screen record and the unit "frames" or "msec".
TEST(ResultBuilder, VsyncFlag) {
    struct Case {
        const char* name;
        const char* unit;
        std::int32_t screenMode;
        std::int32_t vsyncSeconds;
        std::int32_t elapsedMs;
        const char* flag;
    };
    // Each row changes one condition of the first. 24 of 30 is exactly 0.8, which pins the limit
    // as strictly above. With an elapsed time of 0 there is no finite share, yet one vsync second
    // still counts as maxed.
    const Case cases[] = {
        {"28 of 30 seconds", "frames", 0, 28, 30000, "VSYNC_MAXED"},
        {"20 of 30 seconds", "frames", 0, 20, 30000, "VSYNC_LIMITED"},
        {"exactly 0.8 is not above", "frames", 0, 24, 30000, "VSYNC_LIMITED"},
        {"no vsync second", "frames", 0, 0, 30000, ""},
        {"msec unit", "msec", 0, 28, 30000, "VSYNC_MAXED"},
        {"low-level unit", "MB/s", 0, 28, 30000, ""},
        {"fps unit", "fps", 0, 28, 30000, ""},
        {"off screen", "frames", 1, 28, 30000, ""},
        {"hybrid", "frames", 2, 28, 30000, ""},
        {"zero elapsed time", "frames", 0, 1, 0, "VSYNC_MAXED"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ORQ::VsyncFlag({Record(c.unit, c.screenMode)}, c.vsyncSeconds, c.elapsedMs), c.flag) << c.name;
    }
    // An empty list has no first record to look at, and the answer is an empty flag.
    EXPECT_EQ(ORQ::VsyncFlag({}, 28, 30000), "");
    // Only the first record decides.
    EXPECT_EQ(ORQ::VsyncFlag({Record("fps"), Record("frames")}, 28, 30000), "");
    // Alone, the second record would give no flag for two reasons, its unit and its off-screen
    // mode; it must not cancel the first one's.
    EXPECT_EQ(ORQ::VsyncFlag({Record("msec"), Record("MB/s", 1)}, 28, 30000), "VSYNC_MAXED");
}

// Either vsync flag comes only with counted vsync seconds: each result of such a run is marked as
// held to the refresh rate, the results of a run without a flag are not.
TEST(ResultBuilder, ResultsOfAFlaggedRunAreVsyncLimited) {
    struct Case {
        const char* name;
        std::int32_t vsyncSeconds;
        bool limited;
    };
    const Case kCases[] = {{"maxed", 28, true}, {"limited", 20, true}, {"no vsync second", 0, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RunFacts facts = Facts();
        facts.vsyncSeconds = c.vsyncSeconds;
        RunSamples samples;
        // Two records with different units go into one run, to show that the mark follows the
        // run's flag and is set on both results.
        const hexrt::JsonValue group = Parse(ORQ::BuildResultText({Record("frames"), Record("msec")}, facts, samples));
        // A run without a flag writes no "flags" member at all; looking it up then yields a value
        // of size 0.
        EXPECT_EQ(group["flags"].size(), c.limited ? 1u : 0u);
        // ASSERT, because the loop below indexes both results.
        ASSERT_EQ(group["results"].size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(group["results"][i]["gfx_result"]["is_vsync_limited"].booleanD(false), c.limited) << i;
        }
    }
}

// Three rules meet here. Cancelling wins over an error code for the status, but the code's text is
// still reported. Any error code makes an uncancelled run FAILED, even 24, whose text is empty.
// The score survives only when the status is OK and the number is finite; otherwise it becomes -1.
TEST(ResultBuilder, StatusErrorTextAndScore) {
    struct Case {
        const char* name;
        bool cancelled;
        std::int32_t errorCode;
        float score;
        tfw::Result::Status status;
        const char* errorText;
        double reported;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // In the row with code 12 the run is cancelled, so the status is CANCELLED, the charger text
    // stays and the score 5 turns into -1. The infinite and NaN rows keep the status OK: a bad
    // score is hidden, not treated as a failure. The largest float guards against a finiteness
    // check that is too narrow.
    const Case cases[] = {
        {"success", false, 0, 1000.0f, tfw::Result::OK, "", 1000.0},
        {"file error", false, 3, 1000.0f, tfw::Result::FAILED, "FILE_NOT_FOUND", -1.0},
        {"interrupted", false, 24, 1000.0f, tfw::Result::FAILED, "", -1.0},
        {"cancelled", true, 0, 1000.0f, tfw::Result::CANCELLED, "", -1.0},
        {"cancelled with an error", true, 12, 5.0f, tfw::Result::CANCELLED, "BATTERYTEST_PLUGGED_ON_CHARGER", -1.0},
        {"infinite score", false, 0, inf, tfw::Result::OK, "", -1.0},
        {"negative infinite score", false, 0, -inf, tfw::Result::OK, "", -1.0},
        {"NaN score", false, 0, std::nanf(""), tfw::Result::OK, "", -1.0},
        {"largest float is finite", false, 0, std::numeric_limits<float>::max(), tfw::Result::OK, "",
         static_cast<double>(std::numeric_limits<float>::max())},
    };
    for (const Case& c : cases) {
        TestResultRecord record = Record();
        record.errorCode = c.errorCode;
        record.score = c.score;
        RunFacts facts = Facts();
        facts.cancelled = c.cancelled;
        // The last argument becomes the result's description; an empty one will do, since none of
        // these checks depends on it.
        const tfw::Result result = ORQ::ResultOfRecord(record, facts, tfw::Descriptor());
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.error_string, c.errorText) << c.name;
        // Exact comparison is fine here, as every float converts to double without rounding.
        EXPECT_EQ(result.score, c.reported) << c.name;
    }
}

// Follows one record through the choice between its own numbers and the run's. Record and facts
// are changed step by step, so each block starts from what the one before it left behind.
TEST(ResultBuilder, TimesFramesAndGraphicsFields) {
    TestResultRecord record = Record();
    record.frames = 1650;
    record.fps = 55.0;
    RunFacts facts = Facts();

    // The frame rate is worked out from the run's counter: 1800 frames / 30000 ms * 1000 = 60, not
    // the 55 stored in the record.
    tfw::Result result = ORQ::ResultOfRecord(record, facts, tfw::Descriptor());
    EXPECT_EQ(result.benchmark_version, "3.0.0");
    EXPECT_EQ(result.version, 3);
    EXPECT_EQ(result.test_id, "dx_fangor");
    EXPECT_EQ(result.result_id, "dx_fangor");
    EXPECT_EQ(result.unit, "frames");
    EXPECT_EQ(result.load_time, 2500);
    EXPECT_EQ(result.elapsed_time, 30000);
    EXPECT_EQ(result.measured_time, 30000);  // -1 in the record: the elapsed time
    EXPECT_EQ(result.gfx_result.frame_count, 1800);  // the test's counter wins
    EXPECT_DOUBLE_EQ(result.gfx_result.fps, 60.0);
    EXPECT_EQ(result.gfx_result.egl_config_id, -1);
    EXPECT_EQ(result.gfx_result.vendor, "Example Adapter");
    EXPECT_EQ(result.gfx_result.renderer, "Direct3D");
    EXPECT_EQ(result.gfx_result.graphics_version, "Direct3D 11");
    EXPECT_EQ(result.gfx_result.surface_width, 1920);
    EXPECT_EQ(result.gfx_result.surface_height, 1080);

    // Zero is a real measured time and is reported as it is; the elapsed time steps in for -1.
    record.measuredTimeMs = 0;
    // With no counted frames the record's 1650 are divided by the same 30 seconds, which gives 55.
    facts.frameCount = 0;
    result = ORQ::ResultOfRecord(record, facts, tfw::Descriptor());
    EXPECT_EQ(result.measured_time, 0);
    EXPECT_EQ(result.gfx_result.frame_count, 1650);  // no counted frames: the record's
    EXPECT_DOUBLE_EQ(result.gfx_result.fps, 55.0);

    // 1650 frames over 0 ms is infinite and is reported as -1. The record still holds 55 fps, so
    // this also shows that the rate comes from the division and not from the record.
    facts.elapsedMs = 0;
    EXPECT_EQ(ORQ::ResultOfRecord(record, facts, tfw::Descriptor()).gfx_result.fps, -1.0);
    record.frames = 0;
    EXPECT_EQ(ORQ::ResultOfRecord(record, facts, tfw::Descriptor()).gfx_result.fps, -1.0);  // 0 / 0

    // A battery run reports the record's own frames and frame rate.
    facts = Facts();
    // The facts were just renewed, so the counter is back at 1800 and the elapsed time at 30000.
    // 900 frames over 30 seconds would be 30 fps; the expected 31.5 can only be the record's own
    // rate.
    facts.batteryTest = true;
    record.frames = 900;
    record.fps = 31.5;
    result = ORQ::ResultOfRecord(record, facts, tfw::Descriptor());
    EXPECT_EQ(result.gfx_result.frame_count, 900);
    EXPECT_DOUBLE_EQ(result.gfx_result.fps, 31.5);
    // A record without frames or rate, such as the lifetime record of a battery run, passes its -1
    // on.
    record.frames = -1;
    record.fps = -1.0;
    EXPECT_EQ(ORQ::ResultOfRecord(record, facts, tfw::Descriptor()).gfx_result.fps, -1.0);
    // The rate taken from a battery record goes through the same finiteness check as a computed
    // one.
    record.frames = 10;
    record.fps = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ORQ::ResultOfRecord(record, facts, tfw::Descriptor()).gfx_result.fps, -1.0);
}

// Builds a complete result from a battery record and an ordinary one, with every kind of sample
// present, so that the order of the charts is fixed: the battery charts come first, then frame
// times, temperature and clocks. Only the first record has iteration texts, and only it adds
// battery charts.
TEST(ResultBuilder, WholeGroupWithChartsInOrder) {
    TestResultRecord battery = Record();
    battery.resultName = "dx_fangor_battery_performance";
    // Each text is "charge|score", the form BatteryTest::getResults writes. The charge is a
    // fraction and is charted in percent, 0.95 as 95. The last text has no bar, so its charge
    // still counts and its performance becomes 0.
    battery.iterationTexts = {"0.95|61.5", "0.9|60", "0.5"};
    const std::vector<TestResultRecord> records = {battery, Record("msec")};

    RunSamples samples;
    // Query times in milliseconds; the charts show them in seconds, 2003 as 2.003.
    samples.sampleTimes = {1001, 2003, 3004};
    // The first interval stands out in all three series (0, 40 and 20), so it would be seen at
    // once if it were not dropped.
    samples.intervalMinimum = {0, 15, 16};
    samples.intervalMaximum = {40, 18, 17};
    samples.intervalAverage = {20, 16, 16};
    samples.temperatures = {41.5f, 42.0f, 43.0f};
    samples.clockCoreCount = 2;
    // Clocks of all cores are stored sample after sample: with 2 cores, CPU1 takes places 0, 2 and
    // 4 and CPU2 places 1, 3 and 5. Six values thus make three samples, as many as gpuClocks
    // holds.
    samples.cpuClocks = {2400, 1200, 2500, 1300, 2600, 1400};
    samples.gpuClocks = {900, 950, 1000};
    RunFacts facts = Facts();
    facts.vsyncSeconds = 28;

    // The samples are passed as a changeable reference and the build shortens them; the end of the
    // test checks what is left.
    const hexrt::JsonValue group = Parse(ORQ::BuildResultText(records, facts, samples));
    // The group's own field stays empty although the facts carry a configuration; its content
    // appears parsed in the "desc" of the results.
    EXPECT_EQ(group["configuration"].text(), "");
    EXPECT_EQ(group["test_id"].text(), "dx_fangor");  // written from the first result
    ASSERT_EQ(group["flags"].size(), 1u);
    EXPECT_EQ(group["flags"][0].text(), "VSYNC_MAXED");

    const hexrt::JsonValue& results = group["results"];
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["result_id"].text(), "dx_fangor_battery_performance");
    EXPECT_EQ(results[1]["unit"].text(), "msec");
    EXPECT_EQ(results[0]["status"].text(), "OK");
    EXPECT_EQ(results[0]["desc"]["test_id"].text(), "dx_fangor");
    EXPECT_EQ(results[0]["desc"]["raw_config"]["engine"].text(), "Engine2");
    EXPECT_EQ(results[0]["gfx_result"]["renderer"].text(), "Direct3D");

    const hexrt::JsonValue& charts = group["charts"];
    // Two battery charts and three run charts. ASSERT, since the checks below index up to 4.
    ASSERT_EQ(charts.size(), 5u);
    EXPECT_EQ(charts[0]["chart_id"].text(), "Battery - Lifetime");
    EXPECT_EQ(charts[0]["domain_axis"].text(), "");
    EXPECT_EQ(charts[0]["sample_axis"].text(), "Charge (%)");
    EXPECT_EQ(charts[0]["domain"]["name"].text(), "Iterations");
    // Iterations are numbered from 1, one per text.
    EXPECT_EQ(Values(charts[0]["domain"]["values"]), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(charts[0]["values"][0]["name"].text(), "Battery");
    const std::vector<double> charge = Values(charts[0]["values"][0]["values"]);
    ASSERT_EQ(charge.size(), 3u);
    // 0.95 has no exact binary form, so the product with 100 is compared with a small tolerance.
    EXPECT_DOUBLE_EQ(charge[0], 95.0);
    EXPECT_DOUBLE_EQ(charge[1], 90.0);
    EXPECT_DOUBLE_EQ(charge[2], 50.0);
    EXPECT_EQ(charts[1]["chart_id"].text(), "Battery - Performance");
    // The axis title takes its unit from the battery record.
    EXPECT_EQ(charts[1]["sample_axis"].text(), "Perf. (frames)");
    EXPECT_EQ(charts[1]["values"][0]["name"].text(), "Performance");
    EXPECT_EQ(Values(charts[1]["values"][0]["values"]), (std::vector<double>{61.5, 60, 0}));

    // Three queries, two points: the first interval is dropped.
    EXPECT_EQ(charts[2]["chart_id"].text(), "Frametimes");
    EXPECT_EQ(charts[2]["domain_axis"].text(), "");
    EXPECT_EQ(charts[2]["sample_axis"].text(), "Frametimes (ms)");
    EXPECT_EQ(charts[2]["domain"]["name"].text(), "Time (s)");
    EXPECT_EQ(Values(charts[2]["domain"]["values"]), (std::vector<double>{2.003, 3.004}));
    ASSERT_EQ(charts[2]["values"].size(), 3u);
    EXPECT_EQ(charts[2]["values"][0]["name"].text(), "Minimum");
    EXPECT_EQ(Values(charts[2]["values"][0]["values"]), (std::vector<double>{15, 16}));
    EXPECT_EQ(charts[2]["values"][1]["name"].text(), "Maximum");
    EXPECT_EQ(Values(charts[2]["values"][1]["values"]), (std::vector<double>{18, 17}));
    EXPECT_EQ(charts[2]["values"][2]["name"].text(), "Average");
    EXPECT_EQ(Values(charts[2]["values"][2]["values"]), (std::vector<double>{16, 16}));

    // Temperature and clocks keep every sample.
    EXPECT_EQ(charts[3]["chart_id"].text(), "Temperature");
    EXPECT_EQ(charts[3]["sample_axis"].text(), "Temperature (C)");
    EXPECT_EQ(charts[3]["values"][0]["name"].text(), "Temperature (C)");
    EXPECT_EQ(Values(charts[3]["values"][0]["values"]), (std::vector<double>{41.5, 42, 43}));

    EXPECT_EQ(charts[4]["chart_id"].text(), "Performance");
    EXPECT_EQ(charts[4]["sample_axis"].text(), "Clock speed (MHz)");
    // The clock chart uses the same two time points as the frame times, while each of its series
    // holds three values.
    EXPECT_EQ(Values(charts[4]["domain"]["values"]), (std::vector<double>{2.003, 3.004}));
    ASSERT_EQ(charts[4]["values"].size(), 3u);
    EXPECT_EQ(charts[4]["values"][0]["name"].text(), "CPU1");
    EXPECT_EQ(Values(charts[4]["values"][0]["values"]), (std::vector<double>{2400, 2500, 2600}));
    EXPECT_EQ(charts[4]["values"][1]["name"].text(), "CPU2");
    EXPECT_EQ(Values(charts[4]["values"][1]["values"]), (std::vector<double>{1200, 1300, 1400}));
    EXPECT_EQ(charts[4]["values"][2]["name"].text(), "GPU");
    EXPECT_EQ(Values(charts[4]["values"][2]["values"]), (std::vector<double>{900, 950, 1000}));

    // The adapter's first interval samples are gone.
    EXPECT_EQ(samples.sampleTimes, (std::deque<std::int32_t>{2003, 3004}));
    EXPECT_EQ(samples.intervalMinimum, (std::deque<std::int32_t>{15, 16}));
    EXPECT_EQ(samples.temperatures.size(), 3u);
}

// Shows which charts depend on data: Frametimes is there even when empty, while Temperature and
// Performance appear only with something to draw.
TEST(ResultBuilder, OnlyFrametimesWithoutSensorsAndClocksSeriesByWhatExists) {
    RunSamples samples;
    // With no samples, dropping the first interval has nothing to remove and must cope with empty
    // queues.
    const hexrt::JsonValue group = Parse(ORQ::BuildResultText({Record()}, Facts(), samples));
    ASSERT_EQ(group["charts"].size(), 1u);
    EXPECT_EQ(group["charts"][0]["chart_id"].text(), "Frametimes");
    EXPECT_EQ(group["charts"][0]["domain"]["values"].size(), 0u);
    // The member is left out, not written as an empty array.
    EXPECT_FALSE(group.hasMember("flags"));

    // GPU clocks alone give a Performance chart with one series.
    tfw::ResultGroup gpuOnly;
    samples.gpuClocks = {700};
    // Called directly on an empty group, so chart 0 is Frametimes and chart 1 is Performance.
    ORQ::AppendRunCharts(samples, gpuOnly);
    ASSERT_EQ(gpuOnly.charts.size(), 2u);
    ASSERT_EQ(gpuOnly.charts[1].values.size(), 1u);
    EXPECT_EQ(gpuOnly.charts[1].values[0].name, "GPU");

    // Processor clocks without cores to spread them over give no series.
    tfw::ResultGroup noCores;
    RunSamples orphans;
    // clockCoreCount keeps its default here. The single clock value cannot be assigned to a core,
    // so no Performance chart is added and only Frametimes remains.
    orphans.cpuClocks = {2400};
    ORQ::AppendRunCharts(orphans, noCores);
    EXPECT_EQ(noCores.charts.size(), 1u);
}

// A broken configuration must not cost the run its result: the error is logged, the description
// stays empty and the result is still written.
TEST(ResultBuilder, UnparsableConfigurationIsLoggedAndLeavesDescEmpty) {
    // Declared before anything that can fail, so the global logger is reset however the test ends.
    LogGuard guard;
    auto log = CapturedLog::Install();
    RunFacts facts = Facts();
    // The text is valid JSON and its test_id can be read before the missing key is noticed, which
    // is what makes a half-filled description possible.
    facts.configuration = R"({"version": 1, "test_id": "dx_fangor"})";  // no factory_method
    RunSamples samples;
    const hexrt::JsonValue group = Parse(ORQ::BuildResultText({Record()}, facts, samples));

    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_EQ(log->lines[0].first, hexrt::log::Error);
    // rfind with start position 0 can only match at the beginning, so this tests for a prefix;
    // what follows is the parser's own wording.
    EXPECT_EQ(log->lines[0].second.rfind("failed to parse config: ", 0), 0u) << log->lines[0].second;
    // The result's id comes from the record and does not need the configuration.
    EXPECT_EQ(group["results"][0]["test_id"].text(), "dx_fangor");
    EXPECT_EQ(group["results"][0]["desc"]["test_id"].text(), "");  // not the half-read one
    EXPECT_TRUE(group["results"][0]["desc"]["raw_config"].isNull());
}

// The error result is a group with a single result and no measurements. The last argument is the
// status as a number: 3 gives FAILED and 2 gives CANCELLED. Score and load time are -1, and
// charts, flags and graphics fields are absent instead of empty.
TEST(ResultBuilder, ErrorResult) {
    const hexrt::JsonValue group = Parse(ORQ::ErrorResultText("dx_fangor", "NETWORK_ERROR", 3));
    EXPECT_FALSE(group.hasMember("charts"));
    EXPECT_FALSE(group.hasMember("flags"));
    ASSERT_EQ(group["results"].size(), 1u);
    const hexrt::JsonValue& result = group["results"][0];
    EXPECT_EQ(result["test_id"].text(), "dx_fangor");
    EXPECT_EQ(result["status"].text(), "FAILED");
    EXPECT_EQ(result["error_string"].text(), "NETWORK_ERROR");
    // Differs from the "3.0.0" of the results built from records.
    EXPECT_EQ(result["benchmark_version"].text(), "1.0.0");
    EXPECT_EQ(result["score"].number(), -1.0);
    EXPECT_EQ(result["load_time"].number(), -1.0);
    EXPECT_FALSE(result.hasMember("gfx_result"));

    // The status comes from the number alone: an empty error text does not turn it into a success.
    const hexrt::JsonValue cancelled = Parse(ORQ::ErrorResultText("dx_velmora", "", 2));
    EXPECT_EQ(cancelled["results"][0]["status"].text(), "CANCELLED");
    EXPECT_EQ(cancelled["results"][0]["error_string"].text(), "");

    // The text is compact: no line breaks.
    EXPECT_EQ(ORQ::ErrorResultText("dx_fangor", "INIT_FAILED", 3).find('\n'), std::string::npos);
}
