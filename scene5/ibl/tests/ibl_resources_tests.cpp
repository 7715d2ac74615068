// The BRDF table pass and the cube-map loader over the recording back end.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/cubemap_file.h"
#include "scene5/ibl_resources.h"
#include "scene5/shader_factory.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {
namespace {

using ngl::testing::RecordedCall;

// Gives each test a recording OS, a recording back end and a live graphics context, so that
// assertions can compare the text and order of the calls that reach the back end.
class IblResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pointer is borrowed for log queries: TearDown releases the OS through QXC::g_os, and
        // the fixture never deletes os itself.
        os = QXC::Testing::RecordingOS::Install();
        backend = std::make_unique<ngl::testing::RecordingBackend>();
        NGL_context_descriptor context;
        context.m_api = NGL_OPENGL;
        ASSERT_TRUE(::CreateContext(context));
        ShaderFactory::CreateInstance();
        // Drops whatever context and factory creation recorded, so a test can index its own calls
        // from 0.
        backend->ClearCalls();
    }

    void TearDown() override
    {
        ::DestroyContext();
        // The back end goes after the context, so it is still alive while DestroyContext runs.
        backend.reset();
        ShaderFactory::DestroyInstance();
        Transitions::Release();
        QXC::OS::Release(&QXC::g_os);
    }

    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // Built from an iterator range rather than a C string, so zero bytes inside the data
        // survive.
        folder.Write(name, std::string(bytes.begin(), bytes.end()));
    }

    // Every call but the property queries of the shader loads.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> texts;
        for (const RecordedCall& call : backend->Calls()) {
            if (call.slot != ngl::Slot::GetInteger)
                texts.push_back(call.text);
        }
        return texts;
    }

    QXC::Testing::DataFolder folder;
    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<ngl::testing::RecordingBackend> backend;
};

// Pins the whole sequence of eight calls, from texture creation to the closing barrier; an added
// or reordered call breaks the indices below.
TEST_F(IblResourcesTest, BrdfTableIsOneFullScreenPassLeftReadable)
{
    // 128 must come back as both the texture side and the viewport, and 7 inside the draw's
    // brackets.
    const uint32_t texture = CreateIntegrateBRDF_LUT(3, 7, 8, 128);
    ASSERT_NE(texture, 0u);
    const std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 8u) << ::testing::PrintToString(calls);
    const std::string id = std::to_string(texture);
    // 2D, R10G10B10A2, renderable, no data.
    EXPECT_EQ(calls[0], "GenTexture(0, brdf_lut, 0, 12, 128x128x1, 1, 1, true, null) = true, " + id);
    // rfind with position 0 matches only at the start of the text, which leaves the job id after
    // the equals sign free to vary.
    EXPECT_EQ(calls[1].rfind("GenJob(CreateIntegrateBRDF_LUT, 0, 1, 1) = ", 0), 0u) << calls[1];
    // Takes what follows the last space as the job id: a text ending in "= 5" gives "5", which the
    // later calls must carry.
    const std::string job = calls[1].substr(calls[1].rfind(' ') + 1);
    EXPECT_EQ(calls[2], "ViewportScissor(" + job + ", [0, 0, 128, 128], [0, 0, 128, 128])");
    EXPECT_EQ(calls[3], "DepthState(" + job + ", 0, 0)");
    // Already a colour attachment: no barrier before the pass.
    EXPECT_EQ(calls[4], "Begin(" + job + ", 3)");
    // The factory was created in SetUp, so its first descriptor is taken as this pass's shader. If
    // the pass registered a second one, begin() could pick the wrong code.
    const uint32_t shader = ShaderFactory::GetInstance()->Descriptors().begin()->first;
    EXPECT_EQ(calls[5].rfind("Draw(" + job + ", 2, " + std::to_string(shader) + ", 1, [7], 8, 2)", 0), 0u) << calls[5];
    EXPECT_EQ(calls[6], "End(" + job + ")");
    EXPECT_EQ(calls[7].rfind("Barrier(", 0), 0u) << calls[7];
    // The barrier text is matched only by its prefix; the state it has to reach is checked here.
    EXPECT_EQ(Transitions::Get().GetTextureState(texture), NGL_SHADER_RESOURCE);
    const ShaderDescriptor& descriptor = ShaderFactory::GetInstance()->Descriptors().at(shader);
    EXPECT_EQ(descriptor.StageFile(0), "integrate_brdf.vert");
    EXPECT_EQ(descriptor.StageFile(1), "integrate_brdf.frag");
}

