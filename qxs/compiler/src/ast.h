// The syntax tree of one shader stage. Every node owns its children; users switch on the
// node kind and cast to the class of that kind. Variables and functions are named by their
// index in the program's tables, never by pointer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "type.h"

enum QXSNodeKind : int32_t
{
    QXS_NODE_UNSET = 0,
    QXS_NODE_SUBSCRIPT = 1,
    QXS_NODE_BINARY = 2,
    QXS_NODE_BLOCK = 3,
    QXS_NODE_BREAK = 4,
    QXS_NODE_CONSTRUCTOR = 5,
    QXS_NODE_CONTINUE = 6,
    QXS_NODE_DISCARD = 7,
    QXS_NODE_EMPTY_STATEMENT = 8,
    QXS_NODE_EXPRESSION_STATEMENT = 9,
    QXS_NODE_FOR = 10,
    QXS_NODE_FUNCTION = 11,
    QXS_NODE_FUNCTION_CALL = 12,
    QXS_NODE_IF = 13,
    QXS_NODE_IMAGE_DEFINITION = 14,
    QXS_NODE_LITERAL = 15,
    QXS_NODE_MEMBER = 16,
    QXS_NODE_NUMTHREADS = 17,
    QXS_NODE_PARENTHESIS = 18,
    QXS_NODE_PROGRAM = 19,
    QXS_NODE_RETURN = 20,
    QXS_NODE_POSTFIX = 21,
    QXS_NODE_STRUCT_DEFINITION = 22,
    QXS_NODE_TERNARY = 23,
    QXS_NODE_VARIABLE_DEFINITIONS = 24,
    QXS_NODE_VARIABLE = 25,
    QXS_NODE_PREFIX = 26,
    QXS_NODE_UNIFORM_INTERFACE = 27,  // inserted by translators
    QXS_NODE_INPUT_INTERFACE = 28,
    QXS_NODE_OUTPUT_INTERFACE = 29,
};

enum QXSBinaryOperator : int32_t
{
    QXS_OP_ASSIGN = 0,
    QXS_OP_ADD = 1,
    QXS_OP_SUB = 2,
    QXS_OP_MUL = 3,
    QXS_OP_DIV = 4,
    QXS_OP_MOD = 5,
    QXS_OP_ADD_ASSIGN = 6,
    QXS_OP_SUB_ASSIGN = 7,
    QXS_OP_MUL_ASSIGN = 8,
    QXS_OP_DIV_ASSIGN = 9,
    QXS_OP_SHIFT_LEFT = 10,
    QXS_OP_SHIFT_RIGHT = 11,
    QXS_OP_LESS = 12,
    QXS_OP_GREATER = 13,
    QXS_OP_LESS_EQUAL = 14,
    QXS_OP_GREATER_EQUAL = 15,
    QXS_OP_EQUAL = 16,
    QXS_OP_NOT_EQUAL = 17,
    QXS_OP_AND = 18,
    QXS_OP_OR = 19,
    QXS_OP_BIT_AND = 20,
    QXS_OP_BIT_OR = 21,
    QXS_OP_SHIFT_LEFT_ASSIGN = 22,
    QXS_OP_SHIFT_RIGHT_ASSIGN = 23,
    QXS_OP_BINARY_NONE = 24,
};

enum QXSUnaryOperator : int32_t
{
    QXS_UNARY_PLUS = 0,
    QXS_UNARY_MINUS = 1,
    QXS_UNARY_INCREMENT = 2,
    QXS_UNARY_DECREMENT = 3,
    QXS_UNARY_NOT = 4,
    QXS_UNARY_NONE = 5,
};

// True for the assignment codes (0, 6-9, 22, 23) and for the unset code 24.
bool IsAssignmentOperator(int32_t code);
// " = ", "+", " < " ...; " error_binop " outside 0-23.
std::string QXSBinaryOperatorText(int32_t code);

class QXSASTNode
{
public:
    explicit QXSASTNode(int32_t kind) : kind(kind) {}
    QXSASTNode(const QXSASTNode&) = delete;
    QXSASTNode& operator=(const QXSASTNode&) = delete;
    virtual ~QXSASTNode() = default;

