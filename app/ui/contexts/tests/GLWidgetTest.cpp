// The OpenGL widget and its context on a real X server: a worker thread renders into the widget
// while the user-interface thread resizes and repaints, and never makes the context current.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <ui/contexts/GLFormat.h>
#include <ui/contexts/GLWidget.h>
#include <ui/contexts/QGraphicsContext.h>
#include <ui/testing/LogCapture.h>
#include <ui/testing/WindowCapture.h>

namespace {

using tfw::ApiDefinition;

// Counts the events the user-interface thread handles while the widget's context is current on
// that thread.
class CurrentContextWatch : public QObject {
public:
    // A filter on the application object sees the events of objects on the main thread before
    // their receivers do. Events delivered on a worker thread do not pass through it.
    explicit CurrentContextWatch(GLWidget* widget) : widget_(widget) { qApp->installEventFilter(this); }
    ~CurrentContextWatch() override { qApp->removeEventFilter(this); }
    int count() const { return count_; }
    int events() const { return events_; }

protected:
    bool eventFilter(QObject*, QEvent*) override {
        // Counted as well, so that a zero in count_ can be told from a watch that saw no events.
        ++events_;
        // The first test keeps "nothing is current" from matching a widget whose handle is null.
        if (QOpenGLContext::currentContext() && QOpenGLContext::currentContext() == widget_->context()->contextHandle())
            ++count_;
        // False passes the event on to its receiver; the watch only observes.
        return false;
    }

private:
    GLWidget* widget_;
    int count_ = 0;
    int events_ = 0;
};

// Red rises and green falls by 2 a frame: frame 70 is (140, 115, 128) and frame 99 is (198, 57,
// 128). Frames must stay within 0 to 127, because at 128 red would be 256, outside QColor's range.
QColor frameColour(int frame) {
    return QColor(frame * 2, 255 - frame * 2, 128);
}

// Allows 2 per channel for rounding on the way to the screen. Neighbouring frames differ by
// exactly 2 and so also match; two frames apart is a difference of 4 and does not.
bool closeTo(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

// Grabs from the whole screen (window 0) at the widget's global position and not from the widget,
// so the pixels are the ones on display, including whatever lies on top.
QColor centreOnScreen(QWidget* widget, const QString& saveAs) {
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height()).toImage();
    if (!saveAs.isEmpty())
        shot.save(saveAs);
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

class GLWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ui_testing::onXcb())
            GTEST_SKIP() << "needs the xcb platform";
        tfw::Graphics graphics;
        graphics.versions = {ApiDefinition(ApiDefinition::GL, 4, 5)};
        graphics.config.red_size = 8;
        graphics.config.green_size = 8;
        graphics.config.blue_size = 8;
        graphics.config.depth_size = 24;
        window_ = std::make_unique<QWidget>();
        window_->resize(480, 320);
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The window is the parent and deletes the widget, so widget_ dangles once TearDown has
        // reset window_.
        widget_ = new GLWidget(makeGLFormat(graphics), window_.get());
        layout->addWidget(widget_);
        window_->show();
        // The widget becomes initialised on its first paint event, which a window that is not
        // exposed does not get.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        ui_testing::settle();
    }
    // Runs after a skipped SetUp too; window_ is null then and the reset does nothing.
    void TearDown() override { window_.reset(); }

    std::unique_ptr<QWidget> window_;
    GLWidget* widget_ = nullptr;
};

TEST_F(GLWidgetTest, ContextAnswersTheWidgetsFormat) {
    QGraphicsContext context(widget_);
    ASSERT_TRUE(context.isValid());
    EXPECT_EQ(context.type(), GraphicsContext::CONTEXT_GL);
    EXPECT_EQ(context.majorVersion(), 4);
    EXPECT_EQ(context.minorVersion(), 5);
    EXPECT_TRUE(context.hasFlag(GraphicsContext::FLAG_CORE_PROFILE));
    EXPECT_FALSE(context.hasFlag(GraphicsContext::FLAG_COMPATIBILITY_PROFILE));
    EXPECT_FALSE(context.hasFlag(GraphicsContext::FLAG_DEBUG));
    // hasFlag compares for equality and does not test bits, so the combination is refused even
    // though the core profile alone is accepted.
    EXPECT_FALSE(context.hasFlag(GraphicsContext::FLAG_CORE_PROFILE | GraphicsContext::FLAG_COMPATIBILITY_PROFILE));
    EXPECT_TRUE(widget_->isInitialized());
}

TEST_F(GLWidgetTest, FirstPaintInitialisesOnceAndPaintsNothing) {
    auto window = std::make_unique<QWidget>();
    auto* widget = new GLWidget(QGLFormat(), window.get());
    // The fixture's widget has had its first paint already, so a new one is used, and the spy has
    // to listen before the window is shown.
    QSignalSpy initialised(widget, &GLWidget::glInitialized);
    EXPECT_FALSE(widget->isInitialized());
    window->resize(200, 200);
    widget->resize(200, 200);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Further paints meet the initialized guard in paintEvent, so the signal count stays at one.
    for (int i = 0; i < 3; ++i) {
        widget->repaint();
        ui_testing::settle();
    }
    EXPECT_TRUE(widget->isInitialized());
    EXPECT_EQ(initialised.count(), 1);
}

