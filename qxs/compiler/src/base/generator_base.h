// The generator base: walks the translated tree of one stage and writes every construct in
// the shading language's own spelling. Target generators override single operations.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ast.h"
#include "generator.h"
#include "program.h"

class QXSGeneratorBase : public QXSGenerator
{
public:
    QXSGeneratorBase();

    bool Generate() override;
    void SetTranslator(QXSTranslator*) override {}
    std::string GetCode() const override { return out.str(); }

protected:
    virtual bool EmitVariableDefinitions(QXSVariableDefinitionsNode* node);
    virtual bool EmitFunction(QXSFunctionNode* node);
    virtual bool EmitImageDefinition(QXSImageDefinitionNode* node);
    virtual bool EmitNumThreads(QXSNumThreadNode* node);
    virtual bool EmitGlobal(QXSASTNode* node);
    virtual bool EmitBinary(QXSBinaryExpressionNode* node);
    virtual bool EmitVariable(QXSVariableExpressionNode* node);
    virtual bool EmitLiteral(QXSLiteralExpressionNode* node);
    virtual bool EmitConstructor(QXSConstructorExpressionNode* node);
    virtual bool EmitSelector(QXSSelectorExpressionNode* node);
    virtual bool EmitFunctionCall(QXSFunctionCallExpressionNode* node);
    virtual bool EmitFor(QXSForStatementNode* node);
    virtual bool EmitControl(QXSASTNode* node);
    virtual bool EmitReturn(QXSReturnStatementNode* node);
    virtual bool EmitStatement(QXSASTNode* node);
    virtual std::string TypeText(const QXSType& type);
    virtual std::string StorageQualifierText(int32_t code);
    virtual std::string AttributeText(int32_t code);
    // Writes what a target passes beside a function parameter; nothing here.
    virtual void EmitAfterParameter(const QXSVariable&) {}

    void Reset();
    void NewLine();
    // Moves the output down to the node's source line; never up.
    void AlignToSource(const QXSASTNode* node);
    bool EmitExpression(QXSExpressionNode* node);
    bool EmitBlock(QXSBlockStatementNode* node);
    bool EmitExpressionStatement(QXSExpressionOrEmptyStatementNode* node);
    void EmitFloatLiteral(QXSLiteralExpressionNode* node, bool plain);
    void EmitAttributes(const std::set<int32_t>& qualifiers, const std::map<int32_t, int32_t>& arguments);
    void EmitArguments(const QXSExpressionList& arguments);
    bool EmitStructDefinition(QXSStructDefinitionNode* node);
    // A block of members, one a line whatever their source lines, from "{" to the start of
    // the closing line, which the caller writes.
    void EmitMemberBlock(const std::vector<std::unique_ptr<QXSVariableDefinitionsNode>>& members);
    bool EmitIf(QXSIfStatementNode* node);
    // The function's parameters, comma-separated, without the parentheses.
    void EmitParameters(QXSFunctionNode* node, const QXSFunction& function);
    void Fail(const std::string& text);

    QXSVariable& VariableOf(int32_t index) { return program->variables[static_cast<size_t>(index)]; }

    std::ostringstream out;
    int32_t output_line = 0;
    int32_t depth = 0;
    bool align_lines = true;
};