TEST_F(IblResourcesTest, CubemapLoadsEveryFaceOfEveryLevel)
{
    std::vector<std::vector<uint8_t>> faces;
    // Levels outside, faces inside. Nine levels take 256 down to 1 (256 >> 8 = 1), which gives 9 *
    // 6 = 54 images.
    for (uint32_t level = 0; level < 9; ++level)
        for (int face = 0; face < 6; ++face)
            faces.emplace_back(CubemapFaceBytes(256, level), 0);
    WriteFile("ibl.pvr", WriteCubemapFile(256, 9, faces));
    uint32_t texture = 0, size = 0;
    ASSERT_EQ(LoadCubemap("ibl.pvr", texture, size), 0);
    EXPECT_NE(texture, 0u);
    EXPECT_EQ(size, 256u);
    const std::vector<std::string> calls = Calls();
    // One call in all: the face images travel with the texture's creation, with no separate upload
    // or barrier.
    ASSERT_EQ(calls.size(), 1u);
    // Cube, RGB9E5, nine levels, sampled only, 54 face images.
    EXPECT_EQ(calls[0], "GenTexture(0, ibl.pvr, 1, 27, 256x256x1, 9, 1, false, 54 subresources) = true, " +
                            std::to_string(texture));
}

TEST_F(IblResourcesTest, AuthoredSceneCubemapLoads)
{
    std::ifstream in(VANTREL_SOURCE_DIR "qxc/testdata/scenes/scene5/ibl.pvr", std::ios::binary);
    ASSERT_TRUE(in);
    // Copied into the test's data folder because LoadCubemap is given a bare file name.
    folder.Write("ibl.pvr", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    uint32_t texture = 0, size = 0;
    ASSERT_EQ(LoadCubemap("ibl.pvr", texture, size), 0) << ::testing::PrintToString(os->Lines());
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(Calls().at(0), "GenTexture(0, ibl.pvr, 1, 27, 32x32x1, 6, 1, false, 36 subresources) = true, " +
                                 std::to_string(texture));
}

TEST_F(IblResourcesTest, CubemapFailuresLeaveNoTexture)
{
    // The writer takes a single side length, so the mismatch is made by overwriting the height at
    // byte 24 of an 8 x 8 file. The payload still fits 8 x 8: six faces of 8 * 8 * 4 = 256 bytes.
    std::vector<uint8_t> non_square = WriteCubemapFile(8, 1, {std::vector<uint8_t>(6 * 256, 0)});
    const uint32_t height = 4;
    std::memcpy(non_square.data() + 24, &height, 4);
    WriteFile("non_square.pvr", non_square);
    // Claims a side of 32768 but carries 64 bytes.
    WriteFile("huge.pvr", WriteCubemapFile(1u << 15, 1, {std::vector<uint8_t>(64, 0)}));
    // Claims 40 levels, where a side of 256 reaches 1 x 1 after nine.
    WriteFile("deep.pvr", WriteCubemapFile(256, 40, {std::vector<uint8_t>(256 * 256 * 4, 0)}));
    const struct
    {
        const char* file;
        int32_t status;
        // Whether the "Invalid cubemap file" line must be logged; false demands that it is absent.
        bool message;
    } kCases[] = {
        {"missing.pvr", 3, false},
        {"non_square.pvr", 4, true},
        {"huge.pvr", 4, true},
        {"deep.pvr", 4, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        os->ClearLines();
        // Nonzero and different start values show that a failed load writes to neither output.
        uint32_t texture = 99, size = 98;
        EXPECT_EQ(LoadCubemap(c.file, texture, size), c.status);
        EXPECT_EQ(texture, 99u);
        EXPECT_EQ(size, 98u);
        EXPECT_EQ(os->Logged(std::string("Invalid cubemap file: ") + c.file), c.message);
    }
    // Checked once after the loop, so it covers all four files: none got as far as a back-end
    // call.
    EXPECT_TRUE(Calls().empty()) << ::testing::PrintToString(Calls());
}

TEST_F(IblResourcesTest, CubemapRefusedByTheGraphicsLayerFails)
{
    // A well-formed 4 x 4 cube (4 * 4 * 4 = 64 bytes a face), so the refusal can't come from the
    // file.
    WriteFile("ibl.pvr", WriteCubemapFile(4, 1, {std::vector<uint8_t>(6 * 64, 0)}));
    ::DestroyContext();
    uint32_t texture = 0, size = 0;
    EXPECT_EQ(LoadCubemap("ibl.pvr", texture, size), 4);
    EXPECT_EQ(texture, 0u);
}

}  // namespace
}  // namespace VTRL
