// Expressions: the level cascade, operators by binding level, and the primaries.
#include "parse_guard.h"

namespace {

// Pairs a token kind with the operator code stored in the node. The assignment table and the
// prefix table in ParseUnary share it and are scanned with Accept, so a token belongs in a table
// just once.
struct OperatorEntry
{
    int32_t token;
    int32_t code;
};

constexpr OperatorEntry kAssignmentOperators[] = {
    {QXS_TOKEN_ASSIGN, QXS_OP_ASSIGN},
    {QXS_TOKEN_PLUS_ASSIGN, QXS_OP_ADD_ASSIGN},
    {QXS_TOKEN_MINUS_ASSIGN, QXS_OP_SUB_ASSIGN},
    {QXS_TOKEN_STAR_ASSIGN, QXS_OP_MUL_ASSIGN},
    {QXS_TOKEN_SLASH_ASSIGN, QXS_OP_DIV_ASSIGN},
    {QXS_TOKEN_SHIFT_LEFT_ASSIGN, QXS_OP_SHIFT_LEFT_ASSIGN},
    {QXS_TOKEN_SHIFT_RIGHT_ASSIGN, QXS_OP_SHIFT_RIGHT_ASSIGN},
};

// Adds a binding level to the pair. A higher level binds tighter, so * at 11 groups before + at
// 10, and operators of equal level group from the left.
struct BinaryEntry
{
    int32_t token;
    int32_t code;
    int32_t level;
};

// The levels must stay within 3 to 11, the range that ParseExpression starts at ParseBinary.
// Assignment and the ternary sit below it, prefix, postfix and primary expressions above.
constexpr BinaryEntry kBinaryOperators[] = {
    {QXS_TOKEN_OR, QXS_OP_OR, 3},
    {QXS_TOKEN_AND, QXS_OP_AND, 4},
    {QXS_TOKEN_BIT_OR, QXS_OP_BIT_OR, 5},
    {QXS_TOKEN_BIT_AND, QXS_OP_BIT_AND, 6},
    {QXS_TOKEN_EQUAL, QXS_OP_EQUAL, 7},
    {QXS_TOKEN_NOT_EQUAL, QXS_OP_NOT_EQUAL, 7},
    {QXS_TOKEN_LESS, QXS_OP_LESS, 8},
    {QXS_TOKEN_GREATER, QXS_OP_GREATER, 8},
    {QXS_TOKEN_LESS_EQUAL, QXS_OP_LESS_EQUAL, 8},
    {QXS_TOKEN_GREATER_EQUAL, QXS_OP_GREATER_EQUAL, 8},
    {QXS_TOKEN_SHIFT_LEFT, QXS_OP_SHIFT_LEFT, 9},
    {QXS_TOKEN_SHIFT_RIGHT, QXS_OP_SHIFT_RIGHT, 9},
    {QXS_TOKEN_PLUS, QXS_OP_ADD, 10},
    {QXS_TOKEN_MINUS, QXS_OP_SUB, 10},
    {QXS_TOKEN_STAR, QXS_OP_MUL, 11},
    {QXS_TOKEN_SLASH, QXS_OP_DIV, 11},
    {QXS_TOKEN_PERCENT, QXS_OP_MOD, 11},
};

// The binary operator of the token at that level, or nullptr.
const BinaryEntry* FindBinaryOperator(int32_t token, int32_t level)
{
    for (const BinaryEntry& entry : kBinaryOperators) {
        if (entry.token == token && entry.level == level)
            return &entry;
    }
    return nullptr;
}

template <typename Node>
void SetPosition(Node& node, const QXSToken& token)
{
    node.line = static_cast<int32_t>(token.line);
    node.column = static_cast<int32_t>(token.column);
}

void CopyPosition(QXSASTNode& node, const QXSASTNode& from)
{
    node.line = from.line;
    node.column = from.column;
}

}  // namespace

// Records a root by raw pointer while the tree keeps ownership. Moving the owning pointer into a
// parent node later does not change the address.
void QXSAnalyzer::AddExpressionRoot(QXSExpressionNode* node)
{
    program->expression_roots.push_back(node);
}

