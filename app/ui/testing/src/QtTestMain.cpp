// GoogleTest main for user-interface tests: the QApplication exists, on the program's platform,
// before any test runs; xcb programs get an X server of their own.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <ui/CursorListModel.h>

#include "LeakCheck.h"
#include "TestRunStatus.h"
#include "TestTimeLimit.h"

#if defined(__SANITIZE_ADDRESS__)
// Qt's offscreen platform never frees its screen. Full allocation stacks let the suppression
// name the plug-in (the library's own frames carry no frame pointers). As in the program, the
// graphics drivers' compiler installs its own signal stack on the service's command thread, which
// the sanitizer must not unmap as its own when the thread ends.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0:use_sigaltstack=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\n"; }
#endif

namespace {

// An X server of the test program's own, so that windows, focus, key presses and screen grabs of
// tests that run in parallel never meet. Sets DISPLAY; false when the server did not start.
bool startPrivateDisplay() {
    int ready[2];
    if (::pipe(ready) != 0) {
        return false;
    }
    const pid_t server = ::fork();
    if (server == 0) {
        ::close(ready[0]);
        const std::string fd = std::to_string(ready[1]);
        // The server ends when its last client has gone: libraries that keep a connection of their
        // own until the process exits never find it gone first.
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                 "-terminate", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    std::string number;
    char c = 0;
    while (server > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    ::close(ready[0]);
    if (server <= 0 || number.empty()) {
        return false;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vantrel_testing::keepGraphicsDriversLoaded();
    if (::testing::GTEST_FLAG(list_tests)) {
        // Listing needs no display.
        return RUN_ALL_TESTS();
    }
    qputenv("QT_QPA_PLATFORM", VANTREL_UI_TEST_PLATFORM);
    // On a shared display another test's windows could cover this one's or answer its grabs.
    if (std::string(VANTREL_UI_TEST_PLATFORM) == "xcb" && !startPrivateDisplay()) {
        std::fprintf(stderr, "%s: no X server of its own started (Xvfb)\n", argv[0]);
        return 1;
    }
    int result = 0;
    {
        QApplication application(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Morvane Ltd"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantrel"));
        QCoreApplication::setApplicationVersion(QStringLiteral("5.0.1"));
        qRegisterMetaType<std::string>("std::string");
        const vantrel_testing::TestTimeLimit timeLimit;
        result = RUN_ALL_TESTS();
    }
    vantrel_testing::checkLeaksNow();
    return vantrel_testing::runStatus(result);
}
