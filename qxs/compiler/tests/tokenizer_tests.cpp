/*
 * Feeds short texts to the tokenizer and checks the token list, the positions and the messages it
 * produces. Most tests go through Scan, which sets the source and tokenizes in one step; the reset
 * test drives a tokenizer by hand because it needs two runs on one object. Lines and columns count
 * from 1, and the list ends with an end token even after a failure. Warnings leave the result
 * true, while a character that starts no token makes it false.
 */
#include <gtest/gtest.h>

#include "tokenizer.h"

namespace {

// Owns the tokenizer, because Tokens() hands out a reference into it: keep the Scan alive for as
// long as its tokens or messages are read.
struct Scan
{
    explicit Scan(const std::string& text)
    {
        tokenizer.SetSource(text);
        ok = tokenizer.Tokenize();
    }
    const QXSTokenList& Tokens() const { return tokenizer.Tokens(); }
    // Reduces the list to its kinds, the end token included, so each expected sequence must close
    // with 65.
    std::vector<int32_t> Kinds() const
    {
        std::vector<int32_t> kinds;
        for (const QXSToken& token : Tokens())
            kinds.push_back(token.kind);
        return kinds;
    }
    QXSTokenizer tokenizer;
    bool ok = false;
};

}  // namespace

TEST(QXSTokenizer, KindSequences)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<int32_t> kinds;
    };
    // The kinds are written as plain numbers, so renumbering the token kinds breaks these cases
    // even if scanning is unchanged. The longest operator wins at each position: "<=<" gives 9 and
    // then 6. A number stops where its form ends, so "1.5e3" is the literal 1.5 followed by the
    // identifier e3, and ".5" is a point followed by an integer.
    const Case cases[] = {
        {"empty text is the end token only", "", {65}},
        {"three-character operator wins", "a<<=b", {60, 31, 60, 65}},
        {"blank splits operators", "a< <=b", {60, 6, 9, 60, 65}},
        {"longest first then rest", "<=<", {9, 6, 65}},
        {"keyword", "true", {44, 65}},
        {"word beginning with keyword", "truex format inner iff", {60, 60, 60, 60, 65}},
        {"no exponent", "1.5e3", {61, 60, 65}},
        {"no float suffix", "2.0f", {61, 60, 65}},
        {"leading point", ".5", {15, 63, 65}},
        {"trailing point", "5.", {63, 15, 65}},
        {"upper H is an identifier", "1.0H", {61, 60, 65}},
        {"half literal", "1.0h", {62, 65}},
        {"type names are identifiers", "float4 main loop", {60, 60, 60, 65}},
        {"all keywords", "uniform in out inout const false if else for continue break return discard buffer shared "
                         "image2D readonly writeonly numthreads struct force_highp",
         {39, 40, 41, 42, 43, 45, 46, 47, 48, 50, 49, 51, 53, 54, 55, 56, 57, 58, 59, 52, 38, 65}},
        {"every operator", "<<= >>= <= >= == != << >> || && += -= *= /= ++ -- ; ( ) { } [ ] < > = . , + - * / % & | : ? !",
         {31, 32, 9, 10, 11, 12, 13, 14, 27, 28, 24, 23, 25, 26, 33, 34, 17, 0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 19,
          18, 20, 21, 22, 30, 29, 35, 36, 37, 65}},
    };
    for (const Case& c : cases) {
        Scan scan(c.text);
        EXPECT_TRUE(scan.ok) << c.name;
        EXPECT_EQ(scan.Kinds(), c.kinds) << c.name;
    }
}

