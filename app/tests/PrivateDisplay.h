#pragma once
// An X server of its own for a test, so that windows and key presses of parallel tests never meet.

#include <QElapsedTimer>
#include <QProcess>
#include <QString>

class PrivateDisplay {
public:
    explicit PrivateDisplay(const QString& screen = QStringLiteral("1920x1080x24")) {
        server.setProgram(QStringLiteral("Xvfb"));
        server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        server.start();
        QElapsedTimer elapsed;
        elapsed.start();
        while (name.isEmpty() && elapsed.elapsed() < 20000 && server.state() != QProcess::NotRunning) {
            server.waitForReadyRead(200);
            const QByteArray out = server.readAllStandardOutput().trimmed();
            if (!out.isEmpty()) {
                name = QStringLiteral(":") + QString::fromLatin1(out);
            }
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
