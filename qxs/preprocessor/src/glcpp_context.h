#pragma once

// The context of one preprocessor run and the operations its grammar actions call.

#include "qxs/glcpp.h"
#include "glcpp_arena.h"
#include "glcpp_budget.h"
#include "glcpp_parser.h"
#include "glcpp_types.h"

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct glcpp_token {
    int type;
    const std::string* str;  // IDENTIFIER, INTEGER_STRING, OTHER
    int64_t ival;            // INTEGER
    glcpp_position location;
};

struct glcpp_token_node {
    glcpp_token* token;
    glcpp_token_node* next;
};

struct glcpp_token_list {
    glcpp_token_node* head;
    glcpp_token_node* tail;
    glcpp_token_node* non_space_tail;
};

struct glcpp_macro {
    bool is_function;
    std::vector<std::string>* parameters;  // null for object-like macros and for "F()"
    std::string name;
    glcpp_token_list* replacements;        // null when the definition has no tokens
};

enum class glcpp_skip_state { emitting, skipping_to_else, skipping_to_endif };

struct glcpp_conditional {
    glcpp_skip_state state;
    bool has_else;
    glcpp_position location;
    glcpp_conditional* previous;
};

struct glcpp_active_expansion {
    const std::string* name;
    glcpp_token_node* end_marker;
};

enum class glcpp_expansion_mode { plain, evaluating_defined };

// Thrown by the scanner when it cannot go on (out of memory); the run logs it and ends.
struct glcpp_scanner_failure {
    std::string message;
};

// Thrown when macro calls nest in arguments deeper than the run allows; the run logs
// "memory exhausted" (as for a too deep parse) and ends instead of overflowing the stack.
struct glcpp_expansion_too_deep {
    glcpp_position location;
};

// A scanner failure with the scanner's function names as this run's scanner calls them.
glcpp_scanner_failure glcpp_scanner_failure_from(const char* message);

struct glcpp_parser {
    glcpp_parser();
    ~glcpp_parser();
    glcpp_parser(const glcpp_parser&) = delete;
    glcpp_parser& operator=(const glcpp_parser&) = delete;

    void* scanner = nullptr;
    std::unordered_map<std::string, glcpp_macro*> defines;
    std::vector<glcpp_active_expansion> active;
    int expansion_depth = 0;
    glcpp_conditional* skip_stack = nullptr;

    // Lexer flags.
    bool space_tokens = true;
    bool lexing_directive = false;
    bool first_non_space_token_this_line = true;
    bool last_token_was_newline = false;
    bool last_token_was_space = false;
    bool skipping = false;
    int commented_newlines = 0;
    int line = 1;
    int column = 0;
    int source = 0;

    // Token supply.
    bool in_multiline_call = false;
    int paren_count = 0;
    bool in_directive_line = false;
    glcpp_token_list* lex_from_list = nullptr;
    glcpp_token_node* lex_from_node = nullptr;

    std::string output;
    std::string log;
    bool error = false;

    bool version_resolved = false;
    bool is_gles = false;
    bool has_new_line_number = false;
    int new_line_number = 0;
    bool has_new_source_number = false;
    int new_source_number = 0;

    // Every object of the run; released together with the context.
    glcpp_arena<glcpp_token> tokens;
    glcpp_arena<glcpp_token_node> nodes;
    glcpp_arena<glcpp_token_list> lists;
    std::deque<glcpp_macro> macros;
    std::deque<glcpp_conditional> conditionals;
    std::deque<std::string> strings;
    std::deque<std::vector<std::string>> name_lists;

    // Raw blocks of the scanner and the parser stack; a negative budget means unlimited.
    std::unordered_set<void*> raw_blocks;
    long raw_allocations_left = -1;
};

