/*
 * Classifies and spells binary operator codes, and enumerates a node's children for the tree walk.
 * Both operator functions depend on the numeric order of the codes, so the enumeration, the ranges
 * and the text table have to change together. Walk shows a node to the visitor, then recurses over
 * what QXSNodeChildren returns, so a child left out of that list stays invisible to passes. The
 * returned pointers are borrowed; the tree keeps ownership.
 */
#include "ast.h"

bool IsAssignmentOperator(int32_t code)
{
    // Codes 1-5 and 10-21 are the plain operators, and the result is whatever remains: 7 (-=) lies
    // in neither range and gives true, 12 (<) lies in the second and gives false.
    const bool arithmetic = code >= QXS_OP_ADD && code <= QXS_OP_MOD;
    const bool others = code >= QXS_OP_SHIFT_LEFT && code <= QXS_OP_BIT_OR;
    return !(arithmetic || others);
}

std::string QXSBinaryOperatorText(int32_t code)
{
    // Indexed directly by operator code, so the entries must keep the enumeration's order: entry
    // 10 is " << " and entry 22 is " <<= ".
    static const char* const kTexts[] = {
        " = ",  "+",    "-",    "*",    "/",    "%",    " += ", " -= ", " *= ", " /= ", " << ", " >> ",
        " < ",  " > ",  " <= ", " >= ", " == ", " != ", " && ", " || ", " & ",  " | ",  " <<= ", " >>= ",
    };
    // The table ends at code 23, so this test must come before the lookup; the unset code 24 gets
    // the error text.
    if (code < 0 || code > QXS_OP_SHIFT_RIGHT_ASSIGN)
        return " error_binop ";
    return kTexts[code];
}

std::vector<QXSASTNode*> QXSNodeChildren(QXSASTNode* node)
{
    std::vector<QXSASTNode*> children;
    // Optional parts such as a missing "else" are null. Dropping them here means Walk can hand
    // each child to the visitor without a test.
    auto add = [&children](QXSASTNode* child) {
        if (child)
            children.push_back(child);
    };
    switch (node->kind) {
    case QXS_NODE_SUBSCRIPT:
    case QXS_NODE_MEMBER: {
        auto* selector = static_cast<QXSSelectorExpressionNode*>(node);
        add(selector->base.get());
        add(selector->index.get());
        break;
    }
    case QXS_NODE_BINARY: {
        auto* binary = static_cast<QXSBinaryExpressionNode*>(node);
        add(binary->left.get());
        add(binary->right.get());
        break;
    }
    case QXS_NODE_BLOCK:
        for (auto& statement : static_cast<QXSBlockStatementNode*>(node)->statements)
            add(statement.get());
        break;
    case QXS_NODE_CONSTRUCTOR:
        for (auto& argument : static_cast<QXSConstructorExpressionNode*>(node)->arguments)
            add(argument.get());
        break;
    case QXS_NODE_EXPRESSION_STATEMENT:
        add(static_cast<QXSExpressionOrEmptyStatementNode*>(node)->expression.get());
        break;
    case QXS_NODE_RETURN:
        add(static_cast<QXSReturnStatementNode*>(node)->value.get());
        break;
    case QXS_NODE_FOR: {
        auto* loop = static_cast<QXSForStatementNode*>(node);
        add(loop->init.get());
        add(loop->condition.get());
        add(loop->step.get());
        add(loop->body.get());
        break;
    }
    case QXS_NODE_FUNCTION:
        add(static_cast<QXSFunctionNode*>(node)->body.get());
        break;
    case QXS_NODE_FUNCTION_CALL:
        for (auto& argument : static_cast<QXSFunctionCallExpressionNode*>(node)->arguments)
            add(argument.get());
        break;
    case QXS_NODE_IF: {
        auto* branch = static_cast<QXSIfStatementNode*>(node);
        add(branch->condition.get());
        add(branch->if_true.get());
        add(branch->if_false.get());
        break;
    }
    case QXS_NODE_PARENTHESIS:
        add(static_cast<QXSParenthesisExpressionNode*>(node)->inner.get());
        break;
    case QXS_NODE_PROGRAM:
        for (auto& declaration : static_cast<QXSProgramNode*>(node)->declarations)
            add(declaration.get());
        break;
    case QXS_NODE_POSTFIX:
    case QXS_NODE_PREFIX:
        add(static_cast<QXSUnaryExpressionNode*>(node)->operand.get());
        break;
    case QXS_NODE_TERNARY: {
        auto* ternary = static_cast<QXSTernaryConditionalExpressionNode*>(node);
        add(ternary->condition.get());
        add(ternary->if_true.get());
        add(ternary->if_false.get());
        break;
    }
    case QXS_NODE_VARIABLE_DEFINITIONS:
        // Declarators come in source order, each with its size before its initializers: "a[2] =
        // {x, y}, b = z" yields 2, x, y, z.
        for (auto& declarator : static_cast<QXSVariableDefinitionsNode*>(node)->declarators) {
            add(declarator.size.get());
            for (auto& initializer : declarator.initializers)
                add(initializer.get());
        }
        break;
    // Kinds without a case give an empty list. That covers leaves such as literals and variables,
    // and also struct definitions, whose members a walk does not enter.
    default:
        break;
    }
    return children;
}

bool QXSNodeVisitor::Walk(QXSASTNode* node, QXSNodeVisitor& visitor)
{
    // False prunes only this subtree; the siblings are still visited, because the loop below
    // ignores the recursive result.
    if (!visitor.Visit(node))
        return true;
    // The list is a snapshot of raw pointers. A visitor called for one child must not destroy a
    // later sibling, which would still be visited here.
    for (QXSASTNode* child : QXSNodeChildren(node))
        Walk(child, visitor);
    return true;
}
