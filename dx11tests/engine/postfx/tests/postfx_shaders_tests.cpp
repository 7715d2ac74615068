// The compiled post-processing shaders: every pair of the 3.0 frame is found with its define, and
// each reads the slots and constants that the frame binds and Filter::Render writes.

#include <d3dcompiler.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dx11tests/post_processing.h"
#include "postfx_fixture.h"

namespace {

// A shader's reflection, released with the holder.
class Reflection {
public:
    // Empty code, or code that D3DReflect rejects, leaves the pointer null. The result code is not
    // kept, so the bool conversion is how a caller learns of a failure; test it before using any
    // other member.
    explicit Reflection(const std::vector<unsigned char>& code) {
        if (!code.empty()) {
            D3DReflect(code.data(), code.size(), IID_ID3D11ShaderReflection, reinterpret_cast<void**>(&reflection_));
        }
    }
    ~Reflection() {
        if (reflection_) reflection_->Release();
    }
    // The holder owns one reference. A copy would release the same pointer a second time.
    Reflection(const Reflection&) = delete;
    Reflection& operator=(const Reflection&) = delete;

    // Does not check for null, and neither do Bindings() and Semantics().
    ID3D11ShaderReflection* operator->() const { return reflection_; }
    explicit operator bool() const { return reflection_ != nullptr; }