    int32_t kind;
    int32_t line = 0;
    int32_t column = 0;
};

using QXSNodePtr = std::unique_ptr<QXSASTNode>;

class QXSExpressionNode : public QXSASTNode
{
public:
    QXSExpressionNode(int32_t kind, int32_t level) : QXSASTNode(kind), level(level) {}

    QXSType type;
    int32_t level;
    bool assignable = false;
    bool constant = false;
};

using QXSExpressionPtr = std::unique_ptr<QXSExpressionNode>;
using QXSExpressionList = std::vector<QXSExpressionPtr>;

class QXSLiteralExpressionNode : public QXSExpressionNode
{
public:
    QXSLiteralExpressionNode() : QXSExpressionNode(QXS_NODE_LITERAL, 14) {}
    uint64_t integer_value = 0;
    double float_value = 0.0;  // float literals made by translators, which have no spelling
    bool bool_value = false;
    std::string text;
};

class QXSVariableExpressionNode : public QXSExpressionNode
{
public:
    QXSVariableExpressionNode() : QXSExpressionNode(QXS_NODE_VARIABLE, 14) {}
    int32_t variable = 0;
};

class QXSConstructorExpressionNode : public QXSExpressionNode
{
public:
    QXSConstructorExpressionNode() : QXSExpressionNode(QXS_NODE_CONSTRUCTOR, 14) {}
    QXSType constructed_type;
    QXSExpressionList arguments;
};

// Kind 1 (subscript: base [index]) or 16 (member: base . member), set right after creation.
class QXSSelectorExpressionNode : public QXSExpressionNode
{
public:
    QXSSelectorExpressionNode() : QXSExpressionNode(QXS_NODE_UNSET, 13) {}
    QXSExpressionPtr base;
    QXSExpressionPtr index;  // subscripts only
    std::string member;  // members only
};

class QXSParenthesisExpressionNode : public QXSExpressionNode
{
public:
    QXSParenthesisExpressionNode() : QXSExpressionNode(QXS_NODE_PARENTHESIS, 14) {}
    QXSExpressionPtr inner;
};

// Kind 26 (prefix) or 21 (postfix).
class QXSUnaryExpressionNode : public QXSExpressionNode
{
public:
    QXSUnaryExpressionNode() : QXSExpressionNode(QXS_NODE_PREFIX, 15) {}
    int32_t op = QXS_UNARY_NONE;
    QXSExpressionPtr operand;
};

class QXSBinaryExpressionNode : public QXSExpressionNode
{
public:
    QXSBinaryExpressionNode() : QXSExpressionNode(QXS_NODE_BINARY, 15) {}
    int32_t op = QXS_OP_BINARY_NONE;
    QXSExpressionPtr left;
    QXSExpressionPtr right;
};

class QXSFunctionCallExpressionNode : public QXSExpressionNode
{
public:
    QXSFunctionCallExpressionNode() : QXSExpressionNode(QXS_NODE_FUNCTION_CALL, 14) {}
    std::string name;
    QXSExpressionList arguments;
};

class QXSTernaryConditionalExpressionNode : public QXSExpressionNode
{
public:
    QXSTernaryConditionalExpressionNode() : QXSExpressionNode(QXS_NODE_TERNARY, 2) {}
    QXSExpressionPtr condition;
    QXSExpressionPtr if_true;
    QXSExpressionPtr if_false;
};

// Kind 9 (expression statement) or 8 (empty statement), set right after creation.
class QXSExpressionOrEmptyStatementNode : public QXSASTNode
{
public:
    QXSExpressionOrEmptyStatementNode() : QXSASTNode(QXS_NODE_UNSET) {}
    QXSExpressionPtr expression;  // null for the empty statement
};

class QXSBlockStatementNode : public QXSASTNode
{
public:
    QXSBlockStatementNode() : QXSASTNode(QXS_NODE_BLOCK) {}
    std::vector<QXSNodePtr> statements;  // statements and local variable definitions
};

