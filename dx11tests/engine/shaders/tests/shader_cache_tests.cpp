// Loading, caching, binding and releasing shader pairs on the reference device.

#include <d3dref/reference_device.h>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include <qxc/file.h>
#include <qxc/os_impl.h>

#include "dx11tests/device_access.h"
#include "dx11tests/shader.h"
#include "dx11tests/shader_list_compiler.h"
#include "dx11tests/testing/reference_host.h"
#include "qxc/testing/temp_folder.h"

using QXC::Testing::TempFolder;

namespace {

// The list in SetUp has no LIGHTING line for this source, so a pair that asks for LIGHTING has to
// fall back to the file without defines.
constexpr const char* kQuadVertex = R"(
float4 main(float2 position : POSITION) : SV_Position { return float4(position, 0.0, 1.0); }
)";
// LIGHTING moves the colour from a constant in the code to a constant buffer at b0, so the two
// compiled files differ and the tests can tell their shaders apart.
constexpr const char* kColorPixel = R"(
#ifdef LIGHTING
cbuffer Light : register(b0) { float4 lightColor; };
float4 main() : SV_Target { return lightColor; }
#else
float4 main() : SV_Target { return float4(1.0, 0.5, 0.25, 1.0); }
#endif
)";

// The reference host, and a read root whose shaders_dx_bin/ holds quad.vs, color.fs,
// shaders.30/quad.vs and shaders.30/color.fs with and without LIGHTING.
class ShaderCacheTest : public ::testing::Test {
protected:
    // The sources have to be written before the list is compiled, and the working directory has to
    // be the parent of shaders_dx_bin before a test loads a pair. A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override {
        ASSERT_TRUE(host_.isValid());
        ASSERT_NE(host_.inspection(), nullptr);
        folder_.Write("src/quad.vs", kQuadVertex);
        folder_.Write("src/color.fs", kColorPixel);
        folder_.Write("src/shaders.30/quad.vs", kQuadVertex);
        folder_.Write("src/shaders.30/color.fs", kColorPixel);
        // Five lines give five files; the last one becomes shaders.30/color.fs.LT.cso, the single
        // file with a define suffix.
        folder_.Write("src/list", "quad.vs\ncolor.fs\nshaders.30/quad.vs\nshaders.30/color.fs\nshaders.30/color.fs: LIGHTING\n");
        std::ostringstream errors;
        ASSERT_TRUE(dx11::CompileShaderList(folder_.Root() + "src", folder_.Root() + "src/list",
                                            folder_.Root() + "data/shaders_dx_bin", errors))
            << errors.str();
        QXC::File::ClearDataPaths();
        QXC::File::SetWorkingDirectory(folder_.Root() + "data");
        Shader::SetShaderDirectory("");
    }
    // Runs before the fixture's members are destroyed, so the cached shaders are let go while the
    // device in host_ still exists. The cache, the shader directory and the data paths are static
    // state that would otherwise reach the next test.
    void TearDown() override {
        Shader::ClearCache();
        Shader::SetShaderDirectory("");
        QXC::File::ClearDataPaths();
        QXC::OS::Release(&QXC::g_os);
    }

    dx11testing::ReferenceHost host_;
    TempFolder folder_;
};

