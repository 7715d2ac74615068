// Whole runs through the service: a real community service on loopback, the encrypted results
// database, the probe test library installed as vtrl_5 in a temporary plug-in folder, and a
// headless user interface that loads every announced test and runs every loaded one.

#include "ServiceFixture.h"

#include <cursors/Cursor.h>
#include <records/Session.h>
#include <testfw/result.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace benchsvc_test {
namespace {

const std::vector<std::string> kThreeTests{"gl_5_high", "gl_5_high_off", "gl_5_normal"};

class ServiceEndToEndTest : public ServiceTest {
protected:
    ServiceEndToEndTest() {
        community_ = std::make_unique<linkmoor::testing::ConnectedCommunity>();
        dataDir_ = community_->appDataDir();
        driver_.onEvent("testStarting", [](BenchmarkService& s) { s.loadTest(nullptr, 640, 360); });
        driver_.onEvent("testLoaded", [](BenchmarkService& s) { s.runTest(); });
    }

    // The stored sessions and, per group of the newest one, the first result's test id and status.
    std::vector<std::pair<std::string, int>> storedResults() {
        std::vector<std::pair<std::string, int>> found;
        const std::vector<Session> sessions = database_->loadSessions();
        EXPECT_EQ(sessions.size(), 1u);
        if (sessions.empty()) {
            return found;
        }
        EXPECT_TRUE(sessions.front().isFinished());
        for (const tfw::ResultGroup& group : database_->loadResults(sessions.front().getId())) {
            EXPECT_EQ(group.configuration, "Test GPU");
            if (!group.results.empty()) {
                found.emplace_back(group.results.front().test_id, group.results.front().status);
            }
        }
        return found;
    }

    // The session ids a sessions cursor shows (the pseudo-session of the best results first).
    std::vector<std::int64_t> shownSessions() {
        Cursor* cursor = nullptr;
        onUi([&cursor](auto& s) { cursor = s.getSessions(); });
        EXPECT_TRUE(eventually([&](auto&) { return cursor->getCount() > 1; }));
        std::vector<std::int64_t> ids;
        onUi([&](auto&) {
            for (std::int32_t row = 0; row < cursor->getCount(); ++row) {
                cursor->moveToPosition(row);
                ids.push_back(cursor->getLong(0));
            }
            cursor->release();
        });
        return ids;
    }

    std::int32_t shownResultCount(std::int64_t sessionId) {
        Cursor* cursor = nullptr;
        onUi([&](auto& s) { cursor = s.getResultForSession(sessionId); });
        eventually([&](auto&) { return cursor->getCount() > 0; });
        std::int32_t count = 0;
        onUi([&](auto&) {
            count = cursor->getCount();
            cursor->release();
        });
        return count;
    }

    std::unique_ptr<linkmoor::testing::ConnectedCommunity> community_;
};

TEST_F(ServiceEndToEndTest, ThreeTestsMakeOneStoredSessionThatASecondServiceShowsToo) {
    makeService(true);
    startAndWaitIdle();
    runSelected(kThreeTests);
    ASSERT_TRUE(driver_.waitFor("testsFinished", 60s)) << ::testing::PrintToString(driver_.events());
    EXPECT_EQ(announced(), kThreeTests);
    EXPECT_EQ(driver_.count("testLoaded"), 3u);
    EXPECT_EQ(state(), BenchmarkServiceImpl::STATE_IDLE);
    EXPECT_EQ(storedResults(), (std::vector<std::pair<std::string, int>>{
                                   {"gl_5_high", tfw::Result::OK}, {"gl_5_high_off", tfw::Result::OK},
                                   {"gl_5_normal", tfw::Result::OK}}));

    const std::vector<std::int64_t> sessions = shownSessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions.front(), -1);
    EXPECT_EQ(shownResultCount(sessions.back()), 3);

    // The probe's results carry no charts: the chart text is refused to the caller.
    const std::int64_t rowId = database_->loadResults(sessions.back()).front().id;
    onUi([rowId](auto& s) { EXPECT_THROW(s.getChartJson(rowId, 0), std::out_of_range); });

    std::ifstream file(dataDir_ + "/results.sqlite", std::ios::binary);
    std::string header(16, '\0');
    file.read(header.data(), 16);
    EXPECT_NE(header, std::string("SQLite format 3\0", 16)) << "the results file is not encrypted";

    destroyService();
    makeService(true);
    startAndWaitIdle();
    EXPECT_EQ(shownSessions(), sessions);
    EXPECT_EQ(shownResultCount(sessions.back()), 3);
}

