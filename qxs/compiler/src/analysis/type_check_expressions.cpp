// Type check of expressions other than binary operators: variables, subscripts, member
// selection, conditionals, constructors and calls.
#include <cstring>

#include "analyzer.h"

namespace {

// The letter groups of a swizzle; a selector takes all its letters from one group.
constexpr const char* kSwizzleGroups[] = {"xyzw", "rgba", "stpq"};

// Position of the letter within its group, or -1; the group goes to group.
int32_t SwizzleLetter(char letter, int32_t& group)
{
    for (int32_t g = 0; g < 3; ++g) {
        const char* found = std::strchr(kSwizzleGroups[g], letter);
        // The test for '\0' is needed because strchr also matches the terminating zero and would
        // return it as component 4. No letter occurs in two groups, so the first hit settles both
        // results: 'b' gives component 2 of group 1.
        if (letter != '\0' && found) {
            group = g;
            return static_cast<int32_t>(found - kSwizzleGroups[g]);
        }
    }
    return -1;
}

// Components that a swizzle may select from the type: 2 to 4 for float, int and uint
// vectors, 0 for every other type.
int32_t SwizzleWidth(const QXSType& type)
{
    // A width of 0 makes any letter fail the range test in CheckSwizzle, so scalars, matrices and
    // bool vectors need no separate test there.
    if (!type.IsVector() || type.IsBool())
        return 0;
    return type.ComponentCount();
}

// Masks the class down to its numeric bits, the form in which CheckArrayAccess and CheckSwizzle
// hand it to MakeVector.
int32_t ElementClass(const QXSType& type)
{
    return type.Class() & QXS_CLASS_NUMERIC;
}

// The column keeps the precision of the matrix. CheckArrayAccess uses it as the type of an indexed
// matrix, CheckConstructor as the kind required of column arguments; both call it after IsMatrix
// has held.
QXSType MatrixColumn(const QXSType& matrix)
{
    switch (matrix.kind) {
    case QXS_TYPE_FLOAT4X4: return QXSType(QXS_TYPE_FLOAT4, matrix.precision);
    case QXS_TYPE_FLOAT3X3: return QXSType(QXS_TYPE_FLOAT3, matrix.precision);
    case QXS_TYPE_FLOAT2X2: return QXSType(QXS_TYPE_FLOAT2, matrix.precision);
    default: return QXSType();
    }
}

// Looks the member up by name among the declarators of the struct and returns null if there is
// none. The pointer refers into program.variables, so do not hold it across a change to that
// container.
const QXSVariable* FindStructMember(const QXSProgram& program, int32_t kind, const std::string& name)
{
    // Struct kinds count up from QXS_TYPE_STRUCT in the order of program.structs. A smaller kind
    // gives a negative difference that the cast turns into a huge index, so the one comparison
    // below rejects both ends.
    const size_t index = static_cast<size_t>(kind - QXS_TYPE_STRUCT);
    if (index >= program.structs.size())
        return nullptr;
    for (const auto& member : program.structs[index]->members) {
        for (const QXSDeclarator& declarator : member->declarators) {
            const QXSVariable& variable = program.variables[declarator.variable];
            if (variable.name == name)
                return &variable;
        }
    }
    return nullptr;
}

}  // namespace

// Dispatches on the node kind and works bottom-up: the handlers call back here for their operands
// before they derive a type. The outcome is kept, success as a type on the node and failure in
// failed_expressions, so a node may be visited repeatedly without repeating work or messages.
bool QXSAnalyzer::CheckExpression(QXSExpressionNode* node)
{
    if (!node || failed_expressions.count(node))
        return false;
    // A type other than QXS_TYPE_NONE means the node has passed already, or was given its type
    // before this check ran. Handlers must therefore leave a failed node untyped.
    if (node->type.kind != QXS_TYPE_NONE)
        return true;

    bool passed = false;
    switch (node->kind) {
    case QXS_NODE_VARIABLE: passed = CheckVariableExpression(static_cast<QXSVariableExpressionNode*>(node)); break;
    case QXS_NODE_PARENTHESIS: {
        auto* parenthesis = static_cast<QXSParenthesisExpressionNode*>(node);
        passed = CheckExpression(parenthesis->inner.get());
        // All three properties pass through the parentheses, so (a) can be assigned to, or serve
        // as a constant index, exactly when a can.
        parenthesis->type = parenthesis->inner->type;
        parenthesis->assignable = parenthesis->inner->assignable;
        parenthesis->constant = parenthesis->inner->constant;
        break;
    }
    case QXS_NODE_PREFIX:
    case QXS_NODE_POSTFIX: {
        auto* unary = static_cast<QXSUnaryExpressionNode*>(node);
        passed = CheckExpression(unary->operand.get());
        unary->type = unary->operand->type;
        break;
    }
    case QXS_NODE_SUBSCRIPT: passed = CheckArrayAccess(static_cast<QXSSelectorExpressionNode*>(node)); break;
    case QXS_NODE_MEMBER: passed = CheckSwizzle(static_cast<QXSSelectorExpressionNode*>(node)); break;
    case QXS_NODE_BINARY: passed = CheckBinaryExpression(static_cast<QXSBinaryExpressionNode*>(node)); break;
    case QXS_NODE_CONSTRUCTOR: passed = CheckConstructor(static_cast<QXSConstructorExpressionNode*>(node)); break;
    case QXS_NODE_FUNCTION_CALL: passed = CheckFunctionCall(static_cast<QXSFunctionCallExpressionNode*>(node)); break;
    case QXS_NODE_TERNARY: passed = CheckTernary(static_cast<QXSTernaryConditionalExpressionNode*>(node)); break;
    default: break;  // an untyped literal, or no expression at all
    }
    // A failed node is not checked again, so its messages appear once.
    if (!passed)
        failed_expressions.insert(node);
    return passed;
}

