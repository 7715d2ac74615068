// The effect passes on real drivers: the OpenGL back end over llvmpipe and the Vulkan back end
// over lavapipe with the validation layer, which must stay silent; uploads of known images and
// read-backs of what the passes wrote. Needs an X server (xvfb-run in the test scripts).
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "postfx_fixture.h"
#include "scene5/shader_uniforms.h"
#include "scene5/testing/effect_driver.h"
#include "scene5/warmup_helper.h"

namespace VTRL::testing {

using Testing::Drivers;
using Testing::DriverNames;
using Testing::Image;
using Testing::MakeImage;
using Testing::Readback;
using Testing::Uniform;

// How far a read-back channel may lie from its expected 8-bit value: the passes' weighted sums
// are rounded by code the drivers generate for the host processor, which may move the last level.
constexpr int kLevelTolerance = 1;

// The read-back pass: the input texture, point-sampled at the pixel centres of the target.
constexpr const char* kCopyShader = R"(in float2 v_uv;
out float4 out_color { color(0) };
uniform sampler2D<float> input_texture;

void main()
{
    out_color = textureLod(input_texture, v_uv, 0.0);
}
)";

template <typename Driver>
class PostfxDriverTest : public ::testing::Test, protected Testing::EffectDriver
{
protected:
    void SetUp() override
    {
        InstallLog();
        folder = std::make_unique<QXC::Testing::DataFolder>();
        QXC::File::SetWritePath(folder->Path().string());
        CopyPostfxShaders(*folder);
        if (HasFatalFailure())
            return;
        folder->Write("shaders/scene5/test_copy.frag", kCopyShader);
        OpenDriver(Driver::kDriver);
        if (HasFatalFailure())
            return;
        shapes.Init();
    }

    void TearDown() override
    {
        CloseDriver();
        ExpectNotLogged({"compile fail", "Unable to load shaderfile"});
        QXC::File::SetWritePath("");
        folder.reset();
        ReleaseLog();
    }

    // The texture as RGBA8, row y as row y of an upload: copied by a full-screen pass into a
    // readable target of the size (widths a multiple of 8, which every back end reads whole),
    // read back, and turned upside down when a marker image shows that the read-back rows run
    // the other way.
    Readback Read(uint32_t texture, uint32_t width, uint32_t height)
    {
        if (rows_flipped < 0) {
            rows_flipped = 0;
            const Image marker = MakeImage(8, 8, [](int32_t, int32_t y, float* p) { p[0] = y == 0 ? 1.0f : 0.0f; });
            rows_flipped = Read(Upload(marker, NGL_R8_G8_B8_A8_UNORM), 8, 8).At(0, 0)[0] < 128 ? 1 : 0;
        }
        Readback readback = ReadCopy(texture, width, height);
        if (rows_flipped) {
            Readback upright = readback;
            for (uint32_t y = 0; y < readback.height; ++y)
                std::memcpy(&upright.rgba[size_t(y) * width * 4], readback.At(0, readback.height - 1 - y), size_t(width) * 4);
            return upright;
        }
        return readback;
    }

    Readback ReadCopy(uint32_t texture, uint32_t width, uint32_t height)
    {
        ::BeginCommandBuffer(0);
        Transitions::Get().TransitionTexture(texture, NGL_SHADER_RESOURCE).Flush(0);
        UniformValues values{};
        values[size_t(FindUniformSlot("input_texture"))] = &texture;
        return CopyPass(ShaderDescriptor("pp_motion_blur.vert", "test_copy.frag"), values, width, height, width, height);
    }

    // -1 until the first read-back finds out.
    int rows_flipped = -1;
    std::unique_ptr<QXC::Testing::DataFolder> folder;
};

}  // namespace VTRL::testing
