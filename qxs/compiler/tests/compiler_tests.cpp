/*
 * Drives the compiler from source text to log, generated code and stage linking, with a fake back
 * end in place of a real one. This file defines the back end lookup that the driver calls, so the
 * driver creates the fake translator and generator itself, and tests steer them through static
 * switches. The text handed to the preprocessor is read back from g_preprocessInput. Source
 * positions are two higher than in the shader when a language is known, because two define lines
 * come first.
 */
#include <gtest/gtest.h>

#include "ngl/ngl.h"
#include "preprocess_stub.h"
#include "program.h"
#include "qxs/compiler.h"
#include "target_table.h"

namespace {

// A GLSL back end that records what the driver hands it.
struct FakeBackEnd
{
    // Gets one entry per link dispatch, holding the translator pointers in the order received. It
    // owns nothing, so the compilers have to be alive when an entry is compared.
    static inline std::vector<std::vector<QXSTranslator*>> linked;
    // Read when translation runs, not when the translator is created, so a test may change it
    // after building the compiler.
    static inline bool translateSucceeds = true;
    static inline bool generatorWarns = false;
};

// Stands in for a real translator and exposes the inherited program and uniform_groups, so that a
// test can see what the driver set on it.
class FakeTranslator : public QXSTranslator
{
public:
    bool Translate() override
    {
        // The failure leaves through both channels, a message and the return value, and the driver
        // has to pass on both.
        if (!FakeBackEnd::translateSucceeds)
            messages.push_back(QXSMakeMessage(QXS_PHASE_TRANSLATE, QXS_ERROR, 0, 0, "Uniform info not set"));
        return FakeBackEnd::translateSucceeds;
    }
    QXSProgram* Program() const { return program; }
    const std::vector<NGL_shader_uniform>* Groups() const { return uniform_groups; }
};

class FakeGenerator : public QXSGenerator
{
public:
    bool Generate() override
    {
        if (FakeBackEnd::generatorWarns)
            messages.push_back(QXSMakeMessage(QXS_PHASE_GENERATE, QXS_WARNING, 4, 1, "generator note"));
        // Success depends on the driver having set both the translator and the program before it
        // calls Generate, so a missing hand-over shows up as a failed generate.
        return translator != nullptr && program != nullptr;
    }
    void SetTranslator(QXSTranslator* value) override { translator = value; }
    std::string GetCode() const override { return "void main() {}\n"; }

private:
    QXSTranslator* translator = nullptr;
};

class CompilerTest : public ::testing::Test
{
protected:
    // The switches and the link record are static and outlive a test, so without this reset one
    // test would change the outcome of the next.
    void SetUp() override
    {
        FakeBackEnd::linked.clear();
        FakeBackEnd::translateSucceeds = true;
        FakeBackEnd::generatorWarns = false;
    }

    // Sets source, stage and API but does not compile, which leaves room to set uniform groups or
    // a fake switch first.
    static std::unique_ptr<QXSCompiler> Make(const std::string& source, int32_t stage, int32_t api)
    {
        auto compiler = std::make_unique<QXSCompiler>();
        compiler->SetSource(source);
        compiler->SetStage(stage);
        compiler->SetTargetApi(api);
        return compiler;
    }

    static std::vector<std::string> Texts(QXSCompiler& compiler)
    {
        std::vector<std::string> texts;
        for (const QXSMessage& message : compiler.GetMessages())
            texts.push_back(message.text);
        return texts;
    }
};

}  // namespace

// The driver's table in these tests: the fake as the GLSL back end, nothing for other languages.
const QXSTargetBackEnd* QXSFindTargetBackEnd(int32_t language)
{
    // Static storage keeps the returned pointer valid for the whole run. The factories ignore
    // their arguments, and the link function only records its list.
    static const QXSTargetBackEnd fake{
        [](int32_t, bool) -> std::unique_ptr<QXSTranslator> { return std::make_unique<FakeTranslator>(); },
        [](int32_t, bool) -> std::unique_ptr<QXSGenerator> { return std::make_unique<FakeGenerator>(); },
        [](const std::vector<QXSTranslator*>& stages) { FakeBackEnd::linked.push_back(stages); },
    };
    return language == QXS_TARGET_LANGUAGE_GLSL ? &fake : nullptr;
}

namespace {

// A shader that analyses without any message, so what a test then sees comes from the driver or
// the fake.
const char* const kFragment = "out float4 color { color(0) };\nvoid main() { color = float4(1.0); }\n";

}  // namespace

