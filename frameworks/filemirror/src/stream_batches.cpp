#include <deque>
#include <memory>
#include <utility>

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

// What went wrong with the connection of a batch's body; nothing for a batch without a body.
class BodyFaults {
public:
    BodyFaults(const MirrorSession* connection, const ResponseBody* raw, std::int64_t expected)
        : connection_(connection), raw_(raw), expected_(expected) {}
    // The connection has failed or closed before the end of the body.
    bool any() const;
    // Throws what went wrong, if anything did.
    void raise() const;

private:
    const MirrorSession* connection_;
    const ResponseBody* raw_;
    std::int64_t expected_;
};

namespace {

// Removes a temporary file unless it was moved into place.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
    TemporaryFile(TemporaryFile&& other) noexcept
        : path_(std::move(other.path_)), committed_(std::exchange(other.committed_, true)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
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

// A file of the batch that is written whole and waits for its digest.
struct WrittenFile {
    const FileEntry& entry;
    TemporaryFile temporary;
    HashPipeline::FileId digest;
    bool cancelledAtEnd;  // the cancel flag when its last byte had arrived
    bool bodyFaulted;     // the connection had failed by then
};

// Checks the written files in order and moves each good one into place; with `wait` all of
// them, else those whose digest is ready.
void commitChecked(HashPipeline& hashing, std::deque<WrittenFile>& written, bool wait, const BodyFaults& faults) {
    while (!written.empty()) {
        if (!wait && !hashing.isHashed(written.front().digest)) {
            return;
        }
        WrittenFile file = std::move(written.front());
        written.pop_front();
        const std::string computed = hashing.finishHex(file.digest);
        // A file that arrived whole is kept even when the cancel came during its last block.
        if (computed != file.entry.md5) {
            if (file.cancelledAtEnd) {
                written.clear();
                return;
            }
            if (file.bodyFaulted) {
                faults.raise();
            }
            throw detail::ChecksumError(file.entry.md5, computed, file.entry.localPath.native());
        }
        file.temporary.commitTo(file.entry.localPath);
    }
}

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
        splitBatch(batch, nothing, BodyFaults(nullptr, nullptr, 0));
        return;
    }
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, percentEncodePath(streamPath),
                                   Poco::Net::HTTPMessage::HTTP_1_1);
    request.set("Range", "bytes=" + std::to_string(batch.first) + "-" + std::to_string(batch.end - 1));
    hexrt::log::Logger::log(hexrt::log::Info, "Sending request: %s [%s-%s]", streamPath, batch.first, batch.end);
    connection.sendRequest(request);
    if (!connection.awaitAnswer()) {
        return;
    }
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
    const BodyFaults faults(&connection, &raw, expected);
    if (response.get("Content-Encoding", "") == "gzip") {
        std::istream compressed(&raw);
        Poco::InflatingInputStream inflater(compressed, Poco::InflatingStreamBuf::STREAM_GZIP);
        std::vector<char> inflatedBlock(receiveBuffer.size());
        ResponseBody inflated(inflater, inflatedBlock);
        splitBatch(batch, inflated, faults);
    } else {
        splitBatch(batch, raw, faults);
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

bool BodyFaults::any() const {
    return connection_ && (connection_->networkException() || raw_->endedEarly());
}

void BodyFaults::raise() const {
    if (!connection_) {
        return;
    }
    if (const Poco::Exception* networkError = connection_->networkException()) {
        networkError->rethrow();
    }
    if (raw_->endedEarly()) {
        throw std::runtime_error("network error: connection closed after " + std::to_string(raw_->received()) +
                                 " of " + std::to_string(expected_) + " bytes");
    }
}

// Each file's digest is computed while the next files arrive; the files are checked and moved
// into place in their order, so what is kept, and the error reported, are those of checking
// each file before reading the next.
void FileMirrorHttp::splitBatch(const StreamBatch& batch, ResponseBody& body, const BodyFaults& faults) {
    std::istream bodyStream(&body);
    std::deque<WrittenFile> written;
    int index = 0;
    for (const FileEntry& entry : batch.files) {
        if (batch.owner->isCancelled()) {
            break;
        }
        bool cameShort = false;
        try {
            createDirectoriesBelow(targetPath, entry.localPath.parent_path());
            beginFile(index, entry);
            ++index;

            TemporaryFile temporary(entry.partialPath());
            removeIfSymlink(temporary.path());
            OutputFile file(temporary.path(), false);
            const HashPipeline::FileId digest = hashing.startFile();
            std::int64_t copied = 0;
            if (entry.compressed) {
                // Each member is read through a window of exactly its zsize bytes, so the inflater
                // cannot take bytes of the next entry.
                LimitedInputStream member(bodyStream, entry.zsize);
                Poco::InflatingInputStream inflater(member, Poco::InflatingStreamBuf::STREAM_GZIP);
                StreamBlocks inflated(inflater);
                copied = copyWithProgress(inflated, file, entry.size, HashOn::helper);
                if (!cancelled) {
                    member.drain();
                }
            } else {
                copied = copyWithProgress(body, file, entry.size, HashOn::helper);
            }
            file.close();
            written.push_back(WrittenFile{entry, std::move(temporary), digest, cancelled, faults.any()});
            cameShort = copied != entry.size || written.back().bodyFaulted;
        } catch (...) {
            // The files written before the failure are checked first: a wrong one among them is
            // the error to report.
            commitChecked(hashing, written, true, faults);
            throw;
        }
        // A file that came short ends the batch at its check.
        commitChecked(hashing, written, cameShort, faults);
    }
    commitChecked(hashing, written, true, faults);
}

} // namespace filemirror
