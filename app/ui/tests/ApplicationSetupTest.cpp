/*
 * Tests how the program sets itself up: its command line, Qt message handling, log file, widget
 * style and download size text. The command-line tests pass arguments to configureService with a
 * scripted service and then check the recorded setConfig calls and the resulting config map. The
 * logging tests read back what arrived, through LogCapture, a real file or redirected standard
 * output. Several expectations rely on the application name, version and QApplication that the
 * test program's main sets up before the tests run.
 */
#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFocusRect>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <ui/ApplicationSetup.h>
#include <ui/CustomStyle.h>
#include <ui/MainWindow.h>
#include <ui/QFileSink.h>
#include <ui/testing/LogCapture.h>
#include <ui/testing/ScriptedBenchmarkService.h>

namespace {

using ui_testing::ScriptedBenchmarkService;

// Takes the keys from the recorded calls because the config map sorts by key and would lose the
// order of writing. The prefix with its blank is ten characters long, and stoi stops at the next
// blank, so "setConfig 16 3000" gives 16.
std::vector<int> keysInOrder(const ScriptedBenchmarkService& service) {
    std::vector<int> keys;
    for (const std::string& call : service.calls()) {
        if (call.rfind("setConfig ", 0) == 0) {
            keys.push_back(std::stoi(call.substr(10)));
        }
    }
    return keys;
}

// Fixes both the order of the fourteen writes and their values.
TEST(CommandLine, WritesTheConfigurationKeysInOrder) {
    ScriptedBenchmarkService service;
    QtUI::configureService({QStringLiteral("/opt/vantrel/bin/vantrel")}, QStringLiteral("/opt/vantrel/bin"), &service);
    EXPECT_EQ(keysInOrder(service), (std::vector<int>{0, 1, 4, 5, 2, 3, 11, 12, 9, 6, 8, 10, 13, 14}));
    const QString data = QtUI::dataFolder();
    const QString cache = QtUI::cacheFolder();
    // The folder ends in the organisation and application names that main sets before the tests.
    EXPECT_TRUE(data.endsWith(QStringLiteral("/Morvane Ltd/Vantrel"))) << data.toStdString();
    const std::map<int, std::string> expected = {
        {0, "vantrel"},
        {1, "5.0.1"},
        {2, "linux"},
        {3, "example.morvane.vantrel.store"},
        {4, "example.morvane.vantrel"},
        {5, QLocale::system().name().toStdString()},
        {6, "false"},
        {8, "/opt/vantrel/bin/../config"},
        {9, (cache + QStringLiteral("/synchronized/data")).toStdString()},
        {10, "/opt/vantrel/bin/../plugins"},
        {11, data.toStdString()},
        {12, (cache + QStringLiteral("/synchronized")).toStdString()},
        {13, ":"},
        {14, "/opt/vantrel/bin/../images"},
    };
    // Comparing whole maps also catches a key that should not have been written.
    EXPECT_EQ(service.config, expected);
}

// Observes the base folder through key 10, the plug-in folder below it. For example, "/x/../y" is
// cleaned to "/y" and gives "/y/plugins", while "/app/bin" without the option keeps its ".." and
// gives "/app/bin/../plugins".
TEST(CommandLine, BaseFolderFromTheProgramFolderOrTheOption) {
    struct Case {
        const char* name;
        QStringList arguments;
        const char* applicationFolder;
        const char* pluginFolder;
    };
    const Case cases[] = {
        {"bin folder goes up", {"p"}, "/app/bin", "/app/bin/../plugins"},
        {"other folder stays", {"p"}, "/app/tools", "/app/tools/plugins"},
        {"bundle folder goes to its resources", {"p"}, "/x/Vantrel.app/Contents/MacOS",
         "/x/Vantrel.app/Contents/MacOS/../Resources/plugins"},
        {"option is cleaned and replaces it", {"p", "--basepath", "/x/../y"}, "/app/bin", "/y/plugins"},
        {"short option", {"p", "-b", "/z/"}, "/app/bin", "/z/plugins"},
        {"system arguments are removed first",
         {"p", "-NSDocumentRevisionsDebugMode", "YES", "--basepath", "/x/../y"}, "/app/bin", "/y/plugins"},
        {"NO is removed too", {"p", "NO", "--basepath", "/q"}, "/app/bin", "/q/plugins"},
        {"lower-case yes stays positional", {"p", "yes", "--basepath", "/x/../y"}, "/app/bin", "/y/plugins"},
        {"window option changes nothing", {"p", "--window", "-w"}, "/app/bin", "/app/bin/../plugins"},
        {"undeclared options are ignored", {"p", "--fullscreen", "-k", "--basepath=/v"}, "/app/bin", "/v/plugins"},
        {"a missing value is ignored", {"p", "--basepath"}, "/app/bin", "/app/bin/../plugins"},
    };
    for (const Case& c : cases) {
        ScriptedBenchmarkService service;
        QtUI::configureService(c.arguments, QString::fromLatin1(c.applicationFolder), &service);
        EXPECT_EQ(service.config[10], c.pluginFolder) << c.name;
        // The number of writes stays the same, so none of these options adds or drops a key.
        EXPECT_EQ(keysInOrder(service).size(), 14u) << c.name;
    }
}

// The overrides for short runs are written after the folders, only when well formed.
TEST(CommandLine, PlayTimeAndSurfaceOverridesOnlyWhenWellFormed) {
    struct Case {
        const char* name;
        QStringList arguments;
        const char* windowed;
        std::map<int, std::string> overrides;
    };
    // Malformed values leave keys 16 and 17 unwritten. Key 6 is "true" only in the case with an
    // accepted surface size; a play time alone leaves it "false".
    const Case cases[] = {
        {"none", {"p"}, "false", {}},
        {"both", {"p", "--play-time", "3000", "--surface", "320x180"}, "true", {{16, "3000"}, {17, "320x180"}}},
        {"value after =", {"p", "--play-time=500"}, "false", {{16, "500"}}},
        {"play time with a unit", {"p", "--play-time", "3s"}, "false", {}},
        {"zero play time and width", {"p", "--play-time", "0", "--surface", "0x180"}, "false", {}},
        {"one number", {"p", "--surface", "320"}, "false", {}},
        {"three numbers", {"p", "--surface", "320x180x2"}, "false", {}},
        {"negative height", {"p", "--surface", "320x-180"}, "false", {}},
    };
    for (const Case& c : cases) {
        ScriptedBenchmarkService service;
        QtUI::configureService(c.arguments, QStringLiteral("/app/bin"), &service);
        EXPECT_EQ(service.config[6], c.windowed) << c.name;
        std::map<int, std::string> overrides;
        for (const int key : {16, 17}) {
            // Asks with count first, because indexing the map would insert an empty entry for a
            // key that was not written.
            if (service.config.count(key)) {
                overrides[key] = service.config[key];
            }
        }
        EXPECT_EQ(overrides, c.overrides) << c.name;
        const std::vector<int> keys = keysInOrder(service);
        // The first fourteen keys must be the usual ones in the usual order, so an override can
        // only come after them.
        EXPECT_EQ(std::vector<int>(keys.begin(), keys.begin() + 14),
                  (std::vector<int>{0, 1, 4, 5, 2, 3, 11, 12, 9, 6, 8, 10, 13, 14}))
            << c.name;
    }
}

// Repeated options add up and duplicates keep their first place: "a,,b" followed by "a,c," gives
// a, b, c, with the empty parts dropped.
TEST(CommandLine, RunNamesTheTestsInOrderEachOnce) {
    struct Case {
        const char* name;
        QStringList arguments;
        QStringList tests;
    };
    const Case cases[] = {
        {"no option", {"p"}, {}},
        {"one test", {"p", "--run", "gl_5_normal"}, {"gl_5_normal"}},
        {"a list", {"p", "--run", "gl_5_normal,vulkan_5_normal"}, {"gl_5_normal", "vulkan_5_normal"}},
        {"repeated option, repeated test, empty parts", {"p", "--run=a,,b", "--run", "a,c,"}, {"a", "b", "c"}},
        {"among other options", {"p", "--play-time", "3000", "--run", "x", "--surface", "640x360"}, {"x"}},
        {"a missing value", {"p", "--run"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QtUI::testsToRunAtStart(c.arguments), c.tests) << c.name;
    }
}

TEST(CommandLine, HelpIsAskedByEitherSpellingAnywhereAfterTheProgram) {
    const std::pair<std::vector<const char*>, bool> cases[] = {
        {{"vantrel"}, false},
        {{"vantrel", "--help"}, true},
        {{"vantrel", "--basepath", "/x", "-h"}, true},
        {{"--help"}, false},  // the program's own name
        {{"vantrel", "--helpful"}, false},
    };
    for (const auto& [arguments, expected] : cases) {
        std::vector<char*> argv;
        for (const char* argument : arguments) {
            // The function takes argv as main receives it, hence the cast; these are string
            // literals, so it must not write to them.
            argv.push_back(const_cast<char*>(argument));
        }
        EXPECT_EQ(QtUI::asksForHelp(static_cast<int>(argv.size()), argv.data()), expected) << arguments.back();
    }
    for (const char* option : {"--basepath", "--play-time", "--surface", "--help", "LINKMOOR_SERVICE_URL"}) {
        EXPECT_NE(std::string(QtUI::commandLineHelp()).find(option), std::string::npos) << option;
    }
}

// Calls the handler directly instead of installing it. The expected numbers are the logger's
// severities, 4 for a Qt warning and 5 for a critical message. The text about stopping timers from
// another thread is dropped even when critical, but the match is case-sensitive, so the
// capitalised variant is logged.
TEST(QtMessages, ReachTheLogByType) {
    struct Case {
        QtMsgType type;
        const char* text;
        int severity;  // 0: not logged
    };
    const Case cases[] = {
        {QtWarningMsg, "a warning", 4},
        {QtCriticalMsg, "a critical message", 5},
        {QtDebugMsg, "a debug message", 0},
        {QtInfoMsg, "an info message", 0},
        {QtWarningMsg, "QThread: the timer cannot be stopped from another thread", 0},
        {QtCriticalMsg, "Timers cannot be stopped from another thread", 0},
        {QtWarningMsg, "It Cannot Be Stopped From Another Thread", 4},
        {QtWarningMsg, "%s stays literal", 4},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so its lines start empty.
        ui_testing::LogCapture log;
        QtUI::qtMessageHandler(c.type, QMessageLogContext(), QString::fromLatin1(c.text));
        const auto lines = log.lines();
        if (c.severity == 0) {
            EXPECT_TRUE(lines.empty()) << c.text;
        } else {
            // Must stop the test on failure, since the next lines index the first entry.
            ASSERT_EQ(lines.size(), 1u) << c.text;
            EXPECT_EQ(lines[0].first, c.severity) << c.text;
            EXPECT_EQ(lines[0].second, c.text);
        }
    }
}

// Standard output of the calls inside, read back from a file.
class StdoutCapture {
public:
    // The duplicate of the original descriptor is what finish later restores.
    StdoutCapture() : file(std::tmpfile()), saved(::dup(STDOUT_FILENO)) {
        // Text already buffered must go to the real output before the descriptor is switched.
        std::fflush(stdout);
        ::dup2(::fileno(file), STDOUT_FILENO);
    }
    // Call exactly once: it restores standard output and closes both handles. There is no
    // destructor to do this, so output stays redirected until then.
    std::string finish() {
        // Pushes the captured text into the file before the descriptor points back to the real
        // output.
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        std::string text;
        // The redirected descriptor shares its position with this file, so reading has to start
        // over from the beginning.
        std::rewind(file);
        // The character is held as an int so that EOF stays distinct from the byte 0xFF.
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
            text += static_cast<char>(c);
        }
        std::fclose(file);
        return text;
    }

private:
    std::FILE* file;
    int saved;
};

TEST(FileSink, EmptiesTheFileAndEndsEveryLineWithOneLineFeed) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("vantrel.log"));
    {
        // The inner block closes this file before the sink opens the same path.
        QFile previous(path);
        ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
        previous.write("an earlier run\n");
    }
    auto sink = std::make_shared<QFileSink>();
    ASSERT_TRUE(sink->open(path));
    auto logger = std::make_shared<hexrt::log::Logger>();
    logger->addSink(sink);
    logger->write(hexrt::log::Info, "first");
    logger->write(hexrt::log::Warning, "second line");
    // No minimum severity is set in this test, so the default has to keep this line out.
    logger->write(hexrt::log::Debug, "below the minimum");

    // The sink is still open here, so the lines must reach the file without waiting for it to
    // close.
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray content = written.readAll();
    EXPECT_FALSE(content.contains("earlier"));
    const QList<QByteArray> lines = content.split('\n');
    // Two lines that each end in a line feed split into three parts, the last one empty. A logged
    // debug line would make it four.
    ASSERT_EQ(lines.size(), 3) << content.toStdString();
    EXPECT_TRUE(lines[0].endsWith(" I first")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" W second line")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].isEmpty()) << "one line feed after the last line";
    EXPECT_FALSE(content.contains("\n\n"));
}

