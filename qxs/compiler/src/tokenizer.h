// Turns the preprocessed working text of one stage into the token list the parser reads.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "qxs/message.h"
#include "token.h"

class QXSTokenizer
{
public:
    QXSTokenizer();

    // Empties the token list and restarts at line 1, column 1; messages stay.
    void Reset();

    void SetSource(std::string text) { source = std::move(text); }

    // Appends the tokens of the whole source and an end token; false when a character
    // starts no token (scanning stops there and an error message is recorded).
    bool Tokenize();

    const QXSTokenList& Tokens() const { return tokens; }
    const QXSMessageList& Messages() const { return messages; }

private:
    bool ScanBlank();
    bool ScanOperator();
    bool ScanIdentifier();
    bool ScanFloatLiteral();
    bool ScanIntegerLiteral();
    void Advance(size_t count);
    QXSToken StartToken() const;

    std::string source;
    QXSTokenList tokens;
    QXSMessageList messages;
    size_t offset = 0;
    uint32_t line = 1;
    uint32_t column = 1;
};
