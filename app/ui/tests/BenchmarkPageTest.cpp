#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QProgressBar>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStackedWidget>
#include <QTest>
#include <QThread>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <d3dref/system.h>
#include <service/testing/ManualClock.h>
#include <ngl/ngl_table.h>
#include <ngl/testing/driver_context.h>
#include <ngl/vulkan/vk_backend.h>
#include <testfw/contexts/VulkanGraphicsContext.h>
#include <testfw/descriptor.h>

#include <ui/BenchmarkPage.h>
#include <ui/LoadingScreen.h>
#include <ui/contexts/GLWidget.h>
#include <ui/testing/ScriptedBenchmarkService.h>
#include <ui/testing/UiDictionaryFixture.h>
#include <ui/testing/WindowCapture.h>

namespace {

tfw::Graphics graphicsFor(tfw::ApiDefinition::Type type) {
    tfw::Graphics graphics;
    graphics.versions.push_back(tfw::ApiDefinition(type, 4, 3));
    return graphics;
}

// What `xset q` shows of the screen saver and DPMS: "timeout <seconds>; DPMS <state>", where the
// state is "Enabled", "Disabled" or "absent" (the test server has no DPMS extension).
QString xsetSaverAndDpms() {
    QProcess xset;
    xset.start(QStringLiteral("xset"), {QStringLiteral("q")});
    if (!xset.waitForFinished(10000) || xset.exitCode() != 0)
        return QStringLiteral("xset failed");
    const QString out = QString::fromLocal8Bit(xset.readAllStandardOutput());
    const QString timeout = QRegularExpression(QStringLiteral("timeout:\\s+(\\d+)")).match(out).captured(1);
    QString dpms = QRegularExpression(QStringLiteral("DPMS is (\\w+)")).match(out).captured(1);
    if (out.contains(QStringLiteral("does not have the DPMS Extension")))
        dpms = QStringLiteral("absent");
    return QStringLiteral("timeout %1; DPMS %2").arg(timeout, dpms);
}

void runXset(const QStringList& arguments) {
    QProcess::execute(QStringLiteral("xset"), arguments);
}

class BenchmarkPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui_testing::loadEnglish({{QStringLiteral("IsLoading"), QStringLiteral("%s is loading")}});
        page.setBenchmarkService(&service);
    }
    void start(tfw::ApiDefinition::Type type) {
        // The OpenGL context stays on this thread: no command thread runs here to give it back.
        page.startTest("gl_5_high", "/nonexistent.png", graphicsFor(type), QThread::currentThread());
    }
    QStackedWidget* stack() { return page.findChild<QStackedWidget*>(QStringLiteral("stackedWidget")); }

    ui_testing::ScriptedBenchmarkService service;
    // The loading screen's seconds, moved on by hand.
    const std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QtUI::BenchmarkPage page{clock};
};

