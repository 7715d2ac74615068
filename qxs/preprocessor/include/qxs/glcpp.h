#pragma once

// GLSL-style C preprocessor of the shader compiler.

#include <string>

// What one run of the preprocessor hands back; the caller owns all of it.
struct glcpp_result {
    std::string output;  // preprocessed text, one output line per kept input line
    std::string log;     // "src:line(col): preprocessor error: text\n" entries, in order
    bool error = false;  // true when at least one error (not only warnings) was reported
};

// Preprocesses one NUL-terminated source text. Each run is self-contained: it
// starts with an empty macro table and shares no state with other runs, so
// separate runs may proceed on separate threads. Never throws for bad input.
glcpp_result glcpp_run(const char* source);
