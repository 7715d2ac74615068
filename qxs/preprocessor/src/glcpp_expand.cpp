/*
 * Expands macros in a token list by replacing nodes in place and scanning each replacement again
 * until nothing more changes. The main loop asks for the replacement of one node, splices it in
 * and continues at its first token. For a function-like macro, the arguments are collected and
 * expanded, then substituted, and `##` is applied last. A stack of active expansions, each with
 * the node where it ends, stops a macro from expanding inside its own result. In the mode for
 * conditions, `defined` is resolved before macro names can be replaced.
 */
#include "glcpp_context.h"

#include <algorithm>

namespace {

glcpp_token_node* next_non_space(glcpp_token_node* node)
{
    while (node && node->token->type == SPACE)
        node = node->next;
    return node;
}

bool is_text_kind(int type)
{
    return type == IDENTIFIER || type == OTHER || type == INTEGER_STRING || type == INTEGER;
}

// Returns the token type of a two-character operator, such as LEFT_SHIFT for `<` and `<`, or 0
// when the pair forms none.
int joined_operator(int left, int right)
{
    struct Join {
        int left, right, result;
    };
    static const Join kJoins[] = {
        {'<', '<', LEFT_SHIFT}, {'<', '=', LESS_OR_EQUAL}, {'>', '>', RIGHT_SHIFT}, {'>', '=', GREATER_OR_EQUAL},
        {'=', '=', EQUAL},      {'!', '=', NOT_EQUAL},     {'&', '&', AND},         {'|', '|', OR},
    };
    for (const Join& join : kJoins) {
        if (join.left == left && join.right == right)
            return join.result;
    }
    return 0;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Joins two tokens into one and leaves both originals unchanged, which matters because lists share
// tokens with macro definitions. On failure it reports the pair and returns the left token;
// paste_list then drops the right one.
glcpp_token* paste_tokens(glcpp_parser* parser, glcpp_token* a, glcpp_token* b)
{
    // A PLACEHOLDER stands for an empty argument, so pasting with it yields the other side; two of
    // them yield a PLACEHOLDER.
    if (b->type == PLACEHOLDER)
        return a;
    if (a->type == PLACEHOLDER)
        return b;

    if (const int joined = joined_operator(a->type, b->type))
        return glcpp_token_create_ival(parser, joined, joined, a->location);

    if (is_text_kind(a->type) && is_text_kind(b->type)) {
        const bool a_is_number = a->type == INTEGER_STRING || a->type == INTEGER;
        // A number on the left accepts only a right side that begins with a digit: 1 and 2 give
        // 12, but 1 and x are rejected, as is a negative INTEGER, whose text would start with a
        // minus sign. A name on the left accepts either kind, so x and 1 give x1.
        const bool b_fits_number = (b->type == INTEGER && b->ival >= 0) ||
                                   (b->type == INTEGER_STRING && !b->str->empty() && is_digit((*b->str)[0]));
        if (!a_is_number || b_fits_number) {
            const std::string* text = &parser->strings.emplace_back(glcpp_token_print(a) + glcpp_token_print(b));
            // The joined result is text, so an INTEGER on the left must become INTEGER_STRING;
            // other types are kept.
            const int type = a->type == INTEGER ? INTEGER_STRING : a->type;
            return glcpp_token_create_str(parser, type, text, a->location);
        }
    }

    glcpp_error(a->location, parser, "%s", "");
    parser->log += "Pasting \"" + glcpp_token_print(a) + "\" and \"" + glcpp_token_print(b) +
                   "\" does not give a valid preprocessing token.\n";
    return a;
}

// Applies every '##' of a list in place.
void paste_list(glcpp_parser* parser, glcpp_token_list* list)
{
    if (!list)
        return;
    for (glcpp_token_node* node = list->head; node;) {
        if (node->token->type == SPACE) {
            node = node->next;
            continue;
        }
        if (node->token->type == PASTE) {
            glcpp_error(node->token->location, parser, "'##' cannot appear at either end of a macro expansion\n");
            return;
        }
        glcpp_token_node* paste = next_non_space(node->next);
        if (!paste || paste->token->type != PASTE) {
            node = node->next;
            continue;
        }
        glcpp_token_node* right = next_non_space(paste->next);
        if (!right) {
            glcpp_error(paste->token->location, parser, "'##' cannot appear at either end of a macro expansion\n");
            return;
        }
        // The loop stays on this node after a paste, so chains are joined from the left: a ## b ##
        // c becomes ab, then abc. Relinking drops the operator, the right operand and the spaces
        // around them, and tail must follow if the right operand was last.
        node->token = paste_tokens(parser, node->token, right->token);
        node->next = right->next;
        if (list->tail == right)
            list->tail = node;
    }
    list->non_space_tail = list->tail;
}

// Replaces `defined NAME` and `defined ( NAME )` by an INTEGER 1 or 0.
void evaluate_defined(glcpp_parser* parser, glcpp_token_list* list)
{
    if (!list)
        return;
    for (glcpp_token_node* node = list->head; node; node = node->next) {
        if (node->token->type != DEFINED)
            continue;
        // Finds the name and the last node to remove. For `defined ( FOO )` that is the closing
        // parenthesis, for `defined FOO` the name itself; an unfinished parenthesis clears name
        // and leads to the error below.
        glcpp_token_node* name = next_non_space(node->next);
        glcpp_token_node* last = name;
        if (name && name->token->type == '(') {
            name = next_non_space(name->next);
            last = name ? next_non_space(name->next) : nullptr;
            if (!last || last->token->type != ')')
                name = nullptr;
        }
        // OTHER is accepted because expand_node gives that type to a macro name met inside its own
        // expansion.
        if (!name || (name->token->type != IDENTIFIER && name->token->type != OTHER)) {
            glcpp_error(node->token->location, parser, "\"defined\" not followed by an identifier");
            continue;
        }
        const bool is_defined = glcpp_is_defined(parser, *name->token->str);
        node->token = glcpp_token_create_ival(parser, INTEGER, is_defined ? 1 : 0, node->token->location);
        // Unlinks the operands, so the main loop does not see the name and expand it. Both tail
        // pointers must move if they pointed at a removed node.
        node->next = last->next;
        if (list->tail == last)
            list->tail = node;
        if (list->non_space_tail == last)
            list->non_space_tail = node;
    }
}

bool is_active(const glcpp_parser* parser, const std::string& name)
{
    return std::any_of(parser->active.begin(), parser->active.end(),
                       [&](const glcpp_active_expansion& entry) { return *entry.name == name; });
}

glcpp_token_list* single_token_list(glcpp_parser* parser, glcpp_token* token)
{
    glcpp_token_list* list = glcpp_list_create(parser);
    glcpp_list_append(parser, list, token);
    return list;
}

// Returns -1 for a name that is no parameter, and for a macro without a parameter list.
int parameter_index(const glcpp_macro* macro, const std::string& name)
{
    if (!macro->parameters)
        return -1;
    const auto& names = *macro->parameters;
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// Returns the substituted body and sets *last to the closing parenthesis. Null means the name
// stays as ordinary text: no parenthesis follows, the call is not closed, or the argument count is
// wrong. The caller then moves on by one node and scans the arguments as normal tokens.
glcpp_token_list* expand_function_call(glcpp_parser* parser, glcpp_token_node* node, const glcpp_macro* macro,
                                       glcpp_token_node** last, glcpp_expansion_mode mode)
{
    glcpp_token_node* open = next_non_space(node->next);
    if (!open || open->token->type != '(')
        return nullptr;

    // Starts with one empty argument, so f() counts as one argument that is empty. This suits a
    // macro with one parameter, and empty_call below allows it for a macro with none.
    std::vector<glcpp_token_list*> arguments{glcpp_list_create(parser)};
    glcpp_token_node* close = nullptr;
    int depth = 1;
    for (glcpp_token_node* arg = open->next; arg; arg = arg->next) {
        const int type = arg->token->type;
        if (type == '(') {
            ++depth;
        } else if (type == ')') {
            if (--depth == 0) {
                close = arg;
                break;
            }
        } else if (type == ',' && depth == 1) {
            glcpp_list_trim_trailing_space(arguments.back());
            arguments.push_back(glcpp_list_create(parser));
            continue;
        }
        // Leading spaces are dropped here and trailing ones trimmed, so a null head reliably marks
        // an empty argument, even for f( ).
        if (type == SPACE && !arguments.back()->head)
            continue;
        glcpp_list_append(parser, arguments.back(), arg->token);
    }
    if (!close) {
        glcpp_error(node->token->location, parser, "Macro %s call has unbalanced parentheses\n", macro->name.c_str());
        return nullptr;
    }
    glcpp_list_trim_trailing_space(arguments.back());
    *last = close;

    // An empty body becomes a single SPACE, which keeps the tokens on either side apart.
    if (!macro->replacements)
        return single_token_list(parser, glcpp_token_create_ival(parser, SPACE, SPACE, node->token->location));

    const size_t parameter_count = macro->parameters ? macro->parameters->size() : 0;
    const bool empty_call = parameter_count == 0 && arguments.size() == 1 && !arguments[0]->head;
    if (arguments.size() != parameter_count && !empty_call) {
        glcpp_error(node->token->location, parser, "Error: macro %s invoked with %d arguments (expected %d)\n",
                    macro->name.c_str(), static_cast<int>(arguments.size()), static_cast<int>(parameter_count));
        return nullptr;
    }

    glcpp_token_list* result = glcpp_list_create(parser);
    for (const glcpp_token_node* r = macro->replacements->head; r; r = r->next) {
        // Only an IDENTIFIER can name a parameter. An empty argument is put in as a PLACEHOLDER so
        // that a `##` beside it still has an operand.
        const int index = r->token->type == IDENTIFIER ? parameter_index(macro, *r->token->str) : -1;
        if (index < 0) {
            glcpp_list_append(parser, result, r->token);
        } else if (!arguments[index]->head) {
            glcpp_list_append(parser, result,
                              glcpp_token_create_ival(parser, PLACEHOLDER, PLACEHOLDER, r->token->location));
        } else {
            // Expanding an argument can lead to further calls with arguments of their own, so the
            // depth is limited and going past it throws.
            if (parser->expansion_depth >= glcpp_max_expansion_depth)
                throw glcpp_expansion_too_deep{node->token->location};
            // A parameter may occur several times in the body and expansion rewrites its list, so
            // each use starts from a new copy.
            glcpp_token_list* argument = glcpp_list_copy(parser, arguments[index]);
            ++parser->expansion_depth;
            glcpp_expand_list(parser, argument, mode);
            --parser->expansion_depth;
            glcpp_list_append_list(parser, result, argument);
        }
    }
    glcpp_list_trim_trailing_space(result);
    // Runs after substitution, because the operands of `##` may come from arguments.
    paste_list(parser, result);
    return result;
}

// The replacement of one node, or null when it stays; *last is the last node it consumes.
glcpp_token_list* expand_node(glcpp_parser* parser, glcpp_token_node* node, glcpp_token_node** last,
                              glcpp_expansion_mode mode)
{
    glcpp_token* token = node->token;
    *last = node;
    if (token->type != IDENTIFIER)
        return nullptr;
    const std::string& name = *token->str;
    // This and __FILE__ are answered from the token's own location before the macro table is
    // consulted, so a definition of either name has no effect on expansion.
    if (name == "__LINE__")
        return single_token_list(parser,
                                 glcpp_token_create_ival(parser, INTEGER, token->location.first_line, token->location));
    if (name == "__FILE__")
        return single_token_list(parser,
                                 glcpp_token_create_ival(parser, INTEGER, token->location.source, token->location));

    const auto found = parser->defines.find(name);
    if (found == parser->defines.end())
        return nullptr;
    // A name inside its own expansion is turned into an OTHER token. Since only IDENTIFIER tokens
    // expand, it stays fixed even if the text is scanned again later: with foo defined as foo, the
    // result is one foo and the loop ends.
    if (is_active(parser, name))
        return single_token_list(parser, glcpp_token_create_str(parser, OTHER, token->str, token->location));

    const glcpp_macro* macro = found->second;
    if (macro->is_function)
        return expand_function_call(parser, node, macro, last, mode);
    if (!macro->replacements)
        return single_token_list(parser, glcpp_token_create_ival(parser, SPACE, SPACE, token->location));
    // Pasting changes nodes and links, so it works on a copy and leaves the definition intact for
    // the next use.
    glcpp_token_list* replacement = glcpp_list_copy(parser, macro->replacements);
    paste_list(parser, replacement);
    return replacement;
}

// An expansion is over when the scan reaches the node that followed it; from there its name may
// expand again.
void remove_active_ending_at(glcpp_parser* parser, const glcpp_token_node* node)
{
    std::erase_if(parser->active, [&](const glcpp_active_expansion& entry) { return entry.end_marker == node; });
}

}  // namespace

void glcpp_expand_list(glcpp_parser* parser, glcpp_token_list* list, glcpp_expansion_mode mode)
{
    if (!list)
        return;
    glcpp_list_trim_trailing_space(list);
    // Must come before the loop, or in `defined FOO` the name FOO would be replaced by its value
    // before it could be tested.
    if (mode == glcpp_expansion_mode::evaluating_defined)
        evaluate_defined(parser, list);

    // Remembers how many expansions were active on entry. An argument expanded from within another
    // macro still sees the outer ones, and those added here are dropped at the end.
    const size_t active_depth = parser->active.size();
    glcpp_token_node* previous = nullptr;
    glcpp_token_node* node = list->head;
    while (node) {
        remove_active_ending_at(parser, node);
        glcpp_token_node* last = nullptr;
        glcpp_token_list* expansion = expand_node(parser, node, &last, mode);
        if (!expansion) {
            previous = node;
            node = node->next;
            continue;
        }
        // A macro body may itself contain `defined`, which has to be resolved before its operand
        // is scanned.
        if (mode == glcpp_expansion_mode::evaluating_defined)
            evaluate_defined(parser, expansion);
        // A call can take nodes from beyond the expansion that produced its name, for example when
        // a macro expands to f and the text goes on with (1). End markers on those nodes would not
        // be reached once they are unlinked, so they are cleared here.
        for (glcpp_token_node* consumed = node; consumed != last->next; consumed = consumed->next)
            remove_active_ending_at(parser, consumed);
        glcpp_token_node* after = last->next;
        // The name is blocked until the scan arrives at after; a null marker blocks it to the end
        // of the list.
        parser->active.push_back({node->token->str, after});

        glcpp_token_node* first = expansion->head ? expansion->head : after;
        if (previous)
            previous->next = first;
        else
            list->head = first;
        if (expansion->head) {
            expansion->tail->next = after;
            if (!after)
                list->tail = expansion->tail;
        } else if (!after) {
            // An empty expansion at the end makes the previous node the tail, or null when the
            // list has become empty.
            list->tail = previous;
        }
        // Goes on with the first new token rather than past it. With A defined as B and B as 1, A
        // becomes B, then B becomes 1, and both names stay active until the node after them.
        node = first;
    }
    // Removes the entries whose marker was null, since no node in the loop could match them.
    if (parser->active.size() > active_depth)
        parser->active.resize(active_depth);
    list->non_space_tail = list->tail;
}
