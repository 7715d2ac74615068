/*
 * Checks the syntax tree on its own: the order in which the visitor walks it, the operator
 * helpers, the initial values of nodes and the ownership of children. Most tests parse a small
 * source, walk it with a recording visitor and compare the node kinds with a list. The walk takes
 * a node before its children and the children from left to right, so that list describes the shape
 * of the tree.
 */
#include <gtest/gtest.h>

#include "parse_helper.h"

namespace {

class KindRecorder : public QXSNodeVisitor
{
public:
    explicit KindRecorder(int32_t skipKind = -1) : skipKind(skipKind) {}
    bool Visit(QXSASTNode* node) override
    {
        kinds.push_back(node->kind);
        // The kind is recorded before this test, so a skipped node is itself in the list and just
        // its children are missing.
        return node->kind != skipKind;
    }
    std::vector<int32_t> kinds;
    int32_t skipKind;
};

}  // namespace

TEST(QXSSyntaxTree, VisitorReturningFalseForRootVisitsOneNode)
{
    Parsed parsed("void main() { float a = 1.0; }");
    KindRecorder recorder(QXS_NODE_PROGRAM);
    // Walk still returns true here: a visitor's false prunes the children and does not make the
    // walk fail.
    EXPECT_TRUE(QXSNodeVisitor::Walk(parsed.program.root.get(), recorder));
    EXPECT_EQ(recorder.kinds, std::vector<int32_t>{QXS_NODE_PROGRAM});
}

TEST(QXSSyntaxTree, WalkOrder)
{
    struct Case
    {
        const char* name;
        const char* body;
        std::vector<int32_t> kinds;  // below the function's block
    };
    // Parts that are absent leave no entry, so "for (;;) ;" gives the loop and its body alone. In
    // "float a[2] = { 1.0 }, b;" the two literals are the size 2 and the initialiser 1.0, and b
    // adds nothing.
    const Case cases[] = {
        {"empty for visits only its body", "for (;;) ;", {QXS_NODE_FOR, QXS_NODE_EMPTY_STATEMENT}},
        {"member has one child", "v.xy;", {QXS_NODE_EXPRESSION_STATEMENT, QXS_NODE_MEMBER, QXS_NODE_VARIABLE}},
        {"subscript has base then index", "v[i];",
         {QXS_NODE_EXPRESSION_STATEMENT, QXS_NODE_SUBSCRIPT, QXS_NODE_VARIABLE, QXS_NODE_VARIABLE}},
        {"definitions: size then initialiser", "float a[2] = { 1.0 }, b;",
         {QXS_NODE_VARIABLE_DEFINITIONS, QXS_NODE_LITERAL, QXS_NODE_LITERAL}},
        {"if with else", "if (true) ; else return;",
         {QXS_NODE_IF, QXS_NODE_LITERAL, QXS_NODE_EMPTY_STATEMENT, QXS_NODE_RETURN}},
        {"ternary and prefix", "i = true ? -i : i;",
         {QXS_NODE_EXPRESSION_STATEMENT, QXS_NODE_BINARY, QXS_NODE_VARIABLE, QXS_NODE_TERNARY, QXS_NODE_LITERAL,
          QXS_NODE_PREFIX, QXS_NODE_VARIABLE, QXS_NODE_VARIABLE}},
        {"call and constructor arguments", "abs(float2(i, i));",
         {QXS_NODE_EXPRESSION_STATEMENT, QXS_NODE_FUNCTION_CALL, QXS_NODE_CONSTRUCTOR, QXS_NODE_VARIABLE,
          QXS_NODE_VARIABLE}},
    };
    for (const Case& c : cases) {
        // The parameters v and i give every body a vector and an integer to name without
        // declarations that would add nodes.
        Parsed parsed(std::string("void main(float4 v, int i) {\n") + c.body + "\n}");
        ASSERT_TRUE(parsed.analysed) << c.name;
        KindRecorder recorder;
        QXSNodeVisitor::Walk(parsed.program.root.get(), recorder);
        // Every case shares these three outer nodes, so the rows list what follows them.
        std::vector<int32_t> expected = {QXS_NODE_PROGRAM, QXS_NODE_FUNCTION, QXS_NODE_BLOCK};
        expected.insert(expected.end(), c.kinds.begin(), c.kinds.end());
        EXPECT_EQ(recorder.kinds, expected) << c.name;
    }
}

TEST(QXSSyntaxTree, ParameterArraySizesAreNotWalked)
{
    Parsed parsed("void f(float a[4]) { }");
    ASSERT_TRUE(parsed.analysed);
    KindRecorder recorder;
    QXSNodeVisitor::Walk(parsed.program.root.get(), recorder);
    // A walked size would show as a literal between the function and the block, as it does for a
    // local array.
    EXPECT_EQ(recorder.kinds, (std::vector<int32_t>{QXS_NODE_PROGRAM, QXS_NODE_FUNCTION, QXS_NODE_BLOCK}));
}

