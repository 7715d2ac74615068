// Start, stop, destruction, the battery timer, the queries and the dictionary, over the real
// background tasks with a scripted network and an encrypted database in a temporary folder.

#include "ServiceFixture.h"

#include <cursors/Cursor.h>
#include <localization/Dictionary.h>
#include <runtime/LinuxRuntimeInfo.h>


#include <condition_variable>
#include <stdexcept>
#include <thread>

namespace benchsvc_test {
namespace {

using hexrt::log::Error;
using hexrt::log::Info;

// Wrats the string elements into a complete XML document for Dictionary::parse. The body goes in
// unescaped, so it has to be valid markup already.
std::string strings(const std::string& body) {
    return R"(<?xml version="1.0" encoding="utf-8"?><resources>)" + body + "</resources>";
}

// Reads column 0 of each row and leaves the cursor on the last one. Each text is copied with its
// reported length before the cursor moves on. Call it on the user-interface thread, like other
// cursor work.
std::vector<std::string> rowTexts(Cursor& cursor) {
    std::vector<std::string> texts;
    for (std::int32_t row = 0; row < cursor.getCount(); ++row) {
        cursor.moveToPosition(row);
        const char* text = nullptr;
        std::size_t length = 0;
        cursor.getString(0, &text, &length);
        texts.emplace_back(text, length);
    }
    return texts;
}

// Counts only the calls that complete a change, not the ones that announce it, so one reset adds 1
// rather than 2. The counter is a plain int, so the tests read it through onUi.
class CountingCursorCallback : public CursorCallback {
public:
    void dataAboutToChange(std::int32_t, std::int32_t) override {}
    void dataChanged(std::int32_t, std::int32_t) override { ++changes; }
    void beginReset() override {}
    void endReset() override { ++changes; }

    int changes = 0;
};

// Each test begins with a service that is made but not started. A test that needs other settings
// destroys it and makes a new one.
class ServiceLifecycleTest : public ServiceTest {
protected:
    ServiceLifecycleTest() { makeService(); }
};

TEST_F(ServiceLifecycleTest, LanguagesAndTranslationsFollowTheInstalledDictionary) {
    const char* const key = "Hello";
    Cursor* early = nullptr;
    onUi([&](auto& s) {
        // EXPECT_EQ on two char pointers compares addresses: without a translation the caller's
        // own pointer comes back. EXPECT_STREQ further down compares the text.
        EXPECT_EQ(s.translate(key), key);
        early = s.getLanguages();
        s.processEvents();
        EXPECT_EQ(early->getCount(), 0);
    });

    auto dictionary = std::make_shared<Dictionary>();
    dictionary->parse("en", strings(R"(<string name="Hello">Hello</string>)"));
    dictionary->parse("de", strings(R"(<string name="Hello">Hallo</string>)"));
    service_->setDictionary(dictionary);
    ASSERT_TRUE(driver_.waitFor("languageChanged", 5s));

    onUi([&](auto& s) {
        s.processEvents();
        // The cursor opened before the dictionary existed receives its rows too, with "de" first
        // although "en" was parsed first.
        EXPECT_EQ(rowTexts(*early), (std::vector<std::string>{"de", "en"}));
        Cursor* late = s.getLanguages();
        s.processEvents();
        EXPECT_EQ(late->getCount(), 2);
        late->release();
        early->release();

        const char* const unknown = "NoSuchKey";
        EXPECT_EQ(s.translate(unknown), unknown);
        // The locale "de_DE" has to find the strings that were parsed under "de".
        s.setConfig(CONFIG_LOCALE, "de_DE");
        EXPECT_STREQ(s.translate(key), "Hallo");
    });
    // One for the installed dictionary and one for the change of locale.
    EXPECT_EQ(driver_.count("languageChanged"), 2u);
}

TEST_F(ServiceLifecycleTest, StartWhileTheCommandThreadRunsIsRefused) {
    startAndWaitIdle();
    // Being idle does not end the command thread; it waits for further commands, so a second start
    // is refused although initialisation is over.
    onUi([](auto& s) { EXPECT_THROW(s.start(512, 512), std::runtime_error); });
    EXPECT_EQ(log_->count(Error, "BenchmarkService Abandoning Start. A query is already occupying background thread."),
              1u);
    // Still one: the refused start threw before it queued another initialize.
    EXPECT_EQ(log_->count(Info, "Dispatching initialize"), 1u);
    EXPECT_EQ(driver_.count("showSplashMessage"), 4u); // "Loading" twice, the two progress keys
}

TEST_F(ServiceLifecycleTest, StopRunsTheStopCommandLastAndASecondStopReturnsAtOnce) {
    startAndWaitIdle();
    onUi([](auto& s) {
        // Has to be set before the stop, which then performs the single logout counted below.
        s.setLogoutOnClose(true);
        s.stop();
        // Checked in the same piece of work as the stop, so stop() itself must have brought the
        // service to this state before returning.
        EXPECT_EQ(s.getState(), BenchmarkServiceImpl::STATE_STOPPED);
        s.stop();
    });
    EXPECT_EQ(log_->count(Info, "BenchmarkService Stop"), 1u);
    EXPECT_EQ(log_->count(Info, "Executing stop"), 1u);
    EXPECT_EQ(network_->logouts.load(), 1);
    EXPECT_TRUE(driver_.waitFor("loggedOut", 5s));
}

TEST_F(ServiceLifecycleTest, DestroyedWhileInitialisingWaitsForTheCommandThread) {
    // The constructor's service was made with a delay of zero, so it is replaced by one whose
    // network gateway takes 300 ms.
    destroyService();
    initializeTime_ = 300ms;
    makeService();
    onUi([](auto& s) { s.start(512, 512); });
    // Waits until initialize has begun, so that the destruction below falls into its 300 ms. No
    // stop() is called: the destructor alone has to deal with the running command.
    ASSERT_TRUE(eventually([this](auto&) { return log_->count(Info, "Executing initialize") == 1; }));
    driver_.attach(nullptr);
    service_.reset();
    EXPECT_EQ(log_->count(Info, "Executing initialize"), 1u);
}

// A tick queued behind the "stop" command is destroyed unrun, while a command ahead of it runs.
TEST_F(ServiceLifecycleTest, ABatteryTickQueuedAfterTheStopCommandNeverRuns) {
    startAndWaitIdle();
    // Lets a first battery read happen before the command thread is held, which shows that ticks
    // do read the battery.
    ASSERT_TRUE(eventually([this](auto&) { return runtime_.batteryReads.load() >= 1; }));

    std::mutex mutex;
    std::condition_variable released;
    bool holding = true;
    std::atomic<bool> held{false};
    // Occupies the command thread until the test releases it, so that the stop and the tick queue
    // up behind it. It uses locals by reference, so it must finish before the test returns;
    // joining the stopper ensures that.
    service_->dispatch("hold", [&] {
        held = true;
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [&] { return !holding; });
    });
    ASSERT_TRUE(eventually([&](auto&) { return held.load(); }));
    const int readsBeforeStop = runtime_.batteryReads.load();

