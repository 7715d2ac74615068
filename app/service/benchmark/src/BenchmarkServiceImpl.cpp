/*
 * Turns the calls of the user interface into commands that run one after another on the command
 * thread, where the background tasks do the work. Operations that depend on the phase check state_
 * first and change it before they dispatch; the reports coming back through the callback queue
 * move it on. Cancelling is the exception to the queue: it is called directly, because the command
 * to be cancelled occupies the thread. start() must come before other commands can run, and
 * processEvents() must be called for any report to take effect.
 */
#include "benchmark/BenchmarkServiceImpl.h"

#include <background/BackgroundTasks.h>
#include <database/CommunityDataGateway.h>
#include <network/CommunityNetworkGateway.h>
#include <service/BenchmarkException.h>
#include <service/BenchmarkServiceCallback.h>
#include <service/CommandRunner.h>
#include <service/TestRunner.h>
#include <localization/Dictionary.h>

#include <hexrt/log.h>

#include <stdexcept>
#include <string>
#include <utility>

using hexrt::log::Logger;

namespace {

constexpr std::chrono::milliseconds kBatteryInterval{5000};

} // namespace

// Every part left empty gets its default, except the system-information gateway. The clock must be
// settled before the two timers, which are made from it; the member order in the class ensures
// that.
BenchmarkServiceImpl::BenchmarkServiceImpl(BenchmarkServiceCallback* callback, tfw::RuntimeInfo* runtime,
                                           BenchmarkServiceParts parts)
    : callback_(callback),
      clock_(parts.clock ? std::move(parts.clock) : systemServiceClock()),
      loadingTimer_(clock_->makeTimer()),
      batteryTimer_(clock_->makeTimer()),
      runtimeInfo_(runtime) {
    dataGateway_ = parts.dataGateway ? std::move(parts.dataGateway) : std::make_unique<CommunityDataGateway>();
    // The gateway and the background tasks keep working with the address of config_, so later
    // setConfig() calls reach them without being passed on.
    networkGateway_ = parts.makeNetworkGateway ? parts.makeNetworkGateway(&config_)
                                               : std::make_unique<CommunityNetworkGateway>(&config_);
    // Throwing here means that the destructor body never runs; the members built so far clean up
    // after themselves.
    if (!parts.systemInfoGateway) {
        throw std::invalid_argument("The service needs a system-information gateway.");
    }
    systemInfoGateway_ = std::move(parts.systemInfoGateway);
    testRunner_ = parts.testRunner ? std::move(parts.testRunner) : std::make_unique<TestRunner>();
    // Made after the gateways and the test runner, since it receives bare pointers to them. It is
    // declared after them too and so is destroyed before them.
    backgroundTasks_ = std::make_unique<BackgroundTasks>(&config_, this, dataGateway_.get(), networkGateway_.get(),
                                                         runtimeInfo_, systemInfoGateway_.get(), testRunner_.get());
    dictionary_ = std::make_shared<Dictionary>();
    languageCursors_.setPoster(this);
}

BenchmarkServiceImpl::~BenchmarkServiceImpl() {
    stop();
    // Destroyed before initialisation reported, the service is still in state 0 with a running
    // command thread; it must end before the queues go.
    commandQueue_.stop();
    loadingTimer_->stop();
    batteryTimer_->stop();
}

// Requires an object made with new; the caller must not touch the service afterwards.
void BenchmarkServiceImpl::destroy() { delete this; }

void BenchmarkServiceImpl::setConfig(int key, const char* value) {
    config_.set(key, value);
    if (key == CONFIG_LOCALE) {
        dictionary_->setLanguage(value);
        callback_->languageChanged();
    }
}

const char* BenchmarkServiceImpl::getConfig(int key) { return config_.get(key).c_str(); }

// Runs the queued reports on the calling thread, which therefore has to be the user-interface
// thread.
void BenchmarkServiceImpl::processEvents() { callbackQueue_.drain(); }

