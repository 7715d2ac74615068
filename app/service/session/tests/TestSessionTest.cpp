/*
 * Drives whole sessions with a real runner and gateway, a probe library and a scripted user
 * interface, then checks the recorded events and what the gateway stored. The callback does not
 * call the session from inside startTest or testLoaded; it queues the call in pending, and drive
 * takes the queue one command at a time, as a command thread would. Cases that need a cancel or a
 * late call at an exact moment switch off autoLoad or autoRun and call the session themselves, or
 * place a hook in the callback or the context.
 */
#include "session/TestSession.h"

#include <database/CommunityDataGateway.h>
#include <service/BackgroundTaskCallback.h>
#include <service/BenchmarkException.h>
#include <service/ServiceConfig.h>
#include <service/TestRunner.h>
#include <testfw/GraphicsContext.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The shipped descriptions, with per-test changes: a probe behaviour or other preloaded libraries.
class ScriptedGateway : public CommunityDataGateway {
public:
    tfw::Descriptor loadTestDescriptor(const std::string& testId) override {
        tfw::Descriptor descriptor = CommunityDataGateway::loadTestDescriptor(testId);
        // Asked with count first, because operator[] would create an empty entry and change the
        // descriptor of a test that the case left alone.
        if (behaviours.count(testId)) {
            descriptor.raw_config["behaviour"] = behaviours[testId];
        }
        if (libraries.count(testId)) {
            descriptor.preload_libs = libraries[testId];
        }
        return descriptor;
    }

    std::map<std::string, std::string> behaviours;
    std::map<std::string, std::vector<std::string>> libraries;
};

// Plays the user interface: loads each announced test and runs each loaded one, by calling the
// session directly (the commands' order on the command thread).
class ScriptedCallback : public BackgroundTaskCallback {
public:
    // Runs the task at once on the calling thread, so the cases need no event loop.
    void postCursorUpdate(std::function<void()> task) override { task(); }
    void reportError(const BenchmarkException& error) override { events.push_back("error " + error.id); }
    void finishInitialization(std::int64_t) override {}
    void finishSynchronization() override {}
    void showProgressMessage(const std::string&) override {}
    void showProgress(float, std::int64_t, std::int64_t) override {}
    void loggedIn(const std::string&) override {}
    void loggedOut() override {}
    void signedUp() override {}
    void showServerMessage(const std::string&) override {}
    // Recorded apart from finishSession, because a refused run reports only the latter and a
    // completed one reports both, finishSession first.
    void finishTests() override { events.push_back("finishTests"); }
    void finishSession() override { events.push_back("finishSession"); }
    void startTest(const TestItem& item, const tfw::Graphics& graphics, const tfw::Descriptor& descriptor) override {
        events.push_back("start " + item.getTestId());
        // The graphics settings arrive both alone and inside the descriptor, and the two must
        // agree.
        EXPECT_EQ(graphics.fullscreen, descriptor.env.graphics.fullscreen);
        descriptors.push_back(descriptor);
        if (onStart) {
            onStart();
        }
        if (autoLoad) {
            // Queued, not called: startTest comes from inside prepareNextTest, and a direct load
            // would nest the calls deeper with every test.
            pending.push_back([this] { session->loadTest(context, 640, 360); });
        }
    }
    void testLoaded() override {
        events.push_back("loaded");
        if (onLoaded) {
            onLoaded();
        }
        // With autoRun off the test stays loaded and pending, which lets a case cancel between
        // load and run.
        if (autoRun) {
            pending.push_back([this] { session->runTest(); });
        }
    }
    void setDictionary(std::shared_ptr<Dictionary>) override {}

    // Runs the commands the user interface queued, in order, as the command thread would.
    void drive() {
        while (!pending.empty()) {
            // Copied and erased before the call, because the command may append to pending and so
            // invalidate references into the vector.
            auto command = pending.front();
            pending.erase(pending.begin());
            command();
        }
    }