    // stop() waits for the held command, so calling it from the test's own thread would block
    // before the release below.
    std::thread stopper([this] { onUi([](auto& s) { s.stop(); }); });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Reads the log directly, because eventually() needs the user-interface thread and that one is
    // inside stop(). Once the line appears, the stop is in the queue and the tick that follows
    // lands behind it.
    while (log_->count(Info, "Dispatching stop") == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);  // between two looks at the log
    }
    service_->onBatteryTimer();
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Changed under the mutex, so the held command cannot miss the notification between
        // checking the flag and going to sleep.
        holding = false;
    }
    released.notify_all();
    stopper.join();

    EXPECT_EQ(log_->count(Info, "Executing stop"), 1u);
    EXPECT_EQ(runtime_.batteryReads.load(), readsBeforeStop);
}

TEST_F(ServiceLifecycleTest, AStandardErrorOfACommandIsAFatalInternalErrorThatStopsTheService) {
    startAndWaitIdle();
    // The text of the exception becomes the message's argument, and the trailing "close" in the
    // event marks the error as fatal.
    service_->dispatch("explode", [] { throw std::runtime_error("disk on fire"); });
    ASSERT_TRUE(driver_.waitFor("showMessage", 5s));
    EXPECT_EQ(driver_.events().back(), "showMessage InternalError disk on fire close");
    EXPECT_EQ(log_->count(Error, "error: InternalError: disk on fire"), 1u);
    // The test never calls stop(): the service stops by itself after the message, hence the
    // polling.
    EXPECT_TRUE(eventually([](auto& s) { return s.getState() == BenchmarkServiceImpl::STATE_STOPPED; }));
    EXPECT_EQ(log_->count(Info, "Executing stop"), 1u);
}

TEST_F(ServiceLifecycleTest, DeviceAttributesOfAnIndexBeyondTheItemsAreAFatalInternalError) {
    startAndWaitIdle();
    Cursor* attributes = nullptr;
    // The call itself does not fail; it returns a cursor, and the bad index surfaces later as a
    // message. The cursor outlives the stop, stays empty and still has to be released.
    onUi([&](auto& s) { attributes = s.getSystemInfoAttributes(1000); });
    ASSERT_TRUE(driver_.waitFor("showMessage", 5s));
    EXPECT_EQ(driver_.events().back(), "showMessage InternalError invalid vector subscript close");
    EXPECT_TRUE(eventually([](auto& s) { return s.getState() == BenchmarkServiceImpl::STATE_STOPPED; }));
    onUi([&](auto&) {
        EXPECT_EQ(attributes->getCount(), 0);
        attributes->release();
    });
}

TEST_F(ServiceLifecycleTest, ACursorReleasedAtOnceStillGetsItsRows) {
    startAndWaitIdle();
    CountingCursorCallback released;
    Cursor* kept = nullptr;
    onUi([&](auto& s) {
        Cursor* cursor = s.getTests();
        // The callback is set before the release, so it can show that the pending query still
        // delivers its rows after the caller has let go.
        cursor->setCallback(&released);
        cursor->release();
        kept = s.getTests();
    });
    // The kept cursor was requested second, so once it has rows the query of the released one has
    // run as well.
    ASSERT_TRUE(eventually([&](auto&) { return kept->getCount() > 0; }));
    onUi([&](auto&) {
        EXPECT_EQ(released.changes, 1);
        kept->release();
    });
    EXPECT_EQ(log_->count(Info, "Executing getTests"), 2u);
}

TEST(BenchmarkServiceCreateTest, TheApplicationsServiceStartsWithTheDefaultConfiguration) {
    HeadlessDriver driver;
    tfw::LinuxRuntimeInfo runtime;
    // The service is given back through destroy() instead of delete. It is declared after the
    // driver and the runtime, so it is destroyed before them. Nothing calls start(); the values
    // come from a freshly created service.
    std::shared_ptr<BenchmarkService> service(BenchmarkService::create(&driver, &runtime),
                                              [](BenchmarkService* created) { created->destroy(); });
    EXPECT_STREQ(service->getConfig(CONFIG_SYNC_ASSETS), "true");
    EXPECT_STREQ(service->getConfig(CONFIG_WINDOWED), "false");
    EXPECT_STREQ(service->getConfig(CONFIG_DATA_DIR), "");
}

} // namespace
} // namespace benchsvc_test
