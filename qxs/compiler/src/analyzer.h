// The backtracking recursive-descent parser and analyser of one shader stage. It fills the
// stage's QXSProgram (tree and tables) and records every diagnostic as a QXSMessage.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ast.h"
#include "qxs/message.h"
#include "program.h"
#include "symbol_tables.h"
#include "token.h"
#include "type.h"

class QXSTokenIterator
{
public:
    // The list must end with the end token; the cursor never moves past it.
    void SetTokens(const QXSTokenList* list) { tokens = list; cursor = 0; }

    bool Accept(int32_t kind);
    const QXSToken& Current() const { return (*tokens)[cursor]; }
    const QXSToken& Previous() const { return (*tokens)[cursor > 0 ? cursor - 1 : 0]; }
    bool Is(int32_t kind) const { return Current().kind == kind; }

protected:
    const QXSTokenList* tokens = nullptr;
    uint32_t cursor = 0;
};

// One attempt of the parser: its reach and the messages recorded while it was current.
struct QXSAlternative
{
    uint32_t reach = 0;
    QXSMessageList messages;
};

class QXSParseGuard;

class QXSAnalyzer : public QXSTokenIterator
{
public:
    QXSAnalyzer();

    void SetStage(int32_t value) { stage = value; }
    int32_t Stage() const { return stage; }
    // Severity of the precision-mismatch messages: 1 for the Metal language, else 0.
    void SetPrecisionSeverity(int32_t severity) { precision_severity = severity; }

    // Registers the built-ins, parses, and runs the later analysis phases; true when the
    // stage may go on to translation. Analyses each program once.
    bool Analyze(QXSProgram& program);
    // The first phases of Analyze alone: built-ins and the parse; true without errors.
    bool Parse(QXSProgram& program);

    // The messages of the analysis (those of alternative 0 once the parse is over).
    const QXSMessageList& Messages() const;
    bool HasErrorMessage() const;

    // Built-in library.
    void InitTypeNames();
    void InitQualifierNames();
    void RegisterBuiltinFunctions();
    void AddBuiltinOverloads(const std::string& name, int32_t returnKind, std::vector<int32_t> parameterKinds);
    void RegisterTextureFunctions();
    void InitMultiplyTable();
    void RegisterBuiltinVariables();
    int32_t AddVariable(const QXSVariable& variable);
    int32_t MultiplyResult(int32_t leftKind, int32_t rightKind) const;

    // Types and symbols.
    bool ResolveTypeName(const std::string& name, QXSType& type) const;
    bool EvaluateArraySize(const QXSExpressionNode* expression, int64_t& value) const;

    // Parser.
    bool ParseProgram();
    std::unique_ptr<QXSVariableDefinitionsNode> ParseVariableDefinitions(bool global);
    std::unique_ptr<QXSFunctionNode> ParseFunction();
    std::unique_ptr<QXSImageDefinitionNode> ParseImageDefinition();
    std::unique_ptr<QXSStructDefinitionNode> ParseStructDefinition();
    std::unique_ptr<QXSNumThreadNode> ParseNumThreads();
    bool ParseForceHighp();
    QXSNodePtr ParseStatement();
    std::unique_ptr<QXSBlockStatementNode> ParseBlock();
    std::unique_ptr<QXSExpressionOrEmptyStatementNode> ParseExpressionStatement();
    std::unique_ptr<QXSIfStatementNode> ParseIf();
    std::unique_ptr<QXSForStatementNode> ParseFor();
    std::unique_ptr<QXSControlStatementNode> ParseControlStatement();
    std::unique_ptr<QXSReturnStatementNode> ParseReturn();
    QXSExpressionPtr ParseExpression(int32_t level);
    QXSExpressionPtr ParseAssignment();
    QXSExpressionPtr ParseTernary();
    QXSExpressionPtr ParseBinary(int32_t startLevel);
    QXSExpressionPtr ParseUnary();
    QXSExpressionPtr ParsePostfix();
    QXSExpressionPtr ParseParenthesis();
    QXSExpressionPtr ParseLiteral();
    QXSExpressionPtr ParseConstructor();
    QXSExpressionPtr ParseFunctionCall();
    QXSExpressionPtr ParseVariable();
    bool ParseType(QXSType& type, QXSToken& typeToken);
    bool ParseQualifierList(std::set<int32_t>& qualifiers, std::map<int32_t, int32_t>& arguments);
    bool ParseQualifier(int32_t& code);
    bool ParseInitializerList(QXSExpressionList& list);

