// Type check of statements, returns and variable definitions.
#include "analyzer.h"

namespace {

// Qualifiers without an argument are accepted on buffers and nowhere else.
bool IsAllowedPlainQualifier(const QXSVariableDefinitionsNode& node, int32_t qualifier)
{
    return node.storage == QXS_STORAGE_BUFFER && (qualifier == QXS_QUALIFIER_SSBO || qualifier == QXS_QUALIFIER_READONLY);
}

// Accepts the color qualifier in stage 1, the fragment stage, on outputs and on subpass inputs.
bool IsAllowedArgumentQualifier(const QXSVariableDefinitionsNode& node, int32_t qualifier, int32_t stage)
{
    if (qualifier != QXS_QUALIFIER_COLOR || stage != 1)
        return false;
    return node.storage == QXS_STORAGE_OUT ||
           (node.storage == QXS_STORAGE_UNIFORM && node.type.kind == QXS_TYPE_SUBPASSINPUT);
}

// Three components, as in float3, and nine, as in float3x3, are refused; 16 admits float4x4.
bool IsSupportedUniformComponentCount(int32_t count)
{
    return count == 1 || count == 2 || count == 4 || count == 16;
}

}  // namespace

// Checks the registered expression roots first and the declarations after them. An expression
// reached by both routes is evaluated once, since CheckExpression remembers its outcome.
bool QXSAnalyzer::CheckProgram()
{
    // The set holds node addresses, so entries from an earlier run must not survive into this one.
    failed_expressions.clear();
    bool passed = true;
    for (QXSExpressionNode* root : program->expression_roots)
        passed = CheckExpression(root) && passed;
    if (program->root) {
        for (const QXSNodePtr& declaration : program->root->declarations)
            passed = CheckStatement(declaration.get()) && passed;
    }
    return passed;
}

bool QXSAnalyzer::CheckBlock(QXSBlockStatementNode* block)
{
    // A function may have no body, and that counts as passed.
    if (!block)
        return true;
    bool passed = true;
    for (const QXSNodePtr& statement : block->statements)
        passed = CheckStatement(statement.get()) && passed;
    return passed;
}

bool QXSAnalyzer::CheckStatement(QXSASTNode* node)
{
    switch (node->kind) {
    case QXS_NODE_BLOCK: return CheckBlock(static_cast<QXSBlockStatementNode*>(node));
    case QXS_NODE_EXPRESSION_STATEMENT:
    case QXS_NODE_EMPTY_STATEMENT: {
        auto* statement = static_cast<QXSExpressionOrEmptyStatementNode*>(node);
        return !statement->expression || CheckExpression(statement->expression.get());
    }
    case QXS_NODE_FOR: {
        auto* loop = static_cast<QXSForStatementNode*>(node);
        // The init part goes through CheckStatement because it is a statement node and may be a
        // definition. Absent parts of the loop count as passed.
        bool passed = !loop->init || CheckStatement(loop->init.get());
        passed = (!loop->condition || CheckExpression(loop->condition.get())) && passed;
        passed = (!loop->step || CheckExpression(loop->step.get())) && passed;
        return (!loop->body || CheckStatement(loop->body.get())) && passed;
    }
    case QXS_NODE_FUNCTION: {
        auto* function = static_cast<QXSFunctionNode*>(node);
        // CheckReturn reads the expected type through this pointer, so it must be set before the
        // body is walked. Clearing it afterwards makes a return outside a function body fail.
        current_function = function;
        const bool passed = CheckBlock(function->body.get());
        current_function = nullptr;
        return passed;
    }
    case QXS_NODE_IF: {
        auto* branch = static_cast<QXSIfStatementNode*>(node);
        bool passed = CheckExpression(branch->condition.get());
        passed = CheckStatement(branch->if_true.get()) && passed;
        return (!branch->if_false || CheckStatement(branch->if_false.get())) && passed;
    }
    case QXS_NODE_RETURN: return CheckReturn(static_cast<QXSReturnStatementNode*>(node));
    case QXS_NODE_VARIABLE_DEFINITIONS: return CheckVariableDefinitions(static_cast<QXSVariableDefinitionsNode*>(node));
    // Other node kinds have nothing to check here and pass.
    default: return true;
    }
}

