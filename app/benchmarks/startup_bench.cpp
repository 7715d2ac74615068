// startup_bench [runs]: starts the program from this folder `runs` times (10 by default) on an X
// server of its own against a local vantrel-community whose test data were synchronised by a
// first, untimed run, and prints the times from the start to the mapping of the splash screen and
// of the main window: median, fastest and slowest, in milliseconds. In each timed run it then
// clicks "Vulkan" in the home page's API list and prints the time until the service has listed
// the Vulkan tests for the home list, beside the service's own re-initialisation time (from its
// "BenchmarkService Start" to that listing, by the log's time stamps).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <cstdio>
#include <poll.h>
#include <vector>

namespace {

// Waits for window maps on the display's root and names each mapped window.
class MapWatcher {
public:
    // A display that can't be opened leaves the connection null; nextMapped uses it unchecked, so
    // callers test isOpen first.
    explicit MapWatcher(const QByteArray& display) : connection(XOpenDisplay(display.constData())) {
        if (connection) {
            // This mask reports maps of the root's direct children. No window manager is started
            // here, so the program's top-level windows are such children and their maps arrive at
            // this connection.
            XSelectInput(connection, DefaultRootWindow(connection), SubstructureNotifyMask);
            // Without the flush the request could wait in Xlib's output buffer, and a window
            // mapped before it reached the server would go unreported.
            XFlush(connection);
        }
    }
    ~MapWatcher() {
        if (connection) {
            XCloseDisplay(connection);
        }
    }
    bool isOpen() const { return connection != nullptr; }

    // The name of the next window mapped within the time; empty when none was.
    QString nextMapped(int timeoutMs) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < timeoutMs) {
            // Events that Xlib has already read are taken first, because poll looks at the socket
            // alone and would not wake for them. Anything queued behind a returned map stays there
            // for the next call.
            while (XPending(connection) > 0) {
                XEvent event;
                XNextEvent(connection, &event);
                if (event.type == MapNotify) {
                    return nameOf(event.xmap.window);
                }
            }
            // Sleeps until the server sends something, for 10 ms at the longest, so the time limit
            // is looked at again even when no event comes.
            pollfd descriptor{ConnectionNumber(connection), POLLIN, 0};
            ::poll(&descriptor, 1, 10);
        }
        return QString();
    }

private:
    QString nameOf(Window window) {
        XTextProperty property;
        QString name;
        if (XGetWMName(connection, window, &property) && property.value) {
            // The length comes from nitems, so the text needs no terminating zero. Xlib allocated
            // the value, hence the XFree after the copy.
            name = QString::fromUtf8(reinterpret_cast<const char*>(property.value), int(property.nitems));
            XFree(property.value);
        }
        return name;
    }

    Display* connection;
};

// Holds one entry per counted run. The splash and window lists grow together, and so do the two
// Vulkan lists, which stay shorter when a run's Vulkan listing did not come.
struct Figures {
    std::vector<qint64> splashMs;
    std::vector<qint64> windowMs;
    std::vector<qint64> vulkanMs;
    std::vector<qint64> reinitialisationMs;
};

// Where the home page shows the "Vulkan" row of its API list in the 1280 x 768 window.
constexpr int kVulkanRowX = 810;
// Both values count from the window's top left corner, as xdotool receives them with --window. A
// changed home page layout or window size needs new ones.
constexpr int kVulkanRowY = 224;

