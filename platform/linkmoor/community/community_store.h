#pragma once
// The service's state in one SQLite file: accounts, sessions, device records and test reports.
// Safe to call from the server's threads; each operation is atomic.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "credentials.h"

struct sqlite3;

namespace community {

struct UserRecord {
    std::int64_t id = 0;
    std::string name;
    PasswordHash password;
};

class CommunityStore {
public:
    // Opens or creates the file; throws std::runtime_error when it cannot.
    explicit CommunityStore(const std::string& path);
    ~CommunityStore();
    CommunityStore(const CommunityStore&) = delete;
    CommunityStore& operator=(const CommunityStore&) = delete;

    // Adds the account unless its name or e-mail (both compared without case) is taken; answers
    // 0, or the status bits 4 (name taken) and 8 (e-mail taken).
    int addUser(const std::string& name, const std::string& email, const PasswordHash& password);
    // The same bits without adding anything.
    int takenBits(const std::string& name, const std::string& email);
    std::optional<UserRecord> findUser(const std::string& name);

    void addSession(const std::string& tokenDigest, std::int64_t userId);
    // The user of a live session.
    std::optional<std::int64_t> sessionUser(const std::string& tokenDigest);
    void removeSession(const std::string& tokenDigest);

    // kind: "begin" or "end"; body: the report's text as received.
    void addReport(const std::string& kind, std::optional<std::int64_t> userId, const std::string& body);
    void addDevice(const std::string& body);

private:
    int takenBitsLocked(const std::string& name, const std::string& email);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

} // namespace community
