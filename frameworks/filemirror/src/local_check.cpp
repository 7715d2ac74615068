#include <cerrno>
#include <deque>
#include <exception>
#include <memory>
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

namespace {

// A local file open for reading; closed with the object.
class InputFile {
public:
    explicit InputFile(const fs::path& path) : path_(path), descriptor_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (descriptor_ < 0) {
            throw fs::filesystem_error("cannot open", path, std::error_code(errno, std::generic_category()));
        }
    }
    ~InputFile() { ::close(descriptor_); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Up to `size` bytes; 0 at the end of the file.
    std::size_t read(char* destination, std::size_t size) {
        while (true) {
            const ssize_t count = ::read(descriptor_, destination, size);
            if (count >= 0) {
                return static_cast<std::size_t>(count);
            }
            if (errno != EINTR) {
                throw std::ios_base::failure("read error while computing MD5");
            }
        }
    }

private:
    fs::path path_;
    int descriptor_;
};

// An entry the check has reached, in list order.
struct VisitedEntry {
    explicit VisitedEntry(FileEntry& entry) : entry(&entry), neededBefore(entry.needsDownload) {}

    FileEntry* entry;
    bool neededBefore;     // needsDownload before the visit, put back when the check stops before it
    bool counted = false;  // selected, with a digest that can match
    HashPipeline::FileId digest = 0;
    bool hashed = false;                // its local copy is being hashed
    std::unique_ptr<InputFile> reading;  // while blocks of the copy remain to be read
};

} // namespace

std::int64_t FileMirrorHttp::hashFileHere(const fs::path& path) {
    InputFile file(path);
    std::int64_t total = 0;
    char* const block = hashing.nextBlock();
    while (const std::size_t count = file.read(block, hashing.blockBytes())) {
        hashing.hashHere(block, count);
        total += static_cast<std::int64_t>(count);
    }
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
    // Up to kMd5Lanes local copies are read a block at a time in turn, so that their digests
    // are computed side by side. Entries are counted in list order once their digests are
    // compared. When an entry fails, the entries before it are still checked and those after it
    // are left as if the check had not reached them; its exception then goes to the caller.
    std::deque<VisitedEntry> visited;  // reached and not yet counted
    std::exception_ptr failure;
    // Later failures can only be of earlier entries, whose exception then goes instead.
    auto fail = [&](std::size_t index) {
        failure = std::current_exception();
        for (std::size_t later = index + 1; later < visited.size(); ++later) {
            visited[later].entry->needsDownload = visited[later].neededBefore;
        }
        visited.erase(visited.begin() + static_cast<std::ptrdiff_t>(index), visited.end());
    };
    auto settle = [&](bool wait) {
        while (!visited.empty()) {
            VisitedEntry& each = visited.front();
            if (each.reading || (!wait && each.hashed && !hashing.isHashed(each.digest))) {
                return;
            }
            if (each.hashed && hashing.finishHex(each.digest) == each.entry->md5) {
                each.entry->needsDownload = false;
            }
            if (each.counted) {
                countChecked(*each.entry);
            }
            visited.pop_front();
        }
    };

    // Starts the check of an entry; true when its local copy is to be read.
    auto visitEntry = [&](VisitedEntry& visit) {
        FileEntry& entry = *visit.entry;
        entry.needsDownload = isSelected(entry.properties, entry.localPath, false);
        if (!entry.needsDownload) {
            return false;
        }
        if (!isValidMd5(entry.md5)) {
            // Listed but unusable: never fetched, and the clean-up keeps what is there.
            entry.needsDownload = false;
            return false;
        }
        visit.counted = true;
        if (!fs::exists(entry.localPath) || static_cast<std::int64_t>(fs::file_size(entry.localPath)) != entry.size) {
            return false;
        }
        visit.reading = std::make_unique<InputFile>(entry.localPath);
        visit.digest = hashing.startFile();
        visit.hashed = true;
        return true;
    };

    hashing.reset();
    auto next = files.begin();
    std::size_t reading = 0;
    while (true) {
        while (!failure && reading < kMd5Lanes && next != files.end() && !cancelled) {
            FileEntry& entry = *next++;
            visited.emplace_back(entry);
            try {
                if (visitEntry(visited.back())) {
                    ++reading;
                }
            } catch (...) {
                fail(visited.size() - 1);
            }
        }
        reading = 0;
        for (std::size_t index = 0; index < visited.size(); ++index) {
            VisitedEntry& each = visited[index];
            if (!each.reading) {
                continue;
            }
            try {
                char* const block = hashing.nextBlock();
                if (const std::size_t count = each.reading->read(block, hashing.blockBytes())) {
                    hashing.hash(each.digest, count);
                    ++reading;
                } else {
                    each.reading.reset();
                }
            } catch (...) {
                fail(index);
                break;
            }
        }
        settle(false);
        if (reading == 0 && (failure || next == files.end() || cancelled)) {
            break;
        }
    }
    settle(true);
    if (failure) {
        hashing.reset();
        std::rethrow_exception(failure);
    }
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
