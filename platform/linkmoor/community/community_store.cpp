/*
 * Keeps accounts, sessions, device records and reports in one SQLite file, over one connection
 * that all callers share. Each public operation holds the one mutex from start to end and prepares
 * its own local statements, so calls from several threads run one after another and no statement
 * outlives its call. A failure reported by SQLite leaves as a std::runtime_error. The constructor
 * brings the schema up to date before an operation can run. A report and its key are written in
 * one explicit transaction; statements outside such a transaction commit on their own.
 */
#include "community_store.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

namespace community {

namespace {

// IF NOT EXISTS lets this run on every start, but it also means that a column changed here does
// not reach stores that already have the table; that takes a migration. NOCASE on name and email
// covers the unique constraint and the lookups alike, so "Ann" and "ann" are one account.
const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS users(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    salt TEXT NOT NULL,
    hash TEXT NOT NULL,
    iterations INTEGER NOT NULL,
    created TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE IF NOT EXISTS sessions(
    token_digest TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    created TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE IF NOT EXISTS reports(
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL,
    user_id INTEGER REFERENCES users(id),
    body TEXT NOT NULL,
    received TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE IF NOT EXISTS report_keys(
    sender INTEGER NOT NULL,
    kind TEXT NOT NULL,
    report_id TEXT NOT NULL,
    report INTEGER NOT NULL REFERENCES reports(id),
    PRIMARY KEY(sender, kind, report_id));
CREATE TABLE IF NOT EXISTS devices(
    id INTEGER PRIMARY KEY,
    body TEXT NOT NULL,
    received TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
)";

// Stores made before report ids were kept per sender held them in one table for everyone. Their
// ids move to the sender and kind of the report that each names; as such ids were unique, they
// stay so.
const char* const kMigration = R"(
INSERT INTO report_keys(sender, kind, report_id, report)
    SELECT coalesce(reports.user_id, 0), reports.kind, report_ids.report_id, report_ids.report
    FROM report_ids JOIN reports ON reports.id = report_ids.report;
DROP TABLE report_ids;
)";

// The sender of a report in report_keys: the user's id, 0 (never a user's) for anonymous reports.
std::int64_t senderOf(std::optional<std::int64_t> userId) {
    // A null would not work as part of the key: in SQL null equals nothing, so the lookup in
    // addReport would not find the repeat of an anonymous report.
    return userId.value_or(0);
}

// One prepared statement, finalized when it goes out of scope.
class Statement {
public:
    // When preparing fails, the destructor does not run, but nothing leaks: SQLite then leaves the
    // statement null.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        check(sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr));
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary such as the result of
    // lifetimeModifier may be gone before step(). Parameters count from 1, the columns read below
    // from 0.
    Statement& bind(int index, const std::string& text) {
        check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int index, std::int64_t number) {
        check(sqlite3_bind_int64(statement_, index, number));
        return *this;
    }
    Statement& bindNull(int index) {
        check(sqlite3_bind_null(statement_, index));
        return *this;
    }
    // True while a row is available.
    bool step() {
        const int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        // What is neither a row nor the end is an error, and check throws for it; false therefore
        // means that the statement ran to its end.
        if (rc != SQLITE_DONE) {
            check(rc);
        }
        return false;
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string text(int column) const {
        // The text is fetched before its length, since sqlite3_column_bytes then counts the bytes
        // of this UTF-8 form. A null column reads as an empty string.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                     : std::string();
    }

private:
    // The message is that of the latest call on the connection, so this has to run before any
    // other call on it.
    void check(int rc) const {
        if (rc != SQLITE_OK) {
            throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
        }
    }

    // Borrowed from the store, which must keep it open for as long as this statement lives.
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// The SQLite date modifier that goes back by one session lifetime: "-<n> seconds".
std::string lifetimeModifier(std::int64_t seconds) {
    // The default lifetime of 30 * 24 * 3600 = 2592000 seconds gives "-2592000 seconds".
    std::string modifier = std::to_string(-seconds);
    modifier.append(" seconds");
    return modifier;
}

} // namespace

CommunityStore::CommunityStore(const std::string& path, std::int64_t sessionLifetimeSeconds)
    : sessionLifetimeSeconds_(sessionLifetimeSeconds) {
    // SQLite gives its journal files the mode of the database file.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // O_NOFOLLOW makes the open fail as well when the last part of the path is a symbolic link.
    // The mode applies only to a file created here; an existing file keeps its own.
    if (descriptor < 0) {
        throw std::runtime_error("cannot open the database " + path + ": " + std::strerror(errno));
    }
    ::close(descriptor);
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite can hand out a connection even when opening fails. It carries the message, so it
        // is read first and closed after; a null one means there was no memory for it.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open the database " + path + ": " + message);
    }
    // Waits up to 2000 ms for a lock held by another connection to the file before a call fails as
    // busy.
    sqlite3_busy_timeout(db_, 2000);
    // The destructor does not run for a constructor that throws, so the connection is closed here.
    try {
        openSchema(path);
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

void CommunityStore::openSchema(const std::string& path) {
    char* error = nullptr;
    // WAL with NORMAL syncs at checkpoints only; a committed transaction is in the log before
    // the call returns, so killing the process loses nothing that was answered. The schema and
    // any migration are one transaction: a store is opened as it was or as it is now.
    const std::string setup =
        std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; BEGIN IMMEDIATE;") + kSchema;
    // The script stops at its first failing statement, which may be before BEGIN. The ROLLBACK
    // below then finds no transaction and fails, so its result is ignored. The journal mode comes
    // first because it cannot change inside a transaction.
    if (sqlite3_exec(db_, setup.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw std::runtime_error("cannot create the schema of " + path + ": " + message);
    }
    try {
        bool isOld = false;
        {
            // The block finalizes this query before the migration runs; while it still stands on a
            // row, DROP TABLE would fail as locked.
            Statement old(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'report_ids'");
            isOld = old.step();
        }
        if (isOld && sqlite3_exec(db_, kMigration, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error("cannot move the report ids of " + path + ": " + message);
        }
        // Inside the try block, so that a failed COMMIT is rolled back too and does not leave the
        // transaction open.
        Statement commit(db_, "COMMIT");
        commit.step();
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// SQLite refuses to close a connection that has unfinalized statements; here they are all local to
// the calls that made them.
CommunityStore::~CommunityStore() {
    sqlite3_close(db_);
}

int CommunityStore::takenBits(const std::string& name, const std::string& email) {
    std::lock_guard lock(mutex_);
    return takenBitsLocked(name, email);
}

// The caller holds mutex_. addUser uses this form because locking a std::mutex again on the same
// thread is undefined. Both bits can come together: 4 | 8 = 12 when name and e-mail are taken.
int CommunityStore::takenBitsLocked(const std::string& name, const std::string& email) {
    int taken = 0;
    {
        Statement query(db_, "SELECT 1 FROM users WHERE name = ?1");
        if (query.bind(1, name).step()) {
            taken |= 4;
        }
    }
    {
        Statement query(db_, "SELECT 1 FROM users WHERE email = ?1");
        if (query.bind(1, email).step()) {
            taken |= 8;
        }
    }
    return taken;
}

// The check and the insert share one lock, so no other thread can take the name in between; the
// unique constraint would then throw instead of giving the caller its bits.
int CommunityStore::addUser(const std::string& name, const std::string& email, const PasswordHash& password) {
    std::lock_guard lock(mutex_);
    const int taken = takenBitsLocked(name, email);
    if (taken != 0) {
        return taken;
    }
    Statement insert(db_, "INSERT INTO users(name, email, salt, hash, iterations) VALUES(?1, ?2, ?3, ?4, ?5)");
    insert.bind(1, name).bind(2, email).bind(3, password.saltHex).bind(4, password.hashHex);
    insert.bind(5, static_cast<std::int64_t>(password.iterations)).step();
    return 0;
}

std::optional<UserRecord> CommunityStore::findUser(const std::string& name) {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT id, name, salt, hash, iterations FROM users WHERE name = ?1");
    if (!query.bind(1, name).step()) {
        return std::nullopt;
    }
    // The name is the stored spelling, which can differ in case from the one asked for.
    return UserRecord{query.integer(0), query.text(1),
                      PasswordHash{query.text(2), query.text(3), static_cast<int>(query.integer(4))}};
}

void CommunityStore::addSession(const std::string& tokenDigest, std::int64_t userId) {
    std::lock_guard lock(mutex_);
    // CURRENT_TIMESTAMP and datetime() write the same UTC text form, so comparing the texts
    // compares the times. A session exactly at the limit is kept here and still accepted by
    // sessionUser, which tests with >=.
    Statement expire(db_, "DELETE FROM sessions WHERE created < datetime('now', ?1)");
    expire.bind(1, lifetimeModifier(sessionLifetimeSeconds_)).step();
    Statement insert(db_, "INSERT INTO sessions(token_digest, user_id) VALUES(?1, ?2)");
    insert.bind(1, tokenDigest).bind(2, userId).step();
}

// Expired rows stay in the table until the next addSession, so the age is tested here as well. It
// counts from the creation of the session; using it does not prolong it.
std::optional<std::int64_t> CommunityStore::sessionUser(const std::string& tokenDigest) {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT user_id FROM sessions WHERE token_digest = ?1 AND created >= datetime('now', ?2)");
    query.bind(1, tokenDigest).bind(2, lifetimeModifier(sessionLifetimeSeconds_));
    if (!query.step()) {
        return std::nullopt;
    }
    return query.integer(0);
}

void CommunityStore::removeSession(const std::string& tokenDigest) {
    std::lock_guard lock(mutex_);
    // An unknown digest matches no row and is no error.
    Statement remove(db_, "DELETE FROM sessions WHERE token_digest = ?1");
    remove.bind(1, tokenDigest).step();
}

ReportStorage CommunityStore::addReport(const std::string& kind, std::optional<std::int64_t> userId,
                                       const std::string& body, const std::string& reportId) {
    std::lock_guard lock(mutex_);
    // Without an id there is nothing to compare with, so the same text sent twice is stored twice.
    if (!reportId.empty()) {
        Statement known(db_, "SELECT reports.body FROM report_keys JOIN reports ON reports.id = report_keys.report "
                             "WHERE report_keys.sender = ?1 AND report_keys.kind = ?2 AND report_keys.report_id = ?3");
        // For example, id "a1" with text X is stored; X again under "a1" is a repeat, and text Y
        // under "a1" is a clash that leaves X in place.
        if (known.bind(1, senderOf(userId)).bind(2, kind).bind(3, reportId).step()) {
            return known.text(0) == body ? ReportStorage::Repeated : ReportStorage::IdTaken;
        }
    }
    // The report and its key must appear together: a report left without its key would be stored a
    // second time when its sender repeats it.
    Statement begin(db_, "BEGIN IMMEDIATE");
    begin.step();
    try {
        Statement insert(db_, "INSERT INTO reports(kind, user_id, body) VALUES(?1, ?2, ?3)");
        insert.bind(1, kind);
        if (userId) {
            insert.bind(2, *userId);
        } else {
            insert.bindNull(2);
        }
        insert.bind(3, body).step();
        if (!reportId.empty()) {
            Statement remember(db_, "INSERT INTO report_keys(sender, kind, report_id, report) VALUES(?1, ?2, ?3, ?4)");
            remember.bind(1, senderOf(userId)).bind(2, kind).bind(3, reportId);
            // The rowid is that of the last insert on this connection, so it must be read before
            // the next insert; the mutex keeps inserts of other threads out.
            remember.bind(4, static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_))).step();
        }
        Statement commit(db_, "COMMIT");
        commit.step();
    } catch (...) {
        // SQLite may already have rolled back by itself, for instance on a full disk; this call
        // then fails harmlessly and the first error is passed on.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return ReportStorage::Stored;
}

void CommunityStore::addDevice(const std::string& body) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT INTO devices(body) VALUES(?1)");
    insert.bind(1, body).step();
}

// Copies all bodies of the kind into memory while holding the lock, so other operations wait until
// the last row is read.
std::vector<std::string> CommunityStore::reportBodies(const std::string& kind) {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT body FROM reports WHERE kind = ?1 ORDER BY id");
    query.bind(1, kind);
    std::vector<std::string> bodies;
    while (query.step()) {
        bodies.push_back(query.text(0));
    }
    return bodies;
}

std::int64_t CommunityStore::newestReport(const std::string& kind) {
    std::lock_guard lock(mutex_);
    // max() over no rows is null, which coalesce turns into 0.
    Statement query(db_, "SELECT coalesce(max(id), 0) FROM reports WHERE kind = ?1");
    query.bind(1, kind);
    return query.step() ? query.integer(0) : 0;
}

} // namespace community
