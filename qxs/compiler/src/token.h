// Tokens of the shading language as the tokenizer hands them to the parser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "large_array_allocator.h"

enum QXSTokenKind : int32_t
{
    QXS_TOKEN_LPAREN = 0,
    QXS_TOKEN_RPAREN = 1,
    QXS_TOKEN_LBRACE = 2,
    QXS_TOKEN_RBRACE = 3,
    QXS_TOKEN_LBRACKET = 4,
    QXS_TOKEN_RBRACKET = 5,
    QXS_TOKEN_LESS = 6,
    QXS_TOKEN_GREATER = 7,
    QXS_TOKEN_ASSIGN = 8,
    QXS_TOKEN_LESS_EQUAL = 9,
    QXS_TOKEN_GREATER_EQUAL = 10,
    QXS_TOKEN_EQUAL = 11,
    QXS_TOKEN_NOT_EQUAL = 12,
    QXS_TOKEN_SHIFT_LEFT = 13,
    QXS_TOKEN_SHIFT_RIGHT = 14,
    QXS_TOKEN_DOT = 15,
    QXS_TOKEN_COMMA = 16,
    QXS_TOKEN_SEMICOLON = 17,
    QXS_TOKEN_MINUS = 18,
    QXS_TOKEN_PLUS = 19,
    QXS_TOKEN_STAR = 20,
    QXS_TOKEN_SLASH = 21,
    QXS_TOKEN_PERCENT = 22,
    QXS_TOKEN_MINUS_ASSIGN = 23,
    QXS_TOKEN_PLUS_ASSIGN = 24,
    QXS_TOKEN_STAR_ASSIGN = 25,
    QXS_TOKEN_SLASH_ASSIGN = 26,
    QXS_TOKEN_OR = 27,
    QXS_TOKEN_AND = 28,
    QXS_TOKEN_BIT_OR = 29,
    QXS_TOKEN_BIT_AND = 30,
    QXS_TOKEN_SHIFT_LEFT_ASSIGN = 31,
    QXS_TOKEN_SHIFT_RIGHT_ASSIGN = 32,
    QXS_TOKEN_INCREMENT = 33,
    QXS_TOKEN_DECREMENT = 34,
    QXS_TOKEN_COLON = 35,
    QXS_TOKEN_QUESTION = 36,
    QXS_TOKEN_NOT = 37,
    QXS_TOKEN_FORCE_HIGHP = 38,
    QXS_TOKEN_UNIFORM = 39,
    QXS_TOKEN_IN = 40,
    QXS_TOKEN_OUT = 41,
    QXS_TOKEN_INOUT = 42,
    QXS_TOKEN_CONST = 43,
    QXS_TOKEN_TRUE = 44,
    QXS_TOKEN_FALSE = 45,
    QXS_TOKEN_IF = 46,
    QXS_TOKEN_ELSE = 47,
    QXS_TOKEN_FOR = 48,
    QXS_TOKEN_BREAK = 49,
    QXS_TOKEN_CONTINUE = 50,
    QXS_TOKEN_RETURN = 51,
    QXS_TOKEN_STRUCT = 52,
    QXS_TOKEN_DISCARD = 53,
    QXS_TOKEN_BUFFER = 54,
    QXS_TOKEN_SHARED = 55,
    QXS_TOKEN_IMAGE2D = 56,
    QXS_TOKEN_READONLY = 57,
    QXS_TOKEN_WRITEONLY = 58,
    QXS_TOKEN_NUMTHREADS = 59,
    QXS_TOKEN_IDENTIFIER = 60,
    QXS_TOKEN_FLOAT_LITERAL = 61,
    QXS_TOKEN_HALF_LITERAL = 62,
    QXS_TOKEN_INT_LITERAL = 63,
    QXS_TOKEN_UINT_LITERAL = 64,
    QXS_TOKEN_END = 65,
    QXS_TOKEN_PENDING = 66,  // while a scanner builds a token; never in a finished list
};

struct QXSToken
{
    int32_t kind = QXS_TOKEN_PENDING;
    std::string text;  // table text, identifier, literal as normalised; empty at the end
    double float_value = 0.0;  // float and half literals
    uint64_t integer_value = 0;  // integer literals
    uint32_t line = 1;  // of the first character, 1-based, in the working text
    uint32_t column = 1;
};

using QXSTokenList = std::vector<QXSToken, QXSLargeArrayAllocator<QXSToken>>;
