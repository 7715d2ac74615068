/*
 * Scans the source from front to back, trying a fixed sequence of scanners at each offset. A
 * scanner that matches appends its token, if it makes one, and moves the shared offset, line and
 * column; one that does not match changes nothing, so the next can try the same place. Problems
 * are collected as messages: a character that no scanner takes ends the scan, while oversized
 * integers only draw warnings.
 */
#include "tokenizer.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

namespace {

// Plain ASCII ranges keep the result independent of the locale; bytes outside ASCII are neither
// letters nor digits.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The caller must have checked the character already, as anything unexpected falls into the last
// branch. 'b' gives 11 and 'F' gives 15.
int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// The largest 32-bit signed value. Literals above it without a `u` suffix are kept but draw a
// warning.
constexpr uint64_t kLargestSignedLiteral = 2147483647;

struct TableEntry
{
    // Holds a QXSTokenKind value. The tables below write these as plain numbers, so renumbering
    // the enum means updating them too.
    int32_t kind;
    std::string_view text;
};

// Longer operators precede their prefixes, so the first match is the longest.
constexpr TableEntry kOperators[] = {
    {31, "<<="}, {32, ">>="}, {9, "<="}, {10, ">="}, {11, "=="}, {12, "!="}, {13, "<<"},
    {14, ">>"},  {27, "||"},  {28, "&&"}, {24, "+="}, {23, "-="}, {25, "*="}, {26, "/="},
    {33, "++"},  {34, "--"},  {17, ";"},  {0, "("},   {1, ")"},   {2, "{"},   {3, "}"},
    {4, "["},    {5, "]"},    {6, "<"},   {7, ">"},   {8, "="},   {15, "."},  {16, ","},
    {19, "+"},   {18, "-"},   {20, "*"},  {21, "/"},  {22, "%"},  {30, "&"},  {29, "|"},
    {35, ":"},   {36, "?"},   {37, "!"},
};

constexpr TableEntry kKeywords[] = {
    {39, "uniform"}, {40, "in"},       {41, "out"},      {42, "inout"},    {43, "const"},
    {44, "true"},    {45, "false"},    {46, "if"},       {47, "else"},     {48, "for"},
    {50, "continue"}, {49, "break"},   {51, "return"},   {53, "discard"},  {54, "buffer"},
    {55, "shared"},  {56, "image2D"},  {57, "readonly"}, {58, "writeonly"}, {59, "numthreads"},
    {52, "struct"},  {38, "force_highp"},
};

// The keyword kind of an identifier's text, or the identifier kind.
int32_t KindOfWord(std::string_view word)
{
    for (const TableEntry& keyword : kKeywords) {
        // Comparing the first character rejects most keywords cheaply. It needs a non-empty word,
        // which ScanIdentifier guarantees. The full comparison then keeps `input` from matching
        // `in`.
        if (keyword.text[0] == word[0] && keyword.text == word)
            return keyword.kind;
    }
    return QXS_TOKEN_IDENTIFIER;
}

}  // namespace

QXSTokenizer::QXSTokenizer() = default;

// Source and messages are kept. Calling Tokenize again without this appends to the old tokens and
// continues the old line and column count, though it restarts at the first character.
void QXSTokenizer::Reset()
{
    tokens.clear();
    line = 1;
    column = 1;
}

bool QXSTokenizer::Tokenize()
{
    offset = 0;
    bool failed = false;
    // Shaders hold about one token per three or four characters: one allocation instead of a
    // chain of copies.
    tokens.reserve(tokens.size() + source.size() / 3 + 1);
    while (offset < source.size()) {
        // Floats must be tried before integers, or `1.5` would split into `1`, `.` and `5`. Every
        // successful scanner consumes at least one character, which guarantees that the loop ends.
        if (ScanBlank() || ScanOperator() || ScanIdentifier() || ScanFloatLiteral() || ScanIntegerLiteral())
            continue;
        messages.push_back(QXSMakeMessage(QXS_PHASE_TOKENIZE, QXS_ERROR, line, column,
                                          "tokenization fail at " + std::to_string(line) + ":" +
                                              std::to_string(column) + "\n"));
        failed = true;
        break;
    }

    // Appended after a failure as well, at the position where scanning stopped, so the parser
    // finds an end token in either case.
    QXSToken end = StartToken();
    end.kind = QXS_TOKEN_END;
    tokens.push_back(end);
    return !failed;
}

QXSToken QXSTokenizer::StartToken() const
{
    QXSToken token;
    token.line = line;
    token.column = column;
    return token;
}

// Suits only text without line breaks, since the line number is not touched.
void QXSTokenizer::Advance(size_t count)
{
    offset += count;
    column += static_cast<uint32_t>(count);
}

bool QXSTokenizer::ScanBlank()
{
    switch (source[offset]) {
    case ' ':
    case '\t':
        Advance(1);
        return true;
    case '\r':
        // Takes no column, so `\r\n` counts as a single line break. A tab, by contrast, counts as
        // one column.
        ++offset;
        return true;
    case '\n':
        ++offset;
        ++line;
        column = 1;
        return true;
    default:
        return false;
    }
}

