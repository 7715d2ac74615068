// Prints the front end's time (tokens and analysis) against source size: an ordinary shader
// at 1x to 256x, a function with many locals, a long chain of calls, and an unclosed ten-deep
// call in the 256x shader. Each figure is the median of several runs with their range; the
// per-KB rate shows whether the cost grows linearly.
// Usage: qxs_analysis_benchmark [runs]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analyzer.h"
#include "bench_support.h"
#include "tokenizer.h"

namespace {

struct Outcome
{
    bool analysed = false;
    std::string lastMessage;
};

Outcome Analyse(const std::string& source)
{
    QXSTokenizer tokenizer;
    tokenizer.SetSource(source);
    tokenizer.Tokenize();
    QXSProgram program;
    QXSAnalyzer analyzer;
    analyzer.SetTokens(&tokenizer.Tokens());
    analyzer.SetStage(1);
    Outcome outcome;
    outcome.analysed = analyzer.Analyze(program);
    if (!analyzer.Messages().empty())
        outcome.lastMessage = analyzer.Messages().back().text;
    return outcome;
}

// Times the analysis of the source and prints one row; returns the median in microseconds per KB.
double Row(const char* name, const std::string& source, int runs, bool mustAnalyse)
{
    const Outcome outcome = Analyse(source);
    if (outcome.analysed != mustAnalyse) {
        std::printf("%-28s unexpected outcome: %s\n", name, outcome.lastMessage.c_str());
        std::exit(1);
    }
    const int repeats = source.size() < 20000 ? 20 : 1;
    const BenchSample sample = TimeRuns(runs, repeats, [&source] { Analyse(source); });
    const double kilobytes = static_cast<double>(source.size()) / 1024.0;
    const double rate = sample.median * 1000.0 / kilobytes;
    std::printf("%-28s %9.1f KB %s %9.1f us/KB\n", name, kilobytes, SampleText(sample).c_str(), rate);
    return rate;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("front end (tokens + analysis), median of %d runs (range)\n", runs);
    std::printf("%-28s %12s %32s %15s\n", "source", "size", "time", "rate");
    double ordinaryRate = 0.0;
    for (int copies : {1, 4, 16, 64, 256}) {
        const std::string name = "lighting x" + std::to_string(copies);
        ordinaryRate = Row(name.c_str(), ConcatenatedShader(copies), runs, true);
    }
    std::printf("\n");
    for (int count : {6400, 25600}) {
        const std::string name = std::to_string(count) + " locals";
        const double rate = Row(name.c_str(), ManyLocals(count), runs, true);
        std::printf("%-28s rate against lighting x256: %.2f\n", "", rate / ordinaryRate);
    }
    for (int count : {12800, 51200}) {
        const std::string name = std::to_string(count) + " chained functions";
        const double rate = Row(name.c_str(), ChainedFunctions(count), runs, true);
        std::printf("%-28s rate against lighting x256: %.2f\n", "", rate / ordinaryRate);
    }

    std::printf("\n");
    const std::string clean = ConcatenatedShader(256);
    const std::string broken = clean + UnclosedCalls(10);
    const BenchSample cleanTime = TimeRuns(runs, 1, [&clean] { Analyse(clean); });
    const BenchSample brokenTime = TimeRuns(runs, 1, [&broken] { Analyse(broken); });
    const Outcome outcome = Analyse(broken);
    std::printf("%-28s %s\n", "lighting x256", SampleText(cleanTime).c_str());
    std::printf("%-28s %s  ratio %s\n", "  + ten-deep unclosed call", SampleText(brokenTime).c_str(),
                RatioText(brokenTime, cleanTime).c_str());
    std::printf("%-28s %s\n", "  message", outcome.lastMessage.c_str());
    return outcome.analysed ? 1 : 0;
}
