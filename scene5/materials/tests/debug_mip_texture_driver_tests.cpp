// The debug mip texture created by the OpenGL back end on llvmpipe: every level is read back
// from the driver and compared with its colour.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <testfw/host/GlTestContext.h>

#include "ngl/gl/gl_backend.h"
#include "ngl/ngl_ids.h"
#include "ngl/ngl_table.h"
#include "scene5/debug_mip_texture.h"

namespace VTRL {
namespace {

std::vector<std::string> g_graphics_log;

void CaptureGraphicsLog(const char* format, ...)
{
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    g_graphics_log.push_back(text);
}

TEST(DebugMipTextureDriverTest, EveryLevelReadsBackInItsColour)
{
    OGL4::RegisterOpenGLBackend();
    testfw::host::GlTestContext context(64, 64);
    ASSERT_TRUE(context.isValid()) << "no OpenGL context; run under xvfb-run";
    NGL_context_descriptor descriptor;
    descriptor.m_api = NGL_OPENGL;
    descriptor.m_major_version = 4;
    descriptor.m_minor_version = 5;
    descriptor.m_system_width = 64;
    descriptor.m_system_height = 64;
    descriptor.m_enable_validation = true;
    descriptor.m_log_function = CaptureGraphicsLog;
    g_graphics_log.clear();
    ASSERT_TRUE(::CreateContext(descriptor));

    const uint32_t texture = DebugMipTexture();
    ASSERT_NE(texture, NGL_REFUSED_ID);
    const std::vector<std::vector<uint8_t>> expected = DebugMipLevels();
    for (uint32_t level = 0; level < 6; ++level) {
        SCOPED_TRACE(level);
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint8_t> texels;
        ASSERT_TRUE(::GetTextureContent(texture, level, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_SHADER_RESOURCE, &width,
                                        &height, &texels));
        EXPECT_EQ(width, 64u >> level);
        EXPECT_EQ(height, 64u >> level);
        EXPECT_EQ(texels, expected[level]);
    }
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> smallest;
    ASSERT_TRUE(::GetTextureContent(texture, 5, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_SHADER_RESOURCE, &width, &height,
                                    &smallest));
    EXPECT_EQ(smallest, (std::vector<uint8_t>{255, 0, 0, 204, 255, 0, 0, 204, 255, 0, 0, 204, 255, 0, 0, 204}));

    for (const std::string& line : g_graphics_log)
        EXPECT_EQ(line.find("type=ERROR"), std::string::npos) << line;
    ::DestroyContext();
}

}  // namespace
}  // namespace VTRL
