/*
 * Compiles small shader stages and checks what the HLSL translator records, builds and rejects.
 * Translated drives the compiler step by step and keeps it alive, so a test can look into the
 * usage map and the rewritten tree afterwards, even when generation failed. The tests of expected
 * failures go through GenerateHlsl instead and search the messages it returns.
 */
#include <gtest/gtest.h>

#include "hlsl/d3d_translator.h"
#include "hlsl_test_support.h"

namespace {

// The numbers differ on purpose: a function that reads both "a" and "f" must record the kinds 1
// and 4. A uniform missing from this table, such as "lost" below, makes generation fail.
const std::vector<NGL_shader_uniform> kGroups = UniformGroups({{"a", 1}, {"f", 4}, {"tint", 1}});

// Compiles and translates a stage; the usage map stays readable whatever the outcome.
struct Translated
{
    // Compiles first and generates only on success, keeping the two outcomes apart so that a test
    // can demand a stage that compiles but does not generate. The target is api 3 here, while
    // GenerateHlsl uses 2 by default.
    Translated(const std::string& source, int32_t stage, const std::vector<NGL_shader_uniform>* groups = &kGroups)
    {
        compiler.SetSource(source);
        compiler.SetStage(stage);
        compiler.SetTargetApi(3);
        compiler.SetUniformGroups(groups);
        compiled = compiler.Compile();
        if (compiled)
            generated = compiler.Generate();
        // Fetched after generation, so the translator already holds its results. The cast gives
        // null when the compiler's translator is of another type, and the pointer is not deleted
        // here.
        translator = dynamic_cast<QXSD3DTranslator*>(compiler.Translator());
    }

    // Returns the index of the first variable with this name, or -1. The usage sets hold such
    // indexes rather than names, which is why the expectations below go through this lookup.
    int32_t VariableNamed(const std::string& name) const
    {
        const auto& variables = compiler.Program().variables;
        for (size_t i = 0; i < variables.size(); ++i) {
            if (variables[i].name == name)
                return static_cast<int32_t>(i);
        }
        return -1;
    }

    // Needs a non-null translator. The count is checked first so that an unrecorded function shows
    // up under its name; the expectation does not stop the test, so the lookup still runs.
    const QXSGlobalUsage& Usage(const std::string& function) const
    {
        EXPECT_EQ(translator->UsageMap().count(function), 1u) << function;
        return translator->UsageOf(function);
    }

    QXSCompiler compiler;
    bool compiled = false;
    bool generated = false;
    QXSD3DTranslator* translator = nullptr;
};

}  // namespace

TEST(HlslGlobalUsage, BuiltInsCloseOverCallChains)
{
    // Only c reads gl_FragCoord itself; b reaches it through c, and a through b. The expectations
    // show that usage is carried up the whole chain: a lists c among its called functions although
    // its text calls only b.
    Translated stage("out float4 res { color(0) };\nfloat4 c() { return gl_FragCoord; }\nfloat4 b() { return c(); }\n"
                     "float4 a() { return b() + float4(normalize(float3(1.0, 0.0, 0.0)), 0.0); }\nvoid main() { res = a(); }",
                     1);
    ASSERT_TRUE(stage.generated) << stage.compiler.GetLog();
    const int32_t fragCoord = stage.VariableNamed("gl_FragCoord");
    ASSERT_GE(fragCoord, 0);
    for (const char* function : {"a", "b", "c"})
        EXPECT_EQ(stage.Usage(function).builtin_variables, std::set<int32_t>{fragCoord}) << function;
    EXPECT_EQ(stage.Usage("a").called_functions, (std::set<std::string>{"b", "c"})) << "built-in calls are not recorded";
    EXPECT_TRUE(stage.Usage("c").called_functions.empty());
    // The entry point gets no entry of its own; the map is about the other functions.
    EXPECT_EQ(stage.translator->UsageMap().count("main"), 0u);
}

TEST(HlslGlobalUsage, OnlyMainLeavesTheMapEmpty)
{
    // Reading a built-in directly in main must not create an entry either.
    Translated stage("out float4 res { color(0) };\nvoid main() { res = gl_FragCoord; }", 1);
    ASSERT_TRUE(stage.generated) << stage.compiler.GetLog();
    EXPECT_TRUE(stage.translator->UsageMap().empty());
}

