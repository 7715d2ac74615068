/*
 * Answers a request by turning its URI into a name below the mirror prefix and looking that name
 * up in the catalog: manifests are sent from memory, the stream file and the listed files from
 * disk. The request's text serves only as a lookup key; the disk path that is opened comes from
 * the catalog. A disk file is opened, compared with its recorded identity and then read through
 * that same descriptor. The handler holds only a reference to the catalog, which must outlive it.
 * isLargeAnswer repeats the name matching of handleRequest without sending, so a change to the
 * names belongs in both.
 */
#include "mirror_handler.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Poco/Exception.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/URI.h>

#include "byte_range.h"
#include "hexrt/log.h"
#include "log_text.h"

namespace community {

namespace {

using Poco::Net::HTTPResponse;

// The closing slash is part of the match, so "/mirrorx" is not below the prefix.
const std::string kPrefix = "/mirror/";
const std::string kContent = "content/";

// Compares whole segments, so "a/../b" is found while "a..b" and "..." pass.
bool hasDotDotSegment(const std::string& path) {
    std::size_t start = 0;
    // After a trailing slash `start` equals the size; substr then gives an empty last segment
    // instead of throwing.
    while (start <= path.size()) {
        const auto end = path.find('/', start);
        const std::string segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (segment == "..") {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

// The request's path below "/mirror/"; empty when the request names none.
std::string mirrorNameOf(const std::string& path) {
    // compare() stops at the end of a shorter path, which then simply differs.
    // "/mirror/content/a.txt" gives "content/a.txt".
    return path.compare(0, kPrefix.size(), kPrefix) == 0 ? path.substr(kPrefix.size()) : std::string();
}

void sendStatus(HTTPResponse::HTTPStatus status, Poco::Net::HTTPServerResponse& response) {
    response.setStatusAndReason(status);
    // An explicit zero length tells the client that no body follows, so it does not wait for one.
    // Headers set before the call, such as Content-Range, go out too.
    response.setContentLength(0);
    response.send();
}

void sendText(const std::string& text, const std::string& contentType, Poco::Net::HTTPServerResponse& response) {
    response.setContentType(contentType);
    response.setContentLength(static_cast<std::streamsize>(text.size()));
    response.send() << text;
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    // A copy would close the same descriptor twice, and the second close could hit a file opened
    // in between.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

// Opens the listed file without following a link, and only while it is still the file that the
// catalog listed: a file replaced since then (by a link, another file, or a change of size) is
// not served.
int openListedFile(const std::string& filePath, const FileIdentity& expected) {
    // O_NOFOLLOW refuses a link only as the last path component; the identity check below covers
    // the folders before it. O_NONBLOCK keeps the open from hanging when a FIFO has taken the
    // file's place.
    const int descriptor = ::open(filePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        return -1;
    }
    struct stat info {};
    // Checks the open descriptor, not the path, so a rename after the open cannot change which
    // file is read.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_dev) != expected.device ||
        static_cast<std::uint64_t>(info.st_ino) != expected.inode || info.st_size != expected.sizeBytes) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Sends the listed file, whole or the requested range of it.
void sendFileBytes(const std::string& filePath, const FileIdentity& identity,
                   const Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
    const FileDescriptor file(openListedFile(filePath, identity));
    if (file.get() < 0) {
        hexrt::log::Logger::log(hexrt::log::Error, "mirror: %s is no longer the listed file",
                                escapedForLog(filePath));
        sendStatus(HTTPResponse::HTTP_NOT_FOUND, response);
        return;
    }
    const std::int64_t sizeBytes = identity.sizeBytes;
    const ByteRangeRequest range = parseByteRange(request.get("Range", ""), sizeBytes);
    response.set("Accept-Ranges", "bytes");
    if (range.kind == ByteRangeRequest::Kind::Unsatisfiable) {
        response.set("Content-Range", "bytes */" + std::to_string(sizeBytes));
        sendStatus(HTTPResponse::HTTP_REQUESTED_RANGE_NOT_SATISFIABLE, response);
        return;
    }
    std::int64_t first = 0;
    std::int64_t count = sizeBytes;
    if (range.kind == ByteRangeRequest::Kind::Partial) {
        first = range.first;
        // Both ends are inclusive: 100 to 199 is 100 bytes, announced as "bytes 100-199/1000" for
        // a file of 1000.
        count = range.last - range.first + 1;
        response.setStatusAndReason(HTTPResponse::HTTP_PARTIAL_CONTENT);
        response.set("Content-Range", "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                                          "/" + std::to_string(sizeBytes));
    }
    response.setContentType("application/octet-stream");
    response.setContentLength64(count);
    // send() writes the status line and headers, so everything set on the response has to come
    // before it.
    std::ostream& out = response.send();
    // HEAD gets the same headers as GET, length and range included, but no file data is read.
    if (request.getMethod() == Poco::Net::HTTPRequest::HTTP_HEAD) {
        return;
    }
    char block[65536];
    std::int64_t offset = first;
    // The stream turns false once a write to the client has failed, which ends the reading early.
    while (count > 0 && out) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count, sizeof block));
        // A short read is fine, because offset and count advance by what arrived. A range of
        // 100000 bytes takes at least two rounds, 65536 and then 34464.
        const ssize_t got = ::pread(file.get(), block, want, static_cast<off_t>(offset));
        if (got <= 0) {
            // The file shrank since the catalog was built; the short body tells the client.
            hexrt::log::Logger::log(hexrt::log::Error, "mirror: %s is shorter than listed", escapedForLog(filePath));
            return;
        }
        out.write(block, got);
        offset += got;
        count -= got;
    }
}

} // namespace

// Judges by the size of the whole file and ignores a Range header, so ten bytes asked of a large
// file still count as large. Exactly 65536 bytes is not large.
bool MirrorHandler::isLargeAnswer(const Poco::Net::HTTPServerRequest& request) const {
    if (request.getMethod() != Poco::Net::HTTPRequest::HTTP_GET) {
        return false;
    }
    std::string name;
    try {
        name = mirrorNameOf(Poco::URI(request.getURI()).getPath());
    } catch (const Poco::Exception&) {
        return false;  // answered 400
    }
    if (name == MirrorCatalog::kStreamName) {
        return catalog_.streamSizeBytes() > kSmallAnswerBytes;
    }
    const MirrorFile* file =
        name.compare(0, kContent.size(), kContent) == 0 ? catalog_.find(name.substr(kContent.size())) : nullptr;
    return file && file->sizeBytes > kSmallAnswerBytes;
}

void MirrorHandler::handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
    std::string path;
    try {
        path = Poco::URI(request.getURI()).getPath();
    } catch (const Poco::Exception&) {
        sendStatus(HTTPResponse::HTTP_BAD_REQUEST, response);
        return;
    }
    // getPath() has already decoded percent escapes, so "%2e%2e" is caught here as well. The check
    // precedes the method and prefix checks, so such a path gets 403 whatever else the request
    // holds.
    if (hasDotDotSegment(path)) {
        hexrt::log::Logger::log(hexrt::log::Warning, "mirror: refused %s", escapedForLog(request.getURI()));
        sendStatus(HTTPResponse::HTTP_FORBIDDEN, response);
        return;
    }
    if (request.getMethod() != Poco::Net::HTTPRequest::HTTP_GET &&
        request.getMethod() != Poco::Net::HTTPRequest::HTTP_HEAD) {
        sendStatus(HTTPResponse::HTTP_METHOD_NOT_ALLOWED, response);
        return;
    }
    // A path outside the prefix gives an empty name, which matches no branch below and ends in
    // 404.
    const std::string name = mirrorNameOf(path);
    try {
        if (name == "manifest.json") {
            sendText(catalog_.manifest(), "application/json", response);
        } else if (name == "manifest.json.gz") {
            sendText(catalog_.manifestGzip(), "application/x-gzip", response);
        } else if (name == "stream-manifest.json") {
            sendText(catalog_.streamManifest(), "application/json", response);
        } else if (name == MirrorCatalog::kStreamName) {
            sendFileBytes(catalog_.streamFilePath(), catalog_.streamIdentity(), request, response);
        } else if (const MirrorFile* file = name.compare(0, kContent.size(), kContent) == 0
                                                ? catalog_.find(name.substr(kContent.size()))
                                                : nullptr) {
            // The braces fill FileIdentity in its declared order. Device and inode have the same
            // type, so swapping them would compile and make the identity check fail.
            sendFileBytes(file->sourcePath, {file->device, file->inode, file->sizeBytes}, request, response);
        } else {
            sendStatus(HTTPResponse::HTTP_NOT_FOUND, response);
        }
    } catch (const std::exception& e) {
        hexrt::log::Logger::log(hexrt::log::Error, "mirror: %s: %s", escapedForLog(path), e.what());
        // Once the headers are out the status can no longer change; a failure in mid-body is then
        // only logged.
        if (!response.sent()) {
            sendStatus(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, response);
        }
    }
    // Reached after the lookup, whether it succeeded or threw; the 400, 403 and 405 answers above
    // return before it. If the body broke off, the status shown is still the one already sent.
    hexrt::log::Logger::log(hexrt::log::Info, "%s %s: %s", request.getMethod(), escapedForLog(path),
                            static_cast<int>(response.getStatus()));
}

} // namespace community