    // (input type, bind point) of every bound resource.
    std::set<std::pair<D3D_SHADER_INPUT_TYPE, UINT>> Bindings() const {
        D3D11_SHADER_DESC desc{};
        reflection_->GetDesc(&desc);
        // A set makes the comparison independent of the order in which the compiler lists the
        // resources. Type and slot are both part of the key, so texture 0 and sampler 0 remain two
        // entries.
        std::set<std::pair<D3D_SHADER_INPUT_TYPE, UINT>> bindings;
        for (UINT i = 0; i < desc.BoundResources; ++i) {
            D3D11_SHADER_INPUT_BIND_DESC bind{};
            reflection_->GetResourceBindingDesc(i, &bind);
            bindings.insert({bind.Type, bind.BindPoint});
        }
        return bindings;
    }
    // Lists the output or input signature in declaration order, unlike Bindings(), because the
    // caller compares positions between two stages. The index is appended to the name, so POSITION
    // with index 0 becomes "POSITION0".
    std::vector<std::string> Semantics(bool output) const {
        D3D11_SHADER_DESC desc{};
        reflection_->GetDesc(&desc);
        std::vector<std::string> names;
        const UINT count = output ? desc.OutputParameters : desc.InputParameters;
        for (UINT i = 0; i < count; ++i) {
            D3D11_SIGNATURE_PARAMETER_DESC parameter{};
            if (output) {
                reflection_->GetOutputParameterDesc(i, &parameter);
            } else {
                reflection_->GetInputParameterDesc(i, &parameter);
            }
            names.push_back(std::string(parameter.SemanticName) + std::to_string(parameter.SemanticIndex));
        }
        return names;
    }

private:
    ID3D11ShaderReflection* reflection_ = nullptr;
};

// The name includes its folder and define suffix, as stored in the shader's name field, and is
// looked up below shaders_dx_bin/. An empty result ends up as a Reflection that converts to false.
std::vector<unsigned char> Compiled(const std::string& name) { return Shader::ReadFile(name, "shaders_dx_bin/"); }

constexpr auto kTexture = D3D_SIT_TEXTURE;
constexpr auto kSampler = D3D_SIT_SAMPLER;
constexpr auto kConstants = D3D_SIT_CBUFFER;

// File names are given without folder or define; the expected bindings are complete lists. An
// empty set states that the stage binds nothing, not that it goes unchecked.
struct PairCase {
    const char* vertex;
    const char* pixel;
    std::set<std::pair<D3D_SHADER_INPUT_TYPE, UINT>> vertexBindings;
    std::set<std::pair<D3D_SHADER_INPUT_TYPE, UINT>> pixelBindings;
};

const std::vector<PairCase>& Pairs() {
    // Built once, on the first call, and returned by reference. A shader that gains or loses a
    // texture, sampler or constant buffer needs its entry changed here, since the sets are
    // compared for equality.
    static const std::vector<PairCase> pairs = {
        {"pp.vs", "texture_copy.fs", {}, {{kTexture, 0}, {kSampler, 0}}},
        // G-buffer 1 and 3, the lighting target and the depth (G-buffer 2 is for the lights).
        {"pp.vs", "re.fs", {}, {{kTexture, 0}, {kTexture, 2}, {kTexture, 3}, {kTexture, 4}}},
        // The lit scene and filter 9.
        {"pp.vs", "sub.fs", {}, {{kTexture, 0}, {kTexture, 1}, {kSampler, 0}}},
        {"color_blur.vs", "color_blur.fs", {{kConstants, 3}}, {{kTexture, 0}, {kSampler, 0}}},
        // The lit scene, the bloom and the G-buffer depth.
        {"pp.vs", "pp.fs", {}, {{kConstants, 3}, {kTexture, 0}, {kTexture, 1}, {kTexture, 2}, {kSampler, 0}}},
    };
    return pairs;
}

using PostFxShadersTest = PostFxFixture;

TEST_F(PostFxShadersTest, EveryPairIsFoundWithTheDefineAndReadsTheBoundSlots) {
    for (const PairCase& c : Pairs()) {
        SCOPED_TRACE(std::string(c.vertex) + " " + c.pixel);
        const Shader* shader = Create(c.vertex, c.pixel);
        // An ASSERT in the loop ends the whole test, so pairs after the first missing one are not
        // examined in that run.
        ASSERT_NE(shader, nullptr);
        // For pp.vs the full name is "shaders.30/pp.vs.SV_30.cso". The define appears in the file
        // name, so a match shows that the variant with the define was picked.
        EXPECT_EQ(shader->vertex.name, std::string("shaders.30/") + c.vertex + ".SV_30.cso");
        EXPECT_EQ(shader->pixel.name, std::string("shaders.30/") + c.pixel + ".SV_30.cso");

        const Reflection vertex(Compiled(shader->vertex.name));
        const Reflection pixel(Compiled(shader->pixel.name));
        ASSERT_TRUE(vertex && pixel);
        D3D11_SHADER_DESC vertexDesc{};
        D3D11_SHADER_DESC pixelDesc{};
        vertex->GetDesc(&vertexDesc);
        pixel->GetDesc(&pixelDesc);
        // The version word holds the program type in its upper 16 bits. This catches a vertex and
        // a pixel file that have been swapped.
        EXPECT_EQ(D3D12_SHVER_GET_TYPE(vertexDesc.Version), static_cast<UINT>(D3D12_SHVER_VERTEX_SHADER));
        EXPECT_EQ(D3D12_SHVER_GET_TYPE(pixelDesc.Version), static_cast<UINT>(D3D12_SHVER_PIXEL_SHADER));
        EXPECT_EQ(vertex.Bindings(), c.vertexBindings);
        EXPECT_EQ(pixel.Bindings(), c.pixelBindings);

        // The scene's quad layout has the one element POSITION.
        EXPECT_EQ(vertex.Semantics(false), std::vector<std::string>{"POSITION0"});
        D3D11_SIGNATURE_PARAMETER_DESC position{};
        ASSERT_EQ(vertex->GetInputParameterDesc(0, &position), S_OK);
        EXPECT_EQ(position.ComponentType, D3D_REGISTER_COMPONENT_FLOAT32);
        // CreateInputLayout validates the element against the vertex shader's input signature.
        // QuadFixture makes its layout against pp.vs and keeps it bound for the other vertex
        // shaders too, so each of them has to accept this same single element.
        const D3D11_INPUT_ELEMENT_DESC element{
            "POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
        ID3D11InputLayout* layout = nullptr;
        EXPECT_EQ(host_.device()->CreateInputLayout(&element, 1, shader->vertex.byteCode.data(),
                                                    shader->vertex.byteCode.size(), &layout),
                  S_OK);
        if (layout) layout->Release();
        // The pixel stage reads what the vertex stage writes, in order (it may stop early).
        const std::vector<std::string> written = vertex.Semantics(true);
        const std::vector<std::string> read = pixel.Semantics(false);
        // Guards the iterator arithmetic below: with more inputs than outputs, begin() +
        // read.size() would run past the end of written.
        ASSERT_LE(read.size(), written.size());
        // Compares the pixel inputs with the leading part of the vertex outputs. If the vertex
        // stage writes A0, B0, C0, then reading A0, B0 passes, but reading A0, C0 fails.
        EXPECT_EQ(std::vector<std::string>(written.begin(), written.begin() + read.size()), read);
        EXPECT_EQ(pixel.Semantics(true), std::vector<std::string>{"SV_Target0"});
    }
}

TEST_F(PostFxShadersTest, ConstantsMatchTheLayoutThatRenderWrites) {
    struct Field {
        const char* name;
        UINT offset;
        UINT size;
    };
    // Each offset is that of the first C++ member in a group, since the shader declares vectors
    // where the struct has separate floats. The sizes add up to 16 + 16 + 8 + 4 + 4 = 48 bytes,
    // the size of the fixture's constant buffer.
    const Field fields[] = {
        {"viewport", offsetof(PostProcessConstants, width), 16},
        {"depthValues", offsetof(PostProcessConstants, depthA), 16},
        {"blurStep", offsetof(PostProcessConstants, blurStepX), 8},
        {"fieldOfView", offsetof(PostProcessConstants, fieldOfView), 4},
        {"focusDistance", offsetof(PostProcessConstants, focusDistance), 4},
    };
    // These are the two shaders that Pairs() lists with a constant buffer at register 3.
    for (const char* name : {"shaders.30/color_blur.vs.SV_30.cso", "shaders.30/pp.fs.SV_30.cso"}) {
        SCOPED_TRACE(name);
        const Reflection reflection(Compiled(name));
        ASSERT_TRUE(reflection);
        // The buffer and its variables belong to the reflection object and are not reference
        // counted, so they are not released here and must not be used after it is gone.
        ID3D11ShaderReflectionConstantBuffer* buffer = reflection->GetConstantBufferByName("PostProcessConstants");
        ASSERT_NE(buffer, nullptr);
        D3D11_SHADER_BUFFER_DESC desc{};
        ASSERT_EQ(buffer->GetDesc(&desc), S_OK);
        // The total size is checked as well as the fields, so a constant added on one side alone
        // is noticed when it changes the size, even if the listed offsets still agree.
        EXPECT_EQ(desc.Size, sizeof(PostProcessConstants));
        for (const Field& field : fields) {
            SCOPED_TRACE(field.name);
            ID3D11ShaderReflectionVariable* variable = buffer->GetVariableByName(field.name);
            ASSERT_NE(variable, nullptr);
            D3D11_SHADER_VARIABLE_DESC variableDesc{};
            ASSERT_EQ(variable->GetDesc(&variableDesc), S_OK);
            EXPECT_EQ(variableDesc.StartOffset, field.offset);
            EXPECT_EQ(variableDesc.Size, field.size);
        }
    }
}

} // namespace
