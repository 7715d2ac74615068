// lookgen <folder>: draws the shell's compiled-in pictures and their resource list into the folder.
// Only shapes are drawn there, so no display and no fonts are needed.
// lookgen --images <folder> <strings_en.xml> <testlist.json>...: draws the tests' title cards.

#include <QGuiApplication>

#include <cstdio>
#include <cstring>

#include <lookgen/Pictures.h>
#include <lookgen/TitleCards.h>

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--images") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        QGuiApplication application(argc, argv);
        QStringList lists;
        for (int i = 4; i < argc; ++i) {
            lists << QString::fromLocal8Bit(argv[i]);
        }
        const QList<lookgen::CardTest> tests = lookgen::cardTests(lists, QString::fromLocal8Bit(argv[3]));
        const QString folder = QString::fromLocal8Bit(argv[2]);
        if (tests.isEmpty() || !lookgen::writeTitleCards(tests, folder)) {
            std::fprintf(stderr, "lookgen: no tests read or cannot write into %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: lookgen <output folder>\n"
                             "       lookgen --images <output folder> <strings_en.xml> <testlist.json>...\n");
        return 2;
    }
    if (!lookgen::writeAll(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "lookgen: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
