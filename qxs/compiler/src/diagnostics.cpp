// The analyser's messages and the alternatives that keep the messages of abandoned parses
// apart from those that are reported.
#include "analyzer.h"

namespace {

const char kQuote = '"';

// Gives "line:column", the form that the message texts share; the overload below reads the same
// pair from a syntax node.
std::string Position(uint32_t line, uint32_t column)
{
    return std::to_string(line) + ":" + std::to_string(column);
}

std::string Position(const QXSASTNode* node)
{
    return std::to_string(node->line) + ":" + std::to_string(node->column);
}

}  // namespace

// Opens a fresh message list for a parse attempt. alternative_count is the number of open
// alternatives, while the container may hold more: closed entries are kept and reused, which saves
// allocating them again during backtracking.
void QXSAnalyzer::BeginAlternative()
{
    if (alternative_count == alternatives.size()) {
        alternatives.emplace_back();
    } else {
        QXSAlternative& reused = alternatives[alternative_count];
        // Both fields must be emptied, or the reach and messages of an earlier, abandoned attempt
        // would count for the new one.
        reused.reach = 0;
        reused.messages.clear();
    }
    ++alternative_count;
}

// Remembers the innermost open alternative as the point to return to. At least one alternative
// must be open, since the index is alternative_count - 1. Marks nest like a stack, and each one is
// removed by a single AcceptAlternative or RejectAlternatives.
void QXSAnalyzer::MarkAlternatives()
{
    marks.push_back(static_cast<uint32_t>(alternative_count - 1));
}

// Ends a choice that succeeded: the messages and reach of the current attempt move into the marked
// alternative, and the other attempts opened since the mark are dropped with their messages.
void QXSAnalyzer::AcceptAlternative()
{
    QXSAlternative& marked = alternatives[marks.back()];
    QXSAlternative& current = CurrentAlternative();
    // If nothing was opened after the mark, both names refer to the same object. Inserting a
    // vector's own range into itself is not allowed and would also double the messages.
    if (&marked != &current) {
        marked.messages.insert(marked.messages.end(), current.messages.begin(), current.messages.end());
        marked.reach = current.reach;
    }
    DropAlternatives();
}

// Ends a choice in which all attempts failed. Only the messages of the attempt that got furthest
// are kept, as they most likely describe the real mistake, and they are added to the marked
// alternative. Returns the reach of that attempt.
uint32_t QXSAnalyzer::RejectAlternatives()
{
    const size_t mark = marks.back();
    QXSAlternative& marked = alternatives[mark];
    // The furthest-reaching attempt; on equal reach the latest one.
    size_t chosen = alternative_count - 1;
    // Runs from the newest attempt down to the first one after the mark. The strict comparison
    // lets the newer one win a tie: reaches 5, 9, 7 choose the second attempt, while 5, 9, 9
    // choose the third.
    for (size_t i = alternative_count - 1; i > mark; --i) {
        if (alternatives[i].reach > alternatives[chosen].reach)
            chosen = i;
    }
    const QXSAlternative& furthest = alternatives[chosen];
    // Separates the messages that the marked alternative already had from those added here, so
    // that deepest_failure receives just the new ones.
    const size_t firstAdded = marked.messages.size();
    // The fallback text is used when no attempt was opened after the mark or when the chosen one
    // left no message, so a rejected choice does not end silently.
    if (chosen != mark && !furthest.messages.empty()) {
        marked.messages.insert(marked.messages.end(), furthest.messages.begin(), furthest.messages.end());
    } else {
        marked.messages.push_back(QXSMakeMessage(QXS_PHASE_ANALYSE, QXS_ERROR, Current().line, Current().column,
                                                 "parse error at: " + Position(Current().line, Current().column) +
                                                     "; maybe compiler error?"));
    }
    const uint32_t chosenReach = furthest.reach;
    // Keeps the failure with the greatest reach over all rejected choices. The recorded flag lets
    // a first failure with reach 0 count. On equal reach the earlier failure stays, unlike the
    // choice among attempts above.
    if (!deepest_failure.recorded || chosenReach > deepest_failure.reach) {
        deepest_failure.recorded = true;
        deepest_failure.reach = chosenReach;
        deepest_failure.messages.assign(marked.messages.begin() + static_cast<std::ptrdiff_t>(firstAdded),
                                        marked.messages.end());
    }
    // Takes the reach of the last attempt, not of the chosen one; the caller gets the chosen reach
    // as the return value. This has to happen before DropAlternatives, which closes that attempt.
    marked.reach = CurrentAlternative().reach;
    DropAlternatives();
    return chosenReach;
}