TEST(FileSink, AFailedOpenIsToldOnceAndNothingIsWritten) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("missing/vantrel.log"));
    auto sink = std::make_shared<QFileSink>();
    std::vector<std::string> qtWarnings;
    // A Qt message handler is a plain function pointer, so the lambda cannot capture the vector
    // and reaches it through this static pointer.
    static std::vector<std::string>* warnings = nullptr;
    warnings = &qtWarnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings->push_back(text.toStdString()); });

    // Starts before the open, because the failure message goes to standard output.
    StdoutCapture capture;
    const bool opened = sink->open(path);
    auto logger = std::make_shared<hexrt::log::Logger>();
    logger->addSink(sink);
    // Many writes to the unopened sink, so that a message repeated for each line would show up in
    // the exact comparison below.
    for (int i = 0; i < 100; ++i) {
        logger->write(hexrt::log::Info, "line");
    }
    // Standard output is restored before the expectations, so their failure messages are not
    // swallowed.
    const std::string out = capture.finish();
    // The handler must be put back before the vector it writes to goes out of scope.
    qInstallMessageHandler(previous);

    EXPECT_FALSE(opened);
    EXPECT_FALSE(sink->isOpen());
    EXPECT_EQ(out, "Cannot open the log file " + path.toStdString() + ": No such file or directory\n");
    EXPECT_TRUE(qtWarnings.empty()) << ::testing::PrintToString(qtWarnings);
}

