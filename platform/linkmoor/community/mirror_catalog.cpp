/*
 * Packs the files of two folders back to back into one stream file, each raw or as a gzip member,
 * and describes them in manifests. The constructor lists and sorts the files and reads the index
 * of an earlier run; if that matches the listing exactly, the stream file is kept. Otherwise build
 * writes a new one, copying unchanged files from the old stream and packing the others on several
 * threads, and writeIndex records the result. The index stores no offsets: they are sums of the
 * lengths before, so list order matters throughout.
 */
#include "mirror_catalog.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/DeflatingStream.h>
#include <Poco/DigestEngine.h>
#include <Poco/DigestStream.h>
#include <Poco/MD5Engine.h>
#include <Poco/StreamCopier.h>
#include <Poco/Timestamp.h>

#include <sys/stat.h>

#include "hexrt/json.h"

namespace fs = std::filesystem;

namespace community {

namespace {

std::vector<fs::path> listFiles(const fs::path& root, const fs::path& excluded) {
    std::vector<fs::path> files;
    if (root.empty()) {
        return files;
    }
    fs::recursive_directory_iterator it(root), end;
    for (; it != end; ++it) {
        const fs::directory_entry& entry = *it;
        if (entry.is_symlink()) {
            continue;
        }
        // equivalent compares the folders themselves, not their spelling, so a relative path to
        // the excluded folder matches too.
        if (!excluded.empty() && entry.is_directory() && fs::equivalent(entry.path(), excluded)) {
            // Without this the next ++it would descend into the folder.
            it.disable_recursion_pending();
            continue;
        }
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Streams the file through the digest, so memory use does not grow with its size. The result is 32
// hex digits, the length readIndex checks for.
std::string md5Of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    Poco::MD5Engine engine;
    Poco::DigestOutputStream digest(engine);
    Poco::StreamCopier::copyStream(in, digest);
    // Hands the bytes still buffered to the engine; the digest would otherwise miss the end of the
    // file.
    digest.flush();
    if (in.bad()) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return Poco::DigestEngine::digestToHex(engine.digest());
}

// Writes `source` as one gzip member to `target`, at the fastest level: a new data folder packs
// the whole mirror at start, some hundred megabytes of mostly compressed images, where the best
// level takes half a minute for a few percent.
void gzipFile(const fs::path& source, const fs::path& target) {
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!in || !out) {
        throw std::runtime_error("cannot compress " + source.string());
    }
    Poco::DeflatingOutputStream deflater(out, Poco::DeflatingStreamBuf::STREAM_GZIP, 1);
    Poco::StreamCopier::copyStream(in, deflater);
    // Closing the deflater writes the gzip trailer, so it comes before closing the file, whose
    // last failed write then shows in the check below.
    deflater.close();
    out.close();
    if (in.bad() || !out) {
        throw std::runtime_error("cannot compress " + source.string());
    }
}

// Up to four threads pack new files; a window holds this many files per thread.
constexpr std::size_t kFilesPerWorker = 4;

std::size_t packingWorkers() {
    // hardware_concurrency may answer 0 when the number is not known, hence the lower bound.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

// The digest of `file`, and its gzip member in `member` when that is smaller than the file.
void pack(MirrorFile& file, const fs::path& member) {
    file.md5 = md5Of(file.sourcePath);
    file.streamBytes = file.sizeBytes;
    file.isCompressed = false;
    // An empty file gets no member: the gzip header and trailer alone would make it larger.
    if (file.sizeBytes > 0) {
        gzipFile(file.sourcePath, member);
        const auto packedBytes = static_cast<std::int64_t>(fs::file_size(member));
        // On a tie the file stays raw. A 1000-byte file with a 400-byte member gets streamBytes
        // 400; with a 1000-byte member it keeps streamBytes 1000 and the member goes unused.
        file.isCompressed = packedBytes < file.sizeBytes;
        if (file.isCompressed) {
            file.streamBytes = packedBytes;
        }
    }
}

// Packs files[fresh[k]] into members[k] on up to `workers` threads; rethrows the first failure
// in list order once every thread has ended.
void packInParallel(std::vector<MirrorFile>& files, const std::vector<std::size_t>& fresh,
                    const std::vector<fs::path>& members, std::size_t workers) {
    // One place per file lets the threads store failures without a lock. The atomic counter hands
    // out each k once, so no two threads touch the same file entry or member.
    std::vector<std::exception_ptr> failures(fresh.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k = next++; k < fresh.size(); k = next++) {
            try {
                pack(files[fresh[k]], members[k]);
            } catch (...) {
                // An exception leaving a thread's function would end the process, so it is kept
                // here and the thread takes the next file.
                failures[k] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread works as well: 4 workers and 3 new files start 2
    // threads, and no new files start none.
    for (std::size_t w = 1; w < std::min(workers, fresh.size()); ++w) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

void append(std::ofstream& stream, const fs::path& source) {
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + source.string());
    }
    Poco::StreamCopier::copyStream(in, stream);
    if (in.bad() || !stream) {
        throw std::runtime_error("cannot write the stream file");
    }
}

std::string gzipText(const std::string& text) {
    std::ostringstream out;
    Poco::DeflatingOutputStream deflater(out, Poco::DeflatingStreamBuf::STREAM_GZIP, 1);
    deflater << text;
    // The end of the gzip data is written only on close, so the text is taken after it.
    deflater.close();
    return out.str();
}

// Neither form lists offsets. In the stream form a file takes up zsize bytes, or size bytes where
// zsize is absent, in the order listed: after a file with size 1000 and zsize 400, the next one
// starts at 400.
std::string manifestText(const std::vector<MirrorFile>& files, const std::string& lastUpdate, bool withStream) {
    hexrt::JsonValue manifest = hexrt::JsonValue::object();
    manifest["version"] = 5;
    manifest["compression"] = "gzip";
    manifest["last_update"] = lastUpdate;
    if (withStream) {
        manifest["stream"] = MirrorCatalog::kStreamName;
    }
    hexrt::JsonValue required = hexrt::JsonValue::array();
    for (const MirrorFile& file : files) {
        hexrt::JsonValue entry = hexrt::JsonValue::object();
        entry["path"] = file.path;
        entry["md5"] = file.md5;
        entry["size"] = file.sizeBytes;
        if (withStream && file.isCompressed) {
            entry["zsize"] = file.streamBytes;
        }
        required.push_back(entry);
    }
    manifest["files"]["required"] = required;
    return manifest.toString(true);
}

} // namespace

namespace {

// lstat does not follow a symbolic link, so a link at this path is refused like a missing file.
FileIdentity identityOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw std::runtime_error("cannot read " + path);
    }
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size)};
}