TEST_F(BenchmarkPageTest, LoadTestGetsTheContextOfTheFirstInterface) {
    struct Case {
        const char* name;
        tfw::ApiDefinition::Type type;
        const char* expected;
    };
    static const Case kCases[] = {
        {"Metal gets nothing", tfw::ApiDefinition::METAL, "loadTest null 1280 720"},
        {"OpenGL", tfw::ApiDefinition::GL, "loadTest context 1280 720"},
        {"Vulkan", tfw::ApiDefinition::VULKAN, "loadTest context 1280 720"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        service.clearCalls();
        start(c.type);
        EXPECT_EQ(service.calls(), std::vector<std::string>{c.expected});
        EXPECT_EQ(stack()->currentWidget(), page.findChild<LoadingScreen*>()) << "loading screen in front";
    }
}

// A Direct3D 11 device or swap chain that cannot be made is never lent: the test loads with no
// context, as a Metal one, and the next test starts normally.
TEST_F(BenchmarkPageTest, FailedDirect3D11ContextIsNotLent) {
    struct Case {
        const char* name;
        bool adapter;
        bool faultOnDevice;
    };
    // The native child is no window the reference machine knows, so even with an adapter and no
    // fault the swap chain is refused.
    static const Case kCases[] = {
        {"no adapter", false, false},
        {"device creation fails", true, true},
        {"swap chain refused", true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        d3dref::resetSystem();
        if (c.adapter) {
            d3dref::setSystem({{d3dref::AdapterDesc{}}});
        }
        if (c.faultOnDevice) {
            d3dref::injectFault(d3dref::Call::D3D11CreateDevice, E_OUTOFMEMORY);
        }
        service.clearCalls();
        start(tfw::ApiDefinition::DX);
        EXPECT_EQ(service.calls(), std::vector<std::string>{"loadTest null 1280 720"});
        page.showRenderSurface();
        EXPECT_EQ(stack()->currentWidget(), page.findChild<QWidget*>(QStringLiteral("nativeSurface")));

        start(tfw::ApiDefinition::GL);
        EXPECT_EQ(service.calls().back(), "loadTest context 1280 720") << "the next test";
    }
    d3dref::resetSystem();
}

// The surface is made at the size the page was given, which a long name on the loading screen
// (an off-screen test's) does not widen.
TEST_F(BenchmarkPageTest, TheLoadingScreenKeepsThePageAtItsSizeForLongNames) {
    ui_testing::loadEnglish({
        {QStringLiteral("IsLoading"), QStringLiteral("%s is loading")},
        {QStringLiteral("gl_5_normal_off"), QStringLiteral("OpenGL Scene 5 Normal Offscreen of a Very Long Name")},
        {QStringLiteral("gl_5_normal"), QStringLiteral("OpenGL Scene 5 Normal")},
        {QStringLiteral("TestLoading"), QStringLiteral("This test will display a mosaic render of the %s scene.")},
    });
    page.resize(640, 360);
    page.startTest("gl_5_normal_off", "/nonexistent.png", graphicsFor(tfw::ApiDefinition::METAL),
                   QThread::currentThread());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(page.size(), QSize(640, 360));
    EXPECT_EQ(service.calls(), std::vector<std::string>{"loadTest null 640 360"});
}

// A long load says so on the loading screen whatever surface the page makes behind it: the
// OpenGL widget comes to the front for a moment while its context is made, the Vulkan window
// stays behind.
TEST_F(BenchmarkPageTest, ALongLoadSaysSoWhateverSurfaceIsMadeBehindTheScreen) {
    ui_testing::loadEnglish({{QStringLiteral("IsLoading"), QStringLiteral("%s is loading")},
                             {QStringLiteral("WarmingUp"), QStringLiteral("Preparing the scene: %1 s")}});
    static const std::pair<const char*, tfw::ApiDefinition::Type> kSurfaces[] = {
        {"OpenGL", tfw::ApiDefinition::GL}, {"Vulkan", tfw::ApiDefinition::VULKAN}};
    for (const auto& [name, type] : kSurfaces) {
        SCOPED_TRACE(name);
        start(type);
        auto* line = page.findChild<QLabel*>(QStringLiteral("loadingTextLabel"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), QStringLiteral("Vantrel is loading"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        ui_testing::settle();
        clock->advance(std::chrono::seconds(LoadingScreen::kExplainAfterSeconds));
        ui_testing::settle();
        EXPECT_EQ(line->text(), QStringLiteral("Preparing the scene: 3 s"));
    }
}

TEST_F(BenchmarkPageTest, SecondTestReplacesTheFirstSurface) {
    start(tfw::ApiDefinition::GL);
    start(tfw::ApiDefinition::GL);
    EXPECT_EQ(page.findChildren<GLWidget*>().size(), 1);
    start(tfw::ApiDefinition::METAL);
    EXPECT_TRUE(page.findChildren<GLWidget*>().isEmpty());
}

TEST_F(BenchmarkPageTest, VulkanSurfaceIsANativeChildCoveringThePage) {
    start(tfw::ApiDefinition::VULKAN);
    page.showRenderSurface();
    auto* surface = page.findChild<QWidget*>(QStringLiteral("nativeSurface"));
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->testAttribute(Qt::WA_NativeWindow));
    EXPECT_EQ(stack()->currentWidget(), surface);
    EXPECT_EQ(surface->size(), page.size());
}

// Qt's warnings while the native surface is exposed and repainted: a widget that paints on screen
// without a paint engine of its own gets one each time.
std::vector<std::string> warningsWhileRepainting(QWidget& page, QWidget& surface) {
    static std::vector<std::string>* warnings = nullptr;
    std::vector<std::string> caught;
    warnings = &caught;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        warnings->push_back(text.toStdString());
    });
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    for (int i = 0; i < 3; ++i) {
        surface.repaint();
        page.resize(page.size() + QSize(8, 8));
        QTest::qWait(50);  // the X server's time to answer the resize with an expose
    }
    qInstallMessageHandler(previous);
    warnings = nullptr;
    return caught;
}

TEST_F(BenchmarkPageTest, TheVulkanSurfaceIsExposedAndRepaintedWithoutQtWarnings) {
    start(tfw::ApiDefinition::VULKAN);
    page.showRenderSurface();
    auto* surface = page.findChild<QWidget*>(QStringLiteral("nativeSurface"));
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->testAttribute(Qt::WA_PaintOnScreen));
    EXPECT_EQ(surface->paintEngine(), nullptr);
    EXPECT_EQ(warningsWhileRepainting(page, *surface), std::vector<std::string>{});
}

