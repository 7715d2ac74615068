// The blur passes on real back ends (VTRL::Testing::EffectDriver): OpenGL over llvmpipe and
// Vulkan over lavapipe with the validation layer, each with the scene's shader environment; test
// patterns are drawn with shaders of tests/shaders and read back through a readable RGBA8 copy.
// Needs an X server. A test fails on any validation message, OpenGL error report or shader
// compile report.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/file.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_factory.h"
#include "scene5/shader_uniforms.h"
#include "scene5/testing/effect_driver.h"
#include "ngl/transitions/transitions.h"

namespace VTRL::testing {

enum class Api
{
    kOpenGL,
    kVulkan,
};

inline std::string ApiName(const ::testing::TestParamInfo<Api>& info)
{
    return info.param == Api::kOpenGL ? "OpenGL" : "Vulkan";
}

class BlurDriverTest : public ::testing::TestWithParam<Api>, protected Testing::EffectDriver
{
protected:
    void SetUp() override
    {
        InstallLog();
        QXC::File::ClearDataPaths();
        QXC::File::SetWorkingDirectory(VANTREL_SOURCE_DIR);
        QXC::File::AddDataPath("data");
        OpenDriver(GetParam() == Api::kOpenGL ? ngl::testing::Driver::Llvmpipe : ngl::testing::Driver::Lavapipe);
        if (HasFatalFailure())
            return;
        factory->AddShaderDirectory("scene5/blur/tests/shaders");
        shapes.Init();
        ::BeginCommandBuffer(0);
    }

    void TearDown() override
    {
        CloseDriver();
        // The layer's loader notes show that validation ran.
        if (GetParam() == Api::kVulkan) {
            const std::vector<std::string>& messages = ngl::testing::DriverContext::Messages();
            EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& line) {
                return line.rfind("[ DEBUG ] Validation layer: Loader Message ", 0) == 0;
            }));
        }
        for (const std::string& line : os->Lines()) {
            EXPECT_EQ(line.find("compile fail"), std::string::npos) << Log();
            EXPECT_EQ(line.find("rror"), std::string::npos) << line;
        }
        QXC::File::ClearDataPaths();
        ReleaseLog();
    }

    // A renderable texture registered with the tracker; readable ones can be read back.
    uint32_t Target(const char* name, uint32_t width, uint32_t height, NGL_format format = NGL_R8_G8_B8_A8_UNORM,
                    bool readable = false, uint32_t levels = 1)
    {
        NGL_texture_descriptor descriptor;
        descriptor.m_name = name;
        descriptor.m_format = format;
        descriptor.m_wrap_mode = 1;
        descriptor.m_filter = levels > 1 ? 3 : 1;
        descriptor.m_num_levels = levels;
        descriptor.m_is_renderable = true;
        descriptor.m_readable = readable;
        descriptor.m_width = width;
        descriptor.m_height = height;
        for (float& value : descriptor.m_clear_value)
            value = 0.0f;
        uint32_t id = 0;
        EXPECT_TRUE(::GenTexture(id, descriptor, nullptr)) << Log();
        Transitions::Get().RegisterTexture(id, descriptor);
        return id;
    }

    // One full-screen draw of the shader into the texture's level, of that level's size.
    void DrawInto(uint32_t texture, uint32_t width, uint32_t height, const ShaderDescriptor& shader,
                  const UniformValues& uniforms, uint32_t level = 0)
    {
        NGL_job_descriptor job;
        NGL_attachment attachment;
        attachment.m_texture = static_cast<int32_t>(texture);
        attachment.m_level = static_cast<int32_t>(level);
        attachment.m_load_action = NGL_LOAD_DISCARD;
        attachment.m_store_action = NGL_STORE_KEEP;
        job.m_attachments = {attachment};
        job.m_subpasses = {{"test pass", {NGL_COLOR_ATTACHMENT}}};
        job.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
        const uint32_t id = ::GenJob(job);
        const int32_t rect[4] = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
        ::ViewportScissor(id, rect, rect);
        UniformValues values = uniforms;
        ::Begin(id, 0);
        ::Draw(id, NGL_TRIANGLES, factory->AddDescriptor(shader), 1, &shapes.quad.vertex_buffer,
               shapes.quad.index_buffer, NGL_CULL_NONE, values.data());
        ::End(id);
    }

    // A block of texels of the value on black, over a width x height level of the target.
    void DrawDot(uint32_t texture, uint32_t width, uint32_t height, float x0, float x1, float y0, float y1, float value,
                 uint32_t level = 0)
    {
        Transitions::Get().TransitionTextureLevel(texture, level, NGL_COLOR_ATTACHMENT).Flush(0);
        ShaderDescriptor shader("gauss_blur_fs.vert", "pattern.frag");
        shader.AddDefine("PATTERN", 0).AddDefine("SIZE_X", float(width)).AddDefine("SIZE_Y", float(height));
        shader.AddDefine("DOT_X0", x0).AddDefine("DOT_X1", x1).AddDefine("DOT_Y0", y0).AddDefine("DOT_Y1", y1);
        shader.AddDefine("VALUE", value);
        DrawInto(texture, width, height, shader, UniformValues{}, level);
    }

    void DrawGradient(uint32_t texture, uint32_t width, uint32_t height)
    {
        Transitions::Get().TransitionTexture(texture, NGL_COLOR_ATTACHMENT).Flush(0);
        ShaderDescriptor shader("gauss_blur_fs.vert", "pattern.frag");
        shader.AddDefine("PATTERN", 1).AddDefine("SIZE_X", float(width)).AddDefine("SIZE_Y", float(height));
        DrawInto(texture, width, height, shader, UniformValues{});
    }

    // The texture's level (of level_count, all made readable) as RGBA8 texels in [0, 1], row by row as the texture
    // stores them, after the recorded work has run; a new command buffer is begun for later work. The copy is drawn
    // into the corner of a square target whose side is a multiple of 8, which the Vulkan read-back keeps whole (rows
    // bottom-up).
    std::vector<float> Read(uint32_t texture, uint32_t width, uint32_t height, uint32_t level = 0,
                            uint32_t level_count = 1)
    {
        const uint32_t side = (std::max(width, height) + 7) / 8 * 8;
        for (uint32_t l = 0; l < level_count; ++l)
            Transitions::Get().TransitionTextureLevel(texture, l, NGL_SHADER_RESOURCE);
        Transitions::Get().Flush(0);
        UniformValues uniforms{};
        uniforms[static_cast<size_t>(FindUniformSlot("input_texture"))] = &texture;
        ShaderDescriptor shader("gauss_blur_fs.vert", "copy.frag");
        shader.AddDefine("LEVEL", static_cast<float>(level));
        const Testing::Readback copy = CopyPass(shader, uniforms, width, height, side, side);
        EXPECT_EQ(copy.width, side);
        EXPECT_EQ(copy.height, side);
        ::BeginCommandBuffer(0);
        std::vector<float> texels(size_t{width} * height * 4, -1.0f);
        if (copy.width != side || copy.height != side)
            return texels;
        const bool bottom_up = GetParam() == Api::kVulkan;
        for (uint32_t y = 0; y < height; ++y) {
            const uint32_t row = bottom_up ? side - 1 - y : y;
            for (uint32_t x = 0; x < width * 4; ++x)
                texels[size_t{y} * width * 4 + x] = copy.rgba[size_t{row} * side * 4 + x] / 255.0f;
        }
        return texels;
    }
};

}  // namespace VTRL::testing
