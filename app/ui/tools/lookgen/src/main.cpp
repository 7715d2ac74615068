// lookgen <folder>: draws the shell's compiled-in pictures and their resource list into the folder.
// Only shapes are drawn, so no display and no fonts are needed.

#include <cstdio>

#include <lookgen/Pictures.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lookgen <output folder>\n");
        return 2;
    }
    if (!lookgen::writeAll(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "lookgen: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
