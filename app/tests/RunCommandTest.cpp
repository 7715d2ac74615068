// The program started as scripts/run starts it (run_release_program of scripts/common.sh): the
// embedded community service serving the tree's test data, then the program, on this tree, whose
// layout is the release tree's (plug-ins in bin/plugins, test data in mirror/).

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "PrivateDisplay.h"
#include "ProgramReport.h"
#include "ui/ExitStatus.h"

namespace {

const QString kTree = QStringLiteral(VANTREL_TREE);
const QString kCommonScript = QStringLiteral(VANTREL_SOURCE_DIR "/scripts/common.sh");
const QString kQuestion = QStringLiteral("^(SyncLotDialogTitle|Data synchronization)$");

// One start of the run command with its own home, data, cache and runtime folders.
class RunCommand {
public:
    RunCommand(const QString& display, const QString& root) : display_(display), root_(root) {
        QDir().mkpath(root + QStringLiteral("/home"));
        QDir().mkpath(root + QStringLiteral("/runtime"));
        QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QStringLiteral("DISPLAY"), display);
        environment_.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        environment_.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        environment_.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        environment_.remove(QStringLiteral("LINKMOOR_SERVICE_URL"));
        environment_.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~RunCommand() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QString appFolder() const { return root_ + QStringLiteral("/data/Morvane Ltd/Vantrel"); }
    // A file where the embedded service's data folder belongs, so that the service cannot start.
    bool blockServiceDataFolder() const {
        QDir().mkpath(appFolder());
        QFile blocker(appFolder() + QStringLiteral("/community"));
        return blocker.open(QIODevice::WriteOnly);
    }
    void setEnvironment(const QString& name, const QString& value) { environment_.insert(name, value); }

    void start() {
        process.setProcessEnvironment(environment_);
        process.start(QStringLiteral("bash"), {QStringLiteral("-c"),
                                               QStringLiteral("set -euo pipefail; source \"$0\"; set_release_tree \"$1\"; "
                                                              "run_release_program"),
                                               kCommonScript, kTree});
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    // Only the program draws on the private display.
    QStringList windows(const QString& namePattern) {
        return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), namePattern})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Also long enough for the service's first start, which packs the test data.
    QString waitForWindow(const QString& namePattern, int timeoutMs = 600000) {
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
    void press(const QString& namePattern, const char* key) {
        const QStringList candidates = windows(namePattern);
        if (candidates.isEmpty()) {
            return;
        }
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), candidates.last()});
        xdotool({QStringLiteral("key"), QString::fromLatin1(key)});
    }
    // Escape on the main window, then "Yes" in the box that asks.
    void quit() {
        for (int attempt = 0; attempt < 20 && windows(QStringLiteral("^Close$")).isEmpty(); ++attempt) {
            press(QStringLiteral("^Vantrel$"), "Escape");
            QTest::qWait(500);  // the program's time to open the box before Escape is pressed again
        }
        for (int attempt = 0; attempt < 20 && process.state() == QProcess::Running; ++attempt) {
            press(QStringLiteral("^Close$"), "Return");
            process.waitForFinished(1000);
        }
    }
    // The exit status, or -1 when the command crashed or did not end within the time.
    int waitForExit(int timeoutMs = 120000) {
        const bool ended = process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
        output += QString::fromLocal8Bit(process.readAll());
        return ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QString readOutput() {
        output += QString::fromLocal8Bit(process.readAll());
        return output;
    }
    std::string report() { return programReport(process, output, appFolder() + QStringLiteral("/vantrel.log")); }
    QString programLog() const {
        QFile file(appFolder() + QStringLiteral("/vantrel.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QProcess process;
    QString output;

private:
    QString xdotool(const QStringList& arguments) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_);
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished(10000);
        return QString::fromLatin1(tool.readAllStandardOutput());
    }

    QString display_;
    QString root_;
    QProcessEnvironment environment_;
};

// The port in the run command's line "run: community service at http://127.0.0.1:<port>, ...".
int servicePort(const QString& output) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("run: community service at http://127\\.0\\.0\\.1:(\\d+),")).match(output);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

bool isListening(int port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    return socket.waitForConnected(3000);
}

TEST(RunCommand, TheTreeShipsItsTestLibrariesWhereTheProgramLoadsThem) {
    for (const char* name : {"vtrl_5.so", "vantrel30_dx.so"}) {
        EXPECT_TRUE(QFile::exists(kTree + QStringLiteral("/bin/plugins/") + QString::fromLatin1(name))) << name;
    }
    EXPECT_TRUE(QFile::exists(kTree + QStringLiteral("/mirror/data/scene5/scene5_normal/scene_5.xml")));
    EXPECT_TRUE(QFile::exists(kTree + QStringLiteral("/mirror/localization/strings_en.xml")));
}

