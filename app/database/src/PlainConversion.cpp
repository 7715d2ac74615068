/*
 * Tells plain results files from encrypted ones by their first bytes and replaces a plain file
 * with an encrypted copy. The copy is built under a second path, verified with the key and then
 * renamed over the original, so an interruption before the rename leaves the plain file in place
 * and perhaps a copy beside it. settleLeftoverCopy takes the kind found by probeResultsFile and
 * decides what becomes of such a copy.
 */
#include "PlainConversion.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Statement.h"
#include "database/DatabaseException.h"
#include "hexrt/log.h"

namespace {

namespace fs = std::filesystem;

// The array has one more byte for the literal's terminator; comparisons cover the six characters
// alone.
constexpr std::size_t kHeaderSize = 6;
const char kPlainHeader[kHeaderSize + 1] = "SQLite";

struct ConnectionCloser {
    void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

Connection openFile(const std::string& path, int flags) {
    sqlite3* handle = nullptr;
    const int code = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    // Takes ownership before the code is checked, because SQLite usually hands out a handle even
    // when opening fails, and that handle must be closed too.
    Connection connection(handle);
    checkResult(code);
    return connection;
}

} // namespace

ResultsFileKind probeResultsFile(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) {
        return ResultsFileKind::Missing;
    }
    if (!fs::is_regular_file(status)) {
        throw DatabaseException("The results database " + path + " is not a file", SQLITE_NOTADB);
    }
    std::ifstream file(path, std::ios::in | std::ios::binary);
    char header[kHeaderSize] = {};
    if (file.is_open()) {
        file.read(header, kHeaderSize);
    }
    if (!file.is_open() || file.bad()) {
        throw DatabaseException("Cannot read the results database " + path, SQLITE_CANTOPEN);
    }
    // A short read sets eof and fail but not bad, so empty and short files get past the check
    // above and are told apart by this count.
    const auto length = static_cast<std::size_t>(file.gcount());
    if (length == 0) {
        return ResultsFileKind::Empty;
    }
    if (length < kHeaderSize) {
        throw DatabaseException("The results database " + path + " is shorter than its header", SQLITE_NOTADB);
    }
    // Any other content of at least six bytes counts as encrypted; whether the key fits is not
    // tested here.
    return std::memcmp(header, kPlainHeader, kHeaderSize) == 0 ? ResultsFileKind::Plain : ResultsFileKind::Encrypted;
}

bool opensWithKey(const std::string& path, const std::string& key) {
    try {
        Connection connection = openFile(path, SQLITE_OPEN_READONLY);
        // Setting a key does not test it. A wrong one shows up when the first page is read, which
        // the check below forces.
        checkResult(sqlite3_key(connection.get(), key.data(), static_cast<int>(key.size())));
        Statement check(connection.get(), "PRAGMA quick_check");
        // quick_check reports a sound database as the single row "ok"; otherwise its rows describe
        // problems.
        return check.step() == SQLITE_ROW && check.columnText(0) == "ok";
    } catch (const DatabaseException&) {
        return false;
    }
}

void convertToEncrypted(const std::string& plainPath, const std::string& encryptedPath, const std::string& key,
                        const ConversionCheckpoint& checkpoint) {
    const auto reach = [&checkpoint](ConversionStep step) {
        if (checkpoint) {
            checkpoint(step);
        }
    };
    // An earlier copy would refuse the key or hold stale pages.
    fs::remove(encryptedPath);

    reach(ConversionStep::OpenPlain);
    // The attachment takes the connection's flags, and the copy does not exist yet.
    Connection plain = openFile(plainPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    reach(ConversionStep::AttachEncrypted);
    Statement(plain.get(), "ATTACH DATABASE ? AS encrypted KEY ?").bindText(1, encryptedPath).bindText(2, key).step();
    reach(ConversionStep::Export);
    execute(plain.get(), "SELECT sqlcipher_export('encrypted')");
    reach(ConversionStep::Detach);
    execute(plain.get(), "DETACH DATABASE encrypted");
    reach(ConversionStep::ClosePlain);
    // Closes the plain file before the copy is verified and renamed over it, so no connection
    // still refers to the replaced file.
    plain.reset();

    reach(ConversionStep::Verify);
    if (!opensWithKey(encryptedPath, key)) {
        throw DatabaseException("The encrypted copy of " + plainPath + " does not open with its key", SQLITE_NOTADB);
    }
    reach(ConversionStep::Replace);
    // A rename within one folder replaces the plain file in one step: either file is whole.
    fs::rename(encryptedPath, plainPath);
}

// The kind must describe the file at path as it is now, since it decides whether the copy is
// dropped or may take over.
ResultsFileKind settleLeftoverCopy(const std::string& path, const std::string& encryptedPath, const std::string& key,
                                   ResultsFileKind kind) {
    std::error_code error;
    if (!fs::exists(encryptedPath, error)) {
        return kind;
    }
    if (kind == ResultsFileKind::Plain) {
        hexrt::log::Logger::log(hexrt::log::Warning, "Removing the incomplete encrypted copy %s", encryptedPath);
        fs::remove(encryptedPath);
        return kind;
    }
    // For a missing or empty results file the copy only has to open with the key. For an encrypted
    // one, the results file must also fail to open, so a working file is not replaced.
    if (opensWithKey(encryptedPath, key) && (kind != ResultsFileKind::Encrypted || !opensWithKey(path, key))) {
        hexrt::log::Logger::log(hexrt::log::Warning, "Recovering the results database from %s", encryptedPath);
        fs::rename(encryptedPath, path);
        return ResultsFileKind::Encrypted;
    }
    hexrt::log::Logger::log(hexrt::log::Warning, "Removing the leftover encrypted copy %s", encryptedPath);
    fs::remove(encryptedPath);
    return kind;
}
