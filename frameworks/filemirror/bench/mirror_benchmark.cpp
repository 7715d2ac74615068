// Mirrors a generated tree from a loopback HTTP server, per file and from a stream file, and
// compares each with curl fetching the same bytes from the same server: per file against curl
// fetching every file over one connection, stream mode against one curl range request. Also
// times the local check of a complete copy against md5sum reading the same files.
//
//   filemirror_benchmark [--files N] [--scale S] [--runs R] [--mode all|per-file|stream|check]
//
// The tree mixes small texts, medium files and a few files of tens of MB (about 340 files and
// 130 MiB at scale 1). Each run times both sides of each mode, alternating which goes first;
// fetches go into fresh folders, the check reads one complete copy. The mirror's CPU time is that of this process during the mirror minus that of
// the server's threads, so it counts the mirror's helper thread; a peer's is that of its process.
// Prints per-run ratios and their median and range, and for stream mode the CPU time of one
// OpenSSL MD5 pass over the same bytes against curl's: what checking the files one after another
// costs at least, which the mirror undercuts by computing several files' digests side by side.
// Exit code 0 when every run mirrored the tree completely.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace filemirror::testing;

namespace {

struct Timing {
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;
    bool ok = false;
};

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// CPU seconds of the live threads of this process other than the calling one (the server's),
// as the scheduler counts them.
double otherThreadsCpuSeconds() {
    const std::string self = std::to_string(gettid());
    double seconds = 0.0;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self) {
            continue;
        }
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long nanoseconds = 0;
        if (schedstat >> nanoseconds) {
            seconds += static_cast<double>(nanoseconds) * 1e-9;
        }
    }
    return seconds;
}

// A server thread that ended during the mirror would count as the mirror's: the figure errs
// against the mirror.
Timing timeMirror(const std::string& source, const fs::path& folder) {
    Timing timing;
    const double cpuStart = processCpuSeconds() - otherThreadsCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    {
        auto mirror = makeMirror(source, folder);
        const filemirror::SyncStatus status = mirrorOnce(*mirror);
        if (status.code != 0) {
            std::fprintf(stderr, "mirror failed: %s\n", status.message.c_str());
        }
        timing.ok = status.code == 0;
    }
    timing.wallSeconds = secondsSince(start);
    timing.cpuSeconds = processCpuSeconds() - otherThreadsCpuSeconds() - cpuStart;
    return timing;
}

// Runs a program with its output sent to /dev/null.
Timing timeProgram(std::vector<std::string> arguments) {
    Timing timing;
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return timing;
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        return timing;
    }
    timing.wallSeconds = secondsSince(start);
    timing.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    timing.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return timing;
}

Timing timeCurl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"curl", "--silent", "--show-error", "--fail"});
    return timeProgram(std::move(arguments));
}

// The local check of a complete copy, after the manifest is read. The mirror goes before the
// clock stops, so that its helper thread has ended and counts as the mirror's.
Timing timeCheck(const std::string& source, const fs::path& folder) {
    Timing timing;
    auto mirror = makeMirror(source, folder);
    if (mirror->connect().status.code != 0) {
        return timing;
    }
    const double cpuStart = processCpuSeconds() - otherThreadsCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const filemirror::SyncInfo info = mirror->checkLocalFiles();
    mirror.reset();
    timing.wallSeconds = secondsSince(start);
    timing.cpuSeconds = processCpuSeconds() - otherThreadsCpuSeconds() - cpuStart;
    timing.ok = info.status.code == 0 && info.filesToFetch == 0;
    return timing;
}

// CPU time of one OpenSSL MD5 pass over every file, one file after another.
double md5PassSeconds(const std::vector<TestFile>& files) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const double start = threadCpuSeconds();
    for (const TestFile& file : files) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestInit_ex(context, EVP_md5(), nullptr);
        EVP_DigestUpdate(context, file.content.data(), file.content.size());
        EVP_DigestFinal_ex(context, digest, &length);
    }
    const double seconds = threadCpuSeconds() - start;
    EVP_MD_CTX_free(context);
    return seconds;
}

// Outside the timed runs: every file of the folder matches the manifest.
bool isComplete(const std::string& source, const fs::path& folder) {
    auto check = makeMirror(source, folder);
    return check->connect().status.code == 0 && check->checkLocalFiles().filesToFetch == 0;
}

// Small texts, medium files and a few large ones, in a fixed pattern.
std::vector<TestFile> makeTree(int fileCount, double scale, std::int64_t& totalBytes) {
    std::vector<TestFile> files;
    totalBytes = 0;
    for (int i = 0; i < fileCount; ++i) {
        std::size_t size = 0;
        if (i % 57 == 0) {
            size = (10 + (i / 57) % 4 * 6) << 20;  // 10 to 28 MiB
        } else if (i % 8 == 0) {
            size = static_cast<std::size_t>(200 + (i * 131) % 1300) << 10;  // 200 KiB to 1.5 MiB
        } else {
            size = 200 + static_cast<std::size_t>(i * 2713) % 20000;  // texts up to 20 KB
        }
        size = std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(size) * scale));
        files.push_back({"set" + std::to_string(i % 7) + "/sub" + std::to_string(i % 3) + "/file" + std::to_string(i) +
                             (size > 100000 ? ".bin" : ".txt"),
                         patternBytes(size, static_cast<unsigned>(i))});
        totalBytes += static_cast<std::int64_t>(size);
    }
    return files;
}

struct Spread {
    double median = 0.0;
    double low = 0.0;
    double high = 0.0;
};

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    return {median, values.front(), values.back()};
}

} // namespace