TEST_F(GLWidgetTest, DestructorWritesNothingToTheDebugLog) {
    // Static because only a lambda without captures converts to a QtMessageHandler. It outlives
    // the test body, hence the clear before use.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtDebugMsg)
            messages << text;
    });
    delete new GLWidget(QGLFormat(), window_.get());
    qInstallMessageHandler(previous);
    EXPECT_FALSE(messages.contains(QStringLiteral("~GLWidget()"))) << messages.join('|').toStdString();
}

TEST_F(GLWidgetTest, WrongThreadIsRefusedInsteadOfAborting) {
    ui_testing::LogCapture log;
    QGraphicsContext context(widget_);
    // On the application's thread, doneCurrent has nothing to hand back.
    EXPECT_TRUE(context.doneCurrent());
    EXPECT_EQ(widget_->context()->contextHandle()->thread(), qApp->thread());

    bool madeCurrent = true, swapped = true, released = true;
    // The context still lives on the application's thread, so makeCurrent and swapBuffers log and
    // return before they touch the widget.
    std::thread other([&] {
        madeCurrent = context.makeCurrent();
        swapped = context.swapBuffers();
        released = context.doneCurrent();
    });
    other.join();
    EXPECT_FALSE(madeCurrent);
    EXPECT_FALSE(swapped);
    EXPECT_TRUE(released);  // it lives on the application's thread already
    EXPECT_EQ(log.count(hexrt::log::Error, "QGraphicsContext::makeCurrent: the OpenGL context belongs to another thread"), 1u);
    EXPECT_EQ(log.count(hexrt::log::Error, "QGraphicsContext::swapBuffers: the OpenGL context belongs to another thread"), 1u);

    // Handed to a thread, the user-interface thread may no longer use it.
    QThread worker;
    // The worker is not running yet. A context can be moved to a thread that has not started, so
    // the refusals checked here race with nothing.
    widget_->handOverContext(&worker);
    EXPECT_FALSE(context.makeCurrent());
    EXPECT_FALSE(context.doneCurrent());
    EXPECT_EQ(log.count(hexrt::log::Error, "QGraphicsContext::doneCurrent: the OpenGL context belongs to another thread"), 1u);
    EXPECT_EQ(widget_->context()->contextHandle()->thread(), &worker);
    // Give it back from the worker's side.
    std::atomic<bool> done{false};
    QObject receiver;
    // A queued call runs on the thread its receiver lives on. That has to be the worker, since
    // only the context's own thread may move it away.
    receiver.moveToThread(&worker);
    // The default run() is an event loop, which delivers the call below until quit ends it. The
    // call blocks, so the lambda's references stay valid and its result is ready on return.
    worker.start();
    QMetaObject::invokeMethod(&receiver, [&] { done = context.makeCurrent() && context.doneCurrent(); }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();
    EXPECT_TRUE(done);
    EXPECT_EQ(widget_->context()->contextHandle()->thread(), nullptr) << "released to no thread";
}

// The order of a test's end: its run releases the context, its terminate takes it again on the
// same thread to free its objects, the runner releases it last, and the application takes it back.
TEST_F(GLWidgetTest, BorrowerTakesItsReleasedContextAgainAndTheApplicationLast) {
    ui_testing::LogCapture log;
    QGraphicsContext context(widget_);
    std::vector<bool> steps;
    bool currentAgain = false;
    // Starts as an error, so that a query skipped because the context was not current cannot pass
    // as GL_NO_ERROR.
    GLenum error = GL_INVALID_OPERATION;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        steps.push_back(context.makeCurrent());
        QOpenGLContext::currentContext()->functions()->glClear(GL_COLOR_BUFFER_BIT);
        steps.push_back(context.swapBuffers());
        steps.push_back(context.doneCurrent());

        steps.push_back(context.makeCurrent());
        currentAgain = QOpenGLContext::currentContext() == widget_->context()->contextHandle();
        if (currentAgain)
            error = QOpenGLContext::currentContext()->functions()->glGetError();
        steps.push_back(context.doneCurrent());

        // The context has no thread by now, so doneCurrent leaves through its early exit: true,
        // and nothing logged.
        steps.push_back(context.doneCurrent());
    }));
    // The hand-over must come before the start: while the context lives on the application's
    // thread, the worker's makeCurrent is refused.
    widget_->handOverContext(worker.get());
    worker->start();
    // The worker has ended once wait succeeds, so its plain variables can be read here without a
    // lock.
    ASSERT_TRUE(worker->wait(30000));
    EXPECT_EQ(steps, std::vector<bool>(6, true));
    EXPECT_TRUE(currentAgain);
    EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(widget_->context()->contextHandle()->thread(), nullptr);
    // The message is built only when the expectation fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().second;

    // makeCurrent first moves the released context to this thread. The doneCurrent that follows
    // leaves it here, because on the application's thread it gives up currency but not ownership.
    EXPECT_TRUE(context.makeCurrent());
    EXPECT_EQ(widget_->context()->contextHandle()->thread(), qApp->thread());
    EXPECT_TRUE(context.doneCurrent());
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
}

