#include "scene5/testing/driver_test.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "ngl/ngl_table.h"
#include "qxc/file.h"
#include "qxc/testing/recording_os.h"
#include "scene5/shader_factory.h"
#include "scene5/shader_uniforms.h"
#include "vtrl/transitions.h"

namespace VTRL::Testing {

namespace {

constexpr const char* kCopyVertex =
    "in float2 in_position;\n"
    "in float2 in_texcoord0_;\n"
    "out float2 v_uv;\n"
    "void main()\n{\n    v_uv = in_texcoord0_;\n    gl_Position = float4(in_position, 0.0, 1.0);\n}\n";
constexpr const char* kCopyFragment =
    "in float2 v_uv;\n"
    "out float4 out_color { color(0) };\n"
    "uniform sampler2D<float> texture_unit0;\n"
    "void main()\n{\n"
    "    float4 texel = textureLod(texture_unit0, v_uv, 0.0);\n"
    "#if defined(DEPTH_VIEW)\n"
    "    out_color = float4(texel.x, Saturate((1.0 - texel.x) * 20.0), v_uv.x, v_uv.y);\n"
    "#else\n"
    "    out_color = float4(texel.x, texel.y, v_uv.x, v_uv.y);\n"
    "#endif\n"
    "}\n";

}  // namespace

std::string DriverApiName(const ::testing::TestParamInfo<DriverApi>& info)
{
    return info.param == DriverApi::OpenGL ? "OpenGL" : "Vulkan";
}

void DriverTest::SetUp()
{
    InstallLog();
    std::string test_name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : test_name) {
        if (c == '/')
            c = '_';
    }
    m_scratch = (std::filesystem::temp_directory_path() /
                 ("scene5_driver_" + std::to_string(::getpid()) + "_" + test_name))
                    .string();
    std::filesystem::create_directories(std::filesystem::path(m_scratch) / "readback");
    std::ofstream(std::filesystem::path(m_scratch) / "readback" / "copy.vert") << kCopyVertex;
    std::ofstream(std::filesystem::path(m_scratch) / "readback" / "copy.frag") << kCopyFragment;
    QXC::File::ClearDataPaths();
    QXC::File::AddDataPath(VANTREL_SOURCE_DIR "data/");
    QXC::File::AddDataPath(m_scratch + "/");

    OpenDriver(GetParam() == DriverApi::OpenGL ? ngl::testing::Driver::Llvmpipe : ngl::testing::Driver::Lavapipe);
    if (HasFatalFailure())
        return;
    factory->AddShaderDirectory("readback");
    shapes.Init();
}

void DriverTest::TearDown()
{
    CloseDriver();
    QXC::File::ClearDataPaths();
    std::error_code ignored;
    std::filesystem::remove_all(m_scratch, ignored);
    ReleaseLog();
}

void DriverTest::BeginCommands()
{
    ::BeginCommandBuffer(0);
}

void DriverTest::SubmitAndWait()
{
    ::EndCommandBuffer(0);
    ::SubmitCommandBuffer(0);
    ::Finish();
}

std::vector<ReadTexel> DriverTest::ReadBack(uint32_t texture, uint32_t size, bool depth)
{
    NGL_texture_descriptor target;
    target.m_name = "read-back target";
    target.m_format = NGL_R8_G8_B8_A8_UNORM;
    target.m_width = target.m_height = size;
    target.m_is_renderable = true;
    target.m_readable = true;
    uint32_t copy = 0;
    EXPECT_TRUE(::GenTexture(copy, target, nullptr)) << Log();
    Transitions::Get().RegisterTexture(copy, target);

    NGL_attachment attachment;
    attachment.m_texture = static_cast<int32_t>(copy);
    attachment.m_load_action = NGL_LOAD_CLEAR;
    NGL_job_descriptor job_descriptor;
    job_descriptor.m_attachments = {attachment};
    job_descriptor.m_subpasses = {{"read-back", {NGL_COLOR_ATTACHMENT}}};
    job_descriptor.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
    job_descriptor.m_user_data = ShaderFactory::GetInstance();
    const uint32_t job = ::GenJob(job_descriptor);
    const int32_t viewport[4] = {0, 0, static_cast<int32_t>(size), static_cast<int32_t>(size)};
    ::ViewportScissor(job, viewport, viewport);
    ::DepthState(job, NGL_DEPTH_DISABLED, 0);
    ShaderDescriptor descriptor("copy.vert", "copy.frag");
    if (depth)
        descriptor.AddDefine("DEPTH_VIEW");
    const uint32_t shader = ShaderFactory::GetInstance()->AddDescriptor(descriptor);

    BeginCommands();
    Transitions::Get().TransitionTexture(texture, NGL_SHADER_RESOURCE).Flush(0);
    ::Begin(job, 0);
    UniformValues values{};
    values[static_cast<size_t>(FindUniformSlot("texture_unit0"))] = &texture;
    ::Draw(job, NGL_TRIANGLES, shader, 1, &shapes.quad.vertex_buffer, shapes.quad.index_buffer, NGL_CULL_NONE,
           values.data());
    ::End(job);
    SubmitAndWait();

    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    EXPECT_TRUE(::GetTextureContent(copy, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height,
                                    &pixels))
        << Log();
    std::vector<ReadTexel> texels;
    if (width != size || height != size || pixels.size() != size_t{size} * size * 4) {
        ADD_FAILURE() << "read back " << width << "x" << height << "\n" << Log();
        return texels;
    }
    for (size_t i = 0; i < pixels.size(); i += 4)
        texels.push_back({pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, pixels[i + 3] / 255.0f});
    return texels;
}

}  // namespace VTRL::Testing
