// Vulkan GLSL: the per-vertex block, early fragment tests, uniform and push-constant
// blocks, subpass inputs and the Vulkan layout qualifiers.
#pragma once

#include "glsl/gl_generator_base.h"

class QXSVKTranslator;
class QXSVulkanInterfaceNode;

class QXSVKGenerator : public QXSGLGeneratorBase
{
public:
    explicit QXSVKGenerator(bool subpassInputs) : subpass_inputs(subpassInputs) {}

    bool Generate() override;
    void SetTranslator(QXSTranslator* translator) override;

protected:
    bool EmitGlobal(QXSASTNode* node) override;
    bool EmitVariable(QXSVariableExpressionNode* node) override;
    bool EmitFunctionCall(QXSFunctionCallExpressionNode* node) override;
    std::string TypeText(const QXSType& type) override;
    std::string AttributeText(int32_t code) override;

private:
    bool EmitInterfaceBlock(QXSVulkanInterfaceNode* node);

    bool subpass_inputs;
    QXSVKTranslator* translator = nullptr;
};
