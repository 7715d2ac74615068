/*
 * Runs each test on a software driver, OpenGL or Vulkan according to the test parameter, and reads
 * textures back by drawing them through a small copy shader. SetUp writes that shader pair into a
 * scratch folder, puts the folder on the data path and only then opens the driver and registers
 * the shader directory. ReadBack begins a command buffer, makes the texture shader-readable and
 * leaves the draw, the submit and the wait to CopyPass. TearDown closes the driver first, then
 * drops the paths, the folder and the log.
 */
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
#include "ngl/transitions/transitions.h"

namespace VTRL::Testing {

namespace {

constexpr const char* kCopyVertex =
    "in float2 in_position;\n"
    "in float2 in_texcoord0_;\n"
    "out float2 v_uv;\n"
    "void main()\n{\n    v_uv = in_texcoord0_;\n    gl_Position = float4(in_position, 0.0, 1.0);\n}\n";
// Red carries the texel and blue and alpha carry the coordinate, so a test can tell where each
// value was sampled. The depth view stretches the far end into green: depth 0.99 gives (1 - 0.99)
// * 20 = 0.2, while depths up to 0.95 saturate at 1. For a cube, a direction with z fixed at 1
// selects the +Z face, index 4, as x and y run from -1 to 1.
constexpr const char* kCopyFragment =
    "in float2 v_uv;\n"
    "out float4 out_color { color(0) };\n"
    "#if defined(CUBE_FACE4)\n"
    "uniform samplerCube<float> texture_unit0;\n"
    "#else\n"
    "uniform sampler2D<float> texture_unit0;\n"
    "#endif\n"
    "void main()\n{\n"
    "#if defined(CUBE_FACE4)\n"
    "    float4 texel = textureLod(texture_unit0, float3(v_uv.x * 2.0 - 1.0, v_uv.y * 2.0 - 1.0, 1.0), 0.0);\n"
    "#else\n"
    "    float4 texel = textureLod(texture_unit0, v_uv, 0.0);\n"
    "#endif\n"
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
    // Parameterised test names contain a slash, which would split the folder name into two levels.
    // The process id keeps test processes that run side by side out of each other's files.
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
    // An ASSERT inside OpenDriver returns from that method alone. Without this check the next line
    // would use a factory that OpenDriver never got to create.
    if (HasFatalFailure())
        return;
    factory->AddShaderDirectory("readback");
    shapes.Init();
}

void DriverTest::TearDown()
{
    CloseDriver();
    QXC::File::ClearDataPaths();
    // The error_code overload reports a failed removal through its argument, so a leftover file
    // cannot throw out of TearDown.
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
    return ReadBack(texture, size, depth, false);
}

std::vector<ReadTexel> DriverTest::ReadBackCubeFace4(uint32_t texture, uint32_t size, bool depth)
{
    return ReadBack(texture, size, depth, true);
}

// Returns size * size texels with channels in 0..1, or an empty vector after a recorded failure if
// the copy has another size. CopyPass ends and submits command buffer 0 itself, so SubmitAndWait
// must not follow.
std::vector<ReadTexel> DriverTest::ReadBack(uint32_t texture, uint32_t size, bool depth, bool cube_face4)
{
    ShaderDescriptor descriptor("copy.vert", "copy.frag");
    if (depth)
        descriptor.AddDefine("DEPTH_VIEW");
    if (cube_face4)
        descriptor.AddDefine("CUBE_FACE4");
    UniformValues values{};
    // The uniform table holds the address of the parameter, not its value, so it is valid only
    // until this method returns.
    values[static_cast<size_t>(FindUniformSlot("texture_unit0"))] = &texture;
    BeginCommands();
    Transitions& transitions = Transitions::Get();
    if (cube_face4) {
        // A cube's faces were drawn one by one: each is moved on its own.
        for (uint32_t face = 0; face < 6; ++face)
            transitions.TransitionSubresource({texture, 0, 0, face}, NGL_SHADER_RESOURCE);
    } else {
        transitions.TransitionTexture(texture, NGL_SHADER_RESOURCE);
    }
    transitions.Flush(0);
    const Readback copy = CopyPass(descriptor, values, size, size, size, size);
    std::vector<ReadTexel> texels;
    if (copy.width != size || copy.height != size) {
        ADD_FAILURE() << "read back " << copy.width << "x" << copy.height << "\n" << Log();
        return texels;
    }
    // Four bytes make one texel; a byte of 51 becomes 0.2, and steps finer than 1/255 are lost.
    for (size_t i = 0; i < copy.rgba.size(); i += 4)
        texels.push_back({copy.rgba[i] / 255.0f, copy.rgba[i + 1] / 255.0f, copy.rgba[i + 2] / 255.0f,
                          copy.rgba[i + 3] / 255.0f});
    return texels;
}

}  // namespace VTRL::Testing