// Closes everything opened after the latest mark and removes the mark. With mark 2 and five open
// alternatives, three remain and the marked one is the innermost again. The closed entries stay
// allocated for BeginAlternative.
void QXSAnalyzer::DropAlternatives()
{
    const size_t mark = marks.back();
    alternative_count = mark + 1;
    marks.pop_back();
}

// Shows the innermost open alternative, not the sum of all. Messages of outer alternatives become
// visible again once the inner ones are accepted or rejected. The static empty list gives the
// returned reference something lasting to refer to when none is open.
const QXSMessageList& QXSAnalyzer::Messages() const
{
    static const QXSMessageList kEmpty;
    return alternative_count == 0 ? kEmpty : alternatives[alternative_count - 1].messages;
}

// Looks at the innermost alternative, so a parse attempt can test its own errors without seeing
// those recorded before it began.
bool QXSAnalyzer::HasErrorMessage() const
{
    for (const QXSMessage& message : Messages()) {
        if (message.severity == QXS_ERROR)
            return true;
    }
    return false;
}

// All the Report methods end here, directly or through ReportAt. The message belongs to the
// current alternative and is discarded with it unless the attempt is accepted or chosen as the
// furthest one.
void QXSAnalyzer::Report(int32_t severity, uint32_t line, uint32_t column, std::string text)
{
    // Opens a first alternative if needed, so a message reported outside any parse attempt still
    // has a list to go to.
    if (alternative_count == 0)
        BeginAlternative();
    CurrentAlternative().messages.push_back(QXSMakeMessage(QXS_PHASE_ANALYSE, severity, line, column, std::move(text)));
}

void QXSAnalyzer::ReportAt(const QXSASTNode* node, int32_t severity, std::string text)
{
    Report(severity, static_cast<uint32_t>(node->line), static_cast<uint32_t>(node->column), std::move(text));
}

// Formats the argument types for a call or constructor message. Two arguments of types A and B
// give " <A>, <B> ", and an empty list gives no text, so the message shows bare parentheses. The
// argument types must already be resolved.
std::string QXSAnalyzer::ArgumentsText(const QXSExpressionList& arguments) const
{
    std::string text;
    for (size_t i = 0; i < arguments.size(); ++i) {
        text += " <" + program->TypeText(arguments[i]->type) + ">";
        text += i + 1 < arguments.size() ? "," : " ";
    }
    return text;
}

void QXSAnalyzer::ReportUnexpectedToken()
{
    Report(QXS_ERROR, Current().line, Current().column, "Unexpected token at: " + Position(Current().line, Current().column));
}

void QXSAnalyzer::ReportUnknownType(const QXSToken& token)
{
    Report(QXS_ERROR, token.line, token.column, "unknown type (" + token.text + ") at " + Position(token.line, token.column));
}

void QXSAnalyzer::ReportUndeclaredIdentifier(const QXSToken& token)
{
    Report(QXS_ERROR, token.line, token.column,
           std::string("undeclared identifier ") + kQuote + token.text + kQuote + " at " + Position(token.line, token.column));
}

// The name is passed separately because the token serves just for the position and need not be the
// variable's own name.
void QXSAnalyzer::ReportRedefinition(const std::string& name, const QXSToken& at)
{
    Report(QXS_ERROR, at.line, at.column,
           std::string("variable redefinition ") + kQuote + name + kQuote + " at " + Position(at.line, at.column));
}

void QXSAnalyzer::ReportConstNotInitialized(const QXSToken& token)
{
    Report(QXS_ERROR, token.line, token.column,
           "const variable must be initialized at (" + token.text + ") at " + Position(token.line, token.column));
}

void QXSAnalyzer::ReportUnsizedArrayNotInitialized(const QXSToken& token)
{
    Report(QXS_ERROR, token.line, token.column,
           "unsized array must be initialized at (" + token.text + ") at " + Position(token.line, token.column));
}

void QXSAnalyzer::ReportNonConstGlobal(const QXSToken& token)
{
    Report(QXS_ERROR, token.line, token.column, "only const global variables allowed! " + Position(token.line, token.column));
}

void QXSAnalyzer::ReportMultipleInterfaceVariables(const QXSToken& token)
{
    Report(QXS_ERROR, token.line, token.column,
           "only one interface variable allowed per variable defintionot! " + Position(token.line, token.column));
}

void QXSAnalyzer::ReportImageAccessMissing(const QXSToken& token)
{
    Report(QXS_ERROR, token.line, token.column,
           "image access type must be specified at (" + token.text + ") at " + Position(token.line, token.column));
}

void QXSAnalyzer::ReportArraySizeNotConstant(const QXSASTNode* node, const std::string& variableName)
{
    ReportAt(node, QXS_ERROR, "unable to eval array size: " + variableName + " defined at " + Position(node) + ")");
}

