#pragma once
// What a test prints when a wait for the program fails: how the program ended (or that it still
// runs), everything it printed so far and the end of its log, so that the cause is in the test's
// own output.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

// Adds what the process printed since the last call to output.
inline std::string programReport(QProcess& process, QString& output, const QString& logPath, int logLines = 40) {
    output += QString::fromLocal8Bit(process.readAll());
    QString state;
    if (process.state() != QProcess::NotRunning) {
        state = QStringLiteral("still runs (pid %1)").arg(process.processId());
    } else if (process.exitStatus() == QProcess::CrashExit) {
        state = QStringLiteral("crashed or was killed (%1)").arg(process.errorString());
    } else {
        state = QStringLiteral("exited with status %1").arg(process.exitCode());
    }
    QString tail = QStringLiteral("(no log)");
    QFile log(logPath);
    if (log.open(QIODevice::ReadOnly)) {
        QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
        if (lines.size() > logLines) {
            lines = lines.mid(lines.size() - logLines);
        }
        tail = lines.join(QLatin1Char('\n'));
    }
    return QStringLiteral("\n--- the program %1\n--- its output:\n%2\n--- the end of its log %3:\n%4\n")
        .arg(state, output, logPath, tail)
        .toStdString();
}
