// A whole compilation: the analysis decides the result and the message list of Compile.
#include <gtest/gtest.h>

#include "qxs/compiler.h"

namespace {

struct Compiled
{
    Compiled(const std::string& source, int32_t api)
    {
        compiler.SetSource(source);
        compiler.SetStage(1);
        compiler.SetTargetApi(api);
        result = compiler.Compile();
        for (const QXSMessage& message : compiler.GetMessages())
            texts.push_back((message.severity == QXS_ERROR ? "E " : "W ") + message.text);
    }

    QXSCompiler compiler;
    bool result = false;
    std::vector<std::string> texts;
};

const char* const kHalfPlusFloat = "out float4 color { color(0) };\n"
                                   "void main() { half3 a = half3(1.0h); color = float4(a + float3(1.0), 1.0); }\n";
// The sum has no precision, so the constructor and the assignment that take it warn too.
const char* const kPrecisionTexts[] = {
    "type precision mismatch for operation (result precision undefined): \"+\" <half3>, <float3> at (4:55)",
    "constructor parameters precision mismatch for: float4( <float_noprec3>, <float> ) at (4:46)",
    "type precision mismatch for operation (result precision undefined): \" = \" <float4>, <float_noprec4> at (4:73)",
};

std::vector<std::string> WithSeverity(const std::string& prefix)
{
    std::vector<std::string> texts;
    for (const char* text : kPrecisionTexts)
        texts.push_back(prefix + text);
    return texts;
}

}  // namespace

TEST(QXSAnalysisCompile, PrecisionMessagesWarnForGlslAndHlslAndFailMetal)
{
    // No translator is registered here, so a stage that passes the analysis stops at the target.
    for (int32_t api : {0, 2}) {
        Compiled warned(kHalfPlusFloat, api);
        EXPECT_FALSE(warned.result);
        std::vector<std::string> expected = WithSeverity("W ");
        expected.push_back("E Unsupported target api\n");
        EXPECT_EQ(warned.texts, expected) << api;
    }
    Compiled metal(kHalfPlusFloat, 4);
    EXPECT_FALSE(metal.result);
    EXPECT_EQ(metal.texts, WithSeverity("E "));
}

TEST(QXSAnalysisCompile, AnErrorWithoutAFailedPhaseFailsTheStage)
{
    Compiled sized("const int N = 4;\nuniform float4 lights[N];\nout float4 color { color(0) };\n"
                   "void main() { color = lights[0]; }\n",
                   0);
    EXPECT_FALSE(sized.result);
    EXPECT_EQ(sized.texts, std::vector<std::string>{"E unable to eval array size: lights defined at 4:9)"});
}
