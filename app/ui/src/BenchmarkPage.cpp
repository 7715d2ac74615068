/*
 * Hosts a running benchmark test: a loading screen first, then the surface that the test draws on.
 * For each test startTest replaces the surface and the graphics context to suit the test's API and
 * passes the context to the service; showRenderSurface later brings the surface to the front and
 * sets running. That flag guards skip, stop, closing and leaving, and the first of them clears it,
 * so one shown test causes at most one such request. The context refers to the surface and must be
 * destroyed before it. A service has to be set before showRenderSurface is called, because the
 * skip and stop paths use it unchecked.
 */
#include "ui/BenchmarkPage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QX11Info>

#include <utility>

#include <service/BenchmarkService.h>
#include <testfw/contexts/DxBareGraphicsContext.h>
#include <testfw/contexts/DxWin32GraphicsContext.h>
#include <testfw/contexts/VulkanGraphicsContext.h>
#include <testfw/descriptor.h>

#include "ui/LoadingScreen.h"
#include "ui/contexts/GLFormat.h"
#include "ui/contexts/GLWidget.h"
#include "ui/contexts/QGraphicsContext.h"
#include "ui/display/DisplayControl.h"

namespace QtUI {

namespace {

const char* const kStyleSheet =
    "QWidget, #contentWidget, #controlPanel { background-color: #000000; }\n"
    "QLabel#topLine { background-color: #58AD25; }\n"
    "QProgressBar { border: none; text-align: left; background-color: #28475c; color: #FFFFFF; font-size: 14px; }\n"
    "QProgressBar::chunk { background-color: #4389b9; }\n"
    "QPushButton#skipButton { border-image: url(:/skip.png); }\n"
    "QPushButton#skipButton:hover { border-image: url(:/skip_hover.png); }\n"
    "QPushButton#stopButton { border-image: url(:/stop.png); }\n"
    "QPushButton#stopButton:hover { border-image: url(:/stop_hover.png); }\n";
const char* const kLogoRule = "QLabel#logoLabel { border-image: url(:/logo.png); }\n";
const char* const kRetinaLogoRule = "QLabel#logoLabel{ border-image: url(:/retina_logo.png) 0 0 0 0 stretch stretch; }";
// A template for one button: with "skip" for <name> it styles skipButton with retina_skip.png, and
// with retina_skip_hover.png under the pointer.
const char* const kRetinaButtonRules =
    "QPushButton#<name>Button     {         border-image: url(:/retina_<name>.png) 0 0 0 0 stretch stretch;     }"
    "         QPushButton#<name>Button:hover     {         border-image: url(:/retina_<name>_hover.png) 0 0 0 0 stretch "
    "stretch;     }";

constexpr int kKeepAwakeIntervalMs = 5000;
constexpr int kKeepAwakeKey = 73;

// The window a Direct3D or Vulkan test presents into. Qt paints nothing on it: a widget that paints
// on screen is asked for its paint engine at every expose, and QWidget's own answer warns.
class NativeSurface : public QWidget {
public:
    // The native window is made at `size` (see makeNativeSurface).
    NativeSurface(QWidget* parent, QSize size) : QWidget(parent) {
        // The size is set first, so that it is in place when the native window gets made.
        resize(size);
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        // Keeps Qt from filling the window with a background over the test's picture.
        setAttribute(Qt::WA_NoSystemBackground);
    }
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

BenchmarkPage::BenchmarkPage(std::shared_ptr<ServiceClock> loadingClock) {
    setObjectName(QStringLiteral("BenchmarkPage"));
    setWindowTitle(QStringLiteral("BenchmarkPage"));
    resize(1280, 720);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);

    // The actions are made before the control panel, whose buttons connect to them.
    stop = new QAction(QStringLiteral("stopTests"), this);
    stop->setObjectName(QStringLiteral("stopAction"));
    stop->setShortcut(QKeySequence(Qt::Key_Escape));
    skip = new QAction(QStringLiteral("skipTest"), this);
    skip->setObjectName(QStringLiteral("skipAction"));
    skip->setShortcut(QKeySequence(Qt::Key_Space));
    // A shortcut works only when its action belongs to a widget; adding both to the page makes
    // Escape and Space work while its window is active, even though the panel with the buttons is
    // hidden.
    addAction(stop);
    addAction(skip);
    connect(stop, &QAction::triggered, this, &BenchmarkPage::onStopTriggered);
    connect(skip, &QAction::triggered, this, &BenchmarkPage::onSkipTriggered);

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeControlPanel());
    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    layout->addWidget(stackedWidget);
    loadingScreen = new LoadingScreen(stackedWidget, std::move(loadingClock));
    loadingScreen->setObjectName(QStringLiteral("loadingScreen"));
    stackedWidget->addWidget(loadingScreen);

