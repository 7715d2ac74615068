/*
 * Builds a benchmark service over scripted gateways and lets a test drive it step by step from its
 * own thread. The constructor lays out logging and folders, makeService assembles the parts, and
 * startAndWaitIdle and runSelected then act through onUi, which hands work to the driver's thread.
 * What the service did is read back from driver events, captured log lines and the scripted parts.
 * makeService copies behaviours_, libraries_, adjustDescriptor_ and clock_ into the service, so a
 * test sets these first. The driver and log outlive a service, so their counts keep growing across
 * several services in one test.
 */
#include "ServiceFixture.h"

#include <service/testing/LibraryStubs.h>

#include <cursors/Configuration.h>
#include <testfw/api_definition.h>

#include <filesystem>
#include <thread>

namespace benchsvc_test {

namespace fs = std::filesystem;

// The line is stored before the observer runs. The mutex is not recursive, so an observer that
// calls count, size or setObserver on this capture, or logs from the same thread, would deadlock.
void LogCapture::output(const hexrt::log::Message& message) {
    std::lock_guard<std::mutex> guard(mutex_);
    lines_.emplace_back(message.severity(), message.text());
    if (observer_) {
        observer_(message.text());
    }
}

std::size_t LogCapture::count(int severity, const std::string& text) const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::size_t found = 0;
    for (const auto& [lineSeverity, line] : lines_) {
        // The comparison adds 0 or 1. Severity must be equal, not merely at least as high: an
        // Error line with the same text does not count towards Info.
        found += lineSeverity == severity && line == text;
    }
    return found;
}

std::size_t LogCapture::countContaining(const std::string& part) const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::size_t found = 0;
    for (const auto& line : lines_) {
        // A line counts once however often it contains the part, and an empty part matches every
        // line.
        found += line.second.find(part) != std::string::npos;
    }
    return found;
}

std::size_t LogCapture::size() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return lines_.size();
}

// Waits for an observer that is running, so the old one is no longer in use when this returns. An
// empty function turns observing off.
void LogCapture::setObserver(std::function<void(const std::string&)> observer) {
    std::lock_guard<std::mutex> guard(mutex_);
    observer_ = std::move(observer);
}

// Blocks the calling thread for initializeTime and only then fills in the byte count; the other
// arguments stay as they were passed.
void ScriptedNetworkGateway::initialize(sysinf::PropertyMap&, const std::vector<std::string>&, std::string&,
                                        std::string&, std::int64_t& bytes) {
    std::this_thread::sleep_for(initializeTime);  // the gateway's simulated work
    bytes = bytesToDownload;
}

tfw::Descriptor ScriptedDataGateway::loadTestDescriptor(const std::string& testId) {
    tfw::Descriptor descriptor = CommunityDataGateway::loadTestDescriptor(testId);
    // Looked up with count first, because operator[] alone would insert an empty behaviour for
    // tests that have none.
    if (behaviours.count(testId)) {
        descriptor.raw_config["behaviour"] = behaviours[testId];
    }
    if (libraries.count(testId)) {
        // Replaces the shipped list rather than adding to it: with {"probe_gone"} for gl_5_high,
        // that is the only library left to preload.
        descriptor.preload_libs = libraries[testId];
    }
    // Runs last, so it sees the scripted behaviour and libraries and can still override them.
    if (adjust) {
        adjust(descriptor);
    }
    return descriptor;
}

void SlowLoadRunner::load(const std::string& pluginDir, const tfw::Descriptor& descriptor, GraphicsContext* context) {
    // The delay is read at each load, so a test may set it after makeService. Sleeping before the
    // real load leaves a window, 800 ms in the skip test, in which a press arrives during the
    // load.
    std::this_thread::sleep_for(std::chrono::milliseconds(loadDelayMs.load()));  // a slow load
    TestRunner::load(pluginDir, descriptor, context);
}

