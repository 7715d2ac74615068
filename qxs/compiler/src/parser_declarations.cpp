// Top-level declarations, variable definitions, types and qualifiers.
#include "parse_guard.h"

// Matching and consuming are one step, and a mismatch leaves the cursor alone, so callers can
// chain tests with ||. The end token matches without being passed, so accepting it repeatedly does
// not run off the list.
bool QXSTokenIterator::Accept(int32_t kind)
{
    if (Current().kind != kind)
        return false;
    if (Current().kind != QXS_TOKEN_END)
        ++cursor;
    return true;
}

// Each round offers the next declaration to the productions in turn and keeps the first node that
// comes back. A failed production has been rewound by its guard, so the next one starts at the
// same token. The first declaration that fits nothing ends the parse. A source holding only the
// end token gives an empty root and succeeds.
bool QXSAnalyzer::ParseProgram()
{
    BeginAlternative();
    // The work allowed grows linearly with the token count, so retried alternatives cannot make a
    // short source parse without bound.
    max_production_runs = kBaseProductionRuns + kProductionRunsPerToken * tokens->size();
    program->root = std::make_unique<QXSProgramNode>();
    scopes.Open();

    bool parsed = true;
    while (!Accept(QXS_TOKEN_END)) {
        // The parse never returns before an accepted declaration, so failures remembered there are dead.
        if (!failed_parses.empty())
            failed_parses.clear();
        deepest_failure.recorded = false;
        MarkAlternatives();
        QXSNodePtr node;
        BeginAlternative();
        // Definitions go first although a function also begins with a type and a name: at the
        // opening parenthesis they give up without a message, and ParseFunction reads the same
        // tokens again.
        node = ParseVariableDefinitions(true);
        if (!node) {
            BeginAlternative();
            node = ParseFunction();
        }
        if (!node) {
            BeginAlternative();
            node = ParseImageDefinition();
        }
        if (!node) {
            BeginAlternative();
            node = ParseStructDefinition();
        }
        // In other stages numthreads is not tried, so such a declaration ends the parse as a
        // failure.
        if (!node && stage == 5) {
            BeginAlternative();
            node = ParseNumThreads();
        }
        if (node) {
            program->root->declarations.push_back(std::move(node));
            AcceptAlternative();
            continue;
        }
        BeginAlternative();
        // This one sets a flag and makes no node, so it stands apart from the node path above and
        // adds nothing to the root.
        if (ParseForceHighp()) {
            AcceptAlternative();
            continue;
        }
        QXSMessageList& programMessages = alternatives[marks.back()].messages;
        const size_t firstAdded = programMessages.size();
        const DeepestFailure inner = std::move(deepest_failure);
        const uint32_t reach = RejectAlternatives();
        // The failure that got further supplies the messages: with inner.reach 40 against reach 25
        // the inner ones replace those just added, while on a tie the added ones stay. After a
        // limit hit there is no swap, since the limit gets its own message below.
        if (inner.recorded && inner.reach > reach && !parse_limit_hit) {
            programMessages.resize(firstAdded);
            programMessages.insert(programMessages.end(), inner.messages.begin(), inner.messages.end());
        }
        parsed = false;
        break;
    }

    // Once the limit is hit, new productions fail as if the text did not match, so the cause is
    // stated here, once, at the position of the first hit. The result is false even if the loop
    // itself ended normally.
    if (parse_limit_hit) {
        Report(QXS_ERROR, parse_limit_line, parse_limit_column,
               "parse limit exceeded at: " + std::to_string(parse_limit_line) + ":" + std::to_string(parse_limit_column) +
                   (parse_limit_depth ? "; source nested too deeply" : "; source too ambiguous"));
        return false;
    }
    return parsed;
}

