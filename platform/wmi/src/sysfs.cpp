/*
 * Reads small text files and folders of a system tree and reports an unreadable one through the
 * result. readText is the base: readTextOr turns its missing result into a fallback, readNumber
 * into none.
 */
#include "sysfs.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace wmi::sysfs {

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // Blank text has no first character to keep; without this return, substr would get npos as its
    // start and throw.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::optional<std::string> readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return trim(content.str());
}

std::string readTextOr(const std::filesystem::path& path, const std::string& fallback)
{
    return readText(path).value_or(fallback);
}

std::optional<long long> readNumber(const std::filesystem::path& path)
{
    const auto text = readText(path);
    if (!text || text->empty())
        return std::nullopt;
    // stoll throws for text without a leading number and for a number out of range; both end as
    // none.
    try {
        size_t used = 0;
        const long long value = std::stoll(*text, &used);
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<std::string> listFolder(const std::filesystem::path& path)
{
    std::vector<std::string> names;
    std::error_code error;
    // A failed open gives an empty list, a failed increment the names read so far.
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end;
         it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace wmi::sysfs