TEST(HlslGlobalUsage, RecordsEachKindOfGlobal)
{
    // One function per kind of use, so that each flag can be seen both set and unset. "lost" has
    // no group, which fails generation but must leave the recorded usage readable.
    Translated fragment("in float2 uv;\nout float4 res { color(0) };\nuniform float4 a;\nuniform float4 f;\nuniform float4 lost;\n"
                        "uniform sampler2D<float> tex;\nuniform subpassInput<float> gbuffer { color(1) };\n"
                        "float4 reads() { return texture(tex, uv) + a + f + lost; }\nvoid writes() { res = float4(0.0, 0.0, 0.0, 0.0); }\n"
                        "float4 attachment() { return subpassLoad(gbuffer); }\n"
                        "void main() { writes(); res = reads() + attachment(); }",
                        1);
    ASSERT_TRUE(fragment.compiled) << fragment.compiler.GetLog();
    EXPECT_FALSE(fragment.generated) << "lost has no uniform group";
    const QXSGlobalUsage& reads = fragment.Usage("reads");
    EXPECT_TRUE(reads.uses_inputs);
    EXPECT_FALSE(reads.uses_outputs);
    EXPECT_EQ(reads.uniform_kinds, (std::set<int32_t>{1, 4})) << "a uniform without a group adds no kind";
    EXPECT_EQ(reads.samplers, std::set<int32_t>{fragment.VariableNamed("tex")});
    EXPECT_TRUE(fragment.Usage("writes").uses_outputs);
    EXPECT_FALSE(fragment.Usage("writes").uses_inputs);
    EXPECT_EQ(fragment.Usage("attachment").builtin_variables, std::set<int32_t>{fragment.VariableNamed("gl_FragCoord")})
        << "an input attachment is read at the fragment's position";

    // store touches one global of each remaining kind: a storage buffer, an image, a shared array
    // and a built-in. Each must land in its own set and in no other.
    Translated compute("buffer float4 data[] { ssbo };\nimage2D<float> target { writeonly, rgba8 };\nshared float4 tile[4];\n"
                       "numthreads(4, 1, 1);\n"
                       "void store(float4 v) { tile[gl_LocalInvocationIndex] = v; data[0] = tile[0]; imageStore(target, int2(0, 0), v); }\n"
                       "void main() { store(data[1]); }",
                       5);
    ASSERT_TRUE(compute.generated) << compute.compiler.GetLog();
    const QXSGlobalUsage& store = compute.Usage("store");
    EXPECT_EQ(store.storage_buffers, std::set<int32_t>{compute.VariableNamed("data")});
    EXPECT_EQ(store.images, std::set<int32_t>{compute.VariableNamed("target")});
    EXPECT_EQ(store.shared_variables, std::set<int32_t>{compute.VariableNamed("tile")});
    EXPECT_EQ(store.builtin_variables, std::set<int32_t>{compute.VariableNamed("gl_LocalInvocationIndex")});
}

TEST(HlslGlobalUsage, MergeReportsNewMembers)
{
    // Merge reports whether the target grew: {2} adds nothing to {1, 2}, while {2, 3} adds 3.
    std::set<int32_t> target = {1, 2};
    EXPECT_FALSE(QXSGlobalUsage::Merge(target, {2}));
    EXPECT_TRUE(QXSGlobalUsage::Merge(target, {2, 3}));
    EXPECT_EQ(target, (std::set<int32_t>{1, 2, 3}));
    std::set<std::string> names = {"f"};
    EXPECT_FALSE(QXSGlobalUsage::Merge(names, {"f"}));
    EXPECT_TRUE(QXSGlobalUsage::Merge(names, {"g"}));
}