// Reads one definition with its comma-separated names up to the semicolon. Storage keywords are
// looked for only when global is set; otherwise, as for struct members, just const is known. Names
// are declared and variables added as they are read, so a later failure has to undo both: the
// guard cuts the tables and fail cuts the scopes.
std::unique_ptr<QXSVariableDefinitionsNode> QXSAnalyzer::ParseVariableDefinitions(bool global)
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    const size_t scopeLength = scopes.Size();
    auto fail = [this, scopeLength]() {
        scopes.Truncate(scopeLength);
        return nullptr;
    };

    // The node is made once a type and a name follow: most statements tried here are no definitions.
    int32_t storage = QXS_STORAGE_NONE;
    // Stays false for shared, const and plain definitions, where a qualifier list before the
    // semicolon then makes the production fail.
    bool qualifierListAllowed = false;
    if (global) {
        if (Accept(QXS_TOKEN_UNIFORM)) {
            storage = QXS_STORAGE_UNIFORM;
            qualifierListAllowed = true;
        } else if (stage != 5 && Accept(QXS_TOKEN_IN)) {
            storage = QXS_STORAGE_IN;
            qualifierListAllowed = true;
        } else if (stage != 5 && Accept(QXS_TOKEN_OUT)) {
            storage = QXS_STORAGE_OUT;
            qualifierListAllowed = true;
        } else if (Accept(QXS_TOKEN_BUFFER)) {
            storage = QXS_STORAGE_BUFFER;
            qualifierListAllowed = true;
        } else if (stage == 5 && Accept(QXS_TOKEN_SHARED)) {
            storage = QXS_STORAGE_SHARED;
        }
    }
    if (storage == QXS_STORAGE_NONE && Accept(QXS_TOKEN_CONST))
        storage = QXS_STORAGE_CONST;

    QXSToken typeToken;
    QXSType type;
    if (!ParseType(type, typeToken) || !Is(QXS_TOKEN_IDENTIFIER))
        return fail();
    auto node = std::make_unique<QXSVariableDefinitionsNode>();
    node->storage = storage;
    node->type = std::move(type);

    while (true) {
        const QXSToken nameToken = Current();
        Accept(QXS_TOKEN_IDENTIFIER);

        QXSDeclarator declarator;
        QXSVariable variable;
        variable.type = node->type;
        variable.name = nameToken.text;
        variable.generated_name = nameToken.text;
        variable.access = node->storage == QXS_STORAGE_CONST ? QXS_ACCESS_READ : QXS_ACCESS_READ_WRITE;
        variable.storage = node->storage;
        // Called after the name is consumed, because the report is placed at Previous, and before
        // Declare, because otherwise the name would find itself.
        CheckRedefinition(variable.name);

        if (Accept(QXS_TOKEN_LBRACKET)) {
            QXSType array(QXS_TYPE_ARRAY, QXS_PRECISION_NONE);
            // node->type stays the element type and just this variable becomes an array, so in a
            // list like a[2], b the second name is a plain variable.
            array.SetElement(node->type);
            variable.type = array;
            if (!Accept(QXS_TOKEN_RBRACKET)) {
                declarator.size = ParseExpression(0);
                if (!declarator.size || !Accept(QXS_TOKEN_RBRACKET))
                    return fail();
            }
        }
        const bool isArray = variable.type.IsArray();
        const bool isConst = variable.access == QXS_ACCESS_READ;
        // A function's name: the definition fails at the parenthesis with nothing reported, so
        // it fails before declaring a variable the parser would take back at once.
        if (Is(QXS_TOKEN_LPAREN) && !isConst && !isArray)
            return fail();
        const int32_t index = static_cast<int32_t>(program->variables.size());
        // The index is the table's size before AddVariable. The array size above was parsed
        // without the new name in scope, while the initializer below already sees it.
        scopes.Declare(variable.name, index);
        declarator.variable = index;
        AddVariable(variable);

        if (Accept(QXS_TOKEN_ASSIGN)) {
            if (isArray) {
                if (!ParseInitializerList(declarator.initializers))
                    return fail();
            } else {
                QXSExpressionPtr initializer = ParseExpression(0);
                if (!initializer)
                    return fail();
                declarator.initializers.push_back(std::move(initializer));
            }
        } else {
            // These reports do not fail the production; the node is still built. An array with
            // neither size nor initializer goes unreported only in buffer storage.
            if (isConst)
                ReportConstNotInitialized(Previous());
            if (isArray && !declarator.size && node->storage != QXS_STORAGE_BUFFER)
                ReportUnsizedArrayNotInitialized(nameToken);
        }
        node->declarators.push_back(std::move(declarator));

        if (!Accept(QXS_TOKEN_COMMA))
            break;
        if (!Is(QXS_TOKEN_IDENTIFIER))
            return fail();
    }

    if (qualifierListAllowed && !ParseQualifierList(node->qualifiers, node->qualifier_arguments))
        return fail();
    if (!Accept(QXS_TOKEN_SEMICOLON))
        return fail();

    node->line = static_cast<int32_t>(typeToken.line);
    node->column = static_cast<int32_t>(typeToken.column);
    if (global) {
        if (node->storage == QXS_STORAGE_NONE)
            ReportNonConstGlobal(typeToken);
        else if (node->declarators.size() > 1)
            ReportMultipleInterfaceVariables(typeToken);
    }
    return guard.Commit(std::move(node));
}