// The window the Vulkan context draws into, as the X server sees it: a mapped child window of
// the page with the page's size.
TEST_F(BenchmarkPageTest, XwininfoSeesTheVulkanSurfaceAsAMappedChildOfThePage) {
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "xwininfo (x11-utils) is not installed";
    start(tfw::ApiDefinition::VULKAN);
    page.showRenderSurface();
    auto* surface = page.findChild<QWidget*>(QStringLiteral("nativeSurface"));
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const auto xwininfo = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("xwininfo"), arguments);
        process.waitForFinished(10000);
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    };
    const QString surfaceId = QStringLiteral("0x%1").arg(surface->winId(), 0, 16);
    const QString size = QStringLiteral("%1x%2+").arg(page.width()).arg(page.height());
    const QRegularExpression line(QStringLiteral("^\\s*%1 .*\\s%2").arg(QRegularExpression::escape(surfaceId), size),
                                  QRegularExpression::MultilineOption);
    QString tree;
    const bool listed = QTest::qWaitFor([&] {
        tree = xwininfo({QStringLiteral("-tree"), QStringLiteral("-id"), QStringLiteral("0x%1").arg(page.winId(), 0, 16)});
        return line.match(tree).hasMatch();
    });
    EXPECT_TRUE(listed) << tree.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return xwininfo({QStringLiteral("-id"), surfaceId}).contains(QStringLiteral("Map State: IsViewable"));
    }));
}

// The test makes its swap chain while the loading screen still covers the surface: the window
// must have the page's size then, and follow the page afterwards.
TEST_F(BenchmarkPageTest, TheVulkanWindowHasThePageSizeWhileTheTestLoadsAndFollowsIt) {
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "xwininfo (x11-utils) is not installed";
    start(tfw::ApiDefinition::VULKAN);
    auto* surface = page.findChild<QWidget*>(QStringLiteral("nativeSurface"));
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(stack()->currentWidget(), surface) << "still loading";
    const auto windowSize = [surface] {
        QProcess process;
        process.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QStringLiteral("0x%1").arg(surface->winId(), 0, 16)});
        process.waitForFinished(10000);
        const QString info = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QRegularExpression width(QStringLiteral("Width: (\\d+)"));
        const QRegularExpression height(QStringLiteral("Height: (\\d+)"));
        return QSize(width.match(info).captured(1).toInt(), height.match(info).captured(1).toInt());
    };
    EXPECT_EQ(windowSize(), page.size());

    page.showRenderSurface();
    page.resize(800, 450);
    ui_testing::settle();
    EXPECT_EQ(surface->size(), page.size());
    QSize shown;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        shown = windowSize();
        return shown == QSize(800, 450);
    })) << shown.width() << "x" << shown.height();
}