    // Both pointers must be set before a queued command runs; a callback that uses neither needs
    // autoLoad off.
    TestSession* session = nullptr;
    GraphicsContext* context = nullptr;
    bool autoLoad = true;
    bool autoRun = true;
    std::function<void()> onStart;
    std::function<void()> onLoaded;
    std::vector<std::function<void()>> pending;
    std::vector<std::string> events;
    std::vector<tfw::Descriptor> descriptors;
};

// Calls the hook whenever the test takes the context.
class HookContext : public GraphicsContext {
public:
    // Reports success with no graphics interface behind it; the hook gives a case a moment inside
    // the test's own work at which to act.
    bool makeCurrent() override {
        if (onMakeCurrent) {
            onMakeCurrent();
        }
        return true;
    }
    bool doneCurrent() override { return true; }
    bool swapBuffers() override { return true; }
    int type() override { return CONTEXT_NONE; }
    int majorVersion() override { return 0; }
    int minorVersion() override { return 0; }
    bool hasFlag(int) override { return false; }

    std::function<void()> onMakeCurrent;
};

class ScriptedSource : public SessionSource {
public:
    // Gives the same list as getSelectedTests, so the flag passed to runTests does not change
    // which tests run here.
    std::vector<TestItem> getAllRunnableTests() override { return tests; }
    std::vector<TestItem> getSelectedTests() override { return tests; }
    Configuration getSelectedConfiguration() override { return configuration; }
    std::vector<SystemInfoItem> getSystemInfoItems() override { return items; }
    tfw::BatteryState getBatteryState() override { return batteryState; }
    void refreshHistory() override { ++refreshes; }

    std::vector<TestItem> tests;
    Configuration configuration;
    std::vector<SystemInfoItem> items;
    tfw::BatteryState batteryState = tfw::BATTERY_DISCHARGING;
    int refreshes = 0;
};

// The event texts and the gateway's maps rely on getTestId giving testId back.
TestItem makeItem(const std::string& testId, std::vector<std::string> requirements = {}) {
    TestInfo info;
    info.testName = testId;
    info.variantPostfixes = {""};
    info.requirements = std::move(requirements);
    TestItem item;
    item.setTestInfo(info);
    return item;
}

class TestSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The seed and the test name keep the folders of different cases apart; the removal below
        // clears what an interrupted run left behind.
        folder = std::filesystem::temp_directory_path() /
                 ("vantrel_session_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        gateway.open(folder.string());
        // The probe, under the name the shipped descriptions preload.
        std::filesystem::create_directories(folder / "plugins");
        std::filesystem::copy_file(PROBE_PLUGIN, folder / "plugins" / "vtrl_5.so");
        config.pluginDir = (folder / "plugins").string();
        config.dataDir = folder.string();
        config.synchronizedDataDir = folder.string() + "/sync/data";
        source.configuration.setName("OpenGL");
        tfw::ApiDefinition api;
        api.device = "Probe GPU";
        api.device_index = 2;
        source.configuration.setApiDefinitions({api});
        // The callback needs the session and the session needs the callback, so this direction is
        // joined after both exist.
        callback.session = &session;
        callback.context = &context;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Appends to the source's list without clearing it, so a case that calls this twice must empty
    // the list in between. It returns when no command is queued, which with autoLoad off means
    // that the first test is announced but not loaded.
    void runAll(std::vector<std::string> ids) {
        for (const std::string& id : ids) {
            source.tests.push_back(makeItem(id));
        }
        session.runTests(false);
        callback.drive();
    }

    // Expects exactly one stored session. The expectation does not stop the function, so an empty
    // list is handled before front is taken.
    std::vector<tfw::ResultGroup> storedResults() {
        std::vector<Session> sessions = gateway.loadSessions();
        EXPECT_EQ(1u, sessions.size());
        return sessions.empty() ? std::vector<tfw::ResultGroup>() : gateway.loadResults(sessions.front().getId());
    }

    std::filesystem::path folder;
    ScriptedGateway gateway;
    ServiceConfig config;
    HookContext context;
    TestRunner runner;
    ScriptedSource source;
    ScriptedCallback callback;
    // Declared last because it refers to the members above: it is built after them and destroyed
    // before them. Changes that a case makes to config or source later are seen by the session.
    TestSession session{config, callback, gateway, runner, source};
};

