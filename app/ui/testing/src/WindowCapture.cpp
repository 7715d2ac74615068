#include "ui/testing/WindowCapture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace ui_testing {

bool onXcb() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QImage captureWindow(QWidget* widget, const QString& saveAs) {
    if (!QTest::qWaitForWindowExposed(widget, 5000)) {
        return QImage();
    }
    // The first paint can follow the expose event; give it time to reach the server.
    QTest::qWait(200);
    // Then lay out and paint whatever is still pending, synchronously: on a loaded machine the
    // wait can end before a posted layout ran. The repaint's flush goes out on the connection the
    // grab reads from, so the server has it before it answers the grab.
    settle();
    widget->repaint();
    QScreen* screen = widget->screen();
    const QImage image = screen->grabWindow(widget->winId()).toImage();
    if (!saveAs.isEmpty()) {
        image.save(saveAs);
    }
    return image;
}

} // namespace ui_testing
