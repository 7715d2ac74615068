// The exported test's begin and end reports against a real vantrel-community service: what the
// service stores, and the results of a disabled, refusing or failing run.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "linkmoor/services.h"
#include "linkmoor/testing/community_process.h"
#include "scene_test_fixture.h"

namespace vtrl_tests {
namespace {

using Exported = VTRL::VantrelCommunityA<VTRL::Vtrl5>;
using Reports = linkmoor::testing::StoredReports;

// The enabled flag lives in a process-wide instance, so the destructor switches it back on even
// when a failed ASSERT leaves a test early. Otherwise the next test would start with reporting
// off.
class CommunityReports : public SceneTestFixture {
public:
    ~CommunityReports() override { linkmoor::Services::instance()->enabled = true; }

    void Start(const std::string& configJson = {}) {
        // Each call replaces the service, so a loop that calls Start per case begins with no
        // stored reports.
        community = std::make_unique<linkmoor::testing::ConnectedCommunity>(
            linkmoor::testing::CommunityOptions{.mirrorDir = {}, .configJson = configJson});
    }

    Reports Stored() const { return community->storedReports(); }

    bool SceneLoaded() const {
        return std::find(platform.logLines.begin(), platform.logLines.end(), "Loading scene: scene.xml") !=
               platform.logLines.end();
    }

    // A failed ASSERT in here returns from this helper only; the calling test goes on.
    void ExpectFailure(tfw::TestBase& test, tfw::Result::Status status, const std::string& error) {
        const tfw::ResultGroup group = Group(test);
        ASSERT_EQ(group.results.size(), 1u);
        EXPECT_EQ(group.results[0].status, status);
        EXPECT_EQ(group.results[0].error_string, error);
    }

    std::unique_ptr<linkmoor::testing::ConnectedCommunity> community;
};

TEST_F(CommunityReports, ARunSendsTheDescriptionBeforeTheSceneAndTheResultAfterTheLoop) {
    Start();
    descriptor.raw_config["max_rendered_frames"] = 3;
    auto test = Make<Exported>();
    // The scene is made before the begin report, which is stored by the time the scene loads.
    Reports atScene, atInit;
    // The two snapshots bracket the begin report: prepareScene runs when the scene object is made,
    // onInit when the scene initialises.
    test->prepareScene = [&](ScriptedScene& scene) {
        atScene = Stored();
        scene.onInit = [&] { atInit = Stored(); };
    };
    ASSERT_TRUE(test->init()) << test->result();
    const std::string description = test->config();
    EXPECT_EQ(atScene, Reports{});
    EXPECT_EQ(atInit, (Reports{{"begin", description}}));
    // A successful init sends no end report, so one entry is all there is until run.
    ASSERT_EQ(Stored(), (Reports{{"begin", description}}));

    test->run();
    const tfw::ResultGroup group = Group(*test);
    ASSERT_EQ(group.results.size(), 1u);
    EXPECT_EQ(group.results[0].status, tfw::Result::OK);
    // The stored end equals the result as it stands now, so nothing changed it after it was sent.
    EXPECT_EQ(Stored(), (Reports{{"begin", description}, {"end", test->result()}}));
    EXPECT_TRUE(test->terminate());
}

TEST_F(CommunityReports, NoBeginReportMeansNoScene) {
    // The first case never reaches testBegin, because the disabled flag is tested first; the
    // second reaches it and is refused. Both must look the same from outside.
    const struct {
        const char* name;
        const char* config;
        bool enabled;
    } cases[] = {
        {"reporting switched off", "", false},
        {"begin refused", R"({"refuse_test_begin": true})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SceneLoaded searches the whole log, so lines left by an earlier case would count for
        // this one.
        platform.logLines.clear();
        notes = {};
        Start(c.config);
        linkmoor::Services::instance()->enabled = c.enabled;
        auto test = Make<Exported>();
        EXPECT_FALSE(test->init());
        EXPECT_EQ(test->GetErrorCode(), 27);
        ExpectFailure(*test, tfw::Result::FAILED, "NETWORK_ERROR");
        EXPECT_FALSE(SceneLoaded());
        // InitScene returns before its endTest call here, so no end report without a begin may
        // turn up either.
        EXPECT_EQ(Stored(), Reports{});
        EXPECT_TRUE(test->terminate());
        // The scene object exists and has its command buffers, but the viewport and Init steps
        // that follow in a normal start are absent.
        EXPECT_EQ(notes.events, (std::vector<std::string>{"GetCommandBufferConfiguration", "SetCommandBuffers 0 1 2"}));
        linkmoor::Services::instance()->enabled = true;
    }
}

TEST_F(CommunityReports, AnEndReportThatDoesNotGoThroughFailsTheRun) {
    const struct {
        const char* name;
        const char* config;
        bool enabledAtEnd;
    } cases[] = {
        {"end refused", R"({"refuse_test_end": true})", true},
        {"reporting switched off during the run", "", false},
    };
    descriptor.raw_config["max_rendered_frames"] = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.config);
        auto test = Make<Exported>();
        ASSERT_TRUE(test->init()) << test->result();
        // The flag changes only after init, so the begin report has gone through and only the
        // check at the end of run sees it.
        linkmoor::Services::instance()->enabled = c.enabledAtEnd;
        test->run();
        EXPECT_EQ(test->GetFrameCount(), 2u) << "the frames were rendered";
        ExpectFailure(*test, tfw::Result::FAILED, "NETWORK_ERROR");
        const Reports stored = Stored();
        // A refused end report is not stored, which leaves the begin report alone.
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].first, "begin");
        EXPECT_TRUE(test->terminate());
        linkmoor::Services::instance()->enabled = true;
    }
}

TEST_F(CommunityReports, AFailingSceneIsReportedAsTheEnd) {
    // The scene fails in the same way in both cases; only the cancel flag decides which result is
    // built.
    const struct {
        const char* name;
        bool cancel;
        tfw::Result::Status status;
        const char* error;
    } cases[] = {
        {"failed", false, tfw::Result::FAILED, "INIT_FAILED"},
        {"cancelled", true, tfw::Result::CANCELLED, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        auto test = Make<Exported>();
        test->prepareScene = [&](ScriptedScene& scene) { scene.init_status = QXC::QXC_FILE_NOT_FOUND; };
        if (c.cancel) {
            // Cancelling before init does not stop the begin report, as the stored list below
            // shows.
            test->cancel();
        }
        EXPECT_FALSE(test->init());
        // The error code stays the scene's own, even for a cancelled run, because InitScene
        // returns the status it got from the base.
        EXPECT_EQ(test->GetErrorCode(), QXC::QXC_FILE_NOT_FOUND);
        ExpectFailure(*test, c.status, c.error);
        EXPECT_EQ(Stored(), (Reports{{"begin", test->config()}, {"end", test->result()}}));
        EXPECT_TRUE(test->terminate());
    }
}

} // namespace
} // namespace vtrl_tests
