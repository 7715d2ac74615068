#include "database/CommunityDataGateway.h"

#include <filesystem>
#include <system_error>

#include "DamagedFile.h"
#include "PlainConversion.h"
#include "Statement.h"
#include "database/DatabaseException.h"
#include "hexrt/log.h"

namespace {

namespace fs = std::filesystem;

void attachUnencrypted(sqlite3* connection, const std::string& path) {
    // The empty key reads the compare file unencrypted instead of applying the results key to it.
    Statement(connection, "ATTACH DATABASE ? AS CompareDatabase KEY ''").bindText(1, path).step();
}

} // namespace

CommunityDataGateway::CommunityDataGateway(std::string key) : m_key(std::move(key)) {}

void CommunityDataGateway::open(const std::string& folder) {
    m_damagedFileMovedTo.clear();
    try {
        openResultsFile(folder);
    } catch (const DatabaseException& error) {
        if (!isDamagedFileCode(error.code())) {
            throw;
        }
        closeConnection();
        const std::string path = folder + "/results.sqlite";
        // An incomplete copy of the damaged file is of no use beside the new store.
        std::error_code ignored;
        fs::remove(folder + "/encrypted.sqlite", ignored);
        m_damagedFileMovedTo = setAsideDamagedFile(path);
        hexrt::log::Logger::log(hexrt::log::Warning, "The results database %s cannot be read (%s); moved to %s",
                                path, std::string(error.what()), m_damagedFileMovedTo);
        openResultsFile(folder);
    }
}

void CommunityDataGateway::openResultsFile(const std::string& folder) {
    const std::string path = folder + "/results.sqlite";
    const std::string encryptedPath = folder + "/encrypted.sqlite";

    ResultsFileKind kind = settleLeftoverCopy(path, encryptedPath, m_key, probeResultsFile(path));
    if (kind == ResultsFileKind::Plain) {
        convertToEncrypted(path, encryptedPath, m_key);
    }

    openConnection(path);
    checkResult(sqlite3_key(database(), m_key.data(), static_cast<int>(m_key.size())));
    // Only SQLCipher knows this pragma: without it the file would be written in the clear.
    if (Statement(database(), "PRAGMA cipher_version").step() != SQLITE_ROW) {
        throw DatabaseException("The results database cannot be encrypted: SQLCipher is not in use", SQLITE_MISUSE);
    }
    migrate();
}

std::string CommunityDataGateway::damagedFileMovedTo() const {
    return m_damagedFileMovedTo;
}

void CommunityDataGateway::attachCompareDatabase(const std::string& path) {
    try {
        attachUnencrypted(database(), path);
    } catch (const DatabaseException& error) {
        if (!isDamagedFileCode(error.code())) {
            throw;
        }
        // Synchronised data: the next synchronisation brings the file again.
        hexrt::log::Logger::log(hexrt::log::Warning, "The compare database %s cannot be read (%s); an empty one replaces it",
                                path, std::string(error.what()));
        std::error_code removal;
        if (!fs::is_regular_file(fs::symlink_status(path, removal)) || !fs::remove(path, removal)) {
            setAsideDamagedFile(path);
        }
        attachUnencrypted(database(), path);
    }
}
