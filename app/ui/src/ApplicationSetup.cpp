/*
 * Prepares the process and turns the command line into numbered configuration values for the
 * benchmark service. ApplicationLogger installs the global logger, and setupApplication sets the
 * application's names, style and Qt message handler, which passes warnings and errors on to that
 * logger. parseCommandLine converts the raw arguments and leaves the rest to configureService,
 * while testsToRunAtStart reads the tests to run from the arguments by itself. setupApplication
 * has to run before configureService, because Qt derives the data and cache folders from the
 * organisation and application names.
 */
#include "ui/ApplicationSetup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFont>
#include <QLocale>
#include <QStandardPaths>

#include <cstring>
#include <string>

#include <service/BenchmarkService.h>

#include "ui/CustomStyle.h"
#include "ui/QFileSink.h"

namespace QtUI {

namespace {

// The UTF-8 bytes are a temporary that ends with this statement, so the pointer is valid only
// during the call.
void setConfig(BenchmarkService* service, int key, const QString& value) {
    service->setConfig(key, value.toUtf8().constData());
}

// Kept as constants because each name is used both to declare an option and to read it, and the
// run option is declared by two parsers.
const QString kPlayTimeOption = QStringLiteral("play-time");
const QString kSurfaceOption = QStringLiteral("surface");
const QString kRunOption = QStringLiteral("run");

// "<width>x<height>" of two positive whole numbers, else empty.
QString surfaceSize(const QString& text) {
    // The text is rebuilt from the parsed numbers, which brings it to one form: "0640x360" becomes
    // "640x360".
    const QSize size = parseSurfaceSize(text);
    return size.isEmpty() ? QString() : QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// A positive whole number of milliseconds, else empty.
QString playTime(const QString& text) {
    bool ok = false;
    // toInt also fails on an empty text, on trailing letters and on overflow: "250" stays "250",
    // while "0", "-5" and "2s" give an empty string.
    const int value = text.toInt(&ok);
    return ok && value > 0 ? QString::number(value) : QString();
}

// A program in /opt/app/bin gets the base /opt/app/bin/.., and one in a folder ending in MacOS
// gets the Resources folder beside it. A basepath option replaces either result entirely.
QString baseFolder(const QString& applicationFolder, const QCommandLineParser& parser) {
    QString base = applicationFolder;
    if (base.endsWith(QLatin1String("/bin"))) {
        base += QStringLiteral("/..");
    }
    if (base.endsWith(QLatin1String("MacOS"))) {
        base += QStringLiteral("/../Resources");
    }
    // An option without its value leaves the base folder as it is.
    if (!parser.value(QStringLiteral("basepath")).isEmpty()) {
        base = QDir::cleanPath(parser.value(QStringLiteral("basepath")));
    }
    return base;
}

} // namespace

ApplicationLogger::ApplicationLogger()
    : logger(std::make_shared<hexrt::log::Logger>()),
      consoleSink(std::make_shared<hexrt::LogSinkPrintf>()),
      fileSink(std::make_shared<QFileSink>()) {
    // The threshold is set before the sink is added and before the logger becomes global, so no
    // message passes through a logger that is half set up.
    consoleSink->setMinSeverity(hexrt::log::Info);
    fileSink->setMinSeverity(hexrt::log::Info);
    logger->addSink(consoleSink);
    hexrt::log::Logger::setTheGlobal(logger);
}

void setupApplication() {
    QCoreApplication::setOrganizationName(QString::fromLatin1(ApplicationConstants::organisationName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(ApplicationConstants::organisationDomain));
    QCoreApplication::setApplicationName(QString::fromLatin1(ApplicationConstants::displayName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ApplicationConstants::version));
    // Qt can carry a std::string through a queued connection between threads only when the type is
    // registered under its name.
    qRegisterMetaType<std::string>("std::string");
    qInstallMessageHandler(qtMessageHandler);
    // QApplication takes ownership of the style.
    QApplication::setStyle(new CustomStyle);
    installFontSubstitutions();
}

void installFontSubstitutions() {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
}

// Drops messages about stopping from another thread, whatever their type, and then debug and info
// messages through the default case. A fatal message is logged as an error, and Qt ends the
// program after the handler returns.
void qtMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (message.contains(QLatin1String("cannot be stopped from another thread"))) {
        return;
    }
    int severity = 0;
    switch (type) {
    case QtWarningMsg:
        severity = hexrt::log::Warning;
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        severity = hexrt::log::Error;
        break;
    default:
        return;
    }
    // The message goes in as an argument, not as the format, so a percent sign in it does no harm.
    hexrt::log::Logger::log(severity, "%s", message.toUtf8().toStdString());
}

QString dataFolder() {
    return QDir::fromNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

QString cacheFolder() {
    return QDir::fromNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

QString synchronizedFolder() {
    return cacheFolder() + QStringLiteral("/synchronized");
}

// The program's name, argv[0], is kept, because QCommandLineParser takes the first argument for it
// and skips it. The application object must exist before this call, since applicationDirPath
// depends on it.
void parseCommandLine(int argc, char** argv, BenchmarkService* service) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    configureService(arguments, QCoreApplication::applicationDirPath(), service);
}

void configureService(const QStringList& arguments, const QString& applicationFolder, BenchmarkService* service) {
    QStringList kept;
    for (const QString& argument : arguments) {
        // The parser reads an argument with one dash letter by letter as short options: left in,
        // "-NSxbin" would reach the b and set the base path to "in". The match is by prefix and
        // case, so an argument such as "NOTES" is dropped as well.
        if (!argument.startsWith(QLatin1String("-NS")) && !argument.startsWith(QLatin1String("YES")) &&
            !argument.startsWith(QLatin1String("NO"))) {
            kept << argument;
        }
    }
    QCommandLineParser parser;
    // The last text names the option's value, and having one is what makes the parser expect a
    // value.
    parser.addOption({{QStringLiteral("b"), QStringLiteral("basepath")}, QString(), QStringLiteral("Base path")});
    parser.addOption({{QStringLiteral("w"), QStringLiteral("window")}, QString()});
    parser.addOption({kPlayTimeOption, QString(), QStringLiteral("milliseconds")});
    parser.addOption({kSurfaceOption, QString(), QStringLiteral("size")});
    // Its value is read by testsToRunAtStart; it is declared here so that the test list counts as
    // this option's value and not as a positional argument.
    parser.addOption({kRunOption, QString(), QStringLiteral("tests")});
    // Undeclared options and missing or malformed values pass silently.
    (void)parser.parse(kept);
    const QString base = baseFolder(applicationFolder, parser);
    const QString surface = surfaceSize(parser.value(kSurfaceOption));
    const QString playTimeMs = playTime(parser.value(kPlayTimeOption));

    // The numbers are the service's configuration keys, so a changed number sends the value to
    // another setting.
    setConfig(service, 0, QString::fromLatin1(ApplicationConstants::shortName));
    setConfig(service, 1, QString::fromLatin1(ApplicationConstants::version));
    setConfig(service, 4, QString::fromLatin1(ApplicationConstants::applicationIdentifier));
    setConfig(service, 5, QLocale::system().name());
    setConfig(service, 2, QString::fromLatin1(ApplicationConstants::platform));
    setConfig(service, 3, QString::fromLatin1(ApplicationConstants::storeIdentifier));
    setConfig(service, 11, dataFolder());
    setConfig(service, 12, synchronizedFolder());
    setConfig(service, 9, cacheFolder() + QStringLiteral("/synchronized/data"));
    // A surface of a chosen size is a window.
    setConfig(service, 6, surface.isEmpty() ? QStringLiteral("false") : QStringLiteral("true"));
    setConfig(service, 8, base + QStringLiteral("/config"));
    setConfig(service, 10, base + QStringLiteral("/plugins"));
    setConfig(service, 13, QStringLiteral(":"));
    setConfig(service, 14, base + QStringLiteral("/images"));
    // Without a usable option the key is not set at all, which differs from setting it to an empty
    // text; the same holds for the surface.
    if (!playTimeMs.isEmpty()) {
        setConfig(service, 16, playTimeMs);
    }
    if (!surface.isEmpty()) {
        setConfig(service, 17, surface);
    }
}

// Gathers the values of repeated options and of comma lists, in order and without duplicates:
// "--run a,b --run b,c" gives a, b, c. Options not declared here make parse report a failure, but
// the run values are still collected.
QStringList testsToRunAtStart(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addOption({kRunOption, QString(), QStringLiteral("tests")});
    (void)parser.parse(arguments);
    QStringList tests;
    for (const QString& value : parser.values(kRunOption)) {
        for (const QString& test : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!tests.contains(test.trimmed())) {
                tests << test.trimmed();
            }
        }
    }
    return tests;
}

// Exactly one lower-case x must separate two positive numbers: "640x360" is taken, while "640",
// "640X360", "0x360" and "640x360x2" give an invalid size. isEmpty covers zero and negative sides.
QSize parseSurfaceSize(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2) {
        return {};
    }
    bool widthOk = false;
    bool heightOk = false;
    const QSize size(parts[0].toInt(&widthOk), parts[1].toInt(&heightOk));
    return widthOk && heightOk && !size.isEmpty() ? size : QSize();
}

// Compares the raw arguments, so it needs no application object. Only an exact match counts, and
// the search starts after the program's name.
bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return true;
        }
    }
    return false;
}