    keepAwakeTimer = new QTimer(this);
    keepAwakeTimer->setInterval(kKeepAwakeIntervalMs);
    connect(keepAwakeTimer, &QTimer::timeout, this, &BenchmarkPage::avoidSleep);
    keepAwakeTimer->start();
}

// A progress bar, skip and stop buttons and the logo above the test; hidden, kept for its buttons.
QWidget* BenchmarkPage::makeControlPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("controlPanel"));
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* column = new QVBoxLayout(panel);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout_3"));
    row->setSpacing(20);
    row->setContentsMargins(10, 10, 10, 10);
    column->addLayout(row);

    auto* progressBar = new QProgressBar(panel);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setFixedHeight(33);
    progressBar->setOrientation(Qt::Horizontal);
    progressBar->setRange(0, 100);
    progressBar->setValue(50);
    progressBar->setFormat(QString());
    row->addWidget(progressBar);
    // Read once, when the page is built: a later move to a screen of another density does not
    // change the pictures.
    const bool retina = devicePixelRatioF() > 1.0;
    const std::pair<const char*, QAction*> buttons[] = {{"skip", skip}, {"stop", stop}};
    for (const auto& [name, action] : buttons) {
        auto* button = new QPushButton(panel);
        button->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
        button->setFixedSize(90, 33);
        button->setIconSize(QSize(90, 33));
        if (retina) {
            // A widget's own style sheet wins over that of its parents, so these rules override
            // the page's rules for the same button.
            button->setStyleSheet(QString::fromLatin1(kRetinaButtonRules).replace(QStringLiteral("<name>"), QString::fromLatin1(name)));
        }
        // The click goes through the action, so that buttons and shortcuts share one path and its
        // check of running.
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        row->addWidget(button);
    }
    auto* logo = new QLabel(panel);
    logo->setObjectName(QStringLiteral("logoLabel"));
    logo->setFixedSize(244, 44);
    row->addWidget(logo);

    auto* topLine = new QLabel(panel);
    topLine->setObjectName(QStringLiteral("topLine"));
    topLine->setFixedHeight(4);
    topLine->hide();
    column->addWidget(topLine);

    // Set on the whole page, not only on the panel, so the black background also covers the area
    // around the test.
    setStyleSheet(QString::fromLatin1(kStyleSheet) + QString::fromLatin1(retina ? kRetinaLogoRule : kLogoRule));
    panel->hide();
    return panel;
}

// The context refers to the surface: it goes first. A page deleted while visible gets no hide
// event of its own, so the display control is left here.
BenchmarkPage::~BenchmarkPage() {
    ui_display::DisplayControl::instance().leaveKeepAwake();
    context.reset();
    delete renderWidget;
}

void BenchmarkPage::setBenchmarkService(BenchmarkService* benchmarkService) {
    service = benchmarkService;
}

// Runs in a fixed order: show the loading screen, drop the previous test's context and surface,
// make new ones, and ask the service to load. The test's picture stays hidden until
// showRenderSurface is called.
void BenchmarkPage::startTest(const std::string& testId, const std::string& picture, const tfw::Graphics& graphics,
                              QThread* serviceThread) {
    // From here until showRenderSurface, skip and stop requests are ignored, because no test is on
    // screen yet.
    running = false;
    loadingScreen->setTest(QString::fromStdString(testId), QString::fromStdString(picture));
    stackedWidget->setCurrentWidget(loadingScreen);
    if (graphics.fullscreen) {
        setCursor(Qt::BlankCursor);
        show();
        showFullScreen();
    } else {
        setCursor(Qt::ArrowCursor);
        show();
    }
    // Paints at once instead of waiting for the event loop, so the loading screen is visible
    // during the work that follows on this thread.
    repaint();
    setFocus();

    if (renderWidget) {
        // Removing a widget from the stack does not delete it, hence the separate delete; the
        // context goes in between because it still refers to the widget.
        stackedWidget->removeWidget(renderWidget);
    }
    context.reset();
    delete renderWidget;
    renderWidget = nullptr;

    // The first listed version decides the API, and a test that lists none is treated as an OpenGL
    // test.
    const int api = graphics.versions.empty() ? tfw::ApiDefinition::GL : graphics.versions.front().type;
    if (api == tfw::ApiDefinition::DX) {
        renderWidget = makeNativeSurface();
        auto direct3d = std::make_unique<DxWin32GraphicsContext>(static_cast<unsigned long>(renderWidget->winId()));
        // A device that could not be made is never lent: the test fails cleanly without one.
        if (direct3d->init(graphics.deviceid, graphics.config.vsync)) {
            // After a failed init the context stays null and the new object is destroyed at the
            // end of this block, while the surface remains. loadTest then receives a null context.
            context = std::move(direct3d);
        }
    } else if (api == tfw::ApiDefinition::DX12) {
        renderWidget = makeNativeSurface();
        // The list cannot be empty here, since an empty one was taken as OpenGL.
        const auto& version = graphics.versions.front();
        context = std::make_unique<DxBareGraphicsContext>(static_cast<unsigned long>(renderWidget->winId()),
                                                          version.major, version.minor);
    } else if (api == tfw::ApiDefinition::VULKAN) {
        renderWidget = makeNativeSurface();
        context = std::make_unique<X11VulkanGraphicsContext>(static_cast<unsigned long>(renderWidget->winId()),
                                                             QX11Info::display());
    } else if (api != tfw::ApiDefinition::METAL) {
        // Takes OpenGL and whatever API has no branch of its own. Metal is the exception: it gets
        // neither surface nor context, so loadTest receives null.
        auto* widget = new GLWidget(makeGLFormat(graphics), stackedWidget);
        stackedWidget->addWidget(widget);
        // Brings the widget forward, and so shows it, before its context is handed over; the
        // loading screen is put back in front before this method returns.
        stackedWidget->setCurrentWidget(widget);
        if (serviceThread) {
            // An OpenGL context can be current on only one thread at a time, so it is given to the
            // thread that will draw. Without a service thread it stays on this one.
            widget->handOverContext(serviceThread);
        }
        context = std::make_unique<QGraphicsContext>(widget);
        renderWidget = widget;
    }
    stackedWidget->setCurrentWidget(loadingScreen);

    // Qt's widget sizes are in logical pixels and the test gets device pixels: a page of 1280x720
    // at ratio 2 loads the test at 2560x1440.
    const int ratio = static_cast<int>(devicePixelRatio());
    if (service) {
        // The service gets a plain pointer. The page keeps ownership and destroys the context at
        // the next startTest or with itself, so the service must be done with it by then.
        service->loadTest(context.get(), width() * ratio, height() * ratio);
    }
}

