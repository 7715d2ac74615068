// The built program's local store: a damaged results or compare file costs the user only that
// file, and the store, the log and the synchronised data are the user's alone.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <csignal>
#include <map>

#include <linkmoor/testing/community_process.h>

#include "PrivateDisplay.h"
#include "ProgramRun.h"
#include "ui/ExitStatus.h"

namespace {

// The permission bits of a path, its symbolic link itself when it is one; -1 when it is missing.
int modeOf(const QString& path) {
    struct stat status {};
    return ::lstat(path.toUtf8().constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

void setMode(const QString& path, int mode) {
    ASSERT_EQ(::chmod(path.toUtf8().constData(), static_cast<mode_t>(mode)), 0) << path.toStdString();
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Every folder and file below `root` (the root too) with a mode that lets the group or others in.
QStringList openToOthers(const QString& root) {
    QStringList found;
    if ((modeOf(root) & 077) != 0) {
        found << root + QStringLiteral(" %1").arg(modeOf(root), 0, 8);
    }
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (!QFileInfo(path).isSymLink() && (modeOf(path) & 077) != 0) {
            found << path + QStringLiteral(" %1").arg(modeOf(path), 0, 8);
        }
    }
    return found;
}

QString cacheFolder(const ProgramRun& run) {
    return run.base + QStringLiteral("/cache/Morvane Ltd/Vantrel");
}

// Ends a start that has no community service: its network error is the one expected.
int endAtTheNetworkError(ProgramRun& run) {
    if (run.waitForWindow(QStringLiteral("^Network error$")).isEmpty()) {
        return -1;
    }
    run.signal(SIGTERM);
    return run.waitForExit();
}

TEST(ProgramStore, FoldersAndFilesAreTheUsersAloneAfterAFirstStartAndAfterALooseOne) {
    QTemporaryDir root;
    {
        PrivateDisplay display;
        ProgramRun run(display.name, QStringLiteral("http://127.0.0.1:1"), root.path());
        keepTheProgramsExitStatus(run);
        run.start();
        ASSERT_EQ(endAtTheNetworkError(run), QtUI::kExitNetworkError) << run.report();
        EXPECT_EQ(modeOf(run.dataFolder()), 0700);
        EXPECT_EQ(modeOf(run.dataFolder() + QStringLiteral("/results.sqlite")), 0600);
        EXPECT_EQ(modeOf(run.logPath()), 0600);
        EXPECT_EQ(modeOf(cacheFolder(run) + QStringLiteral("/synchronized/localization")), 0700);
        EXPECT_EQ(openToOthers(run.dataFolder()), QStringList());
        EXPECT_EQ(openToOthers(cacheFolder(run)), QStringList());
    }

    PrivateDisplay display;
    ProgramRun run(display.name, QStringLiteral("http://127.0.0.1:1"), root.path());
    keepTheProgramsExitStatus(run);
    // What an earlier version left: everything open to others, a screenshot and a statistics
    // file among it, a file that its owner made read-only, and a link to a file elsewhere.
    const QString screenshot = run.dataFolder() + QStringLiteral("/scr_gl_5_normal_001000.tga");
    const QString statistics = run.dataFolder() + QStringLiteral("/logs/statistics_gl_5_normal.txt");
    const QString readOnly = run.dataFolder() + QStringLiteral("/kept-read-only.txt");
    const QString synchronized = cacheFolder(run) + QStringLiteral("/synchronized/data/scene5/blob.bin");
    const QString elsewhere = root.path() + QStringLiteral("/elsewhere.txt");
    for (const QString& file : {screenshot, statistics, readOnly, synchronized, elsewhere}) {
        writeBytes(file, "x");
        setMode(file, 0644);
    }
    setMode(readOnly, 0444);
    ASSERT_TRUE(QFile::link(elsewhere, run.dataFolder() + QStringLiteral("/link.txt")));
    for (const QString& folder : {run.dataFolder(), run.dataFolder() + QStringLiteral("/logs"), cacheFolder(run),
                                  cacheFolder(run) + QStringLiteral("/synchronized/data/scene5")}) {
        setMode(folder, 0755);
    }
    setMode(run.dataFolder() + QStringLiteral("/results.sqlite"), 0644);
    setMode(run.logPath(), 0666);

    run.start();
    ASSERT_EQ(endAtTheNetworkError(run), QtUI::kExitNetworkError) << run.report();
    EXPECT_EQ(openToOthers(run.dataFolder()), QStringList());
    EXPECT_EQ(openToOthers(cacheFolder(run)), QStringList());
    const std::map<QString, int> expected = {
        {run.dataFolder(), 0700}, {run.dataFolder() + QStringLiteral("/logs"), 0700},
        {run.dataFolder() + QStringLiteral("/results.sqlite"), 0600}, {run.logPath(), 0600},
        {screenshot, 0600}, {statistics, 0600}, {synchronized, 0600},
        // Tightened, never loosened: the owner does not get the write permission back.
        {readOnly, 0400},
        // Links are not followed.
        {elsewhere, 0644},
    };
    for (const auto& [path, mode] : expected) {
        EXPECT_EQ(modeOf(path), mode) << path.toStdString() << " " << QString::number(modeOf(path), 8).toStdString();
    }
}

// A garbage results file and a garbage compare file: the first is moved aside byte for byte and
// the user told where, the second replaced by an empty one; the program then starts normally.
TEST(ProgramStore, DamagedResultsAndCompareFilesCostTheUserOnlyThoseFiles) {
    QTemporaryDir mirror;
    for (const char* name : {"data/blob.bin", "compare/notes.txt"}) {
        writeBytes(mirror.filePath(QString::fromLatin1(name)), QByteArray(1000, 'x'));
    }
    linkmoor::testing::CommunityOptions options;
    options.mirrorDir = mirror.path().toStdString();
    linkmoor::testing::CommunityProcess community(options);
    const QString url = QString::fromStdString(community.url());
    QTemporaryDir root;

    // A first start synchronises; a second one then needs no download and attaches the compare
    // file that a synchronisation would otherwise have replaced.
    {
        PrivateDisplay display;
        ProgramRun run(display.name, url, root.path());
        keepTheProgramsExitStatus(run);
        run.start();
        const QString question = QStringLiteral("^(SyncLotDialogTitle|Data synchronization)$");
        ASSERT_FALSE(run.waitForWindow(question).isEmpty()) << run.report();
        run.press(question, "Return");
        ASSERT_FALSE(run.waitForWindow(QStringLiteral("^Vantrel$")).isEmpty()) << run.report();
        run.signal(SIGTERM);
        ASSERT_EQ(run.waitForExit(), QtUI::kExitNormal) << run.report();
    }

    PrivateDisplay display;
    ProgramRun run(display.name, url, root.path());
    keepTheProgramsExitStatus(run);
    const QString store = run.dataFolder() + QStringLiteral("/results.sqlite");
    const QString compare = cacheFolder(run) + QStringLiteral("/synchronized/compare/top-results.sqlite");
    QByteArray garbage(20000, '\0');
    for (int i = 0; i < garbage.size(); ++i) {
        garbage[i] = char((i * 131 + 7) % 251);
    }
    writeBytes(store, garbage);
    writeBytes(compare, garbage.left(8192));

    run.start();
    const QString box = run.waitForWindow(QStringLiteral("^Results file damaged$"));
    ASSERT_FALSE(box.isEmpty()) << run.report();
    run.picture(box, QStringLiteral("program_damaged_results.png"));
    const QStringList moved = QDir(run.dataFolder()).entryList({QStringLiteral("results.sqlite.damaged-*")});
    ASSERT_EQ(moved.size(), 1) << moved.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^results\\.sqlite\\.damaged-\\d{8}-\\d{6}$")).match(moved[0]).hasMatch())
        << moved[0].toStdString();
    const QString movedPath = run.dataFolder() + QLatin1Char('/') + moved[0];
    EXPECT_EQ(contentOf(movedPath), garbage);
    EXPECT_TRUE(run.readLog().contains(QStringLiteral("moved to ") + movedPath)) << run.report();
    run.press(QStringLiteral("^Results file damaged$"), "Return");

    const QString window = run.waitForWindow(QStringLiteral("^Vantrel$"));
    ASSERT_FALSE(window.isEmpty()) << run.report();
    // The compare page, empty.
    run.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("640"),
                 QStringLiteral("728")});
    run.xdotool({QStringLiteral("click"), QStringLiteral("1")});
    // The picture's wait also gives an error box the time to show.
    run.picture(window, QStringLiteral("program_empty_compare_page.png"));
    EXPECT_TRUE(run.windows(QStringLiteral("^(Internal error|Database error)$")).isEmpty());
    EXPECT_EQ(QFileInfo(compare).size(), 0);
    EXPECT_TRUE(run.readLog().contains(QStringLiteral("an empty one replaces it")));

    run.signal(SIGTERM);
    EXPECT_EQ(run.waitForExit(), QtUI::kExitNormal) << run.report();
    EXPECT_NE(contentOf(store), garbage);
    EXPECT_EQ(modeOf(movedPath), 0600);
}

} // namespace
