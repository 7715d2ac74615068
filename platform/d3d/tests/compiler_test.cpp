// D3DCompile and D3DReflect over hand-written HLSL.
#include <d3dcompiler.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include <sstream>
#include <string>

namespace {

// VANTREL_HLSL_DIR must be a string literal defined by the build. A file that cannot be opened
// gives empty text rather than an error at this point.
std::string readSource(const std::string& file) {
    std::ifstream in(std::string(VANTREL_HLSL_DIR) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string textOf(ID3DBlob* blob) {
    // The length comes from the blob, so the text needs no terminating zero; a null blob gives an
    // empty string.
    return blob ? std::string(static_cast<const char*>(blob->GetBufferPointer()), blob->GetBufferSize()) : std::string();
}

// The outcome of one compilation. It owns the code blob and releases it at the end of its scope;
// copying is disabled because two copies would release the same blob twice.
struct Compiled {
    // Starts as a failure, so a result that was never filled in cannot pass for success.
    HRESULT hr = E_FAIL;
    ID3DBlob* code = nullptr;
    std::string errors;
    Compiled() = default;
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
    ~Compiled() {
        if (code) code->Release();
    }
};

// Expects a fresh Compiled, because the code pointer is overwritten without releasing an earlier
// blob. The messages are copied into a string so that their blob can be released here, whether the
// compilation succeeded or not.
void compileText(Compiled& out, const std::string& text, const char* entry, const char* target, const char* name = nullptr) {
    ID3DBlob* errors = nullptr;
    out.hr = D3DCompile(text.data(), text.size(), name, nullptr, nullptr, entry, target, 0, 0, &out.code, &errors);
    out.errors = textOf(errors);
    if (errors) errors->Release();
}

// Gives the caller an interface it must release. A failure is only recorded here, since the ASSERT
// macros cannot be used in a function that returns a value; callers therefore assert on the
// pointer before using it. The blob must not be null.
template <class Reflection>
Reflection* reflect(ID3DBlob* code, const IID& iid) {
    Reflection* r = nullptr;
    EXPECT_EQ(D3DReflect(code->GetBufferPointer(), code->GetBufferSize(), iid, reinterpret_cast<void**>(&r)), S_OK);
    return r;
}

struct Stage {
    const char* file;
    const char* entry;
    const char* target;
};

// Every hand-written source compiles for its stage; D3DCompile fails on SPIR-V that spirv-val refuses.
TEST(D3DCompile, EveryStageCompilesAndReportsItsVersion) {
    // Paired by index with the types below, so a new row needs an entry at the same place there.
    // The one ps_5_1 row makes the minor version differ from 0 at least once.
    const Stage stages[] = {{"lit.hlsl", "vertex_main", "vs_5_0"},           {"lit.hlsl", "fragment_main", "ps_5_1"},
                            {"shadow.hlsl", "fragment_main", "ps_5_0"},      {"gather.hlsl", "fragment_main", "ps_5_0"},
                            {"compute.hlsl", "compute_main", "cs_5_0"},
                            {"tessellation.hlsl", "hull_main", "hs_5_0"},    {"tessellation.hlsl", "domain_main", "ds_5_0"},
                            {"geometry.hlsl", "geometry_main", "gs_5_0"}};
    const UINT types[] = {D3D12_SHVER_VERTEX_SHADER, D3D12_SHVER_PIXEL_SHADER,  D3D12_SHVER_PIXEL_SHADER, D3D12_SHVER_PIXEL_SHADER,
                          D3D12_SHVER_COMPUTE_SHADER,
                          D3D12_SHVER_HULL_SHADER,   D3D12_SHVER_DOMAIN_SHADER, D3D12_SHVER_GEOMETRY_SHADER};
    for (size_t i = 0; i < std::size(stages); ++i) {
        // Adds the file and entry point to any failure in this round, as the assertions themselves
        // do not name them.
        SCOPED_TRACE(std::string(stages[i].file) + " " + stages[i].entry);
        Compiled c;
        compileText(c, readSource(stages[i].file), stages[i].entry, stages[i].target, stages[i].file);
        ASSERT_EQ(c.hr, S_OK) << c.errors;
        auto* r = reflect<ID3D12ShaderReflection>(c.code, IID_ID3D12ShaderReflection);
        ASSERT_TRUE(r);
        D3D12_SHADER_DESC d;
        ASSERT_EQ(r->GetDesc(&d), S_OK);
        // The version packs the shader type, the major and the minor number into one value, which
        // the macros take apart.
        EXPECT_EQ(D3D12_SHVER_GET_TYPE(d.Version), types[i]);
        EXPECT_EQ(D3D12_SHVER_GET_MAJOR(d.Version), 5u);
        // Character 5 is the minor digit: in "ps_5_1" it is '1', in "vs_5_0" it is '0'.
        EXPECT_EQ(D3D12_SHVER_GET_MINOR(d.Version), stages[i].target[5] == '1' ? 1u : 0u);
        r->Release();
    }
}

// Compiles the vertex stage of lit.hlsl anew for each test and opens its reflection, so the tests
// start from a checked, non-null r.
class LitVertex : public ::testing::Test {
protected:
    void SetUp() override {
        compileText(c, readSource("lit.hlsl"), "vertex_main", "vs_5_0");
        ASSERT_EQ(c.hr, S_OK) << c.errors;
        r = reflect<ID3D11ShaderReflection>(c.code, IID_ID3D11ShaderReflection);
        ASSERT_TRUE(r);
    }
    void TearDown() override {
        // Also runs when SetUp stopped at an assertion, in which case r may still be null.
        if (r) r->Release();
    }
    // Destroyed with the fixture, after TearDown has released the reflection made from its code.
    Compiled c;
    ID3D11ShaderReflection* r = nullptr;
};

TEST_F(LitVertex, ConstantBufferPacksLikeHlsl) {
    D3D11_SHADER_DESC d;
    ASSERT_EQ(r->GetDesc(&d), S_OK);
    ASSERT_EQ(d.ConstantBuffers, 1u) << "the pixel shader's buffer is not used here";
    ID3D11ShaderReflectionConstantBuffer* b = r->GetConstantBufferByIndex(0);
    D3D11_SHADER_BUFFER_DESC bd;
    ASSERT_EQ(b->GetDesc(&bd), S_OK);
    EXPECT_STREQ(bd.Name, "vertex_group1");
    // The last variable starts at 32 and takes 64 bytes, which gives 96. The float2 before it ends
    // at 24, so 8 bytes of padding are part of the size.
    EXPECT_EQ(bd.Size, 96u);
    ASSERT_EQ(bd.Variables, 4u);
    struct Expected {
        const char* name;
        UINT offset, size;
        D3D_SHADER_VARIABLE_CLASS typeClass;
        UINT rows, columns;
    };
    // float3 and float share one register; a float4x4 after a float2 starts at the next one.
    const Expected expected[] = {{"light_dir", 0, 12, D3D_SVC_VECTOR, 1, 3},
                                 {"intensity", 12, 4, D3D_SVC_SCALAR, 1, 1},
                                 {"scale", 16, 8, D3D_SVC_VECTOR, 1, 2},
                                 {"mvp", 32, 64, D3D_SVC_MATRIX_COLUMNS, 4, 4}};
    for (UINT i = 0; i < 4; ++i) {
        // Names the variable in each failure of this round.
        SCOPED_TRACE(expected[i].name);
        ID3D11ShaderReflectionVariable* v = b->GetVariableByIndex(i);
        D3D11_SHADER_VARIABLE_DESC vd;
        D3D11_SHADER_TYPE_DESC td;
        ASSERT_EQ(v->GetDesc(&vd), S_OK);
        ASSERT_EQ(v->GetType()->GetDesc(&td), S_OK);
        EXPECT_STREQ(vd.Name, expected[i].name);
        EXPECT_EQ(vd.StartOffset, expected[i].offset);
        EXPECT_EQ(vd.Size, expected[i].size);
        // The flag is set for variables the shader reads, so vertex_main has to use all four.
        EXPECT_TRUE(vd.uFlags & D3D_SVF_USED);
        EXPECT_EQ(td.Class, expected[i].typeClass);
        EXPECT_EQ(td.Type, D3D_SVT_FLOAT);
        EXPECT_EQ(td.Rows, expected[i].rows);
        EXPECT_EQ(td.Columns, expected[i].columns);
        // Lookup by name and by index must lead to the same object, not to two equal ones.
        EXPECT_EQ(b->GetVariableByName(expected[i].name), v);
    }
    // Lookups that miss give an object whose description fails, never null.
    D3D11_SHADER_VARIABLE_DESC vd;
    // The call is chained without a null check, which works only because a miss still returns an
    // object.
    EXPECT_EQ(b->GetVariableByName("missing")->GetDesc(&vd), E_FAIL);
    D3D11_SHADER_BUFFER_DESC missing;
    // This buffer belongs to the pixel stage of the same source, so the reflection of the vertex
    // stage must not find it.
    EXPECT_EQ(r->GetConstantBufferByName("fragment_group1")->GetDesc(&missing), E_FAIL);
}

TEST_F(LitVertex, InputSignatureKeepsAttributeNamesAndFlagsSystemValues) {
    D3D11_SHADER_DESC d;
    ASSERT_EQ(r->GetDesc(&d), S_OK);
    ASSERT_EQ(d.InputParameters, 3u);
    struct Expected {
        const char* name;
        D3D_NAME systemValue;
        D3D_REGISTER_COMPONENT_TYPE type;
        BYTE mask;
    };
    // The mask has one bit per component: 0x7 for three floats, 0x3 for two and 0x1 for a single
    // value. Only the vertex index is a system value; the other two names come back as written in
    // the source.
    const Expected expected[] = {{"in_position", D3D_NAME_UNDEFINED, D3D_REGISTER_COMPONENT_FLOAT32, 0x7},
                                 {"in_uv", D3D_NAME_UNDEFINED, D3D_REGISTER_COMPONENT_FLOAT32, 0x3},
                                 {"SV_VertexID", D3D_NAME_VERTEX_ID, D3D_REGISTER_COMPONENT_UINT32, 0x1}};
    for (UINT i = 0; i < 3; ++i) {
        D3D11_SIGNATURE_PARAMETER_DESC p;
        ASSERT_EQ(r->GetInputParameterDesc(i, &p), S_OK);
        EXPECT_STREQ(p.SemanticName, expected[i].name);
        EXPECT_EQ(p.SemanticIndex, 0u);
        EXPECT_EQ(p.SystemValueType, expected[i].systemValue) << expected[i].name;
        EXPECT_EQ(p.ComponentType, expected[i].type) << expected[i].name;
        EXPECT_EQ(p.Mask, expected[i].mask) << expected[i].name;
    }
    D3D11_SIGNATURE_PARAMETER_DESC p;
    // Valid indices are 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(r->GetInputParameterDesc(3, &p), E_INVALIDARG);
    ASSERT_EQ(d.OutputParameters, 3u);
    // Collected over all outputs, so the test does not depend on the order in which the compiler
    // lists them.
    bool position = false, texcoord1 = false;
    for (UINT i = 0; i < 3; ++i) {
        ASSERT_EQ(r->GetOutputParameterDesc(i, &p), S_OK);
        position |= p.SystemValueType == D3D_NAME_POSITION;
        // The digit of a semantic is reported apart from its name: TEXCOORD1 appears as "TEXCOORD"
        // with index 1.
        texcoord1 |= std::string(p.SemanticName) == "TEXCOORD" && p.SemanticIndex == 1;
    }
    EXPECT_TRUE(position);
    EXPECT_TRUE(texcoord1);
}

TEST(D3DReflect, TextureAndItsSamplerAreTwoBindingsOnOneRegisterNumber) {
    Compiled c;
    compileText(c, readSource("lit.hlsl"), "fragment_main", "ps_5_0");
    ASSERT_EQ(c.hr, S_OK) << c.errors;
    auto* r = reflect<ID3D11ShaderReflection>(c.code, IID_ID3D11ShaderReflection);
    ASSERT_TRUE(r);
    D3D11_SHADER_INPUT_BIND_DESC texture, sampler, buffer;
    ASSERT_EQ(r->GetResourceBindingDescByName("albedo", &texture), S_OK);
    // The sampler is listed under the name of its texture with a fixed suffix, so code that knows
    // the texture can derive the sampler's name.
    ASSERT_EQ(r->GetResourceBindingDescByName("albedo__qxs_sampler__", &sampler), S_OK);
    ASSERT_EQ(r->GetResourceBindingDescByName("fragment_group1", &buffer), S_OK);
    EXPECT_EQ(texture.Type, D3D_SIT_TEXTURE);
    EXPECT_EQ(texture.BindPoint, 0u);
    EXPECT_EQ(texture.Dimension, D3D_SRV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(texture.ReturnType, D3D_RETURN_TYPE_FLOAT);
    EXPECT_EQ(sampler.Type, D3D_SIT_SAMPLER);
    // The same number as the texture, without a clash: textures use t registers and samplers s
    // registers, so these are t0 and s0.
    EXPECT_EQ(sampler.BindPoint, 0u);
    // An ordinary sampler must not carry the flag; the next test covers the opposite case.
    EXPECT_FALSE(sampler.uFlags & D3D_SIF_COMPARISON_SAMPLER);
    EXPECT_EQ(buffer.Type, D3D_SIT_CBUFFER);
    EXPECT_EQ(buffer.BindPoint, 1u);
    // A binding that is not there fails with an error code, unlike a constant buffer lookup, which
    // returns an object whose description fails. The descriptor is reused just as a place to write
    // to.
    EXPECT_EQ(r->GetResourceBindingDescByName("vertex_group1", &buffer), E_INVALIDARG);
    r->Release();
}

TEST(D3DReflect, ComparisonSamplerIsFlagged) {
    Compiled c;
    compileText(c, readSource("shadow.hlsl"), "fragment_main", "ps_5_0");
    ASSERT_EQ(c.hr, S_OK) << c.errors;
    auto* r = reflect<ID3D12ShaderReflection>(c.code, IID_ID3D12ShaderReflection);
    ASSERT_TRUE(r);
    D3D12_SHADER_INPUT_BIND_DESC sampler, texture;
    ASSERT_EQ(r->GetResourceBindingDescByName("shadow_map__qxs_sampler__", &sampler), S_OK);
    ASSERT_EQ(r->GetResourceBindingDescByName("shadow_map", &texture), S_OK);
    EXPECT_EQ(sampler.Type, D3D_SIT_SAMPLER);
    EXPECT_TRUE(sampler.uFlags & D3D_SIF_COMPARISON_SAMPLER);
    // Texture and sampler share number 1 here, so the pairing is not limited to the first
    // register.
    EXPECT_EQ(sampler.BindPoint, 1u);
    EXPECT_EQ(texture.BindPoint, 1u);
    // Register spaces are part of the D3D12 description and absent from the D3D11 one, which is
    // why this test uses the D3D12 reflection.
    EXPECT_EQ(texture.Space, 0u);
    r->Release();
}

TEST(D3DReflect, ComputeReportsThreadGroupAndBufferKindsWithoutRegisterCollisions) {
    Compiled c;
    compileText(c, readSource("compute.hlsl"), "compute_main", "cs_5_0");
    ASSERT_EQ(c.hr, S_OK) << c.errors;
    auto* r = reflect<ID3D12ShaderReflection>(c.code, IID_ID3D12ShaderReflection);
    ASSERT_TRUE(r);
    UINT x = 0, y = 0, z = 0;
    // The return value is the number of threads in a group: 8 * 4 * 2 = 64. The three sizes
    // differ, so swapped axes would show.
    EXPECT_EQ(r->GetThreadGroupSize(&x, &y, &z), 64u);
    EXPECT_EQ(x, 8u);
    EXPECT_EQ(y, 4u);
    EXPECT_EQ(z, 2u);
    struct Expected {
        const char* name;
        D3D_SHADER_INPUT_TYPE type;
        UINT bindPoint;
    };
    // b0, t0 and u0 are different registers although their numbers are equal.
    const Expected expected[] = {{"compute_group1", D3D_SIT_CBUFFER, 0},
                                 {"particles_in", D3D_SIT_STRUCTURED, 0},
                                 {"particles_out", D3D_SIT_UAV_RWSTRUCTURED, 0},
                                 {"density", D3D_SIT_UAV_RWTYPED, 1}};
    D3D12_SHADER_DESC d;
    ASSERT_EQ(r->GetDesc(&d), S_OK);
    // As many as the table has rows, so the shader binds nothing beyond what is checked below.
    EXPECT_EQ(d.BoundResources, 4u);
    EXPECT_EQ(d.InputParameters, 0u);
    for (const Expected& e : expected) {
        D3D12_SHADER_INPUT_BIND_DESC b;
        ASSERT_EQ(r->GetResourceBindingDescByName(e.name, &b), S_OK) << e.name;
        EXPECT_EQ(b.Type, e.type) << e.name;
        EXPECT_EQ(b.BindPoint, e.bindPoint) << e.name;
        EXPECT_EQ(b.BindCount, 1u) << e.name;
    }
    r->Release();
}

TEST(D3DCompile, ErrorsCarryTheSourcePosition) {
    Compiled c;
    compileText(c, "float4 vertex_main() : SV_Position\n{\n    return float4(0.0, 0.0, 0.0, 1.0)\n}\n", "vertex_main", "vs_5_0", "broken.hlsl");
    EXPECT_EQ(c.hr, E_FAIL);
    EXPECT_FALSE(c.code);
    EXPECT_NE(c.errors.find("broken.hlsl(4,1): error"), std::string::npos) << c.errors;

    Compiled unnamed;
    // No name is passed, so the message has to use "source" in place of a file name.
    compileText(unnamed, "float4 vertex_main() : SV_Position { return undeclared; }", "vertex_main", "vs_5_0");
    EXPECT_EQ(unnamed.hr, E_FAIL);
    EXPECT_NE(unnamed.errors.find("source(1,1): error"), std::string::npos) << unnamed.errors;
}

TEST(D3DCompile, UnknownTargetsAndMissingArgumentsAreRefused) {
    const std::string text = "float4 vertex_main() : SV_Position { return float4(0.0, 0.0, 0.0, 1.0); }";
    // Covers an older and a newer shader model, an unknown stage and a valid target with one extra
    // character, so the whole string has to match and not just its beginning.
    for (const char* target : {"vs_4_0", "vs_6_0", "xs_5_0", "vs_5_0x", ""}) {
        Compiled c;
        compileText(c, text, "vertex_main", target);
        EXPECT_EQ(c.hr, E_FAIL) << target;
        EXPECT_NE(c.errors.find("unknown target"), std::string::npos) << target;
    }
    ID3DBlob* code = nullptr;
    // A null target counts as an unknown one and fails like a compilation, whereas the null entry
    // point in the next call is an invalid argument.
    EXPECT_EQ(D3DCompile(text.data(), text.size(), nullptr, nullptr, nullptr, "vertex_main", nullptr, 0, 0, &code, nullptr), E_FAIL);
    EXPECT_EQ(D3DCompile(text.data(), text.size(), nullptr, nullptr, nullptr, nullptr, "vs_5_0", 0, 0, &code, nullptr), E_INVALIDARG);
    // This constant is a special pointer value that asks for the built-in file handler and not a
    // real object. It has to be refused without being called.
    EXPECT_EQ(D3DCompile(text.data(), text.size(), nullptr, nullptr, D3D_COMPILE_STANDARD_FILE_INCLUDE, "vertex_main", "vs_5_0", 0, 0, &code, nullptr), E_INVALIDARG);
    // None of the three refusals may write a blob, which also means there is nothing to release.
    EXPECT_FALSE(code);
}

TEST(D3DCompile, MacrosAndIncludesReachTheSource) {
    // An include handler that serves one file from memory and counts its calls. It lives on the
    // stack of the test and is only lent to D3DCompile.
    struct Include : ID3DInclude {
        HRESULT STDMETHODCALLTYPE Open(D3D_INCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
            // Any other name fails, so the compilation succeeds only if the name arrives exactly
            // as written in the directive.
            if (std::string(name) != "colour.hlsli") return E_FAIL;
            *data = kText;
            *bytes = UINT(std::strlen(kText));
            ++opened;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE Close(LPCVOID) override {
            // Nothing to free, since the text is a string literal; the count alone matters.
            ++closed;
            return S_OK;
        }
        const char* kText = "float4 colour() { return float4(RED, 0.0, 0.0, 1.0); }\n";
        int opened = 0, closed = 0;
    } include;
    const std::string text = "#include \"colour.hlsli\"\nfloat4 fragment_main() : SV_Target { return colour(); }\n";
    // The list has no length and ends at the pair of null pointers.
    const D3D_SHADER_MACRO macros[] = {{"RED", "1.0"}, {nullptr, nullptr}};
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    ASSERT_EQ(D3DCompile(text.data(), text.size(), "main.hlsl", macros, &include, "fragment_main", "ps_5_0", 0, 0, &code, &errors), S_OK)
        << textOf(errors);
    // One directive leads to one Open and one matching Close, so a handler that allocates could
    // free its data.
    EXPECT_EQ(include.opened, 1);
    EXPECT_EQ(include.closed, 1);
    code->Release();
    if (errors) errors->Release();
    // The same source and handler without the macro. The failure shows that RED was replaced
    // inside the included text in the first call, and not only in the main source.
    EXPECT_EQ(D3DCompile(text.data(), text.size(), "main.hlsl", nullptr, &include, "fragment_main", "ps_5_0", 0, 0, &code, &errors), E_FAIL)
        << "RED is undefined without the macro";
    if (errors) errors->Release();
}

TEST(D3DReflect, RefusesWhatIsNotAWholeContainer) {
    Compiled c;
    compileText(c, readSource("shadow.hlsl"), "fragment_main", "ps_5_0");
    ASSERT_EQ(c.hr, S_OK) << c.errors;
    const auto* bytes = static_cast<const unsigned char*>(c.code->GetBufferPointer());
    // A copy of the container, from which each case below makes its own damaged version.
    const std::vector<unsigned char> whole(bytes, bytes + c.code->GetBufferSize());
    void* r = nullptr;
    // One byte short here and one byte too long in the next case: the size has to match the
    // contents exactly.
    EXPECT_EQ(D3DReflect(whole.data(), whole.size() - 1, IID_ID3D12ShaderReflection, &r), E_INVALIDARG);
    std::vector<unsigned char> longer = whole;
    longer.push_back(0);
    EXPECT_EQ(D3DReflect(longer.data(), longer.size(), IID_ID3D12ShaderReflection, &r), E_INVALIDARG);
    std::vector<unsigned char> badMagic = whole;
    // Flips a single bit in the first byte, so the container no longer starts with the expected
    // identification.
    badMagic[0] ^= 1;
    EXPECT_EQ(D3DReflect(badMagic.data(), badMagic.size(), IID_ID3D12ShaderReflection, &r), E_INVALIDARG);
    // A huge count in the first list must not be trusted.
    std::vector<unsigned char> hugeCount = whole;
    // Four bytes of 0xff make the 32-bit count 4294967295 in either byte order, far more entries
    // than the data can hold.
    hugeCount[8] = hugeCount[9] = hugeCount[10] = hugeCount[11] = 0xff;
    EXPECT_EQ(D3DReflect(hugeCount.data(), hugeCount.size(), IID_ID3D12ShaderReflection, &r), E_INVALIDARG);
    // The container is intact this time, so the refusal is about the requested interface and has a
    // different error code.
    EXPECT_EQ(D3DReflect(whole.data(), whole.size(), IID_ID3D11Device, &r), E_NOINTERFACE);
    // Checked once at the end: no refusal above may have written to the output pointer.
    EXPECT_FALSE(r);
}

} // namespace