// A native child for the interfaces that draw into a window of their own; it covers the page.
// Its window is made at the page's size while it is still hidden behind the loading screen: Qt
// sizes the window of a hidden widget only when it is shown, and the test makes its swap chain
// at the size the window has when it loads.
QWidget* BenchmarkPage::makeNativeSurface() {
    auto* surface = new NativeSurface(stackedWidget, size());
    surface->setObjectName(QStringLiteral("nativeSurface"));
    // Adding does not change the current page, since the stack already holds the loading screen,
    // so the surface stays hidden for now.
    stackedWidget->addWidget(surface);
    return surface;
}

void BenchmarkPage::showRenderSurface() {
    if (renderWidget) {
        // A page of the stack that is not current may still have an old size, so it is matched to
        // the stack before it is shown.
        renderWidget->resize(stackedWidget->size());
        stackedWidget->setCurrentWidget(renderWidget);
    }
    // Set even when there is no surface, so a test without one can still be skipped or stopped.
    running = true;
}

void BenchmarkPage::onSkipTriggered() {
    if (running) {
        // Cleared before the call, so a repeated key press, or one handled while the service is
        // still busy, does not skip a second test.
        running = false;
        service->skipTest();
    }
}

void BenchmarkPage::onStopTriggered() {
    if (running) {
        running = false;
        service->stopTests();
    }
}

// Tells the caller whether a stop was requested; closeEvent uses the answer to decide whether the
// page may close.
bool BenchmarkPage::stopRunning() {
    if (!running) {
        return false;
    }
    running = false;
    service->stopTests();
    return true;
}

void BenchmarkPage::avoidSleep() {
    // Posted events belong to Qt, which deletes them after delivery, so they must come from new.
    // They go to this page itself through the event queue, as a press followed by its release.
    QApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, kKeepAwakeKey, Qt::NoModifier, QString()));
    QApplication::postEvent(this, new QKeyEvent(QEvent::KeyRelease, kKeepAwakeKey, Qt::NoModifier, QString()));
}

// The first close during a running test only stops the tests and keeps the page open. running is
// false afterwards, so the next close goes through.
void BenchmarkPage::closeEvent(QCloseEvent* event) {
    if (stopRunning()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void BenchmarkPage::leaveEvent(QEvent* event) {
    // The pointer leaving the page also stops a running test. The result is not needed, as there
    // is nothing to refuse here.
    stopRunning();
    disconnect(keepAwakeTimer, &QTimer::timeout, this, &BenchmarkPage::avoidSleep);
    QWidget::leaveEvent(event);
}

// Paired with hideEvent, so the display is kept awake only while the page is shown. A page that is
// hidden and then deleted calls leaveKeepAwake twice, once there and once in the destructor.
void BenchmarkPage::showEvent(QShowEvent* event) {
    ui_display::DisplayControl::instance().enterKeepAwake();
    QWidget::showEvent(event);
}

void BenchmarkPage::hideEvent(QHideEvent* event) {
    ui_display::DisplayControl::instance().leaveKeepAwake();
    QWidget::hideEvent(event);
}

} // namespace QtUI
