#pragma once
// The graphics context over a GLWidget's OpenGL context, which the test library drives from the
// service's command thread. The widget is borrowed: the page owns it and deletes it separately.
//
// Threads: makeCurrent and swapBuffers only on the thread the context was handed to;
// doneCurrent releases it and hands it back to the application's thread.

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
    // False, logged as an error, when the context lives on another thread than the caller's.
    bool makeCurrent() override;
    // Releases the context and moves it to the application's thread; nothing when it is there
    // already. False, logged, when called from a thread that does not own it.
    bool doneCurrent() override;
    // Swaps, then makes the context current again; false like makeCurrent.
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

    QGLWidget* widget;  // first data member
};
