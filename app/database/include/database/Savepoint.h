#pragma once
// Groups the statements run while it lives: released, they stay; destroyed unreleased (an
// exception on its way out), they are rolled back.

struct sqlite3;

class Savepoint {
public:
    // Opens the savepoint on `connection`, which must outlive the guard; raises DatabaseException.
    explicit Savepoint(sqlite3* connection);
    // Rolls back and ends an unreleased savepoint. Never raises: a failure there is only logged.
    ~Savepoint();

    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    // Keeps what was done; raises DatabaseException.
    void release();

private:
    sqlite3* m_connection;
    bool m_released = false;
};
