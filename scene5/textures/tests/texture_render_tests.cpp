// Committed textures drawn on a full-screen quad through the shader factory, by the OpenGL back end
// on llvmpipe and by the Vulkan back end on lavapipe (validation layer on); the rendered pixels are
// read back and compared with the texels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/driver_context.h"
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

// Also the edge of a DXT1 block, so a single 8-byte block covers the whole image.
constexpr uint32_t kSide = 4;
// The Vulkan back end reads targets back in widths of multiples of 8; the quad is drawn into a
// kSide x kSide viewport of the target, one pixel per texel.
constexpr uint32_t kTargetSide = 8;
constexpr uint32_t kColorTexture = 18;  // the factory's uniform id of "color_texture"

// Positions -1 to 1 become coordinates 0 to 1. The centre of the first of 4 pixels is at -0.75,
// which gives 0.125, the centre of texel 0, so each pixel samples one texel in its middle.
constexpr const char* kVertex =
    "in float2 position;\n"
    "out float2 v_uv;\n"
    "void main()\n{\n    v_uv = position * 0.5 + 0.5;\n    gl_Position = float4(position, 0.0, 1.0);\n}\n";
constexpr const char* kFragment =
    "in float2 v_uv;\n"
    "out float4 result { color(0) };\n"
    "uniform sampler2D<float> color_texture;\n"
    "void main()\n{\n    result = texture(color_texture, v_uv);\n}\n";

// Each test commits a small texture with Commit, draws it with Draw and compares the returned
// bytes with the expected texels. SetUp builds what the draw needs: shader, render target, job and
// quad.
class TextureRenderTest : public ::testing::TestWithParam<ngl::testing::Driver>
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        context = std::make_unique<ngl::testing::DriverContext>(GetParam(), 64, 64);
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_TRUE(context->Created()) << "run under xvfb-run\n" << context->MessagesText();

        folder.Write("shaders/quad.vert", kVertex);
        folder.Write("shaders/quad.frag", kFragment);
        ShaderFactory* factory = ShaderFactory::CreateInstance();
        // The shader sources have no #version line of their own; the header supplies the one that
        // suits the back end.
        factory->AddShaderDirectory("shaders").SetVersionHeader(
            context->Api() == NGL_VULKAN ? "#version 310 es\n#extension GL_OES_shader_io_blocks : require\n"
                                         : "#version 450 core\n");
        shader = factory->AddDescriptor(ShaderDescriptor("quad.vert", "quad.frag"));

        NGL_texture_descriptor target_descriptor;
        target_descriptor.m_name = "target";
        target_descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
        target_descriptor.m_width = kTargetSide;
        target_descriptor.m_height = kTargetSide;
        target_descriptor.m_is_renderable = true;
        target_descriptor.m_readable = true;
        ASSERT_TRUE(::GenTexture(target, target_descriptor, nullptr));

        NGL_job_descriptor job_descriptor;
        NGL_attachment attachment;
        // The job draws into the target made above, so the target has to exist before the job is
        // described.
        attachment.m_texture = static_cast<int32_t>(target);
        attachment.m_load_action = NGL_LOAD_CLEAR;
        // The pixels must outlive the render pass, because Draw reads them back after submitting.
        attachment.m_store_action = NGL_STORE_KEEP;
        job_descriptor.m_attachments = {attachment};
        job_descriptor.m_subpasses = {{"quad", {NGL_COLOR_ATTACHMENT}}};
        job_descriptor.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
        job_descriptor.m_user_data = factory;
        job = ::GenJob(job_descriptor);

        const float corners[] = {-1, -1, 1, -1, 1, 1, -1, 1};
        NGL_vertex_descriptor layout;
        layout.m_attribs = {{"position", NGL_R32_G32_FLOAT, 0}};
        // Two 4-byte floats per corner.
        layout.m_stride = 8;
        ASSERT_TRUE(::GenVertexBuffer(quad, layout, 4, corners));
        // Two triangles that share the diagonal from corner 0 to corner 2 cover the whole
        // viewport.
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(::GenIndexBuffer(quad_indices, NGL_R16_UINT, 6, indices));
    }

    void TearDown() override
    {
        // The context goes first: its job was given the shader factory as callback data, so the
        // factory has to outlive it. Messages raised while the context shuts down are then part of
        // the complaints checked below.
        context.reset();
        ShaderFactory::DestroyInstance();
        // Only a test without a fatal failure is also held to an empty list of driver complaints.
        if (!HasFatalFailure()) {
            EXPECT_EQ(ngl::testing::DriverContext::Complaints(), std::vector<std::string>{});
        }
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
        // The texture takes over the image here; the local pointer gives it up.
        std::unique_ptr<QXC::Texture> texture(textures.CreateTexture(image.release(), true));
        // Filtering would blend neighbouring texels and the exact comparison of bytes would fail.
        // These settings must be in place before the commit, which puts them into the descriptor.
        texture->minFilter = QXC::Texture::kFilterNearest;
        texture->mipmapMode = QXC::Texture::kMipmapOff;
        EXPECT_TRUE(texture->commit()) << os->Lines().size();
        return texture->GetId();
    }

    // The quad's pixels after drawing it with the texture, bottom row (v = 0) first.
    Bytes Draw(uint32_t texture)
    {
        // One pointer per built-in uniform, indexed by uniform id; those the shader does not use
        // stay null.
        std::vector<const void*> values(kBuiltinUniformCount, nullptr);
        // Points at the parameter itself, which lives until the function returns and so through
        // the draw.
        values[kColorTexture] = &texture;
        ::BeginCommandBuffer(0);
        ::Begin(job, 0);
        // Covers only a corner of the 8 x 8 target, the rest of which is left out of the
        // comparison.
        const int32_t viewport[4] = {0, 0, kSide, kSide};
        ::ViewportScissor(job, viewport, viewport);
        ::Draw(job, NGL_TRIANGLES, shader, 1, &quad, quad_indices, NGL_CULL_NONE, values.data());
        ::End(job);
        ::EndCommandBuffer(0);
        ::SubmitCommandBuffer(0);
        ::Finish();
        uint32_t width = 0, height = 0;
        Bytes pixels;
        EXPECT_TRUE(::GetTextureContent(target, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width,
                                        &height, &pixels));
        EXPECT_EQ(width, kTargetSide);
        EXPECT_EQ(height, kTargetSide);
        // The viewport's rows, v = 0 first. An upper-left origin puts the viewport and the quad's
        // v = 0 at the top of the target, which the bottom-up read-back gives last.
        const bool top_down = ::GetInteger(NGL_ORIGIN) != NGL_ORIGIN_LOWER_LEFT;
        Bytes texels;
        // With a read-back of the wrong size the loop does not run; the empty result then fails
        // the caller's comparison instead of reading past the buffer.
        for (uint32_t t = 0; t < kSide && pixels.size() == size_t{width} * height * 4; ++t) {
            // For t = 0 this is row 7, byte 7 * 8 * 4 = 224, when the origin is at the top, and
            // row 0 otherwise. Only the first 16 of the row's 32 bytes lie in the viewport.
            const uint8_t* row = &pixels[size_t{top_down ? height - 1 - t : t} * width * 4];
            texels.insert(texels.end(), row, row + kSide * 4);
        }
        return texels;
    }

    std::string LogText() const
    {
        std::string text;
        for (const std::string& line : os->Lines())
            text += line + "\n";
        return text + ngl::testing::DriverContext::MessagesText();
    }

    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<ngl::testing::DriverContext> context;
    QXC::Testing::DataFolder folder;
    TextureFactory textures;
    uint32_t shader = 0;
    uint32_t target = 0;
    uint32_t job = 0;
    uint32_t quad = 0;
    uint32_t quad_indices = 0;
};