TEST_F(CompilerTest, WorkingTextCarriesTheDriverDefines)
{
    struct Case
    {
        int32_t api;
        const char* defines;
    };
    const Case cases[] = {
        {0, "#define QXS_COMPILER 1\n#define QXS_TARGET_LANGUAGE_GLSL 1\n"},
        {1, "#define QXS_COMPILER 1\n#define QXS_TARGET_LANGUAGE_GLSL 1\n"},
        {6, "#define QXS_COMPILER 1\n#define QXS_TARGET_LANGUAGE_GLSL 1\n"},
        {2, "#define QXS_COMPILER 1\n#define QXS_TARGET_LANGUAGE_D3D 1\n"},
        {3, "#define QXS_COMPILER 1\n#define QXS_TARGET_LANGUAGE_D3D 1\n"},
        {4, "#define QXS_COMPILER 1\n#define QXS_TARGET_LANGUAGE_METAL 1\n"},
        {5, "#define QXS_COMPILER 1\n#define QXS_TARGET_LANGUAGE_METAL 1\n"},
        {7, "#define QXS_COMPILER 1\n"},
        {-1, "#define QXS_COMPILER 1\n"},
    };
    for (const Case& c : cases) {
        auto compiler = Make("void main() { }", 1, c.api);
        // The result is ignored on purpose: several of these APIs end in an unsupported target,
        // but the working text has already been built and preprocessed by then.
        compiler->Compile();
        EXPECT_EQ(g_preprocessInput, std::string(c.defines) + "void main() { }") << c.api;
    }
}

TEST_F(CompilerTest, TargetTable)
{
    EXPECT_EQ(QXSTargetLanguageFromApi(0), QXS_TARGET_LANGUAGE_GLSL);
    EXPECT_EQ(QXSTargetLanguageFromApi(6), QXS_TARGET_LANGUAGE_GLSL);
    EXPECT_EQ(QXSTargetLanguageFromApi(3), QXS_TARGET_LANGUAGE_D3D);
    EXPECT_EQ(QXSTargetLanguageFromApi(5), QXS_TARGET_LANGUAGE_METAL);
    EXPECT_EQ(QXSTargetLanguageFromApi(7), QXS_TARGET_LANGUAGE_UNSUPPORTED);
    EXPECT_EQ(QXSTargetLanguageFromApi(-2), QXS_TARGET_LANGUAGE_UNSUPPORTED);

    // APIs 4 and 5 map to Metal, which has no back end here, while 7 and 100 map to no language at
    // all. Both ways end in the same single message, without a position and without a translator.
    for (int32_t api : {4, 5, 7, 100}) {
        auto compiler = Make(kFragment, 1, api);
        EXPECT_FALSE(compiler->Compile()) << api;
        ASSERT_EQ(compiler->GetMessages().size(), 1u) << api;
        const QXSMessage& message = compiler->GetMessages()[0];
        EXPECT_EQ(message.text, "Unsupported target api\n");
        EXPECT_EQ(message.phase, QXS_PHASE_GENERATE);
        EXPECT_EQ(message.severity, QXS_ERROR);
        EXPECT_EQ(message.first_line, 0u);
        EXPECT_EQ(compiler->Translator(), nullptr);
    }
}

TEST_F(CompilerTest, AnalysisErrorStopsBeforeTheTargetChoice)
{
    auto compiler = Make("void main() { x = 1.0; }", 1, 4);
    EXPECT_FALSE(compiler->Compile());
    EXPECT_EQ(Texts(*compiler), std::vector<std::string>{"undeclared identifier \"x\" at 3:15"});
    EXPECT_EQ(compiler->GetMessages()[0].first_line, 3u);
}

TEST_F(CompilerTest, CompileAndGenerateThroughARegisteredBackEnd)
{
    // The compiler passes the address on rather than a copy, as the comparison below shows, so the
    // vector has to outlive the compiler; declaring it first ensures that.
    std::vector<NGL_shader_uniform> groups(1);
    auto compiler = Make(kFragment, 1, 0);
    compiler->SetUniformGroups(&groups);
    ASSERT_TRUE(compiler->Compile());
    auto* translator = static_cast<FakeTranslator*>(compiler->Translator());
    ASSERT_NE(translator, nullptr);
    EXPECT_EQ(translator->Groups(), &groups);
    EXPECT_EQ(compiler->Program().stage, 1);
    EXPECT_EQ(compiler->GetGeneratedCode(), "");
    // Switched on after Compile because the generator reads it only while generating. The warning
    // must reach the compiler's messages without making it count as failed.
    FakeBackEnd::generatorWarns = true;
    EXPECT_TRUE(compiler->Generate());
    EXPECT_EQ(compiler->GetGeneratedCode(), "void main() {}\n");
    EXPECT_EQ(Texts(*compiler), std::vector<std::string>{"generator note"});
    EXPECT_FALSE(compiler->HasErrors());
}