void BenchmarkServiceImpl::start(int apiMask, int computeApiMask) {
    Logger::log(hexrt::log::Info, "BenchmarkService Start");
    callback_->showSplashMessage("Loading");
    try {
        // Only a failure to start the queue or to post the command is caught here. Errors inside
        // initialize() arise later on the command thread and come back through reportError(). The
        // state stays 0 until finishInitialization() is processed.
        commandQueue_.start();
        dispatch("initialize", [this, apiMask, computeApiMask] { backgroundTasks_->initialize(apiMask, computeApiMask); });
    } catch (const std::exception& error) {
        Logger::log(hexrt::log::Error,
                    "BenchmarkService Abandoning Start. A query is already occupying background thread.");
        throw std::runtime_error(error.what());
    }
}

void BenchmarkServiceImpl::stop() {
    // Makes a repeated stop harmless, for instance the destructor's after a fatal error has
    // already stopped the service.
    if (state_ == STATE_STOPPED) {
        return;
    }
    Logger::log(hexrt::log::Info, "BenchmarkService Stop");
    // Comes first, so that a long download or test gives up the command thread and the stop
    // command gets its turn.
    backgroundTasks_->cancel();
    // Logging out and suspending the caches are work for the command thread, so they go in as a
    // last command before the queue itself is stopped.
    dispatch("stop", [this] {
        if (logoutOnClose_) {
            backgroundTasks_->logout();
        }
        backgroundTasks_->suspendCaches();
    });
    commandQueue_.stop();
    loadingTimer_->stop();
    batteryTimer_->stop();
    state_ = STATE_STOPPED;
}

void BenchmarkServiceImpl::dispatch(const std::string& name, std::function<void()> work) {
    if (!name.empty()) {
        Logger::log(hexrt::log::Info, "Dispatching %s", name);
    }
    commandQueue_.post([this, name, work = std::move(work)] {
        if (!name.empty()) {
            Logger::log(hexrt::log::Info, "Executing %s", name);
        }
        // Errors of the work are turned into a report for the user interface, so commands need no
        // handling of their own.
        runCommand(work, [this](const BenchmarkException& error) { reportError(error); });
    });
}

void BenchmarkServiceImpl::setGroupSelection(const char* group, bool selected) {
    // The text is copied because the caller's pointer may be gone when the command runs. It must
    // not be null, as std::string cannot be built from that.
    dispatch("setGroupSelection", [this, group = std::string(group), selected] {
        backgroundTasks_->setGroupSelection(group, selected);
    });
}

void BenchmarkServiceImpl::setTestSelection(const char* testId, bool selected) {
    dispatch("setTestSelection", [this, testId = std::string(testId), selected] {
        backgroundTasks_->setTestSelection(testId, selected);
    });
}

void BenchmarkServiceImpl::setAllTestsSelection() {
    dispatch("setTestSelection", [this] { backgroundTasks_->setAllTestsSelection(); });
}

void BenchmarkServiceImpl::selectConfiguration(int index) {
    // Both steps share one command, so no other command can slip in between the new selection and
    // the refresh.
    dispatch("selectConfiguration", [this, index] {
        backgroundTasks_->selectConfiguration(index);
        backgroundTasks_->refreshAllCaches();
    });
}

void BenchmarkServiceImpl::setCustomResolution(int width, int height) {
    dispatch("setCustomResolution", [this, width, height] { backgroundTasks_->setCustomResolution(width, height); });
}

void BenchmarkServiceImpl::setCustomBrightness(double brightness) {
    dispatch("setCustomBrightness", [this, brightness] { backgroundTasks_->setCustomBrightness(brightness); });
}

void BenchmarkServiceImpl::setEndlessTestRun(bool endless) {
    dispatch("setEndlessTestRun", [this, endless] { backgroundTasks_->setEndlessTestRun(endless); });
}

void BenchmarkServiceImpl::runAllTests() {
    dispatch("runAllTests", [this] { backgroundTasks_->runTests(true); });
}

void BenchmarkServiceImpl::runSelectedTests() {
    dispatch("runSelectedTests", [this] { backgroundTasks_->runTests(false); });
}

void BenchmarkServiceImpl::loadTest(GraphicsContext* context, int width, int height) {
    // Taken at the request and not inside the command, so waiting in the queue counts towards the
    // minimum: 300 ms queued and 700 ms loading leave 1000 of the 2000 ms.
    loadRequestTime_ = clock_->now();
    // The context is passed on as a bare pointer and must stay valid until the command has used
    // it.
    dispatch("loadTest", [this, context, width, height] { backgroundTasks_->loadTest(context, width, height); });
}

