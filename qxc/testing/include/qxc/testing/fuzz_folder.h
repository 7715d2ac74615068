#pragma once
// Test support for the asset core's libFuzzer targets: a platform object that formats each
// message without printing it, so the arguments are exercised, and one scratch folder per process
// that is the working directory and the write path of the file roots, removed at exit.

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>

#include "qxc/file.h"
#include "qxc/os.h"
#include "qxc/testing/temp_folder.h"

namespace QXC::Testing {

class QuietOs : public OS {
public:
    void Sleep(int) override {}
    double GetTimeMs() override { return 0.0; }
    const char* GetTag() override { return ""; }
    void Reserved9() override {}
    void Log(const char* format, ...) override {
        char text[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
    }
};

// The folder with a trailing '/'; made on first use, when a QuietOs is installed for the rest of
// the process.
inline const std::string& FuzzFolder() {
    static const TempFolder folder;
    static const std::string root = [] {
        g_os = new QuietOs;
        File::ClearDataPaths();
        File::SetWorkingDirectory(folder.Root());
        File::SetWritePath(folder.Root());
        return folder.Root();
    }();
    return root;
}

// The bytes as the file of that name in the folder.
inline void PutFuzzFile(const std::string& name, const void* data, std::size_t size) {
    std::ofstream(FuzzFolder() + name, std::ios::binary)
        .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace QXC::Testing
