/*
 * Drives the commands that become available once the application is initialised and checks them
 * from two sides. The journal tells which callbacks were made and in what order; the cursors tell
 * which rows the caches delivered. A cursor receives its rows only when the posted updates are
 * drained, so a test registers it through query, calls drain and then reads. The count that drain
 * returns matters as much as the rows, because it shows how many cursors a command refreshed.
 * Failed account commands arrive as exceptions and leave the journal untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <service/BenchmarkException.h>

#include "BackgroundFixture.h"

namespace background_test {
namespace {

namespace fs = std::filesystem;
using netgw_test::Raised;
using netgw_test::raisedBy;

// An initialised application without test data to download.
class BackgroundCommandsTest : public BackgroundTest {
protected:
    // With syncAssets off there is nothing to download, so initialize completes the start by
    // itself and the caches answer at once. The journal is cleared last, so that the tests compare
    // only the entries of their own commands.
    void SetUp() override {
        startApplication();
        config_.syncAssets = false;
        fs::create_directories(synchronized_.path() + "/compare");
        app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);
        journal_.clear();
    }

    // The scripted device lists device, os and battery in that order, hence index 2. The reference
    // points into the cursor's rows, so the tests ask for it again after a drain instead of
    // keeping it.
    const SystemInfoItem& battery(const std::shared_ptr<ListCursor<SystemInfoItem>>& items) {
        return items->rows().at(2);
    }
};

TEST_F(BackgroundCommandsTest, BatteryTextsFromTheKernelsPowerSupplies) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        const char* major;
        const char* minor;
    };
    // The second battery has no capacity file, so its percentage comes from the charges: 5000 /
    // 9000 * 100 gives 55.5556, printed with six significant digits. A capacity, where present, is
    // shown as it stands.
    const Case cases[] = {
        {{{"status", "Charging"}, {"capacity", "87"}}, "Charging", "87%"},
        {{{"status", "Discharging"}, {"charge_full", "9000"}, {"charge_now", "5000"}}, "Discharging", "55.5556%"},
        {{{"status", "Full"}, {"capacity", "100"}}, "Full", "100%"},
    };
    auto items = query<SystemInfoItem>([&](auto& cursor) { app_->tasks.getSystemInfoItems(cursor); });
    app_->callback.drain();
    // Until the first refresh the row carries the device's scripted texts, which proves that the
    // later ones come from the sysfs files.
    ASSERT_EQ(battery(items).name, "battery");
    EXPECT_EQ(battery(items).major, "battery major");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minor);
        layBattery(c.files);
        app_->tasks.refreshBattery();
        EXPECT_EQ(app_->callback.drain(), 1u);
        EXPECT_EQ(battery(items).major, c.major);
        EXPECT_EQ(battery(items).minor, c.minor);
        // A refresh rewrites the battery row and must leave its neighbours as they were.
        EXPECT_EQ(items->rows().at(0).minor, "device minor");
    }
}

TEST_F(BackgroundCommandsTest, WithoutABatteryItemOnlyTheDeviceItemsAreRefreshed) {
    layBattery({{"status", "Discharging"}, {"capacity", "40"}});
    // Dropping the last scripted item takes the battery away. The second initialize is needed to
    // read the items again, and the cursor is registered after it because an initialization
    // forgets earlier cursors.
    app_->systemInfo.items.pop_back();
    app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);
    auto items = query<SystemInfoItem>([&](auto& cursor) { app_->tasks.getSystemInfoItems(cursor); });
    app_->callback.drain();
    app_->tasks.refreshBattery();
    // The update is posted even though no row is a battery, and the charge of 40 must not land on
    // the os row, which is now the last.
    EXPECT_EQ(app_->callback.drain(), 1u);
    ASSERT_EQ(items->rows().size(), 2u);
    EXPECT_EQ(items->rows().at(0).minor, "device minor");
    EXPECT_EQ(items->rows().at(1).minor, "os minor");
}

TEST_F(BackgroundCommandsTest, AccountCommandsReportSuccessOnly) {
    app_->tasks.signUp("ada@example.org", "ada", "correct horse");
    app_->tasks.logout();
    app_->tasks.login("ada", "correct horse");
    // Signing up also logs the new user in, so one command makes two entries here.
    EXPECT_EQ(journal_.entries(), (std::vector<std::string>{"signedUp", "loggedIn ada", "loggedOut", "loggedIn ada"}));

    journal_.clear();
    struct Case {
        const char* name;
        std::function<void()> command;
        const char* id;
    };
    // The first case breaks two rules at once, and the taken name wins over the taken e-mail. The
    // second differs from the stored address only in case, so addresses are compared without
    // regard to it.
    const Case cases[] = {
        {"name and e-mail taken", [&] { app_->tasks.signUp("ada@example.org", "ada", "correct horse"); },
         "UsernameTakenDialog"},
        {"e-mail taken", [&] { app_->tasks.signUp("ADA@example.org", "grace", "correct horse"); }, "EmailTakenDialog"},
        {"bad e-mail", [&] { app_->tasks.signUp("not an address", "grace", "correct horse"); }, "InvalidEmailDialog"},
        {"short password", [&] { app_->tasks.signUp("grace@example.org", "grace", "short"); }, "InvalidCredentials"},
        {"wrong password", [&] { app_->tasks.login("ada", "wrong horse"); }, "InvalidCredentials"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Raised raised = raisedBy(c.command);
        EXPECT_TRUE(raised.raised);
        EXPECT_FALSE(raised.fatal);
        EXPECT_EQ(raised.id, c.id);
    }
    // Stopping the service has to come after the table, whose refusals are the service's own
    // answers. The last line then covers all six failures: none of them reached the callback.
    community_->service().stop();
    EXPECT_EQ(raisedBy([&] { app_->tasks.login("ada", "correct horse"); }).id, "NetworkError");
    EXPECT_TRUE(journal_.entries().empty());
}

TEST_F(BackgroundCommandsTest, AStoredUserIsLoggedInAtTheNextStart) {
    app_->tasks.signUp("ada@example.org", "ada", "correct horse");
    // The old application is destroyed before the next is built; assigning restart() directly
    // would let both exist for a moment. No login is called afterwards, so the user name can only
    // come from what was stored.
    app_.reset();
    journal_.clear();
    app_ = restart();
    app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);
    EXPECT_EQ(journal_.withPrefix("loggedIn"), std::vector<std::string>{"loggedIn ada"});
}

TEST_F(BackgroundCommandsTest, ClearingResultsRefreshesTheHistory) {
    Session session;
    session.setId(1700000000000);
    session.setConfiguration("GL rig");
    session.setFinished(true);
    app_->database.storeSession(session);
    auto sessions = query<Session>([&](auto& cursor) { app_->tasks.getSessions(cursor); });
    auto tests = query<TestItem>([&](auto& cursor) { app_->tasks.getTests(cursor); });
    EXPECT_EQ(app_->callback.drain(), 2u);
    // One stored session gives two rows: the history has an extra row of its own with the id -1,
    // which is also what remains after clearing.
    EXPECT_EQ(sessions->rows().size(), 2u);

    app_->tasks.clearResults();
    // Both cursors are still registered, but only the history depends on the results, so one
    // update is posted and not two.
    EXPECT_EQ(app_->callback.drain(), 1u);
    ASSERT_EQ(sessions->rows().size(), 1u);
    EXPECT_EQ(sessions->rows().front().getId(), -1);
}

TEST_F(BackgroundCommandsTest, SuspendedCachesFillNewCursorsOnlyAfterARefresh) {
    app_->tasks.suspendCaches();
    auto tests = query<TestItem>([&](auto& cursor) { app_->tasks.getTests(cursor); });
    auto items = query<SystemInfoItem>([&](auto& cursor) { app_->tasks.getSystemInfoItems(cursor); });
    EXPECT_EQ(app_->callback.drain(), 0u);
    app_->tasks.refreshAllCaches();
    // The two cursors registered during the suspension were remembered, and the refresh now fills
    // both.
    EXPECT_EQ(app_->callback.drain(), 2u);
    EXPECT_FALSE(tests->rows().empty());
    EXPECT_EQ(items->rows().size(), 3u);
}

TEST_F(BackgroundCommandsTest, SelectingAConfigurationRefreshesTestsAndConfigurations) {
    auto tests = query<TestItem>([&](auto& cursor) { app_->tasks.getTests(cursor); });
    auto configurations = query<Configuration>([&](auto& cursor) { app_->tasks.getConfigurations(cursor); });
    auto sessions = query<Session>([&](auto& cursor) { app_->tasks.getSessions(cursor); });
    app_->callback.drain();
    // An unknown id is reported as a failure of its own. Returning false alone would let the
    // EXPECT_FALSE checks pass for a test that is not in the list.
    auto enabled = [&](const std::string& testId) {
        for (const TestItem& item : tests->rows()) {
            if (item.getTestId() == testId) return item.isEnabled();
        }
        ADD_FAILURE() << testId;
        return false;
    };
    EXPECT_TRUE(enabled("gl_velmora31"));
    EXPECT_FALSE(enabled("dx_velmora"));

    app_->tasks.selectConfiguration(1);
    // Three cursors are registered and two are refreshed: the history does not depend on the
    // chosen configuration.
    EXPECT_EQ(app_->callback.drain(), 2u);
    EXPECT_FALSE(enabled("gl_velmora31"));
    EXPECT_TRUE(enabled("dx_velmora"));
    EXPECT_FALSE(configurations->rows().at(0).isChecked());
    EXPECT_TRUE(configurations->rows().at(1).isChecked());

    // There are two configurations, so index 2 is one past the end. It is ignored: no update is
    // posted and the earlier choice stays.
    app_->tasks.selectConfiguration(2);
    EXPECT_EQ(app_->callback.drain(), 0u);
    EXPECT_TRUE(configurations->rows().at(1).isChecked());
}

TEST_F(BackgroundCommandsTest, ARunWithoutSelectedTestsEndsItsSessionAndRefreshesTheHistory) {
    auto sessions = query<Session>([&](auto& cursor) { app_->tasks.getSessions(cursor); });
    auto tests = query<TestItem>([&](auto& cursor) { app_->tasks.getTests(cursor); });
    app_->callback.drain();
    app_->tasks.setAllTestsSelection();
    EXPECT_EQ(app_->callback.drain(), 1u);
    for (const TestItem& item : tests->rows()) EXPECT_FALSE(item.isChecked()) << item.getTestId();

    app_->tasks.runTests(false);
    // Even an empty run opens and ends a session, which is why the history grows by a row after
    // its extra first one.
    EXPECT_EQ(journal_.entries(), (std::vector<std::string>{"finishSession", "finishTests"}));
    EXPECT_EQ(app_->callback.drain(), 1u);
    ASSERT_EQ(sessions->rows().size(), 2u);
    EXPECT_EQ(sessions->rows().at(1).getConfiguration(), "GL rig");
}

TEST_F(BackgroundCommandsTest, ABatteryTestRunsOnlyOnADischargingBattery) {
    app_->tasks.setTestSelection("gl_velmora31_battery", true);
    app_->tasks.runTests(false);
    // No battery has been laid out yet, so the run is refused. The session still ends, but
    // finishTests is not called.
    EXPECT_EQ(journal_.entries(),
              (std::vector<std::string>{"reportError BatteryConnected", "finishSession"}));

    journal_.clear();
    layBattery({{"status", "Discharging"}, {"capacity", "64"}});
    app_->tasks.runTests(false);
    // The selection survived the refused run and is not made again. The run now stops at
    // startTest, and it takes endSession to finish it.
    EXPECT_EQ(journal_.entries(), std::vector<std::string>{"startTest gl_velmora31_battery on device major | device minor"});
    app_->tasks.endSession();
    EXPECT_EQ(journal_.withPrefix("finish"), (std::vector<std::string>{"finishSession", "finishTests"}));
}

} // namespace
} // namespace background_test
