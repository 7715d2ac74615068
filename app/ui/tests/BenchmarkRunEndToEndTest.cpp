// A whole run through the benchmark page: the main window over the real service and community
// service, with the colour-clearing test library installed as vtrl_5 and the tests in a window.
// "Start all" hides the main window and shows the loading screen for at least 2 seconds of the
// service's clock, then the surface in the colour the description names; keys and the pointer are
// sent by xdotool to this program's own X server. Screenshots of each step are left in the working
// folder.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>

#include <chrono>
#include <string>

#include "ProgramFixture.h"

namespace {

using namespace std::chrono_literals;

// The service's least time on the loading screen.
constexpr std::chrono::milliseconds kLoadingMinimum = 2s;
const QColor kClearColour(0x30, 0x80, 0xc0);
const QColor kPictureColour(0x80, 0x30, 0x50);
const char* const kGlTests[] = {"gl_5_high", "gl_5_high_off", "gl_5_normal", "gl_5_normal_off"};

bool near(QColor seen, QColor wanted) {
    return std::abs(seen.red() - wanted.red()) <= 2 && std::abs(seen.green() - wanted.green()) <= 2 &&
           std::abs(seen.blue() - wanted.blue()) <= 2;
}

class BenchmarkRunEndToEndTest : public ui_e2e::ProgramFixture {
protected:
    void SetUp() override {
        install(COLOUR_CLEAR_PLUGIN);
        if (IsSkipped()) {
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            GTEST_SKIP() << "xdotool is not installed";
        }
        windowed = true;
        adjustDescriptor = [](tfw::Descriptor& descriptor) {
            descriptor.raw_config["clear_color"] = kClearColour.name().toStdString();
        };
        // A loading picture of one colour for each OpenGL test.
        imageDir = folder.path() + "/images";
        std::filesystem::create_directories(imageDir);
        QImage picture(640, 360, QImage::Format_RGB32);
        picture.fill(kPictureColour);
        for (const char* test : kGlTests) {
            ASSERT_TRUE(picture.save(QString::fromStdString(imageDir + "/" + test + "_loading.png")));
        }
        ASSERT_NO_FATAL_FAILURE(openProgram());
    }
    QWidget* page() const { return topLevel("BenchmarkPage"); }
    QStackedWidget* stack() const { return page()->findChild<QStackedWidget*>(QStringLiteral("stackedWidget")); }
    QWidget* loadingScreen() const { return page()->findChild<QWidget*>(QStringLiteral("loadingScreen")); }
    QString loadingText(const char* label) const {
        return loadingScreen()->findChild<QLabel*>(QString::fromLatin1(label))->text();
    }
    bool loadingShown() const {
        return page() && page()->isVisible() && stack()->currentWidget() == loadingScreen();
    }
    bool surfaceShown() const {
        return page() && page()->isVisible() && stack()->currentWidget() != loadingScreen();
    }
    // The page as the X server shows it, OpenGL surface included.
    QImage screenOfPage() const {
        return QGuiApplication::primaryScreen()->grabWindow(page()->winId()).toImage();
    }
    QColor centreColour() const {
        const QImage shot = screenOfPage();
        return shot.isNull() ? QColor() : shot.pixelColor(shot.width() / 2, shot.height() / 2);
    }

    QString xdotool(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished(5000);
        return QString::fromLatin1(tool.readAllStandardOutput());
    }
    void pressOnPage(const char* keys) {
        const QString id = QString::number(page()->winId());
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} +
                QString::fromLatin1(keys).split(QLatin1Char(' ')));
    }

    // Waits, with the service's clock held, until the loaded test waits for the loading screen's
    // minimum: the service has armed its loading timer.
    bool waitForTheLoadingMinimum() {
        return QTest::qWaitFor([this] { return clock->manual.pendingTimers() == 1; }, 60000);
    }
    // Waits until the surface shows the colour the description names, keeping the picture.
    void expectTheClearColour(const QString& picture) {
        QColor seen;
        const bool coloured = QTest::qWaitFor(
            [&] {
                seen = centreColour();
                return near(seen, kClearColour);
            },
            30000);
        screenOfPage().save(picture);
        EXPECT_TRUE(coloured) << "the surface shows " << seen.name().toStdString();
    }
    void expectTheResultsTab(const QString& picture) {
        EXPECT_TRUE(QTest::qWaitFor([this] { return window->isVisible() && part("resultsPage")->isVisible(); }, 60000))
            << "the main window returns on the Results tab";
        EXPECT_TRUE(QTest::qWaitFor([this] { return page() == nullptr; }, 10000)) << "the page went";
        ui_testing::captureWindow(window.get(), picture);
    }
};