void QXSAnalyzer::ReportNotLValue(const QXSASTNode* node)
{
    ReportAt(node, QXS_ERROR, "assign operation left operand is not l-value at (" + Position(node) + ")");
}

// Reads the types of both operands, so they must have been analysed before this is called.
void QXSAnalyzer::ReportTypeMismatch(const QXSBinaryExpressionNode* node)
{
    ReportAt(node, QXS_ERROR,
             std::string("type mismatch for operation: ") + kQuote + QXSBinaryOperatorText(node->op) + kQuote + " <" +
                 program->TypeText(node->left->type) + ">, <" + program->TypeText(node->right->type) + "> at (" +
                 Position(node) + ")");
}

// Lists the argument types because overloads of one name differ in their parameters; the name
// alone would not show which call failed.
void QXSAnalyzer::ReportOverloadNotFound(const QXSFunctionCallExpressionNode* node)
{
    ReportAt(node, QXS_ERROR,
             "function overload not found: " + node->name + "(" + ArgumentsText(node->arguments) + ") at (" + Position(node) + ")");
}

void QXSAnalyzer::ReportInvalidConstructor(const QXSConstructorExpressionNode* node)
{
    ReportAt(node, QXS_ERROR,
             "invalid constructor parameters for: " + program->TypeText(node->constructed_type) + "(" +
                 ArgumentsText(node->arguments) + ") at (" + Position(node) + ")");
}

void QXSAnalyzer::ReportInvalidArrayAccess(const QXSSelectorExpressionNode* node)
{
    // The index expression may be missing; the text of a default QXSType then stands in for its
    // type.
    const std::string indexType = node->index ? program->TypeText(node->index->type) : QXSType().Text();
    ReportAt(node, QXS_ERROR, "invalid array access: <" + indexType + "> at (" + Position(node) + ")");
}

void QXSAnalyzer::ReportInvalidDynamicAccess(const QXSSelectorExpressionNode* node)
{
    ReportAt(node, QXS_ERROR,
             "invalid dynamic access for type: <" + program->TypeText(node->base->type) + "> at (" + Position(node) + ")");
}

void QXSAnalyzer::ReportInvalidSelector(const QXSSelectorExpressionNode* node)
{
    ReportAt(node, QXS_ERROR,
             std::string("invalid selector: ") + kQuote + node->member + kQuote + " for type <" +
                 program->TypeText(node->base->type) + "> at (" + Position(node) + ")");
}

// Shows all three operand types, so the condition and both branches must be present and typed even
// though only the condition is at fault.
void QXSAnalyzer::ReportTernaryConditionNotBool(const QXSTernaryConditionalExpressionNode* node)
{
    ReportAt(node, QXS_ERROR,
             "Ternary operation conditinal is not bool: <" + program->TypeText(node->condition->type) + "> ? <" +
                 program->TypeText(node->if_true->type) + "> : <" + program->TypeText(node->if_false->type) + "> at (" +
                 Position(node) + ")");
}

void QXSAnalyzer::ReportTernaryBranchMismatch(const QXSTernaryConditionalExpressionNode* node)
{
    ReportAt(node, QXS_ERROR,
             "Ternary operation branch type mismatch: <" + program->TypeText(node->condition->type) + "> ? <" +
                 program->TypeText(node->if_true->type) + "> : <" + program->TypeText(node->if_false->type) + "> at (" +
                 Position(node) + ")");
}

// A return without a value is shown as void, so a bare return in a function with a result also
// gives a readable message.
void QXSAnalyzer::ReportReturnTypeMismatch(const QXSReturnStatementNode* node, const QXSType& expected)
{
    const std::string returned = node->value ? program->TypeText(node->value->type) : QXSType(QXS_TYPE_VOID, QXS_PRECISION_NONE).Text();
    ReportAt(node, QXS_ERROR,
             std::string("return statement type mismatch: ") + kQuote + returned + kQuote + " expected: " + kQuote +
                 program->TypeText(expected) + kQuote + " at " + Position(node));
}

void QXSAnalyzer::ReportInitTypeMismatch(const QXSVariableDefinitionsNode* node, const QXSType& initializer)
{
    ReportAt(node, QXS_ERROR,
             std::string("Init expression type mismatch: ") + kQuote + program->TypeText(initializer) + kQuote +
                 " expected: " + kQuote + program->TypeText(node->type) + kQuote + " at " + Position(node));
}

