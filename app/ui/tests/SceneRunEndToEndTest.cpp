// Whole runs of the real scene test library through the main window and the benchmark page: the
// community service serves the authored scene set as its test-data mirror, the synchronisation is
// accepted, and gl_5_normal, gl_5_normal_off (at a small off-screen size) and vulkan_5_normal run
// on llvmpipe and lavapipe with a play time past the scene's cut in a small window. Each test
// shows its loading screen, then the scene in every screenshot taken each second of its run, in
// both shots, upright on both interfaces, or from its first showing on the off-screen mosaic, and
// stores an OK result of the size it rendered at with its frame times; the results tab lists it
// and its detail page draws the frame-time chart; each test starts after the one before, and the
// program ends cleanly.
// Screenshots of each step are left in the working folder.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include <ui/ChartWidget.h>
#include <ui/TestWidget.h>
#include <ui/testing/ModalWatcher.h>
#include <ui/testing/ReferenceImage.h>
#include <ui/testing/WindowCapture.h>

#include "ProgramFixture.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
// Loading and warming up take most of a run in the sanitizer build: minutes on a busy machine.
constexpr int kTestTimeoutMs = 600000;
// The authored scene cuts to its second shot, of measured exposure, at 5 s; the run goes on past it.
constexpr int kPlayTimeMs = 9000;
constexpr int kCutMs = 5000;
constexpr int kScreenshotIntervalMs = 1000;
// A screenshot shows the scene when this share of its pixels is lit, and it differs from the
// loading screen in as large a share.
constexpr double kLitShare = 0.2;
// The off-screen run renders its frames at this size and shows them as the mosaic: 480 x 270 in
// the middle of the window, 10 x 10 tiles of 48 x 27 filled row by row from the bottom left,
// shown at the run's first frame and every 5 s after; the window is cleared around it.
constexpr int kOffscreenWidth = 320;
constexpr int kOffscreenHeight = 180;
constexpr int kMosaicIntervalMs = 5000;
const QSize kMosaicSize(480, 270);
const QSize kTileSize(48, 27);
// Around the mosaic hardly a pixel is lit.
constexpr double kClearedLitShare = 0.02;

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

// The share of lit pixels of the image inside the rectangle, or outside it when `outside`.
double litShareIn(const QImage& image, const QRect& rectangle, bool outside = false) {
    qint64 lit = 0;
    qint64 counted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (rectangle.contains(x, y) != outside) {
                lit += qGray(image.pixel(x, y)) > 16 ? 1 : 0;
                ++counted;
            }
        }
    }
    return counted == 0 ? 0.0 : static_cast<double>(lit) / static_cast<double>(counted);
}

// Mean absolute grey difference, 0 to 1, of two pictures scaled to 64 x 36; the second one turned
// upside down when `mirrored`.
double greyDistance(const QImage& a, const QImage& b, bool mirrored) {
    const QImage small = a.scaled(64, 36, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage other = b.scaled(64, 36, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).mirrored(false, mirrored);
    double sum = 0.0;
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) {
            sum += std::abs(qGray(small.pixel(x, y)) - qGray(other.pixel(x, y)));
        }
    }
    return sum / (255.0 * small.width() * small.height());
}

// A screenshot of the page and the milliseconds since its render surface replaced the loading screen.
struct Screenshot {
    int atMs = 0;
    QImage image;
};

// Qt's messages while the test runs, for warnings that the program's own log does not take.
std::vector<std::string>& qtMessages() {
    static std::vector<std::string> messages;
    return messages;
}

class SceneRunEndToEndTest : public ui_e2e::ProgramFixture {
protected:
    SceneRunEndToEndTest()
        : ProgramFixture({.mirrorDir = SCENE_MIRROR, .configJson = {}, .packedMirrorDir = SCENE_MIRROR "-packed"}) {}

