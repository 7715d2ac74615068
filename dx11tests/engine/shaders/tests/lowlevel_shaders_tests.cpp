// The low-level tests' compiled shader pairs against what the tests feed them: the quad's vertex
// layout, one constant buffer at register 0 of the size the test fills, and the texture units
// and samplers the test binds.

#include <d3dcompiler.h>

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <qxc/file.h>

#include "dx11tests/device_access.h"
#include "dx11tests/shader.h"
#include "dx11tests/testing/reference_host.h"
#include "shader_reflection.h"

namespace {

struct LowLevelPair {
    const char* vertex;
    const char* pixel;
    // Bytes of the constant buffer at register 0; 0 when the pair reads none.
    UINT constantBytes;
    std::set<UINT> pixelTextures;
    std::set<UINT> pixelSamplers;
};

const LowLevelPair kPairs[] = {
    {"LowLevel_PassThrough.vs", "LowLevel_Color.fs", 0, {}, {}},
    {"LowLevel_ALU.vs", "LowLevel_ALU.fs", 96, {}, {}},
    {"LowLevel_UI.vs", "LowLevel_UI.fs", 16, {0}, {0}},
    {"LowLevel_CpuOverhead.vs", "LowLevel_CpuOverhead.fs", 112, {}, {}},
    // Every texture binds its sampler at slot 0, so both units share it.
    {"LowLevel_Fill.vs", "LowLevel_Fill.fs", 16, {0, 1}, {0}},
};

// The quad of the low-level base, stride 36.
const D3D11_INPUT_ELEMENT_DESC kQuadLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 20, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

struct Parameter {
    std::string semantic; // name and index, upper case: semantics ignore case
    D3D_REGISTER_COMPONENT_TYPE type;
    BYTE mask;
    UINT reg;
    bool operator<(const Parameter& other) const { return semantic < other.semantic; }
    bool operator==(const Parameter& other) const = default;
};

void PrintTo(const Parameter& p, std::ostream* out) {
    *out << p.semantic << " type " << p.type << " mask " << int(p.mask) << " register " << p.reg;
}

std::string Semantic(const char* name, UINT index) {
    std::string text(name);
    for (char& c : text) {
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    return text + std::to_string(index);
}

// Upper-case semantic, skipping system values other than the ones asked for.
std::set<Parameter> Inputs(ID3D11ShaderReflection* reflection) {
    D3D11_SHADER_DESC desc{};
    reflection->GetDesc(&desc);
    std::set<Parameter> inputs;
    for (UINT i = 0; i < desc.InputParameters; ++i) {
        D3D11_SIGNATURE_PARAMETER_DESC p{};
        reflection->GetInputParameterDesc(i, &p);
        if (p.SystemValueType == D3D_NAME_UNDEFINED) {
            inputs.insert({Semantic(p.SemanticName, p.SemanticIndex), p.ComponentType, p.Mask, p.Register});
        }
    }
    return inputs;
}

std::set<Parameter> Outputs(ID3D11ShaderReflection* reflection) {
    D3D11_SHADER_DESC desc{};
    reflection->GetDesc(&desc);
    std::set<Parameter> outputs;
    for (UINT i = 0; i < desc.OutputParameters; ++i) {
        D3D11_SIGNATURE_PARAMETER_DESC p{};
        reflection->GetOutputParameterDesc(i, &p);
        if (p.SystemValueType == D3D_NAME_UNDEFINED) {
            outputs.insert({Semantic(p.SemanticName, p.SemanticIndex), p.ComponentType, p.Mask, p.Register});
        }
    }
    return outputs;
}

struct Bindings {
    std::set<UINT> textures;
    std::set<UINT> samplers;
    // Register and size in bytes of each constant buffer.
    std::set<std::pair<UINT, UINT>> constantBuffers;
};

Bindings BindingsOf(ID3D11ShaderReflection* reflection) {
    D3D11_SHADER_DESC desc{};
    reflection->GetDesc(&desc);
    Bindings bindings;
    for (UINT i = 0; i < desc.BoundResources; ++i) {
        D3D11_SHADER_INPUT_BIND_DESC b{};
        reflection->GetResourceBindingDesc(i, &b);
        for (UINT slot = b.BindPoint; slot < b.BindPoint + b.BindCount; ++slot) {
            if (b.Type == D3D_SIT_TEXTURE) {
                bindings.textures.insert(slot);
            } else if (b.Type == D3D_SIT_SAMPLER) {
                bindings.samplers.insert(slot);
            }
        }
        if (b.Type == D3D_SIT_CBUFFER) {
            D3D11_SHADER_BUFFER_DESC buffer{};
            reflection->GetConstantBufferByName(b.Name)->GetDesc(&buffer);
            bindings.constantBuffers.insert({b.BindPoint, buffer.Size});
        }
    }
    return bindings;
}

// The build's compiled shaders, looked up as the low-level tests look them up, over the
// reference device.
class LowLevelShaders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.isValid());
        QXC::File::ClearDataPaths();
        QXC::File::SetWorkingDirectory(DX11_SHADER_DATA);
        Shader::SetShaderDirectory("lowlevel");
    }
    void TearDown() override {
        Shader::ClearCache();
        Shader::SetShaderDirectory("");
        QXC::File::ClearDataPaths();
    }

    dx11testing::ReferenceHost host_{D3D_FEATURE_LEVEL_11_1, 320, 200};
};