// The catalogue offers only tests whose libraries it found; one that went after is still ended
// cleanly by its load.
TEST_F(ServiceEndToEndTest, ALibraryGoneAfterTheStartIsStoredFailedAndTheNextTestIsAnnouncedAtOnce) {
    const std::string library = pluginDir_ + "/probe_gone.so";
    std::filesystem::copy_file(PROBE_PLUGIN, library);
    libraries_["gl_5_high"] = {"probe_gone"};
    makeService(true);
    startAndWaitIdle();
    std::filesystem::remove(library);
    runSelected({"gl_5_high", "gl_5_normal"});
    ASSERT_TRUE(driver_.waitFor("testsFinished", 60s)) << ::testing::PrintToString(driver_.events());
    EXPECT_EQ(announced(), (std::vector<std::string>{"gl_5_high", "gl_5_normal"}));
    EXPECT_EQ(driver_.count("testLoaded"), 1u);
    EXPECT_EQ(log_->count(hexrt::log::Info, "Dispatching runTest"), 1u);
    EXPECT_EQ(storedResults(), (std::vector<std::pair<std::string, int>>{{"gl_5_high", tfw::Result::FAILED},
                                                                         {"gl_5_normal", tfw::Result::OK}}));
    const std::vector<tfw::ResultGroup> groups = database_->loadResults(database_->loadSessions().front().getId());
    EXPECT_EQ(groups.front().results.front().error_string, "STATUS_CANNOT_CREATE_TEST");
}

// Skip pressed while the first test loads: that test is stored CANCELLED and the run goes on.
TEST_F(ServiceEndToEndTest, ATestSkippedDuringItsLoadIsStoredCancelled) {
    makeService(true);
    runner_->loadDelayMs = 800;
    startAndWaitIdle();
    runSelected({"gl_5_high", "gl_5_normal"});
    ASSERT_TRUE(driver_.waitFor("testStarting", 20s));
    ASSERT_TRUE(eventually([this](auto&) { return log_->count(hexrt::log::Info, "Executing loadTest") == 1; }));
    onUi([](auto& s) { s.skipTest(); });
    ASSERT_TRUE(driver_.waitFor("testsFinished", 60s)) << ::testing::PrintToString(driver_.events());
    EXPECT_EQ(announced(), (std::vector<std::string>{"gl_5_high", "gl_5_normal"}));
    EXPECT_EQ(storedResults(), (std::vector<std::pair<std::string, int>>{{"gl_5_high", tfw::Result::CANCELLED},
                                                                         {"gl_5_normal", tfw::Result::OK}}));
}

// Skip or stop pressed after the load request, before the command thread starts the load: the
// press is not lost. The test is stored CANCELLED; skip goes on with the next test, stop ends.
TEST_F(ServiceEndToEndTest, SkipOrStopPressedBeforeTheLoadStartsCancelsThatTest) {
    struct Case {
        const char* press;
        std::vector<std::string> announced;
        std::vector<std::pair<std::string, int>> stored;
    };
    const Case cases[] = {
        {"skip", {"gl_5_high", "gl_5_normal"}, {{"gl_5_high", tfw::Result::CANCELLED}, {"gl_5_normal", tfw::Result::OK}}},
        {"stop", {"gl_5_high"}, {{"gl_5_high", tfw::Result::CANCELLED}}},
    };
    for (const Case& pressed : cases) {
        SCOPED_TRACE(pressed.press);
        makeService(true);
        startAndWaitIdle();
        const std::string press = pressed.press;
        // The driver runs a copy of the reaction each time.
        auto first = std::make_shared<bool>(true);
        driver_.onEvent("testStarting", [this, press, first](BenchmarkService& s) {
            if (!*first) {
                s.loadTest(nullptr, 640, 360);
                return;
            }
            *first = false;
            // Keeps the command thread busy until the load request and the press are queued.
            auto queued = std::make_shared<std::promise<void>>();
            service_->dispatch("hold", [done = queued->get_future().share()] { done.wait_for(30s); });
            s.loadTest(nullptr, 640, 360);
            press == "skip" ? s.skipTest() : s.stopTests();
            queued->set_value();
        });
        const std::size_t finished = driver_.count("testsFinished");
        const std::size_t announcedBefore = announced().size();
        runSelected({"gl_5_high", "gl_5_normal"});
        ASSERT_TRUE(driver_.waitFor("testsFinished", 60s, finished + 1)) << ::testing::PrintToString(driver_.events());
        const std::vector<std::string> titles = announced();
        EXPECT_EQ(std::vector<std::string>(titles.begin() + static_cast<long>(announcedBefore), titles.end()),
                  pressed.announced);
        EXPECT_EQ(storedResults(), pressed.stored);
        destroyService();
        // The next case starts without history or stored check marks.
        community_ = std::make_unique<linkmoor::testing::ConnectedCommunity>();
        dataDir_ = community_->appDataDir();
    }
}

