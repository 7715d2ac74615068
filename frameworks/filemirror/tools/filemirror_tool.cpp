// Mirrors a manifest's file set into a local folder from the command line.
//
//   filemirror_tool <source-uri> <target-folder> [--property P]... [--skip DIR]... [--check-only]
//
// Exit code 0 on success, 1 when cancelled, 2 on errors.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "filemirror/filemirror.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: filemirror_tool <source-uri> <target-folder> [--property P]... [--skip DIR]... "
                 "[--check-only]\n");
    return 2;
}

// Also prints the status of a failed step: main calls it before looking at the code, so the
// message reaches standard output even when the run ends there.
void printInfo(const char* stage, const filemirror::SyncInfo& info) {
    std::printf("%s: status %d %s\n", stage, info.status.code, info.status.message.c_str());
    std::printf("  files to fetch %d, up to date %d\n", info.filesToFetch, info.upToDateFiles);
    // The first figure is what still has to be fetched: with 1000 bytes to transfer, 300 of them
    // up to date, the line reads 700 of 1000.
    std::printf("  bytes to transfer %lld of %lld (total size %lld)\n",
                static_cast<long long>(info.bytesToTransfer - info.upToDateTransferBytes),
                static_cast<long long>(info.bytesToTransfer), static_cast<long long>(info.totalBytes));
}

// Codes 0 and 1 pass through; any other value, negative ones included, becomes 2.
int exitCode(int statusCode) {
    return statusCode == 0 ? 0 : statusCode == 1 ? 1 : 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return usage();
    }
    std::vector<std::string> properties;
    std::vector<std::string> skipped;
    bool checkOnly = false;
    // Options start after the program name, source and target. The inner ++i consumes the option's
    // value, so a value is never read as an option itself; a trailing --property or --skip without
    // one ends in usage().
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--check-only") {
            checkOnly = true;
        } else if ((option == "--property" || option == "--skip") && i + 1 < argc) {
            (option == "--property" ? properties : skipped).push_back(argv[++i]);
        } else {
            return usage();
        }
    }

    // Resolved against the current directory by text alone, without following links: from /home,
    // "a/../b" becomes "/home/b", and the slash added below makes it "/home/b/".
    std::string target = std::filesystem::absolute(argv[2]).lexically_normal().native();
    if (target.empty() || target.back() != '/') {
        target += '/';
    }
    // Owns the mirror on every return path. Creation can fail by exception or by a null result,
    // and both exit with 2.
    std::unique_ptr<filemirror::FileMirror> mirror;
    try {
        mirror.reset(filemirror::FileMirrorFactory::createSync(argv[1], "file://" + target));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    if (!mirror) {
        std::fprintf(stderr, "cannot mirror %s into %s\n", argv[1], target.c_str());
        return 2;
    }
    // Properties and skipped directories are handed over before connect(), so they are in place
    // when the work starts.
    for (const std::string& property : properties) {
        mirror->addProperty(property);
    }
    for (const std::string& directory : skipped) {
        mirror->addSkippedDirectory(directory);
    }

    const filemirror::SyncInfo connected = mirror->connect();
    printInfo("connect", connected);
    if (connected.status.code != 0) {
        return exitCode(connected.status.code);
    }
    const filemirror::SyncInfo checked = mirror->checkLocalFiles();
    printInfo("check", checked);
    // A check-only run ends here, after the figures are printed and before sync() is called.
    if (checkOnly) {
        return 0;
    }
    const filemirror::SyncStatus status = mirror->sync();
    std::printf("sync: status %d %s\n", status.code, status.message.c_str());
    return exitCode(status.code);
}
