#include <memory>

#include <Poco/InflatingStream.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>

#include "checksum_error.h"
#include "filemirror_http.h"
#include "hexrt/log.h"
#include "limited_stream.h"
#include "mirror_session.h"
#include "output_file.h"
#include "request_paths.h"
#include "response_body.h"
#include "target_paths.h"

namespace fs = std::filesystem;
using Poco::Net::HTTPResponse;

namespace filemirror {

namespace {

// Removes a temporary file unless it was moved into place.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!committed_) {
            std::error_code ignored;
            fs::remove(path_, ignored);
        }
    }
    void commitTo(const fs::path& destination) {
        fs::rename(path_, destination);
        committed_ = true;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    bool committed_ = false;
};

} // namespace

std::vector<StreamBatch> FileMirrorHttp::makeBatches(const std::vector<FileEntry>& entries) {
    std::vector<StreamBatch> batches;
    std::vector<FileEntry> carried;  // entries of empty runs, fetched with the next batch
    std::optional<StreamBatch> run;
    std::int64_t offset = 0;

    auto closeRun = [&] {
        if (!run) {
            return;
        }
        if (run->end > run->first) {
            batches.push_back(std::move(*run));
        } else {
            carried = std::move(run->files);
        }
        run.reset();
    };

    for (const FileEntry& entry : entries) {
        if (entry.needsDownload) {
            if (!run) {
                run = StreamBatch{offset, offset, std::move(carried), this};
                carried.clear();
            }
            run->files.push_back(entry);
            run->end += entry.transferSize();
        } else {
            closeRun();
        }
        offset += entry.transferSize();
    }
    closeRun();
    if (!carried.empty()) {
        // Empty files at the end of the list occupy no bytes: a batch without a request.
        batches.push_back(StreamBatch{offset, offset, std::move(carried), this});
    }
    return batches;
}

void FileMirrorHttp::downloadBatch(const StreamBatch& batch, MirrorSession& connection) {
    if (batch.end == batch.first) {
        ResponseBody nothing(receiveBuffer);
        splitBatch(batch, nothing);
        return;
    }
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, percentEncodePath(streamPath),
                                   Poco::Net::HTTPMessage::HTTP_1_1);
    request.set("Range", "bytes=" + std::to_string(batch.first) + "-" + std::to_string(batch.end - 1));
    hexrt::log::Logger::log(hexrt::log::Info, "Sending request: %s [%s-%s]", streamPath, batch.first, batch.end);
    connection.sendRequest(request);
    HTTPResponse response;
    std::istream& stream = connection.receiveResponse(response);

    const HTTPResponse::HTTPStatus status = response.getStatus();
    if (status != HTTPResponse::HTTP_OK && status != HTTPResponse::HTTP_PARTIAL_CONTENT) {
        throw std::runtime_error(HTTPResponse::getReasonForStatus(status));
    }
    // A whole file sent for a range that starts later would be split at the wrong offsets.
    if (status == HTTPResponse::HTTP_OK && batch.first > 0) {
        throw std::runtime_error("range request answered with the whole stream file: " + streamPath);
    }
    hexrt::log::Logger::log(hexrt::log::Info, "streaming: %s [%s-%s]", streamPath, batch.first, batch.end);

    const bool isRange = status == HTTPResponse::HTTP_PARTIAL_CONTENT;
    const std::int64_t expected = response.hasContentLength() ? response.getContentLength64() : -1;
    ResponseBody raw(connection, stream, response, receiveBuffer);
    try {
        if (response.get("Content-Encoding", "") == "gzip") {
            std::istream compressed(&raw);
            Poco::InflatingInputStream inflater(compressed, Poco::InflatingStreamBuf::STREAM_GZIP);
            std::vector<char> inflatedBlock(receiveBuffer.size());
            ResponseBody inflated(inflater, inflatedBlock);
            splitBatch(batch, inflated);
        } else {
            splitBatch(batch, raw);
        }
    } catch (const detail::ChecksumError&) {
        if (const Poco::Exception* networkError = connection.networkException()) {
            networkError->rethrow();
        }
        if (raw.endedEarly()) {
            throw std::runtime_error("network error: connection closed after " + std::to_string(raw.received()) +
                                     " of " + std::to_string(expected) + " bytes");
        }
        throw;
    }
    if (cancelled) {
        return;
    }
    if (isRange) {
        raw.drain();
    } else {
        // The rest of a whole-file answer is not needed; the next batch reconnects.
        connection.reset();
    }
}

void FileMirrorHttp::splitBatch(const StreamBatch& batch, ResponseBody& body) {
    std::istream bodyStream(&body);
    int index = 0;
    for (const FileEntry& entry : batch.files) {
        if (batch.owner->isCancelled()) {
            return;
        }
        createDirectoriesBelow(targetPath, entry.localPath.parent_path());
        beginFile(index, entry);
        ++index;

        TemporaryFile temporary(entry.partialPath());
        removeIfSymlink(temporary.path());
        OutputFile file(temporary.path(), false);
        hashing.reset();

        if (entry.compressed) {
            // Each member is read through a window of exactly its zsize bytes, so the inflater
            // cannot take bytes of the next entry.
            LimitedInputStream member(bodyStream, entry.zsize);
            Poco::InflatingInputStream inflater(member, Poco::InflatingStreamBuf::STREAM_GZIP);
            StreamBlocks inflated(inflater);
            copyWithProgress(inflated, file, entry.size, HashOn::helper);
            if (!cancelled) {
                member.drain();
            }
        } else {
            copyWithProgress(body, file, entry.size, HashOn::helper);
        }
        file.close();

        // A file that arrived whole is kept even when the cancel came during its last block.
        const std::string computed = digestHex();
        if (computed != entry.md5) {
            if (cancelled) {
                return;
            }
            throw detail::ChecksumError(entry.md5, computed, entry.localPath.native());
        }
        temporary.commitTo(entry.localPath);
    }
}

} // namespace filemirror
