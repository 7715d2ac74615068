/*
 * Follows the application through initialize, over a running service, a results store on disk and
 * a scripted device. The journal fixes the order of the steps, while cursors, device properties
 * and database queries show what the steps left behind. Fatal failures arrive as exceptions, which
 * raisedBy turns into values to compare; a damaged results file is instead reported through the
 * callback and the start goes on. Tests that clear syncAssets do so between startApplication and
 * initialize, and a start that succeeds then ends with zero bytes to download.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <database/DatabaseException.h>
#include <service/BenchmarkException.h>
#include <testlists/SyncFlags.h>

// The SQLCipher header declares sqlite3_key only when this is defined, so it has to stand before
// the include.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "BackgroundFixture.h"

namespace background_test {
namespace {

namespace fs = std::filesystem;
using netgw_test::Raised;
using netgw_test::raisedBy;

// These are members for the service's JSON configuration, not a whole object: the raw string opens
// with a comma because it continues the hashing members. The second restriction names a test that
// is not in the catalogue, to show that such an entry does no harm.
const std::string kWelcome = std::string(BackgroundTest::kQuickHashing) +
                             R"(, "message": "Welcome", "message_timestamp": "2026-12-15",
                                 "device_properties": {"server/restriction_reason/gl_velmora31": "Too slow",
                                                       "server/restriction_reason/no_such_test": "Gone"})";

// The pointer leads into the given vector and lives only as long as its rows do. It is null when
// the id is absent.
const TestItem* findItem(const std::vector<TestItem>& items, const std::string& testId) {
    for (const TestItem& item : items) {
        if (item.getTestId() == testId) return &item;
    }
    return nullptr;
}

// Keeps the order of the list, so comparing the result also checks the order of the
// configurations.
std::vector<std::string> names(const std::vector<Configuration>& configurations) {
    std::vector<std::string> found;
    for (const Configuration& configuration : configurations) found.push_back(configuration.getName());
    return found;
}

TEST_F(BackgroundTest, FirstStartRunsItsStepsInOrderAndWaitsForTheDownload) {
    layMirror();
    startApplication(kWelcome);
    app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);

    const std::string sync = synchronized_.path();
    // The order carries dependencies. The device is read and the store opened before the network
    // is used, since the handshake takes the device's properties. The server's answer is merged by
    // updateFromProperties before getRestrictions, because the restrictions come out of the merged
    // properties. The system items are read twice, once before the merge and once after it. The
    // last entry announces the size of the mirror, and no compare database has been attached by
    // then.
    const std::vector<std::string> expected = {
        "log App data path: " + config_.dataDir,
        "log Synchronization path: " + sync,
        "log Config path: /config",
        "log Data path: " + sync + "/data",
        "log Plugin path: " + config_.pluginDir,
        "log Test image path: /images",
        "log Asset image path: asset:",
        "setDictionary",
        "showProgressMessage LoadingDeviceInfo",
        "collect",
        "getProperties",
        "getSystemInfoItems asset:",
        "open " + config_.dataDir,
        "getConfigurations",
        "getSystemInfo",
        "showProgressMessage ConnectingToServer",
        "network initialize",
        "getStoredUserName",
        "storeServerMessage 2026-12-15",
        "showServerMessage Welcome",
        "updateFromProperties",
        "getSystemInfoItems asset:",
        "loadResource testlist_5.0.json",
        "loadTestSelections",
        "getRestrictions",
        "finishInitialization " + std::to_string(mirrorBytes()),
    };
    EXPECT_EQ(journal_.entries(), expected);
    // The folder exists although nothing has been downloaded into it yet.
    EXPECT_TRUE(fs::is_directory(sync + "/localization"));
    EXPECT_EQ(app_->network.fileProperties, syncFlags("linux", app_->systemInfo.systemInfo));

    // What the device record holds after the server's answer was merged.
    const sysinf::PropertyMap& device = app_->systemInfo.properties;
    // The fallback "?" tells a missing key from one that is present but empty. The name is
    // composed from the renderer and the manufacturer, as the naming test further down shows case
    // by case.
    EXPECT_EQ(device.getString("device/name", "?"), "#Mesa Rig#rig");
    EXPECT_EQ(device.getString("is_corporate", "?"), "0");
    EXPECT_EQ(device.getString("appinfo/storename", "?"), "direct");
    EXPECT_EQ(device.getString("appinfo/installername", "?"), "direct");
    EXPECT_EQ(device.getString("appinfo/packagename", "?"), "net.vantrel.desktop");
    EXPECT_EQ(device.getString("appinfo/benchmark_id", "?"), "vantrel");
    EXPECT_EQ(device.getString("appinfo/version", "?"), "5.0.1");
    EXPECT_EQ(device.getString("appinfo/platform", "?"), "linux");
    EXPECT_EQ(device.getString("appinfo/locale", "?"), "en_US");
    // This property was sent by the service, so finding it here proves that the answer was merged
    // into the device record.
    EXPECT_EQ(device.getString("server/restriction_reason/gl_velmora31", "?"), "Too slow");

    // Nothing is filled or attached before the download.
    auto tests = query<TestItem>([&](auto& cursor) { app_->tasks.getTests(cursor); });
    // The cursor is registered but gets no update, because the caches wait for the download to
    // finish.
    EXPECT_EQ(app_->callback.drain(), 0u);
    EXPECT_TRUE(tests->rows().empty());
    // Without an attached compare database the query throws. An attached but empty one would
    // answer with no rows, as a later test expects.
    EXPECT_THROW(app_->database.loadDuelResults("gl", "Alpha Phone"), DatabaseException);
}

TEST_F(BackgroundTest, StoredSelectionsAreReplayedAndRestrictionsApplied) {
    startApplication(kWelcome);
    config_.syncAssets = false;
    {
        // The block ends the earlier gateway before initialize opens the same store, so the
        // application meets the selections as something a previous run left behind.
        CommunityDataGateway earlier;
        earlier.open(config_.dataDir);
        earlier.storeTestSelection("gl_fangor", false);
        // A selection for a test the catalogue does not know must be passed over without stopping
        // the replay: the one stored after it still has to take effect.
        earlier.storeTestSelection("no_such_test", false);
        earlier.storeTestSelection("gl_alu2_off", false);
    }
    fs::create_directories(synchronized_.path() + "/compare");
    app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);
    EXPECT_EQ(journal_.withPrefix("finishInitialization"), std::vector<std::string>{"finishInitialization 0"});

    auto tests = query<TestItem>([&](auto& cursor) { app_->tasks.getTests(cursor); });
    EXPECT_EQ(app_->callback.drain(), 1u);
    const std::vector<TestItem>& rows = tests->rows();
    ASSERT_NE(findItem(rows, "gl_fangor"), nullptr);
    // Selections apply to the exact id. Switching off gl_fangor leaves gl_fangor_off ticked, and
    // switching off gl_alu2_off leaves gl_alu2 ticked.
    EXPECT_FALSE(findItem(rows, "gl_fangor")->isChecked());
    EXPECT_FALSE(findItem(rows, "gl_alu2_off")->isChecked());
    EXPECT_TRUE(findItem(rows, "gl_alu2")->isChecked());
    EXPECT_TRUE(findItem(rows, "gl_fangor_off")->isChecked());
    // The reason text from the server becomes the test's incompatibility. It is bound to the exact
    // id as well, so gl_velmora31_off stays enabled.
    EXPECT_EQ(findItem(rows, "gl_velmora31")->getIncompatibilities(), std::vector<std::string>{"Too slow"});
    EXPECT_TRUE(findItem(rows, "gl_velmora31_off")->isEnabled());
}

TEST_F(BackgroundTest, TheGraphicsMaskChoosesTheConfigurations) {
    struct Case {
        std::int32_t mask;
        std::vector<std::string> configurations;
    };
    // NOT_DEFINED means no filter, not an empty one. Masks combine by bitwise or, and a
    // configuration stays when its type is among the bits, so GL with VULKAN keeps the GL rig
    // alone. A mask that matches nothing gives an empty list and no error.
    const Case cases[] = {
        {tfw::ApiDefinition::NOT_DEFINED, {"GL rig", "DX rig"}},
        {tfw::ApiDefinition::DX, {"DX rig"}},
        {tfw::ApiDefinition::GL | tfw::ApiDefinition::VULKAN, {"GL rig"}},
        {tfw::ApiDefinition::METAL, {}},
    };
    startApplication();
    config_.syncAssets = false;
    fs::create_directories(synchronized_.path() + "/compare");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Each case needs a new application, so that its mask is applied by a first start and not
        // by a repeated initialization.
        app_ = restart();
        app_->tasks.initialize(c.mask, tfw::ApiDefinition::NOT_DEFINED);
        auto configurations = query<Configuration>([&](auto& cursor) { app_->tasks.getConfigurations(cursor); });
        app_->callback.drain();
        EXPECT_EQ(names(configurations->rows()), c.configurations);
    }
}

TEST_F(BackgroundTest, AnUnnamedDeviceIsNamedByRendererAndManufacturer) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> properties;
        const char* name;
    };
    // A name that is present and not empty is kept. Otherwise the name becomes "#" + renderer +
    // "#" + manufacturer, where a missing part is left empty: "Mesa Rig" without a manufacturer
    // gives "#Mesa Rig#", and with neither only "##" remains.
    const Case cases[] = {
        {{{"device/name", "My Box"}, {"api/gl/features/GL_RENDERER", "Mesa Rig"}}, "My Box"},
        {{{"device/name", ""}, {"api/gl/features/GL_RENDERER", "Mesa Rig"}, {"device/manufacturer", "Rig Works"}},
         "#Mesa Rig#Rig Works"},
        // A bare "name" is nobody's key: it names nothing.
        {{{"device/name", ""}, {"api/gl/features/GL_RENDERER", "Mesa Rig"}, {"name", "rig"}}, "#Mesa Rig#"},
        {{{"api/gl/features/GL_RENDERER", "Mesa Rig"}}, "#Mesa Rig#"},
        {{}, "##"},
    };
    startApplication();
    config_.syncAssets = false;
    fs::create_directories(synchronized_.path() + "/compare");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_ = restart();
        // The scripted device comes with properties of its own. Replacing the whole map leaves
        // only the keys of the case, so a missing key is really missing.
        app_->systemInfo.properties = sysinf::PropertyMap();
        for (const auto& [key, value] : c.properties) app_->systemInfo.properties.setString(key, value);
        app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);
        EXPECT_EQ(app_->systemInfo.properties.getString("device/name", "?"), c.name);
    }
}

TEST_F(BackgroundTest, ALaterInitializationSkipsTheDeviceAndTheNetwork) {
    startApplication();
    config_.syncAssets = false;
    fs::create_directories(synchronized_.path() + "/compare");
    app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);
    // No message time stamp: nothing stored, nothing shown.
    EXPECT_TRUE(journal_.withPrefix("storeServerMessage").empty());
    EXPECT_TRUE(journal_.withPrefix("showServerMessage").empty());
    // The path is attached although the test made only the folder and no file in it.
    EXPECT_EQ(journal_.withPrefix("attachCompareDatabase"),
              std::vector<std::string>{"attachCompareDatabase " + synchronized_.path() + "/compare/top-results.sqlite"});
    auto early = query<Session>([&](auto& cursor) { app_->tasks.getSessions(cursor); });
    EXPECT_EQ(app_->callback.drain(), 1u);

    journal_.clear();
    app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);
    // Against a first start this list lacks collect, open, the network handshake, the stored user
    // and the attaching of the compare database. The properties, configurations, items and test
    // list are read again. The message about connecting is still shown, although the network is
    // not used.
    const std::vector<std::string> expected = {
        "getProperties",
        "getConfigurations",
        "getSystemInfo",
        "showProgressMessage ConnectingToServer",
        "updateFromProperties",
        "getSystemInfoItems asset:",
        "loadResource testlist_5.0.json",
        "loadTestSelections",
        "getRestrictions",
        "finishInitialization 0",
    };
    EXPECT_EQ(journal_.entries(), expected);
    // The scripted device counts its collections, and the count stays at one from the first start.
    EXPECT_EQ(app_->systemInfo.collectCount, 1);
    // The caches forgot the cursor registered before; a new one is filled at once.
    EXPECT_EQ(app_->callback.drain(), 0u);
    auto later = query<Session>([&](auto& cursor) { app_->tasks.getSessions(cursor); });
    EXPECT_EQ(app_->callback.drain(), 1u);
    // The store holds no session, so the single row is the one the history shows by itself.
    EXPECT_EQ(later->rows().size(), 1u);
}

// The compare file is synchronised data: before a mirror has delivered one the program starts
// with an empty compare database, and a compare folder that cannot be made is one clear error.
TEST_F(BackgroundTest, AMissingCompareFileAttachesAnEmptyCompareDatabase) {
    startApplication();
    config_.syncAssets = false;
    app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);
    EXPECT_EQ(journal_.withPrefix("finishInitialization"), std::vector<std::string>{"finishInitialization 0"});
    // Nothing in this test made the folder, so initialize must have done it.
    EXPECT_TRUE(fs::is_directory(synchronized_.path() + "/compare"));
    // An empty answer instead of an exception shows that a database with the expected tables is
    // attached.
    EXPECT_TRUE(app_->database.loadDuelResults("gl", "Alpha Phone").empty());
}

TEST_F(BackgroundTest, ACompareFolderThatCannotBeMadeStopsWithOneMessage) {
    startApplication();
    config_.syncAssets = false;
    // A plain file under the folder's name makes the creation fail whatever rights the test runs
    // with, which taking away permissions would not do for a privileged user.
    netgw_test::writeFile(synchronized_.path() + "/compare", "a file where the folder belongs");
    const Raised raised =
        raisedBy([&] { app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED); });
    EXPECT_TRUE(raised.fatal);
    EXPECT_EQ(raised.id, "DatabaseError");
    // The text names the folder and ends with the system's own reason, so the user can see what is
    // in the way.
    EXPECT_EQ(raised.text, "Cannot create the folder of the compare data " + synchronized_.path() +
                               "/compare: Not a directory");
    // The start stops before the attach step and never announces that it is finished.
    EXPECT_TRUE(journal_.withPrefix("attachCompareDatabase").empty());
    EXPECT_TRUE(journal_.withPrefix("finishInitialization").empty());
}

// A results file that is no database costs only that file: it is moved aside, the user is told
// once, and the start goes on with a new store.
TEST_F(BackgroundTest, ADamagedResultsFileIsMovedAsideAndReportedOnce) {
    startApplication();
    config_.syncAssets = false;
    const std::string store = config_.dataDir + "/results.sqlite";
    // A run of one repeated byte cannot be read as a database. Its length of 5000 serves below to
    // recognise the file after the move.
    netgw_test::writeFile(store, std::string(5000, '\x5a'));
    app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);
    EXPECT_EQ(journal_.withPrefix("reportError"), std::vector<std::string>{"reportError DamagedResults"});
    EXPECT_EQ(journal_.withPrefix("finishInitialization"), std::vector<std::string>{"finishInitialization 0"});
    const std::string moved = app_->database.damagedFileMovedTo();
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // new name begins with the old path and ".damaged-". What follows the prefix is left open.
    EXPECT_EQ(moved.rfind(store + ".damaged-", 0), 0u) << moved;
    EXPECT_EQ(fs::file_size(moved), 5000u);
    // The query succeeds and finds nothing, so a new, usable store has taken the place of the
    // damaged one.
    EXPECT_TRUE(app_->database.loadSessions().empty());

    journal_.clear();
    // The second run finds the store that the first one created, which is sound, and so has
    // nothing to report.
    app_ = restart();
    app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);
    EXPECT_TRUE(journal_.withPrefix("reportError").empty());
    EXPECT_EQ(journal_.withPrefix("finishInitialization"), std::vector<std::string>{"finishInitialization 0"});
}

// A store that another connection holds is sound but cannot be opened now: a fatal store error,
// and the file stays.
TEST_F(BackgroundTest, AResultsFileHeldElsewhereIsAFatalDatabaseError) {
    startApplication();
    config_.syncAssets = false;
    const std::string store = config_.dataDir + "/results.sqlite";
    sqlite3* holder = nullptr;
    // The holder uses the application's default key, so the store is one the application could
    // read and only the lock stands in the way. Creating the table puts real content into the
    // file, and the exclusive transaction with its uncommitted insert keeps other connections out
    // until the holder closes.
    ASSERT_EQ(sqlite3_open_v2(store.c_str(), &holder, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    const std::string key = CommunityDataGateway::kDefaultKey;
    sqlite3_key(holder, key.data(), static_cast<int>(key.size()));
    ASSERT_EQ(sqlite3_exec(holder, "CREATE TABLE kept (x); BEGIN EXCLUSIVE; INSERT INTO kept VALUES (1);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    const Raised raised =
        raisedBy([&] { app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED); });
    // Closing rolls the open transaction back and releases the lock. It comes before the
    // expectations because the outcome is already held in raised.
    sqlite3_close_v2(holder);
    EXPECT_TRUE(raised.fatal);
    EXPECT_EQ(raised.id, "DatabaseError");
    EXPECT_EQ(raised.text, "Cannot open the results database in " + config_.dataDir + ": database is locked");
    // A lock must not be taken for damage: moving the file aside would cost the user results that
    // are intact.
    EXPECT_EQ(app_->database.damagedFileMovedTo(), "");
    EXPECT_TRUE(journal_.withPrefix("reportError").empty());
    EXPECT_TRUE(journal_.withPrefix("finishInitialization").empty());
}

TEST_F(BackgroundTest, HandshakeFailuresAreFatalAndLeaveTheTasksUninitialised) {
    struct Case {
        const char* name;
        std::string configMembers;
        bool serviceDown;
        const char* id;
    };
    // The first service demands version 6.0 while the application reports 5.0.1. The second is
    // stopped after the application has been built, so the handshake finds nobody to answer.
    const Case cases[] = {
        {"outdated", R"("minimum_version": "6.0")", false, "OutdatedDialog"},
        {"down", BackgroundTest::kQuickHashing, true, "NetworkError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal_.clear();
        startApplication(c.configMembers);
        if (c.serviceDown) community_->service().stop();
        // One attempt could not show the state that a failure leaves. A completed start would skip
        // the device the second time and leave the count at 1; here it has to rise from 1 to 2.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            const Raised raised = raisedBy([&] {
                app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);
            });
            EXPECT_TRUE(raised.fatal);
            EXPECT_EQ(raised.id, c.id);
            // Still uninitialised: the next attempt starts from the device again.
            EXPECT_EQ(app_->systemInfo.collectCount, attempt);
        }
        // Both failures end the start at the handshake, before the test list is loaded.
        EXPECT_TRUE(journal_.withPrefix("finishInitialization").empty());
        EXPECT_TRUE(journal_.withPrefix("loadResource").empty());
    }
}

TEST_F(BackgroundTest, TwoHostsOfWhichTheFirstFails) {
    linkmoor::testing::TemporaryFolder otherSource("vantrel-background-other");
    netgw_test::writeFile(otherSource.path() + "/other.bin", std::string(500, 'o'));
    // The second host has to run before the application is started, because its address goes into
    // the configuration text.
    linkmoor::testing::CommunityProcess dataHost({otherSource.path(), ""});
    // The first address points to port 1 on loopback, where no service is expected to listen, so
    // that host fails quickly and without a real network.
    startApplication(R"("hosts": ["http://127.0.0.1:1/mirror/manifest.json", ")" + dataHost.url() +
                     R"(/mirror/manifest.json"])");
    app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);
    // A failing host costs one warning and not the start. The 500 bytes announced are exactly the
    // size of other.bin, so the total comes from the second host alone.
    EXPECT_EQ(capture_->find(hexrt::log::Warning, "Synchronization failed: ").size(), 1u);
    EXPECT_EQ(journal_.withPrefix("finishInitialization"), std::vector<std::string>{"finishInitialization 500"});
}

} // namespace
} // namespace background_test
