// States, guards, reports and errors. Most cases drive the service without starting it: reports
// come straight from the test thread, as the command thread sends them, and the commands the
// guards let through stay queued (their "Dispatching" lines show them).

#include "ServiceFixture.h"

#include <cursors/TestItem.h>
#include <service/BenchmarkException.h>
#include <testlists/TestInfo.h>
#include <testfw/descriptor.h>


namespace benchsvc_test {
namespace {

using hexrt::log::Info;
using hexrt::log::Warning;
using State = BenchmarkServiceImpl::State;

// The postfix becomes the item's single variant. The service joins name and postfix in its events:
// "gl_5_high" with "_off" shows up as "testStarting gl_5_high_off".
TestItem itemOf(const std::string& testName, const std::string& postfix) {
    TestInfo info;
    info.testName = testName;
    info.variantPostfixes = {postfix};
    TestItem item;
    item.setTestInfo(info);
    return item;
}

// Sends the report that moves the service to STATE_TEST_STARTING. The descriptor is a default one,
// because these cases check states and events, not what the test would render.
void announce(BenchmarkServiceImpl& service, const std::string& testName = "gl_5_high",
              const std::string& postfix = "_off") {
    tfw::Descriptor descriptor;
    service.startTest(itemOf(testName, postfix), descriptor.env.graphics, descriptor);
}

class ServiceStateTest : public ServiceTest {
protected:
    // The clock is in place before makeService, so the service starts out with it. Time then moves
    // only through clock_->advance, and the timing cases need no real waiting.
    ServiceStateTest() {
        clock_ = std::make_shared<ManualClock>();
        makeService();
    }