    // Type check.
    bool CheckProgram();
    bool CheckStatement(QXSASTNode* node);
    bool CheckBlock(QXSBlockStatementNode* block);
    bool CheckReturn(QXSReturnStatementNode* node);
    bool CheckVariableDefinitions(QXSVariableDefinitionsNode* node);
    bool CheckExpression(QXSExpressionNode* node);
    bool CheckVariableExpression(QXSVariableExpressionNode* node);
    bool CheckArrayAccess(QXSSelectorExpressionNode* node);
    bool CheckSwizzle(QXSSelectorExpressionNode* node);
    bool CheckTernary(QXSTernaryConditionalExpressionNode* node);
    bool CheckBinaryExpression(QXSBinaryExpressionNode* node);
    bool PromoteScalarOperand(QXSBinaryExpressionNode* node);
    bool CheckConstructor(QXSConstructorExpressionNode* node);
    bool CheckFunctionCall(QXSFunctionCallExpressionNode* node);

    // Passes around the type check and the interface lists.
    bool ForceHighp();
    void CollectInterfaces();
    bool CheckUniformSize();
    bool ReportUnusedVariables();

    // Alternatives.
    void BeginAlternative();
    void MarkAlternatives();
    void AcceptAlternative();
    // Returns the reach of the alternative whose messages it kept.
    uint32_t RejectAlternatives();
    void DropAlternatives();

    // Report operations; each appends one message to the current alternative.
    void ReportUnexpectedToken();
    void ReportUnknownType(const QXSToken& token);
    void ReportUndeclaredIdentifier(const QXSToken& token);
    void ReportRedefinition(const std::string& name, const QXSToken& at);
    void ReportConstNotInitialized(const QXSToken& token);
    void ReportUnsizedArrayNotInitialized(const QXSToken& token);
    void ReportNonConstGlobal(const QXSToken& token);
    void ReportMultipleInterfaceVariables(const QXSToken& token);
    void ReportImageAccessMissing(const QXSToken& token);
    void ReportArraySizeNotConstant(const QXSASTNode* node, const std::string& variableName);
    void ReportNotLValue(const QXSASTNode* node);
    void ReportTypeMismatch(const QXSBinaryExpressionNode* node);
    void ReportOverloadNotFound(const QXSFunctionCallExpressionNode* node);
    void ReportInvalidConstructor(const QXSConstructorExpressionNode* node);
    void ReportInvalidArrayAccess(const QXSSelectorExpressionNode* node);
    void ReportInvalidDynamicAccess(const QXSSelectorExpressionNode* node);
    void ReportInvalidSelector(const QXSSelectorExpressionNode* node);
    void ReportTernaryConditionNotBool(const QXSTernaryConditionalExpressionNode* node);
    void ReportTernaryBranchMismatch(const QXSTernaryConditionalExpressionNode* node);
    void ReportReturnTypeMismatch(const QXSReturnStatementNode* node, const QXSType& expected);
    void ReportInitTypeMismatch(const QXSVariableDefinitionsNode* node, const QXSType& initializer);
    void ReportInvalidQualifier(const QXSVariableDefinitionsNode* node, int32_t qualifier);
    void ReportImplicitArrayInUbo(const QXSASTNode* node);
    void ReportReadWriteSsboInFragment(const QXSASTNode* node);
    void ReportUnsupportedUniformType(const QXSASTNode* node);
    void ReportUnsupportedUniformArrayType(const QXSASTNode* node);
    void ReportUnsupportedAttribType(const QXSASTNode* node);
    void ReportTooManyUniforms(int64_t bytes);
    void ReportOperationPrecisionMismatch(const QXSBinaryExpressionNode* node);
    void ReportConstructorPrecisionMismatch(const QXSConstructorExpressionNode* node);
    void ReportOverloadPrecisionMismatch(const QXSFunctionCallExpressionNode* node);
    void ReportInitPrecisionMismatch(const QXSVariableDefinitionsNode* node, const QXSType& initializer);
    void ReportReturnPrecisionMismatch(const QXSReturnStatementNode* node, const QXSType& expected);
    void ReportIntegerDivide(const QXSBinaryExpressionNode* node);
    void ReportUnusedVariable(const QXSVariableDefinitionsNode* node, const QXSVariable& variable);
    void ReportUnknownMember(const QXSSelectorExpressionNode* node);
    void ReportMixedSelector(const QXSSelectorExpressionNode* node);
    void ReportUnsupportedFunction(const QXSFunctionCallExpressionNode* node);

