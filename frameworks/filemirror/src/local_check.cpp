#include <cerrno>
#include <deque>
#include <ios>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "filemirror_http.h"
#include "target_paths.h"

namespace fs = std::filesystem;

namespace filemirror {

bool FileMirrorHttp::isSelected(const std::string& properties, const fs::path& localPath, bool keepSkipped) const {
    if (localPath.empty() || !liesBelow(targetPath, localPath)) {
        return false;
    }
    const fs::path relative = localPath.lexically_relative(targetPath);
    if (skippedDirectories.count(relative.begin()->native()) != 0) {
        return keepSkipped;
    }
    return properties.empty() || acceptedProperties.empty() || acceptedProperties.count(properties) != 0;
}

std::int64_t FileMirrorHttp::hashFile(const fs::path& file, HashOn hashOn) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw fs::filesystem_error("cannot open", file, std::error_code(errno, std::generic_category()));
    }
    std::int64_t total = 0;
    while (true) {
        char* const block = hashing.nextBlock();
        const ssize_t count = ::read(descriptor, block, hashing.blockBytes());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            ::close(descriptor);
            throw std::ios_base::failure("read error while computing MD5");
        }
        if (count == 0) {
            break;
        }
        if (hashOn == HashOn::receiver) {
            hashing.hashHere(block, static_cast<std::size_t>(count));
        } else {
            hashing.hash(static_cast<std::size_t>(count));
        }
        total += count;
    }
    ::close(descriptor);
    return total;
}

std::string FileMirrorHttp::digestHex() {
    return hashing.finishHex();
}

SyncInfo FileMirrorHttp::checkLocalFiles() {
    if (!connected && info.status.code == 0) {
        info.status = SyncStatus(-1, "not connected");
    }
    info.filesToFetch = 0;
    info.bytesToTransfer = 0;
    info.totalBytes = 0;
    info.upToDateFiles = 0;
    info.upToDateTransferBytes = 0;
    info.upToDateBytes = 0;

    if (!connected) {
        // A list that did not arrive whole, or one of an earlier manifest, is not compared.
        return info;
    }
    // Local copies are read one after another while the digests of earlier ones are computed
    // side by side; each entry is counted once its digest is compared.
    struct Pending {
        FileEntry* entry;
        HashPipeline::FileId digest;
    };
    std::deque<Pending> pending;
    auto settle = [&](bool wait) {
        while (!pending.empty() && (wait || hashing.isHashed(pending.front().digest))) {
            const Pending checked = pending.front();
            pending.pop_front();
            if (hashing.finishHex(checked.digest) == checked.entry->md5) {
                checked.entry->needsDownload = false;
            }
            countChecked(*checked.entry);
        }
    };
    hashing.reset();
    try {
        for (FileEntry& entry : files) {
            if (cancelled) {
                break;
            }
            entry.needsDownload = isSelected(entry.properties, entry.localPath, false);
            if (!entry.needsDownload) {
                continue;
            }
            if (!isValidMd5(entry.md5)) {
                // Listed but unusable: never fetched, and the clean-up keeps what is there.
                entry.needsDownload = false;
                continue;
            }
            if (fs::exists(entry.localPath) &&
                static_cast<std::int64_t>(fs::file_size(entry.localPath)) == entry.size) {
                const HashPipeline::FileId digest = hashing.startFile();
                hashFile(entry.localPath, HashOn::helper);
                pending.push_back({&entry, digest});
                settle(false);
            } else {
                countChecked(entry);
            }
        }
    } catch (...) {
        settle(true);
        throw;
    }
    settle(true);
    return info;
}

void FileMirrorHttp::countChecked(const FileEntry& entry) {
    info.bytesToTransfer += entry.transferSize();
    info.totalBytes += entry.size;
    if (entry.needsDownload) {
        info.filesToFetch += 1;
    } else {
        info.upToDateFiles += 1;
        info.upToDateTransferBytes += entry.transferSize();
        info.upToDateBytes += entry.size;
    }
}

} // namespace filemirror
