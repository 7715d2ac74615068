// Statements and blocks.
#include "parse_guard.h"

namespace {

template <typename Node>
void SetPosition(Node& node, const QXSToken& token)
{
    node.line = static_cast<int32_t>(token.line);
    node.column = static_cast<int32_t>(token.column);
}

}  // namespace

// Tries the statement forms in turn, each in an alternative of its own, and keeps the first that
// succeeds. The forms begin with different tokens, so the order decides which messages are
// gathered rather than which form wins.
QXSNodePtr QXSAnalyzer::ParseStatement()
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    MarkAlternatives();
    QXSNodePtr node;
    BeginAlternative();
    node = ParseBlock();
    if (!node) {
        BeginAlternative();
        node = ParseExpressionStatement();
    }
    if (!node) {
        BeginAlternative();
        node = ParseIf();
    }
    if (!node) {
        BeginAlternative();
        node = ParseFor();
    }
    if (!node) {
        BeginAlternative();
        node = ParseControlStatement();
    }
    if (!node) {
        BeginAlternative();
        node = ParseReturn();
    }
    if (!node) {
        RejectAlternatives();
        return nullptr;
    }
    AcceptAlternative();
    return guard.Commit(std::move(node));
}

// Reads items until the closing brace. At the end of the input neither a definition nor a
// statement can be parsed, so the loop ends with a failure instead of running on.
std::unique_ptr<QXSBlockStatementNode> QXSAnalyzer::ParseBlock()
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    // Built before the scope is opened. No return path closes the scope by hand; that is left to
    // this object.
    QXSScopeCut scope(scopes);
    scopes.Open();

    const QXSToken braceToken = Current();
    if (!Accept(QXS_TOKEN_LBRACE))
        return nullptr;
    auto node = std::make_unique<QXSBlockStatementNode>();
    SetPosition(*node, braceToken);
    while (!Accept(QXS_TOKEN_RBRACE)) {
        // Each item gets its own set of alternatives, settled before the next item starts.
        // Definitions go first, as they and expressions can both begin with an identifier.
        MarkAlternatives();
        BeginAlternative();
        QXSNodePtr item = ParseVariableDefinitions(false);
        if (!item) {
            BeginAlternative();
            item = ParseStatement();
        }
        if (!item) {
            RejectAlternatives();
            return nullptr;
        }
        AcceptAlternative();
        node->statements.push_back(std::move(item));
    }
    return guard.Commit(std::move(node));
}

// A lone semicolon gives an empty statement whose expression stays null, so readers must look at
// kind first.
std::unique_ptr<QXSExpressionOrEmptyStatementNode> QXSAnalyzer::ParseExpressionStatement()
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    auto node = std::make_unique<QXSExpressionOrEmptyStatementNode>();
    if (Accept(QXS_TOKEN_SEMICOLON)) {
        node->kind = QXS_NODE_EMPTY_STATEMENT;
        return guard.Commit(std::move(node));
    }
    node->kind = QXS_NODE_EXPRESSION_STATEMENT;
    node->expression = ParseExpression(0);
    if (!node->expression || !Accept(QXS_TOKEN_SEMICOLON))
        return nullptr;
    return guard.Commit(std::move(node));
}

std::unique_ptr<QXSIfStatementNode> QXSAnalyzer::ParseIf()
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    const QXSToken ifToken = Current();
    if (!Accept(QXS_TOKEN_IF) || !Accept(QXS_TOKEN_LPAREN))
        return nullptr;
    auto node = std::make_unique<QXSIfStatementNode>();
    SetPosition(*node, ifToken);
    node->condition = ParseExpression(0);
    if (!node->condition || !Accept(QXS_TOKEN_RPAREN))
        return nullptr;
    node->if_true = ParseStatement();
    if (!node->if_true)
        return nullptr;
    // The innermost if takes the else, because the nested ParseStatement sees it first: in "if (a)
    // if (b) x; else y;" it belongs to b. Without an else, if_false stays null.
    if (Accept(QXS_TOKEN_ELSE)) {
        node->if_false = ParseStatement();
        if (!node->if_false)
            return nullptr;
    }
    return guard.Commit(std::move(node));
}

