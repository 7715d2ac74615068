#include "ui/testing/WindowCapture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace ui_testing {

bool onXcb() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

QImage captureWindow(QWidget* widget, const QString& saveAs) {
    if (!QTest::qWaitForWindowExposed(widget, 5000)) {
        return QImage();
    }
    // The first paint can follow the expose event; give it time to reach the server.
    QTest::qWait(200);
    QScreen* screen = widget->screen();
    const QImage image = screen->grabWindow(widget->winId()).toImage();
    if (!saveAs.isEmpty()) {
        image.save(saveAs);
    }
    return image;
}

} // namespace ui_testing