TEST(QXSTokenizer, ColumnsAndLiteralForms)
{
    Scan scan("x = 0x1fU;");
    ASSERT_TRUE(scan.ok);
    const QXSTokenList& tokens = scan.Tokens();
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[0].column, 1u);
    EXPECT_EQ(tokens[1].column, 3u);
    EXPECT_EQ(tokens[2].kind, QXS_TOKEN_UINT_LITERAL);
    // The suffix is stored in lower case whichever way it was written.
    EXPECT_EQ(tokens[2].text, "0x1fu");
    EXPECT_EQ(tokens[2].integer_value, 31u);
    EXPECT_EQ(tokens[2].column, 5u);
    // The literal takes columns 5 to 9, all five characters with its suffix, so the semicolon is
    // at 10 and the end token one past it.
    EXPECT_EQ(tokens[3].column, 10u);
    EXPECT_EQ(tokens[4].column, 11u);

    struct Literal
    {
        const char* text;
        int32_t kind;
        const char* tokenText;
        uint64_t integer;
        double floating;
    };
    // The prefix and suffix go to lower case but the hex digits keep theirs: 0X1FU becomes 0x1Fu.
    // A leading zero does not mean octal, so 017 is seventeen. The value field that does not fit
    // the literal's kind stays zero.
    const Literal literals[] = {
        {"0X1FU", 64, "0x1Fu", 31, 0.0},
        {"017", 63, "017", 17, 0.0},
        {"42u", 64, "42u", 42, 0.0},
        {"0xABCdef", 63, "0xABCdef", 0xABCDEF, 0.0},
        {"1.0h", 62, "1.0h", 0, 1.0},
        {"3.25", 61, "3.25", 0, 3.25},
    };
    for (const Literal& literal : literals) {
        Scan one(literal.text);
        ASSERT_TRUE(one.ok) << literal.text;
        const QXSToken& token = one.Tokens()[0];
        EXPECT_EQ(token.kind, literal.kind) << literal.text;
        EXPECT_EQ(token.text, literal.tokenText) << literal.text;
        EXPECT_EQ(token.integer_value, literal.integer) << literal.text;
        EXPECT_DOUBLE_EQ(token.float_value, literal.floating) << literal.text;
    }
}

TEST(QXSTokenizer, LinesTabsAndCarriageReturns)
{
    // A carriage return with its newline makes one line break, and a tab advances one column,
    // which puts b at 2:2.
    Scan scan("a\r\n\tb\n  c");
    ASSERT_TRUE(scan.ok);
    const QXSTokenList& tokens = scan.Tokens();
    EXPECT_EQ(tokens[0].line, 1u);
    EXPECT_EQ(tokens[1].line, 2u);
    EXPECT_EQ(tokens[1].column, 2u);
    EXPECT_EQ(tokens[2].line, 3u);
    EXPECT_EQ(tokens[2].column, 3u);
    EXPECT_EQ(tokens[3].kind, QXS_TOKEN_END);
    EXPECT_EQ(tokens[3].line, 3u);
    // The end token stands just behind the last character: c is at column 3, so the end is at 4.
    EXPECT_EQ(tokens[3].column, 4u);
}

TEST(QXSTokenizer, SignedLiteralWarnings)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> messages;
    };
    // The signed limit is 2147483647; one more draws a warning unless the u suffix is there. The
    // 64-bit limit holds for both forms: 18446744073709551615u passes and the next number
    // saturates. A literal that breaks both limits gets two warnings, the saturation first.
    const Case cases[] = {
        {"2147483647", {}},
        {"2147483648", {"too large signed integer literal: (2147483648) at 1:1. May cause compile error."}},
        {"2147483648u", {}},
        {"x 0xFFFFFFFF", {"too large signed integer literal: (0xFFFFFFFF) at 1:3. May cause compile error."}},
        {"18446744073709551615u", {}},
        {"18446744073709551616u",
         {"integer literal does not fit in 64 bits: (18446744073709551616u) at 1:1. Value saturated."}},
        {"0x10000000000000000",
         {"integer literal does not fit in 64 bits: (0x10000000000000000) at 1:1. Value saturated.",
          "too large signed integer literal: (0x10000000000000000) at 1:1. May cause compile error."}},
    };
    for (const Case& c : cases) {
        Scan scan(c.text);
        EXPECT_TRUE(scan.ok) << c.text;
        std::vector<std::string> texts;
        for (const QXSMessage& message : scan.tokenizer.Messages()) {
            texts.push_back(message.text);
            EXPECT_EQ(message.severity, QXS_WARNING);
            EXPECT_EQ(message.phase, QXS_PHASE_TOKENIZE);
        }
        // Comparing whole lists also checks the order of the warnings and that there are no extra
        // ones.
        EXPECT_EQ(texts, c.messages) << c.text;
    }
}

TEST(QXSTokenizer, OversizedLiteralSaturates)
{
    Scan scan("99999999999999999999999u");
    ASSERT_TRUE(scan.ok);
    // Only the value is clamped; the text keeps all its digits, so the two no longer agree.
    EXPECT_EQ(scan.Tokens()[0].integer_value, UINT64_MAX);
    EXPECT_EQ(scan.Tokens()[0].text, "99999999999999999999999u");
}

