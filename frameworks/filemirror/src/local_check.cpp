#include <cerrno>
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

std::int64_t FileMirrorHttp::computeMd5(const fs::path& file) {
    hashing.reset();
    char* const block = hashing.nextBlock();
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw fs::filesystem_error("cannot open", file, std::error_code(errno, std::generic_category()));
    }
    std::int64_t total = 0;
    while (true) {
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
        hashing.hashHere(block, static_cast<std::size_t>(count));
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
        if (fs::exists(entry.localPath) && static_cast<std::int64_t>(fs::file_size(entry.localPath)) == entry.size) {
            computeMd5(entry.localPath);
            if (digestHex() == entry.md5) {
                entry.needsDownload = false;
            }
        }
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
    return info;
}

} // namespace filemirror
