// Whole-program passes around the type check: force_highp, the uniform budget and the
// report of interface variables that the shader never names.
#include "analyzer.h"

namespace {

constexpr int64_t kUniformBudgetBytes = 4096;

// Covers the types stored in the tree nodes themselves; those in the variable and function tables
// are raised separately by QXSAnalyzer::ForceHighp.
class QXSForceHighpTransformer2000 : public QXSNodeVisitor
{
public:
    bool Visit(QXSASTNode* node) override
    {
        switch (node->kind) {
        case QXS_NODE_CONSTRUCTOR: QXSType::ForceHighp(static_cast<QXSConstructorExpressionNode*>(node)->constructed_type); break;
        case QXS_NODE_LITERAL: QXSType::ForceHighp(static_cast<QXSLiteralExpressionNode*>(node)->type); break;
        case QXS_NODE_VARIABLE_DEFINITIONS: QXSType::ForceHighp(static_cast<QXSVariableDefinitionsNode*>(node)->type); break;
        default: break;
        }
        return true;
    }
};

class QXSUnusedVariableDetector : public QXSNodeVisitor
{
public:
    explicit QXSUnusedVariableDetector(QXSAnalyzer& analyzer) : analyzer(analyzer) {}

    bool Visit(QXSASTNode* node) override
    {
        if (node->kind != QXS_NODE_VARIABLE_DEFINITIONS)
            return true;
        const auto* definitions = static_cast<const QXSVariableDefinitionsNode*>(node);
        for (const QXSDeclarator& declarator : definitions->declarators) {
            const QXSVariable& variable = analyzer.Program()->variables[declarator.variable];
            // Variables with no storage class and constants are exempt, so an unused local or
            // const is not reported. The used flag has to be settled before this walk.
            if (variable.storage != QXS_STORAGE_NONE && variable.storage != QXS_STORAGE_CONST && !variable.used)
                analyzer.ReportUnusedVariable(definitions, variable);
        }
        return true;
    }

private:
    QXSAnalyzer& analyzer;
};

}  // namespace

// For an array the precision is set on the innermost element, reached by recursion, and the array
// type itself is left alone: an array of half4 becomes an array of full-precision float4. Void,
// bool and struct types keep what they have.
void QXSType::ForceHighp(QXSType& type)
{
    if (type.IsArray()) {
        if (type.element)
            ForceHighp(*type.element);
        return;
    }
    const int32_t typeClass = type.Class();
    if (typeClass == QXS_CLASS_VOID || typeClass == QXS_CLASS_BOOL || typeClass == QXS_CLASS_STRUCT)
        return;
    type.precision = QXS_PRECISION_FULL;
}

// A type is held separately by the variable table, the function signatures and the tree nodes, so
// all three are updated; skipping one would leave them disagreeing about precision. A program
// without a tree returns true once the tables are done.
bool QXSAnalyzer::ForceHighp()
{
    for (QXSVariable& variable : program->variables)
        QXSType::ForceHighp(variable.type);
    for (QXSFunction& function : program->functions) {
        QXSType::ForceHighp(function.return_type);
        for (QXSType& parameter : function.parameter_types)
            QXSType::ForceHighp(parameter);
    }
    QXSForceHighpTransformer2000 transformer;
    return program->root ? QXSNodeVisitor::Walk(program->root.get(), transformer) : true;
}

bool QXSAnalyzer::CheckUniformSize()
{
    int64_t bytes = 0;
    for (const QXSVariableDefinitionsNode* uniform : program->uniforms) {
        if (uniform->declarators.empty())
            continue;
        const QXSType& type = program->variables[uniform->declarators.front().variable].type;
        // Types that are neither bool nor numeric add nothing to the sum.
        if (type.IsBool() || type.IsNumeric())
            bytes += type.UniformSize();
    }
    // The budget is inclusive: a total of exactly 4096 bytes passes and 4097 fails.
    if (bytes > kUniformBudgetBytes) {
        ReportTooManyUniforms(bytes);
        return false;
    }
    return true;
}

// Analyze ignores this result, so the outcome of the walk does not decide whether the analysis
// succeeds.
bool QXSAnalyzer::ReportUnusedVariables()
{
    QXSUnusedVariableDetector detector(*this);
    return program->root ? QXSNodeVisitor::Walk(program->root.get(), detector) : true;
}
