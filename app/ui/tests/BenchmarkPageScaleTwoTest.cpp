// The page at scale 2: the test loads at the page's size in device pixels.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QPushButton>
#include <QThread>

#include <testfw/descriptor.h>

#include <ui/BenchmarkPage.h>
#include <ui/testing/ScriptedBenchmarkService.h>
#include <ui/testing/UiDictionaryFixture.h>

namespace {

// Read when the application starts, so it is set before main.
const bool kScaleTwo = qputenv("QT_SCALE_FACTOR", QByteArray("2"));

TEST(BenchmarkPageScaleTwoTest, LoadTestGetsTheSizeInDevicePixels) {
    // If the variable could not be set, the page would run at another scale and the sizes below
    // would mean nothing.
    ASSERT_TRUE(kScaleTwo);
    ui_testing::loadEnglish({{QStringLiteral("IsLoading"), QStringLiteral("%s is loading")}});
    ui_testing::ScriptedBenchmarkService service;
    QtUI::BenchmarkPage page;
    page.setBenchmarkService(&service);
    // The page's own size stays in logical pixels; the load gets it times the ratio, 1280 x 2 =
    // 2560 and 720 x 2 = 1440.
    ASSERT_EQ(page.size(), QSize(1280, 720));

    struct Case {
        const char* name;
        tfw::ApiDefinition::Type type;
        const char* expected;
    };
    static const Case kCases[] = {
        {"OpenGL", tfw::ApiDefinition::GL, "loadTest context 2560 1440"},
        {"Metal", tfw::ApiDefinition::METAL, "loadTest null 2560 1440"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tfw::Graphics graphics;
        graphics.versions.push_back(tfw::ApiDefinition(c.type, 4, 3));
        // One service and one page serve both cases. The whole call list is compared, so calls
        // left from the case before would fail the next one.
        service.clearCalls();
        page.startTest("gl_5_high", "/nonexistent.png", graphics, QThread::currentThread());
        EXPECT_EQ(page.devicePixelRatio(), 2);
        EXPECT_EQ(service.calls(), std::vector<std::string>{c.expected});
    }
}

// The pictures are chosen when the page is built: no service is set and no test started here.
TEST(BenchmarkPageScaleTwoTest, ControlPanelTakesTheLargePictures) {
    QtUI::BenchmarkPage page;
    EXPECT_TRUE(page.styleSheet().contains(
        QStringLiteral("QLabel#logoLabel{ border-image: url(:/retina_logo.png) 0 0 0 0 stretch stretch; }")));
    // The large logo's path does not contain this text, since "retina_" stands between the slash
    // and "logo".
    EXPECT_FALSE(page.styleSheet().contains(QStringLiteral(":/logo.png")));
    for (const char* name : {"skip", "stop"}) {
        SCOPED_TRACE(name);
        const QString button = QString::fromLatin1(name);
        const auto* widget = page.findChild<QPushButton*>(button + QStringLiteral("Button"));
        ASSERT_NE(widget, nullptr);
        // The text is compared exactly, runs of spaces included. For "skip" each %1 becomes skip,
        // giving skipButton, retina_skip.png and retina_skip_hover.png.
        EXPECT_EQ(widget->styleSheet(),
                  QStringLiteral("QPushButton#%1Button     {         border-image: url(:/retina_%1.png) 0 0 0 0 stretch stretch;     }"
                                 "         QPushButton#%1Button:hover     {         border-image: url(:/retina_%1_hover.png) 0 0 0 0 "
                                 "stretch stretch;     }")
                      .arg(button));
    }
}

} // namespace
