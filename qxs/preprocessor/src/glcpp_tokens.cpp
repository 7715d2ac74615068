/*
 * Creates, joins, filters and prints the token lists used in macro handling. Strings, tokens,
 * nodes and list heads are stored in containers of the parser and handed out as plain pointers, so
 * nothing is freed one by one and no pointer may outlive the parser. Lists usually share tokens
 * and own just their nodes; glcpp_list_copy is the one that duplicates the tokens too.
 */
#include "glcpp_context.h"

const std::string* glcpp_new_string(glcpp_parser* parser, const char* text, size_t length)
{
    // Tokens hold on to this address, so the container must not move its elements as it grows.
    return &parser->strings.emplace_back(text, length);
}

glcpp_token* glcpp_token_create_str(glcpp_parser* parser, int type, const std::string* str, const glcpp_position& loc)
{
    return parser->tokens.add(glcpp_token{type, str, 0, loc});
}

glcpp_token* glcpp_token_create_ival(glcpp_parser* parser, int type, int64_t ival, const glcpp_position& loc)
{
    return parser->tokens.add(glcpp_token{type, nullptr, ival, loc});
}

glcpp_token_list* glcpp_list_create(glcpp_parser* parser)
{
    return parser->lists.add(glcpp_token_list{nullptr, nullptr, nullptr});
}

void glcpp_list_append(glcpp_parser* parser, glcpp_token_list* list, glcpp_token* token)
{
    // A fresh node for each append lets one token stand in several lists without their links
    // getting mixed up.
    glcpp_token_node* node = parser->nodes.add(glcpp_token_node{token, nullptr});
    if (list->tail)
        list->tail->next = node;
    else
        list->head = node;
    list->tail = node;
    // Kept up to date here so that trimming needs no walk. After "x" and a blank, tail is the
    // blank and non_space_tail is still "x".
    if (token->type != SPACE)
        list->non_space_tail = node;
}

void glcpp_list_append_list(glcpp_parser* parser, glcpp_token_list* list, const glcpp_token_list* tail)
{
    if (!tail)
        return;
    // The two lists must differ: appending to the list being walked would keep adding nodes ahead
    // of the loop.
    for (const glcpp_token_node* node = tail->head; node; node = node->next)
        glcpp_list_append(parser, list, node->token);
}

glcpp_token_list* glcpp_list_copy(glcpp_parser* parser, const glcpp_token_list* list)
{
    glcpp_token_list* copy = glcpp_list_create(parser);
    if (list) {
        // Changing a copied token leaves the source list as it was, though both still point to the
        // same string. A null list gives an empty copy.
        for (const glcpp_token_node* node = list->head; node; node = node->next)
            glcpp_list_append(parser, copy, parser->tokens.add(*node->token));
    }
    return copy;
}

void glcpp_list_trim_trailing_space(glcpp_token_list* list)
{
    if (!list)
        return;
    // The list is empty or all blanks, so it ends up empty.
    if (!list->non_space_tail) {
        list->head = list->tail = nullptr;
        return;
    }
    list->non_space_tail->next = nullptr;
    list->tail = list->non_space_tail;
}

glcpp_token_list* glcpp_list_without_space(glcpp_parser* parser, const glcpp_token_list* list)
{
    glcpp_token_list* result = glcpp_list_create(parser);
    if (list) {
        for (const glcpp_token_node* node = list->head; node; node = node->next) {
            if (node->token->type != SPACE)
                glcpp_list_append(parser, result, node->token);
        }
    }
    return result;
}

std::string glcpp_token_print(const glcpp_token* token)
{
    switch (token->type) {
    case IDENTIFIER:
    case INTEGER_STRING:
    case OTHER:
        return *token->str;
    case INTEGER:
        return std::to_string(token->ival);
    case SPACE:
        return " ";
    case DEFINED:
        return "defined";
    case PASTE:
        return "##";
    case PLUS_PLUS:
        return "++";
    case MINUS_MINUS:
        return "--";
    case OR:
        return "||";
    case AND:
        return "&&";
    case EQUAL:
        return "==";
    case NOT_EQUAL:
        return "!=";
    case LESS_OR_EQUAL:
        return "<=";
    case GREATER_OR_EQUAL:
        return ">=";
    case LEFT_SHIFT:
        return "<<";
    case RIGHT_SHIFT:
        return ">>";
    case PLACEHOLDER:
        return {};
    default:
        // Single-character tokens use their character code as type, so 40 prints "(". Unlisted
        // types from 256 up print nothing.
        if (token->type > 0 && token->type < 256)
            return std::string(1, static_cast<char>(token->type));
        return {};
    }
}

void glcpp_list_print(std::string& out, const glcpp_token_list* list)
{
    if (!list)
        return;
    for (const glcpp_token_node* node = list->head; node; node = node->next)
        out += glcpp_token_print(node->token);
}
