/*
 * Writes a stage's tree as source text into one string stream. Generate goes through the program's
 * declarations, EmitGlobal and EmitStatement dispatch on the node kind, and EmitExpression does
 * the same for everything inside a statement. The operations share the stream, the indentation
 * depth and a count of the line breaks written, which AlignToSource uses to keep the output near
 * the source lines. Names and types come from the program's tables, so the program must be set
 * before Generate runs.
 */
#include "base/generator_base.h"

namespace {

// Accepts null and answers false for it, so callers can test an optional branch directly.
bool IsBlockOrIf(const QXSASTNode* node, int32_t kind)
{
    return node && node->kind == kind;
}

}  // namespace

QXSGeneratorBase::QXSGeneratorBase()
{
    Reset();
}

// Leaves the program null, so one has to be assigned afterwards; until then Generate returns false
// without a message.
void QXSGeneratorBase::Reset()
{
    program = nullptr;
    output_line = 0;
    depth = 0;
    out.clear();
    align_lines = true;
    // Fixed notation gives finite floats a decimal point and no exponent: 1.0 comes out as 1
    // followed by a point and 20 zeros, so it cannot be read back as an integer literal.
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(20);
}

// Only records the message. The caller still has to return false to stop the generation.
void QXSGeneratorBase::Fail(const std::string& text)
{
    messages.push_back(QXSMakeMessage(QXS_PHASE_GENERATE, QXS_ERROR, 0, 0, text));
}

// Line breaks have to go through here, because AlignToSource trusts output_line. The indentation
// uses the depth at the time of the call, so callers change depth first, for instance lowering it
// before the break that precedes a closing brace.
void QXSGeneratorBase::NewLine()
{
    ++output_line;
    out << '\n';
    for (int32_t level = 0; level < depth; ++level)
        out << "   ";
}

void QXSGeneratorBase::AlignToSource(const QXSASTNode* node)
{
    if (!align_lines || !node)
        return;
    while (output_line + 1 < node->line)
        NewLine();
}

// Stops at the first declaration that fails; the text written up to then stays in the stream.
bool QXSGeneratorBase::Generate()
{
    if (!program || !program->root)
        return false;
    for (const QXSNodePtr& node : program->root->declarations) {
        if (!EmitGlobal(node.get()))
            return false;
        NewLine();
    }
    return true;
}

// The interface kinds 27 to 29 have no case and end in the failure, so a target whose tree
// contains them must handle them in its override before falling back to this one.
bool QXSGeneratorBase::EmitGlobal(QXSASTNode* node)
{
    switch (node->kind) {
    case QXS_NODE_FUNCTION: return EmitFunction(static_cast<QXSFunctionNode*>(node));
    case QXS_NODE_IMAGE_DEFINITION: return EmitImageDefinition(static_cast<QXSImageDefinitionNode*>(node));
    case QXS_NODE_NUMTHREADS: return EmitNumThreads(static_cast<QXSNumThreadNode*>(node));
    case QXS_NODE_STRUCT_DEFINITION: return EmitStructDefinition(static_cast<QXSStructDefinitionNode*>(node));
    case QXS_NODE_VARIABLE_DEFINITIONS: return EmitVariableDefinitions(static_cast<QXSVariableDefinitionsNode*>(node));
    default: Fail("code generation fail; unexpected token; compiler error;"); return false;
    }
}

bool QXSGeneratorBase::EmitStructDefinition(QXSStructDefinitionNode* node)
{
    AlignToSource(node);
    out << "struct " << node->name;
    NewLine();
    out << "{";
    ++depth;
    for (const auto& member : node->members) {
        NewLine();
        EmitVariableDefinitions(member.get());
    }
    --depth;
    NewLine();
    out << "};";
    NewLine();
    return true;
}

void QXSGeneratorBase::EmitMemberBlock(const std::vector<std::unique_ptr<QXSVariableDefinitionsNode>>& members)
{
    out << "{";
    ++depth;
    NewLine();
    // Alignment is off while the members are written, since each would otherwise move the output
    // down to its own source line. The earlier setting is saved and put back, not forced to true,
    // so a call made with alignment already off leaves it off.
    const bool aligned = align_lines;
    align_lines = false;
    for (size_t i = 0; i < members.size(); ++i) {
        if (i)
            NewLine();
        EmitVariableDefinitions(members[i].get());
    }
    // Lowered before the last break, so the closing text the caller adds is indented at the outer
    // level.
    --depth;
    align_lines = aligned;
    NewLine();
}