void QXSAnalyzer::ReportInvalidQualifier(const QXSVariableDefinitionsNode* node, int32_t qualifier)
{
    ReportAt(node, QXS_ERROR,
             std::string("Invalid attribute qualifier: ") + kQuote + QXSImageQualifierText(qualifier) + kQuote + " at " +
                 Position(node));
}

void QXSAnalyzer::ReportImplicitArrayInUbo(const QXSASTNode* node)
{
    ReportAt(node, QXS_ERROR, "implicitly sized array in ubo not allowed " + Position(node));
}

void QXSAnalyzer::ReportReadWriteSsboInFragment(const QXSASTNode* node)
{
    ReportAt(node, QXS_ERROR, "Readwrite ssbo in fragment shader not allowed. at " + Position(node));
}

void QXSAnalyzer::ReportUnsupportedUniformType(const QXSASTNode* node)
{
    ReportAt(node, QXS_ERROR, "unsupported uniform type (only 1, 2, 4, 16 component allowed) " + Position(node));
}

void QXSAnalyzer::ReportUnsupportedUniformArrayType(const QXSASTNode* node)
{
    ReportAt(node, QXS_ERROR, "unsupported uniform array type (only 4 component allowed) " + Position(node));
}

void QXSAnalyzer::ReportUnsupportedAttribType(const QXSASTNode* node)
{
    ReportAt(node, QXS_ERROR, "unsupported attrib type " + Position(node));
}

void QXSAnalyzer::ReportTooManyUniforms(int64_t bytes)
{
    Report(QXS_ERROR, 0, 0, "Too many uniforms in stage: " + std::to_string(bytes) + " bytes. (4096 bytes allowed).");
}

// This and the other precision reports use precision_severity instead of a fixed level, so the
// same mismatch can be an error for one target and a warning for another.
void QXSAnalyzer::ReportOperationPrecisionMismatch(const QXSBinaryExpressionNode* node)
{
    ReportAt(node, precision_severity,
             std::string("type precision mismatch for operation (result precision undefined): ") + kQuote +
                 QXSBinaryOperatorText(node->op) + kQuote + " <" + program->TypeText(node->left->type) + ">, <" +
                 program->TypeText(node->right->type) + "> at (" + Position(node) + ")");
}

void QXSAnalyzer::ReportConstructorPrecisionMismatch(const QXSConstructorExpressionNode* node)
{
    ReportAt(node, precision_severity,
             "constructor parameters precision mismatch for: " + program->TypeText(node->constructed_type) + "(" +
                 ArgumentsText(node->arguments) + ") at (" + Position(node) + ")");
}

void QXSAnalyzer::ReportOverloadPrecisionMismatch(const QXSFunctionCallExpressionNode* node)
{
    ReportAt(node, precision_severity,
             "function overload precision mismatch (result precision undefined): " + node->name + "(" +
                 ArgumentsText(node->arguments) + ") at (" + Position(node) + ")");
}

void QXSAnalyzer::ReportInitPrecisionMismatch(const QXSVariableDefinitionsNode* node, const QXSType& initializer)
{
    ReportAt(node, precision_severity,
             std::string("Init expression precision mismatch: ") + kQuote + program->TypeText(initializer) + kQuote +
                 " expected: " + kQuote + program->TypeText(node->type) + kQuote + " at " + Position(node));
}

void QXSAnalyzer::ReportReturnPrecisionMismatch(const QXSReturnStatementNode* node, const QXSType& expected)
{
    const std::string returned = node->value ? program->TypeText(node->value->type) : QXSType(QXS_TYPE_VOID, QXS_PRECISION_NONE).Text();
    ReportAt(node, precision_severity,
             std::string("return statement precision mismatch: ") + kQuote + returned + kQuote + " expected: " + kQuote +
                 program->TypeText(expected) + kQuote + " at " + Position(node));
}

// A performance hint with a fixed warning level, so by itself it does not make the compilation
// fail.
void QXSAnalyzer::ReportIntegerDivide(const QXSBinaryExpressionNode* node)
{
    ReportAt(node, QXS_WARNING,
             "integer divides may be slower on some platform, try using uints if possible <" +
                 program->TypeText(node->left->type) + ">, <" + program->TypeText(node->right->type) + "> at (" +
                 Position(node) + ")");
}

// The type and storage come from the definition node, the name from the variable, because one
// definition can introduce several variables. The storage text is joined to the type without a
// space, so it has to bring its own separator.
void QXSAnalyzer::ReportUnusedVariable(const QXSVariableDefinitionsNode* node, const QXSVariable& variable)
{
    ReportAt(node, QXS_WARNING,
             std::string("unused variable: ") + kQuote + QXSStorageQualifierText(node->storage) +
                 program->TypeText(node->type) + " " + variable.name + kQuote + " at " + Position(node));
}
