/*
 * Asks logind over the system bus to hold off sleep and to set the backlight level.
 * connectSystemBus makes the client or answers null, which DisplayControl treats as having no bus.
 * Both calls block their thread for up to the given timeout, so DisplayControl makes them on
 * worker threads.
 */
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>

#include <hexrt/log.h>

#include "ui/display/DisplayControl.h"

namespace ui_display {

namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");

class SystemBus final : public DisplayBus {
public:
    SystemBus(QDBusConnection connection, int timeoutMs) : connection_(std::move(connection)), timeoutMs_(timeoutMs) {}

    // Answers a duplicate that outlives the reply. It is close-on-exec because a copy inherited by
    // a child process would keep the inhibitor held. A failed duplication gives -1 too.
    int inhibitIdle() override {
        QDBusMessage call = QDBusMessage::createMethodCall(kLogin, QStringLiteral("/org/freedesktop/login1"),
                                                           QStringLiteral("org.freedesktop.login1.Manager"),
                                                           QStringLiteral("Inhibit"));
        // The arguments are what to inhibit, who asks, why, and the mode: block holds for as long
        // as the descriptor is open, where delay would merely postpone the sleep.
        call << QStringLiteral("idle:sleep") << QCoreApplication::applicationName()
             << QStringLiteral("A benchmark is running") << QStringLiteral("block");
        const QDBusReply<QDBusUnixFileDescriptor> reply = connection_.call(call, QDBus::Block, timeoutMs_);
        if (!reply.isValid() || !reply.value().isValid()) {
            hexrt::log::Logger::log(hexrt::log::Warning, "Keep-awake: logind refused the idle inhibitor: %s",
                                    reply.error().message().toStdString());
            return -1;
        }
        // The reply closes its own descriptor.
        return ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    }

    bool setBrightness(const std::string& subsystem, const std::string& name, unsigned value) override {
        // logind resolves session/auto to the caller's session, so no session id has to be looked
        // up.
        QDBusMessage call = QDBusMessage::createMethodCall(kLogin, QStringLiteral("/org/freedesktop/login1/session/auto"),
                                                           QStringLiteral("org.freedesktop.login1.Session"),
                                                           QStringLiteral("SetBrightness"));
        call << QString::fromStdString(subsystem) << QString::fromStdString(name) << quint32(value);
        const QDBusMessage reply = connection_.call(call, QDBus::Block, timeoutMs_);
        // An error reply or a timeout gives false, upon which writeBrightness tries sysfs.
        return reply.type() == QDBusMessage::ReplyMessage;
    }

private:
    QDBusConnection connection_;
    int timeoutMs_;
};

} // namespace

std::shared_ptr<DisplayBus> connectSystemBus(std::chrono::milliseconds timeout) {
    QDBusConnection connection = QDBusConnection::systemBus();
    if (!connection.isConnected()) {
        return nullptr;
    }
    return std::make_shared<SystemBus>(connection, static_cast<int>(timeout.count()));
}

} // namespace ui_display
