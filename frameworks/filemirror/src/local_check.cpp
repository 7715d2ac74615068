#include <cerrno>
#include <fstream>

#include <Poco/DigestEngine.h>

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

void FileMirrorHttp::computeMd5(std::istream& in) {
    md5Engine->reset();
    char block[8192];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        md5Engine->update(block, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        throw std::ios_base::failure("read error while computing MD5");
    }
}

std::string FileMirrorHttp::digestHex() {
    return Poco::DigestEngine::digestToHex(md5Engine->digest());
}

SyncInfo FileMirrorHttp::checkLocalFiles() {
    info.filesToFetch = 0;
    info.bytesToTransfer = 0;
    info.totalBytes = 0;
    info.upToDateFiles = 0;
    info.upToDateTransferBytes = 0;
    info.upToDateBytes = 0;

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
            std::ifstream in(entry.localPath, std::ios::binary);
            if (!in) {
                throw fs::filesystem_error("cannot open", entry.localPath,
                                           std::error_code(errno, std::generic_category()));
            }
            computeMd5(in);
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
