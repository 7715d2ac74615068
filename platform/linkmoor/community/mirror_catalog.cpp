#include "mirror_catalog.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <Poco/DeflatingStream.h>
#include <Poco/DigestEngine.h>
#include <Poco/DigestStream.h>
#include <Poco/MD5Engine.h>
#include <Poco/StreamCopier.h>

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

MirrorCatalog::MirrorCatalog(const std::string& folder, const std::string& excludedFolder,
                             const std::string& streamFilePath, const std::string& lastUpdate)
    : streamFilePath_(streamFilePath) {
    try {
        fs::path excluded;
        if (!excludedFolder.empty() && fs::exists(excludedFolder)) {
            excluded = excludedFolder;
        }
        const fs::path root = folder.empty() ? fs::path() : fs::path(folder);
        const fs::path packed = streamFilePath + ".member";
        // A link standing at the stream file's place is not followed.
        fs::remove(streamFilePath);
        std::ofstream stream(streamFilePath, std::ios::binary | std::ios::trunc);
        if (!stream) {
            throw std::runtime_error("cannot write the stream file " + streamFilePath);
        }
        for (const fs::path& source : listFiles(root, excluded)) {
            MirrorFile file;
            file.path = source.lexically_relative(root).generic_string();
            file.sourcePath = source.string();
            struct stat info {};
            if (::lstat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
                throw std::runtime_error("cannot read " + source.string());
            }
            file.sizeBytes = static_cast<std::int64_t>(info.st_size);
            file.device = static_cast<std::uint64_t>(info.st_dev);
            file.inode = static_cast<std::uint64_t>(info.st_ino);
            file.md5 = md5Of(source);
            file.streamOffset = streamSizeBytes_;
            file.streamBytes = file.sizeBytes;
            if (file.sizeBytes > 0) {
                gzipFile(source, packed);
                const auto packedBytes = static_cast<std::int64_t>(fs::file_size(packed));
                file.isCompressed = packedBytes < file.sizeBytes;
                if (file.isCompressed) {
                    file.streamBytes = packedBytes;
                }
            }
            append(stream, file.isCompressed ? packed : source);
            streamSizeBytes_ += file.streamBytes;
            byPath_.emplace(file.path, files_.size());
            files_.push_back(std::move(file));
        }
        stream.close();
        fs::remove(packed);
        if (!stream) {
            throw std::runtime_error("cannot write the stream file " + streamFilePath);
        }
        struct stat info {};
        if (::lstat(streamFilePath.c_str(), &info) != 0) {
            throw std::runtime_error("cannot read the stream file " + streamFilePath);
        }
        streamIdentity_ = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                           streamSizeBytes_};
    } catch (const fs::filesystem_error& e) {
        throw std::runtime_error(std::string("mirror: ") + e.what());
    }
    manifest_ = manifestText(files_, lastUpdate, false);
    manifestGzip_ = gzipText(manifest_);
    streamManifest_ = manifestText(files_, lastUpdate, true);
}

const MirrorFile* MirrorCatalog::find(const std::string& path) const {
    const auto it = byPath_.find(path);
    return it == byPath_.end() ? nullptr : &files_[it->second];
}

} // namespace community
