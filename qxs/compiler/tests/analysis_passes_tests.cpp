/*
 * Runs the whole analysis on small sources and checks what its passes leave behind: the uniform
 * budget, the severity of precision messages, forced full precision and the interface lists of the
 * program. Each source gets its own Analysed object, which does the work in its constructor, so
 * the tests just read the result, the messages and the program.
 */
#include <gtest/gtest.h>

#include "analysis_helper.h"

namespace {

// Declares count uniforms of the type and names each one in main, so none is unused.
std::string Uniforms(const std::string& type, int count, const std::string& extra = "")
{
    std::string declarations;
    std::string uses;
    for (int i = 0; i < count; ++i) {
        declarations += "uniform " + type + " u" + std::to_string(i) + ";\n";
        uses += "u" + std::to_string(i) + ";";
    }
    // The extra text goes between the declarations and main, and main does not name what it
    // declares.
    return declarations + extra + "void main() {" + uses + "}\n";
}

// The limit is 4096 bytes and is inclusive: 256 float4 uniforms of 16 bytes fill it exactly and
// pass.
TEST(QXSAnalysisPasses, UniformBudget)
{
    Analysed exact(Uniforms("float4", 256));
    EXPECT_TRUE(exact.analysed);
    EXPECT_TRUE(exact.Messages().empty());

    // One more float makes 4096 + 4 = 4100 bytes. It is not used in main, yet the budget error is
    // the sole message expected.
    Analysed over(Uniforms("float4", 256, "uniform float extra;\n"));
    EXPECT_FALSE(over.analysed);
    ASSERT_EQ(over.Messages(), std::vector<std::string>{"E Too many uniforms in stage: 4100 bytes. (4096 bytes allowed)."});
    EXPECT_EQ(over.analyzer.Messages()[0].first_line, 0u);

    // Half types have a uniform size of 0, so 300 of them pass where 300 float4 would need 4800
    // bytes.
    Analysed half(Uniforms("half4", 300));
    EXPECT_TRUE(half.analysed);
    EXPECT_TRUE(half.Messages().empty());

    // An array of 300 float4 passes too, though its elements would take 4800 bytes; its size is
    // still evaluated and stored.
    Analysed array("uniform float4 lights[300];\nvoid main() { float4 x = lights[0]; }");
    EXPECT_TRUE(array.analysed);
    EXPECT_TRUE(array.Messages().empty());
    EXPECT_EQ(array.program.uniforms[0]->declarators[0].evaluated_size, 300);
}

TEST(QXSAnalysisPasses, PrecisionMessagesFollowTheSeverity)
{
    const char* source = "void main() { half3 a = half3(1.0h); float3 b = float3(1.0); float3 c = a + b; }";
    // One mixed sum gives two messages: half3 + float3 has no precision, so initialising the
    // float3 with it mismatches as well.
    const std::vector<std::string> texts = {
        "type precision mismatch for operation (result precision undefined): \"+\" <half3>, <float3> at (1:75)",
        "Init expression precision mismatch: \"float_noprec3\" expected: \"float3\" at 1:62",
    };
    Analysed glsl(source, 1, QXS_WARNING);
    EXPECT_TRUE(glsl.analysed);
    EXPECT_EQ(glsl.Messages(), (std::vector<std::string>{"W " + texts[0], "W " + texts[1]}));
    Analysed metal(source, 1, QXS_ERROR);
    EXPECT_TRUE(metal.analysed);  // the driver fails the stage on the recorded errors
    EXPECT_EQ(metal.Messages(), (std::vector<std::string>{"E " + texts[0], "E " + texts[1]}));
}

TEST(QXSAnalysisPasses, ForceHighpRaisesPrecisionsBeforeTheCheck)
{
    Analysed raised("force_highp;\nuniform sampler2D<half> tex;\nstruct S { bool b; };\n"
                    "void main() { half3 a = half3(1.0h); float3 c = a + float3(1.0); float4 t = texture(tex, float2(0.5)); S s; }");
    EXPECT_TRUE(raised.analysed);
    EXPECT_TRUE(raised.Messages().empty());
    // The sampler was declared half and must end up full. The bool and the struct carry no
    // precision, so theirs stays none.
    for (const QXSVariable& variable : raised.program.variables) {
        if (variable.name == "tex") {
            EXPECT_EQ(variable.type.precision, QXS_PRECISION_FULL);
        }
        if (variable.name == "b" || variable.name == "s") {
            EXPECT_EQ(variable.type.precision, QXS_PRECISION_NONE) << variable.name;
        }
    }

    QXSType array(QXS_TYPE_ARRAY, QXS_PRECISION_NONE);
    QXSType inner(QXS_TYPE_ARRAY, QXS_PRECISION_NONE);
    // SetElement stores a copy, so the inner array must be complete before it is put into the
    // outer one.
    inner.SetElement(QXSType(QXS_TYPE_FLOAT4, QXS_PRECISION_HALF));
    array.SetElement(inner);
    QXSType::ForceHighp(array);
    EXPECT_EQ(array.precision, QXS_PRECISION_NONE);
    EXPECT_EQ(array.Element()->Element()->precision, QXS_PRECISION_FULL);
}

TEST(QXSAnalysisPasses, InterfaceLists)
{
    Analysed vertex("in float4 pos;\nin float2 uv;\nout float2 v_uv;\nuniform float4 lights[2 * 4];\n"
                    "buffer float4 data[] { ssbo, readonly };\nbuffer float4 rw[] { ssbo };\n"
                    "void main() { gl_Position = pos + lights[0] + data[0] + rw[0]; v_uv = uv; }",
                    0);
    ASSERT_TRUE(vertex.analysed);
    EXPECT_TRUE(vertex.Messages().empty());
    ASSERT_EQ(vertex.program.inputs.size(), 2u);
    EXPECT_EQ(vertex.program.inputs[0].name, "pos");
    EXPECT_EQ(vertex.program.inputs[1].name, "uv");
    ASSERT_EQ(vertex.program.outputs.size(), 1u);
    ASSERT_EQ(vertex.program.uniforms.size(), 1u);
    // The size expression 2 * 4 is folded to 8.
    EXPECT_EQ(vertex.program.uniforms[0]->declarators[0].evaluated_size, 8);
    EXPECT_EQ(vertex.program.buffers.size(), 2u);
    ASSERT_EQ(vertex.program.readonly_buffers.size(), 1u);
    // A readonly buffer is in both lists, while rw is in the general list alone.
    EXPECT_EQ(vertex.program.readonly_buffers[0], vertex.program.buffers[0]);

    Analysed compute("numthreads(8, 8, 1);\nimage2D<float> src { readonly };\nimage2D<float> dst { writeonly, rgba16f };\n"
                     "void main() { }",
                     5);
    ASSERT_TRUE(compute.analysed);
    ASSERT_EQ(compute.program.readonly_images.size(), 1u);
    // The entry's variable is an index into the program's variables. The writeonly image dst stays
    // out of this list.
    EXPECT_EQ(compute.program.variables[compute.program.readonly_images[0]->variable].name, "src");
}

TEST(QXSAnalysisPasses, ParseErrorsStopTheAnalysis)
{
    // The first initialiser gives an int to a float, but the one message expected is the
    // redefinition: later checks do not run.
    Analysed redefined("void main() { float a = 1; float a = 2.0; }");
    EXPECT_FALSE(redefined.analysed);
    ASSERT_EQ(redefined.Messages().size(), 1u);
    // Searching backwards from position 0 makes this a prefix test, so the rest of the message is
    // left open.
    EXPECT_EQ(redefined.Messages()[0].rfind("E variable redefinition \"a\"", 0), 0u);
}

}  // namespace
