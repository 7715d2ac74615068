/*
 * Keeps one user name and session token in a small JSON file and reads them back. save() encodes
 * the token, writes the JSON to a sibling file and renames that over the stored one; load()
 * reverses the encoding and answers nothing for a file without a usable name and token. save()
 * cannot create its file in a missing folder, so prepare() has to succeed first on a new
 * installation. The object holds only two paths, so every load() goes to the disk again.
 */
#include "session_store.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Poco/Base64Decoder.h>
#include <Poco/Base64Encoder.h>

#include "hexrt/json.h"

namespace linkmoor {

namespace {

// Bytes of the token are reversed and base64-encoded: enough that the token never appears as
// itself in the file, which only its owner can read.
std::string base64(const std::string& bytes) {
    std::ostringstream out;
    Poco::Base64Encoder encoder(out, Poco::BASE64_NO_PADDING);
    // Zero turns off the encoder's line breaks, so a long token stays one unbroken string.
    encoder.rdbuf()->setLineLength(0);
    encoder << bytes;
    // The encoder holds back a last group of fewer than three bytes until close(); reading `out`
    // earlier could lose the token's end.
    encoder.close();
    return out.str();
}

std::string unbase64(const std::string& text) {
    std::istringstream in(text);
    Poco::Base64Decoder decoder(in, Poco::BASE64_NO_PADDING);
    std::ostringstream out;
    out << decoder.rdbuf();
    return out.str();
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal can interrupt write() before it takes a byte; the same remainder is then
        // offered again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        // write() may take less than it was offered: after 40 of 100 bytes, the next round offers
        // the 60 from offset 40.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::string encodeToken(const std::string& token) {
    // For example "abc" is reversed to "cba" and stored as "Y2Jh".
    return base64(std::string(token.rbegin(), token.rend()));
}

std::string decodeToken(const std::string& encoded) {
    try {
        const std::string reversed = unbase64(encoded);
        return std::string(reversed.rbegin(), reversed.rend());
    } catch (const std::exception&) {
        return {};
    }
}

SessionStore::SessionStore(std::string folder) : folder_(std::move(folder)) {
    // The size test keeps "/" from shrinking to an empty path, while "/a//" becomes "/a".
    while (folder_.size() > 1 && folder_.back() == '/') {
        folder_.pop_back();
    }
    filePath_ = folder_ + "/session";
}

bool SessionStore::prepare(std::string& error) const {
    // Create each missing level; only the last one is ours to restrict.
    for (std::size_t pos = 1; pos <= folder_.size(); ++pos) {
        // For "/a/b" this makes "/a" at position 2 and "/a/b" at position 4, the end; starting at
        // 1 skips the leading slash.
        if (pos == folder_.size() || folder_[pos] == '/') {
            const std::string level = folder_.substr(0, pos);
            if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
                error = "Cannot create the folder " + level;
                return false;
            }
        }
    }
    // mkdir leaves the mode of an existing folder alone, so the mode is set here in either case.
    if (::chmod(folder_.c_str(), 0700) != 0) {
        error = "Cannot restrict the folder " + folder_;
        return false;
    }
    return true;
}

std::optional<StoredSession> SessionStore::load() const {
    std::ifstream in(filePath_, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    hexrt::JsonValue json;
    hexrt::Result result;
    if (!json.fromString(buffer.str(), result) || !json["user"].isString() || !json["session"].isString()) {
        return std::nullopt;
    }
    StoredSession session{json["user"].text(), decodeToken(json["session"].text())};
    // Both parts are needed to resume a session, so an empty one counts as no session at all.
    if (session.userName.empty() || session.token.empty()) {
        return std::nullopt;
    }
    return session;
}

bool SessionStore::save(const StoredSession& session) const {
    hexrt::JsonValue json = hexrt::JsonValue::object();
    json["user"] = session.userName;
    json["session"] = encodeToken(session.token);
    const std::string text = json.toString(false) + "\n";

    const std::string temporary = filePath_ + ".new";
    ::unlink(temporary.c_str());
    // O_EXCL insists on a new file after the unlink, so the token is never written into a file
    // that someone else made or holds open.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // fchmod makes the mode exact whatever the umask is. The fsync comes before the rename so that
    // the final name does not point at contents that have not reached the disk.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    // Closed on its own line, because the chain above stops at its first failure and the
    // descriptor must be released even then.
    const bool closed = ::close(fd) == 0;
    // Until the rename succeeds the earlier session file is untouched, so a failed save leaves the
    // old session in place.
    if (!written || !closed || std::rename(temporary.c_str(), filePath_.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void SessionStore::clear() const {
    ::unlink(filePath_.c_str());
}

} // namespace linkmoor