bool QXSTokenizer::ScanOperator()
{
    const char first = source[offset];
    for (const auto& [kind, text] : kOperators) {
        // `compare` clamps the length to what is left of the source, so a `<` at the very end is
        // tested against `<<=` without reading past it.
        if (text[0] == first && source.compare(offset, text.size(), text) == 0) {
            QXSToken token = StartToken();
            token.kind = kind;
            token.text = text;
            tokens.push_back(std::move(token));
            Advance(text.size());
            return true;
        }
    }
    return false;
}

bool QXSTokenizer::ScanIdentifier()
{
    if (!IsLetter(source[offset]))
        return false;
    size_t end = offset + 1;
    while (end < source.size() && (IsLetter(source[end]) || IsDigit(source[end])))
        ++end;
    QXSToken token = StartToken();
    token.text = source.substr(offset, end - offset);
    // The whole word is taken before the keyword lookup, so keywords are recognised only as
    // complete words.
    token.kind = KindOfWord(token.text);
    tokens.push_back(std::move(token));
    Advance(end - offset);
    return true;
}

bool QXSTokenizer::ScanFloatLiteral()
{
    size_t end = offset;
    while (end < source.size() && IsDigit(source[end]))
        ++end;
    // Digits without a point are left to the integer scanner. A leading point never gets here,
    // because ScanOperator has already taken it.
    if (end == offset || end >= source.size() || source[end] != '.')
        return false;
    size_t fraction = end + 1;
    end = fraction;
    while (end < source.size() && IsDigit(source[end]))
        ++end;
    // A fraction digit is required. `1.` is refused here and becomes the integer `1` followed by
    // the operator `.`.
    if (end == fraction)
        return false;

    QXSToken token = StartToken();
    token.kind = QXS_TOKEN_FLOAT_LITERAL;
    token.text = source.substr(offset, end - offset);
    // from_chars expects a point as the decimal separator whatever the locale, which strtod does
    // not promise.
    std::from_chars(token.text.data(), token.text.data() + token.text.size(), token.float_value);
    // The suffix is part of the token: `0.5h` becomes one half literal with value 0.5 and text
    // `0.5h`.
    if (end < source.size() && source[end] == 'h') {
        token.kind = QXS_TOKEN_HALF_LITERAL;
        token.text += 'h';
        ++end;
    }
    tokens.push_back(std::move(token));
    Advance(end - offset);
    return true;
}

bool QXSTokenizer::ScanIntegerLiteral()
{
    const bool hexadecimal = source.compare(offset, 2, "0x") == 0 || source.compare(offset, 2, "0X") == 0;
    const size_t digits = hexadecimal ? offset + 2 : offset;
    const uint64_t base = hexadecimal ? 16 : 10;
    size_t end = digits;
    uint64_t value = 0;
    bool saturated = false;
    while (end < source.size() && (hexadecimal ? IsHexDigit(source[end]) : IsDigit(source[end]))) {
        const uint64_t digit = static_cast<uint64_t>(HexValue(source[end]));
        // Tests for overflow before multiplying, since an unsigned product would silently wrap. In
        // base 10 with value 1844674407370955161, digit 5 still fits and gives the 64-bit maximum,
        // while digit 6 saturates.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / base)
            saturated = true;
        // Once saturated the value stays at the maximum, but the remaining digits are still
        // consumed so that they do not form a second token.
        value = saturated ? std::numeric_limits<uint64_t>::max() : value * base + digit;
        ++end;
    }
    // Also refuses `0x` with no hex digit after it. No scanner then accepts that place, and
    // Tokenize reports a failure instead of reading `0` and `x`.
    if (end == digits)
        return false;

    QXSToken token = StartToken();
    token.kind = QXS_TOKEN_INT_LITERAL;
    // Normalises prefix and suffix: `0X1FU` becomes `0x1Fu` with value 31, the digits keeping
    // their case. The distance to advance is measured in the source, so this does not affect it.
    token.text = (hexadecimal ? "0x" : "") + source.substr(digits, end - digits);
    if (end < source.size() && (source[end] == 'u' || source[end] == 'U')) {
        token.kind = QXS_TOKEN_UINT_LITERAL;
        token.text += 'u';
        ++end;
    }
    token.integer_value = value;

    const std::string position = std::to_string(token.line) + ":" + std::to_string(token.column);
    if (saturated) {
        messages.push_back(QXSMakeMessage(QXS_PHASE_TOKENIZE, QXS_WARNING, token.line, token.column,
                                          "integer literal does not fit in 64 bits: (" + token.text +
                                              ") at " + position + ". Value saturated."));
    }
    // A saturated literal without a suffix gets both warnings. The minus sign is a separate token,
    // so `-2147483648` is warned about as well.
    if (token.kind == QXS_TOKEN_INT_LITERAL && value > kLargestSignedLiteral) {
        messages.push_back(QXSMakeMessage(QXS_PHASE_TOKENIZE, QXS_WARNING, token.line, token.column,
                                          "too large signed integer literal: (" + token.text + ") at " +
                                              position + ". May cause compile error."));
    }
    tokens.push_back(std::move(token));
    Advance(end - offset);
    return true;
}