bool QXSGeneratorBase::EmitFunction(QXSFunctionNode* node)
{
    AlignToSource(node);
    // Return type, name and parameter directions come from the function table; the node supplies
    // the index, the parameter list and the body.
    const QXSFunction& function = program->functions[static_cast<size_t>(node->function)];
    out << TypeText(function.return_type) << " " << function.name << "(";
    EmitParameters(node, function);
    out << ")";
    NewLine();
    EmitBlock(node->body.get());
    return true;
}

void QXSGeneratorBase::EmitParameters(QXSFunctionNode* node, const QXSFunction& function)
{
    for (size_t i = 0; i < node->parameters.size(); ++i) {
        if (i)
            out << ", ";
        // The direction list may be shorter than the parameter list; parameters beyond its end
        // count as direction 0.
        const int32_t direction = i < function.parameter_directions.size() ? function.parameter_directions[i] : 0;
        if (direction == QXS_DIRECTION_OUT)
            out << "out ";
        else if (direction == QXS_DIRECTION_INOUT)
            out << "inout ";
        const QXSVariable& parameter = VariableOf(node->parameters[i].variable);
        // Arrays need the element type before the name and the size after it, as in "float a[3]".
        // Without a size expression the brackets stay empty, and an array type with no element
        // type is written whole by the other branch.
        if (parameter.type.IsArray() && parameter.type.Element()) {
            out << TypeText(*parameter.type.Element()) << " " << parameter.generated_name << "[";
            if (node->parameters[i].size)
                EmitExpression(node->parameters[i].size.get());
            out << "]";
        } else {
            out << TypeText(parameter.type) << " " << parameter.generated_name;
        }
        // Called before the next separator is written, so an override that adds a further
        // parameter has to write its own leading comma.
        EmitAfterParameter(parameter);
    }
}

bool QXSGeneratorBase::EmitBlock(QXSBlockStatementNode* node)
{
    AlignToSource(node);
    out << "{";
    ++depth;
    for (const QXSNodePtr& statement : node->statements) {
        NewLine();
        if (!EmitStatement(statement.get()))
            return false;
    }
    --depth;
    NewLine();
    out << "}";
    // Leaves the output at the start of a fresh line, which EmitIf counts on when it writes "else"
    // after a block.
    NewLine();
    return true;
}

bool QXSGeneratorBase::EmitStatement(QXSASTNode* node)
{
    switch (node->kind) {
    case QXS_NODE_BLOCK: return EmitBlock(static_cast<QXSBlockStatementNode*>(node));
    case QXS_NODE_BREAK:
    case QXS_NODE_CONTINUE:
    case QXS_NODE_DISCARD: return EmitControl(node);
    case QXS_NODE_EMPTY_STATEMENT:
    case QXS_NODE_EXPRESSION_STATEMENT: return EmitExpressionStatement(static_cast<QXSExpressionOrEmptyStatementNode*>(node));
    case QXS_NODE_FOR: return EmitFor(static_cast<QXSForStatementNode*>(node));
    case QXS_NODE_IF: return EmitIf(static_cast<QXSIfStatementNode*>(node));
    case QXS_NODE_RETURN: return EmitReturn(static_cast<QXSReturnStatementNode*>(node));
    case QXS_NODE_VARIABLE_DEFINITIONS: return EmitVariableDefinitions(static_cast<QXSVariableDefinitionsNode*>(node));
    default: Fail("code generation fail; unexpected node; compiler error;"); return false;
    }
}