TEST_F(ShaderCacheTest, SameSourcesGiveTheSamePairUntilTheCacheIsCleared) {
    Shader* first = Shader::CreateShader("quad.vs", "color.fs", nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->vertex.name, "quad.vs.cso");
    EXPECT_EQ(first->pixel.name, "color.fs.cso");
    // The pair keeps the code exactly as the file holds it.
    EXPECT_EQ(first->vertex.byteCode, Shader::ReadFile("quad.vs.cso", "shaders_dx_bin/"));
    EXPECT_EQ(Shader::CreateShader("quad.vs", "color.fs", nullptr), first);
    // Two requests have been made by now, yet only one shader of each kind exists.
    EXPECT_EQ(host_.live("VertexShader"), 1u);
    EXPECT_EQ(host_.live("PixelShader"), 1u);
    // Read while the shader is alive. A later shader may be given the same address, so the test
    // compares ids rather than pointers.
    const UINT64 firstVertex = host_.id(first->vertex.shader);

    Shader::ClearCache();
    EXPECT_EQ(host_.live("VertexShader"), 0u);
    EXPECT_EQ(host_.live("PixelShader"), 0u);
    Shader* second = Shader::CreateShader("quad.vs", "color.fs", nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(host_.id(second->vertex.shader), firstVertex);
    EXPECT_EQ(host_.live("VertexShader"), 1u);
}

TEST_F(ShaderCacheTest, PairsShareTheShadersOfTheirFiles) {
    // From here "quad.vs" means shaders.30/quad.vs, because "es3" selects that folder.
    Shader::SetShaderDirectory("es3");
    const ShaderDefines lit = {"LIGHTING"};
    Shader* plain = Shader::CreateShader("quad.vs", "color.fs", nullptr);
    Shader* lighting = Shader::CreateShader("quad.vs", "color.fs", &lit);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(lighting, nullptr);
    EXPECT_NE(plain, lighting);
    // quad.vs has no LIGHTING file: both pairs use the one without defines.
    EXPECT_EQ(lighting->vertex.name, "shaders.30/quad.vs.cso");
    EXPECT_EQ(lighting->pixel.name, "shaders.30/color.fs.LT.cso");
    EXPECT_EQ(plain->vertex.shader, lighting->vertex.shader);
    EXPECT_NE(plain->pixel.shader, lighting->pixel.shader);
    // The two pairs come to three files: one shared vertex file and two pixel files, .cso and
    // .LT.cso. The cache therefore works per file as well as per pair.
    EXPECT_EQ(host_.live("VertexShader"), 1u);
    EXPECT_EQ(host_.live("PixelShader"), 2u);
    // FindOrLoad takes compiled file names instead of sources and defines, but must reach the same
    // cached pair.
    EXPECT_EQ(Shader::FindOrLoad("shaders.30/quad.vs.cso", "shaders.30/color.fs.LT.cso"), lighting);
}

TEST_F(ShaderCacheTest, BindSetsBothStagesWithoutClassInstances) {
    Shader* pair = Shader::CreateShader("quad.vs", "color.fs", nullptr);
    ASSERT_NE(pair, nullptr);
    Shader::Bind(pair);
    Shader::Bind(nullptr);  // leaves the pair bound
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    ID3D11VertexShader* vertex = nullptr;
    ID3D11ClassInstance* instances[1] = {};
    // In: the room in the array; out: the number of class instances bound. Starting at 1 makes the
    // 0 expected below a value the call has written.
    UINT instanceCount = 1;
    context->VSGetShader(&vertex, instances, &instanceCount);
    EXPECT_EQ(vertex, pair->vertex.shader);
    EXPECT_EQ(instanceCount, 0u);
    // VSGetShader adds a reference for the caller, which would keep the shader alive past the
    // cache if it were not released.
    if (vertex) {
        vertex->Release();
    }
    // Drops earlier records so that the draw below is the only one, at index 0. Its record shows
    // the shaders in effect at the draw, and it is the one check of the pixel stage here.
    host_.inspection()->ClearDrawRecords();
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->Draw(3, 0);
    const auto& records = host_.inspection()->DrawRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].stages[d3dref::StageVertex].shader, host_.id(pair->vertex.shader));
    EXPECT_EQ(records[0].stages[d3dref::StagePixel].shader, host_.id(pair->pixel.shader));
}

TEST_F(ShaderCacheTest, MissingSourcesAreNamedOnStandardOutput) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Shader::CreateShader("none.vs", "color.fs", nullptr), nullptr);
    // quad.vs does exist here, yet the counts below expect no vertex shader: both names must be
    // resolved before either file is loaded.
    EXPECT_EQ(Shader::CreateShader("quad.vs", "none.fs", nullptr), nullptr);
    // Pushes out what stdio still buffers, so that the captured text is complete.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "couldn't load none.vs\ncouldn't load none.fs\n");
    // Nothing was loaded for the pairs that failed.
    EXPECT_EQ(host_.live("VertexShader"), 0u);
    EXPECT_EQ(host_.live("PixelShader"), 0u);
}