// Parses an expression whose operators bind at least as tightly as level, or returns nullptr when
// no alternative fits. The level picks the first alternative, and each failure moves on to the
// next one, down to a plain variable. Productions that begin with an operand ask for it at a
// higher level than their own, which keeps the recursion from looping on the same token.
QXSExpressionPtr QXSAnalyzer::ParseExpression(int32_t level)
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    // Assignment, ternary and binary parsing all reach the same operand at the same cursor, so
    // without this table a failure would be worked out again on each way down, and nesting would
    // multiply the work. The stored messages are replayed so that the diagnostics match those of a
    // real attempt.
    if (const FailedExpression* failed = FindFailedExpression(level)) {
        QXSMessageList& messages = CurrentAlternative().messages;
        messages.insert(messages.end(), failed->messages.begin(), failed->messages.end());
        return nullptr;
    }
    const uint32_t start = cursor;
    // Counted before MarkAlternatives, so that RememberFailedExpression can later cut out just the
    // messages that this attempt added.
    const size_t firstMessage = CurrentAlternative().messages.size();
    MarkAlternatives();

    // This is the order of attempts. Variable has to stay last, because it accepts any identifier
    // and would hide a constructor or call that begins with the same name.
    enum Entry { Assignment, Ternary, Binary, Unary, Postfix, Parenthesis, Literal, Constructor, Call, Variable, EntryCount };
    // A level above 14 leaves this at EntryCount, so nothing is tried and the parse fails.
    Entry first = EntryCount;
    if (level <= 1)
        first = Assignment;
    else if (level == 2)
        first = Ternary;
    else if (level <= 11)
        first = Binary;
    else if (level == 12)
        first = Unary;
    else if (level == 13)
        first = Postfix;
    else if (level == 14)
        first = Parenthesis;

    // A failed alternative must leave the cursor where it found it, since the next one starts at
    // the same token. In "a = )" the assignment fails on its right side, the ternary then yields a
    // alone, and the = is left for the caller to refuse.
    for (int32_t entry = first; entry < EntryCount; ++entry) {
        BeginAlternative();
        QXSExpressionPtr result;
        switch (entry) {
        case Assignment: result = ParseAssignment(); break;
        case Ternary: result = ParseTernary(); break;
        case Binary: result = ParseBinary(level); break;
        case Unary: result = ParseUnary(); break;
        case Postfix: result = ParsePostfix(); break;
        case Parenthesis: result = ParseParenthesis(); break;
        case Literal: result = ParseLiteral(); break;
        case Constructor: result = ParseConstructor(); break;
        case Call: result = ParseFunctionCall(); break;
        default: result = ParseVariable(); break;
        }
        if (result) {
            // One node can be recorded more than once. A plain a is recorded at level 3 as a
            // binary result, passes through the ternary, and is recorded again at level 0 as an
            // assignment result, so readers of the list must expect duplicates.
            if (entry == Assignment || entry == Binary)
                AddExpressionRoot(result.get());
            AcceptAlternative();
            return guard.Commit(std::move(result));
        }
    }
    RejectAlternatives();
    // Has to follow RejectAlternatives, so that the messages are read from the list in which
    // firstMessage was counted.
    RememberFailedExpression(level, start, firstMessage);
    return nullptr;
}

// A remembered failure may be reused only while names resolve as they did before, and this value
// stands for that condition. The shifts keep the three parts in separate bits while the version
// stays below 2^40 and there are fewer than 4096 functions.
uint64_t QXSAnalyzer::SymbolState() const
{
    // Functions and structs are only added, when their whole definition is committed.
    return scopes.Version() ^ (program->functions.size() << 40) ^ (program->structs.size() << 52);
}

// The key holds the cursor above four bits of level, so level must lie within 0 to 15; cursor 5 at
// level 3 gives 83. An entry from another symbol state is ignored, because a name unknown then may
// resolve now. The result points into failed_parses, so use it before the table changes.
const QXSAnalyzer::FailedExpression* QXSAnalyzer::FindFailedExpression(int32_t level) const
{
    const auto found = failed_parses.find(static_cast<uint64_t>(cursor) << 4 | static_cast<uint64_t>(level));
    if (found == failed_parses.end() || found->second.symbols != SymbolState())
        return nullptr;
    return &found->second;
}

// Writes over an older entry with the same key, which is how one with an outdated symbol state
// gets replaced. Successful parses are not stored.
void QXSAnalyzer::RememberFailedExpression(int32_t level, uint32_t cursorAtStart, size_t firstMessage)
{
    // Past a parse bound every production fails anyway, and the failure says nothing about the text.
    if (parse_limit_hit)
        return;
    const QXSMessageList& messages = CurrentAlternative().messages;
    FailedExpression& failed = failed_parses[static_cast<uint64_t>(cursorAtStart) << 4 | static_cast<uint64_t>(level)];
    failed.symbols = SymbolState();
    failed.messages.assign(messages.begin() + static_cast<std::ptrdiff_t>(firstMessage), messages.end());
}

