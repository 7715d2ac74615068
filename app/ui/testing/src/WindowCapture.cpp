#include "ui/testing/WindowCapture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <functional>

namespace ui_testing {

namespace {

// Takes pictures 100 ms apart until two agree, at most 2 seconds, and gives the last.
QImage firstOfTwoAgreeing(const std::function<QImage()>& take) {
    QTest::qWait(100);
    QImage image = take();
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTest::qWait(100);
        QImage next = take();
        const bool settled = next == image;
        image = std::move(next);
        if (settled) {
            break;
        }
    }
    return image;
}

} // namespace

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
    // The first paint can follow the expose event, and on a loaded machine a posted layout can
    // still be on its way: what is queued is delivered, then the picture counts once two grabs
    // 100 ms apart agree (an animated window gives its last grab after two seconds).
    settle();
    QScreen* screen = widget->screen();
    QTest::qWait(100);
    const QImage image = firstOfTwoAgreeing([&] { return screen->grabWindow(widget->winId()).toImage(); });
    if (!saveAs.isEmpty()) {
        image.save(saveAs);
    }
    return image;
}

QImage settledRender(QWidget* widget) {
    return firstOfTwoAgreeing([widget] { return widget->grab().toImage(); });
}

} // namespace ui_testing