TEST_F(TestSessionTest, ThreeTestsRunInOrderIntoOneFinishedSession) {
    runAll({"gl_5_high", "gl_5_normal", "gl_5_high_off"});

    // No case code asks for the second or third test: each finished run prepares the next, and the
    // empty queue after the third ends the session.
    EXPECT_EQ((std::vector<std::string>{"start gl_5_high", "loaded", "start gl_5_normal", "loaded",
                                        "start gl_5_high_off", "loaded", "finishSession", "finishTests"}),
              callback.events);
    std::vector<Session> sessions = gateway.loadSessions();
    ASSERT_EQ(1u, sessions.size());
    EXPECT_TRUE(sessions.front().isFinished());
    EXPECT_EQ("OpenGL", sessions.front().getConfiguration());
    std::vector<tfw::ResultGroup> results = gateway.loadResults(sessions.front().getId());
    ASSERT_EQ(3u, results.size());
    for (const tfw::ResultGroup& group : results) {
        ASSERT_FALSE(group.results.empty());
        EXPECT_EQ(tfw::Result::OK, group.results.front().status);
        EXPECT_EQ("OpenGL", group.configuration);
    }
    // The history is refreshed once for the session, not once for each test.
    EXPECT_EQ(1, source.refreshes);
}

TEST_F(TestSessionTest, PreparedDescriptionIsCompleted) {
    config.windowed = false;
    // Two items are named "device", to show that the later one replaces the earlier: "Probe | Box
    // 2", not "Probe | Box 1".
    source.items = {{1, "device", "Probe", "Box 1", "", {}},
                    {2, "os", "Linux", "6.1", "", {}},
                    {3, "device", "Probe", "Box 2", "", {}}};
    session.setCustomResolution(2560, 1440);
    // Zero is the lowest brightness that counts as set, so it must reach the descriptor.
    session.setCustomBrightness(0.0);
    session.setEndlessTestRun(true);
    config.set(CONFIG_PLAY_TIME, "3000");
    // The case reads only the announced descriptor, so nothing is loaded.
    callback.autoLoad = false;
    runAll({"gl_5_high"});

    ASSERT_EQ(1u, callback.descriptors.size());
    const tfw::Descriptor& d = callback.descriptors.front();
    EXPECT_EQ(config.synchronizedDataDir + "/" + d.data_prefix + "/", d.env.read_path);
    EXPECT_EQ(config.dataDir + "/", d.env.write_path);
    EXPECT_EQ("Probe GPU", d.env.graphics.deviceid);
    EXPECT_EQ(2, d.env.graphics.device_index);
    EXPECT_TRUE(d.env.graphics.fullscreen);
    EXPECT_EQ(2560.0, d.getNumber("test_width", 0));
    EXPECT_EQ(1440.0, d.getNumber("test_height", 0));
    EXPECT_TRUE(d.getBool("virtual_resolution", false));
    EXPECT_TRUE(d.raw_config.hasMember("brightness"));
    // The default differs from the value set, so a missing member would read as -5 and not pass
    // for zero.
    EXPECT_EQ(0.0, d.getNumber("brightness", -5));
    EXPECT_TRUE(d.getBool("endless", false));
    EXPECT_EQ(3000.0, d.getNumber("play_time", 0));
    EXPECT_EQ("Probe | Box 2", d.env.device);
    EXPECT_EQ("Linux | 6.1", d.env.os);
    // The time is the current one, so only its shape is checked: "2024.03.07. 14:05:09" has 20
    // characters, with the point after the day at index 10.
    ASSERT_EQ(20u, d.env.timestamp.size());
    EXPECT_EQ('.', d.env.timestamp[10]);
}

