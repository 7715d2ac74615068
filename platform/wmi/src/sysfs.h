#pragma once
// Small readers of the text files and folders of /proc and /sys below a root folder.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wmi::sysfs {

// The file's contents without trailing blanks and line ends; none when it cannot be read.
std::optional<std::string> readText(const std::filesystem::path& path);
std::string readTextOr(const std::filesystem::path& path, const std::string& fallback);
std::optional<long long> readNumber(const std::filesystem::path& path);
// Entry names of a folder in name order; empty when it cannot be listed.
std::vector<std::string> listFolder(const std::filesystem::path& path);
std::string trim(const std::string& text);

} // namespace wmi::sysfs
