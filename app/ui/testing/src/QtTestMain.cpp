// GoogleTest main for user-interface tests: the QApplication exists, on the program's platform,
// before any test runs.

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

#include <ui/CursorListModel.h>

#if defined(__SANITIZE_ADDRESS__)
// Qt's offscreen platform never frees its screen. Full allocation stacks let the suppression
// name the plug-in (the library's own frames carry no frame pointers).
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen.so\n";
}
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        // Listing needs no display.
        return RUN_ALL_TESTS();
    }
    qputenv("QT_QPA_PLATFORM", VANTREL_UI_TEST_PLATFORM);
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane Ltd"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("5.0.1"));
    qRegisterMetaType<std::string>("std::string");
    return RUN_ALL_TESTS();
}