bool QXSAnalyzer::CheckVariableExpression(QXSVariableExpressionNode* node)
{
    const QXSType& type = program->variables[node->variable].type;
    // A variable without a type fails here without a message of its own.
    if (type.kind == QXS_TYPE_NONE)
        return false;
    node->type = type;
    // Whole arrays cannot be assigned; their elements get their own flag in CheckArrayAccess.
    node->assignable = !type.IsArray();
    return true;
}

bool QXSAnalyzer::CheckArrayAccess(QXSSelectorExpressionNode* node)
{
    // Both operands are checked before either result is tested, so errors in the base and in the
    // index are reported in one run.
    const bool baseChecked = CheckExpression(node->base.get());
    const bool indexChecked = CheckExpression(node->index.get());
    if (!baseChecked || !indexChecked)
        return false;

    const QXSType& base = node->base->type;
    const int32_t indexKind = node->index->type.kind;
    // A bool vector has no element type that every target can index.
    const bool indexable = base.IsArray() || base.IsMatrix() || (base.IsVector() && !base.IsBool());
    if ((indexKind != QXS_TYPE_INT && indexKind != QXS_TYPE_UINT) || !indexable) {
        ReportInvalidArrayAccess(node);
        return false;
    }

    if (base.IsArray()) {
        node->type = *base.Element();
        // The flag cannot be inherited from the base, because an array is itself not assignable.
        // An element that is again an array stays unassignable.
        node->assignable = !node->type.IsArray();
    } else if (base.IsMatrix()) {
        node->type = MatrixColumn(base);
        node->assignable = false;
    } else {
        // Indexing a vector yields one component with the vector's precision, assignable if the
        // vector is.
        node->type = QXSType::MakeVector(ElementClass(base), 1);
        node->type.precision = base.precision;
        node->assignable = node->base->assignable;
    }
    // A vector or matrix index that is not constant is reported, but the node keeps its type and
    // the check passes, so the surrounding expression is still checked.
    if (!base.IsArray() && !node->index->constant)
        ReportInvalidDynamicAccess(node);
    return true;
}

bool QXSAnalyzer::CheckSwizzle(QXSSelectorExpressionNode* node)
{
    if (!CheckExpression(node->base.get()))
        return false;
    const QXSType& base = node->base->type;
    // On a struct the selector is a member name, so this case must come before the swizzle rules,
    // which would reject names longer than four letters.
    if (base.Class() == QXS_CLASS_STRUCT) {
        const QXSVariable* member = FindStructMember(*program, base.kind, node->member);
        if (!member) {
            ReportUnknownMember(node);
            return false;
        }
        node->type = member->type;
        node->assignable = node->base->assignable && !member->type.IsArray();
        return true;
    }

    if (node->member.size() > 4) {
        ReportInvalidSelector(node);
        return false;
    }
    const int32_t width = SwizzleWidth(base);
    int32_t firstGroup = -1;
    for (char letter : node->member) {
        int32_t group = -1;
        const int32_t component = SwizzleLetter(letter, group);
        // The range test runs before the group test. On a float2, "xb" is an invalid selector
        // because b is component 2 and the width is 2; on a float4 the same text gets as far as
        // the mixed-group report.
        if (component < 0 || component >= width) {
            ReportInvalidSelector(node);
            return false;
        }
        if (firstGroup >= 0 && group != firstGroup) {
            ReportMixedSelector(node);
            return false;
        }
        firstGroup = group;
    }
    // The letter count sets the size of the result: "xyz" on a float4 gives three components, "x"
    // gives one.
    node->type = QXSType::MakeVector(ElementClass(base), static_cast<int32_t>(node->member.size()));
    node->type.precision = base.precision;
    node->assignable = true;
    return true;
}

