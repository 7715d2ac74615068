#pragma once
// The graphics context over a GLWidget's OpenGL context, which the test library drives from the
// service's command thread. The widget is borrowed: the page owns it and deletes it separately.
//
// Threads: makeCurrent and swapBuffers only on the thread the context was handed to, or on any
// thread once it was released; doneCurrent on the borrowing thread releases it to no thread, so
// that the borrower may make it current again (a test's terminate after its run) and the
// application may take it back.

#include <testfw/GraphicsContext.h>

class GLWidget;
class QGLWidget;

class QGraphicsContext : public GraphicsContext {
public:
    // Raises the requirement exception "widget" for a null widget.
    explicit QGraphicsContext(GLWidget* widget);
    ~QGraphicsContext() override;
    QGraphicsContext(const QGraphicsContext&) = delete;
    QGraphicsContext& operator=(const QGraphicsContext&) = delete;

    bool isValid() override;
    // Takes a released context to the calling thread first. False, logged as an error, when the
    // context lives on another thread than the caller's.
    bool makeCurrent() override;
    // On a borrowing thread: releases the context and leaves it on no thread. On the
    // application's thread: releases it when current there. True when it was released or owned
    // by the application already; false, logged, when another borrowing thread owns it.
    bool doneCurrent() override;
    // Swaps, then makes the context current again; takes and refuses like makeCurrent.
    bool swapBuffers() override;
    // CONTEXT_GL when valid, CONTEXT_NONE when not.
    int type() override;
    // The widget format's version; -1 when not valid.
    int majorVersion() override;
    int minorVersion() override;
    // Only the core and compatibility profile flags, matched exactly.
    bool hasFlag(int flag) override;

private:
    bool ownedByThisThread(const char* operation);
    // A released context belongs to no thread; the caller takes it.
    void takeIfReleased();

    QGLWidget* widget;  // first data member
};