// Parameters get a scope of their own, opened before the body is parsed. The return type is
// resolved last, so an unknown one is reported only when the text has proved to be a function; a
// default type then takes its place and the node is still returned.
std::unique_ptr<QXSFunctionNode> QXSAnalyzer::ParseFunction()
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    QXSScopeCut scope(scopes);
    scopes.Open();

    const QXSToken returnTypeToken = Current();
    if (!Accept(QXS_TOKEN_IDENTIFIER))
        return nullptr;
    const QXSToken nameToken = Current();
    if (!Accept(QXS_TOKEN_IDENTIFIER) || !Accept(QXS_TOKEN_LPAREN))
        return nullptr;

    auto node = std::make_unique<QXSFunctionNode>();
    QXSFunction function;
    // An empty list leaves through the ParseType break with the cursor on the closing parenthesis.
    // An unknown parameter type leaves the same way, but the guard in ParseType has rewound to its
    // name, so the parenthesis test fails.
    while (true) {
        int32_t direction = QXS_DIRECTION_IN;
        if (Accept(QXS_TOKEN_OUT))
            direction = QXS_DIRECTION_OUT;
        else if (Accept(QXS_TOKEN_INOUT))
            direction = QXS_DIRECTION_INOUT;
        else
            Accept(QXS_TOKEN_IN);

        QXSType type;
        QXSToken typeToken;
        if (!ParseType(type, typeToken))
            break;
        if (!Is(QXS_TOKEN_IDENTIFIER))
            return nullptr;
        QXSVariable parameter;
        parameter.type = type;
        parameter.name = Current().text;
        parameter.generated_name = parameter.name;
        Accept(QXS_TOKEN_IDENTIFIER);
        CheckRedefinition(parameter.name);

        QXSParameter entry;
        if (Accept(QXS_TOKEN_LBRACKET)) {
            QXSType array(QXS_TYPE_ARRAY, QXS_PRECISION_NONE);
            array.SetElement(type);
            parameter.type = array;
            entry.size = ParseExpression(0);
            if (!entry.size || !Accept(QXS_TOKEN_RBRACKET))
                return nullptr;
        }
        const int32_t index = static_cast<int32_t>(program->variables.size());
        scopes.Declare(parameter.name, index);
        // Types, directions and the node's parameters are filled together, so one index serves all
        // three lists.
        function.parameter_types.push_back(parameter.type);
        function.parameter_directions.push_back(direction);
        entry.variable = index;
        node->parameters.push_back(std::move(entry));
        AddVariable(parameter);
        if (!Accept(QXS_TOKEN_COMMA))
            break;
    }
    if (!Accept(QXS_TOKEN_RPAREN))
        return nullptr;
    node->body = ParseBlock();
    if (!node->body)
        return nullptr;

    if (!ResolveTypeName(returnTypeToken.text, function.return_type)) {
        ReportUnknownType(returnTypeToken);
        function.return_type = QXSType();
    }
    function.name = nameToken.text;
    node->function = static_cast<int32_t>(program->functions.size());
    node->line = static_cast<int32_t>(returnTypeToken.line);
    node->column = static_cast<int32_t>(returnTypeToken.column);
    program->functions.push_back(std::move(function));
    return guard.Commit(std::move(node));
}

