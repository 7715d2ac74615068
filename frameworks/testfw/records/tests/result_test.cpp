/*
 * Covers the JSON form of a group of test results and the records inside it: the results with
 * their optional compute, graphics and description parts, the charts and the flags. Inputs are
 * built in layers, with resultText giving one valid result, groupOf wrapping it in a group and
 * read parsing the whole. The failure table fixes the messages, and the later tests fix what a
 * repeated read keeps, appends or replaces and which parts are left out on writing. Expected
 * output is exact text, so key order and spacing matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "testfw/result.h"

using tfw::Result;
using tfw::ResultGroup;

namespace {

const char* const kDesc = R"({"version": 1, "test_id": "t", "factory_method": "f"})";

// A valid result object with `extra` members spliced in before the closing brace.
std::string resultText(const std::string& extra = "") {
    // The object is still open after error_string, so a non-empty extra has to begin with a comma.
    return std::string(R"({"version": 3, "benchmark_version": "5.0.1", "test_id": "t", "result_id": "t",)"
                       R"( "status": "OK", "error_string": "")") +
           extra + "}";
}

// The group gets no test_id of its own here, so it takes the one from the result.
std::string groupOf(const std::string& result) { return R"({"results": [)" + result + "]}"; }

// A refused text is recorded but does not end the test, and the caller then works with a partly
// filled group.
ResultGroup read(const std::string& text) {
    ResultGroup group;
    std::string error;
    EXPECT_TRUE(group.fromJSONString(text, &error)) << text << ": " << error;
    return group;
}

} // namespace

TEST(ResultGroup, ReadFailures) {
    struct Case {
        const char* name;
        std::string input;
        const char* error;
    };
    // The result cases are valid up to the member they break, so the messages show the order of
    // the checks: version, benchmark_version, test_id, result_id, status, error_string. The
    // benchmark version is demanded for version 2 but not for version 1, which is why the cases
    // after it use version 1 and leave it out.
    const Case kCases[] = {
        {"null", "null", "Object is null: json for object 'TestResult'"},
        {"no results", "{}", "Type of required field  is incorrect: 'results'"},
        {"results an object", R"({"results": {}})", "Type of required field  is incorrect: 'results'"},
        {"empty results without test id", R"({"results": []})", "invalid vector subscript"},
        {"charts an object", R"({"results": [], "test_id": "t", "charts": {}})", "results[].charts is not an array"},
        {"configuration a number", R"({"results": [], "test_id": "t", "configuration": 1})",
         "Type of required field  is incorrect: 'results[].configuration'"},
        {"result without version", groupOf("{}"), "Value of required field is null: 'results[].version'"},
        {"version a text", groupOf(R"({"version": "3"})"), "Type of required field  is incorrect: 'results[].version'"},
        {"version 2 without benchmark version", groupOf(R"({"version": 2})"),
         "Value of required field is null: 'results[].benchmark_version'"},
        {"benchmark version a number", groupOf(R"({"version": 2, "benchmark_version": 5})"),
         "Type of required field  is incorrect: 'results[].benchmark_version'"},
        {"no test id", groupOf(R"({"version": 1})"), "Value of required field is null: 'results[].test_id'"},
        {"test id a number", groupOf(R"({"version": 1, "test_id": 1})"),
         "Type of required field  is incorrect: 'results[].test_id'"},
        {"no result id", groupOf(R"({"version": 1, "test_id": "t"})"),
         "Value of required field is null: 'results[].result_id'"},
        {"result id a flag", groupOf(R"({"version": 1, "test_id": "t", "result_id": true})"),
         "Type of required field  is incorrect: 'results[].result_id'"},
        {"no status", groupOf(R"({"version": 1, "test_id": "t", "result_id": "r"})"),
         "Value of required field is null: 'results[].status'"},
        {"status a number", groupOf(R"({"version": 1, "test_id": "t", "result_id": "r", "status": 0})"),
         "Type of required field  is incorrect: 'results[].status'"},
        {"status lower case", groupOf(R"({"version": 1, "test_id": "t", "result_id": "r", "status": "ok"})"),
         "Value of required field is incorrect: 'results[].status'"},
        {"no error string", groupOf(R"({"version": 1, "test_id": "t", "result_id": "r", "status": "OK"})"),
         "Value of required field is null: 'results[].error_string'"},
        {"error string a number",
         groupOf(R"({"version": 1, "test_id": "t", "result_id": "r", "status": "OK", "error_string": 0})"),
         "Type of required field  is incorrect: 'results[].error_string'"},
        {"compute result an array", groupOf(resultText(R"(, "compute_result": [1])")),
         "Type of required field  is incorrect: 'results[].compute_result'"},
        {"compute result without config id", groupOf(resultText(R"(, "compute_result": {"platformId": 1})")),
         "Value of required field is null: 'results[].compute_result.configId'"},
        {"compute result config id a text", groupOf(resultText(R"(, "compute_result": {"configId": "1"})")),
         "Type of required field  is incorrect: 'results[].compute_result.configId'"},
        {"compute result device name a number",
         groupOf(resultText(R"(, "compute_result": {"configId": 1, "platformId": 1, "deviceId": 1,
             "iteration_count": 1, "device_vendor": "v", "device_name": 5})")),
         "Type of required field  is incorrect: 'results[].compute_result.device_name'"},
        {"compute result without driver",
         groupOf(resultText(R"(, "compute_result": {"configId": 1, "platformId": 1, "deviceId": 1,
             "iteration_count": 1, "device_vendor": "v", "device_name": "n", "device_type": "GPU"})")),
         "Value of required field is null: 'results[].compute_result.device_driver'"},
        {"desc without version", groupOf(resultText(R"(, "desc": {})")), "Value of required field is null: 'version'"},
    };
    for (const Case& c : kCases) {
        ResultGroup group;
        std::string error;
        EXPECT_FALSE(group.fromJSONString(c.input, &error)) << c.name;
        // The whole message has to match, including the member path and the two spaces after
        // "field".
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(ResultGroup, EmptyResultsOutOfRangeIsItsOwnKind) {
    ResultGroup group;
    hexrt::JsonValue value = hexrt::JsonValue::object();
    value["results"] = hexrt::JsonValue::array();
    // Calls fromJSON directly, because fromJSONString would turn the exception into false and a
    // message and so hide its type. With neither a test_id nor a first result to take it from, the
    // read ends in out_of_range.
    EXPECT_THROW(group.fromJSON(value), std::out_of_range);
}

TEST(ResultGroup, TestIdComesFromTheFirstResultWhenMissing) {
    // A group that brings its own test_id needs no results. Its output has no charts or flags
    // keys, as both lists are empty, while configuration is written even when empty.
    const ResultGroup withoutResults = read(R"({"results": [], "test_id": "gl_4"})");
    EXPECT_TRUE(withoutResults.results.empty());
    EXPECT_EQ(withoutResults.toJSONString(false), R"({"configuration": "","results": [],"test_id": "gl_4"})");

    const ResultGroup group = read(groupOf(resultText()));
    EXPECT_EQ(group.test_id, "t");
    // The search begins at the bracket that closes the results, so it finds the group's test_id
    // and not the one inside the result.
    EXPECT_NE(group.toJSONString(false).find(R"(],"test_id": "t"})"), std::string::npos);

    ResultGroup fresh;
    // With no id and no result to take one from, the test_id key is left out.
    EXPECT_EQ(fresh.toJSONString(false), R"({"configuration": "","results": []})");
    fresh.results.emplace_back();
    fresh.results.back().test_id = "first";
    // Writing also falls back to the first result, although the group's own test_id was not set.
    // The closing brace in the search ties the match to the group, since a result has more members
    // after its test_id.
    EXPECT_NE(fresh.toJSONString(false).find(R"("test_id": "first"})"), std::string::npos);
}

TEST(ResultGroup, FlagsAndChartsAreResized) {
    ResultGroup group = read(R"({"results": [], "test_id": "t", "flags": [1, "vsync"]})");
    // The number 1 keeps its place as an empty string, so the list is as long as the input array.
    EXPECT_EQ(group.flags, (std::vector<std::string>{"", "vsync"}));

    // Adds a result so that the next read has something to clear.
    group.results.emplace_back();
    ASSERT_TRUE(group.fromJSONString(R"({"results": [], "test_id": "t", "flags": "not a list"})"));
    EXPECT_TRUE(group.results.empty());  // emptied before anything else
    // Flags that are not an array leave the two earlier entries alone, unlike the results.
    EXPECT_EQ(group.flags.size(), 2u);

    // The chart has no domain, so its name and values must come out empty.
    const ResultGroup charted = read(R"({"results": [], "test_id": "t", "charts": [{"chart_id": "fps",
        "values": [{"name": "s", "values": [1, "x", 2.5]}]}]})");
    ASSERT_EQ(charted.charts.size(), 1u);
    const tfw::Chart& chart = charted.charts[0];
    EXPECT_EQ(chart.chart_id, "fps");
    EXPECT_EQ(chart.domain.name, "");
    EXPECT_TRUE(chart.domain.values.empty());
    ASSERT_EQ(chart.values.size(), 1u);
    // A value that is not a number becomes -1 and is not dropped, so the samples after it keep
    // their index.
    EXPECT_EQ(chart.values[0].values, (std::vector<double>{1, -1, 2.5}));
}

TEST(Result, VersionOneKeepsTheDefaultBenchmarkVersion) {
    const ResultGroup group = read(
        groupOf(R"({"version": 1, "benchmark_version": "9", "test_id": "t", "result_id": "r", "status": "CANCELLED",
                    "error_string": ""})"));
    // With at(), a read that failed and left no result throws here, where [] would be undefined.
    const Result& result = group.results.at(0);
    // For version 1 the "9" in the input is ignored and the default stays. The score and load time
    // are missing and read as -1.
    EXPECT_EQ(result.benchmark_version, "1.0.0");
    EXPECT_EQ(result.status, Result::CANCELLED);
    EXPECT_EQ(result.error_string, "");
    EXPECT_EQ(result.score, -1.0);
    EXPECT_EQ(result.load_time, -1);
}

TEST(Result, StatusTexts) {
    const char* texts[] = {"OK", "INCOMPATIBLE", "CANCELLED", "FAILED"};
    // The position in the array is also the enum value: OK is 0, INCOMPATIBLE 1, CANCELLED 2 and
    // FAILED 3.
    for (int32_t value = 0; value < 4; ++value) {
        // Swaps the status in a valid result. The 4 is the length of "OK" with its quotes, and
        // find runs on a second, identical text.
        const ResultGroup group = read(groupOf(
            resultText().replace(resultText().find(R"("OK")"), 4, std::string("\"") + texts[value] + "\"")));
        EXPECT_EQ(group.results.at(0).status, value);
        EXPECT_EQ(Result::statusToString(static_cast<Result::Status>(value)), texts[value]);
    }
    Result outside;
    outside.status = static_cast<Result::Status>(7);
    // A status without a text still writes its key, with an empty value.
    EXPECT_NE(outside.toJSONString(false).find(R"("status": "",)"), std::string::npos);
}

TEST(GfxResult, WrittenOnlyWhenNotEmpty) {
    Result result;
    EXPECT_TRUE(result.gfx_result.isEmpty());
    // Frame times, CPU frequencies and the vsync flag do not count as content. A record holding
    // only these is empty, turns into null and is left out of the result, so they are not saved.
    result.gfx_result.frametimes = {16, 17};
    result.gfx_result.cpufreqs = {{1, 2}};
    result.gfx_result.is_vsync_limited = true;
    EXPECT_TRUE(result.gfx_result.isEmpty());
    EXPECT_TRUE(result.gfx_result.toJSON().isNull());
    EXPECT_EQ(result.toJSONString(false).find("gfx_result"), std::string::npos);
    EXPECT_EQ(result.toJSONString(false).find("frametimes"), std::string::npos);

    // Sets one member of an otherwise untouched record, which shows that this member alone makes
    // the record count. The search for fps as the first key shows that it is written whichever
    // member was set.
    const auto check = [](const char* name, auto change) {
        Result changed;
        change(changed.gfx_result);
        EXPECT_FALSE(changed.gfx_result.isEmpty()) << name;
        EXPECT_NE(changed.toJSONString(false).find(R"("gfx_result": {"fps")"), std::string::npos) << name;
    };
    // Zero counts as a measured value, because an unset rate is something other than 0. The same
    // goes for the frame count below.
    check("fps", [](tfw::GfxResult& gfx) { gfx.fps = 0; });
    // A rate that is not a number also counts as set, so the record is still written.
    check("fps NaN", [](tfw::GfxResult& gfx) { gfx.fps = std::nan(""); });
    check("frame count", [](tfw::GfxResult& gfx) { gfx.frame_count = 0; });
    check("config id", [](tfw::GfxResult& gfx) { gfx.egl_config_id = 1; });
    check("vendor", [](tfw::GfxResult& gfx) { gfx.vendor = "v"; });
    check("renderer", [](tfw::GfxResult& gfx) { gfx.renderer = "r"; });
    check("version", [](tfw::GfxResult& gfx) { gfx.graphics_version = "4.5"; });
    check("width", [](tfw::GfxResult& gfx) { gfx.surface_width = 1; });
    check("height", [](tfw::GfxResult& gfx) { gfx.surface_height = 1; });
    check("extra data", [](tfw::GfxResult& gfx) { gfx.extra_data = {"x"}; });
}

TEST(GfxResult, ListsAreAppended) {
    tfw::GfxResult gfx;
    gfx.frametimes = {5};
    hexrt::JsonValue value;
    value.fromString(R"({"frametimes": [16, 17.9, "x"], "cpufreqs": [[1, 2, 3], [4, 5, 6]],
                         "extra_data": ["a", 2]})",
                     hexrt::Result::s_throwingResult);
    gfx.fromJSON(value);
    // The 5 from before the read stays in front, 17.9 loses its fraction, and the text "x" takes a
    // place as 0.
    EXPECT_EQ(gfx.frametimes, (std::vector<int32_t>{5, 16, 17, 0}));
    EXPECT_EQ(gfx.cpufreqs, (std::vector<std::vector<int32_t>>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(gfx.extra_data, (std::vector<std::string>{"a", ""}));
    EXPECT_NE(gfx.toJSON().toString(false).find(R"("cpufreqs": [[1,2,3],[4,5,6]])"), std::string::npos);

    gfx.fromJSON(hexrt::JsonValue());  // null reads nothing
    // Still the four entries from above: one set by hand and three appended.
    EXPECT_EQ(gfx.frametimes.size(), 4u);
}

TEST(ComputeResult, WrittenOnlyWhenNotEmpty) {
    Result result;
    // The config id alone does not make the record count. Once device_name is set the record is
    // written, and the id goes out with it.
    result.compute_result.configId = 4;
    EXPECT_TRUE(result.compute_result.isEmpty());
    EXPECT_EQ(result.toJSONString(false).find("compute_result"), std::string::npos);
    result.compute_result.device_name = "cpu";
    EXPECT_NE(result.toJSONString(false).find(R"("compute_result": {"configId": 4,)"), std::string::npos);
}

TEST(ResultGroup, FullGroupRoundTripsByteIdentically) {
    // Written in the writer's key order and spacing, with the optional compute, graphics,
    // description, charts and flags parts all present. 59.94 has no exact binary form, so the
    // number writer has to come back to the same short digits.
    const std::string text =
        R"({"configuration": "llvmpipe","results": [{"version": 3,"benchmark_version": "5.0.1",)"
        R"("test_id": "gl_fangor_battery","result_id": "gl_fangor_battery_lifetime","status": "OK",)"
        R"("error_string": "","score": 123.5,"unit": "min","load_time": 1200,"elapsed_time": 30000,)"
        R"("measured_time": 29000,"compute_result": {"configId": 0,"platformId": 1,"deviceId": 2,)"
        R"("iteration_count": 10,"device_vendor": "v","device_name": "n","device_type": "CPU",)"
        R"("device_driver": "3.1"},"gfx_result": {"fps": 59.94,"frame_count": 1798,"egl_config_id": -1,)"
        R"("vendor": "Mesa","renderer": "llvmpipe","graphics_version": "4.5","surface_width": 1920,)"
        R"("surface_height": 1080,"is_vsync_limited": true,"extra_data": ["a"],"frametimes": [16,17],)"
        R"("cpufreqs": [[1200,1300],[800]]},"desc": {"version": 1,"test_id": "gl_fangor_battery",)"
        R"("factory_method": "gl_fangor_battery","data_prefix": "fangor","preload_libs": ["vantrel40_gl"],)"
        R"("env": {"width": 1920,"height": 1080,"read_path": "","write_path": "","graphics": {"versions": [],)"
        R"("config": {"red_size": 8,"green_size": 8,"blue_size": 8,"depth_size": 24,"alpha_size": -1,)"
        R"("samples": -1,"stencil_size": -1,"exact": false,"vsync": true},"fullscreen": false,"deviceid": "",)"
        R"("device_index": -1},"compute": {"type": "UNSET","config_index": 0,"iter_count": -1,"dump": false,)"
        R"("warmup": true,"fastmath": true,"verify": false,"verifyEps": 0},"locale": "","device": "","os": "",)"
        R"("timestamp": ""},"raw_config": {"play_time": 1000},"jclass": ""}}],"test_id": "gl_fangor_battery",)"
        R"("charts": [{"chart_id": "battery","domain_axis": "min","sample_axis": "%","domain": {"name": "time",)"
        R"("values": [0,1.5]},"values": [{"name": "level","values": [100,99]}]}],"flags": ["vsync_limited"]})";
    ResultGroup group = read(text);
    EXPECT_EQ(group.toJSONString(false), text);
    // Reads the written text once more to show that the output is itself valid input.
    EXPECT_EQ(read(group.toJSONString(false)).toJSONString(false), text);

    // The id is set after the comparison because it belongs to the object and not to its JSON:
    // copies and moves carry it, yet the text written at the end is unchanged.
    group.id = 42;
    const ResultGroup copy = group;
    EXPECT_EQ(copy.id, 42);
    ResultGroup moved = std::move(group);
    EXPECT_EQ(moved.id, 42);
    EXPECT_EQ(moved.toJSONString(false), text);
}