// The default port is held, so the embedded service takes a free one and the program goes there.
TEST(RunCommand, FirstStartSynchronisesThenEachStartOpensTheHomePage) {
    // Another program's service on this machine may hold the port for a while; it must be this
    // test's, else that service could let it go while the run starts and the check means nothing.
    QTcpServer holder;
    QElapsedTimer waited;
    waited.start();
    while (!holder.listen(QHostAddress::LocalHost, 47110) && waited.elapsed() < 120000) {
        QTest::qWait(500);  // another program's time to let the port go
    }
    ASSERT_TRUE(holder.isListening()) << "port 47110 stayed held by another process for 120 s";
    QTemporaryDir root;
    PrivateDisplay display;
    ASSERT_FALSE(display.name.isEmpty());
    {
        RunCommand run(display.name, root.path());
        run.start();
        ASSERT_FALSE(run.waitForWindow(kQuestion).isEmpty()) << run.report();
        const int port = servicePort(run.readOutput());
        EXPECT_GT(port, 0);
        EXPECT_NE(port, 47110);
        run.press(kQuestion, "Return");
        ASSERT_FALSE(run.waitForWindow(QStringLiteral("^Vantrel$")).isEmpty()) << run.report();
        EXPECT_TRUE(run.windows(QStringLiteral("^(Network error|Internal error|Database error|Download failed)$")).isEmpty());
        run.quit();
        EXPECT_EQ(run.waitForExit(), 0) << run.report();
        const QString log = run.programLog();
        EXPECT_TRUE(log.contains(QStringLiteral("Plugin path: ") + kTree + QStringLiteral("/bin/plugins\n")))
            << log.toStdString();
        EXPECT_FALSE(isListening(port)) << "the service stops with the program";
        const QRegularExpressionMatch synchronized =
            QRegularExpression(QStringLiteral("Synchronization path: ([^\n]+)\n")).match(log);
        ASSERT_TRUE(synchronized.hasMatch());
        EXPECT_TRUE(QFile::exists(synchronized.captured(1) + QStringLiteral("/data/scene5/scene5_normal/scene_5.xml")));
        EXPECT_TRUE(QFile::exists(synchronized.captured(1) + QStringLiteral("/compare/top-results.sqlite")))
            << "an empty compare database is attached";
    }
    {
        RunCommand run(display.name, root.path());
        run.start();
        ASSERT_FALSE(run.waitForWindow(QStringLiteral("^Vantrel$")).isEmpty()) << run.report();
        EXPECT_TRUE(run.windows(kQuestion).isEmpty());
        run.quit();
        EXPECT_EQ(run.waitForExit(), 0) << run.report();
    }
}

TEST(RunCommand, AServiceThatCannotStartEndsTheRunWithOneLine) {
    QTemporaryDir root;
    PrivateDisplay display;
    RunCommand run(display.name, root.path());
    ASSERT_TRUE(run.blockServiceDataFolder());
    run.start();
    EXPECT_EQ(run.waitForExit(), 1) << run.report();
    const QString expected = QStringLiteral("run: the community service did not start: cannot prepare the data folder ") +
                             run.appFolder() + QStringLiteral("/community (log: ") + run.appFolder() +
                             QStringLiteral("/community.log)\n");
    EXPECT_EQ(run.output, expected);
}

TEST(RunCommand, AGivenServiceAddressStartsNoEmbeddedService) {
    QTemporaryDir root;
    PrivateDisplay display;
    RunCommand run(display.name, root.path());
    ASSERT_TRUE(run.blockServiceDataFolder());
    run.setEnvironment(QStringLiteral("LINKMOOR_SERVICE_URL"), QStringLiteral("http://127.0.0.1:1"));
    run.start();
    ASSERT_FALSE(run.waitForWindow(QStringLiteral("^Network error$"), 120000).isEmpty()) << run.report();
    for (int attempt = 0; attempt < 15 && run.process.state() == QProcess::Running; ++attempt) {
        run.press(QStringLiteral("^Network error$"), "Return");
        run.process.waitForFinished(1500);
    }
    // The run command ends with the program's status.
    EXPECT_EQ(run.waitForExit(), QtUI::kExitNetworkError) << run.report();
    EXPECT_FALSE(run.output.contains(QStringLiteral("run: community service")));
    EXPECT_TRUE(run.programLog().contains(QStringLiteral("http://127.0.0.1:1")));
}

} // namespace
