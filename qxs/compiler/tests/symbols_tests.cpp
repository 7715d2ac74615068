/*
 * Runs short shader texts through the parser and analyser by way of Parsed, then checks the symbol
 * data left behind: array sizes, the index of main, resolved type names, variable records and
 * qualifier texts. The shaders are inline strings, and the expected messages carry line and
 * column, so a change of blanks in a text shifts those numbers. A test that needs a good analysis
 * asserts it first; the refused shaders compare the whole message list.
 */
#include <gtest/gtest.h>

#include "parse_helper.h"

namespace {

// Evaluates the size expression of the first declarator of the last global definition.
bool Evaluate(const std::string& size, int64_t& value)
{
    // N is a declared constant here, so the refusal of the size "N" below comes from the evaluator
    // and not from an unknown name.
    Parsed parsed("const int N = 4;\nuniform float4 a[" + size + "];\n");
    const auto& declarations = parsed.program.root->declarations;
    EXPECT_FALSE(declarations.empty()) << size;
    // EXPECT_FALSE does not leave the function, and back() on an empty vector is undefined, so
    // this return has to follow it.
    if (declarations.empty())
        return false;
    // The cast is unchecked; it holds because the text above ends with a variable definition.
    const auto* node = static_cast<const QXSVariableDefinitionsNode*>(declarations.back().get());
    return parsed.analyzer.EvaluateArraySize(node->declarators[0].size.get(), value);
}

}  // namespace

TEST(QXSSymbols, EvaluateArraySize)
{
    struct Case
    {
        const char* size;
        bool ok;
        int64_t value;
    };
    // Division truncates (8 / 3 gives 2), and a refused expression sets the value to -1. A
    // negative result is still a success, as 0 - 4 shows, so only the returned bool tells failure.
    const Case cases[] = {
        {"4 * (2 + 1)", true, 12}, {"8 / 3", true, 2},   {"2u", true, 2},    {"0 - 4", true, -4},
        {"-4", false, -1},         {"N", false, -1},     {"1.0", false, -1}, {"4 % 3", false, -1},
        {"8 / (2 - 2)", false, -1}, {"0 - 7 / 2", true, -3}, {"(((5)))", true, 5},
    };
    for (const Case& c : cases) {
        // 99 is no case's result, so a refusal that left the value untouched would show.
        int64_t value = 99;
        EXPECT_EQ(Evaluate(c.size, value), c.ok) << c.size;
        EXPECT_EQ(value, c.value) << c.size;
    }
}

TEST(QXSSymbols, FindMain)
{
    Parsed none("float f() { return 1.0; }\n");
    EXPECT_EQ(none.program.FindMain(), -1);
    // The second call checks that a miss gives the same answer when asked again.
    EXPECT_EQ(none.program.FindMain(), -1);

    Parsed third("uniform float4 a;\nfloat f() { return 1.0; }\nvoid main() { }\n");
    ASSERT_TRUE(third.analysed);
    // The index counts global declarations of every sort from zero: the uniform is 0, f is 1, main
    // is 2.
    EXPECT_EQ(third.program.FindMain(), 2);
    EXPECT_EQ(third.program.main_index, 2);
}

TEST(QXSSymbols, StructNamesAndTypeNames)
{
    Parsed keyword("struct float { float a; };\nvoid main() { float x = 1.0; }\n");
    ASSERT_TRUE(keyword.analysed);
    QXSType type;
    // A struct may take the name of a built-in type, but the name still resolves to the built-in.
    ASSERT_TRUE(keyword.analyzer.ResolveTypeName("float", type));
    EXPECT_EQ(type.kind, QXS_TYPE_FLOAT);

    Parsed twice("struct S { float a; };\nstruct S { int b; };\nvoid main() { S s; }\n");
    ASSERT_TRUE(twice.analysed);
    ASSERT_TRUE(twice.analyzer.ResolveTypeName("S", type));
    EXPECT_EQ(type.kind, QXS_TYPE_STRUCT);
    EXPECT_EQ(type.precision, QXS_PRECISION_NONE);

    // Declaration order matters: S is used one line before its definition. Column 9 is where S
    // stands after the eight characters of "uniform ".
    Parsed later("uniform S s;\nstruct S { float a; };\n");
    EXPECT_FALSE(later.analysed);
    EXPECT_EQ(later.Texts(), std::vector<std::string>{"unknown type (S) at 1:9"});

    EXPECT_FALSE(keyword.analyzer.ResolveTypeName("image2D", type));
}

TEST(QXSSymbols, BlockVariablesEndWithTheBlockButKeepTheirRecords)
{
    Parsed parsed("void main() { { float inner = 1.0; } inner = 2.0; }\n");
    EXPECT_FALSE(parsed.analysed);
    EXPECT_EQ(parsed.Texts(), std::vector<std::string>{"undeclared identifier \"inner\" at 1:38"});
    // Leaving the block ends the name's visibility, yet its record stays in the program's list, so
    // finding a name there does not mean that it is in scope.
    bool kept = false;
    for (const QXSVariable& variable : parsed.program.variables)
        kept = kept || variable.name == "inner";
    EXPECT_TRUE(kept);
}

TEST(QXSSymbols, InnerDeclarationHidesOuterAndMarksUse)
{
    Parsed parsed("void main() { float a = 1.0; { float a = 2.0; a = 3.0; } }\n");
    ASSERT_TRUE(parsed.analysed);
    const auto& variables = parsed.program.variables;
    // Guards the size() - 2 below, which would wrap around on a shorter list.
    ASSERT_GE(variables.size(), 2u);
    // Records follow declaration order, so the outer variable comes just before the inner one. Its
    // initializer does not count as a use; the assignment marks the inner one alone.
    EXPECT_FALSE(variables[variables.size() - 2].used);
    EXPECT_TRUE(variables.back().used);
}

TEST(QXSSymbols, QualifierTexts)
{
    // Each known text but the empty one ends with a blank, ready to stand before a type. Codes 0
    // and 8 lie just outside the range and give the error text.
    const std::pair<int32_t, const char*> storage[] = {{1, ""}, {2, "in "}, {3, "out "}, {4, "uniform "}, {5, "const "},
                                                       {6, "buffer "}, {7, "shared "}, {0, "error_qualifer "}, {8, "error_qualifer "}};
    for (const auto& [code, text] : storage)
        EXPECT_EQ(QXSStorageQualifierText(code), text) << code;
    const std::pair<int32_t, const char*> attributes[] = {{1, "color"}, {2, "depth"}, {3, "ssbo"}, {4, "readonly"},
                                                          {5, "writeonly"}, {6, "rgba8"}, {7, "rgba16f"}, {8, "error_qualifier"}};
    for (const auto& [code, text] : attributes)
        EXPECT_EQ(QXSImageQualifierText(code), text) << code;
}
