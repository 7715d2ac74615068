/*
 * Turns one source string into preprocessed text, a log and an error flag. A run keeps its state
 * in one parser object: the scanner is started on the source, then the grammar pulls tokens
 * through glcpp_parser_lex, which replays a pending list if there is one and otherwise reads the
 * scanner. Messages collect in the parser's log. Raw memory goes through helpers that record each
 * live block, so whatever a thrown failure leaves behind is released with the parser.
 */
#include "glcpp_context.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

glcpp_parser::glcpp_parser() = default;

glcpp_parser::~glcpp_parser()
{
    if (scanner)
        glcpp_lex_destroy(scanner);
    // glcpp_raw_free takes a block out of the set before freeing it, so the blocks found here are
    // the ones nobody gave back.
    for (void* block : raw_blocks)
        std::free(block);
}

namespace {

void append_vformat(std::string& out, const char* fmt, va_list args)
{
    va_list copy;
    // The measuring call uses up its argument list, so it works on a copy and leaves args for the
    // real write.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (length <= 0)
        return;
    const size_t start = out.size();
    // One byte more than the text, for the NUL that vsnprintf writes; the last resize drops it.
    // "abc" grows the string by 4, then cuts it back by 1.
    out.resize(start + static_cast<size_t>(length) + 1);
    std::vsnprintf(out.data() + start, static_cast<size_t>(length) + 1, fmt, args);
    out.resize(start + static_cast<size_t>(length));
}

void append_entry(glcpp_parser* parser, const glcpp_position& loc, const char* kind, const char* fmt, va_list args)
{
    char prefix[96];
    std::snprintf(prefix, sizeof prefix, "%u:%u(%u): preprocessor %s: ", static_cast<unsigned>(loc.source),
                  static_cast<unsigned>(loc.first_line), static_cast<unsigned>(loc.first_column), kind);
    parser->log += prefix;
    append_vformat(parser->log, fmt, args);
    parser->log += '\n';
}

// Inside a directive line glcpp_parser_lex starts no multi-line call, so the NEWLINE that ends the
// directive reaches the grammar unchanged.
bool is_directive_start(int token)
{
    switch (token) {
    case HASH_TOKEN:
    case DEFINE_TOKEN:
    case UNDEF:
    case IF:
    case IFDEF:
    case IFNDEF:
    case ELIF:
    case ELSE:
    case ENDIF:
        return true;
    default:
        return false;
    }
}

bool names_function_macro(const glcpp_parser* parser, const std::string& name)
{
    const auto found = parser->defines.find(name);
    return found != parser->defines.end() && found->second->is_function;
}

// Hands out the next token of a pending re-lex list; NEWLINE once the list is used up.
int lex_from_list(GLCPP_PARSER_STYPE* yylval, GLCPP_PARSER_LTYPE* yylloc, glcpp_parser* parser)
{
    glcpp_token_node* node = parser->lex_from_node;
    if (!node) {
        // Clearing the list sends the next call back to the scanner. yylval and yylloc keep their
        // old contents for this NEWLINE.
        parser->lex_from_list = nullptr;
        return NEWLINE;
    }
    parser->lex_from_node = node->next;
    const glcpp_token* token = node->token;
    yylval->str = token->str;
    yylval->ival = token->ival;
    *yylloc = token->location;
    return token->type;
}

glcpp_position glcpp_current_position(const glcpp_parser* parser)
{
    // The stored column is one less than the reported one.
    const int column = parser->column + 1;
    return {parser->line, column, parser->line, column, parser->source};
}

}  // namespace

glcpp_scanner_failure glcpp_scanner_failure_from(const char* message)
{
    std::string text = message;
    const size_t name = text.find(" in yy");
    // " in " has four characters, so only the "yy" is replaced: "in yy_scan_bytes()" becomes "in
    // glcpp__scan_bytes()".
    if (name != std::string::npos)
        text.replace(name + 4, 2, "glcpp_");
    return {text};
}

void glcpp_error(const glcpp_position& loc, glcpp_parser* parser, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    append_entry(parser, loc, "error", fmt, args);
    va_end(args);
    // Errors set the flag and nothing here clears it; glcpp_warning leaves it alone.
    parser->error = true;
}