TEST_F(CompilerTest, TranslationFailureFailsGenerate)
{
    auto compiler = Make(kFragment, 1, 0);
    FakeBackEnd::translateSucceeds = false;
    EXPECT_FALSE(compiler->CompileAndGenerate());
    EXPECT_EQ(Texts(*compiler), std::vector<std::string>{"Uniform info not set"});
    EXPECT_TRUE(compiler->HasErrors());
}

TEST_F(CompilerTest, UnregisteredLanguageIsAnUnsupportedTarget)
{
    auto compiler = Make(kFragment, 1, 2);
    EXPECT_FALSE(compiler->Compile());
    EXPECT_EQ(Texts(*compiler), std::vector<std::string>{"Unsupported target api\n"});
    // Generate after a failed Compile must return false.
    EXPECT_FALSE(compiler->Generate());
}

TEST_F(CompilerTest, PreprocessorAndTokenizerFailures)
{
    auto preprocessing = Make("#error stop\nvoid main() { }", 1, 0);
    EXPECT_FALSE(preprocessing->Compile());
    ASSERT_EQ(preprocessing->GetMessages().size(), 1u);
    EXPECT_EQ(preprocessing->GetMessages()[0].text, "Preprocessing failed!\n0:1(1): preprocessor error:  stop\n");
    EXPECT_EQ(preprocessing->GetMessages()[0].phase, QXS_PHASE_PREPROCESS);

    auto tokenizing = Make("void main() {\n  @\n}", 1, 0);
    EXPECT_FALSE(tokenizing->Compile());
    ASSERT_EQ(tokenizing->GetMessages().size(), 1u);
    EXPECT_EQ(tokenizing->GetMessages()[0].text, "tokenization fail at 4:3\n");
    EXPECT_EQ(tokenizing->GetMessages()[0].phase, QXS_PHASE_TOKENIZE);

    // Nothing after a NUL byte may be dropped silently.
    g_preprocessInput.clear();
    // The length of 30 is given because a string built from the bare literal would end at the NUL.
    // The input record is cleared first, and its staying empty shows that the check runs before
    // the preprocessor is called.
    auto nul = Make(std::string("void main() { }\n  \0 garbage @\n", 30), 1, 0);
    EXPECT_FALSE(nul->Compile());
    ASSERT_EQ(nul->GetMessages().size(), 1u);
    EXPECT_EQ(nul->GetMessages()[0].text, "NUL byte in the source at 4:3\n");
    EXPECT_EQ(nul->GetMessages()[0].phase, QXS_PHASE_PREPROCESS);
    EXPECT_EQ(g_preprocessInput, "");
}

TEST_F(CompilerTest, WarningsOnlyCompileSucceeds)
{
    // 2147483648 is one more than the largest 32-bit signed integer, which gives a warning only,
    // so the compile still succeeds.
    auto compiler = Make("void main() { int i = 2147483648; }", 1, 0);
    EXPECT_TRUE(compiler->Compile());
    EXPECT_EQ(Texts(*compiler),
              std::vector<std::string>{"too large signed integer literal: (2147483648) at 3:23. May cause compile error."});
    const std::string log = compiler->GetLog();
    EXPECT_NE(log.find("compile status: SUCCESS\n"), std::string::npos);
    EXPECT_NE(log.find("[WARN] too large signed"), std::string::npos);
}