bool QXSGeneratorBase::EmitIf(QXSIfStatementNode* node)
{
    AlignToSource(node);
    out << "if (";
    EmitExpression(node->condition.get());
    out << ")";
    // A block writes its own braces and ends with a line break. A single statement does neither,
    // so it gets one extra level of indentation here and a break after it.
    const bool thenIsBlock = IsBlockOrIf(node->if_true.get(), QXS_NODE_BLOCK);
    if (!thenIsBlock)
        ++depth;
    NewLine();
    EmitStatement(node->if_true.get());
    if (!thenIsBlock) {
        --depth;
        NewLine();
    }
    if (node->if_false) {
        out << "else";
        const bool elseIsBlock = IsBlockOrIf(node->if_false.get(), QXS_NODE_BLOCK);
        const bool elseIsIf = IsBlockOrIf(node->if_false.get(), QXS_NODE_IF);
        // "else if" stays together and keeps the same depth, so a long chain does not drift to the
        // right with each link.
        if (elseIsIf) {
            out << " ";
        } else {
            if (!elseIsBlock)
                ++depth;
            NewLine();
        }
        EmitStatement(node->if_false.get());
        if (elseIsBlock || elseIsIf) {
            NewLine();
        } else {
            --depth;
            NewLine();
        }
    }
    return true;
}

bool QXSGeneratorBase::EmitExpressionStatement(QXSExpressionOrEmptyStatementNode* node)
{
    AlignToSource(node);
    // An empty statement skips the expression and writes just the semicolon. An expression
    // statement whose expression is null fails here, because EmitExpression returns false for
    // null.
    if (node->kind == QXS_NODE_EXPRESSION_STATEMENT && !EmitExpression(node->expression.get()))
        return false;
    out << ";";
    return true;
}

bool QXSGeneratorBase::EmitFor(QXSForStatementNode* node)
{
    AlignToSource(node);
    out << "for (";
    // Both kinds of init statement write their own semicolon, so only an absent one needs it
    // added. With all three parts missing the header reads "for (; ; )".
    if (node->init && node->init->kind == QXS_NODE_VARIABLE_DEFINITIONS)
        EmitVariableDefinitions(static_cast<QXSVariableDefinitionsNode*>(node->init.get()));
    else if (node->init && node->init->kind == QXS_NODE_EXPRESSION_STATEMENT)
        EmitExpressionStatement(static_cast<QXSExpressionOrEmptyStatementNode*>(node->init.get()));
    else
        out << ";";
    out << " ";
    if (node->condition)
        EmitExpression(node->condition.get());
    out << "; ";
    if (node->step)
        EmitExpression(node->step.get());
    out << ")";
    NewLine();
    return EmitStatement(node->body.get());
}

bool QXSGeneratorBase::EmitControl(QXSASTNode* node)
{
    AlignToSource(node);
    // Anything that is neither break nor continue is written as "discard", so the dispatcher must
    // send only those three kinds here.
    out << (node->kind == QXS_NODE_BREAK ? "break" : node->kind == QXS_NODE_CONTINUE ? "continue" : "discard") << ";";
    return true;
}

bool QXSGeneratorBase::EmitReturn(QXSReturnStatementNode* node)
{
    AlignToSource(node);
    out << "return ";
    if (node->value && !EmitExpression(node->value.get()))
        return false;
    out << ";";
    return true;
}

// Ends without a line break because a for header uses it too; other callers add their own.
bool QXSGeneratorBase::EmitVariableDefinitions(QXSVariableDefinitionsNode* node)
{
    AlignToSource(node);
    // Nothing separates the storage qualifier from the type, so StorageQualifierText has to bring
    // its own trailing space.
    out << StorageQualifierText(node->storage) << TypeText(node->type) << " ";
    for (size_t i = 0; i < node->declarators.size(); ++i) {
        QXSDeclarator& declarator = node->declarators[i];
        if (i)
            out << ", ";
        const QXSVariable& variable = VariableOf(declarator.variable);
        out << variable.generated_name;
        // Tested per variable, not on the definition's type, since one definition can mix arrays
        // and plain variables: "float a[2] = {x, y}, b = z;".
        if (variable.type.IsArray()) {
            out << "[";
            if (declarator.size)
                EmitExpression(declarator.size.get());
            out << "]";
        }
        // Also guards the front() call below, which needs at least one initializer.
        if (declarator.initializers.empty())
            continue;
        out << " = ";
        if (variable.type.IsArray()) {
            out << "{";
            for (size_t j = 0; j < declarator.initializers.size(); ++j) {
                if (j)
                    out << ", ";
                EmitExpression(declarator.initializers[j].get());
            }
            out << "}";
        } else {
            EmitExpression(declarator.initializers.front().get());
        }
    }
    EmitAttributes(node->qualifiers, node->qualifier_arguments);
    out << ";";
    return true;
}

