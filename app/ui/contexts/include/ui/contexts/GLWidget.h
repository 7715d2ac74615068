#pragma once
// The OpenGL widget a test renders into. Its OpenGL context belongs to the service's command
// thread while a test runs, so the widget keeps Qt's own painting away from it: it never paints,
// never swaps and never makes the context current on the user-interface thread.
//
// Hand-over: the page gives the context to the command thread before the test loads
// (handOverContext); QGraphicsContext::doneCurrent releases it to no thread, from where the
// borrower may take it again and the widget takes it back when it goes.

#include <QGLWidget>

class GLWidget : public QGLWidget {
    Q_OBJECT

public:
    // Logs once per process whether the platform supports OpenGL on other threads.
    explicit GLWidget(const QGLFormat& format, QWidget* parent = nullptr);
    // Takes a released context back to the calling thread, where Qt deletes it.
    ~GLWidget() override;

    // Before a test loads: releases the context from the calling thread (the user-interface
    // thread, which owns it) and moves it to `thread`, the service's command thread.
    void handOverContext(QThread* thread);

    // True after the first paint event.
    bool isInitialized() const { return initialized; }

signals:
    // Emitted once, on the first paint event.
    void glInitialized();

protected:
    // The first one calls initializeGL; none paints.
    void paintEvent(QPaintEvent* event) override;
    // No resizeGL, no makeCurrent: the context may live on another thread.
    void resizeEvent(QResizeEvent* event) override;
    void initializeGL() override;

private:
    bool initialized = false;
};