TEST_F(TestSessionTest, UnsetOptionsLeaveTheDescriptionAlone) {
    config.windowed = true;
    source.configuration.setApiDefinitions({});
    // A positive width alone is not enough: the zero height must keep width, height and the
    // virtual resolution flag out.
    session.setCustomResolution(1280, 0);
    session.setCustomBrightness(-1.0);
    callback.autoLoad = false;
    runAll({"gl_5_high"});

    // Uses at, which throws when no test was announced, where an index would read past the end.
    const tfw::Descriptor& d = callback.descriptors.at(0);
    EXPECT_FALSE(d.raw_config.hasMember("test_width"));
    EXPECT_FALSE(d.raw_config.hasMember("test_height"));
    EXPECT_FALSE(d.raw_config.hasMember("virtual_resolution"));
    EXPECT_FALSE(d.raw_config.hasMember("brightness"));
    EXPECT_FALSE(d.raw_config.hasMember("endless"));
    EXPECT_EQ(20000.0, d.getNumber("play_time", 0)) << "the shipped description's";
    EXPECT_EQ("", d.env.graphics.deviceid);
    // The index that the session writes when the configuration has no API definition, next to an
    // empty device id.
    EXPECT_EQ(-3, d.env.graphics.device_index);
    EXPECT_FALSE(d.env.graphics.fullscreen);
}

TEST(UtcTimestamp, Format) { EXPECT_EQ("2024.03.07. 14:05:09", formatUtcTimestamp(1709820309000000LL)); }

// An empty list is no error: the session is stored and finished in the same call, without a
// startTest.
TEST_F(TestSessionTest, EmptyRunListEndsAtOnce) {
    runAll({});
    EXPECT_EQ((std::vector<std::string>{"finishSession", "finishTests"}), callback.events);
    EXPECT_TRUE(storedResults().empty());
    EXPECT_TRUE(gateway.loadSessions().at(0).isFinished());
}

TEST_F(TestSessionTest, MissingLibraryIsStoredFailedAndTheNextTestFollows) {
    gateway.libraries["gl_5_high"] = {"no_such_library"};
    runAll({"gl_5_high", "gl_5_normal"});

    // The failed test has no "loaded" event, and the next one is announced without any command
    // from the user interface.
    EXPECT_EQ((std::vector<std::string>{"start gl_5_high", "start gl_5_normal", "loaded", "finishSession",
                                        "finishTests"}),
              callback.events);
    std::vector<tfw::ResultGroup> results = storedResults();
    ASSERT_EQ(2u, results.size());
    // Counted over all groups, so the check does not depend on the order in which the gateway
    // returns them.
    int failed = 0;
    for (const tfw::ResultGroup& group : results) {
        if (group.results.at(0).status == tfw::Result::FAILED) {
            ++failed;
            EXPECT_EQ("STATUS_CANNOT_CREATE_TEST", group.results.at(0).error_string);
        }
    }
    EXPECT_EQ(1, failed);
}

// Stop pressed after the load request, before the load command starts: the load is cancelled.
TEST_F(TestSessionTest, CancelBeforeTheLoadStartsIsStoredCancelled) {
    callback.autoLoad = false;
    runAll({"gl_5_high", "gl_5_normal"});
    // The first test is announced and nothing is queued, so the flag is already up when the load
    // begins.
    session.cancel();
    // The test is still pending, so the load goes ahead, and only its result is marked cancelled.
    // The second test is not announced, since a cancelled load leaves the next step to the caller.
    session.loadTest(&context, 640, 360);
    session.endSession();

    EXPECT_EQ((std::vector<std::string>{"start gl_5_high", "finishSession", "finishTests"}), callback.events);
    std::vector<tfw::ResultGroup> results = storedResults();
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(tfw::Result::CANCELLED, results.at(0).results.at(0).status);
    // The cancelled load has already unloaded the test, so the runner has nothing to run and
    // throws.
    EXPECT_THROW(runner.run(), BenchmarkException);
}

