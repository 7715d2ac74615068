// HLSL for the Direct3D back ends: constant buffers, input and output records with
// semantics, the entry point with its system values, every texture with a sampler named
// after it on the same register number, structured buffers and images on t and u
// registers, mul and transpose forms of matrix arithmetic, and the texture functions.
#pragma once

#include <cstdint>
#include <string>

#include "base/generator_base.h"

class QXSD3DTranslator;
class QXSD3DInputOutputIntefaceNode;
class QXSD3DUniformInterfaceNode;
struct QXSGlobalUsage;

class QXSD3DGenerator : public QXSGeneratorBase
{
public:
    bool Generate() override;
    void SetTranslator(QXSTranslator* translator) override;

    // "SamplerState", "SamplerComparisonState" for shadow samplers, else "error_SamplerState".
    static std::string SamplerTypeText(const QXSType& type);

protected:
    bool EmitVariableDefinitions(QXSVariableDefinitionsNode* node) override;
    bool EmitFunction(QXSFunctionNode* node) override;
    bool EmitImageDefinition(QXSImageDefinitionNode* node) override;
    bool EmitGlobal(QXSASTNode* node) override;
    bool EmitBinary(QXSBinaryExpressionNode* node) override;
    bool EmitVariable(QXSVariableExpressionNode* node) override;
    bool EmitLiteral(QXSLiteralExpressionNode* node) override;
    bool EmitConstructor(QXSConstructorExpressionNode* node) override;
    bool EmitSelector(QXSSelectorExpressionNode* node) override;
    bool EmitFunctionCall(QXSFunctionCallExpressionNode* node) override;
    bool EmitFor(QXSForStatementNode* node) override;
    bool EmitReturn(QXSReturnStatementNode* node) override;
    bool EmitStatement(QXSASTNode* node) override;
    std::string TypeText(const QXSType& type) override;
    std::string StorageQualifierText(int32_t code) override;
    // A texture parameter is followed by its sampler.
    void EmitAfterParameter(const QXSVariable& parameter) override;

private:
    void EmitHelperFunctions();
    bool EmitConstantBuffer(QXSD3DUniformInterfaceNode* node);
    bool EmitInterfaceRecord(QXSD3DInputOutputIntefaceNode* node);
    bool EmitEntryPoint(QXSFunctionNode* node);
    bool EmitStructuredBuffer(QXSVariableDefinitionsNode* node, const QXSVariable& variable);
    bool EmitTextureDefinition(const QXSVariable& variable);
    // Writes the texture functions; false when the call is not one of them.
    bool EmitTextureCall(QXSFunctionCallExpressionNode* node);
    void EmitTextureSample(QXSFunctionCallExpressionNode* node);
    void EmitSampler(QXSExpressionNode* texture);
    void EmitCallArguments(QXSFunctionCallExpressionNode* node, const QXSGlobalUsage& usage);
    // A construct without an HLSL form: a message at the node, and false.
    bool Unsupported(const QXSASTNode* node, const std::string& what);
    const QXSGlobalUsage& UsageOf(const std::string& function) const;

    QXSD3DTranslator* translator = nullptr;
    bool in_entry_point = false;
    bool global_definitions = false;
    int32_t texture_register = 0;  // the next t and s register number
    int32_t unordered_access_register = 0;  // the next u register number
};
