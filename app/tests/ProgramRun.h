#pragma once
// One run of the built program on a private X server with private folders, for the program tests.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "ProgramReport.h"

inline const QString kProgram = QStringLiteral(VANTREL_PROGRAM);

// One run of the program with its own home, data, cache and runtime folders.
class ProgramRun {
public:
    explicit ProgramRun(const QString& display, const QString& serviceUrl = QStringLiteral("http://127.0.0.1:1"),
                        const QString& root = QString())
        : display(display) {
        base = root.isEmpty() ? scratch.path() : root;
        QDir().mkpath(base + QStringLiteral("/home"));
        QDir().mkpath(base + QStringLiteral("/runtime"));
        QFile::setPermissions(base + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("HOME"), base + QStringLiteral("/home"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), base + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), base + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), base + QStringLiteral("/runtime"));
        environment.insert(QStringLiteral("LINKMOOR_SERVICE_URL"), serviceUrl);
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~ProgramRun() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QString dataFolder() const { return base + QStringLiteral("/data/Morvane Ltd/Vantrel"); }
    QString logPath() const { return dataFolder() + QStringLiteral("/vantrel.log"); }

    void start(QStringList arguments = {}) {
        if (arguments.isEmpty()) {
            arguments = QStringList{QStringLiteral("--basepath"), QFileInfo(kProgram).absolutePath()};
        }
        process.start(kProgram, arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    // The ids of this program's visible windows whose name matches the pattern (xdotool's;
    // "--all", since its criteria are otherwise joined by "or").
    QStringList windows(const QString& namePattern) {
        QProcess search;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        search.setProcessEnvironment(environment);
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--pid"), QString::number(process.processId()),
                                                 QStringLiteral("--name"), namePattern});
        search.waitForFinished(5000);
        return QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString waitForWindow(const QString& namePattern, int timeoutMs = 60000) {
        QString found;
        const bool ended = QTest::qWaitFor(
            [&] {
                const QStringList shown = windows(namePattern);
                found = shown.isEmpty() ? QString() : shown.first();
                return !found.isEmpty() || process.state() != QProcess::Running;
            },
            timeoutMs);
        return ended ? found : QString();
    }
    QString xdotool(const QStringList& arguments) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished(5000);
        return QString::fromLatin1(tool.readAllStandardOutput());
    }
    // Presses the key in this program's window of that name: the focused one when it has the
    // focus, else the newest (a dialog may leave an unused native window of the same name).
    void press(const QString& namePattern, const char* key) {
        const QStringList candidates = windows(namePattern);
        if (candidates.isEmpty()) {
            return;
        }
        const QString focused = xdotool({QStringLiteral("getwindowfocus")}).trimmed();
        const QString target = candidates.contains(focused) ? focused : candidates.last();
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), target});
        xdotool({QStringLiteral("key"), QString::fromLatin1(key)});
    }
    // A picture of what the program was just asked to show. The program must get time to draw
    // it first, and no sign of the drawing reaches the test.
    void picture(const QString& window, const QString& file) {
        QTest::qWait(1000);
        screenshot(window, file);
    }
    void screenshot(const QString& window, const QString& file) {
        QProcess import;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        import.setProcessEnvironment(environment);
        import.start(QStringLiteral("import"), {QStringLiteral("-window"), window, file});
        import.waitForFinished(10000);
    }
    void signal(int number) { ::kill(static_cast<pid_t>(process.processId()), number); }
    // The exit code, or -1 when the program crashed or did not end within the time.
    int waitForExit(int timeoutMs = 60000) {
        const bool ended = process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
        output += QString::fromLocal8Bit(process.readAll());
        if (!ended || process.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return process.exitCode();
    }
    std::string report() { return programReport(process, output, logPath()); }
    QString readLog() const {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir scratch;
    QString base;
    QString display;
    QProcess process;
    QString output;
};

// For tests of the exit status: the sanitizer's leak check at exit would end the program with
// its own status instead. The program suite checks for leaks.
inline void keepTheProgramsExitStatus(ProgramRun& run) {
    QProcessEnvironment environment = run.process.processEnvironment();
    const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       options + (options.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("detect_leaks=0"));
    run.process.setProcessEnvironment(environment);
}
