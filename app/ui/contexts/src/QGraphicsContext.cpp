#include "ui/contexts/QGraphicsContext.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QThread>

#include <hexrt/log.h>
#include <hexrt/require.h>

#include "ui/contexts/GLWidget.h"

QGraphicsContext::QGraphicsContext(GLWidget* glWidget) : widget(glWidget) {
    if (!widget)
        hexrt::require_exception_core("widget", "qgraphicscontext", 11, "QGraphicsContext::QGraphicsContext");
}

QGraphicsContext::~QGraphicsContext() {
    widget = nullptr;
}

bool QGraphicsContext::isValid() {
    return widget && widget->isValid();
}

bool QGraphicsContext::ownedByThisThread(const char* operation) {
    const QOpenGLContext* context = isValid() ? widget->context()->contextHandle() : nullptr;
    if (context && context->thread() == QThread::currentThread())
        return true;
    // Qt aborts the process when a context is made current on a thread it does not live on.
    hexrt::log::Logger::log(hexrt::log::Error, "QGraphicsContext::%s: %s", operation,
                            context ? "the OpenGL context belongs to another thread" : "no OpenGL context");
    return false;
}

void QGraphicsContext::takeIfReleased() {
    if (isValid() && !widget->context()->contextHandle()->thread())
        widget->context()->moveToThread(QThread::currentThread());
}

bool QGraphicsContext::makeCurrent() {
    takeIfReleased();
    if (!ownedByThisThread("makeCurrent"))
        return false;
    widget->makeCurrent();
    return QOpenGLContext::currentContext() == widget->context()->contextHandle();
}

bool QGraphicsContext::doneCurrent() {
    if (!isValid())
        return true;
    QOpenGLContext* context = widget->context()->contextHandle();
    QThread* applicationThread = QCoreApplication::instance()->thread();
    // Released already, or the application's own: nothing the caller could hand back.
    if (!context->thread() || context->thread() == applicationThread) {
        if (QOpenGLContext::currentContext() == context)
            widget->doneCurrent();
        return true;
    }
    if (!ownedByThisThread("doneCurrent"))
        return false;
    widget->doneCurrent();
    // Qt moves an object only from its own thread, and lets any thread take one of no thread:
    // the borrower may take it again (a test's terminate) and so may the application.
    widget->context()->moveToThread(nullptr);
    return true;
}

bool QGraphicsContext::swapBuffers() {
    takeIfReleased();
    if (!ownedByThisThread("swapBuffers"))
        return false;
    widget->swapBuffers();
    widget->makeCurrent();
    return true;
}

int QGraphicsContext::type() {
    return isValid() ? CONTEXT_GL : CONTEXT_NONE;
}

int QGraphicsContext::majorVersion() {
    return isValid() ? widget->format().majorVersion() : -1;
}

int QGraphicsContext::minorVersion() {
    return isValid() ? widget->format().minorVersion() : -1;
}

bool QGraphicsContext::hasFlag(int flag) {
    if (!isValid())
        return false;
    const QGLFormat::OpenGLContextProfile profile = widget->format().profile();
    return (flag == FLAG_CORE_PROFILE && profile == QGLFormat::CoreProfile) ||
           (flag == FLAG_COMPATIBILITY_PROFILE && profile == QGLFormat::CompatibilityProfile);
}
