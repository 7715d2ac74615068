// The reports of the background tasks: each is copied into a task for the user-interface thread.

#include "benchmark/BenchmarkServiceImpl.h"

#include <cursors/TestItem.h>
#include <service/BenchmarkException.h>
#include <service/BenchmarkServiceCallback.h>
#include <localization/Dictionary.h>
#include <testfw/descriptor.h>

#include <hexrt/log.h>

#include <chrono>
#include <utility>

using hexrt::log::Logger;

namespace {

// Measured from loadRequestTime_, which loadTest() sets, not from the moment the test reports that
// it is loaded.
constexpr std::chrono::milliseconds kLoadingScreenMinimum{2000};

} // namespace

// The task is queued before the request goes out. In the reverse order the interface could drain
// an empty queue and leave the task lying until some later request.
void BenchmarkServiceImpl::postToInterface(Executor::Task task) {
    callbackQueue_.post(std::move(task));
    callback_->requestProcessEvents();
}

void BenchmarkServiceImpl::postCursorUpdate(std::function<void()> task) { postToInterface(std::move(task)); }

void BenchmarkServiceImpl::reportError(const BenchmarkException& error) {
    // The reference is only good during this call, while the task runs later on another thread.
    // The shared pointer keeps the clone alive until then and the lambda copyable.
    std::shared_ptr<const BenchmarkException> copy(error.clone());
    postToInterface([this, copy] {
        // A failed login, logout or sign-up must give state 4 back, or enterAccountState() would
        // refuse every later account command. Other states are left alone.
        if (state_ == STATE_ACCOUNT) {
            state_ = STATE_IDLE;
        }
        callback_->showMessage(copy->id.c_str(), copy->what(), copy->isFatal());
        // The message goes out before the service stops. stop() belongs to the user-interface
        // thread, which is where this task runs.
        if (copy->isFatal()) {
            stop();
        }
    });
}

void BenchmarkServiceImpl::finishInitialization(std::int64_t bytesToDownload) {
    postToInterface([this, bytesToDownload] {
        // Zero or less means ready at once. With 3000 bytes the service waits in state 2 for
        // acceptSynchronization(), and the battery timer stays off until finishSynchronization().
        if (bytesToDownload <= 0) {
            Logger::log(hexrt::log::Info, "finishInitialization");
            state_ = STATE_IDLE;
            callback_->initializationFinished();
            restartBatteryTimer();
        } else {
            Logger::log(hexrt::log::Info, "askSync");
            state_ = STATE_ASK_SYNC;
            callback_->askSynchronization(bytesToDownload);
        }
    });
}

void BenchmarkServiceImpl::finishSynchronization() {
    postToInterface([this] {
        Logger::log(hexrt::log::Info, "finishSynchronization");
        state_ = STATE_IDLE;
        callback_->initializationFinished();
        restartBatteryTimer();
    });
}

void BenchmarkServiceImpl::showProgressMessage(const std::string& key) {
    postToInterface([this, key] { callback_->showSplashMessage(key.c_str()); });
}

void BenchmarkServiceImpl::showProgress(float fraction, std::int64_t bytesTotal, std::int64_t bytesDone) {
    postToInterface([this, fraction, bytesTotal, bytesDone] {
        callback_->showSplashProgress(static_cast<double>(fraction), bytesTotal, bytesDone);
    });
}

void BenchmarkServiceImpl::loggedIn(const std::string& userName) {
    postToInterface([this, userName] {
        Logger::log(hexrt::log::Info, "loggedIn");
        // Only the account guard is released here; a report that arrives in another state is
        // passed on without changing it.
        if (state_ == STATE_ACCOUNT) {
            state_ = STATE_IDLE;
        }
        callback_->loggedIn(userName.c_str());
    });
}

void BenchmarkServiceImpl::loggedOut() {
    postToInterface([this] {
        Logger::log(hexrt::log::Info, "loggedOut");
        if (state_ == STATE_ACCOUNT) {
            state_ = STATE_IDLE;
        }
        callback_->loggedOut();
    });
}

void BenchmarkServiceImpl::signedUp() {
    postToInterface([this] {
        Logger::log(hexrt::log::Info, "signedUp");
        if (state_ == STATE_ACCOUNT) {
            state_ = STATE_IDLE;
        }
        callback_->signedUp();
    });
}

void BenchmarkServiceImpl::showServerMessage(const std::string& message) {
    postToInterface([this, message] { callback_->showServerMessage(message.c_str()); });
}

void BenchmarkServiceImpl::finishTests() {
    // Leaves the state and the battery timer as they are; finishSession() resets both.
    postToInterface([this] { callback_->testsFinished(); });
}

void BenchmarkServiceImpl::finishSession() {
    postToInterface([this] {
        Logger::log(hexrt::log::Info, "finishSession");
        state_ = STATE_IDLE;
        restartBatteryTimer();
    });
}

void BenchmarkServiceImpl::startTest(const TestItem& item, const tfw::Graphics& graphics,
                                     const tfw::Descriptor& descriptor) {
    postToInterface([this, item, graphics, descriptor] {
        // From here skipTest() and stopTests() are admitted, and the battery check rests until
        // finishSession() starts it again.
        state_ = STATE_TEST_STARTING;
        batteryTimer_->stop();
        const std::string picture = config_.testImageDir + "/" + item.getTestInfo().testName + "_loading.png";
        const std::string testId = item.getTestId();
        // All four pointers refer to the lambda's copies or to local strings, so they end with
        // this task; a receiver that needs them longer must copy.
        callback_->testStarting(testId.c_str(), picture.c_str(), &graphics, &descriptor);
    });
}

void BenchmarkServiceImpl::testLoaded() {
    // The rule runs as a task because the request time and the loading timer belong to the
    // user-interface thread.
    postToInterface([this] { applyLoadingRule(); });
}

void BenchmarkServiceImpl::applyLoadingRule() {
    // Loaded 1500 ms after the request, 500 ms remain and the timer reports; at exactly 2000 ms
    // nothing remains and the report goes out at once. A rest of 0.4 ms becomes 1 ms, where
    // truncation would give 0. The period of 0 makes the timer fire once.
    const auto remaining = loadRequestTime_ + kLoadingScreenMinimum - clock_->now();
    if (remaining > remaining.zero()) {
        // Rounded up: the screen never goes before its minimum.
        loadingTimer_->start(std::chrono::ceil<std::chrono::milliseconds>(remaining), std::chrono::milliseconds(0),
                             [this] { onLoadingTimer(); });
    } else {
        callback_->testLoaded();
    }
}

void BenchmarkServiceImpl::onLoadingTimer() {
    // Runs on a clock thread, so it only posts; the state and the timer are touched inside the
    // task.
    callbackQueue_.post([this] {
        state_ = STATE_TEST_LOADED;
        loadingTimer_->stop();
        callback_->testLoaded();
    });
    callback_->requestProcessEvents();
}

void BenchmarkServiceImpl::setDictionary(std::shared_ptr<Dictionary> dictionary) {
    postToInterface([this, dictionary] {
        // Swapped first, so that the cursor refresh and the languageChanged() receiver both meet
        // the new texts.
        dictionary_ = dictionary;
        languageCursors_.refresh();
        callback_->languageChanged();
    });
}
