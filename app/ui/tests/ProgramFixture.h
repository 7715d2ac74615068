#pragma once
// The program's parts for end-to-end tests: the main window over the real service, a real
// community service on loopback (serving a test-data mirror when given one), the encrypted results
// database in temporary folders and a test library installed as vtrl_5 in a temporary plug-in
// folder, or the built test libraries. A test may change the descriptions
// the service reads, run its tests in a window, and find parts of the window by name.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <Poco/ThreadPool.h>

#include <benchmark/BenchmarkServiceImpl.h>
#include <cursors/Configuration.h>
#include <database/CommunityDataGateway.h>
#include <linkmoor/testing/community_process.h>
#include <runtime/LinuxRuntimeInfo.h>
#include <service/ServiceClock.h>
#include <service/TestRunner.h>
#include <service/testing/ManualClock.h>
#include <service/testing/ScriptedSystemInfoGateway.h>
#include <testfw/api_definition.h>
#include <testfw/descriptor.h>
#include <ui/Dictionary.h>
#include <ui/MainWindow.h>
#include <ui/testing/LogCapture.h>
#include <ui/testing/WindowCapture.h>

namespace ui_e2e {

// The shipped descriptions, changed by `adjust` when it is set.
class AdjustedDataGateway : public CommunityDataGateway {
public:
    explicit AdjustedDataGateway(std::function<void(tfw::Descriptor&)> adjust) : adjust_(std::move(adjust)) {}
    tfw::Descriptor loadTestDescriptor(const std::string& testId) override {
        tfw::Descriptor descriptor = CommunityDataGateway::loadTestDescriptor(testId);
        if (adjust_) {
            adjust_(descriptor);
        }
        return descriptor;
    }

private:
    std::function<void(tfw::Descriptor&)> adjust_;
};

inline std::unique_ptr<ScriptedSystemInfoGateway> openGlDevice() {
    auto gateway = std::make_unique<ScriptedSystemInfoGateway>();
    tfw::ApiDefinition gl;
    gl.type = tfw::ApiDefinition::GL;
    gl.major = 4;
    gl.minor = 5;
    Configuration configuration;
    configuration.setName("Test GPU");
    configuration.setApiDefinitions({gl});
    configuration.setEnabled(true);
    gateway->configurations = {configuration};
    return gateway;
}

// The service's clock in a run: it stands still, and as a one-shot timer (the loading screen's
// minimum) is armed it moves on to that timer's time once the user-interface thread is free, so
// no run waits for the minimum in real time. A test that holds it moves it by hand. Periodic
// timers (the battery check) fire only when a test moves the clock.
class RunClock : public ServiceClock, public std::enable_shared_from_this<RunClock> {
public:
    TimePoint now() override { return manual.now(); }
    std::unique_ptr<ServiceTimer> makeTimer() override {
        return std::make_unique<Timer>(weak_from_this(), manual.makeTimer());
    }

    ManualClock manual;
    // While set, the clock moves only by the test's hand.
    std::atomic<bool> held{false};

private:
    class Timer : public ServiceTimer {
    public:
        Timer(std::weak_ptr<RunClock> clock, std::unique_ptr<ServiceTimer> inner)
            : clock_(std::move(clock)), inner_(std::move(inner)) {}
        void start(std::chrono::milliseconds delay, std::chrono::milliseconds period, Callback callback) override {
            inner_->start(delay, period, std::move(callback));
            if (period.count() != 0) {
                return;
            }
            QMetaObject::invokeMethod(qApp, [clock = clock_, delay] {
                const std::shared_ptr<RunClock> running = clock.lock();
                if (running && !running->held.load()) {
                    running->manual.advance(delay);
                }
            }, Qt::QueuedConnection);
        }
        void stop() override { inner_->stop(); }

    private:
        std::weak_ptr<RunClock> clock_;
        std::unique_ptr<ServiceTimer> inner_;
    };
};

class ProgramFixture : public ::testing::Test {
protected:
    explicit ProgramFixture(const linkmoor::testing::CommunityOptions& options = {}) : community(options) {}

    // `plugin` is installed as vtrl_5.
    void install(const std::string& plugin) {
        useTestLibraries(folder.path() + "/plugins");
        if (!IsSkipped()) {
            std::filesystem::copy_file(plugin, pluginDir + "/vtrl_5.so");
        }
    }
    // The test libraries of `dir` are the plug-in folder, as built.
    void useTestLibraries(const std::string& dir) {
        if (!ui_testing::onXcb()) {
            GTEST_SKIP() << "needs the xcb platform";
        }
        // The compiled-in texts, as the program loads them at start.
        QtUI::Dictionary::instance().load(QStringLiteral(":/localization"));
        pluginDir = dir;
        std::filesystem::create_directories(pluginDir);
        std::filesystem::create_directories(folder.path() + "/sync/compare");
    }
    void TearDown() override {
        closeProgram();
        // The service's timers ran on pooled threads that asked Qt for their thread; ending the
        // threads lets Qt free what it keeps for each.
        Poco::ThreadPool::defaultPool().stopAll();
    }

