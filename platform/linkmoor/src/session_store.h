#pragma once
// The stored session: the user name and the session token, kept in one file that only the user
// can read ("<folder>/session", folder mode 0700, file mode 0600). The token is kept encoded so
// that it never shows as plain text; the protection is the file's mode.

#include <optional>
#include <string>

namespace linkmoor {

struct StoredSession {
    std::string userName;
    std::string token;
};

class SessionStore {
public:
    explicit SessionStore(std::string folder);

    // Creates the folder with mode 0700 (or tightens an existing one). False with `error` set when that fails.
    bool prepare(std::string& error) const;

    // The stored session; none when there is no file or it cannot be read.
    std::optional<StoredSession> load() const;
    // Replaces the file atomically. False when it cannot be written.
    bool save(const StoredSession& session) const;
    void clear() const;

    const std::string& filePath() const { return filePath_; }

private:
    std::string folder_;
    std::string filePath_;
};

// Encoding of the token in the file (also used by tests that look for the plain token).
std::string encodeToken(const std::string& token);
std::string decodeToken(const std::string& encoded);

} // namespace linkmoor
