// Type names and integer constant expressions.
#include "analyzer.h"

// Entries of `type_names` win over structs of the same name. On failure `type` is left unchanged.
bool QXSAnalyzer::ResolveTypeName(const std::string& name, QXSType& type) const
{
    if (auto found = type_names->find(name); found != type_names->end()) {
        type = found->second;
        return true;
    }
    if (program) {
        for (size_t i = 0; i < program->structs.size(); ++i) {
            if (program->structs[i]->name == name) {
                // The struct's index is encoded in the kind, the inverse of what
                // QXSProgram::TypeText decodes: the struct at index 2 gets QXS_TYPE_STRUCT + 2.
                type = QXSType(QXS_TYPE_STRUCT + static_cast<int32_t>(i), QXS_PRECISION_NONE);
                return true;
            }
        }
    }
    return false;
}

// Folds the expression recursively; `(2 + 6) / 4` evaluates the parenthesis to 8 and then yields
// 2. True means only that a constant was found: `3 - 5` succeeds with -2, so callers must check
// the range themselves.
bool QXSAnalyzer::EvaluateArraySize(const QXSExpressionNode* expression, int64_t& value) const
{
    // Set first, so the early failure exits leave -1 in `value`.
    value = -1;
    if (!expression)
        return false;
    switch (expression->kind) {
    case QXS_NODE_PARENTHESIS:
        return EvaluateArraySize(static_cast<const QXSParenthesisExpressionNode*>(expression)->inner.get(), value);
    case QXS_NODE_LITERAL:
        // Literals of other types, such as floats, are not accepted as sizes.
        if (expression->type.kind != QXS_TYPE_INT && expression->type.kind != QXS_TYPE_UINT)
            return false;
        value = static_cast<int64_t>(static_cast<const QXSLiteralExpressionNode*>(expression)->integer_value);
        return true;
    case QXS_NODE_BINARY: {
        const auto* binary = static_cast<const QXSBinaryExpressionNode*>(expression);
        int64_t left = 0;
        int64_t right = 0;
        // Relies on the four arithmetic operators being contiguous in the enum, from ADD to DIV.
        // The default case below treats whatever is left as division.
        if (binary->op < QXS_OP_ADD || binary->op > QXS_OP_DIV)
            return false;
        if (!EvaluateArraySize(binary->left.get(), left) || !EvaluateArraySize(binary->right.get(), right)) {
            // The left operand may already have succeeded, but a failure on either side makes the
            // whole expression non-constant.
            value = -1;
            return false;
        }
        // Wrap-around arithmetic: literals near 64 bits must not overflow a signed value.
        const auto l = static_cast<uint64_t>(left);
        const auto r = static_cast<uint64_t>(right);
        switch (binary->op) {
        case QXS_OP_ADD: value = static_cast<int64_t>(l + r); return true;
        case QXS_OP_SUB: value = static_cast<int64_t>(l - r); return true;
        case QXS_OP_MUL: value = static_cast<int64_t>(l * r); return true;
        default:
            if (right == 0) {
                value = -1;
                return false;
            }
            // INT64_MIN / -1 does not fit in 64 bits and is undefined in C++, so the wrapped
            // result is given directly. Other quotients truncate toward zero: 7 / 2 is 3.
            value = (left == INT64_MIN && right == -1) ? INT64_MIN : left / right;
            return true;
        }
    }
    default:
        return false;
    }
}
