// Runs the front end (tokens, built-ins, parse) on a source without preprocessing or type
// check, so the first source line is line 1.
#pragma once

#include <string>
#include <vector>

#include "analyzer.h"
#include "program.h"
#include "tokenizer.h"

// Holds the tokenizer, the program and the analyzer together after a parse, so that tests can look
// at the tree, the messages and the counters. The parse runs in the constructor, and its outcome
// is left in two flags instead of being asserted, because many tests expect failure.
struct Parsed
{
    explicit Parsed(const std::string& source, int32_t stage = 1)
    {
        tokenizer.SetSource(source);
        tokenized = tokenizer.Tokenize();
        // The analyzer gets a pointer to the tokenizer's own list, so tokenizing comes first and
        // the tokenizer has to live as long as the analyzer uses it.
        analyzer.SetTokens(&tokenizer.Tokens());
        analyzer.SetStage(stage);
        // The stage is set on both the analyzer and the program before parsing.
        program.stage = stage;
        analysed = analyzer.Parse(program);
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const QXSMessage& message : analyzer.Messages())
            texts.push_back(message.text);
        return texts;
    }

    // The first function's body statements.
    const QXSBlockStatementNode* FirstBody() const
    {
        // Null when no function was parsed, so callers check the parse first or test the result.
        for (const auto& node : program.root->declarations) {
            if (node->kind == QXS_NODE_FUNCTION)
                return static_cast<const QXSFunctionNode*>(node.get())->body.get();
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the analyzer goes before the tokens and the
    // program it worked on.
    QXSTokenizer tokenizer;
    QXSProgram program;
    QXSAnalyzer analyzer;
    bool tokenized = false;
    bool analysed = false;
};

// Fully parenthesised text of an expression, to show how it bound.
inline std::string Shape(const QXSExpressionNode* node, const QXSProgram& program)
{
    // Recurses through the operands and needs a non-null node. Square brackets mark what the
    // parser bound together, while round ones are those of the source, so "(a) = 1" gives "[(a) =
    // 1]".
    switch (node->kind) {
    case QXS_NODE_VARIABLE:
        return program.variables[static_cast<const QXSVariableExpressionNode*>(node)->variable].name;
    case QXS_NODE_LITERAL:
        return static_cast<const QXSLiteralExpressionNode*>(node)->text;
    case QXS_NODE_PARENTHESIS:
        return "(" + Shape(static_cast<const QXSParenthesisExpressionNode*>(node)->inner.get(), program) + ")";
    case QXS_NODE_BINARY: {
        const auto* binary = static_cast<const QXSBinaryExpressionNode*>(node);
        std::string op = QXSBinaryOperatorText(binary->op);
        // Adds spaces only where the operator's text does not bring its own, so the result looks
        // alike for both sorts. The text must not be empty.
        if (op.front() != ' ')
            op = " " + op + " ";
        return "[" + Shape(binary->left.get(), program) + op + Shape(binary->right.get(), program) + "]";
    }
    case QXS_NODE_PREFIX: {
        const auto* unary = static_cast<const QXSUnaryExpressionNode*>(node);
        // Indexed by the operator's enum value, so the order here must follow that enum.
        static const char* const kOps[] = {"+", "-", "++", "--", "!"};
        return std::string("[") + kOps[unary->op] + Shape(unary->operand.get(), program) + "]";
    }
    case QXS_NODE_POSTFIX: {
        const auto* unary = static_cast<const QXSUnaryExpressionNode*>(node);
        return "[" + Shape(unary->operand.get(), program) + (unary->op == QXS_UNARY_INCREMENT ? "++" : "--") + "]";
    }
    case QXS_NODE_TERNARY: {
        const auto* ternary = static_cast<const QXSTernaryConditionalExpressionNode*>(node);
        return "[" + Shape(ternary->condition.get(), program) + " ? " + Shape(ternary->if_true.get(), program) + " : " +
               Shape(ternary->if_false.get(), program) + "]";
    }
    case QXS_NODE_MEMBER: {
        const auto* selector = static_cast<const QXSSelectorExpressionNode*>(node);
        return "[" + Shape(selector->base.get(), program) + "." + selector->member + "]";
    }
    case QXS_NODE_SUBSCRIPT: {
        const auto* selector = static_cast<const QXSSelectorExpressionNode*>(node);
        return "[" + Shape(selector->base.get(), program) + "[" + Shape(selector->index.get(), program) + "]]";
    }
    case QXS_NODE_FUNCTION_CALL: {
        const auto* call = static_cast<const QXSFunctionCallExpressionNode*>(node);
        std::string text = call->name + "(";
        // Arguments are joined by commas without extra brackets, so f(a, b) stays "f(a, b)".
        for (size_t i = 0; i < call->arguments.size(); ++i)
            text += (i ? ", " : "") + Shape(call->arguments[i].get(), program);
        return text + ")";
    }
    case QXS_NODE_CONSTRUCTOR: {
        const auto* constructor = static_cast<const QXSConstructorExpressionNode*>(node);
        std::string text = program.TypeText(constructor->constructed_type) + "(";
        for (size_t i = 0; i < constructor->arguments.size(); ++i)
            text += (i ? ", " : "") + Shape(constructor->arguments[i].get(), program);
        return text + ")";
    }
    // Kinds without a form here show as "?", which makes a comparison fail visibly instead of
    // stopping the run.
    default:
        return "?";
    }
}