// An empty file passes the name lookup and fails only when it is loaded. So the message names the
// compiled file, "empty.fs.cso", and not the source as "couldn't load" does, and the vertex shader
// has been created by then.
TEST_F(ShaderCacheTest, EmptyFileIsAMissingShaderAndNoPair) {
    // TearDown releases this object.
    QXC::g_os = QXC::OSImpl::Create("");
    folder_.Write("data/shaders_dx_bin/empty.fs.cso", "");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Shader::CreateShader("quad.vs", "empty.fs", nullptr), nullptr);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Missing shader: 'empty.fs.cso'\n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Log: Missing shader: 'empty.fs.cso'"), std::string::npos);

    // The vertex shader that did load stays cached for the next pair.
    EXPECT_EQ(host_.live("VertexShader"), 1u);
    // A failed load must leave its target as it was: the name set here survives and the shader
    // stays null.
    PixelShaderStruct untouched;
    untouched.name = "kept";
    // This capture only keeps the repeated message out of the test's output.
    testing::internal::CaptureStdout();
    Shader::LoadPixelShader("empty.fs.cso", untouched);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(untouched.name, "kept");
    EXPECT_EQ(untouched.shader, nullptr);
    ASSERT_NE(Shader::CreateShader("quad.vs", "color.fs", nullptr), nullptr);
    EXPECT_EQ(host_.live("VertexShader"), 1u);
}

// Unlike an empty file, which gives a null pair, a file with contents that the device refuses must
// end in an exception naming the loader that met it.
TEST_F(ShaderCacheTest, RefusedByteCodeThrowsWithTheLoadersSignature) {
    folder_.Write("data/shaders_dx_bin/broken.vs.cso", "not a container");
    folder_.Write("data/shaders_dx_bin/broken.fs.cso", "not a container");
    struct Case {
        const char* vertex;
        const char* pixel;
        const char* loader;
    };
    const Case cases[] = {{"broken.vs", "color.fs", "Shader::LoadVertexShader("},
                          {"quad.vs", "broken.fs", "Shader::LoadPixelShader("},
                          // A pixel shader's container is no vertex shader.
                          {"color.fs", "color.fs", "Shader::LoadVertexShader("}};
    // In the second case quad.vs loads first, so the exception has to come from the pixel loader;
    // in the others the vertex loader throws although color.fs is a valid pixel shader.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertex);
        try {
            Shader::CreateShader(c.vertex, c.pixel, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& error) {
            const std::string text = error.what();
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(text.rfind("Unexpected error code at: void __cdecl ", 0), 0u) << text;
            EXPECT_NE(text.find(c.loader), std::string::npos) << text;
        }
    }
}

TEST_F(ShaderCacheTest, CopiesKeepTheirShaderAliveAfterTheCacheIsCleared) {
    VertexShaderStruct copy;
    PixelShaderStruct pixelCopy;
    {
        Shader* pair = Shader::CreateShader("quad.vs", "color.fs", nullptr);
        ASSERT_NE(pair, nullptr);
        copy = pair->vertex;
        pixelCopy = pair->pixel;
        // Self-assignment must leave the reference count balanced; a reference lost or gained here
        // would show in the live counts below.
        copy = copy;
    }
    Shader::ClearCache();
    // The cache has given up its references, so what is still alive is held by the two copies
    // alone.
    EXPECT_EQ(host_.live("VertexShader"), 1u);
    EXPECT_EQ(host_.live("PixelShader"), 1u);
    EXPECT_EQ(copy.name, "quad.vs.cso");
    EXPECT_FALSE(copy.byteCode.empty());

    // Assigning an empty struct must release the shader held before, here the last reference to
    // it.
    copy = VertexShaderStruct();
    pixelCopy = PixelShaderStruct();
    EXPECT_EQ(host_.live("VertexShader"), 0u);
    EXPECT_EQ(host_.live("PixelShader"), 0u);
}

} // namespace
