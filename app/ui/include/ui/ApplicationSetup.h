#pragma once
// The program's identity and start-up pieces: the constants, the Qt application set-up, the Qt
// message route into the process-wide logger, the standard folders and the command line that
// becomes the service's configuration.
//
// Threads: user-interface thread before the event loop, except qtMessageHandler (any thread).

#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

#include <hexrt/log.h>

class BenchmarkService;
class QFileSink;

namespace QtUI {

// Deployment values of the program in one table.
struct ApplicationConstants {
    static constexpr const char* organisationName = "Morvane Ltd";
    static constexpr const char* organisationDomain = "morvane.example";
    static constexpr const char* displayName = "Vantrel";
    static constexpr const char* shortName = "vantrel";
    static constexpr const char* version = "5.0.1";
    static constexpr const char* applicationIdentifier = "example.morvane.vantrel";
    static constexpr const char* storeIdentifier = "example.morvane.vantrel.store";
    static constexpr const char* platform = "linux";
};

// Deployment addresses of the follow-us panel, all over https. The product and contact links are
// made from the organisation domain that the application carries.
struct FollowUsLinks {
    static constexpr const char* twitter = "https://morvane.example/follow/twitter";
    static constexpr const char* linkedin = "https://morvane.example/follow/linkedin";
    static constexpr const char* youtube = "https://morvane.example/follow/youtube";
    static constexpr const char* vimeo = "https://morvane.example/follow/vimeo";
    static constexpr const char* gplus = "https://morvane.example/follow/gplus";
    static constexpr const char* facebook = "https://morvane.example/follow/facebook";
    static constexpr const char* companyDomain = "company.morvane.example";
    static constexpr const char* companySite = "https://company.morvane.example";
    static constexpr const char* contactMailbox = "help";
};

// The process-wide logger with its standard-output sink and the log-file sink, both from
// severity 3. Made once, first, and never destroyed, so logging works until the process ends.
struct ApplicationLogger {
    ApplicationLogger();

    std::shared_ptr<hexrt::log::Logger> logger;
    std::shared_ptr<hexrt::LogSinkPrintf> consoleSink;
    std::shared_ptr<QFileSink> fileSink;
};

// Organisation, application name and version, the "std::string" meta-type, the message
// handler and the style without focus rectangles. Needs the QApplication.
void setupApplication();

// The result name asks for "MS Sans Serif", which Linux lacks: it is drawn in "DejaVu Sans".
void installFontSubstitutions();

// Qt's messages into the logger: warnings at 4, critical and fatal at 5, debug and info
// dropped, and the "cannot be stopped from another thread" warning never.
void qtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Standard folders below the organisation and application names, with "/" separators.
QString dataFolder();
QString cacheFolder();
QString synchronizedFolder();

// Writes the service's configuration from the command line and the fixed folders.
void parseCommandLine(int argc, char** argv, BenchmarkService* service);
// The same with the program's folder given: arguments include the program path first. Besides the
// folders: "--play-time <ms>" gives every test that play time (key 16), "--surface <w>x<h>" runs
// the tests in a window of that size (key 6 "true", key 17); both only when well formed.
void configureService(const QStringList& arguments, const QString& applicationFolder, BenchmarkService* service);
// The test ids that "--run <id>[,<id>...]" names (the option may repeat), in order, each once.
QStringList testsToRunAtStart(const QStringList& arguments);
// "<width>x<height>" of two positive whole numbers; an empty size for anything else.
QSize parseSurfaceSize(const QString& text);

// Whether the arguments after the program's name hold "--help" or "-h".
bool asksForHelp(int argc, char** argv);
// The program's options and environment, as --help prints them.
const char* commandLineHelp();

} // namespace QtUI