// Parses an optional [loop] mark, the three header parts and the body. Each header part may be
// left out and is then null in the node.
std::unique_ptr<QXSForStatementNode> QXSAnalyzer::ParseFor()
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    // This scope spans the header and the body, so a variable defined in the first part is visible
    // in the condition, the step and the body.
    QXSScopeCut scope(scopes);
    scopes.Open();

    auto node = std::make_unique<QXSForStatementNode>();
    if (Accept(QXS_TOKEN_LBRACKET)) {
        if (!Is(QXS_TOKEN_IDENTIFIER))
            return nullptr;
        // The word is compared as text because it arrives as an ordinary identifier. Any other
        // word in the brackets is reported and ends the parse.
        if (Current().text != "loop") {
            ReportUnexpectedToken();
            return nullptr;
        }
        Accept(QXS_TOKEN_IDENTIFIER);
        node->loop = true;
        if (!Accept(QXS_TOKEN_RBRACKET))
            return nullptr;
    }
    const QXSToken forToken = Current();
    if (!Accept(QXS_TOKEN_FOR) || !Accept(QXS_TOKEN_LPAREN))
        return nullptr;
    SetPosition(*node, forToken);

    // Either form of the first part has to consume its own semicolon, since the condition is read
    // straight after it. For an empty first part this Accept does so.
    if (!Accept(QXS_TOKEN_SEMICOLON)) {
        MarkAlternatives();
        BeginAlternative();
        node->init = ParseVariableDefinitions(false);
        if (!node->init) {
            BeginAlternative();
            node->init = ParseExpressionStatement();
        }
        if (!node->init) {
            RejectAlternatives();
            return nullptr;
        }
        AcceptAlternative();
    }
    if (!Is(QXS_TOKEN_SEMICOLON)) {
        node->condition = ParseExpression(0);
        if (!node->condition)
            return nullptr;
    }
    if (!Accept(QXS_TOKEN_SEMICOLON))
        return nullptr;
    // The step has no semicolon behind it, so it is parsed as a bare expression and not as a
    // statement.
    if (!Is(QXS_TOKEN_RPAREN)) {
        node->step = ParseExpression(0);
        if (!node->step)
            return nullptr;
    }
    if (!Accept(QXS_TOKEN_RPAREN))
        return nullptr;
    node->body = ParseStatement();
    if (!node->body)
        return nullptr;
    return guard.Commit(std::move(node));
}

// Reports an unexpected token when no keyword matches, which also happens when ParseStatement is
// merely probing on its way to ParseReturn.
std::unique_ptr<QXSControlStatementNode> QXSAnalyzer::ParseControlStatement()
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    auto node = std::make_unique<QXSControlStatementNode>();
    if (Accept(QXS_TOKEN_BREAK)) {
        node->kind = QXS_NODE_BREAK;
    } else if (Accept(QXS_TOKEN_CONTINUE)) {
        node->kind = QXS_NODE_CONTINUE;
    } else if (Accept(QXS_TOKEN_DISCARD)) {
        node->kind = QXS_NODE_DISCARD;
        // Set on the program as a whole, not on the function being parsed.
        program->uses_discard = true;
    } else {
        ReportUnexpectedToken();
        return nullptr;
    }
    if (!Accept(QXS_TOKEN_SEMICOLON))
        return nullptr;
    return guard.Commit(std::move(node));
}

// A bare return leaves value null. Whether a value fits the function's return type is not checked
// here.
std::unique_ptr<QXSReturnStatementNode> QXSAnalyzer::ParseReturn()
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    const QXSToken returnToken = Current();
    if (!Accept(QXS_TOKEN_RETURN))
        return nullptr;
    auto node = std::make_unique<QXSReturnStatementNode>();
    SetPosition(*node, returnToken);
    if (!Is(QXS_TOKEN_SEMICOLON)) {
        node->value = ParseExpression(0);
        if (!node->value)
            return nullptr;
    }
    if (!Accept(QXS_TOKEN_SEMICOLON))
        return nullptr;
    return guard.Commit(std::move(node));
}
