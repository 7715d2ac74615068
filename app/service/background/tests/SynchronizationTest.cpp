/*
 * Drives the background tasks through initialisation and synchronisation against a mirror laid on
 * disk, and checks what they report, in which order, and what reaches the synchronised directory.
 * Each test lays the mirror, starts the application, lets initialize() settle how many bytes are
 * missing, and only then calls synchronize(). The journal collects the reports and network calls
 * in order, so it is cleared right before the step under test. Progress reports are read from the
 * callback instead, and cache updates wait there until drain() runs them. Besides the full
 * download, the tests cover asset synchronisation switched off, a cancel during the download and a
 * stopped server.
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

// Starts with a comma because it continues the JSON members of kQuickHashing. The first test needs
// the message and its time stamp to tell a first showing from a repeated one.
const std::string kWelcome = std::string(BackgroundTest::kQuickHashing) +
                             R"(, "message": "Welcome", "message_timestamp": "2026-12-15",
                                 "device_properties": {"server/restriction_reason/gl_velmora31": "Too slow"})";

// The reports stop with the operation: the timer that paced them is gone, so none can come later.
void expectNoLateProgress(const Application& app) {
    // The count covers the application's whole life, so this helper fits only after exactly one
    // synchronize() on the same application.
    EXPECT_EQ(app.progressClock->timersMade(), 1) << "the reports were paced on the clock";
    EXPECT_EQ(app.progressClock->timersLeft(), 0) << "the reports' timer outlived the operation";
}

TEST_F(BackgroundTest, FirstStartDownloadsAndASecondStartTransfersNothing) {
    layMirror();
    startApplication(kWelcome);
    app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);
    const std::int64_t bytes = mirrorBytes();
    // The count must equal the mirror's full size because nothing has been downloaded yet. An
    // assertion stops the test here, since the later limits rest on this number.
    ASSERT_EQ(journal_.withPrefix("finishInitialization"),
              std::vector<std::string>{"finishInitialization " + std::to_string(bytes)});
    // Attached while the caches wait for the download.
    auto tests = query<TestItem>([&](auto& cursor) { app_->tasks.getTests(cursor); });
    auto sessions = query<Session>([&](auto& cursor) { app_->tasks.getSessions(cursor); });

    journal_.clear();
    app_->tasks.synchronize();
    const std::string compare = synchronized_.path() + "/compare/top-results.sqlite";
    // The whole journal is compared, so an additional, missing or swapped entry fails. The
    // dictionary and the compare database must be in place before finishSynchronization, which
    // tells the interface that it may go on.
    const std::vector<std::string> expected = {
        "showProgressMessage Synchronization",
        "network synchronize",
        "setDictionary",
        "attachCompareDatabase " + compare,
        "finishSynchronization",
    };
    EXPECT_EQ(journal_.entries(), expected);
    EXPECT_EQ(netgw_test::readFile(synchronized_.path() + "/data/scene.txt"), std::string(3000, 's'));
    EXPECT_EQ(fs::file_size(compare), fs::file_size(mirrorSource_.path() + "/compare/top-results.sqlite"));

    const auto progress = app_->callback.progress();
    // Without this the loop below would pass with no report at all.
    ASSERT_FALSE(progress.empty());
    for (const auto& [fraction, total, done] : progress) {
        EXPECT_GE(fraction, 0.0f);
        EXPECT_LE(fraction, 1.0f);
        EXPECT_LE(done, bytes);
    }
    expectNoLateProgress(*app_);

    // The downloaded texts take effect, the compare database answers and every cache is filled.
    EXPECT_STREQ(app_->callback.dictionary()->translate("SyncedGreeting"), "Fresh from the mirror");
    EXPECT_EQ(app_->database.loadDuelResults("gl", "Alpha Phone").size(), 1u);
    // One waiting update for each of the two queries attached above; their rows are filled only
    // when drain() runs them.
    EXPECT_EQ(app_->callback.drain(), 2u);
    EXPECT_FALSE(tests->rows().empty());
    EXPECT_EQ(sessions->rows().size(), 1u);

    // Assigning restart() directly would build the second application while the first still lives.
    // The journal is cleared after the reset, so entries from the teardown don't count either.
    app_.reset();
    journal_.clear();
    app_ = restart();
    app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);
    // Zero bytes is the proof that the files of the first run are recognised. The compare database
    // is then attached during initialize(), with no synchronize() call.
    EXPECT_EQ(journal_.withPrefix("finishInitialization"), std::vector<std::string>{"finishInitialization 0"});
    EXPECT_EQ(journal_.withPrefix("attachCompareDatabase"), std::vector<std::string>{"attachCompareDatabase " + compare});
    // The message of that time stamp was shown at the first start.
    EXPECT_EQ(journal_.withPrefix("storeServerMessage").size(), 1u);
    EXPECT_TRUE(journal_.withPrefix("showServerMessage").empty());
    EXPECT_EQ(app_->database.loadDuelResults("gl", "Alpha Phone").size(), 1u);
    EXPECT_STREQ(app_->callback.dictionary()->translate("SyncedGreeting"), "Fresh from the mirror");
    auto later = query<TestItem>([&](auto& cursor) { app_->tasks.getTests(cursor); });
    EXPECT_EQ(app_->callback.drain(), 1u);
    EXPECT_FALSE(later->rows().empty());
}

TEST_F(BackgroundTest, WithoutAssetSynchronizationNothingIsDownloaded) {
    layMirror();
    startApplication();
    // Has to be set before initialize(), whose report of 0 bytes depends on it although the mirror
    // holds files.
    config_.syncAssets = false;
    fs::create_directories(synchronized_.path() + "/compare");
    app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);
    EXPECT_EQ(journal_.withPrefix("finishInitialization"), std::vector<std::string>{"finishInitialization 0"});

    journal_.clear();
    // Called in spite of the 0 bytes, to show that synchronize() itself refuses. The journal below
    // proves that it got as far as the network step and reported nothing after it.
    const Raised raised = raisedBy([&] { app_->tasks.synchronize(); });
    EXPECT_TRUE(raised.fatal);
    EXPECT_EQ(raised.id, "SyncErrorDialog");
    EXPECT_EQ(raised.text, "No filemirror instance.");
    EXPECT_EQ(journal_.entries(),
              (std::vector<std::string>{"showProgressMessage Synchronization", "network synchronize"}));
    expectNoLateProgress(*app_);
    EXPECT_FALSE(fs::exists(synchronized_.path() + "/data/scene.txt"));
}

TEST_F(BackgroundTest, ACancelledSynchronizationEndsQuietly) {
    layMirror();
    // Adds 4 x 200000 = 800000 bytes, so that the download is long enough to report progress
    // before it is complete.
    for (int i = 0; i < 4; ++i) {
        netgw_test::writeFile(mirrorSource_.path() + "/data/bulk" + std::to_string(i), std::string(200000, 'b'));
    }
    startApplication();
    app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);
    auto tests = query<TestItem>([&](auto& cursor) { app_->tasks.getTests(cursor); });

    // The service's stop cancels from its own thread while the download runs.
    app_->callback.onProgress = [this] { app_->tasks.cancel(); };
    journal_.clear();
    // A cancel is no error: nothing is thrown, yet finishSynchronization is missing from the
    // journal as well.
    EXPECT_NO_THROW(app_->tasks.synchronize());
    EXPECT_EQ(journal_.entries(),
              (std::vector<std::string>{"showProgressMessage Synchronization", "network synchronize"}));
    // Stands before the second synchronize() because it expects a single timer.
    expectNoLateProgress(*app_);
    // The query attached before the download gets no update, so its cursor stays empty.
    EXPECT_EQ(app_->callback.drain(), 0u);
    EXPECT_TRUE(tests->rows().empty());

    // A download started after the stop asked for it ends the same way.
    journal_.clear();
    EXPECT_NO_THROW(app_->tasks.synchronize());
    EXPECT_TRUE(journal_.withPrefix("finishSynchronization").empty());
    EXPECT_TRUE(journal_.withPrefix("reportError").empty());
}

TEST_F(BackgroundTest, AFailedDownloadRaisesItsErrorAndFinishesNothing) {
    layMirror();
    startApplication();
    app_->tasks.initialize(tfw::ApiDefinition::NOT_DEFINED, tfw::ApiDefinition::NOT_DEFINED);
    // Stopped only after initialize(), so that the failure falls into the download and not into
    // the start.
    community_->service().stop();
    journal_.clear();
    const Raised raised = raisedBy([&] { app_->tasks.synchronize(); });
    EXPECT_TRUE(raised.fatal);
    EXPECT_EQ(raised.id, "SyncErrorDialog");
    EXPECT_EQ(journal_.entries(),
              (std::vector<std::string>{"showProgressMessage Synchronization", "network synchronize"}));
    expectNoLateProgress(*app_);
}

} // namespace
} // namespace background_test