// A Vulkan test's frames through the graphics layer into the page's surface, the page resized by
// the user between them: the swap chain follows the window and the page shows the frame all over,
// with the validation layer watching.
TEST_F(BenchmarkPageTest, TheSwapChainOfAVulkanRunFollowsTheResizedPage) {
    start(tfw::ApiDefinition::VULKAN);
    auto* context = dynamic_cast<X11VulkanGraphicsContext*>(service.lastContext);
    ASSERT_NE(context, nullptr);
    page.showRenderSurface();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    VULKAN::RegisterVulkanBackend();
    NGL_context_descriptor descriptor;
    descriptor.m_api = NGL_VULKAN;
    descriptor.m_enable_validation = true;
    descriptor.m_system_color_buffer_readable = true;
    descriptor.m_system_width = page.width();
    descriptor.m_system_height = page.height();
    descriptor.m_handles = {context->display(), reinterpret_cast<void*>(context->window())};
    descriptor.m_log_function = ngl::testing::DriverContext::LogFunction();
    ASSERT_TRUE(::CreateContext(descriptor));
    ::CustomAction(0, 201);  // the screen clears to green
    NGL_job_descriptor job;
    NGL_attachment screen;
    screen.m_texture = 0;
    screen.m_load_action = NGL_LOAD_CLEAR;
    screen.m_store_action = NGL_STORE_KEEP;
    job.m_attachments = {screen};
    job.m_subpasses = {{"clear", {NGL_COLOR_ATTACHMENT}}};
    job.m_load_shader_callback = [](const NGL_job_descriptor&, uint32_t, uint32_t, NGL_shader_source*,
                                    std::vector<NGL_shader_uniform>&) {};
    const uint32_t clear = ::GenJob(job);
    // One frame; answers the size of the swap-chain image it drew.
    const auto frame = [clear] {
        ::BeginCommandBuffer(0);
        ::Begin(clear, 0);
        ::End(clear);
        ::EndCommandBuffer(0);
        ::SubmitCommandBuffer(0);
        ::Finish();
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(::GetTextureContent(0, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &pixels));
        ::CustomAction(0, -1);
        return QSize(static_cast<int>(width), static_cast<int>(height));
    };
    EXPECT_EQ(frame(), page.size());

    page.resize(800, 456);
    QTest::qWait(100);  // the X server's time to resize the window before the next image
    // The swap chain sees the change at its next image and is made again for the one after.
    QSize drawn = frame();
    if (drawn != page.size())
        drawn = frame();
    EXPECT_EQ(drawn, QSize(800, 456));
    QTest::qWait(100);  // the X server's time to show the presented image before it is read back
    const QRect area(page.mapToGlobal(QPoint(0, 0)), page.size());
    const QImage shown =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    for (const QPoint& at : {QPoint(2, 2), QPoint(797, 2), QPoint(400, 228), QPoint(2, 453), QPoint(797, 453)})
        EXPECT_EQ(shown.pixelColor(at), QColor(Qt::green)) << at.x() << ", " << at.y();

    ::DestroyContext();
    EXPECT_EQ(ngl::testing::DriverContext::Complaints(), std::vector<std::string>{});
}

TEST_F(BenchmarkPageTest, EachLoadedTestAcceptsOneSkipOrStop) {
    start(tfw::ApiDefinition::METAL);
    page.stopAction()->trigger();
    page.skipAction()->trigger();
    EXPECT_EQ(service.count("stopTests") + service.count("skipTest"), 0u) << "nothing while loading";

    page.showRenderSurface();
    page.skipAction()->trigger();
    page.skipAction()->trigger();
    page.stopAction()->trigger();
    EXPECT_EQ(service.count("skipTest"), 1u);
    EXPECT_EQ(service.count("stopTests"), 0u);

    start(tfw::ApiDefinition::METAL);
    page.showRenderSurface();
    page.stopAction()->trigger();
    page.stopAction()->trigger();
    EXPECT_EQ(service.count("stopTests"), 1u);
}