TEST_F(CompilerTest, LogFormOrderingAndNumbering)
{
    auto compiler = Make("float g;\r\nvoid main() {\n  x = 1.0;\n}", 1, 0);
    EXPECT_FALSE(compiler->Compile());
    // A message without position appended last is printed first.
    compiler->GetMessages().push_back(QXSMakeMessage(QXS_PHASE_GENERATE, QXS_ERROR, 0, 0, "Unsupported target api\n"));
    compiler->GetMessages().push_back(QXSMakeMessage(QXS_PHASE_GENERATE, QXS_WARNING, 3, 2, "same line, later"));
    // The listing leaves out the define lines but keeps their count, so it starts at 3, and the
    // carriage return stays. Messages are ordered by line and column: 0:0, 3:1, 3:2, 5:3. The
    // first one brings its own newline and the log adds another, hence the blank line after it.
    const std::string expected =
        "QXS compiler log\n"
        "\n"
        "compile status: FAILED\n"
        "\n"
        "Source:\n"
        "3: float g;\r\n"
        "4: void main() {\n"
        "5:   x = 1.0;\n"
        "6: }\n"
        "\n"
        "[ERR ] Unsupported target api\n"
        "\n"
        "[ERR ] only const global variables allowed! 3:1\n"
        "[WARN] same line, later\n"
        "[ERR ] undeclared identifier \"x\" at 5:3\n"
        "\n";
    EXPECT_EQ(compiler->GetLog(), expected);
    // Writing the log reorders the compiler's own message list, so an index taken before GetLog
    // may mean another message afterwards.
    EXPECT_EQ(compiler->GetMessages()[0].text, "Unsupported target api\n");
    EXPECT_EQ(compiler->GetMessages()[1].first_line, 3u);
    // The stream keeps what earlier calls wrote.
    EXPECT_EQ(compiler->GetLog(), expected + expected);
}

TEST_F(CompilerTest, LogOfSourceEndingWithNewlineHasNoEmptyLastLine)
{
    auto compiler = Make("void main() { }\n", 1, 0);
    ASSERT_TRUE(compiler->Compile());
    EXPECT_EQ(compiler->GetLog(), "QXS compiler log\n\ncompile status: SUCCESS\n\nSource:\n3: void main() { }\n\n\n");
}

TEST_F(CompilerTest, EmptySourceHoldsOnlyTheDefines)
{
    auto compiler = Make("", 1, 0);
    EXPECT_TRUE(compiler->Compile());
    EXPECT_EQ(g_preprocessInput, "#define QXS_COMPILER 1\n#define QXS_TARGET_LANGUAGE_GLSL 1\n");
}

TEST_F(CompilerTest, LinkStagesDispatchesOnlyForVulkan)
{
    auto vertex = Make("void main() { gl_Position = float4(1.0); }", 0, 6);
    auto fragment = Make(kFragment, 1, 6);
    ASSERT_TRUE(vertex->Compile());
    ASSERT_TRUE(fragment->Compile());

    // A list of nulls alone is a success and dispatches nothing.
    EXPECT_TRUE(QXSCompiler::LinkStages({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}));
    EXPECT_TRUE(FakeBackEnd::linked.empty());

    std::vector<QXSCompiler*> stages = {vertex.get(), fragment.get(), nullptr, nullptr, nullptr, nullptr};
    EXPECT_TRUE(QXSCompiler::LinkStages(stages));
    ASSERT_EQ(FakeBackEnd::linked.size(), 1u);
    // Empty stages are passed on as null at their own index instead of being squeezed out, so the
    // position still tells the stage.
    EXPECT_EQ(FakeBackEnd::linked[0],
              (std::vector<QXSTranslator*>{vertex->Translator(), fragment->Translator(), nullptr, nullptr, nullptr, nullptr}));
    EXPECT_EQ(stages[0], vertex.get());

    auto opengl = Make(kFragment, 1, 0);
    ASSERT_TRUE(opengl->Compile());
    FakeBackEnd::linked.clear();
    // API 0 uses the same fake back end as API 6, so it is the API and not the language that
    // prevents the dispatch.
    EXPECT_TRUE(QXSCompiler::LinkStages({opengl.get()}));
    EXPECT_TRUE(FakeBackEnd::linked.empty());
    // The API of the last non-null entry decides.
    EXPECT_TRUE(QXSCompiler::LinkStages({opengl.get(), nullptr, fragment.get(), nullptr}));
    EXPECT_EQ(FakeBackEnd::linked.size(), 1u);
    // Here the OpenGL shader comes last among the non-null entries, so nothing is dispatched and
    // the count stays at 1 from the call before.
    EXPECT_TRUE(QXSCompiler::LinkStages({fragment.get(), opengl.get(), nullptr}));
    EXPECT_EQ(FakeBackEnd::linked.size(), 1u);
}

TEST_F(CompilerTest, PushConstantLimitIsProcessWide)
{
    EXPECT_EQ(QXSCompiler::MaxPushConstantSize(), 128);
    QXSCompiler::SetMaxPushConstantSize(64);
    EXPECT_EQ(QXSCompiler::MaxPushConstantSize(), 64);
    // The limit is static and SetUp does not reset it, so the default has to be put back for later
    // tests.
    QXSCompiler::SetMaxPushConstantSize(128);
}
