/*
 * Parses short sources with the front end alone and checks the tree, the positions, the messages
 * and the cost. Most tests build a Parsed and then walk its nodes through casts, asserting success
 * first because the casts trust the shape of the tree. BoundShape turns one statement into
 * bracketed text, so operator binding can be compared as strings. The later tests count production
 * runs instead of time to show that cost grows with the length of the text, and that broken input
 * ends in a message.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "parse_helper.h"

namespace {

// Declares the names that the tested statements use, so that no lookup fails. It ends with a line
// break, which puts the statement on the second line.
const char* const kDeclarations = "float f(float a, float b, float c, float x, float y, float i, float4 v) {\n";

// The shape of the expression of the body's first expression statement.
std::string BoundShape(const std::string& statement)
{
    Parsed parsed(std::string(kDeclarations) + statement + "\n}\n");
    EXPECT_TRUE(parsed.analysed) << statement;
    const QXSBlockStatementNode* body = parsed.FirstBody();
    // The parse expectation above does not stop the test, so these checks return a readable text
    // instead of touching a missing node.
    if (!body || body->statements.empty())
        return "no statement";
    const QXSASTNode* first = body->statements[0].get();
    if (first->kind != QXS_NODE_EXPRESSION_STATEMENT)
        return "not an expression statement";
    return Shape(static_cast<const QXSExpressionOrEmptyStatementNode*>(first)->expression.get(), parsed.program);
}

}  // namespace

TEST(QXSParser, OperatorBindingAndAssociativity)
{
    struct Case
    {
        const char* statement;
        const char* shape;
    };
    // Each pair shows which operator takes its operands first. In "a & b == c" the comparison
    // binds tighter than the "&", as in C, giving [a & [b == c]]; in "-x++" the postfix is applied
    // before the sign. Assignments and "?:" group from the right, the other binary operators from
    // the left.
    const Case cases[] = {
        {"a = b = c;", "[a = [b = c]]"},
        {"a - b - c;", "[[a - b] - c]"},
        {"a + b * c;", "[a + [b * c]]"},
        {"a * b + c;", "[[a * b] + c]"},
        {"a & b == c;", "[a & [b == c]]"},
        {"a || b && c;", "[a || [b && c]]"},
        {"x ? a : y ? b : c;", "[x ? a : [y ? b : c]]"},
        {"-x++;", "[-[x++]]"},
        {"!-x;", "[![-x]]"},
        {"(a) = 1;", "[(a) = 1]"},
        {"a += b << c;", "[a += [b << c]]"},
        {"a < b == c > x;", "[[a < b] == [c > x]]"},
        {"a | b & c | x;", "[[a | [b & c]] | x]"},
        {"a / b % c;", "[[a / b] % c]"},
        {"v.xy;", "[v.xy]"},
        {"v[1].x;", "[[v[1]].x]"},
        {"abs(x).x;", "[abs(x).x]"},
        {"float4(a, b, c, x).w;", "[float4(a, b, c, x).w]"},
        {"a = x < y ? b : c;", "[a = [[x < y] ? b : c]]"},
        {"a <<= b >>= c;", "[a <<= [b >>= c]]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoundShape(c.statement), c.shape) << c.statement;
}

// Levels rise with tightness: "||" is 3, "+" is 10, "*" is 11 and a plain variable is 14.
// Assignment carries 15 although it binds loosest, so levels cannot be compared across it.
TEST(QXSParser, BindingLevelsOfNodes)
{
    Parsed parsed(std::string(kDeclarations) + "a = b + c * x || y;\n}\n");
    ASSERT_TRUE(parsed.analysed);
    const auto* statement = static_cast<const QXSExpressionOrEmptyStatementNode*>(parsed.FirstBody()->statements[0].get());
    const auto* assignment = static_cast<const QXSBinaryExpressionNode*>(statement->expression.get());
    EXPECT_EQ(assignment->level, 15);
    EXPECT_EQ(assignment->op, QXS_OP_ASSIGN);
    const auto* orNode = static_cast<const QXSBinaryExpressionNode*>(assignment->right.get());
    EXPECT_EQ(orNode->level, 3);
    const auto* plus = static_cast<const QXSBinaryExpressionNode*>(orNode->left.get());
    EXPECT_EQ(plus->level, 10);
    EXPECT_EQ(static_cast<const QXSBinaryExpressionNode*>(plus->right.get())->level, 11);
    EXPECT_EQ(plus->left->level, 14);
}

TEST(QXSParser, StatementsThatFail)
{
    // A sum as assignment target, a member access without a name and an unclosed subscript. Each
    // must fail and also leave an error message.
    const char* const statements[] = {"a + b = c;", "a.;", "a[1;"};
    for (const char* statement : statements) {
        Parsed parsed(std::string(kDeclarations) + statement + "\n}\n");
        EXPECT_FALSE(parsed.analysed) << statement;
        EXPECT_TRUE(parsed.analyzer.HasErrorMessage()) << statement;
    }
}

TEST(QXSParser, EmptySourceGivesRootWithoutDeclarations)
{
    Parsed parsed("");
    EXPECT_TRUE(parsed.analysed);
    // Even an empty source gets a root node, so code that walks the declarations needs no null
    // check after a successful parse.
    ASSERT_NE(parsed.program.root, nullptr);
    EXPECT_TRUE(parsed.program.root->declarations.empty());
    EXPECT_TRUE(parsed.Texts().empty());
}

TEST(QXSParser, NumThreadsOnlyInCompute)
{
    // The same text is parsed twice, as stage 5 and as stage 1, so only the stage can decide the
    // outcome.
    Parsed compute("numthreads(8, 8, 1);", 5);
    ASSERT_TRUE(compute.analysed);
    const auto* node = static_cast<const QXSNumThreadNode*>(compute.program.root->declarations[0].get());
    EXPECT_EQ(node->x, 8);
    EXPECT_EQ(node->y, 8);
    EXPECT_EQ(node->z, 1);
    EXPECT_EQ(node->line, 1);

    Parsed fragment("numthreads(8, 8, 1);", 1);
    EXPECT_FALSE(fragment.analysed);
}

TEST(QXSParser, LoopAttribute)
{
    Parsed loop("void main() { [loop] for (int i = 0; i < 4; i++) { } }");
    ASSERT_TRUE(loop.analysed);
    const auto* node = static_cast<const QXSForStatementNode*>(loop.FirstBody()->statements[0].get());
    // Guards the cast above: the fields read after it have meaning only for a for node.
    ASSERT_EQ(node->kind, QXS_NODE_FOR);
    EXPECT_TRUE(node->loop);
    EXPECT_EQ(node->init->kind, QXS_NODE_VARIABLE_DEFINITIONS);

    Parsed unroll("void main() { [unroll] for (int i = 0; i < 4; i++) { } }");
    EXPECT_FALSE(unroll.analysed);
    // The bracket stands at column 15, so the message points at the attribute's name at 16, the
    // first token that does not fit.
    EXPECT_EQ(unroll.Texts(), std::vector<std::string>{"Unexpected token at: 1:16"});
}

TEST(QXSParser, EmptyForStatement)
{
    Parsed parsed("void main() { for (;;) ; }");
    ASSERT_TRUE(parsed.analysed);
    const auto* node = static_cast<const QXSForStatementNode*>(parsed.FirstBody()->statements[0].get());
    // Omitted header parts are null, but the body is a node even when it is a lone semicolon. Code
    // that visits a loop has to test the first three and can rely on the body.
    EXPECT_EQ(node->init, nullptr);
    EXPECT_EQ(node->condition, nullptr);
    EXPECT_EQ(node->step, nullptr);
    ASSERT_NE(node->body, nullptr);
    EXPECT_EQ(node->body->kind, QXS_NODE_EMPTY_STATEMENT);
}

TEST(QXSParser, StatementKindsAndPositions)
{
    // The branches differ on purpose: the braced one must become a block holding the discard, the
    // bare one the return itself without a block around it.
    Parsed parsed("void main() {\n"
                  "  if (true) { discard; } else return;\n"
                  "  for (int i = 0; i < 2; ++i) { break; continue; }\n"
                  "}\n");
    ASSERT_TRUE(parsed.analysed);
    // The flag belongs to the whole program, though the discard sits in a nested branch.
    EXPECT_TRUE(parsed.program.uses_discard);
    const auto& statements = parsed.FirstBody()->statements;
    ASSERT_EQ(statements.size(), 2u);
    const auto* branch = static_cast<const QXSIfStatementNode*>(statements[0].get());
    EXPECT_EQ(branch->line, 2);
    EXPECT_EQ(branch->column, 3);
    EXPECT_EQ(branch->if_true->kind, QXS_NODE_BLOCK);
    EXPECT_EQ(static_cast<const QXSBlockStatementNode*>(branch->if_true.get())->statements[0]->kind, QXS_NODE_DISCARD);
    EXPECT_EQ(branch->if_false->kind, QXS_NODE_RETURN);
    const auto* loop = static_cast<const QXSForStatementNode*>(statements[1].get());
    EXPECT_EQ(loop->line, 3);
    const auto* body = static_cast<const QXSBlockStatementNode*>(loop->body.get());
    EXPECT_EQ(body->statements[0]->kind, QXS_NODE_BREAK);
    EXPECT_EQ(body->statements[1]->kind, QXS_NODE_CONTINUE);
}

TEST(QXSParser, ExpressionPositions)
{
    // In the second statement a stands at column 3, "=" at 5, "-" at 7, the second a at 8, "+" at
    // 10 and 2.0 at 12. The expected columns show that a node's position need not be where its
    // text starts: the assignment reports 12 and the sum 10.
    Parsed parsed("void main() {\n"
                  "  float a = 1.0;\n"
                  "  a = -a + 2.0;\n"
                  "}\n");
    ASSERT_TRUE(parsed.analysed);
    const auto* statement = static_cast<const QXSExpressionOrEmptyStatementNode*>(parsed.FirstBody()->statements[1].get());
    const auto* assignment = static_cast<const QXSBinaryExpressionNode*>(statement->expression.get());
    EXPECT_EQ(assignment->column, 12);  // the last token of the right operand
    const auto* plus = static_cast<const QXSBinaryExpressionNode*>(assignment->right.get());
    EXPECT_EQ(plus->column, 10);
    EXPECT_EQ(plus->left->kind, QXS_NODE_PREFIX);
    EXPECT_EQ(plus->left->column, 8);  // the last token of its operand
    EXPECT_EQ(assignment->left->column, 3);
    const auto* definition = static_cast<const QXSVariableDefinitionsNode*>(parsed.FirstBody()->statements[0].get());
    EXPECT_EQ(definition->line, 2);
    EXPECT_EQ(definition->column, 3);
}

TEST(QXSParser, CallsResolveOnlyFunctionsDefinedBefore)
{
    // A function becomes known only after its definition ends. The call to a later function
    // therefore fails, and so does the call of g within its own body, which rules out recursion.
    Parsed later("void main() { g(); }\nvoid g() { }\n");
    EXPECT_FALSE(later.analysed);
    EXPECT_EQ(later.Texts(), std::vector<std::string>{"undeclared identifier \"g\" at 1:15"});

    Parsed recursive("void g() { g(); }\n");
    EXPECT_FALSE(recursive.analysed);
    EXPECT_EQ(recursive.Texts(), std::vector<std::string>{"undeclared identifier \"g\" at 1:12"});

    Parsed earlier("void g() { }\nvoid main() { g(); }\n");
    EXPECT_TRUE(earlier.analysed);
}

TEST(QXSParser, ExpressionRootsCollectAssignmentAndBinaryResults)
{
    Parsed parsed("void main() { float a = 1.0; a = a * 2.0; }");
    ASSERT_TRUE(parsed.analysed);
    // Every accepted assignment or binary entry is a root, repetitions included.
    ASSERT_FALSE(parsed.program.expression_roots.empty());
    // Looks for the assignment anywhere in the list, because repetitions make its position and the
    // length of the list unfit for exact checks.
    bool hasAssignment = false;
    for (const QXSExpressionNode* root : parsed.program.expression_roots) {
        if (root->kind == QXS_NODE_BINARY && static_cast<const QXSBinaryExpressionNode*>(root)->op == QXS_OP_ASSIGN)
            hasAssignment = true;
    }
    EXPECT_TRUE(hasAssignment);
}

TEST(QXSParser, RolledBackAlternativesLeaveNoRecords)
{
    // Each of these is tried as a global definition, a function, an image and a struct
    // before it is accepted or fails; rolled-back variables must not stay in the table.
    Parsed parsed("float f(float a, float b) { float c = a; return c; }\n");
    ASSERT_TRUE(parsed.analysed);
    // Counts each match rather than noting presence: the two parameters and one local must give
    // exactly 3, and a leftover from an abandoned attempt would raise the count.
    size_t userVariables = 0;
    for (const QXSVariable& variable : parsed.program.variables)
        userVariables += variable.name == "a" || variable.name == "b" || variable.name == "c";
    EXPECT_EQ(userVariables, 3u);
    EXPECT_EQ(parsed.program.functions.back().name, "f");

    Parsed failed("float f(float a) { float c = a; return c + ; }\n");
    EXPECT_FALSE(failed.analysed);
    // After a failed parse only the built-ins, recognised by their "gl_" prefix, may remain; f's
    // parameter and local must be gone, and so must the expression roots.
    for (const QXSVariable& variable : failed.program.variables)
        EXPECT_TRUE(variable.name.rfind("gl_", 0) == 0) << variable.name;
    EXPECT_TRUE(failed.program.expression_roots.empty());
}

TEST(QXSParser, DeepNestingParsesWithinBound)
{
    // 40 levels of parentheses and calls around one variable.
    std::string expression = "x";
    // Even steps add a call to abs and odd ones plain parentheses, so the source gets 20 of each.
    for (int depth = 0; depth < 40; ++depth)
        expression = depth % 2 ? "(" + expression + ")" : "abs(" + expression + ")";
    const auto start = std::chrono::steady_clock::now();
    // The constructor does the parsing, so the clock has to be read just before and after this
    // line.
    Parsed parsed("float f(float x) { return " + expression + "; }\n");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(parsed.analysed);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 2000);
}

TEST(QXSParser, HostileNestingFailsWithMessageInsteadOfExhaustingStackOrTime)
{
    // Deep enough to run into the parse limit. The last message must start with the limit text and
    // name the nesting as the cause, so the parser has to stop in an orderly way.
    const std::string unclosed(3000, '(');
    Parsed deep("float f(float x) { return " + unclosed + "x; }\n");
    EXPECT_FALSE(deep.analysed);
    ASSERT_FALSE(deep.Texts().empty());
    EXPECT_EQ(deep.Texts().back().rfind("parse limit exceeded at: ", 0), 0u) << deep.Texts().back();
    EXPECT_NE(deep.Texts().back().find("; source nested too deeply"), std::string::npos) << deep.Texts().back();

    // Far less nesting, but never closed, which invites repeated attempts at each level. Only
    // rejection is asked for; the test that counts runs for unclosed calls covers the cost.
    const std::string ambiguous(40, '(');
    Parsed slow("float f(float x) { return " + ambiguous + "x; }\n");
    EXPECT_FALSE(slow.analysed);
}

TEST(QXSParser, RealisticShaderStaysFarBelowTheProductionBound)
{
    // Reads from the corpus directory that the build passes in as a macro, and stops at once if
    // the file cannot be opened.
    std::ifstream file(std::string(QXS_TEST_CORPUS_DIR) + "/lighting.frag.qxs");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    Parsed parsed(text.str(), 1);
    EXPECT_TRUE(parsed.analysed);
    EXPECT_TRUE(parsed.Texts().empty());
    const uint64_t tokens = parsed.tokenizer.Tokens().size();
    // Allows fewer than 20 runs per token, so 500 tokens must stay under 10000. The next check
    // keeps that figure below the parser's own limit, so a normal shader cannot come near it.
    EXPECT_LT(parsed.analyzer.ProductionRuns(), 20 * tokens);
    EXPECT_LT(20u, QXSAnalyzer::kProductionRunsPerToken);
}

TEST(QXSParser, WellFormedNestingCostsLinearProductions)
{
    // Returns the number of productions tried for a well-formed expression of the given depth;
    // unlike time, this count does not depend on the machine.
    auto runs = [](int depth) {
        std::string expression = "x";
        for (int level = 0; level < depth; ++level)
            expression = level % 2 ? "(" + expression + ")" : "abs(" + expression + ")";
        Parsed parsed("float f(float x) { return " + expression + "; }\n");
        EXPECT_TRUE(parsed.analysed) << depth;
        return parsed.analyzer.ProductionRuns();
    };
    const uint64_t at20 = runs(20);
    const uint64_t at40 = runs(40);
    // Levels 21 to 40 may cost at most twice what the first 20 did, plus 64. At a steady 30 runs
    // per level that is 600 against 1264; a cost that doubled with each level would break the
    // bound at once.
    EXPECT_LT(at40 - at20, 2 * (at20 - runs(0)) + 64);
}

TEST(QXSParser, UnclosedCallsCostProductionsInProportionToTheirText)
{
    // An unclosed level must not multiply the alternatives tried below it.
    auto runs = [](int depth) {
        // Every level opens two parentheses and closes none, so the parse has to fail at the
        // innermost point.
        std::string expression;
        for (int level = 0; level < depth; ++level)
            expression += "abs((";
        Parsed parsed("float f(float x) { return " + expression + "x; }\n");
        EXPECT_FALSE(parsed.analysed) << depth;
        EXPECT_FALSE(parsed.Texts().empty());
        // Taking the last element of an empty list is undefined, and the expectation above does
        // not stop the test. The message must be an ordinary syntax error, since hitting the limit
        // would hide a cost that explodes.
        if (!parsed.Texts().empty()) {
            EXPECT_EQ(parsed.Texts().back().find("parse limit exceeded"), std::string::npos) << parsed.Texts().back();
        }
        return parsed.analyzer.ProductionRuns();
    };
    const uint64_t at10 = runs(10);
    const uint64_t at40 = runs(40);
    // Four times the nesting may cost less than five times the runs, which leaves some room for
    // fixed costs but none for growth faster than the text.
    EXPECT_LT(at40, 5 * at10);
}

TEST(QXSParser, UnclosedCallsAfterValidCodeReportOneMessageAtTheirEnd)
{
    // The calls fail deep inside; the variable read of "abs" that succeeds beside them must not
    // decide the message, nor may the valid declarations before them add any.
    std::string valid = "out float4 frag_color { color(0) };\n";
    for (int i = 0; i < 50; ++i)
        valid += "float g" + std::to_string(i) + "(float x)\n{\n    return abs(x) * 0.5;\n}\n";
    const uint32_t typoLine = 50 * 4 + 4;
    for (int depth : {1, 10}) {
        std::string calls;
        for (int level = 0; level < depth; ++level)
            calls += "abs((";
        Parsed parsed(valid + "float typo(float x)\n{\n    return " + calls + "x;\n}\n");
        EXPECT_FALSE(parsed.analysed) << depth;
        // The text before the first call fills 11 columns, so the calls start at 12 and take 5
        // columns each; x follows them and the semicolon comes one later. Depth 1 gives 18 and
        // depth 10 gives 63. The error belongs to the semicolon, the first token that cannot
        // continue the expression.
        const uint32_t column = 12 + 5 * static_cast<uint32_t>(depth) + 1;
        const std::string place = std::to_string(typoLine) + ":" + std::to_string(column);
        // Comparing the whole list also proves that nothing else was reported.
        EXPECT_EQ(parsed.Texts(), std::vector<std::string>{"Unexpected token at: " + place}) << depth;
        ASSERT_EQ(parsed.analyzer.Messages().size(), 1u);
        EXPECT_EQ(parsed.analyzer.Messages()[0].first_line, typoLine);
        EXPECT_EQ(parsed.analyzer.Messages()[0].first_column, column);
    }
}

TEST(QXSParser, ManyNamesDeclareAndResolveInOrder)
{
    // Shadowing across scopes, a redefinition in the same scope, and overloads found by name.
    Parsed parsed("float g(float x) { return x; }\n"
                  "float g(float2 x) { return x.x; }\n"
                  "float f(float x)\n{\n    float y = x;\n    {\n        float y = 2.0;\n        x = g(y);\n    }\n"
                  "    float y = 3.0;\n    return g(float2(y, x));\n}\n");
    ASSERT_FALSE(parsed.Texts().empty());
    EXPECT_EQ(parsed.Texts().front().rfind("variable redefinition \"y\" at 10:", 0), 0u) << parsed.Texts().front();
}
