// The driver with the real preprocessor: the defines reach the source, comments and
// directives are gone before tokenizing, and positions stay those of the working text.
#include <gtest/gtest.h>

#include "qxs/compiler.h"

namespace {

std::vector<std::string> CompileTexts(const std::string& source, int32_t api, bool* compiled = nullptr)
{
    QXSCompiler compiler;
    compiler.SetSource(source);
    compiler.SetStage(1);
    compiler.SetTargetApi(api);
    const bool result = compiler.Compile();
    if (compiled)
        *compiled = result;
    std::vector<std::string> texts;
    for (const QXSMessage& message : compiler.GetMessages())
        texts.push_back(message.text);
    return texts;
}

}  // namespace

TEST(QXSCompilerWithPreprocessor, DefinesSelectTheTargetBranch)
{
    const std::string source = "#if QXS_COMPILER && QXS_TARGET_LANGUAGE_D3D\n"
                               "float g;\n"
                               "#endif\n"
                               "void main() { } // a comment\n";
    // No target back end is part of this library: a clean analysis ends at the target choice.
    EXPECT_EQ(CompileTexts(source, 0), std::vector<std::string>{"Unsupported target api\n"});
    EXPECT_EQ(CompileTexts(source, 2),
              (std::vector<std::string>{"only const global variables allowed! 4:1"}));
}

TEST(QXSCompilerWithPreprocessor, PositionsCountTheDefineLines)
{
    const std::string source = "/* two\n lines */\n#define SCALE 2.0\nvoid main() { x = SCALE; }\n";
    EXPECT_EQ(CompileTexts(source, 0), std::vector<std::string>{"undeclared identifier \"x\" at 6:15"});
}

TEST(QXSCompilerWithPreprocessor, PreprocessorErrorFailsTheCompile)
{
    bool compiled = true;
    const std::vector<std::string> texts = CompileTexts("#if\n#endif\nvoid main() { }\n", 0, &compiled);
    EXPECT_FALSE(compiled);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("Preprocessing failed!\n", 0), 0u) << texts[0];
    EXPECT_GT(texts[0].size(), std::string("Preprocessing failed!\n").size());
}