TEST(Style, DrawsNoFocusRectangles) {
    QStyle* base = QStyleFactory::create(QStringLiteral("Fusion"));
    CustomStyle style;
    style.setBaseStyle(base);
    QStyleOptionFocusRect option;
    option.rect = QRect(2, 2, 36, 16);
    option.palette = QApplication::palette();
    option.state = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;

    auto draw = [&option](const QStyle& drawing, QStyle::PrimitiveElement element) {
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        drawing.drawPrimitive(element, &option, &painter);
        // Painting has to end before the image is handed back.
        painter.end();
        return image;
    };
    QImage blank(40, 20, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    // Proves that the option does make the base style paint something; otherwise a blank result
    // from the custom style would mean nothing.
    EXPECT_NE(draw(*base, QStyle::PE_FrameFocusRect), blank) << "the base style draws one";
    EXPECT_EQ(draw(style, QStyle::PE_FrameFocusRect), blank);
    // A different element must come out as in the base style, so only the focus frame is
    // suppressed.
    EXPECT_EQ(draw(style, QStyle::PE_FrameButtonBevel), draw(*base, QStyle::PE_FrameButtonBevel));
}

// The unit changes at half a megabyte, where the rounded size first reaches one: 524287 bytes are
// 511.999 kB and give "512 kB", while 524288 are exactly 0.5 MB and give "1 MB". Halves round up,
// so 2621440 bytes, or 2.5 MB, give "3 MB".
TEST(Synchronization, SizeTextUsesWholeMegabytesFromOne) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 kB"}, {500000, "488 kB"}, {524287, "512 kB"}, {524288, "1 MB"}, {2621440, "3 MB"}, {52428800, "50 MB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QtUI::downloadSizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    }
}

} // namespace