class QXSIfStatementNode : public QXSASTNode
{
public:
    QXSIfStatementNode() : QXSASTNode(QXS_NODE_IF) {}
    QXSExpressionPtr condition;
    QXSNodePtr if_true;
    QXSNodePtr if_false;  // null without "else"
};

class QXSForStatementNode : public QXSASTNode
{
public:
    QXSForStatementNode() : QXSASTNode(QXS_NODE_FOR) {}
    QXSNodePtr init;  // each of init, condition and step may be absent
    QXSExpressionPtr condition;
    QXSExpressionPtr step;
    QXSNodePtr body;
    bool loop = false;  // the [loop] attribute
};

// Kind 4 (break), 6 (continue) or 7 (discard), set right after creation.
class QXSControlStatementNode : public QXSASTNode
{
public:
    QXSControlStatementNode() : QXSASTNode(QXS_NODE_UNSET) {}
};

class QXSReturnStatementNode : public QXSASTNode
{
public:
    QXSReturnStatementNode() : QXSASTNode(QXS_NODE_RETURN) {}
    QXSExpressionPtr value;  // null for a bare "return"
};

struct QXSDeclarator
{
    int32_t variable = 0;
    QXSExpressionPtr size;  // null without a size expression
    QXSExpressionList initializers;  // one expression or the members of a braced list
    int64_t evaluated_size = -1;  // set for uniform arrays by the interface collection
};

class QXSVariableDefinitionsNode : public QXSASTNode
{
public:
    QXSVariableDefinitionsNode() : QXSASTNode(QXS_NODE_VARIABLE_DEFINITIONS) {}
    int32_t storage = 1;  // storage qualifier code
    QXSType type;
    std::vector<QXSDeclarator> declarators;
    std::set<int32_t> qualifiers;  // attribute qualifier codes written without argument
    std::map<int32_t, int32_t> qualifier_arguments;  // code to argument, e.g. color(0)
};

struct QXSParameter
{
    int32_t variable = 0;
    QXSExpressionPtr size;  // array parameters only; not walked
};

class QXSFunctionNode : public QXSASTNode
{
public:
    QXSFunctionNode() : QXSASTNode(QXS_NODE_FUNCTION) {}
    int32_t function = 0;
    std::unique_ptr<QXSBlockStatementNode> body;
    std::vector<QXSParameter> parameters;
};

class QXSImageDefinitionNode : public QXSASTNode
{
public:
    QXSImageDefinitionNode() : QXSASTNode(QXS_NODE_IMAGE_DEFINITION) {}
    int32_t variable = 0;
    std::set<int32_t> qualifiers;
    std::map<int32_t, int32_t> qualifier_arguments;
};

class QXSNumThreadNode : public QXSASTNode
{
public:
    QXSNumThreadNode() : QXSASTNode(QXS_NODE_NUMTHREADS) {}
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

class QXSStructDefinitionNode : public QXSASTNode
{
public:
    QXSStructDefinitionNode() : QXSASTNode(QXS_NODE_STRUCT_DEFINITION) {}
    std::string name;
    std::vector<std::unique_ptr<QXSVariableDefinitionsNode>> members;
};

class QXSProgramNode : public QXSASTNode
{
public:
    QXSProgramNode() : QXSASTNode(QXS_NODE_PROGRAM) {}
    std::vector<QXSNodePtr> declarations;  // translators insert interface nodes here
};

// A pass over the tree. Visitors are plain objects owned by the code that runs them.
class QXSNodeVisitor
{
public:
    // True to walk into the node's children.
    virtual bool Visit(QXSASTNode* node) = 0;

    // Pre-order, depth first; children are collected after the node's visit returned,
    // so a visitor may change the node first. Always true.
    static bool Walk(QXSASTNode* node, QXSNodeVisitor& visitor);

protected:
    ~QXSNodeVisitor() = default;
};

// The children of a node in walk order.
std::vector<QXSASTNode*> QXSNodeChildren(QXSASTNode* node);