TEST(QXSTokenizer, CharactersThatStartNoToken)
{
    struct Case
    {
        const char* text;
        uint32_t line;
        uint32_t column;
    };
    // The position is where the failed token would start, not where the scan got stuck: "0x;"
    // reports column 1 and not the semicolon. Form feed and vertical tab do not count as blanks.
    const Case cases[] = {
        {"a\n  # b", 2, 3}, {"^", 1, 1}, {"x ~", 1, 3}, {"@", 1, 1}, {"\"s\"", 1, 1},
        {"\xc3\xa9", 1, 1}, {"a\fb", 1, 2}, {"a\vb", 1, 2}, {"0x;", 1, 1}, {"a 0xg", 1, 3},
    };
    for (const Case& c : cases) {
        Scan scan(c.text);
        EXPECT_FALSE(scan.ok) << c.text;
        // Scanning stops at the first failure, so the string with two quotes still gives one
        // message.
        ASSERT_EQ(scan.tokenizer.Messages().size(), 1u) << c.text;
        const QXSMessage& message = scan.tokenizer.Messages()[0];
        EXPECT_EQ(message.text, "tokenization fail at " + std::to_string(c.line) + ":" + std::to_string(c.column) + "\n");
        EXPECT_EQ(message.first_line, c.line);
        EXPECT_EQ(message.first_column, c.column);
        EXPECT_EQ(message.severity, QXS_ERROR);
        // The end token takes the failure's position, so a reader of the list finds its end there
        // too.
        const QXSToken& end = scan.Tokens().back();
        EXPECT_EQ(end.kind, QXS_TOKEN_END) << c.text;
        EXPECT_EQ(end.line, c.line) << c.text;
        EXPECT_EQ(end.column, c.column) << c.text;
    }
}

TEST(QXSTokenizer, ResetRestartsListAndPositionButKeepsMessages)
{
    QXSTokenizer tokenizer;
    // Fails on the second line on purpose, so that there is a message to keep and a position to
    // restart from.
    tokenizer.SetSource("a\n#");
    EXPECT_FALSE(tokenizer.Tokenize());
    tokenizer.Reset();
    EXPECT_TRUE(tokenizer.Tokens().empty());
    tokenizer.SetSource("b");
    EXPECT_TRUE(tokenizer.Tokenize());
    EXPECT_EQ(tokenizer.Tokens()[0].line, 1u);
    EXPECT_EQ(tokenizer.Tokens()[0].column, 1u);
    // The one message is from the first run. Whoever reuses a tokenizer must expect old messages
    // beside the new ones.
    EXPECT_EQ(tokenizer.Messages().size(), 1u);
}

TEST(QXSTokenizer, LargeSourceTokenizesLikeItsPieces)
{
    // Past a few megabytes of tokens the list lives in huge-page blocks; its tokens must be the
    // same as those of the small text they repeat, positions included.
    const std::string piece = "float4 v = float4(1.5, 2u, 0x1F, x) * y;\n";
    const Scan small(piece);
    ASSERT_TRUE(small.ok);
    // Leaves out the end token, which occurs once in the large text and not once per copy. The
    // piece has 16 tokens, so the large list holds 16 * 20000 + 1 = 320001.
    const size_t pieceTokens = small.Tokens().size() - 1;
    std::string text;
    const int copies = 20000;
    for (int i = 0; i < copies; ++i)
        text += piece;
    const Scan large(text);
    ASSERT_TRUE(large.ok);
    ASSERT_EQ(large.Tokens().size(), pieceTokens * copies + 1);
    // Keeps the test meaningful: if a smaller token brought the list under 4 MiB, the copies would
    // have to grow.
    ASSERT_GT(large.Tokens().size() * sizeof(QXSToken), size_t{4} << 20);
    // Samples both ends, the second copy and the middle instead of comparing all copies.
    for (int copy : {0, 1, copies / 2, copies - 1}) {
        for (size_t i = 0; i < pieceTokens; ++i) {
            const QXSToken& expected = small.Tokens()[i];
            const QXSToken& got = large.Tokens()[copy * pieceTokens + i];
            EXPECT_EQ(got.kind, expected.kind) << copy << " " << i;
            EXPECT_EQ(got.text, expected.text) << copy << " " << i;
            EXPECT_EQ(got.integer_value, expected.integer_value) << copy << " " << i;
            EXPECT_EQ(got.float_value, expected.float_value) << copy << " " << i;
            // Each piece ends with a newline, so a copy lies as many lines down as its index, and
            // its columns do not change.
            EXPECT_EQ(got.line, expected.line + static_cast<uint32_t>(copy)) << copy << " " << i;
            EXPECT_EQ(got.column, expected.column) << copy << " " << i;
        }
    }
    // Only the kind can match here, since the end tokens are on different lines.
    EXPECT_EQ(large.Tokens().back().kind, small.Tokens().back().kind);
}
