/*
 * Checks the splash screen's form, progress bar and messages, reaching its child widgets by object
 * name. Each test gets its own splash screen from the fixture, built after the English texts are
 * loaded. Two tests read properties of a window that is never shown; the last shows it and
 * measures the bar in a captured picture, so it is skipped on platforms other than xcb.
 */
#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

#include <ui/SplashScreen.h>
#include <ui/testing/UiDictionaryFixture.h>
#include <ui/testing/WindowCapture.h>

namespace {

class SplashTest : public ::testing::Test {
protected:
    // findChild gives null for an unknown name, so renaming a widget in the form makes the tests
    // that use the result crash.
    QProgressBar* bar() { return splash.findChild<QProgressBar*>(QStringLiteral("progressBar")); }
    QLabel* label(const char* name) { return splash.findChild<QLabel*>(QString::fromLatin1(name)); }

    // The texts are in place before the splash screen shows its first message.
    const bool textsLoaded = (ui_testing::loadEnglish(ui_testing::shellEnglish()), true);
    // Members are initialised in the order of declaration, so this one must stay below
    // textsLoaded.
    SplashScreen splash;
};

TEST_F(SplashTest, FormIsFramelessCentredAndStartsLoading) {
    EXPECT_EQ(splash.objectName(), QStringLiteral("SplashScreen"));
    EXPECT_EQ(splash.size(), QSize(960, 540));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(splash.geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
    for (const char* name : {"contentWidget", "logoWidget", "logoLabel", "widget_2", "widget_3", "widget",
                             "progressBar", "detailLabel", "messageLabel"}) {
        EXPECT_NE(splash.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    }
    EXPECT_EQ(label("logoLabel")->size(), QSize(244, 82));
    EXPECT_EQ(bar()->size(), QSize(722, 22));
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_EQ(bar()->maximum(), 1000);
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("Vantrel 5.0.1 - Loading..."));
    EXPECT_EQ(label("messageLabel")->text(), QStringLiteral("Loading..."));

    splash.setMessage(QStringLiteral("ConnectingToServer"), QStringLiteral("<b>detail</b>"));
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("Vantrel 5.0.1 - Connecting to server"));
    EXPECT_EQ(label("detailLabel")->text(), QStringLiteral("<b>detail</b>"));
    // Plain text keeps markup in a detail visible as characters instead of formatting it.
    EXPECT_EQ(label("detailLabel")->textFormat(), Qt::PlainText);
}

TEST_F(SplashTest, ProgressSwitchesBetweenValueAndBusy) {
    struct Step {
        double fraction;
        int maximum;
        int value;
    };
    // A negative fraction sets the maximum to 0, which Qt draws as a busy bar. The 0.25 after it
    // checks that the range of 1000 comes back.
    const Step steps[] = {{0.5, 1000, 500}, {-1.0, 0, -1}, {0.25, 1000, 250}, {1.0, 1000, 1000}};
    for (const Step& step : steps) {
        splash.setProgress(step.fraction);
        EXPECT_EQ(bar()->maximum(), step.maximum) << step.fraction;
        if (step.maximum != 0) {
            EXPECT_EQ(bar()->value(), step.value) << step.fraction;
        }
    }
}

TEST_F(SplashTest, SyncProgressShowsPercentAndMebibytesOnScreen) {
    if (!ui_testing::onXcb()) {
        GTEST_SKIP() << "needs the xcb platform";
    }
    splash.show();
    // The total comes before the amount done: 52428800 / 1048576 = 50 and 22020096 / 1048576 = 21.
    splash.setSyncProgress(0.421, 52428800, 22020096);
    EXPECT_EQ(label("messageLabel")->text(), QStringLiteral("Synchronizing files 42% (21 / 50 MB)"));
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("Vantrel 5.0.1 - Synchronizing files 42% (21 / 50 MB)"));
    EXPECT_EQ(bar()->value(), 421);

    const QImage shot = ui_testing::captureWindow(&splash, QStringLiteral("splash_sync_progress.png"));
    ASSERT_FALSE(shot.isNull());
    const qreal ratio = shot.devicePixelRatio();
    // The capture is in device pixels, so at ratio 2 the 722 wide bar covers 1444 of them.
    const QRect barRect(bar()->mapTo(&splash, QPoint(0, 0)) * ratio, bar()->size() * ratio);
    const int y = barRect.center().y();
    int chunk = 0;
    for (int x = barRect.left(); x <= barRect.right(); ++x) {
        chunk += shot.pixelColor(x, y) == QColor(0x54, 0xab, 0xe7);
    }
    const double filled = double(chunk) / barRect.width();
    // At ratio 1, 0.421 of 722 pixels is about 304; the tolerance accepts 297 to 310.
    EXPECT_NEAR(filled, 0.42, 0.01) << chunk << " of " << barRect.width() << " pixels";
}

} // namespace