void BenchmarkServiceImpl::runTest() {
    dispatch("runTest", [this] { backgroundTasks_->runTest(); });
}

bool BenchmarkServiceImpl::testControlsAllowed() const {
    // One unsigned comparison checks both ends: 6 gives 0 and 7 gives 1, while 5 gives -1, which
    // wraps to 4294967295 and fails.
    return static_cast<std::uint32_t>(state_ - STATE_TEST_STARTING) <= 1u;
}

bool BenchmarkServiceImpl::cancelForTestControl(const char* operation) {
    if (!testControlsAllowed()) {
        Logger::log(hexrt::log::Warning, "Unexpected %s", operation);
        return false;
    }
    backgroundTasks_->cancel();
    // Otherwise the timer could still announce the cancelled test as loaded.
    loadingTimer_->stop();
    return true;
}

void BenchmarkServiceImpl::stopTests() {
    if (cancelForTestControl("stopTests")) {
        dispatch("prepareNextTest", [this] { backgroundTasks_->endSession(); });
    }
}

void BenchmarkServiceImpl::skipTest() {
    if (cancelForTestControl("skipTest")) {
        dispatch("prepareNextTest", [this] { backgroundTasks_->prepareNextTest(); });
    }
}

void BenchmarkServiceImpl::acceptSynchronization() {
    if (state_ != STATE_ASK_SYNC) {
        Logger::log(hexrt::log::Warning, "Unexpected acceptSynchronization");
        return;
    }
    // Changed before the command is queued, so a second acceptance gets the warning above instead
    // of starting another download.
    state_ = STATE_SYNCHRONIZING;
    dispatch("acceptSynchronization", [this] { backgroundTasks_->synchronize(); });
}

void BenchmarkServiceImpl::clearResults() {
    dispatch("clearResults", [this] { backgroundTasks_->clearResults(); });
}

bool BenchmarkServiceImpl::enterAccountState() {
    // A second login while the first is pending finds state 5 and is dropped without a message.
    // loggedIn(), loggedOut(), signedUp() or reportError() bring back state 4.
    if (state_ != STATE_IDLE) {
        return false;
    }
    state_ = STATE_ACCOUNT;
    return true;
}

void BenchmarkServiceImpl::login(const char* userName, const char* password) {
    if (enterAccountState()) {
        dispatch("login", [this, userName = std::string(userName), password = std::string(password)] {
            backgroundTasks_->login(userName, password);
        });
    }
}

void BenchmarkServiceImpl::logout() {
    if (enterAccountState()) {
        dispatch("logout", [this] { backgroundTasks_->logout(); });
    }
}

void BenchmarkServiceImpl::signUp(const char* email, const char* userName, const char* password) {
    if (enterAccountState()) {
        dispatch("signUp", [this, email = std::string(email), userName = std::string(userName),
                            password = std::string(password)] {
            backgroundTasks_->signUp(email, userName, password);
        });
    }
}

void BenchmarkServiceImpl::setLogoutOnClose(bool logout) {
    Logger::log(hexrt::log::Info, "setLogoutOnClose: %s", logout);
    // Only remembered here; the command queued by stop() reads it and logs out directly, without
    // the account guard.
    logoutOnClose_ = logout;
}

void BenchmarkServiceImpl::setHideDesktopDevices(bool hide) {
    Logger::log(hexrt::log::Info, "setHideDesktopDevices: %s", hide);
    dispatch("setHideDesktopDevices", [this, hide] { backgroundTasks_->setHideDesktopDevices(hide); });
}

void BenchmarkServiceImpl::restartBatteryTimer() {
    // The interval serves as first delay and as period, so the first refresh comes 5000 ms after
    // the restart.
    batteryTimer_->start(kBatteryInterval, kBatteryInterval, [this] { onBatteryTimer(); });
}

void BenchmarkServiceImpl::onBatteryTimer() {
    // Called on a clock thread, which dispatch() allows. The empty name keeps a command that
    // recurs every five seconds out of the log.
    dispatch("", [this] { backgroundTasks_->refreshBattery(); });
}
