// What OpenGL GLSL and Vulkan GLSL share: type names with precision, layouts, buffer
// blocks, images, the workgroup size, constructors and the barrier calls.
#pragma once

#include "base/generator_base.h"

class QXSGLGeneratorBase : public QXSGeneratorBase
{
protected:
    bool EmitVariableDefinitions(QXSVariableDefinitionsNode* node) override;
    bool EmitImageDefinition(QXSImageDefinitionNode* node) override;
    bool EmitNumThreads(QXSNumThreadNode* node) override;
    bool EmitLiteral(QXSLiteralExpressionNode* node) override;
    bool EmitConstructor(QXSConstructorExpressionNode* node) override;
    bool EmitFunctionCall(QXSFunctionCallExpressionNode* node) override;
    std::string TypeText(const QXSType& type) override;
    std::string AttributeText(int32_t code) override;
    virtual std::string TypeNameText(const QXSType& type);

    static std::string PrecisionText(int32_t precision);
    void EmitLayout(const std::set<int32_t>& qualifiers, const std::map<int32_t, int32_t>& arguments);
    bool EmitBufferBlock(QXSVariableDefinitionsNode* node);
};
