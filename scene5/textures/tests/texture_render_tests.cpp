// Committed textures drawn on a full-screen quad by the OpenGL back end on llvmpipe, through the
// shader factory; the rendered pixels are read back and compared with the texels.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <testfw/host/GlTestContext.h>

#include "ngl/gl/gl_backend.h"
#include "ngl/ngl_table.h"
#include "qxc/image.h"
#include "qxc/os.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/shader_factory.h"
#include "scene5/shader_uniforms.h"
#include "scene5/texture.h"
#include "scene5/texture_factory.h"

namespace VTRL {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kSide = 4;
constexpr uint32_t kColorTexture = 18;  // the factory's uniform id of "color_texture"

constexpr const char* kVertex =
    "in float2 position;\n"
    "out float2 v_uv;\n"
    "void main()\n{\n    v_uv = position * 0.5 + 0.5;\n    gl_Position = float4(position, 0.0, 1.0);\n}\n";
constexpr const char* kFragment =
    "in float2 v_uv;\n"
    "out float4 result { color(0) };\n"
    "uniform sampler2D<float> color_texture;\n"
    "void main()\n{\n    result = texture(color_texture, v_uv);\n}\n";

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

class TextureRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        OGL4::RegisterOpenGLBackend();
        context = std::make_unique<testfw::host::GlTestContext>(64, 64);
        ASSERT_TRUE(context->isValid()) << "no OpenGL context; run under xvfb-run";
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

        folder.Write("shaders/quad.vert", kVertex);
        folder.Write("shaders/quad.frag", kFragment);
        ShaderFactory* factory = ShaderFactory::CreateInstance();
        factory->AddShaderDirectory("shaders").SetVersionHeader("#version 450 core\n");
        shader = factory->AddDescriptor(ShaderDescriptor("quad.vert", "quad.frag"));

        NGL_texture_descriptor target_descriptor;
        target_descriptor.m_name = "target";
        target_descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
        target_descriptor.m_width = kSide;
        target_descriptor.m_height = kSide;
        target_descriptor.m_is_renderable = true;
        ASSERT_TRUE(::GenTexture(target, target_descriptor, nullptr));

        NGL_job_descriptor job_descriptor;
        NGL_attachment attachment;
        attachment.m_texture = static_cast<int32_t>(target);
        attachment.m_load_action = NGL_LOAD_CLEAR;
        attachment.m_store_action = NGL_STORE_KEEP;
        job_descriptor.m_attachments = {attachment};
        job_descriptor.m_subpasses = {{"quad", {NGL_COLOR_ATTACHMENT}}};
        job_descriptor.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
        job_descriptor.m_user_data = factory;
        job = ::GenJob(job_descriptor);

        const float corners[] = {-1, -1, 1, -1, 1, 1, -1, 1};
        NGL_vertex_descriptor layout;
        layout.m_attribs = {{"position", NGL_R32_G32_FLOAT, 0}};
        layout.m_stride = 8;
        ASSERT_TRUE(::GenVertexBuffer(quad, layout, 4, corners));
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(::GenIndexBuffer(quad_indices, NGL_R16_UINT, 6, indices));
    }

    void TearDown() override
    {
        for (const std::string& line : g_graphics_log)
            EXPECT_EQ(line.find("type=ERROR"), std::string::npos) << line;
        ::DestroyContext();
        ShaderFactory::DestroyInstance();
        context.reset();
        QXC::OS::Release(&QXC::g_os);
    }

    // A committed texture over a one-level image of the bytes, sampled without filtering.
    uint32_t Commit(const char* name, int32_t format, const Bytes& texels)
    {
        auto image = std::make_unique<QXC::Image>();
        image->name = name;
        image->kind = QXC::IMAGE_2D;
        image->format = format;
        image->width = kSide;
        image->height = kSide;
        image->layers = 1;
        image->dataSize = texels.size();
        image->data.reset(new uint8_t[texels.size()]);
        std::copy(texels.begin(), texels.end(), image->data.get());
        std::unique_ptr<QXC::Texture> texture(textures.CreateTexture(image.release(), true));
        texture->minFilter = QXC::Texture::kFilterNearest;
        texture->mipmapMode = QXC::Texture::kMipmapOff;
        EXPECT_TRUE(texture->commit()) << os->Lines().size();
        return texture->GetId();
    }

    // The target after drawing the quad with the texture, bottom row first.
    Bytes Draw(uint32_t texture)
    {
        std::vector<const void*> values(kBuiltinUniformCount, nullptr);
        values[kColorTexture] = &texture;
        ::Begin(job, 0);
        ::Draw(job, NGL_TRIANGLES, shader, 1, &quad, quad_indices, NGL_CULL_NONE, values.data());
        ::End(job);
        uint32_t width = 0, height = 0;
        Bytes pixels;
        EXPECT_TRUE(::GetTextureContent(target, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width,
                                        &height, &pixels));
        EXPECT_EQ(width, kSide);
        EXPECT_EQ(height, kSide);
        return pixels;
    }

    std::string LogText() const
    {
        std::string text;
        for (const std::string& line : os->Lines())
            text += line + "\n";
        for (const std::string& line : g_graphics_log)
            text += line + "\n";
        return text;
    }

    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<testfw::host::GlTestContext> context;
    QXC::Testing::DataFolder folder;
    TextureFactory textures;
    uint32_t shader = 0;
    uint32_t target = 0;
    uint32_t job = 0;
    uint32_t quad = 0;
    uint32_t quad_indices = 0;
};

TEST_F(TextureRenderTest, UncompressedTexelsReachTheTarget)
{
    Bytes texels;
    for (uint32_t i = 0; i < kSide * kSide; ++i)
        texels.insert(texels.end(), {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 16),
                                     static_cast<uint8_t>(i * 7), 255});
    const uint32_t texture = Commit("checker", QXC::FORMAT_RGBA8888, texels);
    ASSERT_NE(texture, 0u) << LogText();
    EXPECT_EQ(Draw(texture), texels) << LogText();
}

TEST_F(TextureRenderTest, DxtTexelsAreDecodedOnTheTarget)
{
    // One DXT1 block: colour 0 pure red, colour 1 pure blue (565), rows of indices 0, 1, 1, 0.
    const Bytes block = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0x55, 0x00};
    const uint32_t texture = Commit("badge", QXC::FORMAT_DXT1, block);
    ASSERT_NE(texture, 0u) << LogText();
    const Bytes red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
    Bytes expected;
    for (const Bytes* row : {&red, &blue, &blue, &red})
        for (uint32_t x = 0; x < kSide; ++x)
            expected.insert(expected.end(), row->begin(), row->end());
    EXPECT_EQ(Draw(texture), expected) << LogText();
}

TEST_F(TextureRenderTest, RgbSkyIsWidenedToTheDeclaredRgba)
{
    Bytes rgb, expected;
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
        const Bytes texel = {static_cast<uint8_t>(200 - i), static_cast<uint8_t>(i * 9), 77};
        rgb.insert(rgb.end(), texel.begin(), texel.end());
        expected.insert(expected.end(), texel.begin(), texel.end());
        expected.push_back(255);
    }
    const uint32_t texture = Commit("sky_noon", QXC::FORMAT_RGB888, rgb);
    ASSERT_NE(texture, 0u) << LogText();
    EXPECT_EQ(Draw(texture), expected) << LogText();
}

}  // namespace
}  // namespace VTRL
