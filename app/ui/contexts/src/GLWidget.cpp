#include "ui/contexts/GLWidget.h"

#include <QOpenGLContext>
#include <QThread>

#include <mutex>

#include <hexrt/log.h>

GLWidget::GLWidget(const QGLFormat& format, QWidget* parent) : QGLWidget(format, parent, nullptr, Qt::WindowFlags()) {
    static std::once_flag logged;
    std::call_once(logged, [] {
        hexrt::log::Logger::log(hexrt::log::Info, "OpenGL on other threads: %s",
                                QOpenGLContext::supportsThreadedOpenGL() ? "supported" : "not supported");
    });
}

GLWidget::~GLWidget() {
    // A context its borrower released belongs to no thread; Qt deletes it only on its own.
    QOpenGLContext* handle = context() ? context()->contextHandle() : nullptr;
    if (handle && !handle->thread())
        context()->moveToThread(QThread::currentThread());
}

void GLWidget::handOverContext(QThread* thread) {
    // A context current on two threads at once is refused by the window system.
    if (QOpenGLContext::currentContext() == context()->contextHandle())
        doneCurrent();
    context()->moveToThread(thread);
}

void GLWidget::paintEvent(QPaintEvent*) {
    if (initialized)
        return;
    initialized = true;
    initializeGL();
}

void GLWidget::resizeEvent(QResizeEvent*) {}

void GLWidget::initializeGL() {
    emit glInitialized();
}
