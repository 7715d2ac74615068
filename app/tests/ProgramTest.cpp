// Runs the built program on private X servers with private folders: start-up, the answers to
// signals, the log file, the command line and whole runs against a local community service.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>

#include <linkmoor/testing/community_process.h>

#include "PrivateDisplay.h"
#include "ProgramRun.h"
#include "ui/ExitStatus.h"

namespace {

void expectWholeLines(const QString& log) {
    EXPECT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.endsWith(QLatin1Char('\n')));
    EXPECT_FALSE(log.contains(QStringLiteral("\n\n")));
    EXPECT_FALSE(log.contains(QLatin1Char('\r')));
}

// Needs no display: the text is printed before the application is made.
TEST(Program, HelpListsTheOptionsAndQuits) {
    QProcess help;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    help.setProcessEnvironment(environment);
    help.start(kProgram, {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(30000));
    EXPECT_EQ(help.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(help.exitCode(), 0);
    const QString text = QString::fromLocal8Bit(help.readAllStandardOutput());
    for (const char* option : {"--basepath", "--play-time", "--surface", "--help"}) {
        EXPECT_TRUE(text.contains(QLatin1String(option))) << option << "\n" << text.toStdString();
    }
}

TEST(Program, SignalsEndItCleanlyOnTheSplashScreen) {
    for (int number : {SIGTERM, SIGINT}) {
        PrivateDisplay display;
        ASSERT_FALSE(display.name.isEmpty());
        ProgramRun run(display.name);
        QDir().mkpath(run.dataFolder());
        {
            QFile previous(run.logPath());
            ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
            previous.write("line of an earlier run\n");
        }
        run.start();
        ASSERT_FALSE(run.waitForWindow(QStringLiteral("^Vantrel 5\\.0\\.1 - ")).isEmpty()) << number << run.report();
        run.signal(number);
        EXPECT_EQ(run.waitForExit(), 0) << number << run.report();
        const QString log = run.readLog();
        expectWholeLines(log);
        EXPECT_FALSE(log.contains(QStringLiteral("earlier run")));
        EXPECT_TRUE(log.contains(QStringLiteral(" I Application started\n"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Signal %1 received, closing").arg(number)));
        EXPECT_TRUE(log.endsWith(QStringLiteral(" I Application finished\n"))) << log.toStdString();
        EXPECT_FALSE(run.output.contains(QStringLiteral("ERROR: AddressSanitizer"))) << run.report();
    }
}

TEST(Program, WithoutANetworkServiceItShowsTheErrorAndEndsAfterIt) {
    PrivateDisplay display;
    ProgramRun run(display.name);
    run.start();
    ASSERT_FALSE(run.waitForWindow(QStringLiteral("^Network error$")).isEmpty()) << run.report();
    // The box may take the focus a little after it shows: press until the program ends.
    for (int attempt = 0; attempt < 15 && run.process.state() == QProcess::Running; ++attempt) {
        QTest::qWait(500);  // the program's time to give the box the focus
        run.press(QStringLiteral("^Network error$"), "Return");
        run.process.waitForFinished(1500);
    }
    EXPECT_EQ(run.waitForExit(30000), QtUI::kExitNetworkError) << run.report();
    EXPECT_TRUE(run.readLog().contains(QStringLiteral("Cannot reach the community service")));
}

TEST(Program, ASignalWhileABoxIsOpenEndsItCleanly) {
    PrivateDisplay display;
    ProgramRun run(display.name);
    run.start();
    ASSERT_FALSE(run.waitForWindow(QStringLiteral("^Network error$")).isEmpty()) << run.report();
    run.signal(SIGTERM);
    // The failure stands: the signal only ends the program sooner.
    EXPECT_EQ(run.waitForExit(), QtUI::kExitNetworkError) << run.report();
    EXPECT_TRUE(run.readLog().endsWith(QStringLiteral(" I Application finished\n")));
}

TEST(Program, AMissingBaseFolderShowsTheServiceErrorAsABox) {
    PrivateDisplay display;
    ProgramRun run(display.name);
    run.start({QStringLiteral("--basepath"), run.base + QStringLiteral("/no/such/folder")});
    ASSERT_FALSE(run.waitForWindow(QStringLiteral("^Vantrel 5\\.0\\.1 - ")).isEmpty()) << run.report();
    // The service's first report comes as a box (here its network error), the program running.
    ASSERT_FALSE(run.waitForWindow(QStringLiteral("^Network error$")).isEmpty()) << run.report();
    EXPECT_EQ(run.process.state(), QProcess::Running);
    run.signal(SIGTERM);
    EXPECT_EQ(run.waitForExit(), QtUI::kExitNetworkError) << run.report();
    // The box held the program: it was still there to take the signal.
    EXPECT_TRUE(run.readLog().contains(QStringLiteral("Signal %1 received, closing").arg(SIGTERM))) << run.report();
}

TEST(Program, AnUnwritableDataFolderLeavesOneMessage) {
    PrivateDisplay display;
    ProgramRun run(display.name);
    // The data location is a file, so the data folder cannot be made.
    QFile blocker(run.base + QStringLiteral("/data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    run.start();
    ASSERT_FALSE(run.waitForWindow(QStringLiteral("^Vantrel 5\\.0\\.1 - ")).isEmpty()) << run.report();
    // Without its folder the results store cannot be made.
    ASSERT_FALSE(run.waitForWindow(QStringLiteral("^Database error$")).isEmpty()) << run.report();
    run.signal(SIGTERM);
    EXPECT_EQ(run.waitForExit(), QtUI::kExitStoreError) << run.report();
    EXPECT_EQ(run.output.count(QStringLiteral("Cannot open the log file ") + run.logPath()), 1) << run.report();
    EXPECT_FALSE(run.output.contains(QStringLiteral("QIODevice::write"))) << run.report();
}

} // namespace

namespace {

struct WindowGeometry {
    QPoint position;
    QSize size;
};

WindowGeometry geometryOf(ProgramRun& run, const QString& window) {
    const QString text = run.xdotool({QStringLiteral("getwindowgeometry"), window});
    WindowGeometry geometry;
    const QRegularExpression position(QStringLiteral("Position: (\\d+),(\\d+)"));
    const QRegularExpression size(QStringLiteral("Geometry: (\\d+)x(\\d+)"));
    const QRegularExpressionMatch p = position.match(text);
    const QRegularExpressionMatch s = size.match(text);
    if (p.hasMatch() && s.hasMatch()) {
        geometry.position = QPoint(p.captured(1).toInt(), p.captured(2).toInt());
        geometry.size = QSize(s.captured(1).toInt(), s.captured(2).toInt());
    }
    return geometry;
}

bool waitUntilGone(ProgramRun& run, const QString& namePattern, int timeoutMs = 10000) {
    return QTest::qWaitFor([&] { return run.windows(namePattern).isEmpty(); }, timeoutMs);
}

TEST(Program, SynchronisesOnFirstStartThenShowsTheWindowAndAsksBeforeClosing) {
    QTemporaryDir mirror;
    // Test data, and the folder where the comparison database is attached.
    QDir().mkpath(mirror.filePath(QStringLiteral("data")));
    QDir().mkpath(mirror.filePath(QStringLiteral("compare")));
    for (const auto& [name, size] : {std::pair{"data/blob.bin", 499000}, std::pair{"compare/notes.txt", 1000}}) {
        QFile file(mirror.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }
    linkmoor::testing::CommunityOptions options;
    options.mirrorDir = mirror.path().toStdString();
    linkmoor::testing::CommunityProcess community(options);
    const QString url = QString::fromStdString(community.url());
    QTemporaryDir root;

    {
        PrivateDisplay display;
        ProgramRun run(display.name, url, root.path());
        run.start();
        const QString splash = run.waitForWindow(QStringLiteral("^Vantrel 5\\.0\\.1 - "));
        ASSERT_FALSE(splash.isEmpty());
        run.screenshot(splash, QStringLiteral("program_splash.png"));
        const QString question = QStringLiteral("^(SyncLotDialogTitle|Data synchronization)$");
        ASSERT_FALSE(run.waitForWindow(question).isEmpty()) << run.report();
        run.screenshot(run.windows(question).last(), QStringLiteral("program_sync_question.png"));
        run.press(question, "Return");

        const QString window = run.waitForWindow(QStringLiteral("^Vantrel$"));
        ASSERT_FALSE(window.isEmpty()) << run.report();
        EXPECT_TRUE(run.windows(QStringLiteral("^Vantrel 5\\.0\\.1 - ")).isEmpty()) << "the splash screen went";
        const WindowGeometry geometry = geometryOf(run, window);
        EXPECT_EQ(geometry.size, QSize(1280, 768));
        EXPECT_EQ(geometry.position, QPoint(320, 156));
        run.picture(window, QStringLiteral("program_main_window.png"));

        // Escape asks; "No" (the box's own Escape) keeps the program.
        run.press(QStringLiteral("^Vantrel$"), "Escape");
        ASSERT_FALSE(run.waitForWindow(QStringLiteral("^Close$"), 10000).isEmpty()) << run.report();
        run.press(QStringLiteral("^Close$"), "Escape");
        ASSERT_TRUE(waitUntilGone(run, QStringLiteral("^Close$"))) << run.report();

        // Escape asks again, so "No" kept the program and its window; "Yes" ends it.
        run.press(QStringLiteral("^Vantrel$"), "Escape");
        ASSERT_FALSE(run.waitForWindow(QStringLiteral("^Close$"), 10000).isEmpty()) << run.report();
        EXPECT_EQ(run.process.state(), QProcess::Running);
        EXPECT_FALSE(run.windows(QStringLiteral("^Vantrel$")).isEmpty());
        run.press(QStringLiteral("^Close$"), "Return");
        EXPECT_EQ(run.waitForExit(), 0) << run.report();
        const QString log = run.readLog();
        expectWholeLines(log);
        EXPECT_TRUE(log.contains(QStringLiteral("BenchmarkService Stop")));
    }

    // Again with the data in place, on a small screen: no question, the window fitted and centred.
    {
        PrivateDisplay display(QStringLiteral("1280x720x24"));
        ProgramRun run(display.name, url, root.path());
        run.start();
        const QString window = run.waitForWindow(QStringLiteral("^Vantrel$"));
        ASSERT_FALSE(window.isEmpty()) << run.report();
        EXPECT_TRUE(run.windows(QStringLiteral("^(SyncLotDialogTitle|Data synchronization)$")).isEmpty());
        const WindowGeometry geometry = geometryOf(run, window);
        EXPECT_EQ(geometry.size, QSize(1180, 620));
        EXPECT_EQ(geometry.position, QPoint(50, 50));
        run.signal(SIGTERM);
        EXPECT_EQ(run.waitForExit(), 0) << run.report();
    }
}

} // namespace

namespace {

// Window coordinates of the parts clicked below, in the 1280 x 768 window: the API list of the
// home page and the settings column, registration panel and tab of the Settings page.
const QPoint kVulkanRow(810, 224);
const QPoint kApiSelectButton(640, 635);
const QPoint kSelectTestsButton(734, 440);
const QPoint kGroupTick(1247, 61);
const QPoint kSettingsTab(800, 728);
const QPoint kUserField(320, 126);
const QPoint kPasswordField(320, 185);
const QPoint kRegisterButton(454, 243);
const QPoint kRegisterFields[] = {{960, 126}, {960, 186}, {960, 246}, {960, 306}};
const QPoint kLogoutButton(320, 157);
const QPoint kLoggedInReadLicense(320, 440);
const QPoint kLoggedInClearHistory(320, 496);
const QPoint kLoggedInReadTerms(320, 570);

bool waitForLog(ProgramRun& run, const std::function<bool(const QString&)>& done, int timeoutMs = 30000) {
    return QTest::qWaitFor([&] { return done(run.readLog()); }, timeoutMs);
}

void clickAt(ProgramRun& run, const QString& window, QPoint at) {
    run.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                 QString::number(at.y())});
    run.xdotool({QStringLiteral("click"), QStringLiteral("1")});
    // The program must get time to act on the click (a click may change the page under the next
    // one), and no sign of it reaches the test.
    QTest::qWait(300);
}

void typeAt(ProgramRun& run, const QString& window, QPoint at, const char* text) {
    clickAt(run, window, at);
    run.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QString::fromUtf8(text)});
}

// Waits for the box, keeps a picture of it and answers it with Return.
bool answerBox(ProgramRun& run, const QString& title, const QString& picture) {
    if (run.waitForWindow(title, 20000).isEmpty()) {
        return false;
    }
    run.picture(run.windows(title).last(), picture);
    run.press(title, "Return");
    return waitUntilGone(run, title);
}

TEST(Program, HomeRestartsWithTheChosenApiAndSettingsTalkToTheCommunityService) {
    QTemporaryDir mirror;
    QDir().mkpath(mirror.filePath(QStringLiteral("data")));
    QDir().mkpath(mirror.filePath(QStringLiteral("compare")));
    for (const char* name : {"data/blob.bin", "compare/notes.txt"}) {
        QFile file(mirror.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'x'));
    }
    linkmoor::testing::CommunityOptions options;
    options.mirrorDir = mirror.path().toStdString();
    // The fewest derivation rounds the service takes: the logins below are about the pages, and
    // the default rounds under the sanitizers on a loaded machine can outlast the 10 s answer.
    options.configJson = R"({"password_iterations": 1000})";
    linkmoor::testing::CommunityProcess community(options);
    PrivateDisplay display;
    ProgramRun run(display.name, QString::fromStdString(community.url()));
    run.start();
    const QString question = QStringLiteral("^(SyncLotDialogTitle|Data synchronization)$");
    if (!run.waitForWindow(question, 30000).isEmpty()) {
        run.press(question, "Return");
    }
    const QString window = run.waitForWindow(QStringLiteral("^Vantrel$"));
    ASSERT_FALSE(window.isEmpty()) << run.report();

    // Once the configurations arrived the selector chose OpenGL and restarted the service once.
    const auto restartedWith = [](const char* api) {
        return [api](const QString& log) {
            return log.contains(QStringLiteral("API selector restarts the service with %1").arg(QString::fromLatin1(api)));
        };
    };
    ASSERT_TRUE(waitForLog(run, restartedWith("OpenGL (1)"))) << run.report();
    ASSERT_TRUE(waitForLog(run, [](const QString& log) { return log.count(QStringLiteral("BenchmarkService Start")) == 2; })) << run.report();
    QString log = run.readLog();
    const int restart = int(log.indexOf(QStringLiteral("API selector restarts")));
    EXPECT_EQ(log.count(QStringLiteral("BenchmarkService Stop")), 1) << log.toStdString();
    EXPECT_GT(log.indexOf(QStringLiteral("BenchmarkService Stop"), restart), restart);
    EXPECT_GT(log.lastIndexOf(QStringLiteral("BenchmarkService Start")), log.indexOf(QStringLiteral("BenchmarkService Stop")));
    EXPECT_FALSE(log.contains(QStringLiteral("DirectX"))) << "no Direct3D on this system";
    run.picture(window, QStringLiteral("program_home_opengl.png"));

    clickAt(run, window, kVulkanRow);
    EXPECT_TRUE(waitForLog(run, restartedWith("Vulkan (128)"))) << run.report();
    EXPECT_TRUE(waitForLog(run, [](const QString& log) { return log.count(QStringLiteral("BenchmarkService Start")) == 3; })) << run.report();
    run.picture(window, QStringLiteral("program_home_vulkan.png"));
    // "Select" closes the selector and brings the start buttons.
    clickAt(run, window, kApiSelectButton);
    run.picture(window, QStringLiteral("program_home_start.png"));
    // The selection opens beside the buttons with the configurations and the grouped tests.
    clickAt(run, window, kSelectTestsButton);
    run.picture(window, QStringLiteral("program_home_selection.png"));
    // Unticking the group unticks its tests.
    clickAt(run, window, kGroupTick);
    EXPECT_TRUE(waitForLog(run, [](const QString& log) { return log.contains(QStringLiteral("Executing setGroupSelection")); })) << run.report();
    run.picture(window, QStringLiteral("program_home_group_unticked.png"));

    // Settings: an unknown user is refused; a registration logs the new user in.
    clickAt(run, window, kSettingsTab);
    run.screenshot(window, QStringLiteral("program_settings.png"));
    typeAt(run, window, kUserField, "ada");
    typeAt(run, window, kPasswordField, "not registered");
    run.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(answerBox(run, QStringLiteral("^Login failed$"), QStringLiteral("program_login_failed.png")))
        << run.report();
    // The password field is empty and has the focus: a typed character lands there.
    run.xdotool({QStringLiteral("type"), QStringLiteral("x")});
    run.picture(window, QStringLiteral("program_login_refused_focus.png"));
    clickAt(run, window, kRegisterButton);
    const char* registration[] = {"ada", "correct horse", "correct horse", "ada@example.org"};
    for (int i = 0; i < 4; ++i) {
        typeAt(run, window, kRegisterFields[i], registration[i]);
    }
    run.screenshot(window, QStringLiteral("program_registration.png"));
    run.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(answerBox(run, QStringLiteral("^Successful registration$"), QStringLiteral("program_registered.png")))
        << run.report();
    run.picture(window, QStringLiteral("program_logged_in.png"));

    // In the logged-in column: clear the history, read both documents, log out.
    clickAt(run, window, kLoggedInClearHistory);
    EXPECT_TRUE(answerBox(run, QStringLiteral("^Clear History$"), QStringLiteral("program_clear_history.png"))) << run.report();
    EXPECT_TRUE(waitForLog(run, [](const QString& log) { return log.contains(QStringLiteral("Executing clearResults")); })) << run.report();
    clickAt(run, window, kLoggedInReadLicense);
    EXPECT_TRUE(answerBox(run, QStringLiteral("^End-user licence agreement$"), QStringLiteral("program_licence.png"))) << run.report();
    clickAt(run, window, kLoggedInReadTerms);
    const QString terms = QStringLiteral("^Terms of use and privacy$");
    ASSERT_FALSE(run.waitForWindow(terms, 20000).isEmpty()) << run.report();
    run.picture(run.windows(terms).last(), QStringLiteral("program_terms.png"));
    run.press(terms, "Escape");
    EXPECT_TRUE(waitUntilGone(run, terms)) << run.report();
    clickAt(run, window, kLogoutButton);
    EXPECT_TRUE(waitForLog(run, [](const QString& log) { return log.contains(QStringLiteral("Executing logout")); })) << run.report();
    // The logged-out column must replace the other before the next click; no sign of it reaches
    // the test.
    QTest::qWait(500);

    // Registering the taken name again: the box, then the name field is selected for retyping.
    clickAt(run, window, kRegisterButton);
    typeAt(run, window, kRegisterFields[1], "correct horse");
    typeAt(run, window, kRegisterFields[2], "correct horse");
    run.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(answerBox(run, QStringLiteral("^User name taken$"), QStringLiteral("program_name_taken.png")))
        << run.report();
    run.xdotool({QStringLiteral("type"), QStringLiteral("z")});
    run.picture(window, QStringLiteral("program_name_taken_focus.png"));

    run.signal(SIGTERM);
    EXPECT_EQ(run.waitForExit(), 0) << run.report();
    log = run.readLog();
    EXPECT_FALSE(log.contains(QStringLiteral("correct horse"))) << "no password in the log";
    EXPECT_FALSE(log.contains(QStringLiteral("not registered"))) << "no password in the log";
}

} // namespace