// Option names and the rule for the base folder are repeated here by hand, so a change in
// configureService, baseFolder, testsToRunAtStart or asksForHelp needs one here too.
const char* commandLineHelp() {
    return "Usage: vantrel [options]\n"
           "\n"
           "Options:\n"
           "  -b, --basepath <folder>     the folder holding plugins/, config/ and images/\n"
           "                              (default: the program's folder, or its parent when\n"
           "                              that is bin/)\n"
           "  --play-time <milliseconds>  every test plays this long instead of the time its\n"
           "                              description gives (for short runs in CI and tests)\n"
           "  --surface <width>x<height>  tests run in a window of this size instead of full\n"
           "                              screen, e.g. 640x360\n"
           "  --run <test id>[,<test id>...]\n"
           "                              runs these tests in their order once the main\n"
           "                              window opens, each under the graphics API that\n"
           "                              lists it, e.g. --run gl_5_normal,vulkan_5_normal\n"
           "  -h, --help                  shows this text and quits\n"
           "\n"
           "Environment:\n"
           "  LINKMOOR_SERVICE_URL        the community service to connect to\n"
           "\n"
           "Exit status:\n"
           "  0  quit by the user, or by SIGTERM or SIGINT\n"
           "  1  internal error: an unexpected error ended the program\n"
           "  2  network error: the community service cannot be reached or refused\n"
           "     this version\n"
           "  3  data error: the test data could not be synchronised\n"
           "  4  store error: the results store cannot be opened or written\n"
           "  5  the synchronisation of the test data was declined\n";
}

} // namespace QtUI
