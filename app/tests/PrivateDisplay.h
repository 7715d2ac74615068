#pragma once
// An X server of its own for a test, so that windows and key presses of parallel tests never meet.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>

class PrivateDisplay {
public:
    // The server never resets: by default an X server resets whenever its last client leaves,
    // and a client that connects during the reset is refused. Between the tests' own short-lived
    // clients (xdotool, import) that refusal ends a program that starts at that moment.
    explicit PrivateDisplay(const QString& screen = QStringLiteral("1920x1080x24")) {
        server.setProgram(QStringLiteral("Xvfb"));
        server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                             QStringLiteral("-noreset")});
        server.start();
        QElapsedTimer elapsed;
        elapsed.start();
        // The server writes its display number once it accepts clients.
        QByteArray number;
        while (!number.endsWith('\n') && elapsed.elapsed() < 20000 && server.state() != QProcess::NotRunning) {
            server.waitForReadyRead(200);
            number += server.readAllStandardOutput();
        }
        if (number.endsWith('\n')) {
            name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        } else {
            ADD_FAILURE() << "Xvfb gave no display within 20 s: " << server.readAllStandardError().toStdString();
        }
    }
    ~PrivateDisplay() {
        server.terminate();
        server.waitForFinished(5000);
    }

    QString name;

private:
    QProcess server;
};