bool QXSAnalyzer::CheckReturn(QXSReturnStatementNode* node)
{
    if (!current_function)
        return false;
    const QXSType expected = program->functions[current_function->function].return_type;
    // Stands for a return without a value, so a bare return matches a void function and is
    // reported as a type mismatch in any other.
    QXSType returned(QXS_TYPE_VOID, QXS_PRECISION_NONE);
    if (node->value) {
        if (!CheckExpression(node->value.get()))
            return false;
        returned = node->value->type;
    }
    if (returned != expected) {
        ReportReturnTypeMismatch(node, expected);
        return false;
    }
    // Differing precision is reported but does not fail the check, as with initializers.
    if (returned.precision != expected.precision)
        ReportReturnPrecisionMismatch(node, expected);
    return true;
}

// Checks the qualifiers, then the rules of the storage class, then the initializers. Qualifier and
// storage errors are gathered in passed, while an initializer error ends the check at once.
bool QXSAnalyzer::CheckVariableDefinitions(QXSVariableDefinitionsNode* node)
{
    bool passed = true;
    for (int32_t qualifier : node->qualifiers) {
        if (!IsAllowedPlainQualifier(*node, qualifier)) {
            ReportInvalidQualifier(node, qualifier);
            passed = false;
        }
    }
    for (const auto& [qualifier, argument] : node->qualifier_arguments) {
        if (!IsAllowedArgumentQualifier(*node, qualifier, stage)) {
            ReportInvalidQualifier(node, qualifier);
            passed = false;
        }
    }

    if (!node->declarators.empty()) {
        const QXSDeclarator& first = node->declarators.front();
        const QXSType& type = program->variables[first.variable].type;
        const bool ssbo = node->qualifiers.count(QXS_QUALIFIER_SSBO) != 0;
        switch (node->storage) {
        case QXS_STORAGE_BUFFER:
            // An array without a size is accepted in a buffer that carries the ssbo qualifier; any
            // other buffer has to state the size.
            if (type.IsArray() && !first.size && !ssbo) {
                ReportImplicitArrayInUbo(node);
                passed = false;
            }
            // In the fragment stage an ssbo buffer must also be marked readonly.
            if (stage == 1 && ssbo && !node->qualifiers.count(QXS_QUALIFIER_READONLY)) {
                ReportReadWriteSsboInFragment(node);
                passed = false;
            }
            break;
        case QXS_STORAGE_UNIFORM:
            if ((type.IsBool() || type.IsNumeric()) && !IsSupportedUniformComponentCount(type.ComponentCount())) {
                ReportUnsupportedUniformType(node);
                passed = false;
            } else if (type.IsArray() && (!type.Element() || type.Element()->ComponentCount() != 4)) {
                ReportUnsupportedUniformArrayType(node);
                passed = false;
            }
            break;
        case QXS_STORAGE_IN:
        case QXS_STORAGE_OUT:
            if (type.IsMatrix()) {
                ReportUnsupportedAttribType(node);
                passed = false;
            }
            break;
        default: break;
        }
    }

    for (QXSDeclarator& declarator : node->declarators) {
        for (const QXSExpressionPtr& initializer : declarator.initializers) {
            if (!CheckExpression(initializer.get()))
                return false;
            // Entries of an initializer list are compared one by one with the type of the
            // definition, not as a whole list.
            if (initializer->type != node->type) {
                ReportInitTypeMismatch(node, initializer->type);
                return false;
            }
            if (initializer->type.precision != node->type.precision)
                ReportInitPrecisionMismatch(node, initializer->type);
        }
    }
    return passed;
}