    QXSProgram* Program() const { return program; }
    // Productions run by the last parse, backtracked ones included.
    uint64_t ProductionRuns() const { return production_runs; }

    // Bounds that keep hostile input from exhausting the stack or backtracking for hours:
    // the depth of nested productions, and the productions one parse may run per token
    // (well-formed shaders need a few dozen). Past either bound the parse fails.
    static constexpr int32_t kMaxProductionDepth = 1500;
    static constexpr uint64_t kBaseProductionRuns = 20000;
    static constexpr uint64_t kProductionRunsPerToken = 200;

private:
    friend class QXSParseGuard;

    void Reset();
    void Report(int32_t severity, uint32_t line, uint32_t column, std::string text);
    void ReportAt(const QXSASTNode* node, int32_t severity, std::string text);
    std::string ArgumentsText(const QXSExpressionList& arguments) const;
    // Reports a second variable of the name in the innermost scope, at the last token consumed.
    void CheckRedefinition(const std::string& name);
    int32_t LookupVariable(const std::string& name) const;
    bool HasFunction(const std::string& name);
    void AddExpressionRoot(QXSExpressionNode* node);
    QXSAlternative& CurrentAlternative() { return alternatives[alternative_count - 1]; }
    // A failed expression parse is the same failure, with the same messages, whenever it is
    // tried again at that token and level while no name was declared or removed; remembering
    // it keeps a syntax error from costing every combination of the alternatives around it.
    struct FailedExpression
    {
        uint64_t symbols;
        QXSMessageList messages;
    };
    uint64_t SymbolState() const;
    const FailedExpression* FindFailedExpression(int32_t level) const;
    void RememberFailedExpression(int32_t level, uint32_t cursorAtStart, size_t firstMessage);

    int32_t stage = 0;
    QXSProgram* program = nullptr;
    const QXSFunctionNode* current_function = nullptr;  // whose body the type check is in
    std::set<const QXSExpressionNode*> failed_expressions;  // checked once, failed
    QXSScopeStack scopes;
    QXSFunctionTable function_table;
    // The open alternatives are the first `alternative_count`; the pool belongs to the run, and a
    // dropped alternative's message storage serves the next one instead of a new allocation.
    std::deque<QXSAlternative> alternatives;
    size_t alternative_count = 0;
    std::vector<uint32_t> marks;
    int32_t precision_severity = 0;
    const std::map<std::string, QXSType>* type_names = nullptr;  // shared by every analyser
    std::map<std::string, int32_t> qualifier_names;
    int32_t multiply_table[31][31] = {};
    int32_t production_depth = 0;
    uint64_t production_runs = 0;
    uint64_t max_production_runs = 0;
    bool parse_limit_hit = false;
    bool parse_limit_depth = false;  // the depth bound was hit, else the production budget
    std::unordered_map<uint64_t, FailedExpression> failed_parses;  // by token position and level
    // The rejected group that reached furthest in the current top-level declaration. A group can
    // fail deep inside an alternative whose sibling then succeeds (an unclosed call read as a
    // variable); when the declaration fails short of that point, its messages tell what went wrong.
    struct DeepestFailure
    {
        bool recorded = false;
        uint32_t reach = 0;
        QXSMessageList messages;
    };
    DeepestFailure deepest_failure;
    uint32_t parse_limit_line = 0;
    uint32_t parse_limit_column = 0;
};
