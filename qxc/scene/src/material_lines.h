#pragma once
// Shared by the material file and configuration readers: word splitting, checked word access,
// the name check for names taken from scene files, and the per-line error logging.

#include <string>
#include <vector>

namespace QXC {

using Words = std::vector<std::string>;

// Words of the line, split at white space.
Words SplitWords(const std::string& line);
// The lines of the text, split at line feeds (the line feed not included).
std::vector<std::string> SplitLines(const std::string& text);
// Throws std::out_of_range("invalid vector subscript") past the last word.
const std::string& Word(const Words& words, std::size_t index);

// False, with an "!!!error" log line, for a name that is absolute or has a ".." segment: such a
// name, taken from mirrored scene data, would reach outside the data folders.
bool CheckAssetName(const std::string& kind, const std::string& name);

// Runs the parse of one line and logs any failure with the file name and the line; never throws.
template <typename Parse>
void ParseLineLogged(const std::string& fileName, const std::string& line, Parse&& parse);

void LogLineError(const std::string& fileName, const std::string& line, const char* message);
void LogLineUnparsable(const std::string& fileName, const std::string& line);

} // namespace QXC

#include <exception>

#include "qxc/io_exception.h"

template <typename Parse>
void QXC::ParseLineLogged(const std::string& fileName, const std::string& line, Parse&& parse) {
    try {
        parse();
    } catch (const IOException& error) {
        LogLineError(fileName, line, error.what());
    } catch (const std::exception& error) {
        const char* text = error.what();
        LogLineError(fileName, line, (text && *text) ? text : "Unknown exception");
    } catch (...) {
        LogLineUnparsable(fileName, line);
    }
}