    // A main window and service over the folders, shown once the service has initialised.
    void openProgram() {
        const std::size_t initialised = logged("finishInitialization");
        window = std::make_unique<QtUI::MainWindow>();
        BenchmarkServiceParts parts;
        parts.dataGateway = std::make_unique<AdjustedDataGateway>(adjustDescriptor);
        parts.systemInfoGateway = makeSystemInfo();
        parts.testRunner = std::make_unique<TestRunner>();
        parts.clock = clock;
        service = std::make_unique<BenchmarkServiceImpl>(window.get(), &runtime, std::move(parts));
        service->setConfig(CONFIG_APP_NAME, "vantrel");
        service->setConfig(CONFIG_APP_VERSION, "5.0.1");
        service->setConfig(CONFIG_PLATFORM, "linux");
        service->setConfig(CONFIG_DATA_DIR, community.appDataDir().c_str());
        service->setConfig(CONFIG_SYNCHRONIZED_DIR, (folder.path() + "/sync").c_str());
        service->setConfig(CONFIG_SYNCHRONIZED_DATA_DIR, (folder.path() + "/sync/data").c_str());
        service->setConfig(CONFIG_PLUGIN_DIR, pluginDir.c_str());
        service->setConfig(CONFIG_TEST_IMAGE_DIR, imageDir.c_str());
        // As the program sets it: item icons name compiled-in pictures.
        service->setConfig(CONFIG_RESOURCE_PREFIX, ":");
        service->setConfig(CONFIG_SYNC_ASSETS, syncAssets ? "true" : "false");
        service->setConfig(CONFIG_WINDOWED, windowed ? "true" : "false");
        if (!playTime.empty()) {
            service->setConfig(CONFIG_PLAY_TIME, playTime.c_str());
        }
        if (!testSurface.empty()) {
            service->setConfig(CONFIG_TEST_SURFACE, testSurface.c_str());
        }
        service->start(512, 512);
        window->setBenchmarkService(service.get());
        window->showSplash();
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->isVisible(); }, 60000)) << "initialisation finished";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 5000));
        // The graphics interface selector restarts the service once the devices are known; a
        // run started before would be stopped by it. After a download the first initialisation
        // ends with the synchronisation instead.
        const std::size_t initialisations = syncAssets ? 1 : 2;
        ASSERT_TRUE(QTest::qWaitFor([&] { return logged("finishInitialization") >= initialised + initialisations; },
                                    120000))
            << "the service restarted by the selector initialised";
    }
    void closeProgram() {
        if (service) {
            service->stop();
        }
        window.reset();
        service.reset();
    }

    // Waits until the command thread has run every command queued so far and the user-interface
    // thread has taken in what they posted: whatever the program was doing then has been shown.
    void waitForTheCommandThread() {
        const auto ran = std::make_shared<std::atomic<bool>>(false);
        service->dispatch("", [ran] { ran->store(true); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return ran->load(); }, 60000)) << "the command thread is stuck";
        ui_testing::settle();
    }

    // Log lines holding the text.
    std::size_t logged(const std::string& text) const {
        std::size_t found = 0;
        for (const auto& line : log.lines()) {
            found += line.second.find(text) != std::string::npos ? 1 : 0;
        }
        return found;
    }
    template <typename T = QWidget>
    T* part(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    static QWidget* topLevel(const char* name) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String(name)) {
                return widget;
            }
        }
        return nullptr;
    }
    // Clicks through Qt's own event path: a pointer click lands on whatever window covers the spot
    // (the program's own benchmark page, a box).
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    ui_testing::LogCapture log;
    linkmoor::testing::ConnectedCommunity community;
    linkmoor::testing::TemporaryFolder folder{"vantrel-uie2e"};
    std::string pluginDir;
    std::string imageDir = "/images";
    bool windowed = false;
    // Whether the service synchronises the mirror's test data (and asks first).
    bool syncAssets = false;
    // The command line's overrides for short runs; none when empty.
    std::string playTime;
    std::string testSurface;
    std::function<void(tfw::Descriptor&)> adjustDescriptor;
    // The device the service is made with: one OpenGL configuration unless a test sets another.
    std::function<std::unique_ptr<SystemInfoGateway>()> makeSystemInfo = openGlDevice;
    tfw::LinuxRuntimeInfo runtime;
    // The service's clock: a run's loading screen goes as soon as its test has loaded, unless held.
    const std::shared_ptr<RunClock> clock = std::make_shared<RunClock>();
    std::unique_ptr<QtUI::MainWindow> window;
    std::unique_ptr<BenchmarkServiceImpl> service;
};

} // namespace ui_e2e
