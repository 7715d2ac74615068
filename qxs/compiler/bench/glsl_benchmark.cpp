// Prints the time our compiler takes from source to OpenGL GLSL next to the time glslang takes
// to compile and link that GLSL, and their ratio: per corpus shader, for the whole corpus, and
// for the lighting shader concatenated 64 and 256 times. Each figure is the median of several
// runs with their range; runs of the two alternate, so that the machine's load falls on both.
// Usage: qxs_glsl_benchmark [runs] [corpus folder...]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "corpus_files.h"
#include "glslang_judge.h"
#include "qxs/compiler.h"

namespace {

std::string Generate(const std::string& source, int32_t stage)
{
    QXSCompiler compiler;
    compiler.SetSource(source);
    compiler.SetStage(stage);
    if (!compiler.CompileAndGenerate()) {
        std::printf("failed to compile:\n%s", compiler.GetLog().c_str());
        std::exit(1);
    }
    return compiler.GetGeneratedCode();
}

void Judge(const std::string& code, int32_t stage)
{
    if (!JudgeGlsl(stage, code, GlslProfile::Desktop450).accepted) {
        std::printf("refused by glslang:\n%s", code.c_str());
        std::exit(1);
    }
}

void Row(const std::string& name, const BenchSample& ours, const BenchSample& peer)
{
    std::printf("%-24s %32s %32s %18s\n", name.c_str(), SampleText(ours).c_str(), SampleText(peer).c_str(), RatioText(ours, peer).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::vector<std::filesystem::path> folders(argv + std::min(argc, 2), argv + argc);
    if (folders.empty())
        folders = {QXS_GENERATE_CORPUS_DIR, QXS_GLSL_CORPUS_DIR};
    const std::vector<CorpusShader> corpus = LoadCorpus(folders);
    for (const CorpusShader& shader : corpus)
        Judge(Generate(shader.source, shader.stage), shader.stage);  // glslang's first use per stage builds its tables

    std::printf("qxs compile+generate against glslang compile+link of the generated GLSL\n");
    std::printf("median of %d runs (range), per shader averaged over 20 iterations a run\n\n", runs);
    std::printf("%-24s %32s %32s %18s\n", "shader", "qxs", "glslang", "ratio");
    constexpr int kRepeats = 20;
    for (const CorpusShader& shader : corpus) {
        const std::string code = Generate(shader.source, shader.stage);
        const auto [ours, peer] = TimeAlternating(
            runs, kRepeats, [&shader] { Generate(shader.source, shader.stage); }, [&] { Judge(code, shader.stage); });
        Row(shader.file, ours, peer);
    }

    // The whole corpus in one run of each, as the shader factory compiles a scene's shaders.
    std::vector<std::string> codes;
    for (const CorpusShader& shader : corpus)
        codes.push_back(Generate(shader.source, shader.stage));
    const auto [ours, peer] = TimeAlternating(
        runs, kRepeats,
        [&corpus] {
            for (const CorpusShader& shader : corpus)
                Generate(shader.source, shader.stage);
        },
        [&] {
            for (size_t i = 0; i < corpus.size(); ++i)
                Judge(codes[i], corpus[i].stage);
        });
    Row("corpus (" + std::to_string(corpus.size()) + " shaders)", ours, peer);

    std::printf("\n");
    for (const int copies : {1, 64, 256}) {
        const std::string source = ConcatenatedShader(copies);
        const std::string code = Generate(source, 1);
        const int repeats = copies == 1 ? kRepeats : 1;
        const auto [large, largePeer] =
            TimeAlternating(runs, repeats, [&source] { Generate(source, 1); }, [&code] { Judge(code, 1); });
        char name[64];
        std::snprintf(name, sizeof name, "lighting x%d (%.0f KB)", copies, static_cast<double>(source.size()) / 1024.0);
        Row(name, large, largePeer);
    }
    return 0;
}
