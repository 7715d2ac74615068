// The driver's one call of the preprocessor.
#pragma once

#include <string>

struct QXSPreprocessed
{
    std::string output;
    std::string log;
    bool error = false;
};

QXSPreprocessed QXSPreprocess(const std::string& text);
