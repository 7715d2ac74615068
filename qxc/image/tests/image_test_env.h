#pragma once
// Test environment of the image readers: a temporary working directory with one data path
// "data/", and the recording platform object.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "qxc/file.h"
#include "qxc/testing/image_fixture_writers.h"
#include "qxc/testing/recording_os.h"

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "qxc_image_XXXXXX").string();
        root_ = std::string(mkdtemp(pattern.data())) + "/";
        os_ = QXC::Testing::RecordingOS::Install();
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
    QXC::Testing::RecordingOS& Os() const { return *os_; }

private:
    std::string root_;
    QXC::Testing::RecordingOS* os_ = nullptr;
};