std::string indexPathOf(const std::string& streamFilePath) {
    return streamFilePath + ".index";
}

} // namespace

// What the index tells about one file. Size, time, device and inode stay texts as stored, so
// comparing them needs no parsing. `order` is the entry's position in the index, and streamOffset
// is the sum of the stream lengths before it.
struct MirrorCatalog::IndexEntry {
    std::string sizeBytes;
    std::string modifiedNs;
    std::string device;
    std::string inode;
    std::string md5;
    std::int64_t streamOffset = 0;
    std::int64_t streamBytes = 0;
    bool isCompressed = false;
    std::size_t order = 0;

    // All four have to agree. A file replaced by a copy with the same size and time but another
    // inode is therefore packed again.
    bool describes(const MirrorFile& file) const {
        return sizeBytes == std::to_string(file.sizeBytes) && modifiedNs == std::to_string(file.modifiedNs) &&
               device == std::to_string(file.device) && inode == std::to_string(file.inode);
    }
};

namespace {

// Looks at the file afresh, so one that vanished or became a link after listFiles saw it throws
// here.
MirrorFile listedFile(const fs::path& source, const fs::path& root) {
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw std::runtime_error("cannot read " + source.string());
    }
    MirrorFile file;
    file.path = source.lexically_relative(root).generic_string();
    file.sourcePath = source.string();
    file.sizeBytes = static_cast<std::int64_t>(info.st_size);
    file.device = static_cast<std::uint64_t>(info.st_dev);
    file.inode = static_cast<std::uint64_t>(info.st_ino);
    // Whole nanoseconds in one number: 2 s and 5 ns give 2000000005.
    file.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return file;
}