TEST_P(TextureRenderTest, UncompressedTexelsReachTheTarget)
{
    Bytes texels;
    // The largest factor gives 15 * 16 = 240, so nothing overflows a byte. The texels all differ,
    // which makes a flipped row or swapped channel show up; texel 5 is 80, 175, 35, 255.
    for (uint32_t i = 0; i < kSide * kSide; ++i)
        texels.insert(texels.end(), {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 16),
                                     static_cast<uint8_t>(i * 7), 255});
    const uint32_t texture = Commit("checker", QXC::FORMAT_RGBA8888, texels);
    ASSERT_NE(texture, 0u) << LogText();
    EXPECT_EQ(Draw(texture), texels) << LogText();
}

TEST_P(TextureRenderTest, DxtTexelsAreDecodedOnTheTarget)
{
    // One DXT1 block: colour 0 pure red, colour 1 pure blue (565), rows of indices 0, 1, 1, 1.
    const Bytes block = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0x55, 0x55};
    // The colours are stored low byte first, 0xF800 and 0x001F. Index byte 0x55 is 01 four times,
    // so it selects colour 1 for a whole row.
    const uint32_t texture = Commit("badge", QXC::FORMAT_DXT1, block);
    ASSERT_NE(texture, 0u) << LogText();
    const Bytes red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
    Bytes expected;
    // The block's first row lies at v = 0, which Draw returns first.
    for (const Bytes* row : {&red, &blue, &blue, &blue})
        for (uint32_t x = 0; x < kSide; ++x)
            expected.insert(expected.end(), row->begin(), row->end());
    EXPECT_EQ(Draw(texture), expected) << LogText();
}

TEST_P(TextureRenderTest, RgbSkyIsWidenedToTheDeclaredRgba)
{
    Bytes rgb, expected;
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
        const Bytes texel = {static_cast<uint8_t>(200 - i), static_cast<uint8_t>(i * 9), 77};
        rgb.insert(rgb.end(), texel.begin(), texel.end());
        expected.insert(expected.end(), texel.begin(), texel.end());
        expected.push_back(255);
    }
    // The name selects the sky path, which adds the alpha: 48 bytes go in and 64 are expected
    // back. Texel 15 comes out as 185, 135, 77, 255.
    const uint32_t texture = Commit("sky_noon", QXC::FORMAT_RGB888, rgb);
    ASSERT_NE(texture, 0u) << LogText();
    EXPECT_EQ(Draw(texture), expected) << LogText();
}

// Runs every test above once per driver. The lambda puts the driver's name into the test name in
// place of an index, so a failure tells which back end it came from.
INSTANTIATE_TEST_SUITE_P(SoftwareDrivers, TextureRenderTest, ::testing::ValuesIn(ngl::testing::SoftwareDrivers()),
                         [](const auto& info) { return ngl::testing::DriverName(info.param); });

}  // namespace
}  // namespace VTRL