// A widget whose context was released last on another thread is deleted on the application's.
TEST_F(GLWidgetTest, WidgetTakesBackAReleasedContextWhenItGoes) {
    auto* widget = new GLWidget(QGLFormat(), window_.get());
    widget->resize(64, 64);
    widget->show();
    ui_testing::settle();
    // A QPointer turns null when its object is destroyed, so it can be asked after the widget is
    // gone.
    QPointer<QOpenGLContext> handle = widget->context()->contextHandle();
    {
        // The inner scope ends the borrowing context before the widget is deleted.
        QGraphicsContext context(widget);
        std::unique_ptr<QThread> worker(QThread::create([&] {
            if (context.makeCurrent())
                context.doneCurrent();
        }));
        widget->handOverContext(worker.get());
        worker->start();
        ASSERT_TRUE(worker->wait(30000));
    }
    ASSERT_EQ(handle->thread(), nullptr);
    delete widget;
    EXPECT_TRUE(handle.isNull()) << "deleted at once, not left to an event loop of no thread";
}

TEST_F(GLWidgetTest, WorkerRendersWhileTheUserInterfaceResizesAndRepaints) {
    QGraphicsContext context(widget_);
    CurrentContextWatch watch(widget_);
    constexpr int kFrames = 100;
    // Well after the resize asked for at 20 frames, so the picture shows the enlarged widget, and
    // before the last frame, so the worker is still there to hold it.
    constexpr int kShownFrame = 70;
    std::atomic<int> framesDone{0};
    std::atomic<bool> shotTaken{false};
    std::atomic<bool> failed{false};

    std::unique_ptr<QThread> worker(QThread::create([&] {
        if (!context.makeCurrent()) {
            // The early return ends the thread and with it the loop below; the flag then fails the
            // test.
            failed = true;
            return;
        }
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        for (int frame = 0; frame < kFrames; ++frame) {
            const QColor colour = frameColour(frame);
            gl->glClearColor(colour.redF(), colour.greenF(), colour.blueF(), 1.0f);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            if (!context.swapBuffers())
                failed = true;
            // Published after the swap, so a value above 70 means that frame 70 has been swapped.
            framesDone = frame + 1;
            // Holds this frame on screen until the picture is taken. The ten seconds keep the
            // worker from waiting for ever if no picture comes.
            if (frame == kShownFrame) {
                QElapsedTimer waited;
                waited.start();
                while (!shotTaken && waited.elapsed() < 10000)
                    QThread::msleep(5);  // between two looks at the flag
            }
            QThread::msleep(10);  // the frame pace of the test's render thread
        }
        // Waits until the drawing commands are complete before the context is given up.
        gl->glFinish();
        context.doneCurrent();
    }));
    widget_->handOverContext(worker.get());
    worker->start();

    const QString windowId = QString::number(window_->winId());
    QColor shown;
    bool resized = false;
    QElapsedTimer elapsed;
    elapsed.start();
    while (!worker->isFinished() && elapsed.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Keeps paint requests coming while the worker draws, the situation in which a plain
        // QGLWidget would make its context current on this thread.
        window_->repaint();
        widget_->update();
        if (!resized && framesDone >= 20) {
            resized = true;
            // The resize comes from another process through the X server, so it reaches the widget
            // as a real window change and not as a call from this thread.
            EXPECT_EQ(QProcess::execute("xdotool", {"windowsize", windowId, "640", "400"}), 0);
        }
        if (!shotTaken && framesDone > kShownFrame) {
            QTest::qWait(100);  // the resize has landed; the frame is on screen
            shown = centreOnScreen(widget_, QStringLiteral("gl_widget_frame_70.png"));
            shotTaken = true;
        }
    }
    ASSERT_TRUE(worker->wait(10000));
    EXPECT_FALSE(failed);
    EXPECT_EQ(framesDone, kFrames);
    EXPECT_TRUE(closeTo(shown, frameColour(kShownFrame))) << shown.name().toStdString();
    EXPECT_EQ(widget_->size(), QSize(640, 400));

    // The user-interface thread handled events all along and never had the context current.
    EXPECT_GT(watch.events(), 100);
    EXPECT_EQ(watch.count(), 0);

    // doneCurrent released the context to no thread; the last frame stays on screen.
    EXPECT_EQ(widget_->context()->contextHandle()->thread(), nullptr);
    EXPECT_TRUE(closeTo(centreOnScreen(widget_, QStringLiteral("gl_widget_last_frame.png")), frameColour(kFrames - 1)));
    EXPECT_TRUE(context.makeCurrent());
    EXPECT_TRUE(context.doneCurrent());
}

} // namespace
