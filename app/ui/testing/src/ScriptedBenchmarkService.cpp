/*
 * Stands in for the benchmark service by turning each call into one line of text and answering
 * from the public fixture members. Commands such as runTest do nothing beyond the record. Queries
 * record first and then pass their fixture rows to handOut, which builds a new cursor each time.
 * setConfig and getConfig share one map, so code under test can read back what it wrote, and tests
 * can inspect it directly.
 */
#include "ui/testing/ScriptedBenchmarkService.h"

#include <cstring>
#include <sstream>

namespace ui_testing {

namespace {

// Streams the name and then each argument after a blank. A bool comes out as 0 or 1, so
// "setTestSelection", "gl" and true give "setTestSelection gl 1". A double has the stream's
// default six significant digits, so 0.12345678 is recorded as 0.123457.
template <typename... Args>
std::string line(const char* name, const Args&... args) {
    std::ostringstream out;
    out << name;
    ((out << ' ' << args), ...);
    return out.str();
}

} // namespace

std::vector<std::string> ScriptedBenchmarkService::calls() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return calls_;
}

std::size_t ScriptedBenchmarkService::count(const std::string& name) const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::size_t found = 0;
    for (const std::string& call : calls_) {
        // The character after the name must be a blank or the end, so "getChart" counts "getChart
        // 1 2" but not "getChartJson 1 2". A recorded line shorter than the name fails the
        // comparison before that character is read.
        found += call.compare(0, name.size(), name) == 0 && (call.size() == name.size() || call[name.size()] == ' ');
    }
    return found;
}

void ScriptedBenchmarkService::clearCalls() {
    std::lock_guard<std::mutex> guard(mutex_);
    calls_.clear();
}

void ScriptedBenchmarkService::record(std::string text) {
    std::lock_guard<std::mutex> guard(mutex_);
    calls_.push_back(std::move(text));
}

// Builds a fresh cursor for each query, so one reader's position does not affect the next. The
// caller gets the raw pointer from takeSelfReference, while keep, when given, shares ownership of
// the same cursor for the test to reach.
template <typename Columns>
Cursor* ScriptedBenchmarkService::handOut(const std::vector<FixtureRow<Columns>>& rows,
                                          std::shared_ptr<FixtureCursor<Columns>>* keep) {
    auto cursor = makeFixtureCursor<Columns>(rows);
    if (keep) {
        *keep = cursor;
    }
    return cursor->takeSelfReference();
}

// Requires an object created with new; a service on the stack must not be destroyed this way.
void ScriptedBenchmarkService::destroy() { delete this; }
std::string ScriptedBenchmarkService::getChartJson(std::int64_t resultId, std::int64_t detailRow) {
    record(line("getChartJson", resultId, detailRow));
    return "{}";
}
void ScriptedBenchmarkService::setConfig(int key, const char* value) {
    record(line("setConfig", key, value));
    // The value is copied into the map, so the caller's text need not outlive the call.
    config[key] = value;
}
void ScriptedBenchmarkService::processEvents() { record("processEvents"); }
void ScriptedBenchmarkService::start(int apiMask, int computeApiMask) { record(line("start", apiMask, computeApiMask)); }
void ScriptedBenchmarkService::stop() { record("stop"); }
void ScriptedBenchmarkService::setGroupSelection(const char* group, bool selected) {
    record(line("setGroupSelection", group, selected));
}
void ScriptedBenchmarkService::setTestSelection(const char* testId, bool selected) {
    record(line("setTestSelection", testId, selected));
}
void ScriptedBenchmarkService::setAllTestsSelection() { record("setAllTestsSelection"); }
void ScriptedBenchmarkService::selectConfiguration(int index) { record(line("selectConfiguration", index)); }
void ScriptedBenchmarkService::setCustomResolution(int width, int height) {
    record(line("setCustomResolution", width, height));
}
void ScriptedBenchmarkService::setCustomBrightness(double brightness) {
    record(line("setCustomBrightness", brightness));
}
void ScriptedBenchmarkService::setEndlessTestRun(bool endless) { record(line("setEndlessTestRun", endless)); }
void ScriptedBenchmarkService::runAllTests() { record("runAllTests"); }
void ScriptedBenchmarkService::runSelectedTests() { record("runSelectedTests"); }
void ScriptedBenchmarkService::loadTest(GraphicsContext* context, int width, int height) {
    // The context is only borrowed. The recorded line says "context" or "null" instead of an
    // address, so tests can compare it with a fixed text.
    lastContext = context;
    record(line("loadTest", context ? "context" : "null", width, height));
}
void ScriptedBenchmarkService::runTest() { record("runTest"); }
void ScriptedBenchmarkService::stopTests() { record("stopTests"); }
void ScriptedBenchmarkService::skipTest() { record("skipTest"); }
void ScriptedBenchmarkService::acceptSynchronization() { record("acceptSynchronization"); }
void ScriptedBenchmarkService::clearResults() { record("clearResults"); }
void ScriptedBenchmarkService::login(const char* userName, const char* password) {
    record(line("login", userName, password));
}
void ScriptedBenchmarkService::logout() { record("logout"); }
void ScriptedBenchmarkService::signUp(const char* email, const char* userName, const char* password) {
    record(line("signUp", email, userName, password));
}
void ScriptedBenchmarkService::setLogoutOnClose(bool logout) { record(line("setLogoutOnClose", logout)); }
void ScriptedBenchmarkService::setHideDesktopDevices(bool hide) { record(line("setHideDesktopDevices", hide)); }