int main(int argc, char** argv) {
    int fileCount = 340;
    double scale = 1.0;
    int runs = 7;
    std::string mode = "all";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--files") {
            fileCount = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--scale") {
            scale = std::atof(argv[i + 1]);
        } else if (option == "--mode") {
            mode = argv[i + 1];
        } else if (option == "--runs") {
            runs = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    if (std::system("command -v curl > /dev/null") != 0) {
        std::fprintf(stderr, "curl not found: nothing to compare with\n");
        return 1;
    }

    std::int64_t totalBytes = 0;
    const std::vector<TestFile> files = makeTree(fileCount, scale, totalBytes);
    HttpFixture server;
    const std::string perFile = publishPerFile(server, "/p/", files);
    const std::string stream = publishStream(server, "/s/", files);
    TempDir scratch;
    {
        std::ofstream config(scratch / "curl.cfg");
        for (const TestFile& file : files) {
            config << "url = \"" << server.url("/p/content/" + file.path) << "\"\n";
            config << "output = \"" << (scratch / "curl-files" / file.path).native() << "\"\n";
        }
    }
    const std::string streamRange = "0-" + std::to_string(totalBytes - 1);
    std::vector<std::string> md5sum = {"md5sum"};
    for (const TestFile& file : files) {
        writeFile(scratch / "check-files" / file.path, file.content);
        md5sum.push_back((scratch / "check-files" / file.path).native());
    }

    const double megabytes = static_cast<double>(totalBytes) / (1024.0 * 1024.0);
    std::printf("%d files, %.1f MiB on 127.0.0.1:%d, %d runs\n", fileCount, megabytes, server.port(), runs);
    std::printf("peers: curl for per-file and stream, md5sum for check\n");
    std::printf("%-4s %-9s %9s %9s %9s %9s %11s %12s %10s %10s\n", "run", "mode", "mirror s", "peer s", "mirror MiB/s",
                "peer MiB/s", "throughput", "mirror cpu s", "peer cpu s", "cpu");
    bool ok = true;
    std::vector<double> perFileThroughput, perFileCpu, streamThroughput, streamCpu, streamMd5Cpu, checkThroughput,
        checkCpu;
    for (int run = 0; run < runs; ++run) {
        struct Pair {
            const char* mode;
            std::string source;
            const char* folder;
            std::function<Timing()> mirror;
            std::function<Timing()> peer;
            std::vector<double>* throughput;
            std::vector<double>* cpu;
        };
        const Pair pairs[] = {
            {"per-file", perFile, "mirror-files", [&] { return timeMirror(perFile, scratch / "mirror-files"); },
             [&] { return timeCurl({"--create-dirs", "--config", (scratch / "curl.cfg").native()}); },
             &perFileThroughput, &perFileCpu},
            {"stream", stream, "mirror-stream", [&] { return timeMirror(stream, scratch / "mirror-stream"); },
             [&] {
                 return timeCurl({"-r", streamRange, "-o", (scratch / "curl-stream.bin").native(),
                                  server.url("/s/data.bin")});
             },
             &streamThroughput, &streamCpu},
            {"check", perFile, "check-files", [&] { return timeCheck(perFile, scratch / "check-files"); },
             [&] { return timeProgram(md5sum); }, &checkThroughput, &checkCpu},
        };
        for (const Pair& pair : pairs) {
            if (mode != "all" && mode != pair.mode) {
                continue;
            }
            for (const char* folder : {"mirror-files", "mirror-stream", "curl-files"}) {
                fs::remove_all(scratch / folder);
            }
            fs::remove(scratch / "curl-stream.bin");
            Timing mirror, peer;
            if (run % 2 == 0) {
                mirror = pair.mirror();
                peer = pair.peer();
            } else {
                peer = pair.peer();
                mirror = pair.mirror();
            }
            ok = ok && mirror.ok && peer.ok && isComplete(pair.source, scratch / pair.folder);
            const double throughput = peer.wallSeconds / mirror.wallSeconds;
            const double cpu = mirror.cpuSeconds / peer.cpuSeconds;
            pair.throughput->push_back(throughput);
            pair.cpu->push_back(cpu);
            if (pair.cpu == &streamCpu) {
                streamMd5Cpu.push_back(md5PassSeconds(files) / peer.cpuSeconds);
            }
            std::printf("%-4d %-9s %9.3f %9.3f %12.1f %10.1f %11.2f %12.3f %10.3f %10.2f\n", run + 1, pair.mode,
                        mirror.wallSeconds, peer.wallSeconds, megabytes / mirror.wallSeconds,
                        megabytes / peer.wallSeconds, throughput, mirror.cpuSeconds, peer.cpuSeconds, cpu);
        }
    }

    std::printf("\nthroughput = mirror's speed / peer's speed; cpu = mirror's CPU time / peer's CPU time\n");
    auto summary = [](const char* name, const std::vector<double>& values) {
        if (values.empty()) {
            return;
        }
        const Spread spread = spreadOf(values);
        std::printf("%-24s median %.2f  range %.2f-%.2f\n", name, spread.median, spread.low, spread.high);
    };
    summary("per-file throughput", perFileThroughput);
    summary("per-file cpu", perFileCpu);
    summary("stream throughput", streamThroughput);
    summary("stream cpu", streamCpu);
    summary("  one OpenSSL MD5 pass", streamMd5Cpu);
    summary("check throughput", checkThroughput);
    summary("check cpu", checkCpu);
    if (!ok) {
        std::fprintf(stderr, "a run did not mirror the whole tree\n");
    }
    return ok ? 0 : 1;
}
