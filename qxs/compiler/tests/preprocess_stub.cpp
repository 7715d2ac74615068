// Stands in for the preprocessor in the driver's own tests: blanks the define lines (keeping
// the line count) and fails on a line that starts with "#error".
#include "preprocess_stub.h"

#include "preprocess.h"

std::string g_preprocessInput;

QXSPreprocessed QXSPreprocess(const std::string& text)
{
    g_preprocessInput = text;
    QXSPreprocessed result;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.rfind("#error", 0) == 0) {
            result.error = true;
            result.log += "0:1(1): preprocessor error: " + line.substr(6) + "\n";
        }
        result.output += line.rfind("#define", 0) == 0 ? "" : line;
        if (last)
            break;
        result.output += "\n";
        start = end + 1;
    }
    return result;
}