TEST_F(LowLevelShaders, EachPairTakesTheQuadAndItsTestsBindings) {
    // The base creates one input layout against the pass-through shader and draws every pair
    // with it, so every vertex stage takes the same inputs in the same registers.
    const std::set<Parameter> quad = {{"POSITION0", D3D_REGISTER_COMPONENT_FLOAT32, 0x7, 0},
                                      {"TEXCOORD0", D3D_REGISTER_COMPONENT_FLOAT32, 0x3, 1},
                                      {"COLOR0", D3D_REGISTER_COMPONENT_FLOAT32, 0xF, 2}};
    for (const LowLevelPair& pair : kPairs) {
        SCOPED_TRACE(pair.vertex);
        Shader* program = Shader::CreateShader(pair.vertex, pair.pixel, nullptr);
        ASSERT_NE(program, nullptr);
        ASSERT_NE(program->vertex.shader, nullptr);
        ASSERT_NE(program->pixel.shader, nullptr);

        ID3D11InputLayout* layout = nullptr;
        EXPECT_EQ(ORQ::GetD3DDevice()->CreateInputLayout(kQuadLayout, 3, program->vertex.byteCode.data(),
                                                         program->vertex.byteCode.size(), &layout),
                  S_OK);
        if (layout) {
            layout->Release();
        }

        ID3D11ShaderReflection* vertex = Reflect(program->vertex.byteCode);
        ID3D11ShaderReflection* pixel =
            Reflect(Shader::ReadFile(std::string("lowlevel/") + pair.pixel + ".cso", "shaders_dx_bin/"));
        ASSERT_TRUE(vertex && pixel);
        EXPECT_EQ(Inputs(vertex), quad);

        // What the pixel stage reads, the vertex stage writes, in the same registers and components.
        const std::set<Parameter> written = Outputs(vertex);
        for (const Parameter& read : Inputs(pixel)) {
            SCOPED_TRACE(read.semantic);
            const auto match = written.find(read);
            ASSERT_NE(match, written.end());
            EXPECT_EQ(match->type, read.type);
            EXPECT_EQ(match->reg, read.reg);
            EXPECT_EQ(read.mask & ~match->mask, 0);
        }

        const Bindings vertexBindings = BindingsOf(vertex);
        const Bindings pixelBindings = BindingsOf(pixel);
        EXPECT_TRUE(vertexBindings.textures.empty());
        EXPECT_TRUE(vertexBindings.samplers.empty());
        EXPECT_EQ(pixelBindings.textures, pair.pixelTextures);
        EXPECT_EQ(pixelBindings.samplers, pair.pixelSamplers);
        // Both stages see the one buffer the test binds; each that reads it reads all of it.
        const std::set<std::pair<UINT, UINT>> expected = pair.constantBytes
                                                             ? std::set<std::pair<UINT, UINT>>{{0u, pair.constantBytes}}
                                                             : std::set<std::pair<UINT, UINT>>{};
        if (!vertexBindings.constantBuffers.empty() || expected.empty()) {
            EXPECT_EQ(vertexBindings.constantBuffers, expected);
        }
        if (!pixelBindings.constantBuffers.empty() || expected.empty()) {
            EXPECT_EQ(pixelBindings.constantBuffers, expected);
        }
        EXPECT_FALSE(vertexBindings.constantBuffers.empty() && pixelBindings.constantBuffers.empty() &&
                     !expected.empty());
        vertex->Release();
        pixel->Release();
    }
}

} // namespace
