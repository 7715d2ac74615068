/*
 * Keeps what the program stores readable by its owner alone. One call sets the process umask,
 * which covers files created afterwards; the other walks an existing folder and strips group and
 * other permissions from it and its contents. Neither reports failure to its caller: problems are
 * logged or the entry is skipped.
 */
#include "ui/PrivateData.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include <hexrt/log.h>

namespace QtUI {

namespace {

namespace fs = std::filesystem;

constexpr fs::perms kGroupAndOthers = fs::perms::group_all | fs::perms::others_all;

void tighten(const fs::path& path, const fs::file_status& status) {
    // Changing permissions follows links, so a link could alter a file outside the folder. Mode
    // 0755 becomes 0700, while 0600 needs no change.
    if (fs::is_symlink(status) || (status.permissions() & kGroupAndOthers) == fs::perms::none) {
        return;
    }
    std::error_code error;
    fs::permissions(path, kGroupAndOthers, fs::perm_options::remove, error);
    if (error) {
        hexrt::log::Logger::log(hexrt::log::Warning, "Cannot make %s private: %s", path.string(), error.message());
    }
}

} // namespace

void makeNewFilesPrivate() {
    ::umask(S_IRWXG | S_IRWXO);
}

void tightenToOwner(const QString& folder) {
    const fs::path root(folder.toStdString());
    std::error_code error;
    // Not following links means a root that is itself a link ends here.
    const fs::file_status rootStatus = fs::symlink_status(root, error);
    if (error || !fs::is_directory(rootStatus)) {
        return;
    }
    tighten(root, rootStatus);
    fs::recursive_directory_iterator entries(root, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && entries != end; entries.increment(error)) {
        std::error_code statusError;
        const fs::file_status status = entries->symlink_status(statusError);
        if (!statusError) {
            tighten(entries->path(), status);
        }
    }
    if (error) {
        hexrt::log::Logger::log(hexrt::log::Warning, "Cannot make everything in %s private: %s", root.string(),
                                error.message());
    }
}

} // namespace QtUI
