/*
 * Parses small shaders, writes them back with the base generator and looks for expected fragments
 * in the output. The tests share WriteBack, which runs a generator over the parsed program, and
 * some change the tree between parsing and writing to reach cases that source text alone would not
 * give. They cover line placement, spelling, literals without stored text, and the stop on a node
 * that does not belong at the top level.
 */
#include <gtest/gtest.h>

#include "base/generator_base.h"
#include "parse_helper.h"

namespace {

// Returns whatever code the generator holds even when generation fails, so a caller that cares
// must pass ok. Both out pointers may be null.
std::string WriteBack(Parsed& parsed, bool* ok = nullptr, QXSMessageList* messages = nullptr)
{
    QXSGeneratorBase generator;
    generator.SetProgram(&parsed.program);
    const bool generated = generator.Generate();
    if (ok)
        *ok = generated;
    if (messages)
        *messages = generator.Messages();
    return generator.GetCode();
}

// The casts are unchecked. The source must begin its body with a variable definition whose first
// declarator has a literal as initializer. The const_cast is there because the tests edit the
// literal in place.
QXSLiteralExpressionNode* FirstInitializer(Parsed& parsed)
{
    auto* body = const_cast<QXSBlockStatementNode*>(parsed.FirstBody());
    auto* definitions = static_cast<QXSVariableDefinitionsNode*>(body->statements.front().get());
    return static_cast<QXSLiteralExpressionNode*>(definitions->declarators.front().initializers.front().get());
}

}  // namespace

TEST(GeneratorBase, StatementsMoveDownToTheirSourceLine)
{
    Parsed parsed("void main()\n{\n   float a = 1.0;\n\n\n\n\n\n\n   a = a+2.0;\n}\n");
    ASSERT_TRUE(parsed.analysed);
    const std::string code = WriteBack(parsed);
    size_t line = 1;
    size_t at = 0;
    const size_t found = code.find("a = a+2.0;");
    ASSERT_NE(found, std::string::npos) << code;
    while ((at = code.find('\n', at)) != std::string::npos && at < found) {
        ++line;
        ++at;
    }
    EXPECT_EQ(line, 10u) << code;
}

TEST(GeneratorBase, Spellings)
{
    struct Case
    {
        const char* name;
        const char* source;
        const char* expected;
    };
    static const Case kCases[] = {
        {"half literal keeps its suffix", "void main() { half h = 0.5h; }", "half h = 0.5h;"},
        {"call arguments without blanks", "void main() { float d = max(1.0, 2.0); }", "max(1.0,2.0)"},
        {"declarators separated by a blank", "void main() { float a = 1.0, b = 2.0; }", "float a = 1.0, b = 2.0;"},
        {"attributes in braces", "out float4 res { color(0) };\nvoid main() {}", "out float4 res { color(0) } ;"},
        {"else branch indented", "void main() { float a = 1.0; if (a > 0.0) a = 2.0; else a = 3.0; a = 4.0; }",
         "if (a > 0.0)\n      a = 2.0;\n   else\n      a = 3.0;\n   \n   a = 4.0;"},
    };
    // The expected text is a fragment of the output, so blanks and line breaks inside it must
    // match exactly. A source that fails to analyse ends the whole test, while a wrong spelling
    // lets the next case run.
    for (const Case& c : kCases) {
        Parsed parsed(c.source);
        ASSERT_TRUE(parsed.analysed) << c.name;
        const std::string code = WriteBack(parsed);
        EXPECT_NE(code.find(c.expected), std::string::npos) << c.name << "\n" << code;
    }
}

TEST(GeneratorBase, LiteralsWithoutSpelling)
{
    struct Case
    {
        const char* name;
        const char* source;
        int32_t precision;
        const char* expected;
    };
    static const Case kCases[] = {
        {"half float", "void main() { half h = 0.5h; }", QXS_PRECISION_HALF, "= 0.50000000000000000000h;"},
        {"full float", "void main() { float f = 0.5; }", QXS_PRECISION_FULL, "= 0.50000000000000000000;"},
        {"uint", "void main() { uint u = 3u; }", QXS_PRECISION_FULL, "= 3u;"},
        {"bool", "void main() { bool b = true; }", QXS_PRECISION_NONE, "= true;"},
    };
    for (const Case& c : kCases) {
        Parsed parsed(c.source);
        ASSERT_TRUE(parsed.analysed) << c.name;
        QXSLiteralExpressionNode* literal = FirstInitializer(parsed);
        // Without its stored text the literal must be rebuilt from type and value. The value 0.5
        // is set in every case, yet the uint must still print 3u and the bool true, which shows
        // that the type decides which value is used.
        literal->text.clear();
        literal->float_value = 0.5;
        literal->type.precision = c.precision;
        EXPECT_NE(WriteBack(parsed).find(c.expected), std::string::npos) << c.name << "\n" << WriteBack(parsed);
    }
}

TEST(GeneratorBase, UnexpectedTopLevelNodeStopsGeneration)
{
    Parsed parsed("void first() {}\nvoid main() {}");
    ASSERT_TRUE(parsed.analysed);
    auto& declarations = parsed.program.root->declarations;
    // Places a bare block between the two functions. Generation must end there, so main, which
    // comes after it, may not appear in the code.
    declarations.insert(declarations.begin() + 1, std::make_unique<QXSBlockStatementNode>());
    // Starts as true so that the false expected below can come only from Generate.
    bool ok = true;
    QXSMessageList messages;
    const std::string code = WriteBack(parsed, &ok, &messages);
    EXPECT_FALSE(ok);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front().text, "code generation fail; unexpected token; compiler error;");
    EXPECT_EQ(messages.front().phase, QXS_PHASE_GENERATE);
    EXPECT_EQ(code.find("main"), std::string::npos) << code;
}
