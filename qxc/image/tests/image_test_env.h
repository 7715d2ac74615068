#pragma once
// Test environment of the image readers: a temporary working directory with one data path
// "data/", and a platform object that records its log lines and can report an interrupt.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "qxc/file.h"
#include "qxc/os.h"
#include "qxc/testing/image_fixture_writers.h"

class LogRecordingOs : public QXC::OS {
public:
    void Sleep(int) override {}
    double GetTimeMs() override { return 0.0; }
    const char* GetTag() override { return ""; }
    void Reserved9() override {}
    void Log(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
        char text[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        lines.emplace_back(text);
    }
    // Interrupted from poll number interruptAtPoll on (1-based); never when 0.
    QXC::QXC_Status GetInterruptStatus() override {
        ++polls;
        return interruptAtPoll > 0 && polls >= interruptAtPoll ? QXC::QXC_INTERRUPTED : QXC::QXC_OK;
    }

    bool Logged(const std::string& part) const {
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> lines;
    int polls = 0;
    int interruptAtPoll = 0;
};

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "qxc_image_XXXXXX").string();
        root_ = std::string(mkdtemp(pattern.data())) + "/";
        os_ = new LogRecordingOs;
        QXC::g_os = os_;
        QXC::File::ClearDataPaths();
        QXC::File::SetWorkingDirectory(root_);
        QXC::File::AddDataPath("data");
    }
    void TearDown() override {
        QXC::File::ClearDataPaths();
        QXC::OS::Release(&QXC::g_os);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // A file below the data path.
    void Write(const std::string& relative, const std::string& bytes) const {
        QXC::Testing::WriteFixtureFile(DataRoot() + relative, bytes);
    }
    std::string DataRoot() const { return root_ + "data/"; }
    const std::string& Root() const { return root_; }
    LogRecordingOs& Os() const { return *os_; }

private:
    std::string root_;
    LogRecordingOs* os_ = nullptr;
};