// Copies `count` bytes at `offset` of `source` to the end of `target`.
void appendRange(std::ofstream& target, std::ifstream& source, std::int64_t offset, std::int64_t count) {
    // seekg fails on a stream whose fail bit is set, so the state of an earlier read is cleared
    // first.
    source.clear();
    source.seekg(offset);
    char block[65536];
    while (count > 0 && source) {
        const auto want = static_cast<std::streamsize>(std::min<std::int64_t>(count, sizeof block));
        source.read(block, want);
        target.write(block, source.gcount());
        // Counts what was really read. 100000 bytes take blocks of 65536 and 34464; if the source
        // ends early, count stays above zero and the check below throws.
        count -= source.gcount();
    }
    if (count != 0 || !target) {
        throw std::runtime_error("cannot copy from the previous stream file");
    }
}

} // namespace

MirrorCatalog::MirrorCatalog(const std::string& folder, const std::string& excludedFolder,
                             const std::string& ownFolder, const std::string& streamFilePath,
                             const std::string& lastUpdate)
    : streamFilePath_(streamFilePath) {
    try {
        fs::path excluded;
        // equivalent reports an error for a path that does not exist, so a missing folder counts
        // as no exclusion.
        if (!excludedFolder.empty() && fs::exists(excludedFolder)) {
            excluded = excludedFolder;
        }
        std::vector<MirrorFile> files;
        std::unordered_map<std::string, std::size_t> listed;
        // The mirror folder's files first: the service's own file at the same path is left out.
        const std::pair<std::string, fs::path> roots[] = {{folder, excluded}, {ownFolder, fs::path()}};
        for (const auto& [rootText, leftOut] : roots) {
            if (rootText.empty() || !fs::exists(rootText)) {
                continue;
            }
            const fs::path root(rootText);
            for (const fs::path& source : listFiles(root, leftOut)) {
                MirrorFile file = listedFile(source, root);
                // Keeps each path unique, which the lookups by path in the index and in byPath_
                // depend on.
                if (listed.emplace(file.path, files.size()).second) {
                    files.push_back(std::move(file));
                }
            }
        }
        // Each root was sorted by itself; this gives one order over both, repeatable across
        // starts, as reuse requires. Paths compare by component, so "a/b" comes before "a.txt",
        // though as plain strings they would sort the other way.
        std::sort(files.begin(), files.end(),
                  [](const MirrorFile& a, const MirrorFile& b) { return fs::path(a.path) < fs::path(b.path); });
        const auto previous = readIndex();
        // Both reuse and build end in adopt, which fills files_. writeIndex reads files_, so it
        // can run only after build.
        if (!reuse(files, previous)) {
            build(files, previous);
            writeIndex();
        }
    } catch (const fs::filesystem_error& e) {
        throw std::runtime_error(std::string("mirror: ") + e.what());
    }
    // The data's own age, so an unchanged mirror serves the same manifests across starts.
    std::int64_t newestNs = 0;
    for (const MirrorFile& file : files_) {
        newestNs = std::max(newestNs, file.modifiedNs);
    }
    // Poco::Timestamp counts microseconds, hence the division by 1000. `lastUpdate` steps in when
    // there are no files to take a time from.
    const std::string updated = newestNs > 0
        ? Poco::DateTimeFormatter::format(Poco::Timestamp(newestNs / 1000), Poco::DateTimeFormat::ISO8601_FORMAT)
        : lastUpdate;
    // The manifests come last, since the digests and stream lengths in them are filled in by reuse
    // or build.
    manifest_ = manifestText(files_, updated, false);
    manifestGzip_ = gzipText(manifest_);
    streamManifest_ = manifestText(files_, updated, true);
}

