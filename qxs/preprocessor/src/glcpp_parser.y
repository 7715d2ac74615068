%code requires {
#include "glcpp_types.h"

// Both value types are plain data, so the parser stack may grow by copying bytes.
#define GLCPP_PARSER_STYPE_IS_TRIVIAL 1
#define GLCPP_PARSER_LTYPE_IS_TRIVIAL 1
}

%code {
#include "glcpp_context.h"

// The parser stack lives in the run's context, so an early end of the run releases it too.
#define YYMALLOC(size) glcpp_raw_alloc(parser, size)
#define YYFREE(block) glcpp_raw_free(parser, block)

// A position spans its symbols and keeps the source number of the first one.
#define YYLLOC_DEFAULT(Current, Rhs, N)                          \
    do {                                                         \
        if (N) {                                                 \
            (Current) = YYRHSLOC(Rhs, 1);                        \
            (Current).last_line = YYRHSLOC(Rhs, N).last_line;    \
            (Current).last_column = YYRHSLOC(Rhs, N).last_column; \
        } else {                                                 \
            (Current) = YYRHSLOC(Rhs, 0);                        \
            (Current).first_line = (Current).last_line;          \
            (Current).first_column = (Current).last_column;      \
        }                                                        \
    } while (0)
}

%define api.pure full
%define api.prefix {glcpp_parser_}
%define api.value.type {glcpp_value}
%define api.location.type {glcpp_position}
%define parse.error verbose
%locations
%parse-param {glcpp_parser* parser}
%lex-param {glcpp_parser* parser}
%expect 0

%initial-action {
    @$.first_line = 1;
    @$.first_column = 1;
    @$.last_line = 1;
    @$.last_column = 1;
    @$.source = 0;
}

%token END 0 "$end"
%token DEFINED ELIF_EXPANDED HASH_TOKEN DEFINE_TOKEN FUNC_IDENTIFIER OBJ_IDENTIFIER
%token ELIF ELSE ENDIF ERROR_TOKEN IF IFDEF IFNDEF LINE PRAGMA UNDEF VERSION_TOKEN GARBAGE
%token IDENTIFIER IF_EXPANDED INTEGER INTEGER_STRING LINE_EXPANDED NEWLINE OTHER
%token PLACEHOLDER SPACE PLUS_PLUS MINUS_MINUS PASTE

%left OR
%left AND
%left '|'
%left '^'
%left '&'
%left EQUAL NOT_EQUAL
%left '<' '>' LESS_OR_EQUAL GREATER_OR_EQUAL
%left LEFT_SHIFT RIGHT_SHIFT
%left '+' '-'
%left '*' '/' '%'
%precedence UNARY

%%

input:
    %empty
|   input line
;

line:
    control_line
|   SPACE control_line
|   text_line { glcpp_print_text_line(parser, $1.list); }
|   expanded_line
;

expanded_line:
    IF_EXPANDED expression NEWLINE { glcpp_if_result(parser, @1, $2.expression); }
|   ELIF_EXPANDED expression NEWLINE { glcpp_elif_result(parser, @1, $2.expression); }
|   LINE_EXPANDED integer_constant NEWLINE { glcpp_line_result(parser, $2.ival, false, 0); }
|   LINE_EXPANDED integer_constant integer_constant NEWLINE { glcpp_line_result(parser, $2.ival, true, $3.ival); }
;

define:
    OBJ_IDENTIFIER replacement_list NEWLINE { glcpp_define_object(parser, @1, $1.str, $2.list); }
|   FUNC_IDENTIFIER '(' ')' replacement_list NEWLINE { glcpp_define_function(parser, @1, $1.str, nullptr, $4.list); }
|   FUNC_IDENTIFIER '(' identifier_list ')' replacement_list NEWLINE {
        glcpp_define_function(parser, @1, $1.str, $3.names, $5.list);
    }
;

control_line:
    control_line_success { parser->output += '\n'; }
|   control_line_error
|   HASH_TOKEN LINE resolve_version pp_tokens NEWLINE { glcpp_line_tokens(parser, @1, $4.list); }
;

control_line_success:
    HASH_TOKEN DEFINE_TOKEN resolve_version define
