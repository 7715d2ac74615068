// Runs the whole analysis of one stage on a source without preprocessing, so the first
// source line is line 1.
#pragma once

#include <string>
#include <vector>

#include "analyzer.h"
#include "program.h"
#include "tokenizer.h"

struct Analysed
{
    explicit Analysed(const std::string& source, int32_t stage = 1, int32_t precisionSeverity = QXS_WARNING)
    {
        tokenizer.SetSource(source);
        tokenizer.Tokenize();
        analyzer.SetTokens(&tokenizer.Tokens());
        analyzer.SetStage(stage);
        analyzer.SetPrecisionSeverity(precisionSeverity);
        program.stage = stage;
        analysed = analyzer.Analyze(program);
    }

    // Each message as "E " or "W " followed by its text.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const QXSMessage& message : analyzer.Messages())
            texts.push_back((message.severity == QXS_ERROR ? "E " : "W ") + message.text);
        return texts;
    }

    QXSTokenizer tokenizer;
    QXSProgram program;
    QXSAnalyzer analyzer;
    bool analysed = false;
};