// A file that can't be opened reads as empty text. Searches in it find nothing, so the waiting
// code goes on polling until the log appears.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The log's time stamp of the line at `position`, in milliseconds of the day.
qint64 stampAt(const QString& log, int position) {
    // Searches backwards for the line break before the position. On the first line there is none,
    // and -1 + 1 gives the start of the text.
    const int start = int(log.lastIndexOf(QLatin1Char('\n'), position)) + 1;
    // The first field of the line is skipped and the time of day follows it. The digits after the
    // point are added unscaled, so they have to be three-digit milliseconds.
    static const QRegularExpression stamp(QStringLiteral("^\\S+ (\\d+):(\\d+):(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch match = stamp.match(log.mid(start, 40));
    if (!match.hasMatch()) {
        return -1;
    }
    // For 01:02:03.456 this gives (1 * 60 + 2) * 60 + 3 = 3723 seconds, and so 3723456.
    return ((match.captured(1).toLongLong() * 60 + match.captured(2).toLongLong()) * 60 + match.captured(3).toLongLong()) *
               1000 + match.captured(4).toLongLong();
}

// Position of the tests' listing after the restart with Vulkan, or -1 while there is none.
int vulkanListing(const QString& log, int* restartStart) {
    // The three searches are chained, each starting where the one before matched, so a listing
    // from before the Vulkan restart is not taken for the new one.
    const int restart = int(log.indexOf(QStringLiteral("API selector restarts the service with Vulkan")));
    if (restart < 0) {
        return -1;
    }
    *restartStart = int(log.indexOf(QStringLiteral("BenchmarkService Start"), restart));
    // The check is needed because indexOf counts a negative start from the end of the text.
    return *restartStart < 0 ? -1 : int(log.indexOf(QStringLiteral("Executing getTests"), *restartStart));
}

// The condition is tried before the first sleep, so one that already holds costs no delay. The 5
// ms sleep, plus the time the condition itself takes, limits how exactly the moment is caught.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < timeoutMs) {
        if (done()) {
            return true;
        }
        QThread::msleep(5);
    }
    return false;
}

// Blocks until the tool has exited or 10 seconds have passed. No result is passed on: a click that
// missed shows up later as a Vulkan listing that does not come. The environment must carry the
// DISPLAY of the private server.
void xdotool(const QProcessEnvironment& environment, const QStringList& arguments) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(10000);
}

// Clicks "Vulkan" once the first restart (with OpenGL) has listed the tests; answers the time to
// the Vulkan listing and the service's part of it, or false.
bool timeVulkanChoice(const QProcessEnvironment& environment, const QString& logPath, qint64* clickMs,
                      qint64* serviceMs) {
    // The listing is searched for from the OpenGL restart onwards, so an earlier listing does not
    // end this wait.
    const bool firstRestartDone = waitFor([&] {
        const QString log = readFile(logPath);
        const int restart = int(log.indexOf(QStringLiteral("API selector restarts the service with OpenGL")));
        return restart >= 0 && log.indexOf(QStringLiteral("Executing getTests"), restart) >= 0;
    }, 60000);
    if (!firstRestartDone) {
        return false;
    }
    // This pause and the pointer's move come before the clock starts, so neither is part of the
    // figure.
    QThread::msleep(500);
    // The anchored pattern matches the main window's exact title and leaves out the splash screen,
    // whose title goes on after the name. xdotool replaces %1 with the first window its search
    // found.
    xdotool(environment, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^Vantrel$"),
                          QStringLiteral("mousemove"), QStringLiteral("--window"), QStringLiteral("%1"),
                          QString::number(kVulkanRowX), QString::number(kVulkanRowY)});
    // Started before xdotool is launched, so the time to the listing includes running that tool.
    QElapsedTimer clock;
    clock.start();
    xdotool(environment, {QStringLiteral("click"), QStringLiteral("1")});
    int restartStart = -1;
    int listing = -1;
    // Kept outside the lambda because both positions are offsets into this very text; stampAt has
    // to read the same copy, not a newer state of the file.
    QString log;
    if (!waitFor([&] {
            log = readFile(logPath);
            listing = vulkanListing(log, &restartStart);
            return listing >= 0;
        }, 30000)) {
        // Neither result has been written at this point, so the caller's -1 values stand and mark
        // the run as having no Vulkan figure.
        return false;
    }
    *clickMs = clock.elapsed();
    *serviceMs = stampAt(log, listing) - stampAt(log, restartStart);
    return true;
}

