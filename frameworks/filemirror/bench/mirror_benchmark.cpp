// Mirrors a generated tree from a loopback HTTP server, per file and from a stream file, and
// compares the throughput with curl fetching the same files over the same loopback.
//
//   filemirror_benchmark [--files N] [--size-kb K]
//
// Files average K KiB (default 300 files of about 1 MiB). Exit code 0 when every run
// mirrored the tree completely.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;
using namespace filemirror::testing;

namespace {

double secondsOf(const std::function<bool()>& run, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = run() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool mirrorInto(const std::string& source, const fs::path& folder) {
    auto mirror = makeMirror(source, folder);
    const filemirror::SyncStatus status = mirrorOnce(*mirror);
    if (status.code != 0) {
        std::fprintf(stderr, "mirror failed: %s\n", status.message.c_str());
    }
    return status.code == 0;
}

// Outside the timed runs: every file of the folder matches the manifest.
bool isComplete(const std::string& source, const fs::path& folder) {
    auto check = makeMirror(source, folder);
    return check->connect().status.code == 0 && check->checkLocalFiles().filesToFetch == 0;
}

bool curlInto(const HttpFixture& server, const std::vector<TestFile>& files, const fs::path& folder,
              const fs::path& config) {
    {
        std::ofstream out(config);
        for (const TestFile& file : files) {
            out << "url = \"" << server.url("/p/content/" + file.path) << "\"\n";
            out << "output = \"" << (folder / file.path).native() << "\"\n";
        }
    }
    const std::string command = "curl --silent --show-error --fail --create-dirs --config '" + config.native() + "'";
    return std::system(command.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    int fileCount = 300;
    int sizeKb = 1024;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--files") {
            fileCount = std::atoi(argv[i + 1]);
        } else if (option == "--size-kb") {
            sizeKb = std::atoi(argv[i + 1]);
        }
    }

    std::vector<TestFile> files;
    std::int64_t totalBytes = 0;
    for (int i = 0; i < fileCount; ++i) {
        // Sizes from half to one and a half times the average.
        const std::size_t size = static_cast<std::size_t>(sizeKb) * 1024 * (5 + i % 11) / 10;
        files.push_back({"set" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".bin",
                         patternBytes(size, static_cast<unsigned>(i))});
        totalBytes += static_cast<std::int64_t>(size);
    }

    HttpFixture server;
    const std::string perFile = publishPerFile(server, "/p/", files);
    const std::string stream = publishStream(server, "/s/", files);
    TempDir scratch;

    bool ok = true;
    const double perFileSeconds = secondsOf([&] { return mirrorInto(perFile, scratch / "per-file"); }, ok);
    const double streamSeconds = secondsOf([&] { return mirrorInto(stream, scratch / "stream"); }, ok);
    const bool hasCurl = std::system("command -v curl > /dev/null") == 0;
    double curlSeconds = 0.0;
    if (hasCurl) {
        curlSeconds = secondsOf([&] { return curlInto(server, files, scratch / "curl", scratch / "curl.cfg"); }, ok);
        ok = isComplete(perFile, scratch / "curl") && ok;
    }
    ok = isComplete(perFile, scratch / "per-file") && isComplete(stream, scratch / "stream") && ok;

    const double megabytes = static_cast<double>(totalBytes) / (1024.0 * 1024.0);
    auto report = [&](const char* name, double seconds) {
        std::printf("%-18s %8.2f s %9.1f MiB/s", name, seconds, megabytes / seconds);
        if (hasCurl) {
            std::printf("   ratio to curl %.2f", curlSeconds / seconds);
        }
        std::printf("\n");
    };
    std::printf("%d files, %.1f MiB on 127.0.0.1:%d\n", fileCount, megabytes, server.port());
    report("mirror per file", perFileSeconds);
    report("mirror stream", streamSeconds);
    if (hasCurl) {
        report("curl", curlSeconds);
    } else {
        std::printf("curl not found: no comparison\n");
    }
    if (!ok) {
        std::fprintf(stderr, "a run did not mirror the whole tree\n");
    }
    return ok ? 0 : 1;
}
