// Type check of binary operators, with the scalar-vector rule and operand precisions.
#include "analyzer.h"

namespace {

bool SameNumericKind(const QXSType& left, const QXSType& right)
{
    return left.IsNumeric() && right.IsNumeric() && left.kind == right.kind;
}

// Vectors are excluded, so shifts and bit operations accept scalars alone.
bool IsIntegerScalar(const QXSType& type)
{
    return type.kind == QXS_TYPE_INT || type.kind == QXS_TYPE_UINT;
}

bool IsBoolScalar(const QXSType& type)
{
    return type.kind == QXS_TYPE_BOOL;
}

bool IsShift(int32_t op)
{
    return op == QXS_OP_SHIFT_LEFT || op == QXS_OP_SHIFT_RIGHT || op == QXS_OP_SHIFT_LEFT_ASSIGN ||
           op == QXS_OP_SHIFT_RIGHT_ASSIGN;
}

// Relies on the comparison operators being numbered without a gap from QXS_OP_LESS to
// QXS_OP_NOT_EQUAL. Another operator numbered in between would keep its result precision from
// being set in CheckBinaryExpression.
bool IsComparison(int32_t op)
{
    return op >= QXS_OP_LESS && op <= QXS_OP_NOT_EQUAL;
}

}  // namespace

// Lets a scalar combine with a wider operand of the same class and gives the node the wider type,
// so a float and a float3 yield float3 in either order. The precision copied along is provisional:
// CheckBinaryExpression replaces it. On failure the node is left untouched.
bool QXSAnalyzer::PromoteScalarOperand(QXSBinaryExpressionNode* node)
{
    const QXSType& left = node->left->type;
    const QXSType& right = node->right->type;
    if (!left.IsNumeric() || !right.IsNumeric() || left.Class() != right.Class())
        return false;
    if (left.ComponentCount() == 1) {
        node->type = right;
        return true;
    }
    if (right.ComponentCount() == 1) {
        node->type = left;
        return true;
    }
    return false;
}

// Runs in two stages. The switch decides whether the operand types fit and sets the result type;
// the code after it handles assignability, precision and the constant flag, which the operators
// share.
bool QXSAnalyzer::CheckBinaryExpression(QXSBinaryExpressionNode* node)
{
    const bool leftChecked = CheckExpression(node->left.get());
    const bool rightChecked = CheckExpression(node->right.get());
    if (!leftChecked || !rightChecked)
        return false;

    const QXSType& left = node->left->type;
    const QXSType& right = node->right->type;
    const QXSType boolResult(QXS_TYPE_BOOL, QXS_PRECISION_NONE);
    bool accepted = false;
    switch (node->op) {
    case QXS_OP_ASSIGN:
        accepted = left == right;
        if (accepted)
            node->type = left;
        break;
    case QXS_OP_MOD:
        // Breaking out here leaves accepted false, so a non-integer operand ends as a type
        // mismatch. Integer operands fall through to the ordinary arithmetic rule.
        if (!left.IsInteger() || !right.IsInteger())
            break;
        [[fallthrough]];
    case QXS_OP_ADD:
    case QXS_OP_SUB:
    case QXS_OP_DIV:
        accepted = SameNumericKind(left, right);
        if (accepted)
            node->type = left;
        else
            accepted = PromoteScalarOperand(node);
        break;
    case QXS_OP_MUL:
        accepted = SameNumericKind(left, right);
        if (accepted) {
            node->type = left;
        } else if (PromoteScalarOperand(node)) {
            accepted = true;
        } else if (const int32_t product = MultiplyResult(left.kind, right.kind)) {
            node->type = QXSType(product, QXS_PRECISION_NONE);
            accepted = true;
        }
        break;
    case QXS_OP_ADD_ASSIGN:
    case QXS_OP_SUB_ASSIGN:
    case QXS_OP_MUL_ASSIGN:
    case QXS_OP_DIV_ASSIGN:
        // Promotion works in one direction here because the result must fit the left operand:
        // float3 += float passes, float += float3 does not.
        accepted = SameNumericKind(left, right) ||
                   (left.IsNumeric() && right.IsNumeric() && left.Class() == right.Class() && right.ComponentCount() == 1);
        if (accepted)
            node->type = left;
        break;
    case QXS_OP_SHIFT_LEFT:
    case QXS_OP_SHIFT_RIGHT:
    case QXS_OP_SHIFT_LEFT_ASSIGN:
    case QXS_OP_SHIFT_RIGHT_ASSIGN:
        // The two kinds may differ, and the result follows the left operand: int << uint is int.
        // Precisions are not compared for shifts.
        accepted = IsIntegerScalar(left) && IsIntegerScalar(right);
        if (accepted)
            node->type = left;
        break;
    case QXS_OP_LESS:
    case QXS_OP_GREATER:
    case QXS_OP_LESS_EQUAL:
    case QXS_OP_GREATER_EQUAL:
        // Ordering is defined for scalars alone, whereas the equality case below takes any two
        // equal types and still yields a single bool.
        accepted = SameNumericKind(left, right) && left.ComponentCount() == 1;
        if (accepted)
            node->type = boolResult;
        break;
    case QXS_OP_EQUAL:
    case QXS_OP_NOT_EQUAL:
        accepted = left == right;
        if (accepted)
            node->type = boolResult;
        break;
    case QXS_OP_AND:
    case QXS_OP_OR:
        accepted = IsBoolScalar(left) && IsBoolScalar(right);
        if (accepted)
            node->type = boolResult;
        break;
    case QXS_OP_BIT_AND:
    case QXS_OP_BIT_OR:
        // Unlike the arithmetic operators, these treat differing precisions as a type mismatch,
        // which fails the check.
        accepted = IsIntegerScalar(left) && left.kind == right.kind && left.precision == right.precision;
        if (accepted)
            node->type = left;
        break;
    default: break;
    }

    if (!accepted)
        ReportTypeMismatch(node);
    // Tested even after a type mismatch, so a faulty assignment can get both messages. The kind is
    // cleared because the switch may have set it, and a failed node must not carry a type.
    if (IsAssignmentOperator(node->op) && !node->left->assignable) {
        node->type.kind = QXS_TYPE_NONE;
        ReportNotLValue(node);
        return false;
    }
    if (!accepted)
        return false;

    // A comparison keeps its bool result without precision; differing operand precisions are
    // merely reported.
    if (IsComparison(node->op)) {
        if (left.precision != right.precision)
            ReportOperationPrecisionMismatch(node);
    } else if (!IsShift(node->op)) {
        if (left.precision == right.precision) {
            // Overwrites whatever precision the switch left, including that of a promoted operand.
            node->type.precision = left.precision;
        } else {
            ReportOperationPrecisionMismatch(node);
            node->type.precision = QXS_PRECISION_NONE;
        }
    }
    if (node->op == QXS_OP_DIV && (left.Class() & QXS_CLASS_INT) && (right.Class() & QXS_CLASS_INT))
        ReportIntegerDivide(node);
    // CheckArrayAccess reads this flag, so a vector index computed from two constants still counts
    // as constant.
    node->constant = node->left->constant && node->right->constant;
    return true;
}
