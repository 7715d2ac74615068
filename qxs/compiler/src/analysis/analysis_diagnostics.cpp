// Messages of the type check beyond the front end's set: struct members, swizzles whose
// letters no target accepts, and built-ins that no target can express.
#include "analyzer.h"

namespace {

std::string Position(const QXSASTNode* node)
{
    return std::to_string(node->line) + ":" + std::to_string(node->column);
}

}  // namespace

void QXSAnalyzer::ReportUnknownMember(const QXSSelectorExpressionNode* node)
{
    ReportAt(node, QXS_ERROR,
             "no member named \"" + node->member + "\" in type <" + program->TypeText(node->base->type) + "> at (" +
                 Position(node) + ")");
}

void QXSAnalyzer::ReportMixedSelector(const QXSSelectorExpressionNode* node)
{
    ReportAt(node, QXS_ERROR,
             "invalid selector: \"" + node->member + "\" mixes the letter sets xyzw, rgba and stpq for type <" +
                 program->TypeText(node->base->type) + "> at (" + Position(node) + ")");
}

void QXSAnalyzer::ReportUnsupportedFunction(const QXSFunctionCallExpressionNode* node)
{
    ReportAt(node, QXS_ERROR,
             "function not supported by any target: " + node->name + " at (" + Position(node) + ")");
}
