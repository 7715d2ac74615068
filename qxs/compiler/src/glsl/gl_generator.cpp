/*
 * Writes subpassLoad with at least one argument as a texelFetch of mip level 0; other calls go to
 * the base class.
 */
#include "glsl/gl_generator.h"

bool QXSGLGenerator::EmitFunctionCall(QXSFunctionCallExpressionNode* node)
{
    if (node->name != "subpassLoad" || node->arguments.empty())
        return QXSGLGeneratorBase::EmitFunctionCall(node);
    out << "texelFetch(";
    EmitExpression(node->arguments.front().get());
    out << ", ivec2(gl_FragCoord.xy), 0)";
    return true;
}
