// Loading speed of a large generated scene: Process with warm level-of-detail caches as a ratio
// against reading every file of the scene into memory, measured alternately in the same run.
// Prints the median, lowest and highest ratio of several runs, and the first load for
// reference. Run by hand on a release build: scene_load_bench [rooms, default 2000].
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "qxc/file.h"
#include "qxc/image.h"
#include "qxc/os.h"
#include "qxc/scene_generator.h"
#include "qxc/testing/recording_os.h"
#include "qxc/testing/test_scene.h"
#include "qxc/texture.h"

namespace {

namespace fs = std::filesystem;
// Odd, so that the sorted ratios have a true middle element, index 3 of 7.
constexpr int kRuns = 7;

// Uses the steady clock, so a change of the system time during a run cannot distort the result.
double TimeMs(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Builds a new scene on each call. Freeing the images is part of the measured time, since callers
// time the whole function.
bool LoadScene() {
    QXC::Testing::TestScene scene(8);
    scene.SetTextureType("ETC1");
    const bool loaded = scene.Process(std::numeric_limits<std::uint32_t>::max(), "scene.xml") == QXC::QXC_OK;
    for (QXC::Texture* texture : scene.textures) {
        if (texture) {
            delete texture->image;
            // Keeps the texture from pointing at the deleted image while the scene is torn down.
            texture->image = nullptr;
        }
    }
    return loaded;
}

// Holds each file's content in memory, one file at a time, and returns the byte total that main
// prints.
std::size_t ReadEveryFile(const fs::path& root) {
    std::size_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            total += bytes.str().size();
        }
    }
    return total;
}

} // namespace

int main(int argc, char** argv) {
    // Text that is not a number becomes 0 in atoi and is raised to one room.
    const int rooms = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    // The process id keeps simultaneous runs out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("qxc_scene_load_bench_" + std::to_string(::getpid()));
    const fs::path scene = root / "scene";
    QXC::SceneGen::GenerateScene(QXC_SCENE_SOURCES "/v8", scene, rooms);
    QXC::Testing::RecordingOS::Install();
    QXC::File::SetWorkingDirectory(scene.string());
    // Lies beside the scene folder, not in it, so ReadEveryFile does not count written files.
    QXC::File::SetWritePath((root / "written").string());

    bool ok = true;
    // Must come before the loop: this load warms the caches the later ones rely on. A failure in
    // any load sticks in ok.
    const double cold = TimeMs([&] { ok &= LoadScene(); });
    std::vector<double> ratios;
    std::size_t bytes = 0;
    for (int i = 0; i < kRuns; ++i) {
        const double load = TimeMs([&] { ok &= LoadScene(); });
        const double read = TimeMs([&] { bytes = ReadEveryFile(scene); });
        ratios.push_back(load / read);
    }
    // Clean-up precedes the check, so a failed run leaves no folder behind either.
    QXC::OS::Release(&QXC::g_os);
    fs::remove_all(root);
    if (!ok) {
        std::fprintf(stderr, "scene_load_bench: the scene did not load\n");
        return 1;
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("scene of %d rooms, %zu bytes\n", rooms, bytes);
    std::printf("warm load / reading every file: median %.2f (lowest %.2f, highest %.2f, %d runs)\n",
                ratios[kRuns / 2], ratios.front(), ratios.back(), kRuns);
    std::printf("cold load (first load of the run): %.1f ms\n", cold);
    return 0;
}
