/*
 * Base for tests that draw on a reference device and then read the draw records. SetUp hands the
 * host's context to the library and points file reads at the compiled shaders. These settings are
 * global to the process, so TearDown resets them for the next test.
 */
#pragma once
// A reference-device host made the library's context through the device globals, with the
// compiled shaders as the read root and the 3.0 shader directory.

#include <gtest/gtest.h>

#include <d3dref/reference_device.h>

#include <map>
#include <string>

#include "dx11/d3d_state_stack.h"
#include "dx11/device_globals.h"
#include "dx11/shader.h"
#include "dx11/testing/reference_host.h"
#include "qxc/file.h"

class SceneMaterialsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here ends SetUp, and GoogleTest then skips the test body.
        ASSERT_TRUE(host_.isValid());
        ASSERT_NE(host_.inspection(), nullptr);
        ORQ::SetGraphicsContext(&host_.context());
        QXC::File::ClearDataPaths();
        QXC::File::SetWorkingDirectory(DX11_SHADER_DATA);
        Shader::SetShaderDirectory("es3");
        host_.inspection()->ClearDrawRecords();
    }
    void TearDown() override {
        // Runs while host_ still exists, since members are destroyed only after TearDown.
        ORQ::ReleaseDeviceState();
        D3DStateStack::Install(nullptr);
        QXC::File::ClearDataPaths();
        Shader::SetShaderDirectory("");
    }

    const std::vector<d3dref::DrawRecord>& draws() { return host_.inspection()->DrawRecords(); }
    // A kind with no live objects has no entry and counts as 0.
    UINT live(const char* kind) {
        const std::map<std::string, UINT> counts = host_.inspection()->LiveObjectsByKind();
        const auto found = counts.find(kind);
        return found == counts.end() ? 0 : found->second;
    }

    dx11testing::ReferenceHost host_;
};