// Codes without an argument come first, then those with one, each group in ascending code order
// because the containers are sorted; the order in the source has no effect. A plain code A and a
// code B with argument 0 give " { A, B(0) } ".
void QXSGeneratorBase::EmitAttributes(const std::set<int32_t>& qualifiers, const std::map<int32_t, int32_t>& arguments)
{
    if (qualifiers.empty() && arguments.empty())
        return;
    out << " { ";
    // Shared by both loops, so a comma also appears between the last plain code and the first one
    // with an argument.
    const char* separator = "";
    for (const int32_t code : qualifiers) {
        out << separator << AttributeText(code);
        separator = ", ";
    }
    for (const auto& [code, value] : arguments) {
        out << separator << AttributeText(code) << "(" << value << ")";
        separator = ", ";
    }
    out << " } ";
}

bool QXSGeneratorBase::EmitImageDefinition(QXSImageDefinitionNode* node)
{
    AlignToSource(node);
    const QXSVariable& image = VariableOf(node->variable);
    out << TypeText(image.type) << " " << image.generated_name;
    EmitAttributes(node->qualifiers, node->qualifier_arguments);
    out << ";";
    return true;
}

bool QXSGeneratorBase::EmitNumThreads(QXSNumThreadNode* node)
{
    AlignToSource(node);
    out << "numthreads(" << node->x << ", " << node->y << ", " << node->z << ");";
    NewLine();
    return true;
}

// Null gives false without a message. Parentheses, ternaries and unary operators are written right
// here, while the other kinds go through virtual operations that a target can replace.
bool QXSGeneratorBase::EmitExpression(QXSExpressionNode* node)
{
    if (!node)
        return false;
    // Runs for subexpressions as well, so an expression spread over several source lines is broken
    // at similar places in the output.
    AlignToSource(node);
    switch (node->kind) {
    case QXS_NODE_SUBSCRIPT:
    case QXS_NODE_MEMBER: return EmitSelector(static_cast<QXSSelectorExpressionNode*>(node));
    case QXS_NODE_BINARY: return EmitBinary(static_cast<QXSBinaryExpressionNode*>(node));
    case QXS_NODE_CONSTRUCTOR: return EmitConstructor(static_cast<QXSConstructorExpressionNode*>(node));
    case QXS_NODE_FUNCTION_CALL: return EmitFunctionCall(static_cast<QXSFunctionCallExpressionNode*>(node));
    case QXS_NODE_LITERAL: return EmitLiteral(static_cast<QXSLiteralExpressionNode*>(node));
    case QXS_NODE_PARENTHESIS:
        out << "(";
        EmitExpression(static_cast<QXSParenthesisExpressionNode*>(node)->inner.get());
        out << ")";
        return true;
    case QXS_NODE_POSTFIX: {
        auto* unary = static_cast<QXSUnaryExpressionNode*>(node);
        if (unary->op != QXS_UNARY_INCREMENT && unary->op != QXS_UNARY_DECREMENT)
            return false;
        EmitExpression(unary->operand.get());
        // The trailing space keeps the operator apart from what follows: "i++ +j" and not "i+++j".
        out << (unary->op == QXS_UNARY_INCREMENT ? "++ " : "-- ");
        return true;
    }
    case QXS_NODE_TERNARY: {
        auto* ternary = static_cast<QXSTernaryConditionalExpressionNode*>(node);
        EmitExpression(ternary->condition.get());
        out << " ? ";
        EmitExpression(ternary->if_true.get());
        out << " : ";
        EmitExpression(ternary->if_false.get());
        return true;
    }
    case QXS_NODE_VARIABLE: return EmitVariable(static_cast<QXSVariableExpressionNode*>(node));
    case QXS_NODE_PREFIX: {
        // Indexed by the unary operator code. The leading space matters because binary "+" and "-"
        // are written without spaces: a minus negative b becomes "a- -b", where "a--b" would be a
        // decrement.
        static const char* const kPrefixes[] = {" +", " -", " ++", " --", " !"};
        auto* unary = static_cast<QXSUnaryExpressionNode*>(node);
        if (unary->op < QXS_UNARY_PLUS || unary->op > QXS_UNARY_NOT)
            return false;
        out << kPrefixes[unary->op];
        EmitExpression(unary->operand.get());
        return true;
    }
    default: Fail("code generation fail; unexpected node; compiler error;"); return false;
    }
}

