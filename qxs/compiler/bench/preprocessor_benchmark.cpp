// Prints the preprocessor's time on a shader with many macros at three sizes next to the
// system C preprocessor (`cpp -P`, run as a process on the same text in a file), with the
// median and range of several runs and their ratio. cpp's time includes its start-up, shown
// on its own on an empty file; the last column is the ratio against cpp's time less that.
// Usage: qxs_preprocessor_benchmark [runs]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "qxs/glcpp.h"

extern char** environ;

namespace {

// A block of shader text that defines and uses object-like and function-like macros, with
// conditionals, at the numbered copy `n`.
std::string Copy(int n)
{
    const std::string id = std::to_string(n);
    std::string text;
    text += "#define SCALE_" + id + " (2.0 * BASE_SCALE)\n";
    text += "#define MIX_" + id + "(a, b, t) ((a) + ((b) - (a)) * (t))\n";
    text += "#define SQUARE_" + id + "(x) ((x) * (x))\n";
    text += "#if LEVEL > 1\n#define DETAIL_" + id + " 1\n#else\n#define DETAIL_" + id + " 0\n#endif\n";
    text += "float shade_" + id + "(float3 n, float3 l, float roughness)\n{\n";
    text += "    float d = CLAMP01(dot(n, l));\n";
    text += "    float s = SQUARE_" + id + "(roughness) * SCALE_" + id + ";\n";
    text += "#ifdef USE_SPECULAR\n";
    text += "    s = MIX_" + id + "(s, POW5(d), HALF);\n";
    text += "#endif\n";
    text += "#if DETAIL_" + id + " && defined(USE_SPECULAR)\n";
    text += "    s += MIX_" + id + "(SQUARE_" + id + "(d), CLAMP01(s), 0.25) + LIGHT(" + id + ", d);\n";
    text += "#else\n    s -= 1.0;\n#endif\n";
    for (int line = 0; line < 6; ++line)
        text += "    d = MIX_" + id + "(d, SQUARE_" + id + "(CLAMP01(d + s)), HALF) * SCALE_" + id + "; // step\n";
    text += "    return d * s;\n}\n";
    text += "#undef SQUARE_" + id + "\n\n";
    return text;
}

std::string Shader(int copies)
{
    std::string text = "#define LEVEL 2\n#define USE_SPECULAR\n#define BASE_SCALE 0.5\n#define HALF 0.5\n"
                       "#define CLAMP01(x) clamp((x), 0.0, 1.0)\n#define POW5(x) ((x) * (x) * (x) * (x) * (x))\n"
                       "#define LIGHT(i, x) light_colors[i].x * (x)\n/* lighting helpers */\n";
    for (int n = 0; n < copies; ++n)
        text += Copy(n);
    return text;
}

void RunCpp(const std::string& path)
{
    const char* argv[] = {"cpp", "-P", path.c_str(), "-o", "/dev/null", nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "cpp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::fprintf(stderr, "cannot start cpp\n");
        std::exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cpp -P failed on %s\n", path.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("glcpp_benchmark." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string empty = (folder / "empty.glsl").string();
    std::ofstream(empty).close();

    std::printf("glcpp against cpp -P, median of %d runs (range), the two alternating\n", runs);
    const BenchSample startup = TimeRuns(runs, 1, [&empty] { RunCpp(empty); });
    std::printf("cpp -P start-up on an empty file: %s\n\n", SampleText(startup).c_str());
    std::printf("%-10s %32s %32s %20s %18s\n", "size", "glcpp", "cpp -P", "ratio", "less start-up");
    for (const int copies : {520, 1740, 6680}) {
        const std::string source = Shader(copies);
        const std::string path = (folder / ("shader" + std::to_string(copies) + ".glsl")).string();
        std::ofstream(path, std::ios::binary) << source;
        const glcpp_result check = glcpp_run(source.c_str());
        if (check.error) {
            std::fprintf(stderr, "glcpp failed:\n%s", check.log.c_str());
            return 1;
        }
        const auto [ours, peer] = TimeAlternating(runs, 1, [&source] { glcpp_run(source.c_str()); }, [&path] { RunCpp(path); });
        char size[32];
        std::snprintf(size, sizeof size, "%.2f MB", static_cast<double>(source.size()) / (1024.0 * 1024.0));
        std::printf("%-10s %32s %32s %20s %18.2f\n", size, SampleText(ours).c_str(), SampleText(peer).c_str(), RatioText(ours, peer).c_str(),
                    ours.median / (peer.median - startup.median));
    }
    std::filesystem::remove_all(folder);
    return 0;
}