QXSExpressionPtr QXSAnalyzer::ParseAssignment()
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    QXSExpressionPtr left = ParseExpression(2);
    if (!left)
        return nullptr;
    // Binary results have levels up to 11 and cannot be assigned to. For "a + b = c" the sum is
    // returned and the = stays unread.
    if (left->level < 12)
        return guard.Commit(std::move(left));
    for (const OperatorEntry& entry : kAssignmentOperators) {
        if (!Accept(entry.token))
            continue;
        // Level 0 lets the right side be an assignment itself, so "a = b = c" becomes a = (b = c).
        QXSExpressionPtr right = ParseExpression(0);
        if (!right)
            return nullptr;
        auto node = std::make_unique<QXSBinaryExpressionNode>();
        node->op = entry.code;
        SetPosition(*node, Previous());
        node->left = std::move(left);
        node->right = std::move(right);
        return guard.Commit<QXSExpressionPtr>(std::move(node));
    }
    return guard.Commit(std::move(left));
}

// Without a question mark the condition is handed back unchanged, so this also serves as the way
// from assignment down to the binary operators. Both branches are parsed at level 1, and "a ? b :
// c ? d : e" therefore nests the second ternary in the false branch.
QXSExpressionPtr QXSAnalyzer::ParseTernary()
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    QXSExpressionPtr condition = ParseExpression(3);
    if (!condition)
        return nullptr;
    if (!Accept(QXS_TOKEN_QUESTION))
        return guard.Commit(std::move(condition));
    auto node = std::make_unique<QXSTernaryConditionalExpressionNode>();
    // Must come before the condition is moved into the node.
    CopyPosition(*node, *condition);
    node->condition = std::move(condition);
    node->if_true = ParseExpression(1);
    if (!node->if_true || !Accept(QXS_TOKEN_COLON))
        return nullptr;
    node->if_false = ParseExpression(1);
    if (!node->if_false)
        return nullptr;
    return guard.Commit<QXSExpressionPtr>(std::move(node));
}

// Builds left-grouped trees in a loop instead of recursing once per level. With "a - b - c" the
// first pass takes b at level 11 and makes (a - b) at level 10; the second pass finds the next
// minus at level 10 and makes that node its left side.
QXSExpressionPtr QXSAnalyzer::ParseBinary(int32_t startLevel)
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    QXSExpressionPtr left = ParseExpression(12);
    if (!left)
        return nullptr;
    int32_t bindingLevel = left->level;
    bool extended = true;
    while (extended) {
        extended = false;
        // Once a node of some level is built, only operators of that level or looser may extend
        // it. In "a + b * )" the right side falls back to b, and the bound of 10 keeps the * from
        // being applied to the whole sum.
        for (int32_t level = startLevel; level <= bindingLevel; ++level) {
            const BinaryEntry* entry = FindBinaryOperator(Current().kind, level);
            if (!entry)
                continue;
            // Copied, because the position is needed after the right side has moved the cursor on.
            const QXSToken operatorToken = Current();
            Accept(entry->token);
            QXSExpressionPtr right = ParseExpression(level + 1);
            if (!right)
                return nullptr;
            auto node = std::make_unique<QXSBinaryExpressionNode>();
            node->level = level;
            node->op = entry->code;
            SetPosition(*node, operatorToken);
            node->left = std::move(left);
            node->right = std::move(right);
            left = std::move(node);
            bindingLevel = level;
            extended = true;
            break;
        }
    }
    return guard.Commit(std::move(left));
}

QXSExpressionPtr QXSAnalyzer::ParseUnary()
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    static constexpr OperatorEntry kPrefixOperators[] = {
        {QXS_TOKEN_MINUS, QXS_UNARY_MINUS},         {QXS_TOKEN_PLUS, QXS_UNARY_PLUS},
        {QXS_TOKEN_INCREMENT, QXS_UNARY_INCREMENT}, {QXS_TOKEN_DECREMENT, QXS_UNARY_DECREMENT},
        {QXS_TOKEN_NOT, QXS_UNARY_NOT},
    };
    for (const OperatorEntry& entry : kPrefixOperators) {
        if (!Accept(entry.token))
            continue;
        auto node = std::make_unique<QXSUnaryExpressionNode>();
        node->kind = QXS_NODE_PREFIX;
        node->level = 12;
        node->op = entry.code;
        // Level 12 again, so prefix operators can be stacked: "-!a" negates the result of !a.
        node->operand = ParseExpression(12);
        if (!node->operand)
            return nullptr;
        SetPosition(*node, Previous());
        return guard.Commit<QXSExpressionPtr>(std::move(node));
    }
    return nullptr;
}

