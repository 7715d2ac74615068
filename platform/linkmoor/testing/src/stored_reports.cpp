// Kept apart from the process control, so that only tests that read reports need SQLite.
#include "linkmoor/testing/community_process.h"

#include <sqlite3.h>

namespace linkmoor::testing {

StoredReports CommunityProcess::storedReports() const {
    StoredReports rows;
    sqlite3* db = nullptr;
    const std::string path = dataDir_ + "/community.sqlite";
    // Read-only, so a query made before the service has its database does not create an empty one
    // in the service's place.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT kind, body FROM reports ORDER BY id", -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                  reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
            }
        }
        // Finalizing is harmless when the prepare failed, as the statement is then null.
        sqlite3_finalize(statement);
    }
    // SQLite can hand out a connection even when opening fails, so the close stands outside the
    // success branch.
    sqlite3_close(db);
    return rows;
}

} // namespace linkmoor::testing