// Logging: "src:line(col): preprocessor error: " + text + "\n".
void glcpp_error(const glcpp_position& loc, glcpp_parser* parser, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
void glcpp_warning(const glcpp_position& loc, glcpp_parser* parser, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Raw memory of the scanner and the parser stack, owned by the context.
void* glcpp_raw_alloc(glcpp_parser* parser, size_t size);
void* glcpp_raw_realloc(glcpp_parser* parser, void* block, size_t size);
void glcpp_raw_free(glcpp_parser* parser, void* block);

// Tokens and lists.
const std::string* glcpp_new_string(glcpp_parser* parser, const char* text, size_t length);
glcpp_token* glcpp_token_create_str(glcpp_parser* parser, int type, const std::string* str, const glcpp_position& loc);
glcpp_token* glcpp_token_create_ival(glcpp_parser* parser, int type, int64_t ival, const glcpp_position& loc);
glcpp_token_list* glcpp_list_create(glcpp_parser* parser);
void glcpp_list_append(glcpp_parser* parser, glcpp_token_list* list, glcpp_token* token);
void glcpp_list_append_list(glcpp_parser* parser, glcpp_token_list* list, const glcpp_token_list* tail);
glcpp_token_list* glcpp_list_copy(glcpp_parser* parser, const glcpp_token_list* list);
void glcpp_list_trim_trailing_space(glcpp_token_list* list);
glcpp_token_list* glcpp_list_without_space(glcpp_parser* parser, const glcpp_token_list* list);
std::string glcpp_token_print(const glcpp_token* token);
void glcpp_list_print(std::string& out, const glcpp_token_list* list);

// Expansion.
void glcpp_expand_list(glcpp_parser* parser, glcpp_token_list* list, glcpp_expansion_mode mode);

// Grammar actions.
void glcpp_resolve_implicit_version(glcpp_parser* parser);
void glcpp_version_declaration(glcpp_parser* parser, const glcpp_position& loc, int64_t version,
                               const std::string* profile);
void glcpp_define_object(glcpp_parser* parser, const glcpp_position& loc, const std::string* name,
                         glcpp_token_list* replacements);
void glcpp_define_function(glcpp_parser* parser, const glcpp_position& loc, const std::string* name,
                           std::vector<std::string>* parameters, glcpp_token_list* replacements);
void glcpp_undef(glcpp_parser* parser, const glcpp_position& loc, const std::string* name);
bool glcpp_is_defined(const glcpp_parser* parser, const std::string& name);
void glcpp_if_tokens(glcpp_parser* parser, const glcpp_position& loc, glcpp_token_list* tokens);
void glcpp_if_empty(glcpp_parser* parser, const glcpp_position& loc);
void glcpp_if_result(glcpp_parser* parser, const glcpp_position& loc, const glcpp_expression_value& value);
void glcpp_ifdef(glcpp_parser* parser, const glcpp_position& loc, const std::string* name, bool want_defined);
void glcpp_elif_tokens(glcpp_parser* parser, const glcpp_position& loc, glcpp_token_list* tokens);
void glcpp_elif_empty(glcpp_parser* parser, const glcpp_position& loc);
void glcpp_elif_result(glcpp_parser* parser, const glcpp_position& loc, const glcpp_expression_value& value);
void glcpp_else(glcpp_parser* parser, const glcpp_position& loc);
void glcpp_endif(glcpp_parser* parser, const glcpp_position& loc);
void glcpp_line_tokens(glcpp_parser* parser, const glcpp_position& loc, glcpp_token_list* tokens);
void glcpp_line_result(glcpp_parser* parser, int64_t line, bool has_source, int64_t source);
void glcpp_print_text_line(glcpp_parser* parser, glcpp_token_list* tokens);
int64_t glcpp_integer_string_value(const std::string& text);

// #if arithmetic in wrap-around form.
glcpp_expression_value glcpp_binary(glcpp_parser* parser, const glcpp_position& left_loc, int op,
                                    const glcpp_expression_value& left, const glcpp_expression_value& right);
glcpp_expression_value glcpp_unary(int op, const glcpp_expression_value& operand);

// Token supply of the grammar (re-lex lists, multi-line calls, directive lines).
int glcpp_parser_lex(GLCPP_PARSER_STYPE* yylval, GLCPP_PARSER_LTYPE* yylloc, glcpp_parser* parser);
void glcpp_parser_error(GLCPP_PARSER_LTYPE* yylloc, glcpp_parser* parser, const char* message);

// Scanner (generated).
int glcpp_lex_init_extra(glcpp_parser* parser, void** scanner);
int glcpp_lex_destroy(void* scanner);
int glcpp_lex(GLCPP_PARSER_STYPE* yylval, GLCPP_PARSER_LTYPE* yylloc, void* scanner);
void glcpp_lexer_start(glcpp_parser* parser, const char* source);
int glcpp_parser_parse(glcpp_parser* parser);
