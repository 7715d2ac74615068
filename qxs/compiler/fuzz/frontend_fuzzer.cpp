// libFuzzer target over the front end: the first byte picks the stage, the rest is the
// source. The text goes straight to the tokenizer and parser, and through the whole driver.
// The seeds in corpus/ start with '0', '1' or '5': a vertex, fragment or compute shader for
// API 0.
#include <cstddef>
#include <cstdint>
#include <string>

#include "analyzer.h"
#include "qxs/compiler.h"
#include "tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int32_t stage = data[0] % 6;
    const std::string source(reinterpret_cast<const char*>(data + 1), size - 1);

    QXSTokenizer tokenizer;
    tokenizer.SetSource(source);
    tokenizer.Tokenize();
    QXSProgram program;
    QXSAnalyzer analyzer;
    analyzer.SetTokens(&tokenizer.Tokens());
    analyzer.SetStage(stage);
    program.stage = stage;
    const bool analysed = analyzer.Analyze(program);
    if (analysed && analyzer.HasErrorMessage())
        __builtin_trap();  // an error message must fail the analysis
    program.FindMain();

    QXSCompiler compiler;
    compiler.SetSource(source);
    compiler.SetStage(stage);
    compiler.SetTargetApi(data[0] / 6 % 8);
    compiler.CompileAndGenerate();
    compiler.GetLog();
    return 0;
}
