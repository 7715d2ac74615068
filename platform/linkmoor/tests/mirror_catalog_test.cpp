// The mirror's stream file as the catalog packs it: every file at its offset, as a gzip member
// only when that is smaller, with its digest, whether the catalog packs it anew or takes it
// from the stream file of an earlier catalog.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>

#include "file_bytes.h"
#include "linkmoor/testing/community_process.h"
#include "mirror_catalog.h"

namespace {

namespace fs = std::filesystem;
using namespace linkmoor::tests;
using community::MirrorCatalog;
using linkmoor::testing::TemporaryFolder;

std::string md5Hex(const std::string& bytes) {
    Poco::MD5Engine engine;
    engine.update(bytes);
    return Poco::DigestEngine::digestToHex(engine.digest());
}

// Text that deflates well, or bytes that do not, of about `sizeBytes`, different for each seed.
std::string content(int seed, std::size_t sizeBytes, bool compressible) {
    std::string bytes;
    unsigned state = 2654435761u * static_cast<unsigned>(seed + 1);
    while (bytes.size() < sizeBytes) {
        if (compressible) {
            bytes += "line " + std::to_string(bytes.size()) + " of file " + std::to_string(seed) + "\n";
        } else {
            state = state * 1103515245u + 12345u;
            bytes += static_cast<char>(state >> 24);
        }
    }
    return bytes;
}

// The stream file holds each listed file back to back in list order, inflating to its bytes
// when compressed, and each digest is the file's.
void expectStreamHoldsFiles(const MirrorCatalog& catalog, const fs::path& folder) {
    const std::string stream = readFile(catalog.streamFilePath());
    ASSERT_EQ(static_cast<std::int64_t>(stream.size()), catalog.streamSizeBytes());
    std::int64_t offset = 0;
    for (const community::MirrorFile& file : catalog.files()) {
        SCOPED_TRACE(file.path);
        const std::string expected = readFile(folder / file.path);
        EXPECT_EQ(file.md5, md5Hex(expected));
        ASSERT_EQ(file.streamOffset, offset);
        ASSERT_LE(file.streamOffset + file.streamBytes, catalog.streamSizeBytes());
        const std::string stored = stream.substr(static_cast<std::size_t>(file.streamOffset),
                                                 static_cast<std::size_t>(file.streamBytes));
        if (file.isCompressed) {
            EXPECT_LT(file.streamBytes, file.sizeBytes);
            EXPECT_EQ(inflate(stored), expected);
        } else {
            EXPECT_EQ(stored, expected);
        }
        offset += file.streamBytes;
    }
    EXPECT_EQ(offset, catalog.streamSizeBytes());
}

struct Case {
    const char* name;
    int fileCount;
    // Every n-th file is rewritten (and a new one added) before a second catalog; 0 for none.
    int changeEvery;
};

const Case kCases[] = {
    {"a single file", 1, 0},
    {"many more files than are packed at once, then unchanged", 75, 0},
    {"a few files changed between the catalogs", 75, 7},
    {"every file changed between the catalogs", 30, 1},
};

TEST(MirrorCatalogTest, StreamHoldsEveryFileAtItsOffsetWithItsDigest) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder mirror("catalog-files");
        TemporaryFolder data("catalog-data");
        const fs::path folder = mirror.path();
        for (int i = 0; i < c.fileCount; ++i) {
            const std::size_t size = i % 5 == 4 ? 0 : 100 + static_cast<std::size_t>(i) * 997 % 40000;
            writeFile(folder / ("d" + std::to_string(i % 4)) / ("f" + std::to_string(i)), content(i, size, i % 3 != 0));
        }
        const std::string streamPath = data.path() + "/mirror-stream.bin";
        {
            const MirrorCatalog first(folder.string(), "", "", streamPath, "2026-01-01T00:00:00Z");
            ASSERT_EQ(first.files().size(), static_cast<std::size_t>(c.fileCount));
            expectStreamHoldsFiles(first, folder);
        }
        for (int i = 0; c.changeEvery > 0 && i < c.fileCount; i += c.changeEvery) {
            writeFile(folder / ("d" + std::to_string(i % 4)) / ("f" + std::to_string(i)), content(i + 1000, 5000, i % 2 == 0));
            writeFile(folder / "added" / ("n" + std::to_string(i)), content(i + 2000, 3000, true));
        }
        const MirrorCatalog second(folder.string(), "", "", streamPath, "2026-01-01T00:00:00Z");
        expectStreamHoldsFiles(second, folder);
        // Only the stream file and its index stay in the data folder.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(data.path())) {
            left.push_back(entry.path().filename().string());
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"mirror-stream.bin", "mirror-stream.bin.index"}));
    }
}

} // namespace