TEST(HlslTranslation, TreeAfterTranslation)
{
    Translated stage("in float2 uv;\nout float4 res { color(0) };\nuniform float4 tint;\nuniform sampler2D<float> tex;\n"
                     "void main() { res = texture(tex, uv) * tint; }",
                     1);
    ASSERT_TRUE(stage.generated) << stage.compiler.GetLog();
    const auto& declarations = stage.compiler.Program().root->declarations;
    // The source declares input, output, uniform, sampler and main in that order; after
    // translation the uniform interface comes first, then input and output, with the sampler and
    // the entry point behind them.
    ASSERT_EQ(declarations.size(), 5u);
    EXPECT_EQ(declarations[0]->kind, QXS_NODE_UNIFORM_INTERFACE);
    EXPECT_EQ(declarations[1]->kind, QXS_NODE_INPUT_INTERFACE);
    EXPECT_EQ(declarations[2]->kind, QXS_NODE_OUTPUT_INTERFACE);
    EXPECT_EQ(declarations[3]->kind, QXS_NODE_VARIABLE_DEFINITIONS) << "samplers stay top-level declarations";
    ASSERT_EQ(declarations[4]->kind, QXS_NODE_ENTRY_POINT);
    // The main function in the source holds a single assignment, so the output declaration in
    // front and the return at the end were both put there by the translation.
    const auto& body = static_cast<const QXSFunctionNode*>(declarations[4].get())->body->statements;
    EXPECT_EQ(body.front()->kind, QXS_NODE_OUTPUT_DECLARATION);
    EXPECT_EQ(body.back()->kind, QXS_NODE_RETURN);
    EXPECT_TRUE(stage.translator->HasInputRecord());
    EXPECT_TRUE(stage.translator->HasOutputRecord());
}

namespace {

// A source that must fail, with the phase and a part of the text of the message expected for it.
struct Fault
{
    const char* name;
    int32_t stage;
    const char* source;
    int32_t phase;
    const char* text;
};

}  // namespace

TEST(HlslTranslation, FaultsFailWithClearMessages)
{
    // Phase 3 covers faults in the stage's interface, such as a missing entry point, color index
    // or uniform group; phase 4 covers texture calls without an HLSL form. The text is matched as
    // a substring, so an entry may stop before the column, as "at (5:" does.
    static const Fault kFaults[] = {
        {"stage without main", 1, "out float4 res { color(0) };\nvoid helper() { res = float4(1.0, 1.0, 1.0, 1.0); }", 3,
         "Entry point not found"},
        {"fragment output without color", 1, "out float4 res;\nvoid main() { res = float4(1.0, 1.0, 1.0, 1.0); }", 3,
         "Fragment output without color index: res"},
        {"uniform without group", 1, "uniform float4 lost;\nvoid main() { float4 x = lost; }", 3, "Uniform info not set for: lost"},
        {"texture on a 2D array", 1,
         "in float2 uv;\nuniform sampler2DArray<float> layers;\nvoid main() { float4 x = texture(layers, float3(uv, 0.0)); }", 4,
         "no HLSL form for texture on sampler2DArray<float> at (5:"},
        {"texture on a shadow 2D array", 1,
         "uniform sampler2DArrayShadow<float> layers;\nvoid main() { float x = texture(layers, float4(0.0, 0.0, 0.0, 0.5)); }", 4,
         "no HLSL form for texture on sampler2DArrayShadow<float>"},
        {"gather with an offset", 1,
         "uniform sampler2D<float> tex;\nvoid main() { float4 x = textureGatherOffset(tex, float2(0.0, 0.0), int2(1, 1)); }", 4,
         "no HLSL form for textureGatherOffset on sampler2D<float>"},
        {"fetch with an offset", 5,
         "uniform sampler2D<float> tex;\nnumthreads(1, 1, 1);\nvoid main() { float4 x = texelFetchOffset(tex, int2(0, 0), 0, int2(1, 1)); }",
         4, "no HLSL form for texelFetchOffset on sampler2D<float>"},
    };
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        const Generated generated = GenerateHlsl(fault.source, fault.stage, &kGroups);
        EXPECT_FALSE(generated.ok);
        bool found = false;
        for (const QXSMessage& message : generated.messages) {
            // Other messages may accompany the expected one, so they are skipped; each message
            // that matches must have the right phase and count as an error.
            if (message.text.find(fault.text) == std::string::npos)
                continue;
            found = true;
            EXPECT_EQ(message.phase, fault.phase);
            EXPECT_TRUE(message.IsError());
        }
        EXPECT_TRUE(found) << generated.log;
    }
}

TEST(HlslTranslation, MissingGroupsOrNumthreadsFail)
{
    // A null group list fails even though this shader has no uniforms at all.
    const Generated noGroups = GenerateHlsl("void main() {}", 1, nullptr);
    EXPECT_FALSE(noGroups.ok);
    EXPECT_TRUE(noGroups.HasMessage("Uniform info not set")) << noGroups.log;

    // For the compute stage without numthreads only the failure is fixed, not its message.
    const Generated noNumthreads = GenerateHlsl("void main() {}", 5, &kGroups);
    EXPECT_FALSE(noNumthreads.ok) << noNumthreads.log;
}