|   HASH_TOKEN UNDEF resolve_version IDENTIFIER NEWLINE { glcpp_undef(parser, @1, $4.str); }
|   HASH_TOKEN IF resolve_version pp_tokens NEWLINE { glcpp_if_tokens(parser, @1, $4.list); }
|   HASH_TOKEN IF resolve_version NEWLINE { glcpp_if_empty(parser, @1); }
|   HASH_TOKEN IFDEF resolve_version IDENTIFIER junk NEWLINE { glcpp_ifdef(parser, @1, $4.str, true); }
|   HASH_TOKEN IFNDEF resolve_version IDENTIFIER junk NEWLINE { glcpp_ifdef(parser, @1, $4.str, false); }
|   HASH_TOKEN ELIF pp_tokens NEWLINE { glcpp_elif_tokens(parser, @1, $3.list); }
|   HASH_TOKEN ELIF NEWLINE { glcpp_elif_empty(parser, @1); }
|   HASH_TOKEN ELSE { parser->lexing_directive = true; } NEWLINE { glcpp_else(parser, @1); }
|   HASH_TOKEN ENDIF { glcpp_endif(parser, @1); } NEWLINE
|   HASH_TOKEN VERSION_TOKEN integer_constant NEWLINE { glcpp_version_declaration(parser, @1, $3.ival, nullptr); }
|   HASH_TOKEN VERSION_TOKEN integer_constant IDENTIFIER NEWLINE {
        glcpp_version_declaration(parser, @1, $3.ival, $4.str);
    }
|   HASH_TOKEN NEWLINE { glcpp_resolve_implicit_version(parser); }
|   HASH_TOKEN PRAGMA NEWLINE {
        parser->output += '#';
        parser->output += *$2.str;
    }
;

control_line_error:
    HASH_TOKEN ERROR_TOKEN NEWLINE { glcpp_error(@1, parser, "#%s", $2.str->c_str()); }
|   HASH_TOKEN DEFINE_TOKEN NEWLINE {
        glcpp_resolve_implicit_version(parser);
        glcpp_error(@1, parser, "#define without macro name");
    }
|   HASH_TOKEN GARBAGE pp_tokens NEWLINE { glcpp_error(@1, parser, "Illegal non-directive after #"); }
;

resolve_version:
    %empty { glcpp_resolve_implicit_version(parser); }
;

integer_constant:
    INTEGER_STRING { $$.ival = glcpp_integer_string_value(*$1.str); }
|   INTEGER { $$.ival = $1.ival; }
;

expression:
    integer_constant { $$.expression = {$1.ival, nullptr}; }
|   IDENTIFIER { $$.expression = {0, parser->is_gles ? $1.str : nullptr}; }
|   expression OR expression { $$.expression = glcpp_binary(parser, @1, OR, $1.expression, $3.expression); }
|   expression AND expression { $$.expression = glcpp_binary(parser, @1, AND, $1.expression, $3.expression); }
|   expression '|' expression { $$.expression = glcpp_binary(parser, @1, '|', $1.expression, $3.expression); }
|   expression '^' expression { $$.expression = glcpp_binary(parser, @1, '^', $1.expression, $3.expression); }
|   expression '&' expression { $$.expression = glcpp_binary(parser, @1, '&', $1.expression, $3.expression); }
|   expression NOT_EQUAL expression { $$.expression = glcpp_binary(parser, @1, NOT_EQUAL, $1.expression, $3.expression); }
|   expression EQUAL expression { $$.expression = glcpp_binary(parser, @1, EQUAL, $1.expression, $3.expression); }
|   expression GREATER_OR_EQUAL expression {
        $$.expression = glcpp_binary(parser, @1, GREATER_OR_EQUAL, $1.expression, $3.expression);
    }
|   expression LESS_OR_EQUAL expression {
        $$.expression = glcpp_binary(parser, @1, LESS_OR_EQUAL, $1.expression, $3.expression);
    }
