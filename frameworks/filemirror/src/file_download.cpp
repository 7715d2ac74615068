/*
 * Fetches one file of the manifest over an open session and puts it in place only after its MD5
 * matches. The bytes go to a partial file next to the target, and what an interrupted run left
 * there is hashed first so that the request can ask for the rest. copyWithProgress moves blocks
 * from any source to the output file and feeds them to the shared hashing pipeline, so the
 * pipeline must be reset before a new file and its digest read only after the copy.
 */
#include <memory>

#include <Poco/InflatingStream.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>

#include "filemirror_http.h"
#include "hexrt/log.h"
#include "mirror_session.h"
#include "output_file.h"
#include "response_body.h"
#include "target_paths.h"

namespace fs = std::filesystem;
using Poco::Net::HTTPResponse;

namespace filemirror {

namespace {

// symlink_status does not follow links, so a dangling link is found too, and the link itself is
// removed instead of its target.
void removeIfPresent(const fs::path& path) {
    if (fs::exists(fs::symlink_status(path))) {
        fs::remove(path);
    }
}

// Files from this size are hashed on the helper thread while the next blocks arrive; for
// smaller ones the two hand-overs between the threads cost about what the overlap gains.
constexpr std::int64_t kHelperHashBytes = 2 * 1024 * 1024;

} // namespace

std::int64_t FileMirrorHttp::copyWithProgress(BlockSource& in, OutputFile& file, std::int64_t limit,
                                              HashOn hashOn) {
    // A block goes out once less than this much room is left in it, so with 256 KiB blocks that
    // happens above 192 KiB. This avoids ending each block with tiny receives.
    constexpr std::size_t kLeastWriteBytes = 64 * 1024;
    const std::size_t blockBytes = hashing.blockBytes();
    char* block = hashing.nextBlock();
    std::size_t filled = 0;
    std::int64_t copied = 0;
    // A negative limit never reaches 0, so such a copy ends only with the source or a cancel.
    while (limit != 0 && !cancelled) {
        std::size_t want = blockBytes - filled;
        if (limit > 0) {
            want = static_cast<std::size_t>(std::min<std::int64_t>(limit, static_cast<std::int64_t>(want)));
        }
        const std::size_t count = in.receiveInto(block + filled, want);
        // Bytes that arrive after the cancel are dropped.
        if (count == 0 || cancelled) {
            break;
        }
        addTransferred(static_cast<std::int64_t>(count));
        filled += count;
        copied += static_cast<std::int64_t>(count);
        if (limit > 0) {
            limit -= static_cast<std::int64_t>(count);
        }
        // When the limit is reached the tail stays in the block, so that the code after the loop
        // can hash it as the last one.
        if (limit != 0 && blockBytes - filled < kLeastWriteBytes) {
            if (hashOn != HashOn::receiver) {
                // Hashing and writing read the same block, so the next block is taken only after
                // the write.
                hashing.hash(filled);
                file.write(block, filled);
                block = hashing.nextBlock();
            } else {
                hashing.hashHere(block, filled);
                file.write(block, filled);
            }
            filled = 0;
        }
    }
    // Runs after a cancel too, so the bytes already counted still reach the file.
    if (hashOn == HashOn::helper) {
        hashing.hash(filled);
    } else if (hashOn == HashOn::helperUntilLast) {
        hashing.hashLast(filled);
    } else {
        hashing.hashHere(block, filled);
    }
    file.write(block, filled);
    return copied;
}

// Errors are thrown, but a cancel returns normally with the file not in place, so a caller has to
// look at the flag.
void FileMirrorHttp::downloadFile(MirrorSession& connection, const FileEntry& entry) {
    const fs::path partial = entry.partialPath();
    const fs::file_status partialStatus = fs::symlink_status(partial);
    // A link under the partial name is removed so that the download is not written through it. The
    // status read above still says link, so the download starts at byte 0.
    if (fs::is_symlink(partialStatus)) {
        fs::remove(partial);
    }

    hashing.reset();
    std::int64_t offset = 0;
    const bool hasPartial = fs::is_regular_file(partialStatus);
    if (hasPartial) {
        // Hashing the old bytes lets the digest continue with the new ones. A partial file of 1000
        // bytes leads to "Range: bytes=1000-".
        offset = hashFileHere(partial);
    }

    hexrt::log::Logger::log(hexrt::log::Info, "downloading: %s [%s]", entry.url, entry.localPath.native());

    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, entry.requestPath,
                                   Poco::Net::HTTPMessage::HTTP_1_1);
    setUserAgent(request);
    if (offset > 0) {
        request.set("Range", "bytes=" + std::to_string(offset) + "-");
    }
    connection.sendRequest(request);
    if (!connection.awaitAnswer()) {
        return;
    }
    HTTPResponse response;
    std::istream& stream = connection.receiveResponse(response);
    ResponseBody raw(connection, stream, response, receiveBuffer);

    bool append = false;
    switch (response.getStatus()) {
    case HTTPResponse::HTTP_PARTIAL_CONTENT:
        append = true;
        break;
    case HTTPResponse::HTTP_OK:
        // The server sends the file from its first byte, so the digest of the partial bytes no
        // longer applies.
        hashing.reset();
        break;
    case HTTPResponse::HTTP_REQUESTED_RANGE_NOT_SATISFIABLE:
        raw.drain();
        // A partial file that is already complete ends up here: 1000 bytes of a 1000-byte file ask
        // for a range starting past the end. The digest then covers the whole file and can be
        // compared directly.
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

    OutputFile file(partial, append);
    if (response.get("Content-Encoding", "") == "gzip") {
        std::istream compressed(&raw);
        Poco::InflatingInputStream inflater(compressed, Poco::InflatingStreamBuf::STREAM_GZIP);
        StreamBlocks inflated(inflater);
        // The digest is taken over the inflated bytes, because the manifest's MD5 describes the
        // content as stored locally.
        copyWithProgress(inflated, file, -1, HashOn::receiver);
    } else {
        copyWithProgress(raw, file, -1, entry.size >= kHelperHashBytes ? HashOn::helperUntilLast : HashOn::receiver);
    }
    file.close();

    if (cancelled) {
        return;
    }
    // A body cut short keeps its partial file, so the next sync resumes it.
    raw.drain();
    // Tested before the digest, since a short body would fail that check as well and lose the
    // partial file.
    if (raw.endedEarly()) {
        throw std::runtime_error("network error: connection closed after " + std::to_string(raw.received()) + " of " +
                                 std::to_string(response.getContentLength64()) + " bytes");
    }

    if (digestHex() != entry.md5) {
        // Left in place, the bad bytes would be resumed by the next run.
        fs::remove(partial);
        throw std::runtime_error("download: checksum error: " + partial.native());
    }
    // Both names lie in the same directory, so this is a plain rename that replaces an older copy
    // in one step.
    fs::rename(partial, entry.localPath);
}

} // namespace filemirror
