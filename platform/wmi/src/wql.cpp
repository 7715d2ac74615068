/*
 * Turns query text into a Query and tests objects against it. parse first cuts the whole text into
 * tokens, then a recursive-descent Parser reads them once from left to right into a property list,
 * a class name and a WHERE held as an OR of AND groups. Query::matches later evaluates those
 * groups on an object, comparing the text of its property values. Text outside the subset gives
 * none at either stage, never a partly filled Query.
 */
#include "wql.h"

#include <cctype>
#include <strings.h>

namespace wmi::wql {

namespace {

// A quoted "from" is a Literal and an unquoted one a Word, so isWord does not take quoted text for
// a keyword.
struct Token {
    enum Kind { Word, Literal, Symbol, End } kind = End;
    std::string text;
};

std::optional<std::vector<Token>> tokenize(const std::string& text)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            // Digits are word characters too, so an unquoted number such as 42 is a Word and may
            // stand as the value of an = test.
            size_t end = i;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                ++end;
            tokens.push_back({Token::Word, text.substr(i, end - i)});
            i = end;
        } else if (c == '\'' || c == '"') {
            std::string value;
            size_t j = i + 1;
            for (; j < text.size() && text[j] != c; ++j) {
                // The backslash is dropped and the character after it taken as it is, so an
                // escaped quote does not end the literal: "Cell \"A\"" gives Cell "A".
                if (text[j] == '\\' && j + 1 < text.size())
                    ++j;
                value += text[j];
            }
            if (j >= text.size())
                return std::nullopt;
            tokens.push_back({Token::Literal, value});
            i = j + 1;
        } else if (c == '*' || c == ',' || c == '=') {
            tokens.push_back({Token::Symbol, std::string(1, c)});
            ++i;
        } else {
            return std::nullopt;
        }
    }
    // The Parser relies on this last token: take does not step past it, so peek has an element to
    // read even after the text ran out.
    tokens.push_back({Token::End, {}});
    return tokens;
}

bool isWord(const Token& token, const char* word)
{
    return token.kind == Token::Word && strcasecmp(token.text.c_str(), word) == 0;
}

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    std::optional<Query> query()
    {
        Query q;
        if (!isWord(take(), "select"))
            return std::nullopt;
        if (peek().kind == Token::Symbol && peek().text == "*") {
            take();
        } else {
            // take() runs only when a comma follows, and the comma operator then yields true to go
            // round again; the AND and OR loops below work the same way.
            do {
                const Token name = take();
                if (name.kind != Token::Word)
                    return std::nullopt;
                q.properties.push_back(name.text);
            } while (peek().kind == Token::Symbol && peek().text == "," && (take(), true));
        }
        if (!isWord(take(), "from"))
            return std::nullopt;
        const Token cls = take();
        if (cls.kind != Token::Word)
            return std::nullopt;
        q.className = cls.text;
        if (isWord(peek(), "where")) {
            take();
            do {
                // One AND group: a = 1 or b = 2 and c = 3 gives the groups [a] and [b, c].
                std::vector<Condition> all;
                do {
                    auto condition = term();
                    if (!condition)
                        return std::nullopt;
                    all.push_back(*condition);
                } while (isWord(peek(), "and") && (take(), true));
                q.where.push_back(all);
            } while (isWord(peek(), "or") && (take(), true));
        }
        // Leftover tokens, such as an ORDER BY, refuse the whole query.
        if (peek().kind != Token::End)
            return std::nullopt;
        return q;
    }

private:
    std::optional<Condition> term()
    {
        Condition c;
        const Token name = take();
        if (name.kind != Token::Word)
            return std::nullopt;
        c.property = name.text;
        const Token op = take();
        if (isWord(op, "like"))
            c.isLike = true;
        else if (!(op.kind == Token::Symbol && op.text == "="))
            return std::nullopt;
        const Token value = take();
        // LIKE needs a quoted pattern, while = also takes a bare word: State = 5 passes, State
        // like 5 does not.
        if (value.kind == Token::Literal || (!c.isLike && value.kind == Token::Word))
            c.value = value.text;
        else
            return std::nullopt;
        return c;
    }

    const Token& peek() const { return tokens_[position_]; }
    Token take()
    {
        const Token token = tokens_[position_];
        if (token.kind != Token::End)
            ++position_;
        return token;
    }

    std::vector<Token> tokens_;
    size_t position_ = 0;
};

// An absent property and one without a text form both fail the condition, so a null value does not
// even match LIKE '%'.
bool holds(const Condition& condition, const Object& object)
{
    Variant value;
    if (object.get(condition.property, value) != WBEM_S_NO_ERROR)
        return false;
    const auto text = value.toText();
    if (!text)
        return false;
    if (condition.isLike)
        return like(*text, condition.value);
    return strcasecmp(text->c_str(), condition.value.c_str()) == 0;
}

} // namespace

bool like(const std::string& text, const std::string& pattern)
{
    // Iterative match with one backtrack point for the last '%'.
    size_t t = 0, p = 0, starP = std::string::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '%') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size()
            && (pattern[p] == '_'
                || std::tolower(static_cast<unsigned char>(pattern[p]))
                    == std::tolower(static_cast<unsigned char>(text[t])))) {
            ++p;
            ++t;
        } else if (starP != std::string::npos) {
            // Mismatch after a '%': let it take one more character and retry the rest of the
            // pattern. With '%Webcam%' on "Integrated Webcam" the start moves from 0 up to 11,
            // where "Webcam" matches.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // A trailing '%' may match nothing; any other rest of the pattern needs text that is no longer
    // there.
    while (p < pattern.size() && pattern[p] == '%')
        ++p;
    return p == pattern.size();
}

bool Query::matches(const Object& object) const
{
    if (where.empty())
        return true;
    for (const auto& all : where) {
        bool ok = true;
        for (const auto& condition : all)
            ok = ok && holds(condition, object);
        if (ok)
            return true;
    }
    return false;
}

std::optional<Query> parse(const std::string& text)
{
    auto tokens = tokenize(text);
    if (!tokens)
        return std::nullopt;
    return Parser(std::move(*tokens)).query();
}

} // namespace wmi::wql
