/*
 * Builds what the mirror tests start from: scratch folders, repeatable content, and manifests with
 * the matching files served beside them. The manifest and the served bytes come from the same
 * list, so digests, sizes and stream positions agree until a test changes one side. In stream mode
 * the manifest holds no offsets: its entries must stand in the order in which publishStream joins
 * the contents.
 */
#include "test_support.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <Poco/DeflatingStream.h>
#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>

#include "hexrt/json.h"

namespace fs = std::filesystem;

namespace filemirror::testing {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "filemirror-XXXXXX").native();
    // mkdtemp writes the chosen name over the six X in place, so it needs the string's own buffer,
    // and path_ is taken from it only afterwards.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload does not report failures by throwing, which in a destructor would
    // end the program.
    fs::remove_all(path_, ignored);
}

std::string md5Hex(const std::string& content) {
    Poco::MD5Engine engine;
    engine.update(content);
    return Poco::DigestEngine::digestToHex(engine.digest());
}

std::string gzip(const std::string& content) {
    std::ostringstream out;
    Poco::DeflatingOutputStream deflater(out, Poco::DeflatingStreamBuf::STREAM_GZIP);
    deflater << content;
    // Closing writes the last compressed block and the gzip trailer; out would be incomplete
    // without it.
    deflater.close();
    return out.str();
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string patternBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    // Unsigned arithmetic wraps, so the sequence is the same on each run. Seed 0 would start at
    // state 1, step to 1103527590 and shift to 16838, whose low eight bits, 198, become the byte.
    // The lowest bits of such a generator repeat after a few steps, hence the shift.
    unsigned state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

std::vector<std::string> listTree(const fs::path& root) {
    std::vector<std::string> paths;
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(root)) {
        // A link to a file counts here, because its target is what is tested, but the iterator
        // does not enter linked folders.
        if (item.is_regular_file()) {
            paths.push_back(item.path().lexically_relative(root).generic_string());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string manifestText(const std::vector<TestFile>& files, bool stream) {
    hexrt::JsonValue manifest = hexrt::JsonValue::object();
    manifest["version"] = 4;
    manifest["last_update"] = "2026-12-01";
    if (stream) {
        manifest["stream"] = "data.bin";
    }
    hexrt::JsonValue required = hexrt::JsonValue::array();
    for (const TestFile& file : files) {
        hexrt::JsonValue entry = hexrt::JsonValue::object();
        entry["path"] = file.path;
        entry["md5"] = md5Hex(file.content);
        entry["size"] = static_cast<double>(file.content.size());
        // size stays the inflated length. zsize must equal the length of the member publishStream
        // stores, which holds because both call gzip on the same content.
        if (stream && file.compressed) {
            entry["zsize"] = static_cast<double>(gzip(file.content).size());
        }
        if (!file.properties.empty()) {
            entry["properties"] = file.properties;
        }
        required.push_back(entry);
    }
    manifest["files"]["required"] = required;
    return manifest.toString(false);
}

// The directory must end with a slash, because names are appended directly. The compressed flag
// has no effect in this mode.
std::string publishPerFile(HttpFixture& server, const std::string& directory, const std::vector<TestFile>& files) {
    for (const TestFile& file : files) {
        server.serve(directory + "content/" + file.path, file.content);
    }
    server.serve(directory + "manifest.json", manifestText(files, false));
    return server.url(directory + "manifest.json");
}

std::string publishStream(HttpFixture& server, const std::string& directory, const std::vector<TestFile>& files) {
    std::string stream;
    for (const TestFile& file : files) {
        stream += file.compressed ? gzip(file.content) : file.content;
    }
    server.serve(directory + "data.bin", stream);
    server.serve(directory + "manifest.json", manifestText(files, true));
    return server.url(directory + "manifest.json");
}

std::unique_ptr<FileMirror> makeMirror(const std::string& sourceUrl, const fs::path& target) {
    return std::unique_ptr<FileMirror>(FileMirrorFactory::createSync(sourceUrl, "file://" + target.native() + "/"));
}

SyncStatus mirrorOnce(FileMirror& mirror) {
    const SyncInfo connected = mirror.connect();
    if (connected.status.code != 0) {
        return connected.status;
    }
    // The counts found here are not passed on; a test that needs them runs the steps itself.
    mirror.checkLocalFiles();
    return mirror.sync();
}

bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the deadline, so it is looked at once more after the last
    // sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // between two looks at the condition
    }
    return true;
}

} // namespace filemirror::testing