std::unique_ptr<QXSImageDefinitionNode> QXSAnalyzer::ParseImageDefinition()
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    const QXSToken imageToken = Current();
    if (!Accept(QXS_TOKEN_IMAGE2D) || !Accept(QXS_TOKEN_LESS))
        return nullptr;
    QXSType argument;
    QXSToken argumentToken;
    if (!ParseType(argument, argumentToken) || argument.kind != QXS_TYPE_FLOAT || !Accept(QXS_TOKEN_GREATER))
        return nullptr;
    if (!Is(QXS_TOKEN_IDENTIFIER))
        return nullptr;
    QXSVariable variable;
    variable.type = QXSType(QXS_TYPE_IMAGE2D, argument.precision);
    variable.name = Current().text;
    variable.generated_name = variable.name;
    Accept(QXS_TOKEN_IDENTIFIER);

    auto node = std::make_unique<QXSImageDefinitionNode>();
    if (!ParseQualifierList(node->qualifiers, node->qualifier_arguments) || !Accept(QXS_TOKEN_SEMICOLON))
        return nullptr;

    CheckRedefinition(variable.name);
    // readonly wins if both are given; with neither, the missing access is reported and the
    // variable keeps its default.
    if (node->qualifiers.count(QXS_QUALIFIER_READONLY))
        variable.access = QXS_ACCESS_READ;
    else if (node->qualifiers.count(QXS_QUALIFIER_WRITEONLY))
        variable.access = QXS_ACCESS_WRITE;
    else
        ReportImageAccessMissing(Previous());

    node->line = static_cast<int32_t>(imageToken.line);
    node->column = static_cast<int32_t>(imageToken.column);
    node->variable = static_cast<int32_t>(program->variables.size());
    scopes.Declare(variable.name, node->variable);
    AddVariable(variable);
    return guard.Commit(std::move(node));
}

std::unique_ptr<QXSStructDefinitionNode> QXSAnalyzer::ParseStructDefinition()
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    QXSScopeCut scope(scopes);
    // With a scope of their own, members clash only with each other, since CheckRedefinition looks
    // at the innermost scope.
    scopes.Open();

    const QXSToken structToken = Current();
    if (!Accept(QXS_TOKEN_STRUCT) || !Is(QXS_TOKEN_IDENTIFIER))
        return nullptr;
    auto node = std::make_unique<QXSStructDefinitionNode>();
    node->name = Current().text;
    Accept(QXS_TOKEN_IDENTIFIER);
    if (!Accept(QXS_TOKEN_LBRACE))
        return nullptr;
    // The loop ends at the first text that is no definition, with the cursor rewound to it; the
    // brace test then tells the end of the struct from a broken member. A struct without members
    // is accepted.
    while (auto member = ParseVariableDefinitions(false))
        node->members.push_back(std::move(member));
    if (!Accept(QXS_TOKEN_RBRACE) || !Accept(QXS_TOKEN_SEMICOLON))
        return nullptr;

    node->line = static_cast<int32_t>(structToken.line);
    node->column = static_cast<int32_t>(structToken.column);
    // The guard does not restore this list, so the pointer is added only when nothing can fail any
    // more.
    program->structs.push_back(node.get());
    return guard.Commit(std::move(node));
}

std::unique_ptr<QXSNumThreadNode> QXSAnalyzer::ParseNumThreads()
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return nullptr;
    const QXSToken numThreadsToken = Current();
    if (!Accept(QXS_TOKEN_NUMTHREADS) || !Accept(QXS_TOKEN_LPAREN))
        return nullptr;
    int32_t sizes[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        if (i > 0 && !Accept(QXS_TOKEN_COMMA))
            return nullptr;
        const QXSToken& literal = Current();
        if (literal.kind != QXS_TOKEN_INT_LITERAL && literal.kind != QXS_TOKEN_UINT_LITERAL)
            return nullptr;
        sizes[i] = static_cast<int32_t>(static_cast<uint32_t>(literal.integer_value));
        Accept(literal.kind);
    }
    if (!Accept(QXS_TOKEN_RPAREN) || !Accept(QXS_TOKEN_SEMICOLON))
        return nullptr;
    auto node = std::make_unique<QXSNumThreadNode>();
    node->x = sizes[0];
    node->y = sizes[1];
    node->z = sizes[2];
    node->line = static_cast<int32_t>(numThreadsToken.line);
    node->column = static_cast<int32_t>(numThreadsToken.column);
    return guard.Commit(std::move(node));
}

bool QXSAnalyzer::ParseForceHighp()
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return false;
    if (!Accept(QXS_TOKEN_FORCE_HIGHP) || !Accept(QXS_TOKEN_SEMICOLON))
        return false;
    // Set only after the semicolon, because the guard would not reset it.
    program->force_highp = true;
    return guard.Commit(true);
}