|   expression '>' expression { $$.expression = glcpp_binary(parser, @1, '>', $1.expression, $3.expression); }
|   expression '<' expression { $$.expression = glcpp_binary(parser, @1, '<', $1.expression, $3.expression); }
|   expression RIGHT_SHIFT expression { $$.expression = glcpp_binary(parser, @1, RIGHT_SHIFT, $1.expression, $3.expression); }
|   expression LEFT_SHIFT expression { $$.expression = glcpp_binary(parser, @1, LEFT_SHIFT, $1.expression, $3.expression); }
|   expression '-' expression { $$.expression = glcpp_binary(parser, @1, '-', $1.expression, $3.expression); }
|   expression '+' expression { $$.expression = glcpp_binary(parser, @1, '+', $1.expression, $3.expression); }
|   expression '%' expression { $$.expression = glcpp_binary(parser, @1, '%', $1.expression, $3.expression); }
|   expression '/' expression { $$.expression = glcpp_binary(parser, @1, '/', $1.expression, $3.expression); }
|   expression '*' expression { $$.expression = glcpp_binary(parser, @1, '*', $1.expression, $3.expression); }
|   '!' expression %prec UNARY { $$.expression = glcpp_unary('!', $2.expression); }
|   '~' expression %prec UNARY { $$.expression = glcpp_unary('~', $2.expression); }
|   '-' expression %prec UNARY { $$.expression = glcpp_unary('-', $2.expression); }
|   '+' expression %prec UNARY { $$.expression = glcpp_unary('+', $2.expression); }
|   '(' expression ')' { $$.expression = $2.expression; }
;

identifier_list:
    IDENTIFIER {
        $$.names = &parser->name_lists.emplace_back();
        $$.names->push_back(*$1.str);
    }
|   identifier_list ',' IDENTIFIER {
        $$.names = $1.names;
        $$.names->push_back(*$3.str);
    }
;

text_line:
    NEWLINE { $$.list = nullptr; }
|   pp_tokens NEWLINE { $$.list = $1.list; }
;

replacement_list:
    %empty { $$.list = nullptr; }
|   pp_tokens { $$.list = $1.list; }
;

junk:
    %empty
|   pp_tokens { glcpp_error(@1, parser, "extra tokens at end of directive"); }
;

pp_tokens:
    preprocessing_token {
        parser->space_tokens = true;
        $$.list = glcpp_list_create(parser);
        glcpp_list_append(parser, $$.list, $1.token);
    }
|   pp_tokens preprocessing_token {
        $$.list = $1.list;
        glcpp_list_append(parser, $$.list, $2.token);
    }
;

preprocessing_token:
    IDENTIFIER { $$.token = glcpp_token_create_str(parser, IDENTIFIER, $1.str, @1); }
|   INTEGER_STRING { $$.token = glcpp_token_create_str(parser, INTEGER_STRING, $1.str, @1); }
|   operator { $$.token = glcpp_token_create_ival(parser, static_cast<int>($1.ival), $1.ival, @1); }
|   DEFINED { $$.token = glcpp_token_create_ival(parser, DEFINED, DEFINED, @1); }
|   OTHER { $$.token = glcpp_token_create_str(parser, OTHER, $1.str, @1); }
|   SPACE { $$.token = glcpp_token_create_ival(parser, SPACE, SPACE, @1); }
;

operator:
    '[' { $$.ival = '['; }
|   ']' { $$.ival = ']'; }
|   '(' { $$.ival = '('; }
|   ')' { $$.ival = ')'; }
|   '{' { $$.ival = '{'; }
|   '}' { $$.ival = '}'; }
|   '.' { $$.ival = '.'; }
|   '&' { $$.ival = '&'; }
|   '*' { $$.ival = '*'; }
|   '+' { $$.ival = '+'; }
|   '-' { $$.ival = '-'; }
|   '~' { $$.ival = '~'; }
|   '!' { $$.ival = '!'; }
|   '/' { $$.ival = '/'; }
|   '%' { $$.ival = '%'; }
|   LEFT_SHIFT { $$.ival = LEFT_SHIFT; }
|   RIGHT_SHIFT { $$.ival = RIGHT_SHIFT; }
|   '<' { $$.ival = '<'; }
|   '>' { $$.ival = '>'; }
|   LESS_OR_EQUAL { $$.ival = LESS_OR_EQUAL; }
|   GREATER_OR_EQUAL { $$.ival = GREATER_OR_EQUAL; }
|   EQUAL { $$.ival = EQUAL; }
|   NOT_EQUAL { $$.ival = NOT_EQUAL; }
|   '^' { $$.ival = '^'; }
|   '|' { $$.ival = '|'; }
|   AND { $$.ival = AND; }
|   OR { $$.ival = OR; }
|   ';' { $$.ival = ';'; }
|   ',' { $$.ival = ','; }
|   '=' { $$.ival = '='; }
|   PASTE { $$.ival = PASTE; }
|   PLUS_PLUS { $$.ival = PLUS_PLUS; }
|   MINUS_MINUS { $$.ival = MINUS_MINUS; }
;

%%