Cursor* ScriptedBenchmarkService::getTests() {
    record("getTests");
    return handOut(tests, &lastTestsCursor);
}
Cursor* ScriptedBenchmarkService::getConfigurations() {
    record("getConfigurations");
    return handOut(configurations, &lastConfigurationsCursor);
}
Cursor* ScriptedBenchmarkService::getSessions() {
    record("getSessions");
    return handOut(sessions);
}
Cursor* ScriptedBenchmarkService::getBestResults() {
    record("getBestResults");
    return handOut(results);
}
Cursor* ScriptedBenchmarkService::getResultForSession(std::int64_t sessionId) {
    record(line("getResultForSession", sessionId));
    // The session number is recorded but does not filter: these are the same rows that
    // getBestResults hands out.
    return handOut(results);
}
Cursor* ScriptedBenchmarkService::getResultDetails(std::int64_t resultId) {
    record(line("getResultDetails", resultId));
    return handOut(resultDetails);
}
Cursor* ScriptedBenchmarkService::getChart(std::int64_t resultId, std::int64_t detailRow) {
    record(line("getChart", resultId, detailRow));
    return handOut(chart);
}
char* ScriptedBenchmarkService::getChartJsonText(std::int64_t resultId, std::int64_t detailRow) {
    record(line("getChartJsonText", resultId, detailRow));
    // A new array for each call, which this class does not keep, so the caller owns it. Three
    // bytes hold both braces and the terminating zero.
    char* text = new char[3];
    std::memcpy(text, "{}", 3);
    return text;
}
Cursor* ScriptedBenchmarkService::getCompareResults(const char* title, const char* deviceFilter) {
    record(line("getCompareResults", title, deviceFilter));
    return handOut(compareResults);
}
Cursor* ScriptedBenchmarkService::getDuelResults(const char* firstApi, const char* firstDevice, const char* secondApi,
                                                 const char* secondDevice) {
    record(line("getDuelResults", firstApi, firstDevice, secondApi, secondDevice));
    return handOut(duelResults);
}
Cursor* ScriptedBenchmarkService::getSystemInfoItems() {
    record("getSystemInfoItems");
    return handOut(systemInfoItems);
}
Cursor* ScriptedBenchmarkService::getSystemInfoAttributes(std::uint64_t itemIndex) {
    record(line("getSystemInfoAttributes", itemIndex));
    return handOut(systemInfoAttributes);
}
Cursor* ScriptedBenchmarkService::getLanguages() {
    record("getLanguages");
    return handOut(languages);
}
const char* ScriptedBenchmarkService::translate(const char* key) {
    record(line("translate", key));
    const auto entry = translations.find(key);
    // An unknown key returns the caller's own pointer, valid only as long as that argument. A
    // known one points into the map and stays valid until its entry is changed or removed.
    return entry == translations.end() ? key : entry->second.c_str();
}
const char* ScriptedBenchmarkService::getConfig(int key) {
    record(line("getConfig", key));
    // Reading an unset key inserts an empty entry, so the answer is "" and not null, and the key
    // then shows up in config. Tests that compare the whole map or count its keys have to allow
    // for that. The pointer is good until the entry is next changed.
    return config[key].c_str();
}

} // namespace ui_testing