// Takes a copy, since sorting would reorder the caller's list. The list must not be empty: the
// median, front and back all read elements.
void printRow(const char* what, std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even count averages the middle pair: 300, 310, 330 and 400 give (310 + 330) / 2 = 320.
    const double median = n % 2 ? double(values[n / 2]) : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    std::printf("%-22s median %7.1f ms   fastest %5lld ms   slowest %5lld ms   (%zu runs)\n", what, median,
                static_cast<long long>(values.front()), static_cast<long long>(values.back()), n);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // atoi turns text that is no number into 0, and max raises that, like a negative count, to one
    // run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const QString folder = QCoreApplication::applicationDirPath();
    // Declared before the processes and so destroyed after them: on an early return QProcess's
    // destructor kills its child before the folder is deleted.
    QTemporaryDir scratch;

    QProcess display;
    // With -displayfd the server picks a free display number itself and writes it to descriptor 1
    // once it accepts connections. With -noreset it does not start afresh when its last client
    // leaves.
    display.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                                          QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    QByteArray displayName;
    // Up to 100 waits of 200 ms, about 20 seconds; the loop ends sooner if the server has exited
    // or could not be launched.
    for (int i = 0; i < 100 && displayName.isEmpty() && display.state() != QProcess::NotRunning; ++i) {
        display.waitForReadyRead(200);
        const QByteArray number = display.readAllStandardOutput().trimmed();
        if (!number.isEmpty()) {
            displayName = ":" + number;
        }
    }
    if (displayName.isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }

    // The community with a little test data and the folder of the comparison database.
    const QString mirror = scratch.filePath(QStringLiteral("mirror"));
    QDir().mkpath(mirror + QStringLiteral("/data"));
    QDir().mkpath(mirror + QStringLiteral("/compare"));
    for (const char* name : {"/data/blob.bin", "/compare/notes.txt"}) {
        QFile file(mirror + QString::fromLatin1(name));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray(100000, 'x'));
        }
    }
    QDir().mkpath(scratch.filePath(QStringLiteral("community")));
    QProcess community;
    community.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system choose a free port, so the address has to be read from the
    // announcement. The merged channels let it appear on either output.
    community.start(folder + QStringLiteral("/vantrel-community"),
                    {QStringLiteral("--data"), scratch.filePath(QStringLiteral("community")), QStringLiteral("--port"),
                     QStringLiteral("0"), QStringLiteral("--mirror"), mirror});
    QString url;
    QString announced;
    const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
    while (url.isEmpty() && community.waitForReadyRead(20000)) {
        // The text is collected because the announcement may arrive in pieces and the pattern must
        // see it whole.
        announced += QString::fromLocal8Bit(community.readAll());
        const QRegularExpressionMatch match = listening.match(announced);
        if (match.hasMatch()) {
            url = match.captured(1);
        }
    }
    if (url.isEmpty()) {
        std::fprintf(stderr, "vantrel-community did not start: %s\n", announced.toLocal8Bit().constData());
        return 1;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(displayName));
    // HOME and the XDG folders lie in the scratch folder and are the same for every run, so what
    // run 0 synchronised is there for the timed runs and the user's own data are left alone.
    environment.insert(QStringLiteral("HOME"), scratch.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), scratch.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("LINKMOOR_SERVICE_URL"), url);
    // An inherited platform choice, such as offscreen, could keep the windows from being mapped on
    // the private display.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QDir().mkpath(scratch.filePath(QStringLiteral("home")));
    QDir().mkpath(scratch.filePath(QStringLiteral("runtime")));
    // The XDG rules ask for a runtime folder that its owner alone can access.
    QFile::setPermissions(scratch.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Held by pointer so that the connection can be closed before the server is stopped, well
    // ahead of the end of main.
    auto watching = std::make_unique<MapWatcher>(displayName);
    MapWatcher& watcher = *watching;
    if (!watcher.isOpen()) {
        std::fprintf(stderr, "cannot open display %s\n", displayName.constData());
        return 1;
    }
    Figures figures;
    // Run 0 synchronises (the question is answered with Return) and is not counted.
    for (int run = 0; run <= runs; ++run) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        // Started ahead of the launch, so creating the process counts towards both times.
        clock.start();
        program.start(folder + QStringLiteral("/vantrel"), {QStringLiteral("--basepath"), folder});
        qint64 splashMs = -1;
        qint64 windowMs = -1;
        // Ends with the main window, or when no named window comes within 60 seconds; that limit
        // starts again after each window.
        while (windowMs < 0) {
            const QString name = watcher.nextMapped(60000);
            if (name.isEmpty()) {
                break;
            }
            // The version is part of the match, so a new version number in the splash title has to
            // be entered here too.
            if (splashMs < 0 && name.startsWith(QStringLiteral("Vantrel 5.0.1 - "))) {
                splashMs = clock.elapsed();
            } else if (name == QStringLiteral("Vantrel")) {
                windowMs = clock.elapsed();
            } else if (run == 0 && (name.startsWith(QStringLiteral("SyncLot")) || name == QStringLiteral("Data synchronization"))) {
                // The question has only just been mapped; the pause gives it time to be ready for
                // the key, which goes to the focused window.
                QThread::msleep(300);
                QProcess key;
                key.setProcessEnvironment(environment);
                key.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
                key.waitForFinished(10000);
            } else {
                std::fprintf(stderr, "run %d: window \"%s\"\n", run, name.toLocal8Bit().constData());
            }
        }
        qint64 vulkanMs = -1;
        qint64 reinitialisationMs = -1;
        if (run > 0 && windowMs >= 0 &&
            !timeVulkanChoice(environment, scratch.filePath(QStringLiteral("data/Morvane Ltd/Vantrel/vantrel.log")),
                              &vulkanMs, &reinitialisationMs)) {
            // Costs the run only its Vulkan figures; its start-up times are still counted.
            std::fprintf(stderr, "run %d: the Vulkan tests were not listed\n", run);
        }
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        // The next start must not overlap with this program. One still running after a minute is
        // killed when its QProcess is destroyed at the end of the pass.
        program.waitForFinished(60000);
        if (splashMs < 0 || windowMs < 0) {
            std::fprintf(stderr, "run %d: the program did not show its windows\n", run);
            // Stopping early, even in run 0, leaves fewer window times than runs, so no table is
            // printed and the exit code is 1.
            break;
        }
        if (run > 0) {
            figures.splashMs.push_back(splashMs);
            figures.windowMs.push_back(windowMs);
            if (vulkanMs >= 0) {
                figures.vulkanMs.push_back(vulkanMs);
                figures.reinitialisationMs.push_back(reinitialisationMs);
            }
        }
    }
    // Ten runs mean eleven passes, 0 to 10, and ten stored times. Missing Vulkan figures do not
    // make the result incomplete.
    const bool complete = int(figures.windowMs.size()) == runs;
    if (complete) {
        std::printf("Start-up of %s, data synchronised, local community\n", qPrintable(folder + "/vantrel"));
        printRow("splash screen mapped", figures.splashMs);
        printRow("main window mapped", figures.windowMs);
        // printRow can't take an empty list; the second list always has the same length, so one
        // check covers both.
        if (!figures.vulkanMs.empty()) {
            printRow("Vulkan click to list", figures.vulkanMs);
            printRow("  start to list", figures.reinitialisationMs);
        }
    }
    // Has to come before the display stops, because Xlib by default ends the whole process when it
    // finds its server connection broken.
    watching.reset();
    community.terminate();
    community.waitForFinished(10000);
    display.terminate();
    display.waitForFinished(10000);
    return complete ? 0 : 1;
}
