/*
 * Checks the preprocessor against a table of short inputs, each with the exact output, log and
 * error flag that a run must give. One parameterised test serves the whole table: googletest makes
 * a test from every row, the body runs the input once and compares the three results, and
 * case_name derives the test's name from the row's description. Each run builds its own parser, so
 * rows do not affect one another and can run alone or in any order. Covering another behaviour
 * takes one more row and no other change.
 */
#include "qxs/glcpp.h"

#include <gtest/gtest.h>

namespace {

// Rows fill the fields by position. The first four have the same type, so swapping two of them
// here or in a row still compiles and only shows up as a failing or misleading test. The pointers
// refer to string literals, which live as long as the program, so copies of a row stay valid.
struct Case {
    // Serves as the failure label and, through case_name, as part of the test name. It must stay
    // unique after that conversion: "a-b" and "a b" would both become "a_b", and googletest
    // refuses duplicate names.
    const char* name;
    const char* input;
    // The full text, with every line end. Most directives leave an empty line so that later lines
    // keep their numbers: "#define A 1" followed by "A A" gives "\n1 1\n". Line ends inside a
    // comment are also kept, but come after the text of that line, hence " x\n\n\ny\n" for a
    // comment over three lines. After a syntax error the rest of the input is absent, as with
    // "after" in the incomplete expression row.
    const char* output;
    const char* log;
    // True once at least one error was logged; warnings do not count. The rows here that expect a
    // warning also expect an error, so this table alone does not show that a warning leaves the
    // flag clear.
    bool error;
};

// The driver's two define lines, which resolve the version before any shader text.
#define DRIVER "#define QXS_COMPILER 1\n#define QXS_GLSL 1\n"

// The #if rows pin down two widths. Constants are cut to 32 bits: 4294967296 is 2^32 and becomes
// 0, and 2147483648 becomes negative, so neither branch is taken. Arithmetic is 64-bit, so
// 2147483647 + 1 stays positive, yet the final test looks at the low 32 bits, which are 0 for 1 <<
// 32. Shift counts wrap at 64, making 1 << 64 equal 1. In the precedence row 3 & 4 is 0, 2 ^ 0 is
// 2 and 1 | 2 is 3.
const Case kCases[] = {
    // Text lines, spaces and comments.
    {"plain text passes through", "vec4 a = b;\n", "vec4 a = b;\n", "", false},
    {"space runs and comments collapse to one blank", "a  /* x */  b\n", "a b\n", "", false},
    {"line comment vanishes", "a // note\nb\n", "a\nb\n", "", false},
    {"comment spanning lines keeps the line count", "/* one\ntwo\nthree */ x\ny\n", " x\n\n\ny\n", "", false},
    {"missing final newline is supplied", "a", "a\n", "", false},
    {"carriage returns count as newlines", "a\r\nb\rc\n", "a\nb\nc\n", "", false},
    {"numbers pass through unchanged", "08 1.0f 1e10 1e-5 0X1F 0x1F 12abc 0x .5\n", "08 1.0f 1e10 1e-5 0X1F 0x1F 12abc 0x .5\n", "", false},
    {"backslash does not join lines", "a \\\nb\n", "a \\\nb\n", "", false},
    {"operators print in their spelling", "a<<=b>>c&&d||e++--!=<=\n", "a<<=b>>c&&d||e++--!=<=\n", "", false},
    {"unterminated comment", "a /* x", "a\n", "0:1(5): preprocessor error: Unterminated comment\n", true},
    {"form feed is an unexpected character", "a\fb\n", "ab\n",
     "0:1(2): preprocessor error: Internal compiler error: Unexpected character: \f\n", true},
    {"hash inside a line is a syntax error", "x # y\nz\n", "",
     "0:1(3): preprocessor error: syntax error, unexpected HASH_TOKEN\n", true},

    // Definitions.
    {"blank and comment before a directive", "  /* c */ #define X 1\nX\n", "\n1\n", "", false},
    {"comment inside a directive keeps the line count", "#define X /* a\nb */ 1\nX\n", "\n\n1\n", "", false},
    {"hash in a replacement list is a syntax error", "#define S(x) #x\n", "",
     "0:1(14): preprocessor error: syntax error, unexpected HASH_TOKEN, expecting NEWLINE\n", true},

    {"object-like macro", "#define A 1\nA A\n", "\n1 1\n", "", false},
    {"blanks after the hash", "#  define X 1\nX\n", "\n1\n", "", false},
    {"blank before the parenthesis makes an object-like macro", "#define F (x) x\nF\n", "\n(x) x\n", "", false},
    {"equal redefinition is silent", "#define A 1 \n#define A 1 \nA\n", "\n\n1 \n", "", false},
    {"different redefinition replaces", "#define A 1\n#define A 2\nA\n", "\n\n2\n",
     "0:2(9): preprocessor error: Redefinition of macro A\n\n", true},
    {"redefinition with other parameter names", "#define F(a) a\n#define F(b) b\n", "\n\n",
     "0:2(9): preprocessor error: Redefinition of macro F\n\n", true},
    {"reserved names", "#define __X 1\n#define GL_Y 1\n", "\n\n",
     "0:1(9): preprocessor warning: Macro names containing \"__\" are reserved for use by the implementation.\n\n"
     "0:2(9): preprocessor error: Macro names starting with \"GL_\" are reserved.\n\n",
     true},
    {"duplicate parameter", "#define F(a, a) a\nF(1,2)\n", "\n1\n",
     "0:1(9): preprocessor error: Duplicate macro parameter \"a\"\n", true},
    {"non-identifier after define", "#define 1X\n", "",
     "0:1(9): preprocessor error: #define followed by a non-identifier: 1X\n"
     "0:1(9): preprocessor error: syntax error, unexpected INTEGER_STRING, expecting FUNC_IDENTIFIER or OBJ_IDENTIFIER\n",
     true},
    {"define without a name", "#define\nz\n", "z\n", "0:1(1): preprocessor error: #define without macro name\n", true},
    {"undef removes", "#define A 1\n#undef A\nA\n", "\n\nA\n", "", false},
    {"undef of a built-in", "#undef __LINE__\n__LINE__\n", "\n2\n",
     "0:1(1): preprocessor error: Built-in (pre-defined) macro names can not be undefined.\n", true},
    {"undef with extra tokens", "#undef X Y\n", "",
     "0:1(10): preprocessor error: syntax error, unexpected IDENTIFIER, expecting NEWLINE\n", true},

    // Expansion.
    {"self reference stays", "#define A A\nA\n", "\nA\n", "", false},
    {"mutual reference stops", "#define A B\n#define B A\nA B\n", "\n\nA B\n", "", false},
    {"empty macro leaves a blank", "#define E\na E b\n", "\na   b\n", "", false},
    {"function-like call", "#define F(x, y) (x * y)\nF( 1 , 2 + 3 )\n", "\n(1 * 2 + 3)\n", "", false},
    {"nested parentheses in arguments", "#define F(x) [x]\nF((a, b))\n", "\n[(a, b)]\n", "", false},
    {"arguments are expanded before substitution", "#define A 1\n#define F(x) x\nF(A)\n", "\n\n1\n", "", false},
    {"name without call stays", "#define F(x) x\nF + 1\n", "\nF + 1\n", "", false},
    {"call across lines joins them", "#define F(x) x\nF\n(5)\nnext\n", "\n5\nnext\n", "", false},
    {"call with arguments across lines", "#define F(a, b) a b\nF(1,\n2)\n", "\n1 2\n", "", false},
    {"function name before a line without a call joins the lines", "#define F(x) x\nF\nx\n", "\nF x\n", "", false},
    {"too few arguments", "#define F(a,b) a\nF(1)\n", "\nF(1)\n",
     "0:2(1): preprocessor error: Error: macro F invoked with 1 arguments (expected 2)\n\n", true},
    {"empty parameter list", "#define G() 1\nG() G(2)\n", "\n1 G(2)\n",
     "0:2(5): preprocessor error: Error: macro G invoked with 1 arguments (expected 0)\n\n", true},
    {"call cut off by the end of a replacement", "#define F(x) x\n#define G F(\nG\n", "\n\nF(\n",
     "0:2(11): preprocessor error: Macro F call has unbalanced parentheses\n\n", true},
    {"call running past the end of the input", "#define F(x) x\nF(1", "\n",
     "0:2(3): preprocessor error: syntax error, unexpected $end\n", true},
    {"function-like macro without replacement", "#define F(x)\na F(1, 2) b\n", "\na   b\n", "", false},
    {"line of a replacement token is the definition's", "#define L __LINE__\n\nL __LINE__\n", "\n\n1 3\n", "", false},
    {"file number is the source number", "__FILE__\n", "0\n", "", false},
    {"version macros are absent without directives", "__VERSION__ GL_ES\n", "__VERSION__ GL_ES\n", "", false},

    // Pasting.
    {"paste identifier and number", "#define CAT(a,b) a##b\nCAT(x,1)\n", "\nx1\n", "", false},
    {"paste chains", "#define C3(a,b,c) a ## b ## c\nC3(x, y, 2)\n", "\nxy2\n", "", false},
    {"paste with an empty argument", "#define CAT(a,b) a##b\nCAT(,y) CAT(x,)\n", "\ny x\n", "", false},
    {"paste joins operators", "#define J(a,b) a##b\nJ(<,<) J(=,=) J(&,&)\n", "\n<< == &&\n", "", false},
    {"paste number and identifier fails", "#define CAT(a,b) a##b\nCAT(1,x)\n", "\n1\n",
     "0:2(5): preprocessor error: \nPasting \"1\" and \"x\" does not give a valid preprocessing token.\n", true},
    {"paste at the end of a replacement", "#define E(a) a ##\nE(x)\n", "\nx ##\n",
     "0:1(16): preprocessor error: '##' cannot appear at either end of a macro expansion\n\n", true},

    // Conditionals.
    {"skipped region prints empty lines", "#if 0\n#error x\n#define Y\nhidden\n#endif\n#ifdef Y\nbad\n#endif\n",
     "\n\n\n\n\n\n\n\n", "", false},
    {"elif chain takes the first true branch", "#if 0\n#elif 1\na\n#elif 1\nb\n#else\nc\n#endif\n",
     "\n\na\n\n\n\n\n\n", "", false},
    {"else after a false branch", "#ifndef X\na\n#else\nb\n#endif\n", "\na\n\n\n\n", "", false},
    {"nested skip ignores inner branches", "#if 0\n#if 1\na\n#else\nb\n#endif\n#endif\n", "\n\n\n\n\n\n\n", "", false},
    {"hash inside a skipped line reads as a null directive", "#if 0\nx # y\n#endif\n", "\n\n\n", "", false},
    {"endif line is read under the outer state", "#if 0\n#endif junk\n", "\n",
     "0:2(8): preprocessor error: syntax error, unexpected IDENTIFIER, expecting NEWLINE\n", true},
    {"ifdef with extra tokens", "#ifdef X junk\n#endif\n", "\n\n",
     "0:1(10): preprocessor error: extra tokens at end of directive\n", true},
    {"ifdef without a name", "#ifdef\n", "", "0:1(7): preprocessor error: syntax error, unexpected NEWLINE, expecting IDENTIFIER\n", true},
    {"if without expression", "#if\n#endif\n", "\n\n", "0:1(1): preprocessor error: #if with no expression\n", true},
    {"multiple else", "#if 1\n#else\n#else\n#endif\n", "\n\n\n\n", "0:3(1): preprocessor error: multiple #else\n", true},
    {"endif without if", "#endif\n", "\n", "0:1(1): preprocessor error: #endif without #if\n\n", true},
    {"else without if", "#else\n", "\n", "0:1(1): preprocessor error: #else without #if\n\n", true},
    {"elif errors and warnings", "#elif\n#if 1\n#else\n#elif 1\n#endif\n#if 0\n#elif\n#endif\n#if 1\n#elif\n#endif\n",
     "\n\n\n\n\n\n\n\n\n\n\n",
     "0:1(1): preprocessor error: #elif without #if\n\n"
     "0:1(1): preprocessor warning: ignoring illegal #elif without expression\n"
     "0:4(1): preprocessor error: #elif after #else\n"
     "0:7(1): preprocessor error: #elif with no expression\n"
     "0:10(1): preprocessor warning: ignoring illegal #elif without expression\n",
     true},
    {"open conditionals at the end are not reported", "#if 1\na\n", "\na\n", "", false},

    // #if expressions.
    {"number bases", "#if 0x10 == 16 && 0X10 == 16 && 020 == 16 && 16u == 16\nyes\n#endif\n", "\nyes\n\n", "", false},
    {"constants are cut to 32 bits", "#if 4294967296\nbad\n#endif\n#if 2147483648 > 0\nbad\n#endif\n",
     "\n\n\n\n\n\n", "", false},
    {"arithmetic is 64-bit", "#if 2147483647 + 1 > 0\nyes\n#endif\n", "\nyes\n\n", "", false},
    {"condition tests the low 32 bits", "#if (1 << 32)\nbad\n#endif\n", "\n\n\n", "", false},
    {"division by zero takes the branch", "#if 1 / 0\nyes\n#endif\n", "\nyes\n\n",
     "0:1(5): preprocessor error: division by 0 in preprocessor directive\n", true},
    {"both sides of && are evaluated", "#if 0 && 1/0\n#endif\n", "\n\n",
     "0:1(10): preprocessor error: division by 0 in preprocessor directive\n", true},
    {"zero modulus", "#if 7 % 0 == 7\nyes\n#endif\n", "\nyes\n\n",
     "0:1(5): preprocessor error: zero modulus in preprocessor directive\n", true},
    {"wrap-around arithmetic",
     "#if (1 << 62) * 4 == 0 && -(1 << 63) == (1 << 63) && (1 << 64) == 1 && (-8 >> 1) == -4\nyes\n#endif\n",
     "\nyes\n\n", "", false},
    {"smallest value divided by -1", "#if ((1 << 63) / -1) == (1 << 63) && ((1 << 63) % -1) == 0\nyes\n#endif\n",
     "\nyes\n\n", "", false},
    {"precedence", "#if 1 + 2 * 3 == 7 && (1 | 2 ^ 3 & 4) == 3 && 1 < 2 == 1 && !0 + ~0 == 0\nyes\n#endif\n",
     "\nyes\n\n", "", false},
    {"undefined identifiers are zero", "#if FOO\nbad\n#endif\n", "\n\n\n", "", false},
    {"defined forms", "#if defined FOO || !defined(BAR)\nyes\n#endif\n", "\nyes\n\n", "", false},
    {"defined is not expanded", "#define A B\n#if defined A && !defined B\nyes\n#endif\n", "\n\nyes\n\n", "", false},
    {"defined without a name", "#if defined\n#endif\n", "\n",
     "0:1(5): preprocessor error: \"defined\" not followed by an identifier\n"
     "0:1(5): preprocessor error: syntax error, unexpected DEFINED\n",
     true},
    {"first if resolves the version", "#if defined(__VERSION__) && __VERSION__ == 110\nyes\n#endif\n", "\nyes\n\n", "",
     false},
    {"incomplete expression ends the run", "#if 1 +\nafter\n", "\n",
     "0:1(7): preprocessor error: syntax error, unexpected NEWLINE\n", true},
    {"expression expanding to nothing", "#define E\n#if E\n#endif\n", "\n\n",
     "0:2(1): preprocessor error: syntax error, unexpected NEWLINE\n", true},
    {"floating-point operand", "#if 1.5\n#endif\n", "\n", "0:1(5): preprocessor error: syntax error, unexpected OTHER\n",
     true},

    // #line, #pragma, #extension, #error, unknown directives, null directive.
    {"line sets the next line", "#line 10\n__LINE__\n", "#line 10\n10\n", "", false},
    {"line sets the source number", "#line 5 3\n#error here\n", "#line 5 3\n", "3:5(1): preprocessor error: #error here\n",
     true},
    {"line takes macros", "#define N 20\n#line N\n__LINE__\n", "\n#line 20\n20\n", "", false},
    {"pragma and extension pass through", "#pragma\n#pragma x\n#extension GL_x : enable\n#pragma optimize(on)\n",
     "\n#pragma x\n#extension GL_x : enable\n#pragma optimize(on)\n", "", false},
    {"error directive", "#error stop here\n", "", "0:1(1): preprocessor error: #error stop here\n", true},
    {"unknown directives", "#version300\n#line5\n#ifx\n", "",
     "0:1(1): preprocessor error: Illegal non-directive after #\n"
     "0:2(1): preprocessor error: Illegal non-directive after #\n"
     "0:3(1): preprocessor error: Illegal non-directive after #\n",
     true},
    {"ifdef followed by letters", "#define X\n#ifdefX\nyes\n#endif\n", "\n\nyes\n\n", "", false},
    {"null directive at the end of input", "#", "\n", "", false},

    // Version.
    {"explicit es version", "#version 300 es\n#if GL_ES && __VERSION__ == 300 && GL_FRAGMENT_PRECISION_HIGH\nyes\n#endif\n",
     "#version 300 es\n\nyes\n\n", "", false},
    {"desktop version macros", "#version 150\n#if GL_core_profile && GL_ARB_texture_rectangle && !defined(GL_ES)\nyes\n#endif\n",
     "#version 150\n\nyes\n\n", "", false},
    {"version after the driver defines", DRIVER "#version 300 es\n", "\n\n\n",
     "0:3(1): preprocessor error: #version must appear on the first line\n", true},
    {"gles undefined macro", "#version 100\n#if X\n#endif\n#if 1 || X\n#endif\n#if 0 || X\n#endif\n",
     "#version 100\n\n\n\n\n\n\n",
     "0:2(1): preprocessor error: undefined macro X in expression (illegal in GLES)\n"
     "0:6(1): preprocessor error: undefined macro X in expression (illegal in GLES)\n",
     true},
    {"gles pasting", "#version 100\n#define J(a,b) a##b\nJ(x,y)\n", "#version 100\n\nxy\n",
     "0:2(17): preprocessor error: Token pasting (##) is illegal in GLES\n", true},
};

// Found by googletest through argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing test would show the row as raw bytes, mostly pointer values.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// The fixture holds nothing of its own; the base class supplies GetParam, which gives the test
// body its row.
class GlcppCases : public testing::TestWithParam<Case> {};

TEST_P(GlcppCases, GivesOutputLogAndFlag)
{
    const Case& c = GetParam();
    // One run supplies all three results, so output, log and flag are known to belong together.
    const glcpp_result result = glcpp_run(c.input);
    // EXPECT rather than ASSERT, so that a mismatch here still lets the log and the flag be
    // compared. The log often explains why the output differs.
    EXPECT_EQ(result.output, c.output);
    // An exact match also fixes the number, order and positions of the messages, so rewording a
    // message or moving its reported column breaks the rows that quote it.
    EXPECT_EQ(result.log, c.log);
    // Checked apart from the log because the flag is set by separate code: a message with the
    // right text but the wrong severity handling would show up here.
    EXPECT_EQ(result.error, c.error);
}

// Parameter names in googletest may hold just ASCII letters, digits and underscores, while the
// descriptions contain blanks and signs. Each other character becomes one underscore, so "smallest
// value divided by -1" ends in "by__1" and the && in "both sides of && are evaluated" turns into
// four underscores together with the blanks around it.
std::string case_name(const testing::TestParamInfo<Case>& info)
{
    std::string name;
    // Explicit ranges keep the result independent of the locale and avoid passing a negative char
    // to isalnum. The whole condition belongs to the conditional operator, whose result is then
    // appended.
    for (const char* p = info.param.name; *p; ++p)
        name += (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ? *p : '_';
    return name;
}

// Full names take the form Table/GlcppCases.GivesOutputLogAndFlag/undef_removes, which is what a
// test filter has to match. The table consists of constants and literals, so it is ready when the
// tests are registered during static initialisation.
INSTANTIATE_TEST_SUITE_P(Table, GlcppCases, testing::ValuesIn(kCases), case_name);

}  // namespace