bool QXSGeneratorBase::EmitSelector(QXSSelectorExpressionNode* node)
{
    EmitExpression(node->base.get());
    if (node->kind == QXS_NODE_SUBSCRIPT) {
        out << "[";
        EmitExpression(node->index.get());
        out << "]";
    } else {
        out << "." << node->member;
    }
    return true;
}

// Adds no parentheses of its own. Grouping survives only through parenthesis nodes, so code that
// builds a product over a sum must wrap the sum in one, or "(a+b)*c" would come out as "a+b*c".
bool QXSGeneratorBase::EmitBinary(QXSBinaryExpressionNode* node)
{
    EmitExpression(node->left.get());
    out << QXSBinaryOperatorText(node->op);
    EmitExpression(node->right.get());
    return true;
}

bool QXSGeneratorBase::EmitVariable(QXSVariableExpressionNode* node)
{
    // The same table field is written where the variable is defined, so definition and uses agree
    // as long as names are changed in the table.
    out << VariableOf(node->variable).generated_name;
    return true;
}

void QXSGeneratorBase::EmitArguments(const QXSExpressionList& arguments)
{
    out << "(";
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i)
            out << ",";
        EmitExpression(arguments[i].get());
    }
    out << ")";
}

bool QXSGeneratorBase::EmitConstructor(QXSConstructorExpressionNode* node)
{
    out << TypeText(node->constructed_type);
    EmitArguments(node->arguments);
    return true;
}

bool QXSGeneratorBase::EmitFunctionCall(QXSFunctionCallExpressionNode* node)
{
    // Calls carry the function's name as text, while EmitFunction takes it from the function
    // table; renaming a function means changing both.
    out << node->name;
    EmitArguments(node->arguments);
    return true;
}

// The spelling in text wins over the stored value, so changing integer_value has no effect while
// text is set. An unsigned literal without a spelling gets the suffix here: 3 becomes "3u". Types
// other than these four return false without a message.
bool QXSGeneratorBase::EmitLiteral(QXSLiteralExpressionNode* node)
{
    switch (node->type.kind) {
    case QXS_TYPE_FLOAT: EmitFloatLiteral(node, false); return true;
    case QXS_TYPE_INT:
        if (!node->text.empty())
            out << node->text;
        else
            out << node->integer_value;
        return true;
    case QXS_TYPE_UINT:
        if (!node->text.empty())
            out << node->text;
        else
            out << node->integer_value << "u";
        return true;
    case QXS_TYPE_BOOL: out << (node->bool_value ? "true" : "false"); return true;
    default: return false;
    }
}

void QXSGeneratorBase::EmitFloatLiteral(QXSLiteralExpressionNode* node, bool plain)
{
    // The "h" suffix is dropped when the caller asks for plain output, for full precision, or when
    // the program forces high precision. "1.5h" then becomes "1.5". Otherwise a spelling is kept
    // unchanged, and only a literal without one has "h" appended.
    const bool dropSuffix = plain || node->type.precision == QXS_PRECISION_FULL || program->force_highp;
    if (!node->text.empty()) {
        if (dropSuffix && node->text.back() == 'h')
            out << node->text.substr(0, node->text.size() - 1);
        else
            out << node->text;
        return;
    }
    out << node->float_value;
    if (!dropSuffix)
        out << "h";
}

std::string QXSGeneratorBase::TypeText(const QXSType& type)
{
    return program->TypeText(type);
}

std::string QXSGeneratorBase::StorageQualifierText(int32_t code)
{
    return QXSStorageQualifierText(code);
}

// The default takes names from the image qualifier table, for variable definitions as well as
// images, since EmitAttributes serves both.
std::string QXSGeneratorBase::AttributeText(int32_t code)
{
    return QXSImageQualifierText(code);
}
