/*
 * Ties a SQLite savepoint to a scope: construction opens it, and destruction without a completed
 * release() undoes the work done since.
 */
#include "database/Savepoint.h"

#include "Statement.h"
#include "database/DatabaseException.h"
#include "hexrt/log.h"

Savepoint::Savepoint(sqlite3* connection) : m_connection(connection) {
    execute(m_connection, "SAVEPOINT sp");
}

Savepoint::~Savepoint() {
    if (m_released) {
        return;
    }
    // Runs while another failure propagates: report a failing rollback, never raise.
    try {
        execute(m_connection, "ROLLBACK TO sp");
        // ROLLBACK TO undoes the changes but keeps the savepoint on SQLite's stack; RELEASE takes
        // it off.
        execute(m_connection, "RELEASE sp");
    } catch (const DatabaseException& e) {
        hexrt::log::Logger::log(hexrt::log::Error, "Savepoint rollback failed: %s (%d)", e.what(), e.code());
    }
}

void Savepoint::release() {
    execute(m_connection, "RELEASE sp");
    // Set after the RELEASE, so if that raises the destructor still rolls back.
    m_released = true;
}
