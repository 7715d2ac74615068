#pragma once
// A 1920 x 1080 host over the reference device with the library's compiled shaders and fill
// textures as read root, the buffer factories and state stack of the device globals, and a
// platform clock the test sets.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <qxc/file.h>
#include <qxc/os.h>
#include <qxc/testing/recording_os.h>

#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/fbo.h"
#include "dx11tests/globals_setup.h"
#include "dx11tests/shader.h"
#include "dx11tests/test_descriptor.h"
#include "dx11tests/uvq_buffer.h"
#include "dx11tests/testing/reference_host.h"

namespace lowleveltesting {

class ClockOS : public QXC::Testing::RecordingOS {
public:
    double GetTimeMs() override { return nowMs; }
    double nowMs = 1000.0;
};

class LowLevelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.isValid());
        ORQ::SetGraphicsContext(&host_.context());
        UVQ::InstallBufferFactories();
        Shader::SetShaderDirectory("");
        QXC::File::ClearDataPaths();
        QXC::File::SetWorkingDirectory(std::string(DX11_SHADER_DATA) + "/");
        QXC::OS::Release(&QXC::g_os);
        clock_ = new ClockOS;
        QXC::g_os = clock_;
        descriptor_.testName = "dx_lowlevel";
        descriptor_.SetWindowWidth(1920).SetWindowHeight(1080).SetPlayTime(10000);
    }
    void TearDown() override {
        ORQ::FBO::SetCurrent(nullptr);
        ORQ::ReleaseDeviceState();
        D3DStateStack::Install(nullptr);
        QXC::File::ClearDataPaths();
        QXC::OS::Release(&QXC::g_os);
        if (!partialRoot_.empty()) std::filesystem::remove_all(partialRoot_);
    }

    // A read root holding only the listed files of the library's data folder; removed at the end.
    void useReadRoot(const std::vector<std::string>& files) {
        partialRoot_ = ::testing::TempDir() + "dx11_lowlevel_rootXXXXXX";
        ASSERT_NE(mkdtemp(partialRoot_.data()), nullptr);
        for (const std::string& file : files) {
            const std::filesystem::path target = std::filesystem::path(partialRoot_) / file;
            std::filesystem::create_directories(target.parent_path());
            std::filesystem::copy_file(std::filesystem::path(DX11_SHADER_DATA) / file, target);
        }
        QXC::File::SetWorkingDirectory(partialRoot_ + "/");
    }

    const std::vector<d3dref::DrawRecord>& draws() { return host_.inspection()->DrawRecords(); }
    void clearDraws() { host_.inspection()->ClearDrawRecords(); }
    UINT64 id(ID3D11DeviceChild* object) { return host_.id(object); }

    dx11testing::ReferenceHost host_{D3D_FEATURE_LEVEL_11_1, 1920, 1080};
    ORQ::TestDescriptor descriptor_;
    ORQ::GlobalsSetup setup_{&host_.context(), &descriptor_, "dx_lowlevel"};
    ClockOS* clock_ = nullptr;
    std::string partialRoot_;
};

} // namespace lowleveltesting