// typeToken is filled as soon as a name is seen, type only on success. Samplers and subpass inputs
// must be followed by one floating-point type in angle brackets, from which they take their
// precision; for other types the brackets are not read.
bool QXSAnalyzer::ParseType(QXSType& type, QXSToken& typeToken)
{
    QXSParseGuard guard(*this);
    if (guard.Refused() || !Is(QXS_TOKEN_IDENTIFIER))
        return false;
    typeToken = Current();
    Accept(QXS_TOKEN_IDENTIFIER);
    QXSType resolved;
    if (!ResolveTypeName(typeToken.text, resolved)) {
        ReportUnknownType(typeToken);
        return false;
    }
    if (resolved.IsSampler() || resolved.IsSubpassInput()) {
        if (!Accept(QXS_TOKEN_LESS) || !Is(QXS_TOKEN_IDENTIFIER))
            return false;
        const QXSToken argumentToken = Current();
        Accept(QXS_TOKEN_IDENTIFIER);
        QXSType argument;
        if (!ResolveTypeName(argumentToken.text, argument)) {
            ReportUnknownType(argumentToken);
            return false;
        }
        if (argument.kind != QXS_TYPE_FLOAT || !Accept(QXS_TOKEN_GREATER))
            return false;
        resolved.precision = argument.precision;
    }
    type = resolved;
    return guard.Commit(true);
}

// A missing list is a success that consumes nothing, but empty braces fail, since a qualifier has
// to follow the opening brace. Results are gathered in local containers first, so a failure leaves
// the caller's untouched.
bool QXSAnalyzer::ParseQualifierList(std::set<int32_t>& qualifiers, std::map<int32_t, int32_t>& arguments)
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return false;
    if (!Accept(QXS_TOKEN_LBRACE))
        return guard.Commit(true);
    std::set<int32_t> set;
    std::map<int32_t, int32_t> map;
    while (true) {
        int32_t code = 0;
        if (!ParseQualifier(code))
            return false;
        if (Accept(QXS_TOKEN_LPAREN)) {
            const QXSToken& literal = Current();
            if (literal.kind != QXS_TOKEN_INT_LITERAL)
                return false;
            const auto value = static_cast<int32_t>(static_cast<uint32_t>(literal.integer_value));
            Accept(QXS_TOKEN_INT_LITERAL);
            if (!Accept(QXS_TOKEN_RPAREN))
                return false;
            // A qualifier with an argument goes into the map, one without into the set; if an
            // argument is given twice, the last value stays. BuildInterfaceRecords therefore finds
            // a color index only if a number was written.
            map[code] = value;
        } else {
            set.insert(code);
        }
        if (Accept(QXS_TOKEN_COMMA))
            continue;
        if (Accept(QXS_TOKEN_RBRACE))
            break;
        ReportUnexpectedToken();
        return false;
    }
    qualifiers.insert(set.begin(), set.end());
    for (const auto& [code, value] : map)
        arguments[code] = value;
    return guard.Commit(true);
}

bool QXSAnalyzer::ParseQualifier(int32_t& code)
{
    QXSParseGuard guard(*this);
    if (guard.Refused())
        return false;
    if (Accept(QXS_TOKEN_READONLY)) {
        code = QXS_QUALIFIER_READONLY;
        return guard.Commit(true);
    }
    if (Accept(QXS_TOKEN_WRITEONLY)) {
        code = QXS_QUALIFIER_WRITEONLY;
        return guard.Commit(true);
    }
    if (!Is(QXS_TOKEN_IDENTIFIER))
        return false;
    // readonly and writeonly have tokens of their own; other qualifiers arrive as identifiers, and
    // a name not in the table fails.
    const auto found = qualifier_names.find(Current().text);
    if (found == qualifier_names.end())
        return false;
    Accept(QXS_TOKEN_IDENTIFIER);
    code = found->second;
    return guard.Commit(true);
}

bool QXSAnalyzer::ParseInitializerList(QXSExpressionList& list)
{
    QXSParseGuard guard(*this);
    if (guard.Refused() || !Accept(QXS_TOKEN_LBRACE))
        return false;
    // Expressions are collected apart and moved over only after the closing brace, so a failed
    // list adds nothing to the caller's.
    QXSExpressionList parsed;
    do {
        QXSExpressionPtr expression = ParseExpression(0);
        if (!expression)
            return false;
        parsed.push_back(std::move(expression));
    } while (Accept(QXS_TOKEN_COMMA));
    if (!Accept(QXS_TOKEN_RBRACE))
        return false;
    for (auto& expression : parsed)
        list.push_back(std::move(expression));
    return guard.Commit(true);
}

// Looks only at the innermost scope, so hiding an outer name is not reported. It returns nothing,
// and the callers shown go on to declare the name anyway.
void QXSAnalyzer::CheckRedefinition(const std::string& name)
{
    if (scopes.DeclaredInInnermost(name))
        ReportRedefinition(name, Previous());
}
