#include <fstream>
#include <memory>

#include <Poco/DigestStream.h>
#include <Poco/InflatingStream.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>

#include "filemirror_http.h"
#include "hexrt/log.h"
#include "limited_stream.h"
#include "target_paths.h"

namespace fs = std::filesystem;
using Poco::Net::HTTPResponse;

namespace filemirror {

namespace {

std::string encodedRequestPath(const std::string& url) {
    std::string encoded;
    Poco::URI::encode(Poco::URI(url).getPath(), "?#", encoded);
    return encoded.empty() ? std::string("/") : encoded;
}

void removeIfPresent(const fs::path& path) {
    if (fs::exists(fs::symlink_status(path))) {
        fs::remove(path);
    }
}

} // namespace

std::int64_t FileMirrorHttp::copyWithProgress(std::istream& in, std::ostream& file, std::ostream* digest) {
    char block[8192];
    std::int64_t copied = 0;
    in.read(block, sizeof block);
    std::streamsize count = in.gcount();
    while (count > 0) {
        if (cancelled) {
            break;
        }
        file.write(block, count);
        addTransferred(count);
        if (digest) {
            digest->write(block, count);
        }
        copied += count;
        if (!in || !file || cancelled) {
            break;
        }
        in.read(block, sizeof block);
        count = in.gcount();
    }
    if (digest) {
        digest->flush();
    }
    return copied;
}

void FileMirrorHttp::downloadFile(Poco::Net::HTTPClientSession& connection, const FileEntry& entry) {
    const fs::path partial = entry.partialPath();
    removeIfSymlink(partial);

    md5Engine->reset();
    std::int64_t offset = 0;
    const bool hasPartial = fs::is_regular_file(fs::symlink_status(partial));
    if (hasPartial) {
        std::ifstream existing(partial, std::ios::binary);
        computeMd5(existing);
        offset = static_cast<std::int64_t>(fs::file_size(partial));
    }

    hexrt::log::Logger::log(hexrt::log::Info, "downloading: %s [%s]", entry.url, entry.localPath.native());

    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, encodedRequestPath(entry.url),
                                   Poco::Net::HTTPMessage::HTTP_1_1);
    setUserAgent(request);
    if (offset > 0) {
        request.set("Range", "bytes=" + std::to_string(offset) + "-");
    }
    connection.sendRequest(request);
    HTTPResponse response;
    std::istream& body = connection.receiveResponse(response);
    LimitedInputStream raw(body, response.hasContentLength() ? response.getContentLength64() : -1);

    bool append = false;
    switch (response.getStatus()) {
    case HTTPResponse::HTTP_PARTIAL_CONTENT:
        append = true;
        break;
    case HTTPResponse::HTTP_OK:
        md5Engine->reset();
        break;
    case HTTPResponse::HTTP_REQUESTED_RANGE_NOT_SATISFIABLE:
        raw.drain();
        if (hasPartial && digestHex() == entry.md5) {
            fs::rename(partial, entry.localPath);
            return;
        }
        removeIfPresent(partial);
        removeIfPresent(entry.localPath);
        throw std::runtime_error("cannot resume for partial file: " + partial.native());
    default:
        throw std::runtime_error("network error: " + response.getReason());
    }

    std::ofstream file(partial, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!file) {
        throw fs::filesystem_error("cannot open for writing", partial, std::error_code(errno, std::generic_category()));
    }
    file.exceptions(std::ios::badbit);

    std::unique_ptr<Poco::InflatingInputStream> inflater;
    if (response.get("Content-Encoding", "") == "gzip") {
        inflater = std::make_unique<Poco::InflatingInputStream>(raw, Poco::InflatingStreamBuf::STREAM_GZIP);
    }
    Poco::DigestOutputStream digest(*md5Engine);
    copyWithProgress(inflater ? static_cast<std::istream&>(*inflater) : raw, file, &digest);
    file.close();

    if (cancelled) {
        return;
    }
    // A body cut short keeps its partial file, so the next sync resumes it.
    raw.drain();
    if (response.hasContentLength() && raw.consumed() < response.getContentLength64()) {
        throw std::runtime_error("network error: connection closed after " + std::to_string(raw.consumed()) + " of " +
                                 std::to_string(response.getContentLength64()) + " bytes");
    }

    if (digestHex() != entry.md5) {
        fs::remove(partial);
        throw std::runtime_error("download: checksum error: " + partial.native());
    }
    fs::rename(partial, entry.localPath);
}

} // namespace filemirror
