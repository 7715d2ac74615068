// Prints parse time and production runs against expression nesting depth, so the cost of
// the parser's backtracking is visible. Usage: qxs_parse_benchmark [max depth]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analyzer.h"
#include "tokenizer.h"

namespace {

struct Measure
{
    bool parsed;
    double milliseconds;
    unsigned long long productions;
};

// Only Analyze sits between the two clock reads, so tokenizing is left out of the time. When the
// parse succeeds, the time also covers the checks that Analyze runs after it.
Measure Parse(const std::string& source)
{
    QXSTokenizer tokenizer;
    tokenizer.SetSource(source);
    tokenizer.Tokenize();
    QXSProgram program;
    QXSAnalyzer analyzer;
    analyzer.SetTokens(&tokenizer.Tokens());
    analyzer.SetStage(1);
    const auto start = std::chrono::steady_clock::now();
    const bool parsed = analyzer.Analyze(program);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return Measure{parsed, elapsed.count(), static_cast<unsigned long long>(analyzer.ProductionRuns())};
}

// Builds the expression from the inside out, wrapping it in abs( at even levels and a bare
// parenthesis at odd ones. Depth 2 gives (abs(x)) when closed and (abs(x when not; depth 0 gives
// plain x in both forms.
std::string Nested(int depth, bool closed)
{
    std::string expression = "x";
    for (int level = 0; level < depth; ++level) {
        const char* open = level % 2 ? "(" : "abs(";
        expression = open + expression + (closed ? ")" : "");
    }
    return "float f(float x) { return " + expression + " + 1.0; }\n";
}

}  // namespace

int main(int argc, char** argv)
{
    const int maxDepth = argc > 1 ? std::atoi(argv[1]) : 40;
    std::printf("%6s  %12s %14s  %12s %14s\n", "depth", "closed ms", "productions", "unclosed ms", "productions");
    // Steps by one up to depth 10, then by five: 9, 10, 15, 20. A negative maximum prints no rows.
    for (int depth = 0; depth <= maxDepth; depth += depth < 10 ? 1 : 5) {
        const Measure closed = Parse(Nested(depth, true));
        const Measure unclosed = Parse(Nested(depth, false));
        // Only a failure of the closed form is flagged, since the unclosed one is malformed at
        // every depth above 0.
        std::printf("%6d  %12.3f %14llu  %12.3f %14llu%s\n", depth, closed.milliseconds, closed.productions,
                    unclosed.milliseconds, unclosed.productions, closed.parsed ? "" : "  (closed form failed)");
    }
    return 0;
}