void RecordingDriver::testStarting(const char* testId, const char* picture, const tfw::Graphics* graphics,
                                   const tfw::Descriptor* descriptor) {
    {
        // The lock covers only the insertion and is released before the base class handles the
        // event, so nothing done in response runs under it.
        std::lock_guard<std::mutex> guard(picturesMutex_);
        pictures_.emplace_back(picture);
    }
    HeadlessDriver::testStarting(testId, picture, graphics, descriptor);
}

std::vector<std::string> RecordingDriver::pictures() const {
    std::lock_guard<std::mutex> guard(picturesMutex_);
    return pictures_;
}

std::unique_ptr<ScriptedSystemInfoGateway> glDeviceWithBattery() {
    auto gateway = std::make_unique<ScriptedSystemInfoGateway>();
    tfw::ApiDefinition gl;
    gl.type = tfw::ApiDefinition::GL;
    gl.major = 4;
    gl.minor = 6;
    Configuration configuration;
    // The end-to-end tests expect this name as the configuration of every stored result group.
    configuration.setName("Test GPU");
    configuration.setApiDefinitions({gl});
    configuration.setFeatures({"battery"});
    configuration.setEnabled(true);
    gateway->configurations = {configuration};
    SystemInfoItem battery;
    battery.name = "battery";
    gateway->items = {battery};
    return gateway;
}

ServiceTest::ServiceTest() {
    auto logger = std::make_shared<hexrt::log::Logger>();
    // The tests count Info lines, so the threshold must not be above Info.
    log_->setMinSeverity(hexrt::log::Debug);
    logger->addSink(log_);
    hexrt::log::Logger::setTheGlobal(logger);
    // Only a default: the service gets the path in makeService, so a derived fixture can still
    // replace it in its constructor.
    dataDir_ = folder_.path() + "/data";
    pluginDir_ = folder_.path() + "/plugins";
    fs::create_directories(dataDir_);
    fs::create_directories(pluginDir_);
    // Where the synchronisation would put the comparison database, which is attached at start.
    fs::create_directories(folder_.path() + "/sync/compare");
    fs::copy_file(PROBE_PLUGIN, pluginDir_ + "/vtrl_5.so");
    // Every other shipped test is offered; loading one fails.
    layLibraryStubs(pluginDir_);
}

// The service goes first because destroyService needs the driver's thread to run stop. The global
// logger is removed last, so lines logged during the shutdown are still captured.
ServiceTest::~ServiceTest() {
    destroyService();
    driver_.stop();
    hexrt::log::Logger::setTheGlobal(nullptr);
}

void ServiceTest::makeService(bool realNetwork) {
    BenchmarkServiceParts parts;
    auto database = std::make_unique<ScriptedDataGateway>();
    database->behaviours = behaviours_;
    database->libraries = libraries_;
    database->adjust = adjustDescriptor_;
    // The raw pointer is taken before the move hands ownership to the service; it is valid only
    // while that service lives.
    database_ = database.get();
    parts.dataGateway = std::move(database);
    if (!realNetwork) {
        // With realNetwork the factory stays unset and network_ stays null. Otherwise network_ is
        // set when the service calls the factory, which copies the byte count and the delay at
        // that moment.
        parts.makeNetworkGateway = [this](const ServiceConfig*) {
            auto network = std::make_unique<ScriptedNetworkGateway>();
            network->bytesToDownload = bytesToDownload_;
            network->initializeTime = initializeTime_;
            network_ = network.get();
            return network;
        };
    }
    parts.systemInfoGateway = makeSystemInfo_();
    auto runner = std::make_unique<SlowLoadRunner>();
    runner_ = runner.get();
    parts.testRunner = std::move(runner);
    parts.clock = clock_;
    service_ = std::make_unique<BenchmarkServiceImpl>(&driver_, &runtime_, std::move(parts));
    driver_.attach(service_.get());
    onUi([this](BenchmarkServiceImpl& service) {
        service.setConfig(CONFIG_APP_NAME, "vantrel");
        service.setConfig(CONFIG_APP_VERSION, "5.0.1");
        service.setConfig(CONFIG_PLATFORM, "linux");
        service.setConfig(CONFIG_DATA_DIR, dataDir_.c_str());
        service.setConfig(CONFIG_SYNCHRONIZED_DIR, (folder_.path() + "/sync").c_str());
        service.setConfig(CONFIG_SYNCHRONIZED_DATA_DIR, (folder_.path() + "/sync/data").c_str());
        service.setConfig(CONFIG_PLUGIN_DIR, pluginDir_.c_str());
        service.setConfig(CONFIG_TEST_IMAGE_DIR, "/images");
        // Overrides the default "true", which BenchmarkServiceCreateTest checks.
        service.setConfig(CONFIG_SYNC_ASSETS, "false");
    });
}

