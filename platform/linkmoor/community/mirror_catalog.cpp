#include "mirror_catalog.h"

#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/Timestamp.h>

#include <algorithm>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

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
        if (!excluded.empty() && entry.is_directory() && fs::equivalent(entry.path(), excluded)) {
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

std::string md5Of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    Poco::MD5Engine engine;
    Poco::DigestOutputStream digest(engine);
    Poco::StreamCopier::copyStream(in, digest);
    digest.flush();
    if (in.bad()) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return Poco::DigestEngine::digestToHex(engine.digest());
}

// Writes `source` as one gzip member to `target`.
void gzipFile(const fs::path& source, const fs::path& target) {
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!in || !out) {
        throw std::runtime_error("cannot compress " + source.string());
    }
    Poco::DeflatingOutputStream deflater(out, Poco::DeflatingStreamBuf::STREAM_GZIP, 9);
    Poco::StreamCopier::copyStream(in, deflater);
    deflater.close();
    out.close();
    if (in.bad() || !out) {
        throw std::runtime_error("cannot compress " + source.string());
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
    Poco::DeflatingOutputStream deflater(out, Poco::DeflatingStreamBuf::STREAM_GZIP, 9);
    deflater << text;
    deflater.close();
    return out.str();
}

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

MirrorCatalog::MirrorCatalog(const std::string& folder, const std::string& excludedFolder,
                             const std::string& streamFilePath, const std::string& lastUpdate)
    : streamFilePath_(streamFilePath) {
    try {
        fs::path excluded;
        if (!excludedFolder.empty() && fs::exists(excludedFolder)) {
            excluded = excludedFolder;
        }
        const fs::path root = folder.empty() ? fs::path() : fs::path(folder);
        std::vector<MirrorFile> files;
        for (const fs::path& source : listFiles(root, excluded)) {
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
            file.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
            files.push_back(std::move(file));
        }
        if (!reuse(files)) {
            build(files);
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
    const std::string updated = newestNs > 0
        ? Poco::DateTimeFormatter::format(Poco::Timestamp(newestNs / 1000), Poco::DateTimeFormat::ISO8601_FORMAT)
        : lastUpdate;
    manifest_ = manifestText(files_, updated, false);
    manifestGzip_ = gzipText(manifest_);
    streamManifest_ = manifestText(files_, updated, true);
}

void MirrorCatalog::build(std::vector<MirrorFile>& files) {
    const fs::path packed = streamFilePath_ + ".member";
    // Links standing at these places are not followed; a stale index goes first.
    fs::remove(indexPathOf(streamFilePath_));
    fs::remove(streamFilePath_);
    fs::remove(packed);
    std::ofstream stream(streamFilePath_, std::ios::binary | std::ios::trunc);
    if (!stream) {
        throw std::runtime_error("cannot write the stream file " + streamFilePath_);
    }
    streamSizeBytes_ = 0;
    for (MirrorFile& file : files) {
        file.md5 = md5Of(file.sourcePath);
        file.streamOffset = streamSizeBytes_;
        file.streamBytes = file.sizeBytes;
        file.isCompressed = false;
        if (file.sizeBytes > 0) {
            gzipFile(file.sourcePath, packed);
            const auto packedBytes = static_cast<std::int64_t>(fs::file_size(packed));
            file.isCompressed = packedBytes < file.sizeBytes;
            if (file.isCompressed) {
                file.streamBytes = packedBytes;
            }
        }
        append(stream, file.isCompressed ? packed : fs::path(file.sourcePath));
        streamSizeBytes_ += file.streamBytes;
    }
    stream.close();
    fs::remove(packed);
    if (!stream) {
        throw std::runtime_error("cannot write the stream file " + streamFilePath_);
    }
    streamIdentity_ = identityOf(streamFilePath_);
    files_ = std::move(files);
    for (std::size_t i = 0; i < files_.size(); ++i) {
        byPath_.emplace(files_[i].path, i);
    }
}

bool MirrorCatalog::reuse(std::vector<MirrorFile>& files) {
    std::ifstream in(indexPathOf(streamFilePath_), std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    hexrt::JsonValue index;
    hexrt::Result parsed;
    if (!index.fromString(text.str(), parsed) || !index["files"].isArray() ||
        index["files"].size() != files.size()) {
        return false;
    }
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const hexrt::JsonValue& entry = index["files"][i];
        MirrorFile& file = files[i];
        const bool isSame = entry["path"].stringD("") == file.path &&
                            entry["size"].stringD("") == std::to_string(file.sizeBytes) &&
                            entry["modified_ns"].stringD("") == std::to_string(file.modifiedNs) &&
                            entry["device"].stringD("") == std::to_string(file.device) &&
                            entry["inode"].stringD("") == std::to_string(file.inode);
        const std::string md5 = entry["md5"].stringD("");
        const std::int64_t streamBytes = std::atoll(entry["stream_bytes"].stringD("-1"));
        if (!isSame || md5.size() != 32 || streamBytes < 0) {
            return false;
        }
        file.md5 = md5;
        file.streamOffset = offset;
        file.streamBytes = streamBytes;
        file.isCompressed = entry["compressed"].booleanD(false);
        offset += streamBytes;
    }
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(streamFilePath_, error)) ||
        static_cast<std::int64_t>(fs::file_size(streamFilePath_, error)) != offset) {
        return false;
    }
    streamSizeBytes_ = offset;
    streamIdentity_ = identityOf(streamFilePath_);
    files_ = std::move(files);
    for (std::size_t i = 0; i < files_.size(); ++i) {
        byPath_.emplace(files_[i].path, i);
    }
    return true;
}

void MirrorCatalog::writeIndex() const {
    hexrt::JsonValue entries = hexrt::JsonValue::array();
    for (const MirrorFile& file : files_) {
        hexrt::JsonValue entry = hexrt::JsonValue::object();
        entry["path"] = file.path;
        // Large integers as texts: JSON numbers here are doubles.
        entry["size"] = std::to_string(file.sizeBytes);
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
        out.close();
        if (!out) {
            throw std::runtime_error("cannot write " + partial);
        }
    }
    fs::rename(partial, path);
}

const MirrorFile* MirrorCatalog::find(const std::string& path) const {
    const auto it = byPath_.find(path);
    return it == byPath_.end() ? nullptr : &files_[it->second];
}

} // namespace community