    void SetUp() override {
        useTestLibraries(VTRL5_PLUGIN_DIR);
        if (IsSkipped()) {
            return;
        }
        windowed = true;
        syncAssets = true;
        playTime = std::to_string(kPlayTimeMs);
        testSurface = std::to_string(kWidth) + "x" + std::to_string(kHeight);
        adjustDescriptor = [](tfw::Descriptor& descriptor) {
            const hexrt::JsonValue& raw = descriptor.raw_config;
            if (raw["screenmode"].numberD(0) == 1) {
                descriptor.raw_config["test_width"] = kOffscreenWidth;
                descriptor.raw_config["test_height"] = kOffscreenHeight;
            }
        };
        makeSystemInfo = softwareRendererDevice;
        ui_testing::onNextModal(
            [](QWidget* box) { box->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click(); }, 60000);
        qtMessages().clear();
        previousHandler = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            qtMessages().push_back(text.toStdString());
        });
        ASSERT_NO_FATAL_FAILURE(openProgram());
    }

    // The program's log is left beside the screenshots.
    void TearDown() override {
        ProgramFixture::TearDown();
        qInstallMessageHandler(previousHandler);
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
    // The screen where the page is: a grab of the page's own window misses what the Vulkan driver
    // presents into its native child.
    QImage screenOfPage() const {
        const QRect area(page()->mapToGlobal(QPoint(0, 0)), page()->size());
        return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    }

    std::size_t qtWarnings(const std::string& text) const {
        return static_cast<std::size_t>(std::count_if(qtMessages().begin(), qtMessages().end(), [&](const std::string& m) {
            return m.find(text) != std::string::npos;
        }));
    }

    // Waits for the test's loading screen, keeping a screenshot of it, and for its surface; false
    // when either did not show.
    bool waitForTheSurface(const std::string& testId, QImage& loading) {
        EXPECT_TRUE(QTest::qWaitFor([this] { return loadingShown() || surfaceShown(); }, kTestTimeoutMs));
        [&] { ASSERT_TRUE(loadingShown()) << "its loading screen first"; }();
        if (!loadingShown()) {
            return false;
        }
        // Whatever the test's name, its loading screen keeps the window at the chosen size.
        EXPECT_EQ(page()->size(), QSize(kWidth, kHeight)) << "the window of the chosen size";
        loading = screenOfPage();
        loading.save(QString::fromStdString("scene_e2e_" + testId + "_loading.png"));
        const bool shown = QTest::qWaitFor([this] { return surfaceShown(); }, kTestTimeoutMs);
        [&] { ASSERT_TRUE(shown) << "the surface replaced the loading screen"; }();
        return shown;
    }

    // Takes a screenshot of the page every second while its surface is shown: only one taken
    // while the surface was shown before and after counts, since the run's end takes the page away.
    std::vector<Screenshot> screenshotsWhileShown(const std::string& testId, const QElapsedTimer& sinceShown) {
        std::vector<Screenshot> shots;
        while (surfaceShown()) {
            QTest::qWait(kScreenshotIntervalMs);  // the test's own pace: the real run goes on meanwhile
            const int atMs = static_cast<int>(sinceShown.elapsed());
            QImage image = surfaceShown() ? screenOfPage() : QImage();
            if (image.isNull() || !surfaceShown()) {
                break;
            }
            image.save(QString::fromStdString("scene_e2e_" + testId + "_at_" + std::to_string(atMs) + "ms.png"));
            shots.push_back({atMs, std::move(image)});
        }
        return shots;
    }

    // Waits for the test's loading screen and for its surface, then takes a screenshot of the page
    // every second while the surface is shown. Every screenshot from the first rendered frame on
    // shows the scene: lit, and not the loading screen; they go on past the scene's cut. Answers
    // the screenshots.
    std::vector<Screenshot> expectTheSceneShown(const std::string& testId) {
        SCOPED_TRACE(testId);
        std::vector<Screenshot> shots;
        QImage loading;
        if (!waitForTheSurface(testId, loading)) {
            return shots;
        }
        QElapsedTimer sinceShown;
        sinceShown.start();

        // The warm-up's last present is a cleared frame: the first rendered one follows it.
        QImage first;
        bool rendered = false;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                if (!surfaceShown()) {
                    return true;
                }
                first = screenOfPage();
                rendered = litShare(first) > kLitShare && ui_testing::differingShare(loading, first) > kLitShare;
                return rendered;
            },
            kTestTimeoutMs));
        first.save(QString::fromStdString("scene_e2e_" + testId + "_frame.png"));
        [&] { ASSERT_TRUE(rendered) << "a frame replaced the loading screen; lit share " << litShare(first); }();
        if (!rendered) {
            return shots;
        }

        shots = screenshotsWhileShown(testId, sinceShown);
        for (const Screenshot& shot : shots) {
            SCOPED_TRACE("screenshot at " + std::to_string(shot.atMs) + " ms");
            EXPECT_GT(litShare(shot.image), kLitShare) << "the scene stays visible";
            EXPECT_GT(ui_testing::differingShare(loading, shot.image), kLitShare) << "not the loading screen";
        }
        // The animation runs on the wall clock from about the time the surface was shown.
        EXPECT_TRUE(!shots.empty() && shots.back().atMs > kCutMs + kScreenshotIntervalMs)
            << "screenshots after the cut to the second shot; the last at "
            << (shots.empty() ? -1 : shots.back().atMs) << " ms";
        bool moving = false;
        for (std::size_t i = 1; i < shots.size(); ++i) {
            moving = moving || ui_testing::differingShare(shots[i - 1].image, shots[i].image) > 0.01;
        }
        // A machine busy enough to take seconds per frame may show one frame throughout.
        if (!moving) {
            std::cout << testId << ": the screenshots showed one frame throughout the run\n";
        }
        return shots;
    }

    static bool isOffscreen(const std::string& testId) {
        return testId.size() > 4 && testId.compare(testId.size() - 4, 4, "_off") == 0;
    }

    // The number of the mosaic's tiles in the screenshot that hold a lit frame.
    static int litTiles(const QImage& image, const QRect& mosaic) {
        int lit = 0;
        for (int row = 0; row < 10; ++row) {
            for (int column = 0; column < 10; ++column) {
                const QRect tile(mosaic.topLeft() + QPoint(column * kTileSize.width(), row * kTileSize.height()), kTileSize);
                lit += litShareIn(image, tile) > kLitShare ? 1 : 0;
            }
        }
        return lit;
    }

    // Waits for the off-screen test's surface and for the mosaic, shown from the run's first frame
    // on, then takes a screenshot of the page every second while it is shown: each shows the
    // mosaic, tiles with lit frames in the middle of the window cleared around them, not the
    // loading screen. Answers the screenshots.
    std::vector<Screenshot> expectTheMosaicShown(const std::string& testId) {
        SCOPED_TRACE(testId);
        QImage loading;
        if (!waitForTheSurface(testId, loading)) {
            return {};
        }
        QElapsedTimer sinceShown;
        sinceShown.start();
        const QRect mosaic(QPoint((page()->width() - kMosaicSize.width()) / 2, (page()->height() - kMosaicSize.height()) / 2),
                           kMosaicSize);
        const auto showsTheMosaic = [&](const QImage& image) {
            return litTiles(image, mosaic) > 0 && litShareIn(image, mosaic, true) < kClearedLitShare &&
                   ui_testing::differingShare(loading, image) > kLitShare;
        };
        QImage first;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                first = screenOfPage();
                return !surfaceShown() || showsTheMosaic(first);
            },
            kTestTimeoutMs));
        first.save(QString::fromStdString("scene_e2e_" + testId + "_first_mosaic.png"));
        const bool shown = showsTheMosaic(first);
        [&] { ASSERT_TRUE(shown) << "the mosaic replaced the loading screen"; }();
        if (!shown) {
            return {};
        }
        std::cout << testId << ": the mosaic seen " << sinceShown.elapsed() << " ms after the surface\n";
        const std::vector<Screenshot> shots = screenshotsWhileShown(testId, sinceShown);
        for (const Screenshot& shot : shots) {
            SCOPED_TRACE("screenshot at " + std::to_string(shot.atMs) + " ms");
            EXPECT_GT(litTiles(shot.image, mosaic), 0) << "the mosaic's tiles hold frames";
            EXPECT_LT(litShareIn(shot.image, mosaic, true), kClearedLitShare) << "cleared around the mosaic";
            EXPECT_GT(ui_testing::differingShare(loading, shot.image), kLitShare) << "not the loading screen";
        }
        EXPECT_TRUE(!shots.empty() && shots.back().atMs > kMosaicIntervalMs + kScreenshotIntervalMs)
            << "screenshots after the mosaic's next showing; the last at " << (shots.empty() ? -1 : shots.back().atMs)
            << " ms";
        if (!shots.empty()) {
            EXPECT_GT(litTiles(shots.back().image, mosaic), litTiles(first, mosaic)) << "later showings add frames";
        }
        return shots;
    }

    // Runs the one test from the list and waits for the results tab after it. Selecting all
    // toggles: it clears a list whose runnable tests are all selected, as a started service's are.
    void runAlone(const std::string& testId) {
        if (ranAlone.empty()) {
            service->setAllTestsSelection();
        } else {
            service->setTestSelection(ranAlone.c_str(), false);
        }
        service->setTestSelection(testId.c_str(), true);
        ranAlone = testId;
        service->runSelectedTests();
        screenshots[testId] = isOffscreen(testId) ? expectTheMosaicShown(testId) : expectTheSceneShown(testId);
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->isVisible() && part("resultsPage")->isVisible(); },
                                    kTestTimeoutMs))
            << "the main window returns on the results tab after " << testId;
        EXPECT_TRUE(QTest::qWaitFor([this] { return page() == nullptr; }, 10000)) << "the page went";
    }

    // The first screenshot of each test taken at least `atMs` after its surface was shown.
    const QImage* screenshotAfter(const std::string& testId, int atMs) const {
        const auto found = screenshots.find(testId);
        if (found == screenshots.end()) {
            return nullptr;
        }
        for (const Screenshot& shot : found->second) {
            if (shot.atMs >= atMs) {
                return &shot.image;
            }
        }
        return nullptr;
    }

    std::map<std::string, std::vector<Screenshot>> screenshots;
    // The test the last runAlone selected since the service started, if any.
    std::string ranAlone;
    QtMessageHandler previousHandler = nullptr;

    std::map<std::string, tfw::ResultGroup> storedGroups() {
        CommunityDataGateway database;
        database.open(community.appDataDir());
        std::map<std::string, tfw::ResultGroup> groups;
        const std::vector<Session> sessions = database.loadSessions();
        EXPECT_EQ(sessions.size(), 3u);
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
    ASSERT_NO_FATAL_FAILURE(runAlone("gl_5_normal_off"));

    const std::size_t initialised = logged("finishInitialization");
    service->stop();
    service->start(tfw::ApiDefinition::VULKAN, tfw::ApiDefinition::NOT_DEFINED);
    window->setBenchmarkService(service.get());
    ranAlone.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged("finishInitialization") > initialised; }, 120000));
    ASSERT_NO_FATAL_FAILURE(runAlone("vulkan_5_normal"));

    EXPECT_EQ(logged("belongs to another thread"), 0u);
    EXPECT_EQ(logged("Test has thrown exception"), 0u);
    EXPECT_EQ(qtWarnings("paintEngine"), 0u) << "the native surface is not painted by Qt";

    // The page screenshots are taken by the wall clock while the camera moves, so the two runs'
    // frames fall at different places of the first shot: Vulkan's frame near 2 s is set beside
    // the OpenGL frame of the first shot that matches it best upright, and matches it better
    // upright than turned over. (The same animation time on both interfaces is compared closely
    // by the shipped scene's golden-frame tests.)
    const QImage* vulkan = screenshotAfter("vulkan_5_normal", 2000);
    const QImage* gl = nullptr;
    double upright = 0.0;
    for (const Screenshot& shot : screenshots["gl_5_normal"]) {
        if (!vulkan || shot.atMs >= kCutMs) {
            continue;
        }
        const double distance = greyDistance(shot.image, *vulkan, false);
        if (!gl || distance < upright) {
            gl = &shot.image;
            upright = distance;
        }
    }
    ASSERT_TRUE(gl && vulkan) << "screenshots in the first shot";
    const double mirrored = greyDistance(*gl, *vulkan, true);
    EXPECT_LT(upright, mirrored) << "Vulkan's frame is upright; upright " << upright << ", mirrored " << mirrored;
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
    ASSERT_EQ(groups.size(), 3u);
    const std::pair<const char*, QSize> rendered[] = {{"gl_5_normal", QSize(kWidth, kHeight)},
                                                      {"gl_5_normal_off", QSize(kOffscreenWidth, kOffscreenHeight)},
                                                      {"vulkan_5_normal", QSize(kWidth, kHeight)}};
    for (const auto& [testId, surface] : rendered) {
        SCOPED_TRACE(testId);
        ASSERT_EQ(groups[testId].results.size(), 1u);
        const tfw::Result& result = groups[testId].results.front();
        EXPECT_EQ(result.status, tfw::Result::OK) << result.error_string;
        EXPECT_GT(result.score, 0.0);
        EXPECT_EQ(result.gfx_result.surface_width, surface.width());
        EXPECT_EQ(result.gfx_result.surface_height, surface.height());
        const std::vector<int32_t>& frameTimes = result.gfx_result.frametimes;
        EXPECT_EQ(static_cast<int32_t>(frameTimes.size()), result.gfx_result.frame_count) << "one time per frame";
        const int64_t frameTimeSum = std::accumulate(frameTimes.begin(), frameTimes.end(), int64_t{0});
        EXPECT_GT(frameTimeSum, 0);
        EXPECT_LE(frameTimeSum, result.elapsed_time) << "the frames' times lie within the run";
    }
}

} // namespace