// A run that needs a discharging battery on a charging one: refused before anything is stored
// or announced.
TEST_F(ServiceEndToEndTest, ABatteryRunOnAChargerIsRefusedBeforeTheSessionIsStored) {
    runtime_.batteryState = tfw::BATTERY_CHARGING;
    makeService(true);
    startAndWaitIdle();
    runSelected({"gl_5_normal", "gl_fangor_battery"});
    ASSERT_TRUE(driver_.waitFor("showMessage", 20s));
    EXPECT_EQ(driver_.events().back(), "showMessage BatteryConnected ");
    EXPECT_TRUE(eventually([](auto& s) { return s.getState() == BenchmarkServiceImpl::STATE_IDLE; }));
    EXPECT_TRUE(announced().empty());
    EXPECT_TRUE(database_->loadSessions().empty());
}

// Stop pressed while the test runs: its own result is stored, nothing else is announced, and the
// battery item is not refreshed while the test is on.
TEST_F(ServiceEndToEndTest, ATestStoppedDuringItsRunStoresItsOwnResult) {
    behaviours_["gl_5_high"] = "run_until_cancelled";
    clock_ = std::make_shared<ManualClock>();
    makeService(true);
    startAndWaitIdle();
    const auto timerArmed = [this](auto&) { return clock_->pendingTimers() == 1; };
    ASSERT_TRUE(eventually(timerArmed)) << "the battery timer";
    clock_->advance(5000ms);
    ASSERT_TRUE(eventually([this](auto&) { return runtime_.batteryReads.load() >= 1; }));
    runSelected({"gl_5_high", "gl_5_normal"});
    // Loaded at once, the test is shown when the loading screen's two seconds are up.
    ASSERT_TRUE(eventually([this](auto&) { return log_->count(hexrt::log::Info, "Executing loadTest") == 1; }));
    ASSERT_TRUE(eventually(timerArmed)) << "the loading timer";
    clock_->advance(2000ms);
    ASSERT_TRUE(driver_.waitFor("testLoaded", 20s));
    ASSERT_TRUE(eventually([this](auto&) { return log_->count(hexrt::log::Info, "Executing runTest") == 1; }));
    const int readsDuringTest = runtime_.batteryReads.load();
    clock_->advance(5500ms);
    EXPECT_EQ(clock_->pendingTimers(), 0u) << "a timer runs during the test";
    EXPECT_EQ(runtime_.batteryReads.load(), readsDuringTest) << "the battery timer ran during the test";
    onUi([](auto& s) { s.stopTests(); });
    ASSERT_TRUE(driver_.waitFor("testsFinished", 20s)) << ::testing::PrintToString(driver_.events());

    EXPECT_EQ(announced(), (std::vector<std::string>{"gl_5_high"}));
    EXPECT_EQ(storedResults(), (std::vector<std::pair<std::string, int>>{{"gl_5_high", tfw::Result::CANCELLED}}));
    const std::vector<tfw::ResultGroup> groups = database_->loadResults(database_->loadSessions().front().getId());
    ASSERT_FALSE(groups.front().flags.empty());
    EXPECT_EQ(groups.front().flags.front(), "library=vtrl_5");
    ASSERT_TRUE(eventually(timerArmed)) << "the battery timer did not restart with the end of the session";
    clock_->advance(5000ms);
    EXPECT_TRUE(eventually([&](auto&) { return runtime_.batteryReads.load() > readsDuringTest; }));
}

TEST_F(ServiceEndToEndTest, AnEmptyRunListEndsAtOnce) {
    makeService(true);
    startAndWaitIdle();
    runSelected({});
    ASSERT_TRUE(driver_.waitFor("testsFinished", 20s));
    EXPECT_TRUE(announced().empty());
    EXPECT_EQ(state(), BenchmarkServiceImpl::STATE_IDLE);
    EXPECT_TRUE(storedResults().empty());
}

} // namespace
} // namespace benchsvc_test