// Writes the new stream beside the old one, which stays in place as the source for unchanged files
// until the rename at the end.
void MirrorCatalog::build(std::vector<MirrorFile>& files, const std::unordered_map<std::string, IndexEntry>& previous) {
    const fs::path partial = streamFilePath_ + ".new";
    const std::size_t workers = packingWorkers();
    const std::size_t window = workers * kFilesPerWorker;
    std::vector<fs::path> members;
    for (std::size_t slot = 0; slot < window; ++slot) {
        members.push_back(streamFilePath_ + ".member" + std::to_string(slot));
    }
    // Links standing at these places are not followed.
    const auto removeMembers = [&members] {
        for (const fs::path& member : members) {
            fs::remove(member);
        }
    };
    // Also clears members that a build which threw partway may have left behind.
    removeMembers();
    fs::remove(partial);
    std::ifstream previousStream;
    if (!previous.empty()) {
        previousStream.open(streamFilePath_, std::ios::binary);
    }
    std::ofstream stream(partial, std::ios::binary | std::ios::trunc);
    if (!stream) {
        throw std::runtime_error("cannot write the stream file " + partial.string());
    }
    // If the old stream could not be opened, previousStream tests false and every file is packed
    // as new.
    const auto isKnown = [&](const MirrorFile& file) {
        const auto known = previous.find(file.path);
        return previousStream && known != previous.end() && known->second.describes(file);
    };
    streamSizeBytes_ = 0;
    // Files go to the stream in list order; the digests and gzip members of the next window of
    // new files are made side by side first, each window slot with its own member file.
    for (std::size_t first = 0; first < files.size();) {
        std::vector<std::size_t> fresh;
        std::size_t last = first;
        // The window is measured in new files, and known ones between them use no slot. With four
        // workers it ends right after the 16th new file, or at the end of the list.
        for (; last < files.size() && fresh.size() < window; ++last) {
            if (!isKnown(files[last])) {
                fresh.push_back(last);
            }
        }
        // Returns only when every member is complete, as the loop below reads them and the next
        // window overwrites them.
        packInParallel(files, fresh, members, workers);
        std::size_t slot = 0;
        for (std::size_t i = first; i < last; ++i) {
            MirrorFile& file = files[i];
            // The offset is the stream's length so far: files with stream lengths 400, 50 and 70
            // start at 0, 400 and 450.
            file.streamOffset = streamSizeBytes_;
            // `fresh` holds rising positions, so a single slot counter tells new files from known
            // ones.
            if (slot < fresh.size() && fresh[slot] == i) {
                append(stream, file.isCompressed ? members[slot] : fs::path(file.sourcePath));
                ++slot;
            } else {
                const IndexEntry& known = previous.at(file.path);
                file.md5 = known.md5;
                file.isCompressed = known.isCompressed;
                file.streamBytes = known.streamBytes;
                // Reads at the offset in the old stream, which may differ from the new
                // streamOffset when files before it changed.
                appendRange(stream, previousStream, known.streamOffset, file.streamBytes);
            }
            streamSizeBytes_ += file.streamBytes;
        }
        first = last;
    }
    // Closing flushes the last bytes, so the check for a failed write comes after it, and the old
    // stream is not replaced by an incomplete one.
    stream.close();
    removeMembers();
    if (!stream) {
        throw std::runtime_error("cannot write the stream file " + partial.string());
    }
    // The index goes first: it never describes a stream file it was not written for.
    fs::remove(indexPathOf(streamFilePath_));
    // If the process ends between here and writeIndex, the stream has no index and the next start
    // packs every file again.
    fs::rename(partial, streamFilePath_);
    streamIdentity_ = identityOf(streamFilePath_);
    adopt(files);
}