// Skip during the run: the test's own result is stored and the skip command goes on.
TEST_F(TestSessionTest, CancelDuringTheRunStoresTheTestsOwnResult) {
    gateway.behaviours["gl_5_high"] = "run_until_cancelled";
    callback.onLoaded = [this] {
        // Only the first test gets the hook; the second must run through to the end. Setting it
        // once the test is loaded makes it fire during the run, not during the load.
        if (callback.descriptors.size() == 1) {
            context.onMakeCurrent = [this] {
                context.onMakeCurrent = nullptr;
                session.cancel();
                // Queued, so it runs after runTest has returned and stored the result. runTest
                // sees the cancel and does not advance, so this command alone starts the second
                // test.
                callback.pending.push_back([this] { session.prepareNextTest(); });
            };
        }
    };
    runAll({"gl_5_high", "gl_5_normal"});

    EXPECT_EQ((std::vector<std::string>{"start gl_5_high", "loaded", "start gl_5_normal", "loaded", "finishSession",
                                        "finishTests"}),
              callback.events);
    // The test cancelled in mid-run counts as well: its result is stored like that of the
    // completed one.
    EXPECT_EQ(2u, storedResults().size());
}

TEST_F(TestSessionTest, LeftoverCommandsOfAnEndedSessionDoNothing) {
    callback.autoLoad = false;
    runAll({"gl_5_high"});
    // Ending the session lowers the pending mark, which is what makes the two calls below return
    // at once.
    session.endSession();
    session.loadTest(&context, 640, 360);
    session.runTest();

    EXPECT_EQ((std::vector<std::string>{"start gl_5_high", "finishSession", "finishTests"}), callback.events);
    // The session record exists, but the announced test was not loaded and so left no result.
    EXPECT_TRUE(storedResults().empty());
}

// Stop and skip after the load: the loaded test is not run, and is gone before its context.
TEST_F(TestSessionTest, StopOrSkipAfterTheLoadUnloadsTheTest) {
    for (bool skip : {true, false}) {
        // Both rounds share one fixture, so the events and the test list of the first must be
        // cleared before the second.
        callback.events.clear();
        callback.autoRun = false;
        source.tests.clear();
        runAll({"gl_5_high"});
        ASSERT_EQ((std::vector<std::string>{"start gl_5_high", "loaded"}), callback.events);
        session.cancel();
        // With a single test the queue is empty, so a skip ends the session just as a stop does,
        // and both give the same events.
        if (skip) {
            session.prepareNextTest();
        } else {
            session.endSession();
        }
        EXPECT_EQ((std::vector<std::string>{"start gl_5_high", "loaded", "finishSession", "finishTests"}),
                  callback.events);
        // Running must fail here: a test still loaded would outlive the context that its surface
        // owns.
        EXPECT_THROW(runner.run(), BenchmarkException);
    }
}

TEST_F(TestSessionTest, BatteryCheckCoversTheWholeRunList) {
    struct Case {
        tfw::BatteryState batteryState;
        bool refused;
    };
    // The refused states first: they store no session.
    for (const Case& c : {Case{tfw::BATTERY_CHARGING, true}, Case{tfw::BATTERY_FULL, true}, Case{tfw::BATTERY_DISCHARGING, false},
                          Case{tfw::BATTERY_NOT_CHARGING, false}, Case{tfw::BATTERY_UNKNOWN, false}}) {
        // A fresh source, callback and session for each state, while the gateway and the runner
        // are shared by all of them.
        ScriptedSource source2;
        source2.configuration = source.configuration;
        source2.batteryState = c.batteryState;
        // The requirement is on the second test, so a check of the first test alone would let the
        // run start.
        source2.tests = {makeItem("gl_5_high"), makeItem("gl_5_normal", {"battery"})};
        ScriptedCallback callback2;
        // Keeps callback2 from queueing a load through its session pointer, which is not set here.
        callback2.autoLoad = false;
        TestSession session2(config, callback2, gateway, runner, source2);
        session2.runTests(true);
        if (c.refused) {
            // A refusal reports the error and then finishSession, without finishTests, because no
            // session was begun.
            EXPECT_EQ((std::vector<std::string>{"error BatteryConnected", "finishSession"}), callback2.events);
            EXPECT_TRUE(gateway.loadSessions().empty());
        } else {
            // Only charging and full refuse the run; an unknown state lets it start.
            EXPECT_EQ((std::vector<std::string>{"start gl_5_high"}), callback2.events) << c.batteryState;
        }
    }
}

} // namespace