TEST_F(BenchmarkPageTest, KeysReachTheActions) {
    start(tfw::ApiDefinition::METAL);
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(service.count("stopTests"), 0u) << "Esc on the loading screen";
    page.showRenderSurface();
    QTest::keyClick(&page, Qt::Key_Space);
    QTest::keyClick(&page, Qt::Key_Space);
    EXPECT_EQ(service.count("skipTest"), 1u);
}

TEST_F(BenchmarkPageTest, HiddenControlPanelButtonsTriggerTheActions) {
    auto* panel = page.findChild<QWidget*>(QStringLiteral("controlPanel"));
    ASSERT_NE(panel, nullptr);
    start(tfw::ApiDefinition::METAL);
    page.showRenderSurface();
    EXPECT_FALSE(panel->isVisible()) << "never shown";
    EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("topLine"))->isVisibleTo(panel));
    auto* progress = page.findChild<QProgressBar*>(QStringLiteral("progressBar"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->value(), 50);
    EXPECT_EQ(progress->text(), QString());
    EXPECT_TRUE(page.styleSheet().contains(QStringLiteral("QLabel#logoLabel { border-image: url(:/logo.png); }")));

    page.findChild<QPushButton*>(QStringLiteral("skipButton"))->click();
    EXPECT_EQ(service.count("skipTest"), 1u);
    start(tfw::ApiDefinition::METAL);
    page.showRenderSurface();
    page.findChild<QPushButton*>(QStringLiteral("stopButton"))->click();
    EXPECT_EQ(service.count("stopTests"), 1u);
}

TEST_F(BenchmarkPageTest, CloseWhileRunningIsRefusedAndStops) {
    start(tfw::ApiDefinition::METAL);
    page.showRenderSurface();
    EXPECT_FALSE(page.close());
    EXPECT_TRUE(page.isVisible());
    EXPECT_EQ(service.count("stopTests"), 1u);
    EXPECT_TRUE(page.close()) << "nothing runs any more";
    EXPECT_EQ(service.count("stopTests"), 1u);
}

TEST_F(BenchmarkPageTest, PointerLeavingStopsTheRun) {
    start(tfw::ApiDefinition::METAL);
    page.showRenderSurface();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&page, &leave);
    EXPECT_EQ(service.count("stopTests"), 1u);
}

TEST_F(BenchmarkPageTest, XsetShowsSaverAndDpmsSuspendedWhileShownThenAsBefore) {
    if (QStandardPaths::findExecutable(QStringLiteral("xset")).isEmpty())
        GTEST_SKIP() << "xset (x11-xserver-utils) is not installed";
    struct Case {
        const char* name;
        QStringList saver;
    };
    const Case kCases[] = {
        {"saver on", {QStringLiteral("s"), QStringLiteral("600"), QStringLiteral("600")}},
        {"saver off by the user", {QStringLiteral("s"), QStringLiteral("off")}},
        {"short timeout", {QStringLiteral("s"), QStringLiteral("37"), QStringLiteral("600")}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        runXset(c.saver);
        const QString before = xsetSaverAndDpms();
        ASSERT_TRUE(before.startsWith(QStringLiteral("timeout "))) << before.toStdString();
        start(tfw::ApiDefinition::METAL);
        ASSERT_TRUE(page.isVisible());
        const QString shown = xsetSaverAndDpms();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("timeout 0; "))) << shown.toStdString();
        EXPECT_FALSE(shown.endsWith(QStringLiteral("Enabled"))) << shown.toStdString();
        page.hide();
        EXPECT_EQ(xsetSaverAndDpms(), before);
    }
    runXset({QStringLiteral("s"), QStringLiteral("600"), QStringLiteral("600")});
}

} // namespace