TEST_F(BenchmarkRunEndToEndTest, StartAllShowsLoadingThenColourSpaceSkipsOnceEscapeStops) {
    // The loading screen stays 2 s on the service's clock from the load request, however soon the
    // test has loaded.
    clock->held = true;
    click(part("startButton"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isVisible() && loadingShown(); }, 60000))
        << "the main window hides and the loading screen shows";
    ASSERT_TRUE(waitForTheLoadingMinimum()) << "the test loaded";
    clock->manual.advance(kLoadingMinimum - 1ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(clock->manual.pendingTimers(), 1u) << "the minimum is not over";
    EXPECT_TRUE(loadingShown()) << "the loading screen stays";
    clock->manual.advance(1ms);
    EXPECT_TRUE(QTest::qWaitFor([this] { return surfaceShown(); }, 60000)) << "the surface follows";
    clock->held = false;
    const std::size_t loadsBefore = logged("Executing loadTest");

    expectTheClearColour(QStringLiteral("benchmark_e2e_first_surface.png"));

    // Two presses of Space while the first test runs skip it once: the next test loads.
    pressOnPage("space space");
    ASSERT_TRUE(QTest::qWaitFor([this] { return loadingShown(); }, 30000)) << "the next test's loading screen";
    const QImage loadingShot = screenOfPage();
    loadingShot.save(QStringLiteral("benchmark_e2e_loading.png"));
    EXPECT_TRUE(near(loadingShot.pixelColor(20, 20), kPictureColour)) << "the loading picture is the background";
    EXPECT_FALSE(loadingText("testNameLabel").isEmpty());
    EXPECT_EQ(loadingText("loadingTextLabel"), QStringLiteral("Vantrel is loading"));
    auto* busy = loadingScreen()->findChild<QProgressBar*>(QStringLiteral("progressBar"));
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(busy->isVisible());
    EXPECT_EQ(busy->maximum(), 0) << "a busy bar";

    ASSERT_TRUE(QTest::qWaitFor([this] { return surfaceShown(); }, 60000));
    expectTheClearColour(QStringLiteral("benchmark_e2e_second_surface.png"));
    EXPECT_EQ(logged("Dispatching prepareNextTest"), 1u) << "one skip";
    EXPECT_GT(logged("Executing loadTest"), loadsBefore);

    pressOnPage("Escape");
    expectTheResultsTab(QStringLiteral("benchmark_e2e_stopped.png"));
    EXPECT_EQ(logged("Dispatching prepareNextTest"), 2u) << "the skip and the stop";
    EXPECT_EQ(logged("Unexpected skipTest"), 0u);
    EXPECT_EQ(logged("Unexpected stopTests"), 0u);
}

TEST_F(BenchmarkRunEndToEndTest, EscapeOnTheLoadingScreenDoesNothingAndThePointerLeavingStops) {
    // The held clock keeps the loading screen up until Escape has reached the page.
    clock->held = true;
    click(part("startButton"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return loadingShown(); }, 60000));
    QSignalSpy escapes(page()->findChild<QAction*>(QStringLiteral("stopAction")), &QAction::triggered);
    pressOnPage("Escape");
    ASSERT_TRUE(QTest::qWaitFor([&] { return escapes.count() == 1; }, 10000)) << "Escape reached the page";
    ASSERT_TRUE(waitForTheLoadingMinimum()) << "the test loaded";
    clock->held = false;
    clock->manual.advance(kLoadingMinimum);
    ASSERT_TRUE(QTest::qWaitFor([this] { return surfaceShown(); }, 60000)) << "the loading went on";
    EXPECT_EQ(logged("Dispatching prepareNextTest"), 0u);
    expectTheClearColour(QStringLiteral("benchmark_e2e_pointer_surface.png"));

    // Into the page, then out of it.
    const QRect area = page()->frameGeometry();
    xdotool({QStringLiteral("mousemove"), QString::number(area.center().x()), QString::number(area.center().y())});
    QTest::qWait(300);  // the X server's time to tell the page the pointer entered
    const QPoint outside = area.right() + 40 < 1920 ? QPoint(area.right() + 40, area.center().y())
                                                    : QPoint(area.center().x(), area.bottom() + 40);
    xdotool({QStringLiteral("mousemove"), QString::number(outside.x()), QString::number(outside.y())});
    expectTheResultsTab(QStringLiteral("benchmark_e2e_pointer_left.png"));
    EXPECT_EQ(logged("Dispatching prepareNextTest"), 1u) << "one stop";
}

} // namespace