void glcpp_warning(const glcpp_position& loc, glcpp_parser* parser, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    append_entry(parser, loc, "warning", fmt, args);
    va_end(args);
}

void* glcpp_raw_alloc(glcpp_parser* parser, size_t size)
{
    // A budget of 0 fails, a positive one drops by one per block obtained, and a negative one
    // never runs out. With 2, two requests succeed and the third returns null.
    if (parser->raw_allocations_left == 0)
        return nullptr;
    void* block = std::malloc(size);
    if (!block)
        return nullptr;
    if (parser->raw_allocations_left > 0)
        --parser->raw_allocations_left;
    parser->raw_blocks.insert(block);
    return block;
}

void* glcpp_raw_realloc(glcpp_parser* parser, void* block, size_t size)
{
    if (!block)
        return glcpp_raw_alloc(parser, size);
    if (parser->raw_allocations_left == 0)
        return nullptr;
    // Found before the call: the old address is not to be read once realloc has freed it.
    const auto tracked = parser->raw_blocks.find(block);
    void* grown = std::realloc(block, size);
    // A failed realloc leaves the old block valid, and it stays in the set for a later free.
    if (!grown)
        return nullptr;
    if (parser->raw_allocations_left > 0)
        --parser->raw_allocations_left;
    if (tracked != parser->raw_blocks.end())
        parser->raw_blocks.erase(tracked);
    parser->raw_blocks.insert(grown);
    return grown;
}

void glcpp_raw_free(glcpp_parser* parser, void* block)
{
    if (!block)
        return;
    parser->raw_blocks.erase(block);
    std::free(block);
}

int glcpp_parser_lex(GLCPP_PARSER_STYPE* yylval, GLCPP_PARSER_LTYPE* yylloc, glcpp_parser* parser)
{
    if (parser->lex_from_list)
        return lex_from_list(yylval, yylloc, parser);

    int token = glcpp_lex(yylval, yylloc, parser->scanner);
    if (parser->in_multiline_call) {
        if (token == '(') {
            ++parser->paren_count;
        } else if (token == ')') {
            if (--parser->paren_count == 0)
                parser->in_multiline_call = false;
        } else if (token == NEWLINE) {
            // A call may span lines, so its line ends become blanks: F(1, newline, 2) reaches the
            // grammar as one line.
            token = SPACE;
        } else if (token != SPACE && parser->paren_count == 0) {
            // Something other than "(" follows the name, so this is no call. A newline passed on
            // the way has already become a blank, which is why F, newline, x prints as "F x".
            parser->in_multiline_call = false;
        }
    } else if (parser->in_directive_line) {
        if (token == NEWLINE)
            parser->in_directive_line = false;
    } else if (is_directive_start(token)) {
        parser->in_directive_line = true;
    } else if (token == IDENTIFIER && names_function_macro(parser, *yylval->str)) {
        // The macro table is consulted as the name is read, so the definition must have been
        // processed by then.
        parser->in_multiline_call = true;
        parser->paren_count = 0;
    }
    return token;
}

void glcpp_parser_error(GLCPP_PARSER_LTYPE* yylloc, glcpp_parser* parser, const char* message)
{
    glcpp_error(*yylloc, parser, "%s", message);
}

glcpp_result glcpp_run_with_allocation_budget(const char* source, long raw_allocations)
{
    // Declared outside the try block so that the handlers can still log to it and the output made
    // before a failure is returned.
    glcpp_parser parser;
    parser.raw_allocations_left = raw_allocations;
    try {
        glcpp_lexer_start(&parser, source);
        glcpp_parser_parse(&parser);
    } catch (const glcpp_scanner_failure& failure) {
        glcpp_error(glcpp_current_position(&parser), &parser, "%s", failure.message.c_str());
    } catch (const glcpp_expansion_too_deep& failure) {
        glcpp_error(failure.location, &parser, "memory exhausted");
    }
    return {std::move(parser.output), std::move(parser.log), parser.error};
}

glcpp_result glcpp_run(const char* source)
{
    return glcpp_run_with_allocation_budget(source, -1);
}
