/*
 * Checks the built-in functions, variables, type names and multiply table that the analyzer offers
 * before any user declaration is read. An empty source is parsed for a given stage, so what the
 * program then holds is the built-in set of that stage. Function checks go through a name filter
 * that keeps record order and a formatter that turns a record into readable text, which makes an
 * index into the result meaningful. A few short shaders show how that set affects analysis.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "parse_helper.h"

namespace {

// Collects pointers into program.functions in record order, so the program must outlive the result
// and its function list must not grow meanwhile. An unknown name gives an empty vector, which the
// stage tests use to prove absence.
std::vector<const QXSFunction*> Overloads(const QXSProgram& program, const std::string& name)
{
    std::vector<const QXSFunction*> found;
    for (const QXSFunction& function : program.functions) {
        if (function.name == name)
            found.push_back(&function);
    }
    return found;
}

// Joins the type texts with ", " before every parameter but the first, giving for example "half
// abs(half)". Parameter names and directions are left out.
std::string Signature(const QXSFunction& function)
{
    std::string text = function.return_type.Text() + " " + function.name + "(";
    for (size_t i = 0; i < function.parameter_types.size(); ++i)
        text += (i ? ", " : "") + function.parameter_types[i].Text();
    return text + ")";
}

}  // namespace

TEST(QXSBuiltins, FunctionRecordCountsPerStage)
{
    // 179 general records; fragment adds 3 subpassLoad, compute 3 imageStore and 3 barriers;
    // textures add 8 per precision (14 in fragment) and the shadow group 1 per precision
    // for two precisions (4 in fragment).
    struct Case
    {
        int32_t stage;
        size_t count;
    };
    // The sums are 179 + 8*3 + 1*2 = 205 for the common stages, 179 + 3 + 14*3 + 4*2 = 232 for
    // fragment and 179 + 6 + 8*3 + 1*2 = 211 for compute. A new built-in changes each stage that
    // declares it.
    const Case cases[] = {{0, 205}, {1, 232}, {2, 205}, {3, 205}, {4, 205}, {5, 211}};
    for (const Case& c : cases) {
        Parsed parsed("", c.stage);
        EXPECT_EQ(parsed.program.functions.size(), c.count) << "stage " << c.stage;
        // Built-in records leave the directions empty, whereas a user function gets one entry per
        // parameter, so code that reads directions has to accept a shorter list.
        for (const QXSFunction& function : parsed.program.functions)
            EXPECT_TRUE(function.parameter_directions.empty()) << function.name;
    }
}

TEST(QXSBuiltins, OverloadsFollowTheTableOrderAndPrecisionCopies)
{
    Parsed fragment("", 1);
    const QXSProgram& program = fragment.program;
    // For general functions the precision copies sit next to each other: float, half and lowp of
    // one shape come before the next shape, float2.
    EXPECT_EQ(Signature(program.functions[0]), "float abs(float)");
    EXPECT_EQ(Signature(program.functions[1]), "half abs(half)");
    EXPECT_EQ(Signature(program.functions[2]), "lowp abs(lowp)");
    EXPECT_EQ(Signature(program.functions[3]), "float2 abs(float2)");

    const auto clamp = Overloads(program, "clamp");
    ASSERT_EQ(clamp.size(), 18u);
    EXPECT_EQ(Signature(*clamp[16]), "short clamp(short, short, short)");

    const auto isinf = Overloads(program, "isinf");
    ASSERT_EQ(isinf.size(), 1u);
    EXPECT_EQ(Signature(*isinf[0]), "bool isinf(float)");

    const auto normalize = Overloads(program, "normalize");
    ASSERT_EQ(normalize.size(), 6u);
    // All six overloads must take vectors or scalars; a matrix overload would be caught here even
    // if the count still matched.
    for (const QXSFunction* function : normalize)
        EXPECT_FALSE(function->parameter_types[0].IsMatrix());

    EXPECT_EQ(Overloads(program, "subpassLoad").size(), 3u);
    EXPECT_EQ(Signature(*Overloads(program, "subpassLoad")[1]), "half4 subpassLoad(subpassInput<half>)");

    const auto texture = Overloads(program, "texture");
    // Six plain shapes in three precisions give 18 records, and three shadow shapes in two
    // precisions give 6 more. Unlike abs, a whole block of shapes is written per precision, so
    // half starts at index 6, the shadow records at 18, and 23 is the last one.
    ASSERT_EQ(texture.size(), 6u * 3 + 3u * 2);
    EXPECT_EQ(Signature(*texture[0]), "float4 texture(sampler2D<float>, float2)");
    EXPECT_EQ(Signature(*texture[6]), "half4 texture(sampler2D<half>, float2)");
    EXPECT_EQ(Signature(*texture[18]), "float texture(sampler2DShadow<float>, float3)");
    EXPECT_EQ(Signature(*texture[23]), "half texture(samplerCubeShadow<half>, float4)");

    const auto gather = Overloads(program, "textureGather");
    ASSERT_EQ(gather.size(), 5u);
    EXPECT_EQ(Signature(*gather[4]), "half4 textureGather(sampler2DShadow<half>, float2, float)");
    // The same signature closes the whole function list, which pins the shadow group as the last
    // one added for a fragment shader.
    EXPECT_EQ(Signature(program.functions.back()), "half4 textureGather(sampler2DShadow<half>, float2, float)");
}

TEST(QXSBuiltins, StageOnlyFunctions)
{
    Parsed compute("", 5);
    const auto store = Overloads(compute.program, "imageStore");
    ASSERT_EQ(store.size(), 3u);
    EXPECT_EQ(Signature(*store[2]), "void imageStore(image2D<lowp>, int2, lowp4)");
    for (const char* barrier : {"workgroupMemoryBarrierAll", "workgroupMemoryBarrierGlobal", "workgroupMemoryBarrierShared"})
        EXPECT_EQ(Overloads(compute.program, barrier).size(), 1u) << barrier;
    // Compute has no plain texture call, but the variants below that name a level or a texel stay
    // available.
    EXPECT_TRUE(Overloads(compute.program, "texture").empty());
    EXPECT_TRUE(Overloads(compute.program, "subpassLoad").empty());
    EXPECT_EQ(Overloads(compute.program, "textureLod").size(), 6u);
    EXPECT_EQ(Overloads(compute.program, "texelFetch").size(), 3u);

    Parsed vertex("", 0);
    EXPECT_TRUE(Overloads(vertex.program, "imageStore").empty());
    EXPECT_TRUE(Overloads(vertex.program, "workgroupMemoryBarrierAll").empty());
}

TEST(QXSBuiltins, StageOnlyNamesAreUndeclaredElsewhere)
{
    // With no record of that name in the fragment stage, the call is reported as an undeclared
    // variable at the name, column 15. The same text analyses in compute, so the stage alone makes
    // the difference.
    Parsed barrier("void main() { workgroupMemoryBarrierAll(); }", 1);
    EXPECT_EQ(barrier.Texts(), std::vector<std::string>{"undeclared identifier \"workgroupMemoryBarrierAll\" at 1:15"});
    Parsed inCompute("void main() { workgroupMemoryBarrierAll(); }", 5);
    EXPECT_TRUE(inCompute.analysed);
}

TEST(QXSBuiltins, VariablesAndSlots)
{
    struct Case
    {
        int32_t stage;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {0, {"gl_Position", "gl_VertexID"}},
        {1, {"gl_FragCoord", "gl_FrontFacing"}},
        {2, {}},
        {3, {}},
        {4, {}},
        {5, {"gl_GlobalInvocationID", "gl_LocalInvocationIndex", "gl_LocalInvocationID", "gl_WorkGroupID"}},
    };
    for (const Case& c : cases) {
        Parsed parsed("", c.stage);
        std::vector<std::string> names;
        // Names are gathered in record order and compared as a list, so a reordering fails too.
        // That order matters because the slots checked below are positions in it.
        for (const QXSVariable& variable : parsed.program.variables) {
            names.push_back(variable.name);
            EXPECT_EQ(variable.generated_name, variable.name);
            EXPECT_EQ(variable.access, QXS_ACCESS_READ_WRITE);
            EXPECT_EQ(variable.storage, QXS_STORAGE_NONE);
        }
        EXPECT_EQ(names, c.names) << "stage " << c.stage;
    }

    Parsed fragment("", 1);
    // A slot holds the index of the built-in in program.variables: gl_FragCoord is record 0 and
    // gl_FrontFacing record 1, and in compute gl_WorkGroupID is the fourth record, index 3.
    EXPECT_EQ(fragment.program.builtin_slots[QXS_BUILTIN_FRAG_COORD], 0);
    EXPECT_EQ(fragment.program.builtin_slots[QXS_BUILTIN_FRONT_FACING], 1);
    EXPECT_EQ(fragment.program.variables[1].type.Text(), "bool");
    EXPECT_EQ(fragment.program.variables[1].type.precision, QXS_PRECISION_NONE);
    Parsed compute("", 5);
    EXPECT_EQ(compute.program.builtin_slots[QXS_BUILTIN_WORK_GROUP_ID], 3);
    EXPECT_EQ(compute.program.variables[0].type.Text(), "uint3");

    Parsed vertex("void main() { gl_Position = float4(1.0); }", 0);
    EXPECT_TRUE(vertex.analysed);
    // Assigning to gl_Position in the shader must mark its record as used.
    EXPECT_TRUE(vertex.program.variables[0].used);
}

TEST(QXSBuiltins, TypeNameTable)
{
    QXSAnalyzer analyzer;
    const char* const floats[] = {"float", "float4", "float3", "float2", "float4x4", "float3x3", "float2x2"};
    const char* const ints[] = {"int", "uint", "int4", "int3", "int2", "uint4", "uint3", "uint2"};
    const char* const halfInts[] = {"short", "ushort", "short4", "short3", "short2", "ushort4", "ushort3", "ushort2"};
    const char* const lowInts[] = {"byte", "ubyte", "byte4", "byte3", "byte2", "ubyte4", "ubyte3", "ubyte2"};
    const char* const plain[] = {"void", "bool", "bool2", "bool3", "bool4", "sampler2D", "sampler2DArray", "samplerCube",
                                 "samplerCubeArray", "sampler2DShadow", "sampler2DArrayShadow", "samplerCubeShadow",
                                 "subpassInput"};
    size_t entries = 0;
    QXSType type;
    for (const char* word : floats) {
        std::string name = word;
        for (int32_t precision = 0; precision < 3; ++precision) {
            // Dropping the five letters of "float" and putting the precision word in front turns
            // "float4x4" into "half4x4", and plain "float" into "half". The loop value doubles as
            // the expected precision number: 0 float, 1 half, 2 lowp.
            const std::string keyword = precision == 0 ? name : (precision == 1 ? "half" : "lowp") + name.substr(5);
            ASSERT_TRUE(analyzer.ResolveTypeName(keyword, type)) << keyword;
            EXPECT_EQ(type.precision, precision) << keyword;
            EXPECT_EQ(type.Text(), keyword) << keyword;
            ++entries;
        }
    }
    // The arrays decay to pointers in this list and lose their length, so the inner loop relies on
    // each holding exactly eight names.
    for (const auto* list : {ints, halfInts, lowInts}) {
        for (size_t i = 0; i < 8; ++i) {
            ASSERT_TRUE(analyzer.ResolveTypeName(list[i], type)) << list[i];
            EXPECT_EQ(type.Text(), list[i]);
            ++entries;
        }
    }
    for (const char* word : plain) {
        ASSERT_TRUE(analyzer.ResolveTypeName(word, type)) << word;
        EXPECT_EQ(type.precision, QXS_PRECISION_NONE) << word;
        ++entries;
    }
    // 7 float names in 3 precisions, 3 lists of 8 integer names and 13 plain names make 21 + 24 +
    // 13 = 58. An entry added to a list above has to be added to this sum.
    EXPECT_EQ(entries, 58u);
    // image2D is refused here although image definitions accept the word, so it is not an ordinary
    // type name.
    for (const char* word : {"image2D", "half1", "double", "mat4", "vec4"})
        EXPECT_FALSE(analyzer.ResolveTypeName(word, type)) << word;
}

TEST(QXSBuiltins, MultiplyTable)
{
    Parsed parsed("");
    const QXSAnalyzer& analyzer = parsed.analyzer;
    EXPECT_EQ(analyzer.MultiplyResult(QXS_TYPE_FLOAT4, QXS_TYPE_FLOAT4X4), QXS_TYPE_FLOAT4);
    EXPECT_EQ(analyzer.MultiplyResult(QXS_TYPE_FLOAT3X3, QXS_TYPE_FLOAT3), QXS_TYPE_FLOAT3);
    EXPECT_EQ(analyzer.MultiplyResult(QXS_TYPE_FLOAT2, QXS_TYPE_FLOAT2X2), QXS_TYPE_FLOAT2);
    // Zero stands for no entry: sizes that differ, two matrices and structs are not covered by
    // this table.
    EXPECT_EQ(analyzer.MultiplyResult(QXS_TYPE_FLOAT4, QXS_TYPE_FLOAT3X3), 0);
    EXPECT_EQ(analyzer.MultiplyResult(QXS_TYPE_FLOAT4X4, QXS_TYPE_FLOAT4X4), 0);
    EXPECT_EQ(analyzer.MultiplyResult(QXS_TYPE_STRUCT, QXS_TYPE_FLOAT4), 0);
    int32_t nonZero = 0;
    for (int32_t left = 0; left <= 30; ++left)
        for (int32_t right = 0; right <= 30; ++right)
            nonZero += analyzer.MultiplyResult(left, right) != 0;
    // Sizes 2, 3 and 4, each as vector times matrix and matrix times vector, make the six entries.
    // The sweep over all pairs of kinds from 0 to 30 catches an extra one that the single checks
    // would miss.
    EXPECT_EQ(nonZero, 6);
}
