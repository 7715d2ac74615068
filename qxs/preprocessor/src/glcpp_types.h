#pragma once

// Value types shared by the lexer, the grammar and the actions of one run.

#include <cstdint>
#include <string>
#include <vector>

struct glcpp_position {
    int first_line;
    int first_column;
    int last_line;
    int last_column;
    int source = 0;
};

struct glcpp_token;
struct glcpp_token_list;
struct glcpp_parser;

// An #if operand: its value and the name of the first undefined macro it used (GLES only).
struct glcpp_expression_value {
    int64_t value;
    const std::string* undefined_macro;
};

// Semantic value of a grammar symbol. Plain data only: the parser stack copies it bytewise.
struct glcpp_value {
    int64_t ival;
    const std::string* str;
    glcpp_token* token;
    glcpp_token_list* list;
    std::vector<std::string>* names;
    glcpp_expression_value expression;
};