// Wraps the base once for each suffix, so the last suffix ends up outermost: "a.b[0]++" becomes a
// member, a subscript around it and an increment around both. Each wrapper takes the position of
// its base.
QXSExpressionPtr QXSAnalyzer::ParsePostfix()
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    QXSExpressionPtr base = ParseExpression(14);
    if (!base)
        return nullptr;
    while (true) {
        if (Accept(QXS_TOKEN_DOT)) {
            if (!Is(QXS_TOKEN_IDENTIFIER))
                return nullptr;
            auto node = std::make_unique<QXSSelectorExpressionNode>();
            node->kind = QXS_NODE_MEMBER;
            // The member name is kept as text and is not checked against the base type here. It
            // has to be read before Accept moves on.
            node->member = Current().text;
            Accept(QXS_TOKEN_IDENTIFIER);
            CopyPosition(*node, *base);
            node->base = std::move(base);
            base = std::move(node);
        } else if (Accept(QXS_TOKEN_LBRACKET)) {
            auto node = std::make_unique<QXSSelectorExpressionNode>();
            node->kind = QXS_NODE_SUBSCRIPT;
            node->index = ParseExpression(0);
            if (!node->index || !Accept(QXS_TOKEN_RBRACKET))
                return nullptr;
            CopyPosition(*node, *base);
            node->base = std::move(base);
            base = std::move(node);
        } else if (Is(QXS_TOKEN_INCREMENT) || Is(QXS_TOKEN_DECREMENT)) {
            auto node = std::make_unique<QXSUnaryExpressionNode>();
            node->kind = QXS_NODE_POSTFIX;
            node->level = 12;
            node->op = Is(QXS_TOKEN_INCREMENT) ? QXS_UNARY_INCREMENT : QXS_UNARY_DECREMENT;
            Accept(Current().kind);
            CopyPosition(*node, *base);
            node->operand = std::move(base);
            base = std::move(node);
        } else {
            break;
        }
    }
    return guard.Commit(std::move(base));
}

// Keeps a node of its own around the inner expression. If "(a + b) * c" returned the bare sum, its
// level of 10 would stop ParseBinary from taking the * at 11.
QXSExpressionPtr QXSAnalyzer::ParseParenthesis()
{
    QXSParseGuard guard(*this);
    if (guard.Refused() || !Accept(QXS_TOKEN_LPAREN))
        return nullptr;
    auto node = std::make_unique<QXSParenthesisExpressionNode>();
    node->inner = ParseExpression(0);
    if (!node->inner)
        return nullptr;
    if (!Accept(QXS_TOKEN_RPAREN)) {
        ReportUnexpectedToken();
        return nullptr;
    }
    return guard.Commit<QXSExpressionPtr>(std::move(node));
}

// Numeric literals keep their source text, and the integer kinds also their value; true and false
// set only bool_value. The token is held by reference, so everything is read from it before
// Accept.
QXSExpressionPtr QXSAnalyzer::ParseLiteral()
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    const QXSToken& token = Current();
    QXSType type;
    switch (token.kind) {
    case QXS_TOKEN_FLOAT_LITERAL: type = QXSType(QXS_TYPE_FLOAT, QXS_PRECISION_FULL); break;
    case QXS_TOKEN_HALF_LITERAL: type = QXSType(QXS_TYPE_FLOAT, QXS_PRECISION_HALF); break;
    case QXS_TOKEN_INT_LITERAL: type = QXSType(QXS_TYPE_INT, QXS_PRECISION_FULL); break;
    case QXS_TOKEN_UINT_LITERAL: type = QXSType(QXS_TYPE_UINT, QXS_PRECISION_FULL); break;
    case QXS_TOKEN_TRUE:
    case QXS_TOKEN_FALSE: type = QXSType(QXS_TYPE_BOOL, QXS_PRECISION_NONE); break;
    default: return nullptr;
    }
    auto node = std::make_unique<QXSLiteralExpressionNode>();
    node->type = std::move(type);
    node->bool_value = token.kind == QXS_TOKEN_TRUE;
    if (token.kind == QXS_TOKEN_INT_LITERAL || token.kind == QXS_TOKEN_UINT_LITERAL)
        node->integer_value = token.integer_value;
    if (token.kind != QXS_TOKEN_TRUE && token.kind != QXS_TOKEN_FALSE)
        node->text = token.text;
    node->constant = true;
    SetPosition(*node, token);
    Accept(token.kind);
    return guard.Commit<QXSExpressionPtr>(std::move(node));
}

