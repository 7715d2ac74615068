// The program's entry: logger, application, dictionary, main window and benchmark service, then
// the event loop with only the splash screen shown until the service has initialised.

#include <QApplication>
#include <QDir>

#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>

#include <hexrt/log.h>
#include <service/BenchmarkService.h>
#include <runtime/LinuxRuntimeInfo.h>
#include <ui/ApplicationSetup.h>
#include <ui/Dictionary.h>
#include <ui/ExitStatus.h>
#include <ui/MainWindow.h>
#include <ui/PrivateData.h>
#include <ui/QFileSink.h>
#include <ui/QuitOnSignals.h>

using hexrt::log::Logger;

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

#include <climits>
#include <string>

// The graphics drivers' compiler installs its own signal stack on the service's command thread;
// the sanitizer must not unmap that stack as its own when the thread ends.
extern "C" const char* __asan_default_options() {
    return "use_sigaltstack=0";
}

// Mesa's software drivers (lavapipe, and llvmpipe's DRI driver beside it), which the graphics
// loaders open for the device record and a test and close again, stay loaded: the leak check
// names a closed library's allocations by no module, so the suppressions of the system's
// drivers could not match them.
static void keepGraphicsDriversForTheLeakCheck() {
    void* const lavapipe = dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    char folder[PATH_MAX] = {};
    if (lavapipe != nullptr && dlinfo(lavapipe, RTLD_DI_ORIGIN, folder) == 0) {
        dlopen((std::string(folder) + "/dri/swrast_dri.so").c_str(), RTLD_NOW | RTLD_NODELETE);
    }
}
#endif

int main(int argc, char** argv) {
    if (QtUI::asksForHelp(argc, argv)) {
        std::fputs(QtUI::commandLineHelp(), stdout);
        return 0;
    }
    QtUI::makeNewFilesPrivate();
#if defined(__SANITIZE_ADDRESS__)
    keepGraphicsDriversForTheLeakCheck();
#endif
    // Never destroyed: logging stays possible until the process ends.
    static QtUI::ApplicationLogger* const applicationLogger = new QtUI::ApplicationLogger;
    int exitCode = QtUI::kExitNormal;
    try {
        QApplication application(argc, argv);
        QtUI::setupApplication();
        QDir().mkpath(QtUI::dataFolder());
        QtUI::tightenToOwner(QtUI::dataFolder());
        QtUI::tightenToOwner(QtUI::cacheFolder());
        std::setlocale(LC_NUMERIC, "C");
        QtUI::Dictionary::instance().load(QStringLiteral(":/localization"));
        QtUI::Dictionary::instance().load(QtUI::synchronizedFolder() + QStringLiteral("/localization"));
        Logger::log(hexrt::log::Info, "Dictionary loaded");

        QtUI::MainWindow window;
        tfw::LinuxRuntimeInfo runtimeInfo;
        std::shared_ptr<BenchmarkService> service(BenchmarkService::create(&window, &runtimeInfo),
                                                  [](BenchmarkService* held) { held->destroy(); });
        QtUI::parseCommandLine(argc, argv, service.get());
        window.runAtStart(QtUI::testsToRunAtStart(QCoreApplication::arguments()));

        const QString logPath = QString::fromUtf8(service->getConfig(11)) + QLatin1Char('/') +
                                QString::fromLatin1(QtUI::ApplicationConstants::shortName) + QStringLiteral(".log");
        applicationLogger->fileSink->open(logPath);
        applicationLogger->logger->addSink(applicationLogger->fileSink);
        Logger::log(hexrt::log::Info, "Application started");

        // SIGTERM and SIGINT end the program as a confirmed close does.
        QuitOnSignals quitOnSignals([&window](int signal) {
            Logger::log(hexrt::log::Info, "Signal %s received, closing", signal);
            window.quitWithoutConfirmation();
        });

        service->start(512, 512);
        window.setBenchmarkService(service.get());
        window.setWindowTitle(QString::fromLatin1(QtUI::ApplicationConstants::displayName));
        window.showSplash();
        const int loopStatus = application.exec();
        exitCode = loopStatus != QtUI::kExitNormal ? loopStatus : window.exitStatus();

        service.reset();
        if (exitCode != QtUI::kExitNormal) {
            Logger::log(hexrt::log::Info, "Exit status %s", exitCode);
        }
        Logger::log(hexrt::log::Info, "Application finished");
    } catch (const std::exception& error) {
        Logger::log(hexrt::log::Error, "%s", error.what());
        exitCode = QtUI::kExitInternalError;
    }
    applicationLogger->fileSink->close();
#if defined(__SANITIZE_ADDRESS__)
    // Checked before exit, while no driver thread is winding down under the leak check's tracer.
    __lsan_do_leak_check();
#endif
    return exitCode;
}
