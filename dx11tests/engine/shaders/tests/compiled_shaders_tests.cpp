// The shader list, its compilation, and the compiled shaders the build lays out for the library.

#include <d3dcompiler.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include <qxc/file.h>

#include "dx11tests/device_access.h"
#include "dx11tests/shader.h"
#include "dx11tests/shader_list_compiler.h"
#include "dx11tests/testing/reference_host.h"
#include "qxc/testing/temp_folder.h"
#include "shader_reflection.h"

using QXC::Testing::TempFolder;

namespace {

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty vector, not
// an error.
std::vector<unsigned char> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program type sits in the upper 16 bits of the version: 0x10050, a vertex shader of model
// 5.0, gives 1, while a pixel shader gives 0.
UINT StageOf(ID3D11ShaderReflection* reflection) {
    D3D11_SHADER_DESC desc{};
    reflection->GetDesc(&desc);
    return D3D12_SHVER_GET_TYPE(desc.Version);
}

TEST(ShaderList, LinesNameASourceAndItsDefines) {
    struct Case {
        const char* line;
        bool ok;
        const char* source;
        const char* compiled;
    };
    // In the second case the defines sort to NEED_HIGHP 1, SHADOW_MAP, SV_30 and give
    // ".HP.SM.SV_30": the value is dropped, and SV_30 stays whole because it has no short name.
    // Blank and comment lines succeed with an empty source, which callers must skip. A colon with
    // nothing after it is accepted, but a trailing comma is not.
    const Case cases[] = {
        {"quad.vs", true, "quad.vs", "quad.vs.cso"},
        {"  shaders.30/lighting.fs : SV_30, NEED_HIGHP 1,SHADOW_MAP # lit", true, "shaders.30/lighting.fs",
         "shaders.30/lighting.fs.HP.SM.SV_30.cso"},
        {"lowlevel/LowLevel_ALU.vs:", true, "lowlevel/LowLevel_ALU.vs", "lowlevel/LowLevel_ALU.vs.cso"},
        {"# only a comment", true, "", ""},
        {"   ", true, "", ""},
        {"quad.hlsl", false, "", ""},
        {"../quad.vs", false, "", ""},
        {"/abs/quad.vs", false, "", ""},
        {"quad.vs: LIGHTING,", false, "", ""},
        {"quad.vs: A/B", false, "", ""},
        {"two words.vs", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dx11::ShaderListEntry entry;
        std::string error;
        EXPECT_EQ(dx11::ParseShaderListLine(c.line, entry, error), c.ok);
        // An error text must be present exactly when parsing fails.
        EXPECT_EQ(error.empty(), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(entry.source, c.source);
            EXPECT_EQ(entry.compiledName, c.compiled);
        }
    }
}

// Sources and a list in a test folder, compiled into its out/.
class ShaderListCompile : public ::testing::Test {
protected:
    // Can be called repeatedly within a test: the list is written anew and the old messages are
    // dropped, so a search in errors_ sees only the latest run. Nothing here empties out/, so
    // files compiled by an earlier call may still be there.
    bool Compile(const std::string& list) {
        folder_.Write("src/list", list);
        errors_.str("");
        return dx11::CompileShaderList(folder_.Root() + "src", folder_.Root() + "src/list", folder_.Root() + "out", errors_);
    }

    TempFolder folder_;
    std::ostringstream errors_;
};

// Compiles one pixel source twice and tells the variants apart by their constant buffers. Only the
// LIGHTING branch uses MAX_LIGHTS, so that variant compiles only if the second define reaches the
// compiler as well.
TEST_F(ShaderListCompile, DefinesSelectTheCompiledVariant) {
    folder_.Write("src/shaders.30/tint.fs", R"(
#ifdef LIGHTING
cbuffer Light : register(b0) { float4 color; float scale; };
float4 main() : SV_Target { return color * (scale + float(MAX_LIGHTS)); }
#else
float4 main() : SV_Target { return float4(1.0, 1.0, 1.0, 1.0); }
#endif
)");
    folder_.Write("src/shaders.30/tint.vs", "float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1.0); }\n");
    ASSERT_TRUE(Compile("shaders.30/tint.vs\nshaders.30/tint.fs\nshaders.30/tint.fs: LIGHTING, MAX_LIGHTS 4\n"))
        << errors_.str();

    ID3D11ShaderReflection* vertex = Reflect(ReadBytes(folder_.Path() / "out/shaders.30/tint.vs.cso"));
    ID3D11ShaderReflection* plain = Reflect(ReadBytes(folder_.Path() / "out/shaders.30/tint.fs.cso"));
    // LIGHTING shortens to LT, MAX_LIGHTS has no short name, and its value 4 is left out of the
    // name.
    ID3D11ShaderReflection* lit = Reflect(ReadBytes(folder_.Path() / "out/shaders.30/tint.fs.LT.MAX_LIGHTS.cso"));
    ASSERT_TRUE(vertex && plain && lit);
    EXPECT_EQ(StageOf(vertex), static_cast<UINT>(D3D12_SHVER_VERTEX_SHADER));
    EXPECT_EQ(StageOf(plain), static_cast<UINT>(D3D12_SHVER_PIXEL_SHADER));
    D3D11_SHADER_DESC plainDesc{};
    D3D11_SHADER_DESC litDesc{};
    plain->GetDesc(&plainDesc);
    lit->GetDesc(&litDesc);
    // The plain branch returns a constant and declares no buffer; the lit one reads color and
    // scale from Light.
    EXPECT_EQ(plainDesc.ConstantBuffers, 0u);
    EXPECT_EQ(litDesc.ConstantBuffers, 1u);
    vertex->Release();
    plain->Release();
    lit->Release();
}

// Include names count from the source folder, not from the folder of the including file:
// shaders.20/tint.fs reaches src/common.hlsli without a "..".
TEST_F(ShaderListCompile, IncludesResolveBelowTheSourceFolderOnly) {
    folder_.Write("src/common.hlsli", "cbuffer Tint : register(b0) { float4 tint; };\n");
    // Lies beside src/, exactly where "../outside.hlsli" leads when counted from src/, so the
    // expected failure is not due to a missing file.
    folder_.Write("outside.hlsli", "float4 secret;\n");
    folder_.Write("src/shaders.20/tint.fs", "#include \"common.hlsli\"\nfloat4 main() : SV_Target { return tint; }\n");
    folder_.Write("src/shaders.20/escape.fs",
                  "#include \"../outside.hlsli\"\nfloat4 main() : SV_Target { return secret; }\n");
    ASSERT_TRUE(Compile("shaders.20/tint.fs\n")) << errors_.str();
    ID3D11ShaderReflection* tint = Reflect(ReadBytes(folder_.Path() / "out/shaders.20/tint.fs.cso"));
    ASSERT_TRUE(tint);
    D3D11_SHADER_DESC desc{};
    tint->GetDesc(&desc);
    EXPECT_EQ(desc.ConstantBuffers, 1u);
    tint->Release();

    EXPECT_FALSE(Compile("shaders.20/escape.fs\n"));
    EXPECT_NE(errors_.str().find("list:1: compilation failed"), std::string::npos) << errors_.str();
}

TEST_F(ShaderListCompile, FailuresNameTheListLine) {
    folder_.Write("src/good.vs", "float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1.0); }\n");
    folder_.Write("src/bad.fs", "float4 main() : SV_Target { return undefined_name; }\n");
    struct Case {
        const char* list;
        const char* message;
    };
    const Case cases[] = {
        {"good.vs\n\nbad.fs\n", "list:3: compilation failed\nbad.fs(1,1): error"},
        {"good.vs\nmissing.vs\n", "list:2: cannot read "},
        {"good.vs\ngood.vs\n", "list:2: a second line for good.vs.cso"},
        {"good.vs: X\ngood.vs\ngood.vs: X 2\n", "list:3: a second line for good.vs.X.cso"},
        {"good.ps\n", "list:1: source 'good.ps' is neither"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_FALSE(Compile(c.list));
        EXPECT_NE(errors_.str().find(c.message), std::string::npos) << errors_.str();
    }
    // The list file itself does not exist here, which must also count as a failure.
    EXPECT_FALSE(dx11::CompileShaderList(folder_.Root() + "src", folder_.Root() + "none", folder_.Root() + "out", errors_));
}

// The shipped list against what the build laid out.
TEST(BuiltShaders, EveryListedShaderIsCompiledForItsStage) {
    std::ifstream list(std::string(DX11_SHADER_SOURCES) + "/shaders.list");
    ASSERT_TRUE(list);
    std::string line;
    int compiled = 0;
    while (std::getline(list, line)) {
        dx11::ShaderListEntry entry;
        std::string error;
        ASSERT_TRUE(dx11::ParseShaderListLine(line, entry, error)) << error;
        // Blank and comment lines parse successfully but name nothing to check.
        if (entry.source.empty()) {
            continue;
        }
        SCOPED_TRACE(entry.compiledName);
        ID3D11ShaderReflection* reflection =
            Reflect(ReadBytes(std::filesystem::path(DX11_SHADER_DATA) / "shaders_dx_bin" / entry.compiledName));
        ASSERT_NE(reflection, nullptr);
        // The last three characters of the source name choose the expected stage; anything other
        // than ".vs" and ".gs" is expected to be a pixel shader.
        const std::string kind = entry.source.substr(entry.source.size() - 3);
        const UINT stage = kind == ".vs"   ? D3D12_SHVER_VERTEX_SHADER
                           : kind == ".gs" ? D3D12_SHVER_GEOMETRY_SHADER
                                           : D3D12_SHVER_PIXEL_SHADER;
        EXPECT_EQ(StageOf(reflection), stage);
        reflection->Release();
        ++compiled;
    }
    // Without this, a list holding only comments would pass with nothing checked.
    EXPECT_GT(compiled, 0);
}

// The off-screen quad's programs, loaded from the build's data folder as the library loads them.
TEST(BuiltShaders, OffscreenQuadLoadsAndTakesItsInputLayout) {
    dx11testing::ReferenceHost host(D3D_FEATURE_LEVEL_11_1, 320, 200);
    ASSERT_TRUE(host.isValid());
    QXC::File::ClearDataPaths();
    QXC::File::SetWorkingDirectory(DX11_SHADER_DATA);
    // These sources lie directly below the compiled folder, so the directory must be empty
    // whatever an earlier test set.
    Shader::SetShaderDirectory("");

    // The three pairs share one pixel shader file, so later rounds take its object from the pixel
    // cache while each vertex file makes a new pair.
    const std::pair<const char*, const char*> programs[] = {{"offscreenmanager.vs", "offscreenmanager.fs"},
                                                            {"offscreenmanager.rotated.vs", "offscreenmanager.fs"},
                                                            {"newnotificationmanager.vs", "offscreenmanager.fs"}};
    for (const auto& [vertexSource, pixelSource] : programs) {
        SCOPED_TRACE(vertexSource);
        Shader* program = Shader::CreateShader(vertexSource, pixelSource, nullptr);
        ASSERT_NE(program, nullptr);
        // Both elements are two floats in slot 0, so the appended TEX_COORD starts at byte 8 and a
        // vertex takes 16 bytes.
        const D3D11_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEX_COORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0}};
        ID3D11InputLayout* layout = nullptr;
        // The device checks the elements against the input signature inside the compiled code,
        // which is why the vertex struct keeps its bytes.
        EXPECT_EQ(ORQ::GetD3DDevice()->CreateInputLayout(elements, 2, program->vertex.byteCode.data(),
                                                         program->vertex.byteCode.size(), &layout),
                  S_OK);
        if (layout) {
            layout->Release();
        }
    }
    ID3D11ShaderReflection* pixel = Reflect(Shader::ReadFile("offscreenmanager.fs.cso", "shaders_dx_bin/"));
    ASSERT_NE(pixel, nullptr);
    D3D11_SHADER_INPUT_BIND_DESC texture{};
    EXPECT_EQ(pixel->GetResourceBindingDescByName("frame", &texture), S_OK);
    EXPECT_EQ(texture.Type, D3D_SIT_TEXTURE);
    // The library must bind the frame texture to slot 0 for this shader to read it.
    EXPECT_EQ(texture.BindPoint, 0u);
    pixel->Release();

    // Must run while host still exists: the cached shaders belong to its device, and a later test
    // asking for the same names would otherwise be given them. The program pointers from the loop
    // are invalid afterwards.
    Shader::ClearCache();
    QXC::File::ClearDataPaths();
}

} // namespace