    // Runs the report from the test thread and waits until the user-interface thread has run it.
    void report(const std::function<void(BenchmarkServiceImpl&)>& what) {
        // The report only posts its user-interface work. The processEvents call after it runs that
        // work, so a check that follows sees the new state and event.
        what(*service_);
        onUi([](BenchmarkServiceImpl& service) { service.processEvents(); });
    }
};

TEST_F(ServiceStateTest, StatesFollowReportsAndGuardedOperations) {
    struct Step {
        const char* what;
        std::function<void()> act;
        State state;
        const char* lastEvent;
    };
    // The order matters: each step starts in the state the step before it left. lastEvent is the
    // newest event the driver has seen, so a step that raises none repeats the previous text:
    // accepting the download leaves "askSynchronization 7" in place. The first and the "while
    // testing" steps show reports that raise an event without changing the state.
    const Step steps[] = {
        {"stored user reported at start", [this] { report([](auto& s) { s.loggedIn("ann"); }); },
         State::STATE_STOPPED, "loggedIn ann"},
        {"download offered", [this] { report([](auto& s) { s.finishInitialization(7); }); },
         State::STATE_ASK_SYNC, "askSynchronization 7"},
        {"download accepted", [this] { onUi([](auto& s) { s.acceptSynchronization(); }); },
         State::STATE_SYNCHRONIZING, "askSynchronization 7"},
        {"download done", [this] { report([](auto& s) { s.finishSynchronization(); }); },
         State::STATE_IDLE, "initializationFinished"},
        {"login sent", [this] { onUi([](auto& s) { s.login("ann", "secret"); }); },
         State::STATE_ACCOUNT, "initializationFinished"},
        {"login done", [this] { report([](auto& s) { s.loggedIn("ann"); }); },
         State::STATE_IDLE, "loggedIn ann"},
        {"logout sent", [this] { onUi([](auto& s) { s.logout(); }); },
         State::STATE_ACCOUNT, "loggedIn ann"},
        {"logout done", [this] { report([](auto& s) { s.loggedOut(); }); },
         State::STATE_IDLE, "loggedOut"},
        {"sign-up sent", [this] { onUi([](auto& s) { s.signUp("a@b.c", "ann", "secret"); }); },
         State::STATE_ACCOUNT, "loggedOut"},
        {"sign-up done", [this] { report([](auto& s) { s.signedUp(); }); },
         State::STATE_IDLE, "signedUp"},
        {"test announced", [this] { report([](auto& s) { announce(s); }); },
         State::STATE_TEST_STARTING, "testStarting gl_5_high_off"},
        {"signed up while testing", [this] { report([](auto& s) { s.signedUp(); }); },
         State::STATE_TEST_STARTING, "signedUp"},
        {"session over", [this] { report([](auto& s) { s.finishSession(); }); },
         State::STATE_IDLE, "signedUp"},
        {"no bytes counted as none", [this] { report([](auto& s) { s.finishInitialization(-1); }); },
         State::STATE_IDLE, "initializationFinished"},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(state(), step.state) << step.what;
        EXPECT_EQ(driver_.events().back(), step.lastEvent) << step.what;
    }
    // One dispatch per command shows that the guard let it through. The command itself stays
    // queued, which is why the table follows each one with a report that stands in for its
    // outcome.
    for (const char* command : {"acceptSynchronization", "login", "logout", "signUp"}) {
        EXPECT_EQ(log_->count(Info, std::string("Dispatching ") + command), 1u) << command;
    }
    // At least one, not exactly one: finishInitialization, loggedIn and signedUp are each reported
    // twice in the table.
    for (const char* line : {"finishInitialization", "askSync", "finishSynchronization", "loggedIn", "loggedOut",
                             "signedUp", "finishSession"}) {
        EXPECT_GE(log_->count(Info, line), 1u) << line;
    }
    // The picture is named after the test without its variant postfix, and the single announcement
    // asks for it once.
    EXPECT_EQ(driver_.pictures(), (std::vector<std::string>{"/images/gl_5_high_loading.png"}));
}

TEST_F(ServiceStateTest, TestControlsAndDownloadAreRefusedWithAWarningOutsideTheirStates) {
    report([](auto& s) { s.finishInitialization(0); });
    onUi([](auto& s) {
        s.stopTests();
        s.skipTest();
        s.acceptSynchronization();
    });
    EXPECT_EQ(log_->count(Warning, "Unexpected stopTests"), 1u);
    EXPECT_EQ(log_->count(Warning, "Unexpected skipTest"), 1u);
    EXPECT_EQ(log_->count(Warning, "Unexpected acceptSynchronization"), 1u);
    // Skipping and stopping both dispatch prepareNextTest, so zero here covers both refusals.
    EXPECT_EQ(log_->count(Info, "Dispatching prepareNextTest"), 0u);
    EXPECT_EQ(log_->count(Info, "Dispatching acceptSynchronization"), 0u);
    EXPECT_EQ(state(), State::STATE_IDLE);

    report([](auto& s) { announce(s); });
    onUi([](auto& s) {
        s.skipTest();
        s.stopTests();
    });
    // One dispatch from skipTest and one from stopTests. Neither changes the state, since the
    // queued commands do not run here.
    EXPECT_EQ(log_->count(Info, "Dispatching prepareNextTest"), 2u);
    // Still the three warnings from the idle part, so the two accepted calls added none.
    EXPECT_EQ(log_->countContaining("Unexpected"), 3u);
    EXPECT_EQ(state(), State::STATE_TEST_STARTING);
}

TEST_F(ServiceStateTest, AccountCommandsOutsideTheIdleStateAreSilentlyIgnored) {
    report([](auto& s) { s.finishInitialization(0); });
    onUi([](auto& s) { s.login("ann", "secret"); });
    ASSERT_EQ(state(), State::STATE_ACCOUNT);
    // Comparing the total number of lines catches a warning of any wording as well as a dispatch.
    const std::size_t linesInAccountState = log_->size();
    onUi([](auto& s) {
        s.login("bob", "secret");
        s.logout();
        s.signUp("a@b.c", "bob", "secret");
    });
    EXPECT_EQ(log_->size(), linesInAccountState);
    EXPECT_EQ(state(), State::STATE_ACCOUNT);

    // The announcement takes the service straight from the account state to STATE_TEST_STARTING.
    // The lines are counted after it, so its own logging does not disturb the comparison.
    report([](auto& s) { announce(s); });
    const std::size_t linesWhileTesting = log_->size();
    onUi([](auto& s) { s.login("bob", "secret"); });
    EXPECT_EQ(log_->size(), linesWhileTesting);
    EXPECT_EQ(state(), State::STATE_TEST_STARTING);
    // The one dispatch is ann's login from the start; neither attempt by bob reached the queue.
    EXPECT_EQ(log_->count(Info, "Dispatching login"), 1u);
}

TEST_F(ServiceStateTest, OrdinaryErrorsAreShownAndEndOnlyTheAccountState) {
    report([](auto& s) { s.finishInitialization(0); });
    onUi([](auto& s) { s.login("ann", "wrong"); });
    // The error answers the pending login, so the account state ends and the service is idle
    // again.
    report([](auto& s) { s.reportError(BenchmarkException("InvalidCredentials", "Wrong password")); });
    EXPECT_EQ(driver_.events().back(), "showMessage InvalidCredentials Wrong password");
    EXPECT_EQ(state(), State::STATE_IDLE);

    report([](auto& s) { announce(s); });
    report([](auto& s) { s.reportError(BenchmarkException("BatteryConnected", "")); });
    // The trailing space is expected: the driver writes the error name, a space and then the
    // message, which is empty here.
    EXPECT_EQ(driver_.events().back(), "showMessage BatteryConnected ");
    EXPECT_EQ(state(), State::STATE_TEST_STARTING);
}

TEST_F(ServiceStateTest, AFatalErrorIsShownAndThenStopsTheService) {
    report([](auto& s) { s.finishInitialization(0); });
    // Starts at a value the final check rejects, so the case also fails if the stop line never
    // appears. It is atomic because the line may be logged on another thread than the one that
    // reads it.
    std::atomic<std::size_t> messagesWhenStopping{99};
    // Takes the message count at the moment the stop is logged. A count of 1 proves that the
    // message was shown before the service stopped, which the end state alone could not tell.
    log_->setObserver([&](const std::string& line) {
        if (line == "BenchmarkService Stop") {
            messagesWhenStopping = driver_.count("showMessage");
        }
    });
    const FatalBenchmarkException fatal("OutdatedDialog", "Update needed");
    // Passed as the base type, so the service has to recognise a fatal error from the object
    // itself, not from its declared type.
    const BenchmarkException& asBase = fatal;
    report([&asBase](auto& s) { s.reportError(asBase); });
    // The observer refers to a local variable and must be gone before the test body ends, as
    // tearing down the fixture may still log.
    log_->setObserver(nullptr);

    EXPECT_EQ(driver_.events().back(), "showMessage OutdatedDialog Update needed close");
    EXPECT_EQ(messagesWhenStopping.load(), 1u);
    EXPECT_EQ(state(), State::STATE_STOPPED);
    EXPECT_EQ(log_->count(Info, "Dispatching stop"), 1u);
}

TEST_F(ServiceStateTest, LogoutOnCloseAndHiddenDesktopDevicesLogTheirFlagAsANumber) {
    onUi([](auto& s) {
        s.setLogoutOnClose(true);
        s.setLogoutOnClose(false);
        s.setHideDesktopDevices(true);
    });
    EXPECT_EQ(log_->count(Info, "setLogoutOnClose: 1"), 1u);
    EXPECT_EQ(log_->count(Info, "setLogoutOnClose: 0"), 1u);
    EXPECT_EQ(log_->count(Info, "setHideDesktopDevices: 1"), 1u);
    EXPECT_EQ(log_->count(Info, "Dispatching setHideDesktopDevices"), 1u);
}

// A test loaded 500 ms after its load request: the loading screen stays up until 2 s after the
// request, when the loading timer releases it in state 7.
TEST_F(ServiceStateTest, AQuickLoadKeepsTheLoadingScreenUpForTwoSeconds) {
    report([](auto& s) { s.finishInitialization(0); });
    report([](auto& s) { announce(s); });
    onUi([](auto& s) { s.loadTest(nullptr, 640, 360); });
    clock_->advance(500ms);
    report([](auto& s) { s.testLoaded(); });
    // 500 + 1499 = 1999 ms since the load request, one millisecond short of the limit.
    clock_->advance(1499ms);
    // Runs whatever is already posted, so a release that came too early would be counted below.
    onUi([](auto& s) { s.processEvents(); });
    EXPECT_EQ(driver_.count("testLoaded"), 0u);
    EXPECT_EQ(state(), State::STATE_TEST_STARTING);

    clock_->advance(1ms);
    // No processEvents call here: the timer's task has to reach the user-interface thread by
    // itself, so the test waits for the event.
    ASSERT_TRUE(driver_.waitFor("testLoaded", 10s)) << "the user-interface thread runs the timer's task";
    EXPECT_EQ(driver_.count("testLoaded"), 1u);
    EXPECT_EQ(state(), State::STATE_TEST_LOADED);
    EXPECT_EQ(log_->count(Info, "Dispatching loadTest"), 1u);
}

TEST_F(ServiceStateTest, TheBatteryTimerRunsWhileNoTestRuns) {
    // The count goes 0, 1, 0: nothing before initialization, one timer while idle, none once a
    // test is announced. No load is requested, so the loading timer cannot add to it.
    EXPECT_EQ(clock_->pendingTimers(), 0u);
    report([](auto& s) { s.finishInitialization(0); });
    EXPECT_EQ(clock_->pendingTimers(), 1u);
    report([](auto& s) { announce(s); });
    EXPECT_EQ(clock_->pendingTimers(), 0u);
}

TEST_F(ServiceStateTest, ALoadOfTwoSecondsOrMoreIsShownAtOnce) {
    // 2000 ms is the boundary itself and 3000 ms lies clearly past it.
    for (const auto loadTime : {2000ms, 3000ms}) {
        SCOPED_TRACE(loadTime.count());
        destroyService();
        makeService();
        report([](auto& s) { s.finishInitialization(0); });
        report([](auto& s) { announce(s); });
        // The driver outlives the service and keeps its events, so the second round starts from
        // the first round's count and only the increase is checked.
        const std::size_t shown = driver_.count("testLoaded");
        onUi([](auto& s) { s.loadTest(nullptr, 640, 360); });
        clock_->advance(loadTime);
        report([](auto& s) { s.testLoaded(); });
        EXPECT_EQ(driver_.count("testLoaded"), shown + 1);
        // The state stays STATE_TEST_STARTING here, whereas a release by the loading timer ends in
        // STATE_TEST_LOADED.
        EXPECT_EQ(state(), State::STATE_TEST_STARTING);
    }
}

TEST_F(ServiceStateTest, StoppingTheTestsWhileTheLoadingScreenIsUpReleasesNothing) {
    report([](auto& s) { s.finishInitialization(0); });
    report([](auto& s) { announce(s); });
    onUi([](auto& s) { s.loadTest(nullptr, 640, 360); });
    // Loaded with no time passed, so the loading screen must stay up and the release is left to
    // the timer.
    report([](auto& s) { s.testLoaded(); });
    EXPECT_EQ(clock_->pendingTimers(), 1u) << "the loading timer";
    onUi([](auto& s) { s.stopTests(); });
    EXPECT_EQ(clock_->pendingTimers(), 0u);
    // 2500 ms is past the two-second limit, so a loading timer that survived the stop would have
    // fired by now.
    clock_->advance(2500ms);
    onUi([](auto& s) { s.processEvents(); });
    EXPECT_EQ(driver_.count("testLoaded"), 0u);
    EXPECT_EQ(log_->count(Info, "Dispatching prepareNextTest"), 1u);
}

} // namespace
} // namespace benchsvc_test
