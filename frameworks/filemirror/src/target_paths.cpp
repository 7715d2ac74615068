/*
 * Confines paths to the target folder in two stages. The text stage splits, normalises and
 * compares paths without touching the disk. The disk stage then looks at what really stands there,
 * because a path whose text is fine can still lead outside through a symbolic link.
 */
#include "target_paths.h"

#include <stdexcept>

namespace fs = std::filesystem;

namespace filemirror {

std::optional<fs::path> joinBelowTarget(const fs::path& target, const std::string& manifestPath) {
    if (manifestPath.empty() || manifestPath.find('\\') != std::string::npos ||
        manifestPath.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    fs::path joined = target;
    std::size_t start = 0;
    // "<=" gives a trailing slash one more round: for "a/" start reaches 2, the size, the segment
    // is empty and the path is refused.
    while (start <= manifestPath.size()) {
        const std::size_t slash = std::min(manifestPath.find('/', start), manifestPath.size());
        const std::string segment = manifestPath.substr(start, slash - start);
        if (segment.empty() || segment == "." || segment == "..") {
            return std::nullopt;
        }
        joined /= segment;
        start = slash + 1;
    }
    if (!liesBelow(target, joined)) {
        return std::nullopt;
    }
    return joined;
}

bool liesBelow(const fs::path& target, const fs::path& path) {
    // With target /t, the path /t/a/../../x normalises to /x, and its relative form ../x begins
    // with "..". The target itself gives ".", which does not count as below.
    const fs::path relative = path.lexically_normal().lexically_relative(target.lexically_normal());
    if (relative.empty() || relative.is_absolute()) {
        return false;
    }
    const std::string first = relative.begin()->native();
    return first != ".." && first != "." && !first.empty();
}

bool isValidMd5(const std::string& text) {
    if (text.size() != 32) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

void createDirectoriesBelow(const fs::path& target, const fs::path& directory) {
    if (!liesBelow(target, directory)) {
        // The target itself is no error: it is the parent of a file that lies directly in it, and
        // there is nothing to create.
        if (directory.lexically_normal().lexically_relative(target.lexically_normal()) == ".") {
            return;
        }
        throw std::runtime_error("path lies outside the target folder: " + directory.native());
    }
    fs::path current = target;
    for (const fs::path& segment : directory.lexically_normal().lexically_relative(target.lexically_normal())) {
        if (segment.empty() || segment == ".") {
            continue;
        }
        current /= segment;
        // symlink_status describes the link and not what it points at. Each level is checked
        // before the next is added: a, then a/b, then a/b/c.
        const fs::file_status status = fs::symlink_status(current);
        if (fs::is_symlink(status)) {
            throw std::runtime_error("refusing to follow the symbolic link " + current.native());
        }
        if (!fs::exists(status)) {
            fs::create_directory(current);
        } else if (!fs::is_directory(status)) {
            throw fs::filesystem_error("cannot create directory", current,
                                       std::make_error_code(std::errc::not_a_directory));
        }
    }
}

void removeIfSymlink(const fs::path& file) {
    if (fs::is_symlink(fs::symlink_status(file))) {
        fs::remove(file);
    }
}

} // namespace filemirror
