/*
 * Builds a mirror from two URIs and turns the server's JSON manifest into the list of files that
 * later steps work on. The factory has both URIs parsed and checked before it hands the mirror
 * out. connect reads the whole manifest into memory, inflating it when gzipped, and parses it
 * before it touches the entry list. Each return of connect goes through finishConnect, which
 * records the outcome in info and connected. The cancel flag can change on another thread, so
 * connect tests it again after each read.
 */
#include "filemirror_http.h"

#include <cmath>
#include <memory>

#include <Poco/InflatingStream.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>

#include "hexrt/json.h"
#include "hexrt/log.h"
#include "hexrt/require.h"
#include "mirror_session.h"
#include "request_paths.h"
#include "target_paths.h"

namespace fs = std::filesystem;

namespace filemirror {

namespace {

constexpr const char* kSourcePath = "frameworks/filemirror/src/filemirror_http";
constexpr const char* kConnectFunction = "filemirror::FileMirrorHttp::connect";

// A JSON number truncated toward zero; `fallback` for other kinds and for values no 64-bit
// integer can hold.
std::int64_t truncatedInteger(const hexrt::JsonValue& value, std::int64_t fallback) {
    if (!value.isNumber()) {
        return fallback;
    }
    const double number = value.number();
    // Converting a double outside the 64-bit range is undefined in C++. The bound lies a little
    // below 2^63 (about 9.223e18), so the few values in between get the fallback too.
    if (!std::isfinite(number) || number >= 9.2e18 || number <= -9.2e18) {
        return fallback;
    }
    return static_cast<std::int64_t>(number);
}

// "/a/b/manifest.json" -> "/a/b/".
std::string directoryOf(const std::string& urlPath) {
    const std::size_t slash = urlPath.rfind('/');
    return slash == std::string::npos ? std::string("/") : urlPath.substr(0, slash + 1);
}

// Looks at the last path segment only: "/a/list.json.gz" matches, "/a.gz/list" does not. Without a
// slash rfind gives npos, and npos + 1 wraps to 0, which takes the whole text. The comparison is
// case-sensitive.
bool hasGzipExtension(const std::string& urlPath) {
    const std::string lastSegment = urlPath.substr(urlPath.rfind('/') + 1);
    const std::size_t dot = lastSegment.rfind('.');
    return dot != std::string::npos && lastSegment.substr(dot + 1) == "gz";
}

} // namespace

namespace {
// Size of the receive buffer and of each pipeline block; 128 blocks of 256 KiB make up the 32 MiB
// below.
constexpr std::size_t kBlockBytes = 256 * 1024;
// Up to 32 MiB of received bytes wait for their digests; blocks are allocated as the digests
// fall behind. The window lets a large file's digest overlap the next files', whose blocks are
// then compressed side by side.
constexpr std::size_t kBlocksInFlight = 128;
} // namespace

FileMirrorHttp::FileMirrorHttp() : receiveBuffer(kBlockBytes), hashing(kBlockBytes, kBlocksInFlight) {}

FileMirrorHttp::~FileMirrorHttp() = default;

// A target ending in a slash, such as "/srv/data/", has no filename part and is accepted even if
// it does not exist yet. "/srv/data" is accepted only when something exists there. On refusal
// sourceUri is already replaced while targetPath keeps its old value.
bool FileMirrorHttp::setUris(const std::string& source, const std::string& target) {
    sourceUri = Poco::URI(source);
    const Poco::URI targetUri(target);
    const fs::path path(targetUri.getPath());
    // A host would name a drive, which this platform does not have.
    const bool accepted = targetUri.getHost().empty() && path.is_absolute() &&
                          (!path.has_filename() || fs::exists(path));
    if (!accepted) {
        hexrt::log::Logger::log(hexrt::log::Warning, "targetUri must be absolute directory path");
        return false;
    }
    // Works on the text alone, without resolving links: "/srv/a/../data/" becomes "/srv/data/".
    targetPath = path.lexically_normal();
    return true;
}

void FileMirrorHttp::setUserAgent(Poco::Net::HTTPRequest& request) {
    request.set("User-Agent", "FileMirrorHttp");
}

SyncInfo FileMirrorHttp::connect() {
    SyncInfo result;
    result.source = sourceUri.toString();
    result.target = targetPath.native();
    try {
        resetProgress();
        // Waits for the server in slices, so that a cancel ends a wait on a silent server at once.
        MirrorSession session(sourceUri.getHost(), sourceUri.getPort(), cancelled);
        std::string requestPath = sourceUri.getPathAndQuery();
        // A URI with only a host has an empty path, but the request line needs at least "/".
        if (requestPath.empty()) {
            requestPath = "/";
        }
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, requestPath,
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        setUserAgent(request);
        session.sendRequest(request);
        if (!session.awaitAnswer()) {
            result.status = SyncStatus(1, "User cancelled");
            return finishConnect(result);
        }
        Poco::Net::HTTPResponse response;
        std::istream& body = session.receiveResponse(response);

        const std::string manifestPath = sourceUri.getPath();
        // Either sign is enough: the ".gz" name or the content type.
        const bool gzipped =
            hasGzipExtension(manifestPath) || response.get("Content-Type", "") == "application/x-gzip";
        std::unique_ptr<Poco::InflatingInputStream> inflater;
        if (gzipped) {
            inflater = std::make_unique<Poco::InflatingInputStream>(body, Poco::InflatingStreamBuf::STREAM_GZIP);
        }
        std::istream& source = gzipped ? *inflater : body;

        std::string text;
        char block[8192];
        while (true) {
            source.read(block, sizeof block);
            // The last read usually comes up short and sets the stream's fail state, yet still
            // delivers bytes. They are appended before the state is tested: 10000 bytes arrive as
            // 8192 and then 1808.
            const std::streamsize count = source.gcount();
            if (cancelled || count <= 0) {
                break;
            }
            text.append(block, static_cast<std::size_t>(count));
            addTransferred(count);
            if (!source) {
                break;
            }
        }

        // After a cancel the text may be cut anywhere, so this comes before parsing; otherwise the
        // user would see a JSON error.
        if (cancelled) {
            result.status = SyncStatus(1, "User cancelled");
            return finishConnect(result);
        }

        hexrt::JsonValue manifest;
        hexrt::Result parsed;
        if (!manifest.fromString(text, parsed)) {
            result.status = SyncStatus(-1, "Failed to parse response (JSON error)");
            return finishConnect(result);
        }

        // Returns before this point leave the previous list in place, and a failure after it can
        // leave a partial one. Code that uses the list has to go by connected.
        files.clear();
        // A version that is not a number becomes -1 and is refused. Fractions are cut off, so 5.9
        // passes as 5.
        const std::int64_t version = truncatedInteger(manifest["version"], -1);
        if (version < 3 || version > 5) {
            result.status = SyncStatus(-1, "Version mismatch.");
            return finishConnect(result);
        }

        const hexrt::JsonValue& compression = manifest["compression"];
        // A manifest without a compression text passes; only a text other than "gzip" trips the
        // requirement.
        if (compression.isString() && compression.text() != "gzip") {
            hexrt::require_exception_core("compression == \"gzip\"", kSourcePath, __LINE__, kConnectFunction);
        }
        if (manifest["last_update"].isString()) {
            result.lastUpdate = manifest["last_update"].text();
        }

        const std::string manifestDirectory = directoryOf(manifestPath);
        const hexrt::JsonValue& stream = manifest["stream"];
        // Cleared first so that a stream named by an earlier manifest does not outlive it.
        streamPath.clear();
        if (stream.isString() && !stream.text().empty()) {
            const std::string& value = stream.text();
            // Leading slashes are dropped to keep the stream below the manifest's directory:
            // "//data.bin" beside "/a/manifest.json" gives "/a/data.bin". For a text of slashes
            // only, find_first_not_of returns npos, and min turns that into an empty suffix.
            streamPath = manifestDirectory + value.substr(std::min(value.find_first_not_of('/'), value.size()));
        }

        const hexrt::JsonValue& required = manifest["files"]["required"];
        const std::size_t entryCount = required.isArray() ? required.size() : 0;
        // Set before the loop, so the returned record gives the listed count even when a later
        // entry is rejected.
        result.filesToFetch = static_cast<std::int32_t>(entryCount);

        // The base path is URL syntax and is read decoded; entry paths are appended as bytes.
        Poco::URI base;
        std::string basePath;
        if (manifest["base"].isString()) {
            base = Poco::URI(manifest["base"].text());
            basePath = base.getPath();
        } else {
            // Without a base, the files are expected on the manifest's own server:
            // "/a/manifest.json" leads to "/a/content/".
            base = sourceUri;
            basePath = manifestDirectory + contentDir;
        }
        base.setScheme("http");
        const std::string origin = "http://" + base.getAuthority();
        // Whatever follows the last slash is dropped, so a base path "/pkg/v1" gives "/pkg/" while
        // "/pkg/v1/" is kept whole.
        const std::size_t lastSlash = basePath.rfind('/');
        const std::string urlPrefix = lastSlash == std::string::npos ? "/" : basePath.substr(0, lastSlash + 1);

        // Entries are kept in manifest order, on which the offsets into the stream file depend.
        for (std::size_t i = 0; i < entryCount; ++i) {
            const hexrt::JsonValue& item = required[i];
            if (!item["path"].isString()) {
                result.status = SyncStatus(-1, "Schema error. Missing \"path\" element.");
                // Leaves only the loop; the -1 status then makes finishConnect mark the list as
                // not usable.
                break;
            }
            if (!item["md5"].isString()) {
                result.status = SyncStatus(-1, "Schema error. Missing \"md5\" element.");
                break;
            }
            const std::string& path = item["path"].text();
            const std::optional<fs::path> localPath = joinBelowTarget(targetPath, path);

            FileEntry entry;
            // The prefix is decoded at this point, so encoding it together with the name encodes
            // each byte exactly once.
            entry.requestPath = percentEncodePath(urlPrefix + path);
            entry.url = origin + entry.requestPath;
            entry.md5 = item["md5"].text();
            entry.size = truncatedInteger(item["size"], -1);
            // A missing zsize becomes -1, and 0 is treated the same way below: the entry counts as
            // uncompressed.
            entry.zsize = truncatedInteger(item["zsize"], -1);
            if (entry.size < 0) {
                hexrt::require_exception_core("item.size >= 0", kSourcePath, __LINE__, kConnectFunction);
            }
            entry.compressed = entry.zsize >= 1;
            // An entry of size 1000 and zsize 300 adds 300 here and 1000 to totalBytes.
            result.bytesToTransfer += entry.transferSize();
            result.totalBytes += entry.size;
            if (localPath) {
                entry.localPath = *localPath;
            }
            if (item["properties"].isString()) {
                entry.properties = item["properties"].text();
            }
            // An unsafe path or digest keeps its place, so the stream offsets after it stay
            // right, but nothing is ever done at it.
            entry.needsDownload = localPath.has_value() && isValidMd5(entry.md5);
            files.push_back(std::move(entry));
        }
    } catch (const std::exception& error) {
        // A cancel in the middle of the answer's header leaves it incomplete.
        result.status = cancelled ? SyncStatus(1, "User cancelled") : SyncStatus(-1, error.what());
    }
    return finishConnect(result);
}

// Every return of connect has to pass through here, or connected and info would still describe the
// previous attempt. The result goes back to the caller unchanged, even where the stored copy is
// zeroed.
SyncInfo FileMirrorHttp::finishConnect(const SyncInfo& result) {
    info = result;
    connected = result.status.code == 0;
    if (!connected) {
        // The caller sees how far the manifest was read; nothing later counts on a list that
        // did not arrive whole.
        info.filesToFetch = 0;
        info.bytesToTransfer = 0;
        info.totalBytes = 0;
    }
    return result;
}

// The values form a set, so adding one twice has no further effect.
void FileMirrorHttp::addProperty(const std::string& value) {
    acceptedProperties.insert(value);
}

void FileMirrorHttp::addSkippedDirectory(const std::string& name) {
    skippedDirectories.insert(name);
}

FileMirror* FileMirrorFactory::createSync(const std::string& sourceUri, const std::string& targetUri) {
    // Poco lowercases the scheme while parsing, so "HTTP" is accepted as well.
    const Poco::URI source(sourceUri);
    if (source.getScheme() != "http") {
        return nullptr;
    }
    // The unique_ptr frees the mirror if setUris refuses or throws; release hands it to the caller
    // only after both URIs were accepted.
    auto mirror = std::make_unique<FileMirrorHttp>();
    if (!mirror->setUris(sourceUri, targetUri)) {
        return nullptr;
    }
    return mirror.release();
}

} // namespace filemirror
