// The built program's exit status: each kind of fatal error ends it with its own status, a
// declined synchronisation with another, and a quit or a signal with 0.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <string>

#include <linkmoor/testing/community_process.h>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "PrivateDisplay.h"
#include "ProgramRun.h"
#include "ui/ExitStatus.h"

namespace {

const QString kSyncQuestion = QStringLiteral("^(SyncLotDialogTitle|Data synchronization)$");

// Waits for the box, then presses Return in it until the program ends (the box may take the
// focus a little after it shows). The program's exit status, -1 when it did not end.
int answerAndWaitForExit(ProgramRun& run, const QString& box, const char* key = "Return") {
    if (run.waitForWindow(box).isEmpty()) {
        ADD_FAILURE() << "no window " << box.toStdString() << "\n" << run.report();
        return -1;
    }
    for (int attempt = 0; attempt < 15 && run.process.state() == QProcess::Running; ++attempt) {
        QTest::qWait(500);  // the program's time to give the box the focus
        run.press(box, key);
        run.process.waitForFinished(1500);
    }
    return run.waitForExit(30000);
}

// A test-data mirror with something to download, so that a first start asks to synchronise.
struct MirrorWithData {
    MirrorWithData() {
        QDir().mkpath(folder.filePath(QStringLiteral("data")));
        QDir().mkpath(folder.filePath(QStringLiteral("compare")));
        for (const char* name : {"data/blob.bin", "compare/notes.txt"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1000, 'x'));
        }
    }
    linkmoor::testing::CommunityOptions options() const {
        linkmoor::testing::CommunityOptions options;
        options.mirrorDir = folder.path().toStdString();
        return options;
    }

    QTemporaryDir folder;
};

// Holds the results file locked, as another program writing it would.
class LockedResultsFile {
public:
    explicit LockedResultsFile(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  nullptr),
                  SQLITE_OK);
        const std::string key = "marbletov";
        EXPECT_EQ(sqlite3_key(connection, key.data(), static_cast<int>(key.size())), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(connection, "CREATE TABLE kept (x); BEGIN EXCLUSIVE; INSERT INTO kept VALUES (1);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(connection);
    }
    ~LockedResultsFile() { sqlite3_close_v2(connection); }
    LockedResultsFile(const LockedResultsFile&) = delete;
    LockedResultsFile& operator=(const LockedResultsFile&) = delete;

private:
    sqlite3* connection = nullptr;
};

TEST(ProgramExitStatus, HelpListsEveryStatus) {
    QProcess help;
    help.start(kProgram, {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(30000));
    const QString text = QString::fromLocal8Bit(help.readAllStandardOutput());
    ASSERT_TRUE(text.contains(QStringLiteral("\nExit status:\n"))) << text.toStdString();
    for (int status : {QtUI::kExitNormal, QtUI::kExitInternalError, QtUI::kExitNetworkError, QtUI::kExitDataError,
                       QtUI::kExitStoreError, QtUI::kExitSynchronizationRefused}) {
        EXPECT_TRUE(text.contains(QStringLiteral("\n  %1  ").arg(status))) << status << "\n" << text.toStdString();
    }
}

TEST(ProgramExitStatus, NoCommunityServiceIsANetworkError) {
    PrivateDisplay display;
    ProgramRun run(display.name);
    keepTheProgramsExitStatus(run);
    run.start();
    EXPECT_EQ(answerAndWaitForExit(run, QStringLiteral("^Network error$")), QtUI::kExitNetworkError)
        << run.report();
    EXPECT_TRUE(run.readLog().contains(QStringLiteral("Exit status 2\n")));
}

TEST(ProgramExitStatus, AnOutdatedVersionIsANetworkError) {
    linkmoor::testing::CommunityOptions options;
    options.configJson = R"({"minimum_version": "9.0"})";
    linkmoor::testing::CommunityProcess community(options);
    PrivateDisplay display;
    ProgramRun run(display.name, QString::fromStdString(community.url()));
    keepTheProgramsExitStatus(run);
    run.start();
    EXPECT_EQ(answerAndWaitForExit(run, QStringLiteral("^Update required$")), QtUI::kExitNetworkError)
        << run.report();
}

TEST(ProgramExitStatus, AnUnreachableDataServerIsADataError) {
    linkmoor::testing::CommunityOptions options;
    options.configJson = R"({"hosts": ["http://127.0.0.1:1/mirror/manifest.json"]})";
    linkmoor::testing::CommunityProcess community(options);
    PrivateDisplay display;
    ProgramRun run(display.name, QString::fromStdString(community.url()));
    keepTheProgramsExitStatus(run);
    run.start();
    EXPECT_EQ(answerAndWaitForExit(run, QStringLiteral("^Download failed$")), QtUI::kExitDataError)
        << run.report();
    EXPECT_TRUE(run.readLog().contains(QStringLiteral("All sync hosts failed.")));
}

// A store that another program holds is not damaged: it stays where it is, and the program ends.
TEST(ProgramExitStatus, AStoreThatCannotBeOpenedIsAStoreError) {
    PrivateDisplay display;
    ProgramRun run(display.name);
    keepTheProgramsExitStatus(run);
    const QString store = run.dataFolder() + QStringLiteral("/results.sqlite");
    LockedResultsFile locked(store);
    run.start();
    EXPECT_EQ(answerAndWaitForExit(run, QStringLiteral("^Database error$")), QtUI::kExitStoreError)
        << run.report();
    EXPECT_TRUE(run.readLog().contains(QStringLiteral("Cannot open the results database in ")));
    EXPECT_TRUE(QDir(run.dataFolder()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
}

TEST(ProgramExitStatus, DecliningTheSynchronisationHasItsOwnStatus) {
    MirrorWithData mirror;
    linkmoor::testing::CommunityProcess community(mirror.options());
    PrivateDisplay display;
    ProgramRun run(display.name, QString::fromStdString(community.url()));
    keepTheProgramsExitStatus(run);
    run.start();
    EXPECT_EQ(answerAndWaitForExit(run, kSyncQuestion, "Escape"), QtUI::kExitSynchronizationRefused)
        << run.report();
}

// A signal is no answer to the question: the program quits normally.
TEST(ProgramExitStatus, ASignalDuringTheSynchronisationQuestionEndsItNormally) {
    MirrorWithData mirror;
    linkmoor::testing::CommunityProcess community(mirror.options());
    PrivateDisplay display;
    ProgramRun run(display.name, QString::fromStdString(community.url()));
    keepTheProgramsExitStatus(run);
    run.start();
    ASSERT_FALSE(run.waitForWindow(kSyncQuestion).isEmpty()) << run.report();
    run.signal(SIGTERM);
    EXPECT_EQ(run.waitForExit(), QtUI::kExitNormal) << run.report();
}

} // namespace
