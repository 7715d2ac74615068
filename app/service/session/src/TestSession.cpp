/*
 * Runs a list of benchmark tests one at a time and stores their results under one session record.
 * runTests fills the queue, and prepareNextTest announces the front test through the callback; the
 * receiver then calls loadTest, and runTest once testLoaded has arrived. A run that was not
 * cancelled moves on to the next test by itself, and an empty queue ends the session. After
 * cancel, the caller chooses between prepareNextTest, to skip, and endSession, to stop.
 * testPending_ marks a test announced but not yet run, so late load and run calls return without
 * effect.
 */
#include "session/TestSession.h"

#include <service/BackgroundTaskCallback.h>
#include <service/BenchmarkException.h>
#include <service/ServiceConfig.h>
#include <service/TestRunner.h>

#include <database/DataGateway.h>

#include <chrono>
#include <ctime>

namespace {

constexpr std::int32_t kNoDeviceIndex = -3;

std::int64_t nowMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

bool refusesBatteryRun(tfw::BatteryState batteryState) {
    return batteryState == tfw::BATTERY_CHARGING || batteryState == tfw::BATTERY_FULL;
}

} // namespace

// Drops the fraction of a second: 1709820309000000 becomes 1709820309 and prints as "2024.03.07.
// 14:05:09".
std::string formatUtcTimestamp(std::int64_t microsecondsSinceEpoch) {
    const std::time_t seconds = static_cast<std::time_t>(microsecondsSinceEpoch / 1000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y.%m.%d. %H:%M:%S", &utc);
    return std::string(text, length);
}

TestSession::TestSession(const ServiceConfig& config, BackgroundTaskCallback& callback, DataGateway& data,
                         TestRunner& runner, SessionSource& source)
    : config_(config), callback_(callback), data_(data), runner_(runner), source_(source) {}

void TestSession::setCustomResolution(std::int32_t width, std::int32_t height) {
    customWidth_ = width;
    customHeight_ = height;
}

void TestSession::setCustomBrightness(double brightness) { customBrightness_ = brightness; }

void TestSession::setEndlessTestRun(bool endless) { endless_ = endless; }

void TestSession::runTests(bool all) {
    std::vector<TestItem> tests = all ? source_.getAllRunnableTests() : source_.getSelectedTests();
    const std::string configuration = source_.getSelectedConfiguration().getName();
    // Checked before anything is stored, so a refused run leaves no session record and does not
    // reach finishTests.
    if (batteryRefuses(tests)) {
        callback_.reportError(BenchmarkException("BatteryConnected", ""));
        callback_.finishSession();
        return;
    }
    runList_.assign(tests.begin(), tests.end());
    session_ = Session();
    // The id is the start time in milliseconds.
    session_.setId(nowMicroseconds() / 1000);
    session_.setFinished(false);
    session_.setConfiguration(configuration);
    data_.storeSession(session_);
    prepareNextTest();
}

// One test that requires the battery decides for the whole list; without such a test the battery
// state is not asked.
bool TestSession::batteryRefuses(const std::vector<TestItem>& tests) {
    for (const TestItem& test : tests) {
        if (test.hasRequirement("battery")) {
            return refusesBatteryRun(source_.getBatteryState());
        }
    }
    return false;
}

void TestSession::prepareNextTest() {
    // A test skipped after its load is not run; it must not outlive its surface's context.
    runner_.unload();
    if (runList_.empty()) {
        endSession();
        return;
    }
    const TestItem item = runList_.front();
    runList_.pop_front();
    // A cancel applies to the test before; left set, it would turn the next load into a cancelled
    // one.
    cancelled_.exchange(0);
    testPending_ = false;

    tfw::Descriptor descriptor = data_.loadTestDescriptor(item.getTestId());
    completeDescriptor(descriptor, source_.getSelectedConfiguration());
    prepared_ = descriptor;
    // Raised only once the descriptor is complete, and before the callback, so that a loadTest
    // made from inside startTest is accepted.
    testPending_ = true;
    callback_.startTest(item, prepared_.env.graphics, prepared_);
}

void TestSession::completeDescriptor(tfw::Descriptor& descriptor, const Configuration& configuration) {
    tfw::Environment& env = descriptor.env;
    env.read_path = config_.synchronizedDataDir + "/" + descriptor.data_prefix + "/";
    env.write_path = config_.dataDir + "/";

    const std::vector<tfw::ApiDefinition> apis = configuration.getApiDefinitions();
    env.graphics.deviceid = apis.empty() ? std::string() : apis.front().device;
    env.graphics.device_index = apis.empty() ? kNoDeviceIndex : apis.front().device_index;

    if (!descriptor.raw_config.isObject()) {
        descriptor.raw_config = hexrt::JsonValue::object();
    }
    hexrt::JsonValue& raw = descriptor.raw_config;
    // Both sides must be positive: 1280 by 0 leaves the descriptor's own size in place.
    if (customWidth_ > 0 && customHeight_ > 0) {
        raw["test_width"] = customWidth_;
        raw["test_height"] = customHeight_;
        raw["virtual_resolution"] = true;
    }
    // Zero is a valid brightness; a negative value means that none was set.
    if (customBrightness_ >= 0.0) {
        raw["brightness"] = customBrightness_;
    }
    if (endless_) {
        raw["endless"] = true;
    }
    if (config_.playTimeMs() > 0) {
        raw["play_time"] = config_.playTimeMs();
    }
    env.graphics.fullscreen = !config_.windowed;

    // Of several items with one name, the last wins.
    for (const SystemInfoItem& item : source_.getSystemInfoItems()) {
        if (item.name == "device") {
            env.device = item.major + " | " + item.minor;
        } else if (item.name == "os") {
            env.os = item.major + " | " + item.minor;
        }
    }
    env.timestamp = formatUtcTimestamp(nowMicroseconds());
}

void TestSession::loadTest(GraphicsContext* context, std::int32_t width, std::int32_t height) {
    if (!testPending_) {
        return;
    }
    prepared_.env.width = width;
    prepared_.env.height = height;
    runner_.load(config_.pluginDir, prepared_, context);
    tfw::ResultGroup group = runner_.getResult();

    // Read after the load, so a cancel from before or during it is seen. The next step is left to
    // the canceller.
    if (cancelled_.load() == 1) {
        // The context is the user interface's and goes with the cancelled test's surface.
        runner_.unload();
        testPending_ = false;
        if (!group.results.empty()) {
            group.results.front().status = tfw::Result::CANCELLED;
        }
        store(std::move(group));
        return;
    }
    if (!group.results.empty() && group.results.front().status == tfw::Result::OK) {
        callback_.testLoaded();
        return;
    }
    // A failed or empty result is stored too, and the session goes on without testLoaded.
    testPending_ = false;
    store(std::move(group));
    prepareNextTest();
}

void TestSession::runTest() {
    if (!testPending_ || cancelled_.load() == 1) {
        return;
    }
    // Lowered before the run, so a second runTest cannot repeat the test.
    testPending_ = false;
    runner_.run();
    store(runner_.getResult());
    // After a cancel the canceller goes on; advancing here as well would pass over a test.
    if (cancelled_.load() == 0) {
        prepareNextTest();
    }
}

void TestSession::store(tfw::ResultGroup group) {
    group.configuration = session_.getConfiguration();
    data_.storeResult(session_, group);
}

void TestSession::endSession() {
    runner_.unload();
    runList_.clear();
    testPending_ = false;
    session_.setFinished(true);
    // Saved before the history refresh and the callbacks, so that the store already holds the
    // finished session when they run.
    data_.storeSession(session_);
    source_.refreshHistory();
    callback_.finishSession();
    callback_.finishTests();
}

void TestSession::cancel() {
    // The flag goes up before the runner is told, so a load or run that returns early because of
    // it already finds the flag set.
    cancelled_.exchange(1);
    runner_.cancel();
}
