// qxc_scenegen <source folder> <output folder> [--scale N]
#include <cstdio>
#include <exception>
#include <string>

#include "qxc/scene_generator.h"

// Checks the arguments and hands them to GenerateScene, with scale 0 when the option is absent.
// Returns 2 for wrong usage and 1 for an exception, including an N that is no number.
int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--scale")) {
        std::fprintf(stderr, "usage: qxc_scenegen <source folder> <output folder> [--scale N]\n");
        return 2;
    }
    try {
        const int scale = argc == 5 ? std::stoi(argv[4]) : 0;
        QXC::SceneGen::GenerateScene(argv[1], argv[2], scale);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qxc_scenegen: %s\n", error.what());
        return 1;
    }
    return 0;
}
