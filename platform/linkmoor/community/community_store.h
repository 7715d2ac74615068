#pragma once
// The service's state in one SQLite file: accounts, sessions, device records and test reports.
// Safe to call from the server's threads; each operation is atomic.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "credentials.h"

struct sqlite3;

namespace community {

// What became of a report that was handed to the store.
enum class ReportStorage {
    Stored,
    Repeated,  // the sender's report of that kind and id was stored before with the same text
    IdTaken,   // the sender's report of that kind and id was stored before with another text
};

struct UserRecord {
    std::int64_t id = 0;
    std::string name;
    PasswordHash password;
};

class CommunityStore {
public:
    // Opens or creates the file (mode 0600) in write-ahead-log mode: a write that returned survives
    // the process being killed. Sessions older than `sessionLifetimeSeconds` count as ended.
    // Throws std::runtime_error when it cannot.
    explicit CommunityStore(const std::string& path, std::int64_t sessionLifetimeSeconds = 30 * 24 * 3600);
    ~CommunityStore();
    CommunityStore(const CommunityStore&) = delete;
    CommunityStore& operator=(const CommunityStore&) = delete;

    // Adds the account unless its name or e-mail (both compared without case) is taken; answers
    // 0, or the status bits 4 (name taken) and 8 (e-mail taken).
    int addUser(const std::string& name, const std::string& email, const PasswordHash& password);
    // The same bits without adding anything.
    int takenBits(const std::string& name, const std::string& email);
    std::optional<UserRecord> findUser(const std::string& name);

    // Also removes the sessions that have expired.
    void addSession(const std::string& tokenDigest, std::int64_t userId);
    // The user of a live session that has not expired.
    std::optional<std::int64_t> sessionUser(const std::string& tokenDigest);
    void removeSession(const std::string& tokenDigest);

    // kind: "begin" or "end"; body: the report's text as received; no user: an anonymous sender.
    // A non-empty `reportId` names one report of its sender and kind: the same id again stores
    // nothing, a repeat when the text is the same, else a clash.
    ReportStorage addReport(const std::string& kind, std::optional<std::int64_t> userId, const std::string& body,
                            const std::string& reportId = {});
    void addDevice(const std::string& body);
    // The bodies of the stored reports of that kind, oldest first, and the id of the newest (0: none).
    std::vector<std::string> reportBodies(const std::string& kind);
    std::int64_t newestReport(const std::string& kind);

private:
    void openSchema(const std::string& path);
    int takenBitsLocked(const std::string& name, const std::string& email);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::int64_t sessionLifetimeSeconds_;
};

} // namespace community