bool QXSAnalyzer::CheckTernary(QXSTernaryConditionalExpressionNode* node)
{
    const bool condition = CheckExpression(node->condition.get());
    const bool ifTrue = CheckExpression(node->if_true.get());
    const bool ifFalse = CheckExpression(node->if_false.get());
    if (!condition || !ifTrue || !ifFalse)
        return false;
    bool passed = true;
    // The condition and the branches are judged independently, so one conditional can produce both
    // messages.
    if (node->condition->type.kind != QXS_TYPE_BOOL) {
        ReportTernaryConditionNotBool(node);
        passed = false;
    }
    if (node->if_true->type != node->if_false->type) {
        ReportTernaryBranchMismatch(node);
        passed = false;
    }
    if (passed)
        node->type = node->if_true->type;
    return passed;
}

// Accepts a single component, or arguments whose components add up exactly to those of the
// constructed type. Matrices are stricter, and differing precisions are reported without failing
// the check.
bool QXSAnalyzer::CheckConstructor(QXSConstructorExpressionNode* node)
{
    const QXSType& constructed = node->constructed_type;
    const int32_t components = constructed.ComponentCount();
    if (node->arguments.empty()) {
        // An empty argument list is accepted just for a type that has no components to fill.
        if (components != 0) {
            ReportInvalidConstructor(node);
            return false;
        }
        node->type = constructed;
        return true;
    }

    int32_t sum = 0;
    for (const QXSExpressionPtr& argument : node->arguments) {
        if (!CheckExpression(argument.get()))
            return false;
        if (!argument->type.IsNumeric() && !argument->type.IsBool()) {
            ReportInvalidConstructor(node);
            return false;
        }
        sum += argument->type.ComponentCount();
    }
    // For float4, a float2 and two floats give 2 + 1 + 1 = 4 and pass, while a float2 and one
    // float give 3 and fail. A sum of 1 is a lone scalar, accepted whatever the size.
    if (sum != 1 && sum != components) {
        ReportInvalidConstructor(node);
        return false;
    }
    if (constructed.IsMatrix() && sum != 1) {
        // A matching sum is not enough for a matrix. A lone argument must be of the same matrix
        // kind, and several must all be columns: float2x2 takes two float2 values, but neither one
        // float4 nor four floats.
        const int32_t required = node->arguments.size() == 1 ? constructed.kind : MatrixColumn(constructed).kind;
        for (const QXSExpressionPtr& argument : node->arguments) {
            if (argument->type.kind != required) {
                ReportInvalidConstructor(node);
                return false;
            }
        }
    }

    node->type = constructed;
    // A lone argument skips this comparison, so a one-argument constructor can change precision
    // without a message.
    if (node->arguments.size() >= 2) {
        for (const QXSExpressionPtr& argument : node->arguments) {
            if (argument->type.precision != constructed.precision) {
                ReportConstructorPrecisionMismatch(node);
                node->type.precision = QXS_PRECISION_NONE;
                break;
            }
        }
    }
    return true;
}

// Overloads must match the argument types without conversion. An exact match in precision wins at
// once; failing that, a match in types alone is accepted with a message.
bool QXSAnalyzer::CheckFunctionCall(QXSFunctionCallExpressionNode* node)
{
    for (const QXSExpressionPtr& argument : node->arguments) {
        if (!CheckExpression(argument.get()))
            return false;
    }
    // This name is refused before the overload lookup, so it gets its own message instead of the
    // one for a missing overload.
    if (node->name == "textureGatherOffsets") {
        ReportUnsupportedFunction(node);
        return false;
    }

    bool kindsMatched = false;
    for (const int32_t index : function_table.Overloads(program->functions, node->name)) {
        const QXSFunction& function = program->functions[static_cast<size_t>(index)];
        if (function.parameter_types.size() != node->arguments.size())
            continue;
        bool sameKinds = true;
        bool samePrecisions = true;
        for (size_t i = 0; i < node->arguments.size(); ++i) {
            sameKinds = sameKinds && function.parameter_types[i] == node->arguments[i]->type;
            samePrecisions = samePrecisions && function.parameter_types[i].precision == node->arguments[i]->type.precision;
        }
        if (!sameKinds)
            continue;
        // The search goes on after a match in types alone, since a later overload may also match
        // in precision. Until then the type comes from the latest such overload.
        node->type = function.return_type;
        if (samePrecisions)
            return true;
        kindsMatched = true;
    }
    if (kindsMatched) {
        ReportOverloadPrecisionMismatch(node);
        // No overload fitted the precisions, so the result does not claim the precision of the one
        // picked.
        node->type.precision = QXS_PRECISION_NONE;
        return true;
    }
    ReportOverloadNotFound(node);
    return false;
}
