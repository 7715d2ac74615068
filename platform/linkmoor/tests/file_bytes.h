#pragma once
// Files and gzip members as byte strings, for tests that lay out or read back the service's files.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <Poco/InflatingStream.h>
#include <Poco/StreamCopier.h>

namespace linkmoor::tests {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Creates the parent folders; replaces a file that is there.
inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string inflate(const std::string& gzip) {
    std::istringstream in(gzip);
    Poco::InflatingInputStream inflater(in, Poco::InflatingStreamBuf::STREAM_GZIP);
    std::ostringstream out;
    Poco::StreamCopier::copyStream(inflater, out);
    return out.str();
}

}  // namespace linkmoor::tests
