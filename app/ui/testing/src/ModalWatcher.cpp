/*
 * Watches for a dialog with a repeating timer, because a modal dialog blocks its caller but its
 * own event loop still fires timers.
 */
#include "ui/testing/ModalWatcher.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWindow>

#include <memory>

namespace ui_testing {

QPointer<QTimer> onNextModal(std::function<void(QWidget*)> action, int timeoutMs) {
    auto* timer = new QTimer(qApp);
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, elapsed, timeoutMs, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool shown = modal && modal->isVisible() && modal->windowHandle() && modal->windowHandle()->isExposed();
        if (shown || elapsed->elapsed() > timeoutMs) {
            // Stopping first keeps an event loop started by the action from firing again; deletion
            // is deferred because this lambda runs from the timer's own signal.
            timer->stop();
            timer->deleteLater();
            if (shown) {
                action(modal);
            }
        }
    });
    timer->start(20);
    return timer;
}

bool sendKey(const char* key) {
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(key)}) == 0;
}

} // namespace ui_testing