// Has the same shape as a call and is told apart by whether the name resolves to a type. At least
// one argument is required, so empty parentheses fail here.
QXSExpressionPtr QXSAnalyzer::ParseConstructor()
{
    QXSParseGuard guard(*this);
    if (guard.Refused() || !Is(QXS_TOKEN_IDENTIFIER))
        return nullptr;
    const QXSToken typeToken = Current();
    auto node = std::make_unique<QXSConstructorExpressionNode>();
    if (!ResolveTypeName(typeToken.text, node->constructed_type)) {
        ReportUnknownType(typeToken);
        return nullptr;
    }
    Accept(QXS_TOKEN_IDENTIFIER);
    if (!Accept(QXS_TOKEN_LPAREN))
        return nullptr;
    do {
        QXSExpressionPtr argument = ParseExpression(0);
        if (!argument)
            return nullptr;
        node->arguments.push_back(std::move(argument));
    } while (Accept(QXS_TOKEN_COMMA));
    if (!Accept(QXS_TOKEN_RPAREN))
        return nullptr;
    SetPosition(*node, typeToken);
    return guard.Commit<QXSExpressionPtr>(std::move(node));
}

// Accepts an empty argument list, unlike a constructor. The name is checked only after the closing
// parenthesis, and no overload is chosen at this point.
QXSExpressionPtr QXSAnalyzer::ParseFunctionCall()
{
    QXSParseGuard guard(*this);
    if (guard.Refused() || !Is(QXS_TOKEN_IDENTIFIER))
        return nullptr;
    const QXSToken nameToken = Current();
    Accept(QXS_TOKEN_IDENTIFIER);
    if (!Accept(QXS_TOKEN_LPAREN))
        return nullptr;
    auto node = std::make_unique<QXSFunctionCallExpressionNode>();
    if (!Accept(QXS_TOKEN_RPAREN)) {
        while (true) {
            QXSExpressionPtr argument = ParseExpression(0);
            if (!argument)
                return nullptr;
            node->arguments.push_back(std::move(argument));
            if (Accept(QXS_TOKEN_COMMA))
                continue;
            if (Accept(QXS_TOKEN_RPAREN))
                break;
            ReportUnexpectedToken();
            return nullptr;
        }
    }
    if (!HasFunction(nameToken.text)) {
        ReportUndeclaredIdentifier(nameToken);
        return nullptr;
    }
    node->name = nameToken.text;
    SetPosition(*node, nameToken);
    return guard.Commit<QXSExpressionPtr>(std::move(node));
}

// An undeclared name is reported but still yields a node, so parsing can go on behind it. In that
// case variable keeps its initial value.
QXSExpressionPtr QXSAnalyzer::ParseVariable()
{
    QXSParseGuard guard(*this);
    if (guard.Refused() || !Is(QXS_TOKEN_IDENTIFIER))
        return nullptr;
    const QXSToken nameToken = Current();
    Accept(QXS_TOKEN_IDENTIFIER);
    auto node = std::make_unique<QXSVariableExpressionNode>();
    const int32_t index = LookupVariable(nameToken.text);
    if (index >= 0) {
        node->variable = index;
        program->variables[index].used = true;
    } else {
        ReportUndeclaredIdentifier(nameToken);
    }
    SetPosition(*node, nameToken);
    return guard.Commit<QXSExpressionPtr>(std::move(node));
}

// Returns an index into program->variables; ParseVariable takes a negative one as not found.
int32_t QXSAnalyzer::LookupVariable(const std::string& name) const
{
    return scopes.Lookup(name);
}

// One overload of that name is enough; argument count and types play no part.
bool QXSAnalyzer::HasFunction(const std::string& name)
{
    return !function_table.Overloads(program->functions, name).empty();
}
