#include "mirror_handler.h"

#include <algorithm>
#include <fstream>

#include <Poco/Exception.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/URI.h>

#include "byte_range.h"
#include "hexrt/log.h"

namespace community {

namespace {

using Poco::Net::HTTPResponse;

const std::string kPrefix = "/mirror/";
const std::string kContent = "content/";

bool hasDotDotSegment(const std::string& path) {
    std::size_t start = 0;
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

void sendStatus(HTTPResponse::HTTPStatus status, Poco::Net::HTTPServerResponse& response) {
    response.setStatusAndReason(status);
    response.setContentLength(0);
    response.send();
}

void sendText(const std::string& text, const std::string& contentType, Poco::Net::HTTPServerResponse& response) {
    response.setContentType(contentType);
    response.setContentLength(static_cast<std::streamsize>(text.size()));
    response.send() << text;
}

// Sends `sizeBytes` bytes of `filePath` from `offset`, whole or the requested range of them.
void sendFileBytes(const std::string& filePath, std::int64_t offset, std::int64_t sizeBytes,
                   const Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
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
        count = range.last - range.first + 1;
        response.setStatusAndReason(HTTPResponse::HTTP_PARTIAL_CONTENT);
        response.set("Content-Range", "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                                          "/" + std::to_string(sizeBytes));
    }
    std::ifstream in(filePath, std::ios::binary);
    if (!in || !in.seekg(offset + first)) {
        throw Poco::FileException("cannot read " + filePath);
    }
    response.setContentType("application/octet-stream");
    response.setContentLength64(count);
    std::ostream& out = response.send();
    char block[65536];
    while (count > 0 && out) {
        const auto want = static_cast<std::streamsize>(std::min<std::int64_t>(count, sizeof block));
        in.read(block, want);
        if (in.gcount() != want) {
            // The file shrank since the catalog was built; the short body tells the client.
            hexrt::log::Logger::log(hexrt::log::Error, "mirror: %s is shorter than listed", filePath);
            return;
        }
        out.write(block, want);
        count -= want;
    }
}

} // namespace

void MirrorHandler::handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
    std::string path;
    try {
        path = Poco::URI(request.getURI()).getPath();
    } catch (const Poco::Exception&) {
        sendStatus(HTTPResponse::HTTP_BAD_REQUEST, response);
        return;
    }
    if (hasDotDotSegment(path)) {
        hexrt::log::Logger::log(hexrt::log::Warning, "mirror: refused %s", request.getURI());
        sendStatus(HTTPResponse::HTTP_FORBIDDEN, response);
        return;
    }
    if (request.getMethod() != Poco::Net::HTTPRequest::HTTP_GET) {
        sendStatus(HTTPResponse::HTTP_METHOD_NOT_ALLOWED, response);
        return;
    }
    const std::string name = path.compare(0, kPrefix.size(), kPrefix) == 0 ? path.substr(kPrefix.size()) : "";
    try {
        if (name == "manifest.json") {
            sendText(catalog_.manifest(), "application/json", response);
        } else if (name == "manifest.json.gz") {
            sendText(catalog_.manifestGzip(), "application/x-gzip", response);
        } else if (name == "stream-manifest.json") {
            sendText(catalog_.streamManifest(), "application/json", response);
        } else if (name == MirrorCatalog::kStreamName) {
            sendFileBytes(catalog_.streamFilePath(), 0, catalog_.streamSizeBytes(), request, response);
        } else if (const MirrorFile* file = name.compare(0, kContent.size(), kContent) == 0
                                                ? catalog_.find(name.substr(kContent.size()))
                                                : nullptr) {
            sendFileBytes(file->sourcePath, 0, file->sizeBytes, request, response);
        } else {
            sendStatus(HTTPResponse::HTTP_NOT_FOUND, response);
        }
    } catch (const std::exception& e) {
        hexrt::log::Logger::log(hexrt::log::Error, "mirror: %s: %s", path, e.what());
        if (!response.sent()) {
            sendStatus(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, response);
        }
    }
    hexrt::log::Logger::log(hexrt::log::Info, "GET %s: %s", path, static_cast<int>(response.getStatus()));
}

} // namespace community
