// Whole runs of the real scene test library through the main window and the benchmark page: the
// community service serves the authored scene set as its test-data mirror, the synchronisation is
// accepted, and gl_5_normal then vulkan_5_normal run on llvmpipe and lavapipe with a short play
// time in a small window. Each test shows its loading screen, then rendered frames, and stores an
// OK result; the results tab lists it and its detail page draws the frame-time chart; the second
// test starts after the first, and the program ends cleanly. Screenshots of each step are left in the
// working folder.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <ui/ChartWidget.h>
#include <ui/TestWidget.h>
#include <ui/testing/ModalWatcher.h>
#include <ui/testing/ReferenceImage.h>
#include <ui/testing/WindowCapture.h>

#include "ProgramFixture.h"

namespace {

// Above the loading screen's smallest size.
constexpr int kWidth = 640;
constexpr int kHeight = 360;
// Loading and warming up take most of a run in the sanitizer build.
constexpr int kTestTimeoutMs = 300000;

// The share of pixels brighter than near black.
double litShare(const QImage& image) {
    if (image.isNull()) {
        return 0.0;
    }
    qint64 lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            lit += qGray(image.pixel(x, y)) > 16 ? 1 : 0;
        }
    }
    return static_cast<double>(lit) / (static_cast<double>(image.width()) * image.height());
}

class SceneRunEndToEndTest : public ui_e2e::ProgramFixture {
protected:
    SceneRunEndToEndTest() : ProgramFixture({.mirrorDir = SCENE_MIRROR, .configJson = {}}) {}

    void SetUp() override {
        useTestLibraries(VTRL5_PLUGIN_DIR);
        if (IsSkipped()) {
            return;
        }
        windowed = true;
        syncAssets = true;
        playTime = "3000";
        testSurface = std::to_string(kWidth) + "x" + std::to_string(kHeight);
        makeSystemInfo = softwareRendererDevice;
        ui_testing::onNextModal(
            [](QWidget* box) { box->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click(); }, 60000);
        ASSERT_NO_FATAL_FAILURE(openProgram());
    }

    // The program's log is left beside the screenshots.
    void TearDown() override {
        ProgramFixture::TearDown();
        std::ofstream file("scene_e2e.log");
        for (const auto& [severity, text] : log.lines()) {
            file << severity << " " << text << "\n";
        }
    }

    QWidget* page() const { return topLevel("BenchmarkPage"); }
    QStackedWidget* stack() const { return page()->findChild<QStackedWidget*>(QStringLiteral("stackedWidget")); }
    QWidget* loadingScreen() const { return page()->findChild<QWidget*>(QStringLiteral("loadingScreen")); }
    bool loadingShown() const { return page() && page()->isVisible() && stack()->currentWidget() == loadingScreen(); }
    bool surfaceShown() const { return page() && page()->isVisible() && stack()->currentWidget() != loadingScreen(); }
    QImage screenOfPage() const { return QGuiApplication::primaryScreen()->grabWindow(page()->winId()).toImage(); }

    // Waits for the test's loading screen, then for its surface to show a rendered frame, which
    // is neither the loading screen nor black; the frames go on changing while it runs.
    void expectTheSceneShown(const std::string& testId) {
        SCOPED_TRACE(testId);
        EXPECT_TRUE(QTest::qWaitFor([this] { return loadingShown() || surfaceShown(); }, kTestTimeoutMs));
        ASSERT_TRUE(loadingShown()) << "its loading screen first";
        EXPECT_EQ(page()->size(), QSize(kWidth, kHeight)) << "the window of the chosen size";
        const QImage loading = screenOfPage();
        loading.save(QString::fromStdString("scene_e2e_" + testId + "_loading.png"));

        QImage first;
        const bool rendered = QTest::qWaitFor(
            [&] {
                if (!surfaceShown()) {
                    return false;
                }
                first = screenOfPage();
                return litShare(first) > 0.2 && ui_testing::differingShare(loading, first) > 0.2;
            },
            kTestTimeoutMs);
        first.save(QString::fromStdString("scene_e2e_" + testId + "_frame.png"));
        ASSERT_TRUE(rendered) << "a frame replaced the loading screen; lit share " << litShare(first);

        QImage later;
        const bool moving = QTest::qWaitFor(
            [&] {
                if (!surfaceShown()) {
                    return false;
                }
                later = screenOfPage();
                return ui_testing::differingShare(first, later) > 0.01;
            },
            30000);
        if (!later.isNull()) {
            later.save(QString::fromStdString("scene_e2e_" + testId + "_later.png"));
            EXPECT_GT(litShare(later), 0.2) << "the scene stays visible";
        }
        EXPECT_TRUE(moving || !surfaceShown()) << "the frames change while the test runs";
    }