// Does nothing without a service, so the destructor can call it after a test already has. Stop
// runs while the driver is still attached, so its events arrive; the driver is then detached
// before the object it points to is destroyed. The raw pointers are cleared because their targets
// went with the service.
void ServiceTest::destroyService() {
    if (!service_) {
        return;
    }
    onUi([](BenchmarkServiceImpl& service) { service.stop(); });
    driver_.attach(nullptr);
    service_.reset();
    network_ = nullptr;
    database_ = nullptr;
    runner_ = nullptr;
}

// The work is captured by reference, and callers such as state() read their results right
// afterwards, so this relies on call() returning only when the work is done. A service must exist.
// An ASSERT inside the work leaves only the lambda, not the test.
void ServiceTest::onUi(const std::function<void(BenchmarkServiceImpl&)>& work) {
    driver_.call([this, &work] { work(*service_); });
}

std::int32_t ServiceTest::state() {
    std::int32_t value = -1;
    onUi([&value](BenchmarkServiceImpl& service) { value = service.getState(); });
    return value;
}

// Returns once the run is requested, not when it is over; callers wait for "testsFinished". Marks
// left from an earlier selection would join the run if they were not cleared first. An empty list
// leaves nothing checked.
void ServiceTest::runSelected(const std::vector<std::string>& testIds) {
    onUi([&testIds](BenchmarkServiceImpl& service) {
        service.setAllTestsSelection();
        for (const std::string& testId : testIds) {
            service.setTestSelection(testId.c_str(), true);
        }
        service.runSelectedTests();
    });
}

std::vector<std::string> ServiceTest::announced() const {
    std::vector<std::string> titles;
    for (const std::string& line : driver_.events()) {
        if (line.rfind("testStarting ", 0) == 0) {
            // 13 is the length of "testStarting " with its space, so "testStarting gl_5_high"
            // gives "gl_5_high".
            titles.push_back(line.substr(13));
        }
    }
    return titles;
}

void ServiceTest::startAndWaitIdle() {
    // Counted before the start, so an event from an earlier service does not satisfy the wait:
    // after one finished start the count is 1 and the wait is for the second. A failed ASSERT here
    // ends this helper only; the calling test goes on.
    const std::size_t finished = driver_.count("initializationFinished");
    onUi([](BenchmarkServiceImpl& service) { service.start(512, 512); });
    ASSERT_TRUE(driver_.waitFor("initializationFinished", 20s, finished + 1)) << ::testing::PrintToString(driver_.events());
    ASSERT_EQ(state(), BenchmarkServiceImpl::STATE_IDLE);
}

// Looks at least once, even with a zero timeout, and checks the deadline only after a failed look,
// so the wait can overrun by one look and one pause. The timeout is real time and does not follow
// a ManualClock.
bool ServiceTest::eventually(const std::function<bool(BenchmarkServiceImpl&)>& condition,
                             std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        bool met = false;
        onUi([&](BenchmarkServiceImpl& service) { met = condition(service); });
        if (met) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);  // between two looks at the condition
    }
}

} // namespace benchsvc_test