// An empty map stands for "nothing known" and leads to a full build. It is returned when the index
// is missing or unparsable, when one entry is implausible, or when the lengths do not add up to
// the size of the stream file.
std::unordered_map<std::string, MirrorCatalog::IndexEntry> MirrorCatalog::readIndex() const {
    std::unordered_map<std::string, IndexEntry> entries;
    std::ifstream in(indexPathOf(streamFilePath_), std::ios::binary);
    if (!in) {
        return entries;
    }
    std::ostringstream text;
    text << in.rdbuf();
    hexrt::JsonValue index;
    hexrt::Result parsed;
    if (!index.fromString(text.str(), parsed) || !index["files"].isArray()) {
        return entries;
    }
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < index["files"].size(); ++i) {
        const hexrt::JsonValue& entry = index["files"][i];
        // `offset` is still the sum of the entries before this one; its own length is added after
        // the check.
        IndexEntry known{entry["size"].stringD(""), entry["modified_ns"].stringD(""), entry["device"].stringD(""),
                         entry["inode"].stringD(""), entry["md5"].stringD(""), offset,
                         std::atoll(entry["stream_bytes"].stringD("-1")), entry["compressed"].booleanD(false), i};
        // One bad entry discards the whole index, because the offsets of all later entries build
        // on its length.
        if (known.md5.size() != 32 || known.streamBytes < 0) {
            return {};
        }
        offset += known.streamBytes;
        entries.emplace(entry["path"].stringD(""), std::move(known));
    }
    std::error_code error;
    // A symbolic link is refused here. When file_size fails it yields -1 after the cast, which no
    // sum of non-negative lengths can equal.
    if (!fs::is_regular_file(fs::symlink_status(streamFilePath_, error)) ||
        static_cast<std::int64_t>(fs::file_size(streamFilePath_, error)) != offset) {
        return {};
    }
    return entries;
}

// Answers true only if the old stream file fits the listing as it stands. On false some entries
// may already be filled in; build sets those same fields again for every file.
bool MirrorCatalog::reuse(std::vector<MirrorFile>& files, const std::unordered_map<std::string, IndexEntry>& previous) {
    // An empty listing is written anew: it costs nothing.
    if (previous.empty() || previous.size() != files.size()) {
        return false;
    }
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        MirrorFile& file = files[i];
        const auto known = previous.find(file.path);
        // The position has to match as well, since the offsets summed below hold only if the files
        // lie in the stream in this order.
        if (known == previous.end() || known->second.order != i || !known->second.describes(file)) {
            return false;
        }
        file.md5 = known->second.md5;
        file.streamOffset = offset;
        file.streamBytes = known->second.streamBytes;
        file.isCompressed = known->second.isCompressed;
        offset += file.streamBytes;
    }
    streamSizeBytes_ = offset;
    streamIdentity_ = identityOf(streamFilePath_);
    adopt(files);
    return true;
}

// Takes the list over, leaving the caller's vector without its contents. files_ must keep its
// order afterwards, because byPath_ stores positions in it.
void MirrorCatalog::adopt(std::vector<MirrorFile>& files) {
    files_ = std::move(files);
    for (std::size_t i = 0; i < files_.size(); ++i) {
        byPath_.emplace(files_[i].path, i);
    }
}

// Entries follow the order of files_, which is the order in the stream; readIndex derives
// positions and offsets from it.
void MirrorCatalog::writeIndex() const {
    hexrt::JsonValue entries = hexrt::JsonValue::array();
    for (const MirrorFile& file : files_) {
        hexrt::JsonValue entry = hexrt::JsonValue::object();
        entry["path"] = file.path;
        // Large integers as texts: JSON numbers here are doubles.
        entry["size"] = std::to_string(file.sizeBytes);
        // A present-day time is about 1.7e18 ns, far above 2^53, up to which a double holds every
        // integer exactly.
        entry["modified_ns"] = std::to_string(file.modifiedNs);
        entry["device"] = std::to_string(file.device);
        entry["inode"] = std::to_string(file.inode);
        entry["md5"] = file.md5;
        entry["stream_bytes"] = std::to_string(file.streamBytes);
        entry["compressed"] = file.isCompressed;
        entries.push_back(entry);
    }
    hexrt::JsonValue index = hexrt::JsonValue::object();
    index["files"] = entries;
    // Written beside and renamed, so a crash never leaves half an index.
    const std::string path = indexPathOf(streamFilePath_);
    const std::string partial = path + ".new";
    fs::remove(partial);
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << index.toString(false);
        // Closed before the check, so that a failure to write the last bytes keeps the partial
        // file from being renamed into place.
        out.close();
        if (!out) {
            throw std::runtime_error("cannot write " + partial);
        }
    }
    fs::rename(partial, path);
}

// Matches the listed path exactly and answers null for an unknown one. The pointer leads into
// files_ and holds only while that vector is unchanged.
const MirrorFile* MirrorCatalog::find(const std::string& path) const {
    const auto it = byPath_.find(path);
    return it == byPath_.end() ? nullptr : &files_[it->second];
}

} // namespace community