    // Runs the one test from the list and waits for the results tab after it.
    void runAlone(const std::string& testId) {
        service->setAllTestsSelection();
        service->setTestSelection(testId.c_str(), true);
        service->runSelectedTests();
        expectTheSceneShown(testId);
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->isVisible() && part("resultsPage")->isVisible(); },
                                    kTestTimeoutMs))
            << "the main window returns on the results tab after " << testId;
        EXPECT_TRUE(QTest::qWaitFor([this] { return page() == nullptr; }, 10000)) << "the page went";
    }

    std::map<std::string, tfw::ResultGroup> storedGroups() {
        CommunityDataGateway database;
        database.open(community.appDataDir());
        std::map<std::string, tfw::ResultGroup> groups;
        const std::vector<Session> sessions = database.loadSessions();
        EXPECT_EQ(sessions.size(), 2u);
        for (const Session& session : sessions) {
            EXPECT_TRUE(session.isFinished());
            for (const tfw::ResultGroup& group : database.loadResults(session.getId())) {
                if (!group.results.empty()) {
                    groups[group.results.front().test_id] = group;
                }
            }
        }
        return groups;
    }
};

// The home page lists the tests of one graphics interface at a time; choosing another restarts
// the service, as the interface selector does.
TEST_F(SceneRunEndToEndTest, OpenGLThenVulkanRunShowTheSceneStoreTheirResultsAndOpenTheirCharts) {
    ASSERT_NO_FATAL_FAILURE(runAlone("gl_5_normal"));

    const std::size_t initialised = logged("finishInitialization");
    service->stop();
    service->start(tfw::ApiDefinition::VULKAN, tfw::ApiDefinition::NOT_DEFINED);
    window->setBenchmarkService(service.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged("finishInitialization") > initialised; }, 120000));
    ASSERT_NO_FATAL_FAILURE(runAlone("vulkan_5_normal"));

    EXPECT_EQ(logged("belongs to another thread"), 0u);
    EXPECT_EQ(logged("Test has thrown exception"), 0u);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !part("resultsPage")->findChildren<TestWidget*>().empty(); }, 30000))
        << "the newest session's row";
    ui_testing::captureWindow(window.get(), QStringLiteral("scene_e2e_results.png"));
    TestWidget* row = part("resultsPage")->findChildren<TestWidget*>().front();
    click(row->findChild<QWidget*>(QStringLiteral("onscreenResultWidget")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return part("diagramPanel")->isVisible(); }, 10000)) << "the detail page";
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            QWidget* panel = part("diagramPanel");
            auto* chart = panel ? panel->findChild<ChartWidget*>() : nullptr;
            return chart && chart->isVisible() && !chart->chartPainter().seriesList().empty();
        },
        10000))
        << "the frame-time chart is drawn";
    ui_testing::captureWindow(window.get(), QStringLiteral("scene_e2e_detail.png"));

    closeProgram();
    std::map<std::string, tfw::ResultGroup> groups = storedGroups();
    ASSERT_EQ(groups.size(), 2u);
    for (const char* testId : {"gl_5_normal", "vulkan_5_normal"}) {
        SCOPED_TRACE(testId);
        ASSERT_EQ(groups[testId].results.size(), 1u);
        const tfw::Result& result = groups[testId].results.front();
        EXPECT_EQ(result.status, tfw::Result::OK) << result.error_string;
        EXPECT_GT(result.score, 0.0);
        EXPECT_EQ(result.gfx_result.surface_width, kWidth);
        EXPECT_EQ(result.gfx_result.surface_height, kHeight);
    }
}

} // namespace
