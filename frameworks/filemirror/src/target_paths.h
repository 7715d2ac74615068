#pragma once
// Keeps every path that the manifest names, and every write, inside the target folder.

#include <filesystem>
#include <optional>
#include <string>

namespace filemirror {

// The target folder joined with a manifest path ("/" between segments), or nothing when the
// path could name a place outside it: "..", "." or empty segments, a leading "/", a backslash
// or a NUL.
std::optional<std::filesystem::path> joinBelowTarget(const std::filesystem::path& target,
                                                     const std::string& manifestPath);

// Whether `path` lies strictly below `target`, judged on the texts alone.
bool liesBelow(const std::filesystem::path& target, const std::filesystem::path& path);

// 32 lowercase hexadecimal characters.
bool isValidMd5(const std::string& text);

// Creates the missing folders from `target` down to `directory`; refuses, with an exception, to
// pass through a symbolic link or anything that is not a folder.
void createDirectoriesBelow(const std::filesystem::path& target, const std::filesystem::path& directory);

// Removes a symbolic link standing at `file`, so that writing there cannot follow it.
void removeIfSymlink(const std::filesystem::path& file);

} // namespace filemirror
