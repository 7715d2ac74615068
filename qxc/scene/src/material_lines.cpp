/*
 * Cuts file text into lines and words, gives checked access to the words, and reports what goes
 * wrong. A reader splits the text, skips lines without words and parses each remaining one through
 * ParseLineLogged, whose handlers end in the two error loggers here. All logging depends on g_os
 * and is skipped while that is null.
 */
#include "material_lines.h"

#include <cctype>
#include <stdexcept>

#include "qxc/file.h"
#include "qxc/os.h"

namespace QXC {

Words SplitWords(const std::string& line) {
    Words words;
    std::size_t at = 0;
    while (at < line.size()) {
        // The cast is needed because isspace is undefined for negative char values. A carriage
        // return counts as white space, so files with CRLF line ends leave none in the words.
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) {
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at]))) {
            ++at;
        }
        // False after trailing white space, so no empty word is added. A blank line gives an empty
        // list, which callers must check before taking words[0].
        if (at > start) {
            words.push_back(line.substr(start, at - start));
        }
    }
    return words;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        // Blank lines are kept, but a closing line feed adds none: "a\n\nb\n" gives "a", "" and
        // "b".
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The reference points into words and is valid only as long as that list is unchanged.
const std::string& Word(const Words& words, std::size_t index) {
    if (index >= words.size()) {
        throw std::out_of_range("invalid vector subscript");
    }
    return words[index];
}

bool CheckAssetName(const std::string& kind, const std::string& name) {
    // An empty name is handled by the caller as a missing one.
    const bool refused = !name.empty() && !File::IsSafeRelativeName(name);
    // Without g_os the name is still refused; only the message is lost.
    if (refused && g_os) {
        g_os->Log("!!!error: refusing %s name outside the data folders: %s", kind.c_str(), name.c_str());
    }
    return !refused;
}

void LogLineError(const std::string& fileName, const std::string& line, const char* message) {
    if (g_os) {
        g_os->Log("Error in material %s in line: %s\n%s", fileName.c_str(), line.c_str(), message);
    }
}

void LogLineUnparsable(const std::string& fileName, const std::string& line) {
    if (g_os) {
        g_os->Log("Error in material %s can not parse line: %s", fileName.c_str(), line.c_str());
    }
}

} // namespace QXC