TEST(QXSSyntaxTree, VisitorMayChangeANodeBeforeItsChildrenAreCollected)
{
    Parsed parsed("void main() { int i = 0; i = i; }");
    ASSERT_TRUE(parsed.analysed);
    class Pruner : public QXSNodeVisitor
    {
    public:
        bool Visit(QXSASTNode* node) override
        {
            ++visited;
            // Freeing the right side during the visit is allowed because the walk collects the
            // children after Visit returns. If it collected them earlier, it would go on to a
            // deleted node; here the count is 8 instead of 9.
            if (node->kind == QXS_NODE_BINARY)
                static_cast<QXSBinaryExpressionNode*>(node)->right.reset();
            return true;
        }
        int visited = 0;
    } pruner;
    QXSNodeVisitor::Walk(parsed.program.root.get(), pruner);
    // program, function, block, definitions, literal, statement, binary, left variable
    EXPECT_EQ(pruner.visited, 8);
}

TEST(QXSSyntaxTree, AssignmentOperatorCodes)
{
    for (int32_t code = 0; code <= 24; ++code) {
        // Plain assignment is code 0, and the compound ones lie in two separate ranges, so a
        // single comparison cannot tell them apart.
        const bool assignment = code == 0 || (code >= 6 && code <= 9) || code >= 22;
        EXPECT_EQ(IsAssignmentOperator(code), assignment) << code;
    }
    // The spaces belong to the text: some operators have them on both sides and "+" has none.
    // Messages quote the text as it is, so changing it changes them.
    EXPECT_EQ(QXSBinaryOperatorText(QXS_OP_SHIFT_LEFT_ASSIGN), " <<= ");
    EXPECT_EQ(QXSBinaryOperatorText(QXS_OP_ADD), "+");
    EXPECT_EQ(QXSBinaryOperatorText(QXS_OP_LESS_EQUAL), " <= ");
    EXPECT_EQ(QXSBinaryOperatorText(24), " error_binop ");
    EXPECT_EQ(QXSBinaryOperatorText(-1), " error_binop ");
}

TEST(QXSSyntaxTree, ConstructorsSetInitialValues)
{
    QXSBinaryExpressionNode binary;
    EXPECT_EQ(binary.kind, QXS_NODE_BINARY);
    EXPECT_EQ(binary.level, 15);
    EXPECT_EQ(binary.op, QXS_OP_BINARY_NONE);
    EXPECT_EQ(binary.type.kind, QXS_TYPE_NONE);
    EXPECT_EQ(binary.type.precision, QXS_PRECISION_UNSET);
    QXSUnaryExpressionNode unary;
    EXPECT_EQ(unary.op, QXS_UNARY_NONE);
    EXPECT_EQ(unary.level, 15);
    // This node starts without a kind, so the code that builds one has to set it.
    EXPECT_EQ(QXSSelectorExpressionNode().kind, QXS_NODE_UNSET);
    EXPECT_EQ(QXSSelectorExpressionNode().level, 13);
    EXPECT_EQ(QXSTernaryConditionalExpressionNode().level, 2);
    EXPECT_EQ(QXSControlStatementNode().kind, QXS_NODE_UNSET);
    EXPECT_EQ(QXSVariableDefinitionsNode().storage, QXS_STORAGE_NONE);
}

TEST(QXSSyntaxTree, DeletingTheRootDeletesInsertedNodes)
{
    // Translators insert nodes of their own; the root owns them like any other.
    class InterfaceNode : public QXSASTNode
    {
    public:
        // The member sits in a vector that the base class does not know.
        InterfaceNode() : QXSASTNode(QXS_NODE_UNIFORM_INTERFACE) { members.push_back(std::make_unique<QXSVariableDefinitionsNode>()); }
        std::vector<QXSNodePtr> members;
    };
    auto root = std::make_unique<QXSProgramNode>();
    root->declarations.push_back(std::make_unique<InterfaceNode>());
    KindRecorder recorder;
    QXSNodeVisitor::Walk(root.get(), recorder);
    // The walk reaches the inserted node but not its members.
    EXPECT_EQ(recorder.kinds, (std::vector<int32_t>{QXS_NODE_PROGRAM, QXS_NODE_UNIFORM_INTERFACE}));
    // The node is deleted through a base pointer, so its members are freed only if the base
    // destructor is virtual.
    root.reset();  // the leak checker proves the members went with it
}
