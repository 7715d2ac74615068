#pragma once
// A reference-device host made the library's context through the device globals, with the
// compiled shaders as the read root and the 3.0 shader directory.

#include <gtest/gtest.h>

#include "dx11/d3d_state_stack.h"
#include "dx11/device_globals.h"
#include "dx11/shader.h"
#include "dx11/testing/reference_host.h"
#include "qxc/file.h"

class PostFxFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.isValid());
        ASSERT_NE(host_.inspection(), nullptr);
        ORQ::SetGraphicsContext(&host_.context());
        QXC::File::ClearDataPaths();
        QXC::File::SetWorkingDirectory(DX11_SHADER_DATA);
        Shader::SetShaderDirectory("es3");
    }
    void TearDown() override {
        ORQ::ReleaseDeviceState();
        D3DStateStack::Install(nullptr);
        QXC::File::ClearDataPaths();
        Shader::SetShaderDirectory("");
    }

    UINT live() { return host_.inspection()->LiveObjectCount(); }
    // A pair of the post-processing shaders with the 3.0 define.
    static Shader* Create(const char* vertex, const char* pixel) {
        const ShaderDefines defines{"SV_30"};
        return Shader::CreateShader(vertex, pixel, &defines);
    }

    dx11testing::ReferenceHost host_;
};
