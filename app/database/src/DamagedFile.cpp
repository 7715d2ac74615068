/*
 * Recognises SQLite codes that mean a damaged database and moves such a file out of the way, so
 * that a new one can be created at the same path. The new name is chosen once, and the database
 * and its journals share it, which keeps them usable together.
 */
#include "DamagedFile.h"

#include <filesystem>
#include <system_error>

#include "SqlCipher.h"
#include "database/DatabaseException.h"

namespace {

namespace fs = std::filesystem;

const char* const kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

// Looks at the link itself, so a dangling symbolic link also counts as taken.
bool isTaken(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

} // namespace

bool isDamagedFileCode(int code) {
    // The low byte of an extended code is its primary code: 267 & 0xff gives 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string damagedFileName(const std::string& path, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string name = path + ".damaged-" + stamp;
    std::string candidate = name;
    for (int number = 2; isTaken(candidate); ++number) {
        candidate = name + "-" + std::to_string(number);
    }
    return candidate;
}

std::string setAsideDamagedFile(const std::string& path) {
    const std::string aside = damagedFileName(path, std::time(nullptr));
    std::error_code error;
    fs::rename(path, aside, error);
    if (error) {
        throw DatabaseException("Cannot move the damaged database " + path + " aside: " + error.message(),
                                SQLITE_CANTOPEN);
    }
    // A journal left beside the new file would be played into it.
    for (const char* suffix : kJournalSuffixes) {
        if (isTaken(path + suffix)) {
            fs::rename(path + suffix, aside + suffix, error);
            if (error) {
                throw DatabaseException("Cannot move the journal " + path + suffix + " aside: " + error.message(),
                                        SQLITE_CANTOPEN);
            }
        }
    }
    return aside;
}
