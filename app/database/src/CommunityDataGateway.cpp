#include "database/CommunityDataGateway.h"

#include "PlainConversion.h"
#include "Statement.h"
#include "database/DatabaseException.h"

CommunityDataGateway::CommunityDataGateway(std::string key) : m_key(std::move(key)) {}

void CommunityDataGateway::open(const std::string& folder) {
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

void CommunityDataGateway::attachCompareDatabase(const std::string& path) {
    // The empty key reads the compare file unencrypted instead of applying the results key to it.
    Statement(database(), "ATTACH DATABASE ? AS CompareDatabase KEY ''").bindText(1, path).step();
}
