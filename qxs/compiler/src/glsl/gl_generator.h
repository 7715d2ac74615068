// OpenGL GLSL: an input attachment is read as a texture at the fragment's own pixel.
#pragma once

#include "glsl/gl_generator_base.h"

class QXSGLGenerator : public QXSGLGeneratorBase
{
protected:
    bool EmitFunctionCall(QXSFunctionCallExpressionNode* node) override;
};
