// Prints, per corpus shader, the time our compiler takes from source to OpenGL GLSL next to
// the time glslang takes to compile and link that GLSL, and their ratio.
// Usage: qxs_glsl_benchmark [repeats] [corpus folder...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "corpus_files.h"
#include "glslang_judge.h"
#include "qxs/compiler.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start, int repeats)
{
    const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
    return elapsed.count() / repeats;
}

}  // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    std::vector<std::filesystem::path> folders(argv + std::min(argc, 2), argv + argc);
    if (folders.empty())
        folders = {QXS_GENERATE_CORPUS_DIR, QXS_GLSL_CORPUS_DIR};

    std::printf("%-22s %12s %12s %8s\n", "shader", "qxs ms", "glslang ms", "ratio");
    double totalOurs = 0.0;
    double totalGlslang = 0.0;
    for (const CorpusShader& shader : LoadCorpus(folders)) {
        std::string code;
        const Clock::time_point oursStart = Clock::now();
        for (int i = 0; i < repeats; ++i) {
            QXSCompiler compiler;
            compiler.SetSource(shader.source);
            compiler.SetStage(shader.stage);
            if (!compiler.CompileAndGenerate()) {
                std::printf("%-22s failed to compile:\n%s", shader.file.c_str(), compiler.GetLog().c_str());
                return 1;
            }
            code = compiler.GetGeneratedCode();
        }
        const double ours = MillisecondsSince(oursStart, repeats);

        JudgeGlsl(shader.stage, code, GlslProfile::Desktop450);  // its first use per stage builds the built-in tables
        const Clock::time_point glslangStart = Clock::now();
        for (int i = 0; i < repeats; ++i) {
            if (!JudgeGlsl(shader.stage, code, GlslProfile::Desktop450).accepted) {
                std::printf("%-22s refused by glslang\n", shader.file.c_str());
                return 1;
            }
        }
        const double glslang = MillisecondsSince(glslangStart, repeats);
        std::printf("%-22s %12.3f %12.3f %8.2f\n", shader.file.c_str(), ours, glslang, ours / glslang);
        totalOurs += ours;
        totalGlslang += glslang;
    }
    std::printf("%-22s %12.3f %12.3f %8.2f\n", "all", totalOurs, totalGlslang, totalOurs / totalGlslang);
    return 0;
}
